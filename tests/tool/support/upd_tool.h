// The tool as an update test drives it: a director with the update
// maintenance, its standard update page, the update's long waits counted
// rather than waited, and the boot loader's pauses skipped. What a test's
// device is (a simulator in the process or a devsim program) stays with
// the test.
#pragma once

#include <QList>
#include <cstdint>

#include "gumainstack.h"
#include "r7zzdirector.h"
#include "r7zzstdupdate.h"
#include "updatemaintenance.h"

namespace updtest {

struct UpdateTool {
  // Makes the director and its update page from a clean state: no settings
  // file, no boxes, no update log, no kept calibration. False without the
  // standard update page.
  bool make();
  // Closes a console left open, drops the director and stops every server.
  void drop();

  UpdateMaintenance maintenance;
  guMainStack* stack = nullptr;
  r7zzDirector* d = nullptr;
  r7zzStdUpdatePage* page = nullptr;
  QList<std::uint32_t> waits;  // the update's waits, in milliseconds
};

}  // namespace updtest
