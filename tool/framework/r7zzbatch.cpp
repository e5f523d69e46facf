// Command-line batch mode: a short list of device file-system commands run
// without anyone at the keyboard, after which the program ends; and the
// production login from the command line.
#include <QCoreApplication>
#include <QStringList>

#include "gumainstack.h"
#include "gumodelglista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7zzaccesscode.h"
#include "r7zzbatchpwd.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "saltedhash.h"
#include "settingsxml.h"

namespace {

// Exit code of a batch whose command list holds a command with control
// characters (nothing is sent to the device then).
constexpr int kBatchCommandRefused = -2;
// Exit code of a batch whose console connection did not open and did not
// say why.
constexpr int kBatchConsoleNotOpen = -1;

// The technical-support user of the batch login is kept as a salted hash,
// like the access codes: the settings may replace it ("security/
// supportUserSalt" and "security/supportUserHash", hex texts), else the
// factory user's hash below is used.
const char* const kSupportUserSaltHex = "496d1115e0a674178d0a2cde1473593a";
const char* const kSupportUserHashHex = "3971fd622be9c78cba5cf3f82b32487608ea5afed238bc417daa4a5ba71d0cb3";

bool supportUserMatches(const QString& user) {
  if (user.isEmpty()) return false;
  SettingsXml settings(settingsFilePath());
  const QVariant saltValue = settings.value(QStringLiteral("security/supportUserSalt"));
  const QVariant hashValue = settings.value(QStringLiteral("security/supportUserHash"));
  QByteArray saltHex = kSupportUserSaltHex;
  QByteArray hashHex = kSupportUserHashHex;
  if (saltValue.isValid() || hashValue.isValid()) {
    saltHex = saltValue.toString().toLatin1();
    hashHex = hashValue.toString().toLatin1();
  }
  const QByteArray salt = QByteArray::fromHex(saltHex);
  const QByteArray expected = QByteArray::fromHex(hashHex);
  if (salt.isEmpty() || expected.size() != 32) return false;  // damaged: nobody matches
  return saltedhash::equal(accessCodeDerive(user.toLatin1(), salt, kAccessCodeIterations), expected);
}

// The batch login: the technical-support user and the SERVICE USER access
// code, each given as a whole argument.
bool supportLoginGiven(const QStringList& args) {
  bool user = false;
  bool code = false;
  for (const QString& a : args) {
    if (!user && a.startsWith(QLatin1String("-user="))) user = supportUserMatches(a.mid(6));
    if (!code && a.startsWith(QLatin1String("-pwd=")))
      code = accessCodeMatches(userLevelService, r7zzBatchPasswordOf(a.mid(5)).toLatin1().constData());
  }
  return user && code;
}

bool validDrive(const QString& drive) {
  static const QStringList drives = {QStringLiteral("A:"), QStringLiteral("B:"), QStringLiteral("C:"),
                                     QStringLiteral("a:"), QStringLiteral("b:"), QStringLiteral("c:")};
  return drives.contains(drive);
}

// A command text goes to the device console as one line: a line break or
// any other control character would make it several commands.
bool hasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.category() == QChar::Other_Control) return true;
  return false;
}

}  // namespace

void r7zzDirector::cmdLineBatch(bool bRun) {
  if (!bRun) return;
  const QStringList args = r7zzBatchArguments();
  QStringList commands;
  QStringList drives;
  for (const QString& a : args) {
    if (a.contains(QLatin1String("-filesys="))) commands << a.mid(9);
    if (a.contains(QLatin1String("-drive="))) drives << a.mid(7);
  }
  const bool driveValid = drives.size() == 1 && validDrive(drives.first());

  if (!commands.isEmpty() && driveValid && supportLoginGiven(args)) {
    int result = 0;
    for (const QString& command : commands)
      if (hasControlCharacters(command)) result = kBatchCommandRefused;

    bool consoleOpened = false;
    if (result == 0) {
      const int ready = filesysConnect(nullptr, true, 0, true, nullptr);
      consoleOpened = true;
      if (ready <= 0) {
        result = ready < 0 ? ready : kBatchConsoleNotOpen;
      } else {
        // The commands work on the chosen drive only: a drive that could not
        // be selected or listed ends the batch.
        result = filesysDriveSet(drives.first());
        if (result == 0) result = filesysDirList(false);
        if (result == 0) {
          showPage(filesysPage, true);
          filesysCwdGet();
        }
      }
    }

    for (int i = 0; result == 0 && i < commands.size(); ++i) {
      const QString& command = commands.at(i);
      QString console;
      if (command.startsWith(QLatin1String("put,"))) {
        result = filesysFileDownload(command.mid(4));
        continue;
      }
      if (command.startsWith(QLatin1String("cd,")))
        console = QStringLiteral("cd ") + command.mid(3);
      else if (command.startsWith(QLatin1String("del,")))
        console = QStringLiteral("del ") + command.mid(4);
      else if (command.startsWith(QLatin1String("untar,")))
        console = QStringLiteral("untar ") + command.mid(6);
      else
        continue;  // not a batch command
      result = filesysCommand(console, nullptr, nullptr, 0, 0, 0, 0, true);
      if (result == 0) result = filesysDirList(true);
    }

    if (consoleOpened) filesysDisconnect(true);
    QCoreApplication::exit(result);
  }

  // Production login.
  if (args.contains(QStringLiteral("-user=zelk"))) {
    for (const QString& a : args) {
      if (!a.contains(QLatin1String("-pwd="))) continue;
      const QString password = r7zzBatchPasswordOf(QString(a).remove(QStringLiteral("-pwd=")));
      if (userLevelLogin(4, password.toLatin1().constData())) {
        userLevelName = QStringLiteral("PROD USER");
        if (guMainStack* stack = mainStackGet()) stack->pagesContainer()->statusBar()->updateBottomLabel(userLevelName);
      }
      break;
    }
  }
}
