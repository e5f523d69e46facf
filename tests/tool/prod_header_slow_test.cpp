// The connected program left alone for longer than the server's 10 s
// silence watchdog: the header update's keep-alive holds the connection.
#include <gtest/gtest.h>

#include <QFile>
#include <memory>

#include "ctl_devsim.h"
#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "prod_header_fixture.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

using namespace prodtest;

namespace {

// Leaves the program idle for 15 s of real time, longer than the server's 10 s silence watchdog,
// so only the header update's periodic keep-alive can hold the connection; no message box may be
// asked and the server process must still be alive.
TEST(HeaderIdle, ConnectedProgramStaysConnectedWhileTheOperatorIsIdle) {
  QFile::remove(settingsFilePath());
  QvxMessageBox::clearRequests();
  // Every message box is answered at once, so a connection-lost message could not stall the run;
  // the check below wants none asked at all.
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  auto* stack = new guMainStack;
  auto* d = new r7ktDirector(stack, "T4kVRTool", QPixmap(), "t4kvrtool");
  ControlledDevice dev({});
  ASSERT_TRUE(dev.started());
  {
    // The settings file was removed above, so these two values alone make the following connect go
    // over TCP to the simulated device.
    SettingsXml s(settingsFilePath());
    s.setValue("link/connMode", 1);
    s.setValue("link/communicationIpAddr", dev.address());
  }
  d->ConnectDeviceOperative();
  ASSERT_TRUE(d->connected);
  const auto serverPid = static_cast<pid_t>(r7zzServerI_ServerPidGet());

  // Nothing but the header timer talks to the server for 15 s.
  spin(15000);
  EXPECT_TRUE(d->connected);
  EXPECT_FALSE(ctltest::processGone(serverPid));
  std::uint32_t alarmWord = 0;
  // A read through the server after the idle time; a zero result and a word other than 0x0FFFFFFF
  // show the link still answers.
  EXPECT_EQ(r7zzServerI_DataGet(115, 0, 0, 0, 0, &alarmWord), 0u);
  EXPECT_NE(alarmWord, 0x0FFFFFFFu);
  EXPECT_TRUE(QvxMessageBox::requests().isEmpty());
  EXPECT_TRUE(stack->pagesContainer()->statusBar()->connectionStatus());

  // Called while connected it disconnects, as the check after it shows, before the pages and
  // servers are torn down.
  d->ConnectDeviceOperative();
  EXPECT_FALSE(d->connected);
  delete stack;
  while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  QvxMessageBox::setResponder(nullptr);
}

}  // namespace
