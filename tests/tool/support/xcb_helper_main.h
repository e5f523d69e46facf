#pragma once
// The main of a helper program of the X-display tests (see xcb_helper_run.h):
// its cases run on the X display the calling test started, with Qt's xcb
// platform, never on the display of whoever runs the tests.
//
//   int main(int argc, char** argv) { return xcbtest::helperMain(argc, argv); }

namespace xcbtest {

// Runs the helper's cases; 2 when no X display was given.
int helperMain(int argc, char** argv);

}  // namespace xcbtest
