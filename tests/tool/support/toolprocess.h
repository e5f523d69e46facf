#pragma once
// The real program t4kvrtool in a process of its own, started as the
// operator starts it: offscreen, from its own folder.
#include <QProcess>
#include <QString>

namespace tooltest {

// Starts the program with env (the test's environment with QT_QPA_PLATFORM
// offscreen when env is empty) and waits until its controller is up: it
// has written its settings defaults (its settings file, named after the
// program, is removed first). False when it did not start or come up.
bool startTool(QProcess& tool, QProcessEnvironment env = QProcessEnvironment());

// Ends it as the system does (SIGTERM) and waits for its end; false when it
// does not end in time.
bool terminateTool(QProcess& tool);

}  // namespace tooltest
