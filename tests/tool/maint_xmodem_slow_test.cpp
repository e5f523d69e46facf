// XMODEM with the tool's own millisecond tick: a receiver whose sender never
// starts asks six times with "C" and five times with NAK, 3000 ms apart, and
// gives up after the eleventh period (about 33 s).
#include <gtest/gtest.h>

#include <string>

#include "devcon.h"
#include "maint_console.h"
#include "mainttiming.h"
#include "testclock.h"
#include "testenv.h"

using namespace mainttest;
using t4kvrtest::Clock;
using t4kvrtest::msSince;

TEST(XmodemRealTime, SilentSenderEndsTheReceiveAfterElevenPeriods) {
  resetMaintenanceModules();
  ConsoleSim dev;
  ASSERT_TRUE(dev.start(Medium::Pty));
  ASSERT_EQ(DevCon_LinkOpen(dev.descriptor(), BAUDRATE_115200), R7ZZP_COM_OK);
  ASSERT_TRUE(dev.console().writeFile("B:\\F.BIN", pattern(100), 1600000000));
  devsim::ConsoleFault f;
  f.kind = devsim::ConsoleFaultKind::Xmodem;
  f.xmodem.kind = devsim::XmodemFaultKind::Silent;
  dev.console().injectFault(f);
  auto t0 = Clock::now();
  EXPECT_EQ(consoleTransfer("get B:\\F.BIN", t4kvrtest::tempDir() + "/silent.bin", 100, 100, 128),
            R7ZZP_COM_XM_TIMEOUT);
  // Eleven periods, and what a loaded machine adds to them (the command
  // before the receive and the CAN after it included).
  constexpr long kPeriodsMs = (MAINT_XM_RETRY_MAX + 1) * long(MAINT_TMO_XM_RX_HEADER_MS);
  long ms = msSince(t0);
  EXPECT_GE(ms, kPeriodsMs);
  EXPECT_LT(ms, kPeriodsMs + t4kvrtest::loadSlackMs());
  // The device is back at its console once it has seen the CAN.
  EXPECT_EQ(consoleCommand("keepalive").code, 0);
  resetMaintenanceModules();
}
