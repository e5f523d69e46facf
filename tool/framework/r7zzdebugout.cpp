/*
 * Routes every Qt message to the framework's debug output as one line, tagged with the message's
 * category and led by a prefix for its kind. A fatal message is also printed to the standard
 * error, unless T4KVR_DEBUG is exactly "stderr".
 */
#include "r7zzdebugout.h"

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apiodebug.h"

namespace {

// Plain debug messages get no prefix. The return after the switch covers values outside the enum.
const char* kindText(QtMsgType type) {
  switch (type) {
    case QtDebugMsg: return "";
    case QtInfoMsg: return "info: ";
    case QtWarningMsg: return "warning: ";
    case QtCriticalMsg: return "critical: ";
    case QtFatalMsg: return "fatal: ";
  }
  return "";
}

bool debugOutputIsStderr() {
  const char* v = std::getenv("T4KVR_DEBUG");
  return v != nullptr && std::strcmp(v, "stderr") == 0;
}

}  // namespace

void r7zzDebugOutputHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const QByteArray text = QByteArray(kindText(type)) + message.toLocal8Bit();
  // A null or empty category is reported as "default".
  const char* category = context.category != nullptr && *context.category != '\0' ? context.category : "default";
  _APIODebug_OutputString(category, text.constData());
  // Qt ends the program after a fatal message: its reason is shown.
  if (type == QtFatalMsg && !debugOutputIsStderr()) std::fprintf(stderr, "%s\n", text.constData());
}

void r7zzDebugOutputInstall() { qInstallMessageHandler(r7zzDebugOutputHandler); }
