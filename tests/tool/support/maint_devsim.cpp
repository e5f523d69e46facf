/*
 * Sets up the maintenance page tests. SetUp starts each test from a clean state: the settings file
 * is removed, user levels are reset, message boxes are recorded and accepted, a fresh folder is
 * made, and the production maintenance object is installed. Only then are the main stack and the
 * director built. device() starts simulated devices and points the link settings at the newest
 * one. The remaining helpers answer dialogs and read what the device stored or logged. TearDown
 * reconnects the device if needed, drops the GUI and the devices, stops local servers, and
 * uninstalls every responder that SetUp or a test set.
 */
#include "maint_devsim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QThread>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "prodmaintenance.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"
#include "settingsxml.h"
#include "qtwait.h"
#include "testenv.h"
#include "widgetstyles.h"

namespace mainttest {

namespace {

// A single instance serves the whole process; SetUp installs it and TearDown removes it.
ProdMaintenanceT<r7zzMaintenanceI> g_maintenance;

}  // namespace

void MaintDevsimFixture::SetUp() {
  QFile::remove(settingsFilePath());
  userLevelReset();
  userLevelProdLibrarySet(QString());
  clearBoxes();
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  QvxKeyboard::clearRequests();
  folder = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/maint");
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  r7zzMaintenanceSet(&g_maintenance);
  stack = new guMainStack;
  d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
}

void MaintDevsimFixture::TearDown() {
  // A connected director is first set operative again, before its stack and devices go away.
  if (d != nullptr && d->connected) d->ConnectDeviceOperative();
  delete stack;
  stack = nullptr;
  // The director is not deleted on its own; only the stack is.
  d = nullptr;
  devices.clear();
  while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  r7zzMaintenanceSet(nullptr);
  QvxMessageBox::setResponder(nullptr);
  QvxKeyboard::setResponder({});
  WidgetStyles::setFileDialogResponder({});
  userLevelProdLibrarySet(QString());
  userLevelReset();
}

paramtest::ControlledDevsim* MaintDevsimFixture::device(const QStringList& args) {
  devices.push_back(std::make_unique<paramtest::ControlledDevsim>(args));
  paramtest::ControlledDevsim* dev = devices.back().get();
  EXPECT_TRUE(dev->started());
  SettingsXml s(settingsFilePath());
  // Each call rewrites the link settings, so the last device started is the one the link uses.
  s.setValue(QStringLiteral("link/connMode"), 1);
  s.setValue(QStringLiteral("link/communicationIpAddr"), dev->address());
  return dev;
}

QStringList MaintDevsimFixture::boxes() const {
  QStringList out;
  // Every request is listed, accepted or not, until clearBoxes.
  for (const QvxMessageBoxRequest& r : QvxMessageBox::requests()) out << r.text + QLatin1Char('|') + r.code;
  return out;
}

void MaintDevsimFixture::clearBoxes() { QvxMessageBox::clearRequests(); }

void MaintDevsimFixture::keyboard(std::function<QvxKeyboardAnswer(const QvxKeyboardRequest&)> answer) {
  QvxKeyboard::setResponder(std::move(answer));
}

void MaintDevsimFixture::fileDialogsChoose(const QString& file) {
  WidgetStyles::setFileDialogResponder([this, file](QFileDialog* dialog) {
    // dialogs counts every file dialog opened, including those with nothing selected.
    ++dialogs;
    if (!file.isEmpty()) dialog->selectFile(file);
    return int(QDialog::Accepted);
  });
}

void MaintDevsimFixture::writeProdFormat(const QStringList& lines) {
  QFile f(QFileInfo(settingsFilePath()).absolutePath() + QStringLiteral("/t4kzzprod.ini"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(f.fileName()).absolutePath()));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // Lines are joined with '\n', a final newline is added, and the text is written as Latin-1 next
  // to the settings file.
  f.write(lines.join(QLatin1Char('\n')).toLatin1() + '\n');
}

QWidget* MaintDevsimFixture::shown() const { return d->currentPage(); }

guPlainPagesContainer* MaintDevsimFixture::container() const { return stack->pagesContainer(); }

bool MaintDevsimFixture::waitFor(const std::function<bool()>& cond) {
  return t4kvrtest::qtWaitUntil(cond, 10000, {20, false});
}

QJsonObject MaintDevsimFixture::readJson(const QString& file) {
  QFile f(file);
  // An unreadable file, or content that is not a JSON object, gives an empty object.
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList MaintDevsimFixture::loggedRequests(const QString& logFile) {
  QFile f(logFile);
  QStringList out;
  if (!f.open(QIODevice::ReadOnly)) return out;
  for (const QByteArray& line : f.readAll().split('\n')) {
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    // Lines without a "cmd", or with a null one, are skipped; a value that is not a string appears
    // as empty after '='.
    if (!o.contains(QStringLiteral("cmd")) || o.value(QStringLiteral("cmd")).isNull()) continue;
    out << o.value(QStringLiteral("cmd")).toString() + QLatin1Char('=') + o.value(QStringLiteral("value")).toString();
  }
  return out;
}

}  // namespace mainttest
