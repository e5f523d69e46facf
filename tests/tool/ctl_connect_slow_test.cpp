// A device that does not answer: the link mode waits out its 10 s and the
// connect ends with the time-out, the link closed and the server stopped.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>

#include "ctl_devsim.h"
#include "ctl_testdirector.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7zzoplog.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace ctltest;

namespace {

// The simulated device never answers, so link mode 1 waits its 10000 ms and fails with 14; the log
// shows the link closed and the server stopped after that failure, and no server child is left.
TEST(ConnectSilentDevice, LinkModeTimeOutClosesStopsAndShowsCode14) {
  QCoreApplication::setOrganizationName("QUORVEX");
  QCoreApplication::setApplicationName("T4kVRTool");
  // The rig starts without a settings file; the link settings written below are read by the
  // connect, as its descriptor line with the simulator's address shows.
  QFile::remove(settingsFilePath());
  DevsimProcess dev({"--fault", "silence@always"});
  ASSERT_TRUE(dev.started());
  ControllerRig rig;
  TestDirector& d = *rig.director;
  const QString logFolder = d.dataFolderGet() + "/log";
  // Cleared so that this connect's log is slot 0.
  QDir(logFolder).removeRecursively();
  {
    SettingsXml s(settingsFilePath());
    s.setValue("link/connMode", 1);
    s.setValue("link/communicationIpAddr", dev.address());
  }
  // Drops boxes queued while the rig started, so that only the connect's error box is compared.
  takeBoxes();

  d.ConnectDeviceOperative();
  EXPECT_FALSE(d.connected);
  EXPECT_FALSE(rig.stack->pagesContainer()->statusBar()->connectionStatus());
  EXPECT_EQ(takeBoxes(), QStringList({"4|ST_CONNECTION_ERROR|14"}));
  EXPECT_EQ(logLines(logSlotPath(logFolder, 0)),
            QStringList({"ConnectOn START eMode = 1, bShowErrorMsg = 1",
                         "sLinkDescr eType = 2, uCOMIdx = 0, sAddr = " + dev.address(), "r7zzServerI_Init() eErr = 0",
                         "r7zzServerI_Start() eErr = 0", "r7zzServerI_LinkOpen() eErr = 0", "uConnTimeOut = 0",
                         "r7zzServerI_LinkMode(1, 10000) eErr = 14", "r7zzServerI_LinkClose(...) eErrPrt = 0",
                         "r7zzServerI_Stop() eErrPrt = 0", "ConnectOn END eErr = 14"}));
  // Neither a local server count nor a server pid remains after the failed connect.
  EXPECT_EQ(r7zzServerI_LocalCountGet(), 0u);
  EXPECT_EQ(r7zzServerI_ServerPidGet(), 0u);
  EXPECT_EQ(liveServerChildren(), 0);
}

}  // namespace
