// Flashing a firmware file (fwLoaderRun, selFWUpdate) against the scripted
// boot-loader backend: the power-cycle question on a serial link, the
// console's "boot 1" and the recovery on Ethernet (the simulated device's
// console behind a fake server), the progress dialog, cancelling, a loader
// thread that ends before the dialog looks, and the messages after a run.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <atomic>

#include "fwflash.h"
#include "gumodeldlista.h"
#include "maint_loader.h"
#include "progress_watch.h"
#include "proglayout.h"
#include "qtwait.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "t4kzzloaderbackend.h"
#include "widgetstyles.h"

using loadertest::LoaderRig;
using mainttest::consoleFault;
using loadertest::mainFrameRun;

namespace {

int flash(LoaderRig& rig, const QString& file, int target = 0, bool exitFlag = true, bool reportErrors = true,
          bool reportConnErrors = true, bool quiet = false, bool bootFirst = true) {
  return fwLoaderRun(*rig.d, bootFirst, exitFlag, reportErrors, target, file, file, file, file, true,
                     reportConnErrors, quiet);
}

const char* const kPowerCycleBox = "0|ST_SWITCH_OFF_THEN_PRESS_CLOSE_THEN_SWITCH_ON|";
const char* const kComErrorBox = "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|1";

}  // namespace

TEST(FwLoaderRun, SerialAsksForThePowerCycleFirstAndNeverRestartsThroughTheBootLoader) {
  LoaderRig rig;
  rig.serial();
  int boxesAtOpen = -1;
  rig.fake.onCall([&](const std::string& name) {
    if (name == "OpenLink") boxesAtOpen = QvxMessageBox::requests().size();
  });
  const QString fw = LoaderRig::firmware("fw.bin");
  EXPECT_EQ(flash(rig, fw, 0, true), 0);
  EXPECT_EQ(boxesAtOpen, 1) << "the question came before the loader";
  EXPECT_EQ(rig.takeBoxes(), QStringList({kPowerCycleBox}));
  EXPECT_EQ(rig.calls(), mainFrameRun(fw, 8, 0));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(rig.d->loaderBusyGet());

  // Without boot first nobody is asked.
  rig.fake.reset();
  EXPECT_EQ(flash(rig, fw, 1, true, true, true, false, false), 0);
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
  EXPECT_TRUE(rig.calls().contains("BootEnter(1,arch)"));
}

TEST(FwLoaderRun, EthernetSendsBootOneAndFindsTheDeviceAgainBeforeTheLoader) {
  struct Case {
    const char* what;
    devsim::ConsoleFault fault;
    int result;
    bool byebye;
  } cases[] = {
      {"answered", devsim::ConsoleFault(), 0, false},
      // The device restarts before its reply is complete: the console's
      // own time-out counts as gone to the boot loader.
      {"no answer", consoleFault(devsim::ConsoleFaultKind::Disconnect, "boot"), 0, false},
      // A result the device sends is a refusal, 58 too.
      {"device result 58", consoleFault(devsim::ConsoleFaultKind::Result, "boot", 58), 1, true},
      {"device result 3", consoleFault(devsim::ConsoleFaultKind::Result, "boot", 3), 1, true},
  };
  for (const Case& c : cases) {
    LoaderRig rig;
    ASSERT_TRUE(rig.ethernet());
    if (c.fault.kind != devsim::ConsoleFaultKind::None) rig.dev.console().injectFault(c.fault);
    const QString fw = LoaderRig::firmware("fw.bin");
    EXPECT_EQ(flash(rig, fw), c.result) << c.what;
    // "byebye" has no reply: the device may still be reading it.
    EXPECT_TRUE(!c.byebye || rig.waitForLine("byebye"));
    QStringList journal = rig.takeJournal();
    journal.removeAll(QStringLiteral("keepalive"));
    journal.removeAll(QStringLiteral("baud 921600"));
    QStringList expected{"boot 1"};
    if (c.byebye) expected << "byebye";
    EXPECT_EQ(journal, expected) << c.what;
    EXPECT_FALSE(rig.consoleOpen()) << c.what;
    EXPECT_FALSE(rig.d->connected) << c.what;
    if (c.result == 0) {
      // The console's recovery (forced scan), then the one before the
      // loader (no new scan).
      EXPECT_EQ(rig.server.steps().filter("recover"), QStringList({"recover:1", "recover:0"})) << c.what;
      EXPECT_EQ(rig.names().first(), "OpenLink") << c.what;
      EXPECT_TRUE(rig.calls().contains("BootExit(1,1)")) << "Ethernet restarts the device; " << c.what;
      EXPECT_TRUE(rig.takeBoxes().isEmpty()) << c.what;
    } else {
      EXPECT_TRUE(rig.calls().isEmpty()) << c.what;
      EXPECT_EQ(rig.takeBoxes(), QStringList({kComErrorBox})) << c.what;
    }
  }
}

TEST(FwLoaderRun, EthernetFailuresBeforeTheLoaderReturnOneWithTheirMessage) {
  // The recovery fails.
  {
    LoaderRig rig;
    ASSERT_TRUE(rig.ethernet());
    fwLoaderRecoverSet([](r7zzDirector&, bool) { return -1; });
    EXPECT_EQ(flash(rig, LoaderRig::firmware("fw.bin"), 0, true, true, false), 1);
    EXPECT_TRUE(rig.calls().isEmpty());
    EXPECT_EQ(rig.takeBoxes(), QStringList({kComErrorBox})) << "told whatever the connection flag says";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  }
  // No console: the device may already wait in its boot loader.
  {
    LoaderRig rig;
    ASSERT_TRUE(rig.ethernet());
    rig.server.connectOnResult = 14;
    EXPECT_EQ(flash(rig, LoaderRig::firmware("fw.bin")), 0);
    EXPECT_TRUE(rig.takeJournal().isEmpty());
    EXPECT_EQ(rig.names().first(), "OpenLink");
  }
  // Quiet: the caller tells the user itself.
  {
    LoaderRig rig;
    ASSERT_TRUE(rig.ethernet());
    rig.dev.console().injectFault(consoleFault(devsim::ConsoleFaultKind::Result, "boot", 3));
    EXPECT_EQ(flash(rig, LoaderRig::firmware("fw.bin"), 0, true, true, true, true), 1);
    EXPECT_TRUE(rig.takeBoxes().isEmpty());
  }
}

TEST(FwLoaderRun, PanelIndexOfTheConsoleDecidesTheExitFlag) {
  LoaderRig rig;
  ASSERT_TRUE(rig.ethernet(2));
  EXPECT_EQ(flash(rig, LoaderRig::firmware("fw.bin"), 1, false), 0);
  EXPECT_TRUE(rig.calls().contains("BootExit(0,1)")) << "a remote panel keeps the caller's flag";
}

TEST(FwLoaderRun, ProgressShowsTargetAndStepAndCancelAbortsOnceAndWaitsForTheClose) {
  LoaderRig rig;
  rig.serial();
  rig.fake.script("FlashErase", {0, 150});
  rig.fake.script("FlashProg", {0, 60000});
  QSet<QString> labels;
  int maxValue = 0;
  QTimer sampler;
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    QProgressDialog* dialog = rig.d->progressDialog;
    const QPushButton* button = dialog->findChild<QPushButton*>();
    labels << dialog->labelText() + QStringLiteral("|") + (button != nullptr ? button->text() : QString());
    maxValue = std::max(maxValue, dialog->value());
    // The user presses the dialog's cancel button once programming runs.
    if (rig.fake.count("FlashProg") == 1 && dialog->labelText().endsWith("ST_LOADER_PROGRAM") &&
        !dialog->wasCanceled())
      dialog->cancel();
  });
  sampler.start(5);
  const QString fw = LoaderRig::firmware("fw.bin");
  EXPECT_EQ(flash(rig, fw, 0, true, true), R7ZZLOADER_ERR_ABORTED);
  sampler.stop();

  EXPECT_EQ(rig.fake.count("BootAbort"), 1);
  // When the run returns, the boot loader has been left and the link closed.
  EXPECT_EQ(rig.names().mid(rig.names().indexOf("FlashProg")),
            QStringList({"FlashProg", "BootAbort", "BootExit", "CloseLink"}));
  EXPECT_TRUE(labels.contains("ST_MAINFRAME: ST_LOADER_ERASE|ST_ABORT"));
  EXPECT_TRUE(labels.contains("ST_MAINFRAME: ST_LOADER_PROGRAM|ST_ABORT"));
  EXPECT_GT(maxValue, 0);
  EXPECT_TRUE(rig.takeBoxes() == QStringList({kPowerCycleBox})) << "an abort is not an error";
  EXPECT_FALSE(rig.d->progressDialog->wasCanceled()) << "the dialog is reset for the next run";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// While its link opens, a run shows that the boot loader is being reached,
// from 0 %: not the link error its status starts with (that stays for the
// message after a run that fails there), nor the 100 % the previous run's
// last call left. The link's opening is held until the dialog has been
// painted showing it.
TEST(FwLoaderRun, WhileTheLinkOpensTheDialogSaysTheBootLoaderIsBeingReached) {
  LoaderRig rig;
  rig.serial();
  const QString fw = LoaderRig::firmware("fw.bin");
  ASSERT_EQ(flash(rig, fw), 0);
  rig.takeBoxes();
  const struct {
    const char* what;
    int openResult;
    QStringList boxes;
  } runs[] = {
      {"a run that succeeds", 0, {kPowerCycleBox}},
      {"a run whose link does not open", 1, {kPowerCycleBox, kComErrorBox}},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    ASSERT_EQ(r7zzloaderPercentGet(), 100) << "the previous run's last call left it there";
    rig.fake.results("OpenLink", {r.openResult});
    progresstest::ProgressWatch watch(rig.d->progressDialog);
    std::atomic<bool> seen{false};
    rig.fake.onCall([&](const std::string& name) {
      if (name != "OpenLink") return;
      seen = watch.waitPainted(
          [](const QString& label, int value) {
            return label == QLatin1String("ST_MAINFRAME: ST_LOADER_CONNECTING") && value == 0;
          },
          10000);
    });
    EXPECT_EQ(flash(rig, fw), r.openResult);
    EXPECT_TRUE(seen) << watch.describe();
    ASSERT_EQ(watch.runs().size(), 1) << watch.describe();
    const progresstest::ProgressRun run = watch.runs().first();
    ASSERT_FALSE(run.values.isEmpty()) << watch.describe();
    EXPECT_EQ(run.values.first(), 0) << watch.describe();
    EXPECT_EQ(run.labels.value(0), "ST_MAINFRAME: ST_LOADER_CONNECTING") << watch.describe();
    EXPECT_TRUE(run.labels.filter("ST_LOADER_COM_ERR").isEmpty()) << watch.describe();
    // The status field as the run left it, and the message after it.
    EXPECT_EQ(rig.d->loaderTextGet(), r.openResult == 0 ? "ST_LOADER_PROGRAM_CHECK" : "ST_LOADER_COM_ERR");
    EXPECT_EQ(rig.takeBoxes(), r.boxes);
  }
}

// Over Ethernet the device is sent into its boot loader and found again
// before the loader's first step, which takes seconds: the dialog is up
// from then, naming the target over a busy bar, without Abort (none of
// that can be stopped half way); the loader's steps then show their
// percent and Abort. A failure there takes the dialog away before its
// message.
TEST(FwLoaderRun, OverEthernetTheDialogIsUpWhileTheBootLoaderIsReached) {
  const struct {
    const char* what;
    int recoverResult;
    int result;
  } runs[] = {
      {"a run that succeeds", 0, 0},
      {"a run whose recovery fails", -1, 1},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    LoaderRig rig;
    ASSERT_TRUE(rig.ethernet());
    QProgressDialog* dialog = rig.d->progressDialog;
    auto abortShown = [dialog] {
      for (QPushButton* b : dialog->findChildren<QPushButton*>())
        if (b->isVisible()) return true;
      return false;
    };
    bool busyAtRecovery = false;
    QString labelAtRecovery;
    fwLoaderRecoverSet([&](r7zzDirector&, bool) {
      busyAtRecovery = t4kvrtest::qtWaitUntil([dialog] { return dialog->isVisible(); }, 10000) &&
                       dialog->maximum() == 0 && !abortShown();
      labelAtRecovery = dialog->labelText();
      return r.recoverResult;
    });
    bool abortAtErase = false;
    int maximumAtErase = -1;
    rig.fake.onCall([&](const std::string& name) {
      if (name != "FlashErase") return;
      // The loader thread's call: the GUI is looked at from its own thread.
      QMetaObject::invokeMethod(
          dialog,
          [&] {
            abortAtErase = abortShown();
            maximumAtErase = dialog->maximum();
          },
          Qt::BlockingQueuedConnection);
    });
    EXPECT_EQ(flash(rig, LoaderRig::firmware("fw.bin")), r.result);
    fwLoaderRecoverSet(nullptr);
    EXPECT_TRUE(busyAtRecovery);
    EXPECT_EQ(labelAtRecovery, "ST_MAINFRAME: ST_LOADER_CONNECTING");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->maximum(), 100) << "the next run has its percent range";
    if (r.result == 0) {
      EXPECT_TRUE(abortAtErase);
      EXPECT_EQ(maximumAtErase, 100);
      EXPECT_TRUE(rig.takeBoxes().isEmpty());
    } else {
      EXPECT_EQ(rig.takeBoxes(), QStringList({kComErrorBox}));
    }
  }
}

TEST(FwLoaderRun, WaitingForTheRunLooksAtItsProgressWithoutSpinning) {
  // The backend counts how often the dialog asks for the progress.
  struct CountingFake : R7zzLoaderFake {
    int percent() const override {
      ++asked;
      return R7zzLoaderFake::percent();
    }
    mutable std::atomic<int> asked{0};
  };
  LoaderRig rig;
  CountingFake counting;
  r7zzloaderBackendSet(&counting);
  rig.serial();
  counting.script("FlashProg", {0, 600});
  EXPECT_EQ(flash(rig, QStringLiteral("/fw.bin"), 0, true, true, true, false, false), 0);
  // A look every few milliseconds: far fewer than a loop without pause
  // makes in 600 ms, however slow the machine.
  EXPECT_GT(counting.asked.load(), 0);
  EXPECT_LT(counting.asked.load(), 600);
  r7zzloaderBackendSet(&rig.fake);
}

TEST(FwLoaderRun, ThreadThatEndsBeforeTheDialogLooksIsNotWaitedForForever) {
  LoaderRig rig;
  rig.serial();
  rig.fake.script("OpenLink", {1, 0});
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(flash(rig, QStringLiteral("/fw.bin"), 0, true, true, true, false, false), 1);
    EXPECT_FALSE(rig.d->loaderBusyGet());
  }
  EXPECT_EQ(rig.fake.count("OpenLink"), 40);
  EXPECT_EQ(rig.takeBoxes().size(), 40);
}

TEST(FwLoaderRun, MessageAfterARun) {
  struct Case {
    const char* what;
    int target;
    int arch;
    const char* step;
    int result;
    bool reportErrors, reportConnErrors, quiet;
    const char* box;  // "" for none
  } cases[] = {
      {"success", 0, 3, "", 0, true, true, false, ""},
      {"verify", 0, 3, "FlashChk", 5, true, true, false, "4|ST_LOADER_ERROR - ST_LOADER_VERIFY_ERR|5"},
      {"file", 0, 3, "FlashProg", 8, true, false, false, "4|ST_LOADER_ERROR - ST_LOADER_FILE_ERR|8"},
      {"refused", 0, 3, "BlankChk", 6, true, true, false, "4|ST_LOADER_ERROR|6"},
      {"aborted", 0, 3, "FlashProg", 9, true, true, false, ""},
      {"quiet", 0, 3, "FlashChk", 5, true, true, true, ""},
      {"architecture 4", 0, 4, "FlashChk", 5, true, false, false, "4|ST_LOADER_ERROR - ST_LOADER_VERIFY_ERR|5"},
      {"panel on architecture 4", 1, 4, "FlashProg", 3, false, false, false,
       "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|3"},
      {"connection flag", 0, 3, "FlashChk", 5, false, true, false, "4|ST_LOADER_ERROR - ST_LOADER_VERIFY_ERR|5"},
      // A target that never came up while errors are not asked for (a
      // device without that panel) is no failure...
      {"no panel", 1, 3, "WaitReset", 4, false, false, false, ""},
      {"no panel, not entered", 1, 3, "BootEnter", 4, false, false, false, ""},
      // ... but it is when asked for, and a 4 in a later step always is.
      {"no reset", 1, 3, "WaitReset", 4, true, false, false, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|4"},
      {"late 4", 1, 3, "FlashErase", 4, false, false, false, "4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|4"},
  };
  LoaderRig rig;
  rig.serial();
  for (const Case& c : cases) {
    rig.fake.reset();
    rig.fake.arch = c.arch;
    rig.d->loaderArchSet(c.arch);
    if (*c.step) rig.fake.results(c.step, {c.result});
    EXPECT_EQ(flash(rig, QStringLiteral("/fw.bin"), c.target, true, c.reportErrors, c.reportConnErrors, c.quiet,
                    false),
              c.result)
        << c.what;
    EXPECT_EQ(rig.takeBoxes(), *c.box ? QStringList({c.box}) : QStringList()) << c.what;
  }
}

// The update forgives a panel that fails on architecture 4: the run then
// shows no box of its own before the update's result; on another
// architecture the same failure is still told.
TEST(FwLoaderRun, ACallerThatForgivesArchitectureFourGetsNoBoxThere) {
  LoaderRig rig;
  rig.serial();
  for (int arch : {4, 3}) {
    rig.fake.reset();
    rig.fake.arch = arch;
    rig.d->loaderArchSet(arch);
    rig.fake.results("FlashProg", {3});
    FwLoaderArgs a;
    a.target = 1;
    a.bootFirst = false;  // no power-cycle question: only the run's own message counts here
    a.reportErrors = true;
    a.forgiveArch4 = true;
    for (QString& f : a.files) f = QStringLiteral("/fw.bin");
    EXPECT_EQ(fwLoaderRun(*rig.d, a), 3) << arch;
    EXPECT_EQ(rig.takeBoxes(), arch == 4 ? QStringList() : QStringList({"4|ST_LOADER_ERROR - ST_LOADER_COM_ERR|3"}))
        << arch;
  }
}

TEST(FwLoaderRun, UnreadableLinkSettingsReturnOneSilently) {
  LoaderRig rig;
  rig.setSetting(QStringLiteral("link/connMode"), 3);
  EXPECT_EQ(flash(rig, QStringLiteral("/fw.bin")), 1);
  EXPECT_TRUE(rig.calls().isEmpty());
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

// --- The firmware update menu ---------------------------------------------------

TEST(SelFwUpdate, ChosenFileIsStoredAndFlashedIntoTheRowsTarget) {
  LoaderRig rig;
  rig.serial();
  const QString fw = LoaderRig::firmware("main.bin");
  const QString before = LoaderRig::firmware("earlier.bin");
  rig.setSetting(QStringLiteral("update/fwbinaryfile"), before);

  struct Case {
    int row;
    bool accept;
    const char* enter;  // "" when nothing is flashed
  } cases[] = {
      {0, false, ""},
      {0, true, "BootEnter(0,arch)"},
      {1, true, "BootEnter(1,arch)"},
  };
  for (const Case& c : cases) {
    rig.fake.reset();
    QString startFolder;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool native = true;
    WidgetStyles::setFileDialogResponder([&](QFileDialog* dialog) {
      startFolder = dialog->directory().absolutePath();
      mode = dialog->fileMode();
      native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
      if (!c.accept) return int(QDialog::Rejected);
      dialog->selectFile(fw);
      return int(QDialog::Accepted);
    });
    rig.d->showPage(rig.d->fwUpdateMenu, true);
    ASSERT_TRUE(rig.d->fwUpdateMenu->progLayout()->clickCell(c.row, guModelDListA::ColText));
    EXPECT_EQ(startFolder, QFileInfo(before).absolutePath()) << "the folder of the last file";
    EXPECT_EQ(mode, QFileDialog::ExistingFile);
    EXPECT_FALSE(native);
    if (*c.enter) {
      EXPECT_TRUE(rig.calls().contains(c.enter)) << c.row;
      EXPECT_TRUE(rig.calls().contains(QStringLiteral("FlashProg(%1,0,0)").arg(fw))) << c.row;
      EXPECT_EQ(SettingsXml(settingsFilePath()).value(QStringLiteral("update/fwbinaryfile")).toString(), fw);
      EXPECT_EQ(rig.takeBoxes(), QStringList({kPowerCycleBox}));
      rig.setSetting(QStringLiteral("update/fwbinaryfile"), before);
    } else {
      EXPECT_TRUE(rig.calls().isEmpty());
      EXPECT_EQ(SettingsXml(settingsFilePath()).value(QStringLiteral("update/fwbinaryfile")).toString(), before);
    }
  }

  // A target index past the panel flashes and stores nothing.
  rig.fake.reset();
  WidgetStyles::setFileDialogResponder([&](QFileDialog* dialog) {
    dialog->selectFile(fw);
    return int(QDialog::Accepted);
  });
  int index = 2;
  selFWUpdate(*rig.d, index);
  EXPECT_TRUE(rig.calls().isEmpty());
  EXPECT_EQ(SettingsXml(settingsFilePath()).value(QStringLiteral("update/fwbinaryfile")).toString(), before);
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}
