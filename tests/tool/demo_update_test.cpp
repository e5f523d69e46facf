// The README's update of the demo's device, step by step: the package made by
// the README's own commands (GNU tar), the simulator program started with the
// demo's device options (scripts/demo-device.args, as scripts/demo starts it:
// loopback TCP, discovery answers, console and boot loader), and the update
// run from the menu rows the README names, through the real server, the
// Ethernet discovery, the console and the flashing. The update's long waits
// for the restarting device are counted, not waited; the discovery runs on a
// faster clock. The test has a network namespace of its own, so the demo's
// address and the discovery port are its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>

#include "../devsim/support/discnetns.h"
#include "ctl_devsim.h"
#include "devcon.h"
#include "ethdiscclock.h"
#include "filesyssession.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "loader_watch.h"
#include "loaderutil.h"
#include "maint_console.h"
#include "maint_session.h"
#include "menutest.h"
#include "progress_watch.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "r7zzoplog.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "t4kzzloaderbackend.h"
#include "testenv.h"
#include "updatemaintenance.h"
#include "upd_tool.h"
#include "widgetstyles.h"

static const bool kNet = discnet::enter(discnet::Topology::Loopback);

namespace {

const QString kSource = QStringLiteral(T4KVR_SOURCE_DIR);

// The demo's device arguments: each line of the options file split at
// blanks, comment lines left out (as scripts/demo reads it).
QStringList demoDeviceArgs() {
  QFile f(kSource + QStringLiteral("/scripts/demo-device.args"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QStringList args;
  QTextStream in(&f);
  while (!in.atEnd()) {
    const QStringList words = in.readLine().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (!words.isEmpty() && !words.first().startsWith(QLatin1Char('#'))) args << words;
  }
  return args;
}

// The value after `option` in the arguments; empty when it is not there.
QString argAfter(const QStringList& args, const char* option) {
  const int at = args.indexOf(QLatin1String(option));
  return at >= 0 ? args.value(at + 1) : QString();
}

// The commands that make the demo's package: the first indented block of
// README.md's section on update packages.
QStringList readmePackageCommands() {
  QFile f(kSource + QStringLiteral("/README.md"));
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
  int i = lines.indexOf(QStringLiteral("## Update packages"));
  if (i < 0) return {};
  while (++i < lines.size() && !lines[i].startsWith(QLatin1String("    ")) && !lines[i].startsWith(QLatin1String("## "))) {
  }
  QStringList block;
  for (; i < lines.size() && lines[i].startsWith(QLatin1String("    ")); ++i) block << lines[i].mid(4);
  return block;
}

class DemoUpdate : public ::testing::Test, protected updtest::UpdateTool {
 protected:
  void SetUp() override {
    DISCNET_REQUIRE();
    ASSERT_TRUE(make());
    // The console's waits on the real tick: the demo's device is a program
    // of its own, which a sped-up clock cannot see late (it only sees
    // simulators of this process), so on a loaded machine it would run the
    // console's waits out while the device is still answering.
    DevCon_TickSourceSet(nullptr);
    EthDiscTimeScaleSet(20);
    // The user closes every box (and would answer yes).
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });

    // The device of the demo, as scripts/demo starts it.
    args = demoDeviceArgs();
    ASSERT_FALSE(args.isEmpty()) << "scripts/demo-device.args cannot be read";
    const QString tcp = argAfter(args, "--tcp");
    ASSERT_FALSE(tcp.isEmpty()) << "the demo's device has no --tcp address";
    address = tcp.section(QLatin1Char(':'), 0, 0);
    devsim.setProgram(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/devsim"));
    devsim.setArguments(args);
    devsim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    devsim.start();
    ASSERT_TRUE(devsim.waitForStarted(t4kvrtest::scaledWaitMs(5000)));
    // It says where it listens, and where it answers the discovery.
    QStringList expected{QStringLiteral("listening on ") + tcp};
    if (args.contains(QStringLiteral("--discovery"))) expected << QStringLiteral("discovery on ") + address;
    QStringList said;
    while (said.size() < expected.size() && devsim.state() == QProcess::Running) {
      if (!devsim.canReadLine() && !devsim.waitForReadyRead(t4kvrtest::scaledWaitMs(10000))) break;
      while (devsim.canReadLine()) said << QString::fromLatin1(devsim.readLine()).trimmed();
    }
    ASSERT_EQ(said, expected);

    // The settings scripts/demo writes: Ethernet to the device's address.
    SettingsXml s(settingsFilePath());
    s.setValue(QStringLiteral("link/connMode"), 1);
    s.setValue(QStringLiteral("link/communicationIpAddr"), address);
  }
  void TearDown() override {
    r7zzloaderBackendSet(nullptr);
    WidgetStyles::setFileDialogResponder(nullptr);
    drop();
    if (devsim.state() != QProcess::NotRunning) {
      devsim.terminate();
      if (!devsim.waitForFinished(t4kvrtest::scaledWaitMs(5000))) {
        devsim.kill();
        devsim.waitForFinished(t4kvrtest::scaledWaitMs(5000));
      }
    }
    DevCon_TickSourceSet(nullptr);
    EthDiscTimeScaleSet(100);
    QvxMessageBox::setResponder(nullptr);
    mainttest::resetMaintenanceModules();
    filesysSessionReset();
  }

  // The README's steps 3 and 4: Settings > Information and Update > Update
  // (the standard update page), the package chosen on its first row, then
  // Download.
  void updateFromTheMenu(const QString& package) {
    QDir(page->updFolderGet() + QStringLiteral("/log")).removeRecursively();
    QvxMessageBox::clearRequests();
    waits.clear();
    d->Home();
    d->InfoUpdate();
    ASSERT_EQ(d->infoUpdateMenu->model()->index(1, guModelDListA::ColText).data().toString(),
              QStringLiteral("XT_UPDATE"));
    ASSERT_TRUE(d->infoUpdateMenu->progLayout()->clickCell(1, guModelDListA::ColText));
    ASSERT_EQ(d->currentPage(), d->stdUpdatePage);
    WidgetStyles::setFileDialogResponder([package](QFileDialog* dialog) {
      dialog->selectFile(package);
      return int(QDialog::Accepted);
    });
    ASSERT_TRUE(page->progLayout()->clickCell(0, 3));
    ASSERT_EQ(page->qPackageFile, package);
    EXPECT_FALSE(page->bOvwAll);
    ASSERT_TRUE(page->progLayout()->clickOk());
  }
  QStringList boxes() const {
    QStringList out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests()) out << r.text;
    return out;
  }
  QStringList log() const {
    return ctltest::logLines(logSlotPath(page->updFolderGet() + QStringLiteral("/log"), 0, QStringLiteral("log_update")));
  }

  QProcess devsim;
  // The boot-loader library's device backend, watched.
  WatchedLoaderBackend loader;
  QStringList args;
  QString address;
};

TEST_F(DemoUpdate, PackageMadeByTheReadmeUpdatesTheDemosDevice) {
  // The package, made by the README's commands as they stand.
  const QStringList commands = readmePackageCommands();
  ASSERT_FALSE(commands.filter(QRegularExpression(QStringLiteral("^tar "))).isEmpty())
      << "README.md's update section has no tar command";
  const QString work = sesstest::tempPath(QStringLiteral("readme"));
  QDir(work).removeRecursively();
  ASSERT_TRUE(QDir().mkpath(work));
  QProcess shell;
  shell.setWorkingDirectory(work);
  shell.start(QStringLiteral("bash"), {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"),
                                       commands.join(QLatin1Char('\n'))});
  ASSERT_TRUE(shell.waitForFinished(t4kvrtest::scaledWaitMs(30000)));
  ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  const QString package = work + QStringLiteral("/demo-update.tar");
  ASSERT_TRUE(QFile::exists(package)) << "the README's commands make no demo-update.tar";
  QFile lsf(work + QStringLiteral("/demo-update/fwmainc/fwmainc.lsf"));
  ASSERT_TRUE(lsf.open(QIODevice::ReadOnly));
  const QString newVersion = QString::fromLatin1(lsf.readLine()).trimmed();
  const QString oldVersion = argAfter(args, "--version");
  ASSERT_NE(newVersion, oldVersion);

  // README step 2: OEM USER.
  ASSERT_NO_FATAL_FAILURE(menutest::loginAs(*d, 1));

  // The first run flashes the main unit with the newer firmware and sends
  // the file system.
  progresstest::ProgressWatch watch(d->progressDialog);
  // Each step of the flashing waits until the dialog has shown it, so that
  // the short ones are seen for certain (the demo's image is a few bytes).
  r7zzloaderBackendSet(&loader);
  loader.holdUntilPainted(watch, QStringLiteral("ST_MAINFRAME"));
  ASSERT_NO_FATAL_FAILURE(updateFromTheMenu(package));
  EXPECT_TRUE(loader.unseen().isEmpty()) << loader.unseen().join('\n').toStdString() << "\n" << watch.describe();
  const QStringList first = log();
  EXPECT_EQ(boxes(), QStringList{"ST_UPDATE_SUCCESS - ST_DOWNLOAD_COMPLETED"}) << first.join('\n').toStdString();
  EXPECT_TRUE(first.contains(QStringLiteral("iFileSystemAccess = 1")));
  EXPECT_TRUE(first.contains(QStringLiteral("sMainFrameVer = %1-c").arg(oldVersion)));
  EXPECT_TRUE(first.contains(QStringLiteral("fwDownload result eLoaderErr = 0")));
  EXPECT_EQ(first.value(first.size() - 1), QStringLiteral("Update success - Download completed"));
  EXPECT_FALSE(d->connected);
  // The tool's waits for the device over the network: before the flashing
  // and for the restarted device.
  EXPECT_EQ(waits, (QList<std::uint32_t>{9000, 9000}));
  // The operator saw the flashing and the download: one progress dialog
  // each, up from its start to its end, painted, its value moving.
  EXPECT_FALSE(d->progressDialog->isVisible());
  EXPECT_EQ(watch.runs().size(), 2) << watch.describe();
  const QList<progresstest::ProgressRun> flashing = watch.runsLabelled(QStringLiteral("ST_MAINFRAME: "));
  const QList<progresstest::ProgressRun> sending = watch.runsLabelled(QStringLiteral("ST_DOWNLOADING"));
  ASSERT_EQ(flashing.size(), 1) << watch.describe();
  ASSERT_EQ(sending.size(), 1) << watch.describe();
  for (const progresstest::ProgressRun& r : {flashing.first(), sending.first()}) {
    EXPECT_TRUE(r.hidden);
    EXPECT_FALSE(r.paintedValues.isEmpty()) << watch.describe();
    EXPECT_GE(QSet<int>(r.values.begin(), r.values.end()).size(), 2) << watch.describe();
  }
  EXPECT_TRUE(flashing.first().labels.contains(QStringLiteral("ST_MAINFRAME: ST_LOADER_ERASE"))) << watch.describe();
  EXPECT_TRUE(watch.unseenValues().isEmpty()) << watch.describe();

  // The same package again: the device runs the package's firmware and
  // holds its files (same sizes and times), so nothing is flashed or sent.
  ASSERT_NO_FATAL_FAILURE(updateFromTheMenu(package));
  const QStringList second = log();
  EXPECT_EQ(boxes(), QStringList{"ST_UPDATE_SUCCESS - ST_DEVICE_IS_ALREADY_UP_TO_DATE"})
      << second.join('\n').toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("sMainFrameVer = %1-c").arg(newVersion)));
  EXPECT_TRUE(second.filter(QStringLiteral("fwDownload")).isEmpty());
  EXPECT_TRUE(waits.isEmpty());
}

}  // namespace
