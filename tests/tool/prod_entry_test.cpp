// The program's entry: the application name from the command line, the
// start-up steps in this process, and the real program started offscreen
// and ended by a termination signal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include "clickablelabel.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "prod_fakedevice.h"
#include "r7ktdirector.h"
#include "r7ktprogram.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "toolprocess.h"
#include "widgetstyles.h"

namespace {

TEST(ProductEntry, ApplicationNameFromTheCommandLine) {
  const QString prog = QStringLiteral("/opt/t4kvr/t4kvrtool");
  struct Case {
    QStringList args;
    const char* name;
  } cases[] = {
      {{prog}, "T4kVRTool"},
      {{prog, "-apnam=bench"}, "bench"},
      {{prog, "-apnam=linetwo", "-filesys=cd,x"}, "linetwo"},
      {{prog, "-apnam=a", "-apnam=b"}, "T4kVRTool"},  // two: the switch is ignored
      {{prog, "-apnam="}, ""},
      {{prog, "x-apnam=abc"}, "=abc"},  // anywhere in the argument: its last length - 7 characters
      {{"/opt/t4kvrtool-apnam=x"}, "kvrtool-apnam=x"},  // the program path counts too
      {{"/opt/t4kvrtool-apnam=x", "-apnam=bench"}, "T4kVRTool"},
      {{prog, "-APNAM=upper"}, "T4kVRTool"},  // case-sensitive
      // A name that would leave the data folder is not taken.
      {{prog, "-apnam=../escape"}, "T4kVRTool"},
      {{prog, "-apnam=a/b"}, "T4kVRTool"},
      {{prog, "-apnam=a\\b"}, "T4kVRTool"},
      {{prog, "-apnam=.."}, "T4kVRTool"},
      {{prog, "-apnam=."}, "T4kVRTool"},
      {{prog, "-apnam=line\ntwo"}, "T4kVRTool"},
      {{prog, "-apnam=..x"}, "..x"},
      {{prog, "-apnam=line two"}, "line two"},
  };
  for (const Case& c : cases) EXPECT_EQ(r7ktAppNameFromArgs(c.args), QString::fromUtf8(c.name)) << c.args.join(' ').toStdString();
}

TEST(ProductEntry, StartUpInThisProcessShowsTheHomePage) {
  prodtest::FakeDevice dev;
  QFile::remove(settingsFilePath());
  r7ktApplicationPrepare();
  EXPECT_EQ(QCoreApplication::organizationName(), "QUORVEX");
  EXPECT_FALSE(QCoreApplication::organizationDomain().isEmpty());
  // The test program is started without the switch.
  EXPECT_EQ(QCoreApplication::applicationName(), "T4kVRTool");
  // The settings file did not exist: the scale is the default one.
  EXPECT_EQ(WidgetStyles::getRescalePercent(), 100);
  const QPixmap logo = r7ktLogoRender();
  EXPECT_EQ(logo.size(), QSize(52, 13));

  guMainStack stack;
  r7ktDirector director(&stack, "T4kVRTool", logo, "t4kvrtool");
  r7ktMainWindowShow(&stack);
  QCoreApplication::processEvents();
  EXPECT_TRUE(stack.isVisible());
  guPlainPagesContainer* container = stack.pagesContainer();
  EXPECT_EQ(container->getPage(), director.mainMenu);
  EXPECT_FALSE(container->header()->homeButton()->isClickEnabled());
  EXPECT_FALSE(container->header()->backButton()->isClickEnabled());
  EXPECT_FALSE(container->statusBar()->connectionStatus());
  EXPECT_EQ(director.productLogo.size(), logo.size());
  // The controller wrote the settings defaults on its way up.
  EXPECT_EQ(SettingsXml(settingsFilePath()).value("options/rescalePercent").toInt(), 100);
  // Nothing went to the device.
  EXPECT_TRUE(dev.sent.isEmpty());
}

TEST(ProductEntry, MainWindowOpensWhereTheSettingsKeepIt) {
  QFile::remove(settingsFilePath());
  {
    SettingsXml s(settingsFilePath());
    s.setValue("options/mainGeometry/x", 10);
    s.setValue("options/mainGeometry/y", 20);
    s.setValue("options/mainGeometry/width", 640);
    s.setValue("options/mainGeometry/height", 400);
  }
  guMainStack stack;
  r7ktMainWindowShow(&stack);
  EXPECT_EQ(stack.size(), QSize(640, 400));
  EXPECT_EQ(stack.pos(), QPoint(10, 20));
  // Without a usable size the window is centred at 800 x 480.
  SettingsXml(settingsFilePath()).setValue("options/mainGeometry/width", 0);
  guMainStack second;
  r7ktMainWindowShow(&second);
  EXPECT_EQ(second.size(), QSize(800, 480));
}

TEST(ProductEntry, RescalePercentOfTheSettingsScalesTheProgram) {
  QFile::remove(settingsFilePath());
  SettingsXml(settingsFilePath()).setValue("options/rescalePercent", 150);
  r7ktApplicationPrepare();
  EXPECT_EQ(WidgetStyles::getRescalePercent(), 150);
  EXPECT_EQ(r7ktLogoRender().size(), QSize(78, 20));
  WidgetStyles::setRescalePercent(100, true);
}

// The real program, started as the operator starts it, ends with exit code
// 0 when it is asked to terminate.
TEST(ProductEntry, ProgramRunsOffscreenAndEndsCleanlyOnTerminate) {
  QProcess tool;
  tool.setProcessChannelMode(QProcess::ForwardedChannels);
  ASSERT_TRUE(tooltest::startTool(tool)) << "the program did not come up";
  // It stays in its event loop until told to end.
  EXPECT_FALSE(tool.waitForFinished(300));

  ASSERT_TRUE(tooltest::terminateTool(tool));
  EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(tool.exitCode(), 0);
}

}  // namespace
