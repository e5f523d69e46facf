#pragma once
// The tool's Qt messages - the pages' destructor traces (category
// "default"), the program's and Qt's own warnings - go to the framework's
// debug output (comm/apiodebug.h), which T4KVR_DEBUG switches on: while it
// is off, nothing of them reaches the terminal. Each message is one line
// "<category>[pid:tid tick/-----ms].<text>", a warning's text led by
// "warning: " (likewise "critical: ", "fatal: ", "info: "). A fatal message
// also goes to the standard error, since the program ends on it.
#include <QtGlobal>

class QMessageLogContext;
class QString;

// Installs r7zzDebugOutputHandler as the process's Qt message handler. The
// program does so first thing in main, so that Qt's messages during its
// start-up follow it too.
void r7zzDebugOutputInstall();

void r7zzDebugOutputHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
