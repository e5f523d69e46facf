/*
 * Builds the tool's controller with maintenance services installed, a simulated device console,
 * and test answers for message boxes, discovery and file dialogs. The constructor resets the
 * module state and installs the hooks. It sets the maintenance global only while the director is
 * being constructed. The destructor undoes this in order: it closes any open console, deletes the
 * director before its stack, stops the device, then resets the modules and hooks. useFakeServer
 * replaces the server detour with lambdas that record every call as a string in `server`. The
 * journal and wait helpers run the Qt event loop until a condition holds or time runs out.
 */
#include "maint_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTimer>
#include <chrono>

#include "ethdisctransport.h"
#include "filesyssession.h"
#include "qvxmessagebox.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "tarextract.h"
#include "qtwait.h"
#include "testenv.h"
#include "widgetstyles.h"
#include "xmodem.h"

namespace sesstest {

std::uint32_t scaledTick() {
  // A function-local static, created on the first call and shared by every rig in the process, so
  // the scaled time keeps running from test to test.
  static mainttest::SpedUpClock clock(kScaledFactor);
  return clock.tick();
}

QStringList FakeServer::steps() const {
  QStringList out;
  for (const QString& c : calls)
    if (!c.startsWith(QLatin1String("stat:"))) out << c;
  return out;
}

SessionRig::SessionRig(r7zzMaintenanceI* services) {
  mainttest::resetMaintenanceModules();
  filesysSessionReset();
  // No discovery datagram leaves the test: the PC has no adapter.
  EthDiscAdapterListerSet([](std::vector<EthDiscAdapterInfo>& out) {
    out.clear();
    return true;
  });
  // Removes the settings file so link settings written by an earlier test do not carry over.
  QFile::remove(settingsFilePath());
  QvxMessageBox::clearRequests();
  QvxMessageBox::setResponder(
      [this](const QvxMessageBoxRequest&) { return boxAnswer ? int(QDialog::Accepted) : int(QDialog::Rejected); });
  // The services are installed only for the director's construction, and the global is cleared
  // again right after.
  r7zzMaintenanceSet(services != nullptr ? services : &maintenance);
  stack = new guMainStack;
  d = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  r7zzMaintenanceSet(nullptr);
}

SessionRig::~SessionRig() {
  // Close the console before the controller goes (its destructor would
  // take the open session for a server connection).
  if (d->consoleState) filesysDisconnect(*d, true);
  // Cleared even when no console was open, because openDirect or a test may have set it by hand.
  d->connected = false;
  delete d;
  delete stack;
  // The device stops only after the director and stack are gone.
  dev.stop();
  mainttest::resetMaintenanceModules();
  filesysSessionReset();
  EthDiscAdapterListerSet(nullptr);
  QvxMessageBox::setResponder(nullptr);
  WidgetStyles::setFileDialogResponder(nullptr);
}

::testing::AssertionResult SessionRig::startDevice(mainttest::Medium m, int baud) {
  // Recorded before the start, so medium is set even when the start fails.
  medium = m;
  ::testing::AssertionResult started = dev.start(m);
  if (!started) return started;
  linkSettings(m, dev.descriptor(), baud);
  return ::testing::AssertionSuccess();
}

void SessionRig::linkSettings(mainttest::Medium m, const R7ZZProt_LnkDescrT& descr, int baud) {
  medium = m;
  SettingsXml settings(settingsFilePath());
  if (m == mainttest::Medium::Pty) {
    settings.setValue(QStringLiteral("link/connMode"), 0);
    settings.setValue(QStringLiteral("link/communicationPort"), static_cast<int>(descr.uCOMIdx));
  } else {
    settings.setValue(QStringLiteral("link/connMode"), 1);
    settings.setValue(QStringLiteral("link/communicationIpAddr"), QStringLiteral("%1.%2.%3.%4")
                                                                       .arg(descr.sAddr[0])
                                                                       .arg(descr.sAddr[1])
                                                                       .arg(descr.sAddr[2])
                                                                       .arg(descr.sAddr[3]));
  }
  settings.setValue(QStringLiteral("link/baudRate"), baud);
}

void SessionRig::useFakeServer() {
  FilesysServerOps ops;
  // The lambdas hold a pointer to the rig's server, so fields a test changes after this call apply
  // to the next server call.
  FakeServer* s = &server;
  ops.connectOn = [s](r7zzDirector&, R7ZZProt_LnkDescrT, bool showErrors) {
    s->calls << QStringLiteral("on:%1").arg(showErrors ? 1 : 0);
    return s->connectOnResult;
  };
  ops.connectOff = [s](r7zzDirector&, R7ZZProt_LnkDescrT) {
    s->calls << QStringLiteral("off");
    return s->connectOffResult;
  };
  ops.request = [s](std::int32_t code) {
    s->calls << QStringLiteral("request:%1").arg(code);
    return 0u;
  };
  ops.command = [s](std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4) {
    // Example: code 7, a1 0x102 and the other arguments 0 give "command:7:0x102:0:0:0".
    s->calls << QStringLiteral("command:%1:0x%2:%3:%4:%5").arg(code).arg(a1, 0, 16).arg(a2).arg(a3).arg(a4);
    if (s->onCommand) s->onCommand(code, a1);
    return 0u;
  };
  ops.statGet = [s](std::int32_t item, std::uint32_t* v) {
    s->calls << QStringLiteral("stat:%1").arg(item);
    // Item 114 is simulated only when the test has not put it in items. With echoAfterPolls 2,
    // polls 0 and 1 read 0 and poll 2 onwards read 1. A negative value keeps it at 0. Every poll
    // of item 114 counts.
    if (item == 114 && !s->items.contains(114)) {
      const bool on = s->echoAfterPolls >= 0 && s->echoPolls >= s->echoAfterPolls;
      ++s->echoPolls;
      *v = on ? 1 : 0;
      return 0u;
    }
    *v = s->items.value(item, 0);
    return 0u;
  };
  ops.dataGet = [s](std::int32_t item, std::uint32_t index, std::uint32_t* v) {
    // The character index is in the top byte of index, so 0x03000000 selects character 3.
    const int i = static_cast<int>(index >> 24);
    *v = 0;
    // Only the first character's read fails. A positive count drops by one per failure; a negative
    // count never reaches 0, so every first read fails.
    if (item == 132 && i == 0 && s->serialReadFailures != 0) {
      if (s->serialReadFailures > 0) --s->serialReadFailures;
      return 14u;
    }
    const QByteArray* text = item == 132 ? &s->serial : item == 131 ? &s->product : nullptr;
    // Indexes past the end of the text read 0. Item 133 answers only for words 0 and 1.
    if (text != nullptr && i < text->size()) *v = static_cast<unsigned char>(text->at(i));
    if (item == 133 && i < 2) *v = s->mac[i];
    return 0u;
  };
  ops.ethRecover = [s](r7zzDirector&, bool force) {
    s->calls << QStringLiteral("recover:%1").arg(force ? 1 : 0);
    return s->recoverResult;
  };
  ops.sleep = [s](std::uint32_t ms) {
    s->calls << QStringLiteral("sleep:%1").arg(ms);
    // The pauses between questions pass for real (a wait that runs to its
    // end would otherwise ask millions of times); the long settling pauses
    // of the server are skipped.
    if (ms <= 10) QThread::msleep(ms);
  };
  filesysServerOpsSet(ops);
}

::testing::AssertionResult SessionRig::openDirect() {
  // Always opens at 115200, whatever baud startDevice wrote to the settings.
  const int r = DevCon_LinkOpen(dev.descriptor(), BAUDRATE_115200);
  if (r != R7ZZP_COM_OK) return ::testing::AssertionFailure() << "console link: " << r;
  // Bytes sent before the device took the connection would be lost.
  if (medium == mainttest::Medium::Tcp && !dev.sim().waitForConnections(1, 5000))
    return ::testing::AssertionFailure() << "the device took no connection";
  // The session flags are set only after the link opened and, on TCP, the device accepted the
  // connection.
  d->connected = true;
  d->consoleState = true;
  d->ethernetLink = medium == mainttest::Medium::Tcp;
  return ::testing::AssertionSuccess();
}

bool SessionRig::consoleOpen() const { return DevCon_LinkGet() != nullptr; }

QStringList SessionRig::takeJournal() {
  QStringList out;
  for (const devsim::ConsoleRecord& r : dev.console().journal()) out << QString::fromStdString(r.line);
  // Clearing the journal means the next call returns only lines taken after this one.
  dev.console().clearJournal();
  return out;
}

QStringList SessionRig::takeJournal(int atLeast) {
  // The wait's result is ignored; on time-out the lines gathered so far are returned.
  waitFor([this, atLeast] { return static_cast<int>(dev.console().journal().size()) >= atLeast; });
  return takeJournal();
}

QStringList takeBoxRequests() {
  QStringList out;
  for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
    out << QStringLiteral("%1|%2|%3").arg(r.boxType).arg(r.text, r.code);
  QvxMessageBox::clearRequests();
  return out;
}

QStringList SessionRig::takeBoxes() { return takeBoxRequests(); }

void SessionRig::answerDialogs(const QString& path) {
  WidgetStyles::setFileDialogResponder([this, path](QFileDialog* dialog) {
    // A dialog is counted whether it is accepted or rejected.
    ++dialogsShown;
    lastDialogMode = dialog->fileMode();
    if (path.isEmpty()) return int(QDialog::Rejected);
    if (dialog->fileMode() == QFileDialog::Directory) {
      // A folder dialog answers with the folder it shows.
      dialog->setDirectory(path);
      dialog->selectFile(path);
    } else {
      dialog->selectFile(path);
    }
    return int(QDialog::Accepted);
  });
}

bool SessionRig::waitForLine(const std::string& line, int ms) {
  return waitFor(
      [this, &line] {
        for (const devsim::ConsoleRecord& r : dev.console().journal())
          if (r.line == line) return true;
        return false;
      },
      ms);
}

bool SessionRig::waitFor(const std::function<bool()>& cond, int ms) { return t4kvrtest::qtWaitUntil(cond, ms); }

void SessionRig::setSetting(const QString& key, const QVariant& value) {
  SettingsXml(settingsFilePath()).setValue(key, value);
}

QString tempPath(const QString& name) {
  // Parameterized test names contain '/', which would otherwise create a subfolder.
  QString test = QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
  test.replace(QLatin1Char('/'), QLatin1Char('_'));
  const QString folder = QString::fromStdString(t4kvrtest::tempDir()) + QLatin1Char('/') + test;
  // The same test always gets the same folder, so a repeated name overwrites the earlier file.
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + name;
}

}  // namespace sesstest
