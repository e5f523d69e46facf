// Opening a console session: the detour through the server (items read,
// command 7 and its argument, the wait for the device's console, leaving the
// server) against a fake server, and the console opened on the simulated
// device's pseudo-terminal or loopback TCP: the decision of items 113/139
// and the force flag, the version record, the baud switch on serial and
// Ethernet, the keepalive timer, and every failure's result.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>
#include <cstring>

#include "filesyssession.h"
#include "gustatusbar.h"
#include "guplainpagescontainer.h"
#include "maint_session.h"

using namespace sesstest;
using mainttest::Medium;

namespace {

class SessionOpen : public ::testing::Test {
 protected:
  void SetUp() override { DevCon_TickSourceSet(scaledTick); }
  bool statusConnected() const { return rig.stack->pagesContainer()->statusBar()->connectionStatus(); }
  SessionRig rig;
};

TEST_F(SessionOpen, DecisionOfDeviceStateConsoleFlagAndForce) {
  struct Case {
    const char* name;
    std::uint32_t state;      // item 113
    std::uint32_t lowerCase;  // item 139
    bool force;
    int result;
    const char* command7;  // argument of command 7, or null when none is sent
    bool polls114;
    bool console;
    bool keepalive;
    bool reducedRate;
  } cases[] = {
      {"nothing reported", 0, 0, false, 0, nullptr, false, false, false, false},
      {"nothing reported, forced", 0, 0, true, 0, "0x100", false, true, false, false},
      {"reduced rate, console flag", 2, 1, false, 1, "0x102", true, true, true, true},
      {"state with console flag", 4, 1, false, 1, "0x100", false, true, true, false},
      {"state without console flag", 4, 0, false, 1, "0x104", true, true, true, false},
      {"console flag only", 0, 1, false, 1, "0x100", false, true, true, false},
      {"reduced rate, forced", 2, 0, true, 1, "0x102", true, true, true, true},
  };
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.server = FakeServer();
    rig.server.items = {{113, c.state}, {139, c.lowerCase}};
    rig.takeJournal();
    int boot = -7;
    EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, c.force, false, &boot), c.result);
    EXPECT_EQ(boot, static_cast<int>(c.state));
    EXPECT_EQ(filesysReducedRateGet(*rig.d), c.reducedRate);

    QStringList expected = {"on:1", "request:19"};
    if (c.command7 != nullptr) {
      // The fake device has switched by the first question.
      expected << QStringLiteral("command:7:%1:0:0:0").arg(c.command7) << "sleep:500";
    }
    expected << "off" << "sleep:500";
    EXPECT_EQ(rig.server.steps(), expected);
    EXPECT_EQ(rig.server.calls.contains("stat:114"), c.polls114);

    EXPECT_EQ(rig.consoleOpen(), c.console);
    EXPECT_EQ(rig.d->connected, c.console);
    EXPECT_EQ(rig.d->consoleState, c.console);
    EXPECT_EQ(statusConnected(), c.console);
    EXPECT_FALSE(rig.d->ethernetLink);
    EXPECT_EQ(rig.d->keepaliveTimer->isActive(), c.keepalive);
    if (c.keepalive) {
      EXPECT_EQ(rig.d->keepaliveTimer->interval(), 8000);
    }
    // The baud switch probes the console and tells it the configured rate
    // ("baud" gets no reply: wait until the device has it).
    const QStringList journal = rig.takeJournal(c.keepalive ? 2 : 0);
    EXPECT_EQ(journal, c.keepalive ? QStringList({"keepalive", "baud 115200"}) : QStringList());
    filesysDisconnect(*rig.d, false);
    EXPECT_FALSE(rig.consoleOpen());
  }
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

TEST_F(SessionOpen, ItemOfTheConsoleIsAskedUntilItTurnsOrTheWaitEnds) {
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();
  rig.server.items = {{113, 4}};
  rig.server.echoAfterPolls = 3;
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), 1);
  EXPECT_EQ(rig.server.calls.count("stat:114"), 4);
  EXPECT_EQ(rig.server.steps().count("sleep:10"), 3);
  filesysDisconnect(*rig.d, false);

  // A device that never reports its console: the session goes on after the
  // wait and finds out on the console itself.
  rig.server = FakeServer();
  rig.server.items = {{113, 4}};
  rig.server.echoAfterPolls = -1;
  QElapsedTimer t;
  t.start();
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), 1);
  EXPECT_GE(t.elapsed(), 2900);
  EXPECT_GT(rig.server.calls.count("stat:114"), 10);
}

TEST_F(SessionOpen, VersionRecordFromTheStatusItems) {
  struct Case {
    std::uint32_t hw;
    std::uint32_t lowerCase;
    const char* version;
  } cases[] = {
      {17, 0, "V1.2.3-R"}, {17, 1, "V1.2.3-r"}, {18, 0, "V1.2.3-C"}, {18, 1, "V1.2.3-c"}, {19, 0, "V1.2.3-?"},
  };
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();
  for (const Case& c : cases) {
    rig.server.items = {{92, 0x56312E32u}, {93, 0x2E33FFFFu}, {60, c.hw}, {139, c.lowerCase}};
    char version[9];
    std::memset(version, 'x', sizeof version);
    filesysConnect(*rig.d, version, true, false, false, nullptr);
    EXPECT_EQ(std::string(version, 8), c.version);
    EXPECT_EQ(version[8], 'x');  // eight bytes, no terminating zero
    filesysDisconnect(*rig.d, false);
  }
  // Through the maintenance seam the record is Latin-1 text.
  QString text;
  rig.server.items = {{92, 0x56322E30u}, {93, 0x2E310000u}, {60, 18}, {139, 1}};
  rig.maintenance.filesysConnect(*rig.d, &text, true, 0, false, nullptr);
  EXPECT_EQ(text, "V2.0.1-c");
}

TEST_F(SessionOpen, AlreadyConnectedRefusesAndChangesNothing) {
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();
  rig.d->connected = true;
  int boot = 5;
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, true, true, &boot), -1);
  EXPECT_EQ(boot, 0);
  EXPECT_TRUE(rig.server.calls.isEmpty());
  EXPECT_TRUE(rig.d->connected);
  EXPECT_FALSE(rig.consoleOpen());
  rig.d->connected = false;
}

TEST_F(SessionOpen, FailuresOfTheDetour) {
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();

  // Settings that name no link.
  rig.setSetting("link/connMode", 2);
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, true, false, nullptr), -1);
  EXPECT_TRUE(rig.server.calls.isEmpty());
  rig.setSetting("link/connMode", 0);

  // The server connection fails: nothing more is asked.
  rig.server.connectOnResult = 14;
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, true, false, nullptr), -1);
  EXPECT_EQ(rig.server.steps(), QStringList({"on:1"}));
  EXPECT_FALSE(rig.d->connected);

  // Leaving the server fails: no console; the server connection stays
  // marked so that it can be taken down the usual way.
  rig.server = FakeServer();
  rig.server.items = {{113, 4}};
  rig.server.connectOffResult = 21;
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), -1);
  EXPECT_FALSE(rig.consoleOpen());
  EXPECT_TRUE(rig.d->connected);
  EXPECT_FALSE(rig.d->consoleState);
  rig.d->connected = false;
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

TEST_F(SessionOpen, EthernetRecoveryRunsFirstAndItsFailureIsMinusTwo) {
  ASSERT_TRUE(rig.startDevice(Medium::Tcp));
  rig.useFakeServer();
  rig.server.recoverResult = -1;
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, true, true, nullptr), -2);
  EXPECT_EQ(rig.server.steps(), QStringList({"recover:1"}));

  rig.server = FakeServer();
  rig.server.items = {{139, 1}};
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), 1);
  EXPECT_EQ(rig.server.steps().value(0), "recover:0");
  EXPECT_TRUE(rig.d->ethernetLink);
}

TEST_F(SessionOpen, BaudSwitchOnSerialFollowsTheSettingOnEthernetAlways921600) {
  struct Case {
    Medium medium;
    int setting;
    const char* baud;
  } cases[] = {
      {Medium::Pty, 230400, "baud 230400"},
      {Medium::Pty, 460800, "baud 460800"},
      {Medium::Pty, 57600, "baud 921600"},
      {Medium::Tcp, 230400, "baud 921600"},
      {Medium::Tcp, 115200, "baud 921600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SessionRig r;
    ASSERT_TRUE(r.startDevice(c.medium, c.setting));
    r.useFakeServer();
    r.server.items = {{139, 1}};
    EXPECT_EQ(filesysConnect(*r.d, nullptr, true, false, false, nullptr), 1);
    EXPECT_EQ(r.takeJournal(2), QStringList({"keepalive", c.baud}));
    // A serial port follows the device; on Ethernet only the device changes.
    if (c.medium == Medium::Pty) {
      const BaudRateE expected = c.setting == 230400   ? BAUDRATE_230400
                                 : c.setting == 460800 ? BAUDRATE_460800
                                 : c.setting == 115200 ? BAUDRATE_115200
                                                       : BAUDRATE_921600;
      EXPECT_EQ(DevCon_LinkGet()->CommDevGetBaudRate(), expected);
    }
    EXPECT_EQ(r.d->ethernetLink, c.medium == Medium::Tcp);
  }
}

TEST_F(SessionOpen, ConsoleThatCannotBeOpenedOrSwitched) {
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();
  rig.server.items = {{139, 1}};

  // The port leads nowhere: link failure 55, shown when asked.
  setenv("T4KVR_COM200", "/nonexistent/tty-of-the-test", 1);
  rig.setSetting("link/communicationPort", 200);
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), -1);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR - ST_CONNECTION_FAILED|55"}));
  EXPECT_FALSE(rig.d->connected);
  EXPECT_FALSE(rig.stack->pagesContainer()->statusBar()->connectionStatus());
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, false, false, false, nullptr), -1);
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
  rig.setSetting("link/communicationPort", static_cast<int>(mainttest::kSerialPort));

  // The device does not run its console: the baud switch's probes go
  // unanswered (58) and the link is closed again.
  rig.dev.console().setActive(false);
  EXPECT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), -1);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR|58"}));
  EXPECT_FALSE(rig.consoleOpen());
  EXPECT_FALSE(rig.d->connected);
  EXPECT_FALSE(rig.d->keepaliveTimer->isActive());
}

TEST_F(SessionOpen, CloseSendsByebyeAndClearsTheSession) {
  ASSERT_TRUE(rig.startDevice(Medium::Pty));
  rig.useFakeServer();
  rig.server.items = {{139, 1}};
  ASSERT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), 1);
  rig.takeJournal(2);
  filesysDisconnect(*rig.d, true);
  // "byebye" gets no reply: wait until the device has it.
  EXPECT_TRUE(SessionRig::waitFor([this] { return !rig.dev.console().journal().empty(); }));
  EXPECT_EQ(rig.takeJournal(), QStringList({"byebye"}));
  EXPECT_FALSE(rig.dev.console().active());
  EXPECT_FALSE(rig.consoleOpen());
  EXPECT_FALSE(rig.d->connected);
  EXPECT_FALSE(rig.d->consoleState);
  EXPECT_FALSE(rig.d->keepaliveTimer->isActive());
  EXPECT_FALSE(rig.stack->pagesContainer()->statusBar()->connectionStatus());

  // Closed: nothing happens.
  filesysDisconnect(*rig.d, true);
  EXPECT_TRUE(rig.takeJournal().isEmpty());

  // Without farewell the device is not told.
  rig.dev.console().setActive(true);
  ASSERT_EQ(filesysConnect(*rig.d, nullptr, true, false, false, nullptr), 1);
  rig.takeJournal(2);
  filesysDisconnect(*rig.d, false);
  EXPECT_TRUE(rig.takeJournal().isEmpty());
  EXPECT_TRUE(rig.dev.console().active());
}

}  // namespace
