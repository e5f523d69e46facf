#pragma once
// Support of the console session, file-system page, flashing and format
// tests: a controller with the tool's maintenance installed, the simulated device's console on a
// pseudo-terminal or loopback TCP (maint_console.h), a fake of the server
// detour that records what the session asks of the server, message boxes
// and file dialogs answered by the test.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "loadermaintenance.h"
#include "gumainstack.h"
#include "maint_console.h"
#include "r7zzdirector.h"

#include "qtprint.h"

namespace sesstest {

// A millisecond tick running kScaledFactor times as fast as the real one
// (a mainttest::SpedUpClock): the console's fixed pauses of a baud switch
// (400 ms each) take 100 ms.
constexpr std::uint32_t kScaledFactor = 4;
std::uint32_t scaledTick();

// The server side of the detour as the session sees it.
struct FakeServer {
  QMap<int, std::uint32_t> items;   // status items; missing ones read 0
  QByteArray serial;                // data item 132, one character per index (not recorded in calls)
  QByteArray product;               // data item 131, likewise
  std::uint32_t mac[2] = {0, 0};    // data item 133, word 0 and 1
  // The serial number's reads that fail (result 14) before they succeed;
  // negative: every one fails.
  int serialReadFailures = 0;
  QStringList calls;                // "on", "off", "request:19", "stat:113", "command:7:0x102", "recover:1", "sleep:500"
  std::uint32_t connectOnResult = 0;
  std::uint32_t connectOffResult = 0;
  int recoverResult = 0;
  // Item 114 reads 0 for this many polls, then 1 (negative: always 0).
  int echoAfterPolls = 0;
  int echoPolls = 0;
  // Called with every command posted (after it was recorded).
  std::function<void(int code, std::uint32_t a1)> onCommand;
  // Calls other than the stat reads.
  QStringList steps() const;
};

// The message boxes asked for since the last call, as "type|text|code".
QStringList takeBoxRequests();

class SessionRig {
 public:
  // Installs the tool's maintenance (`services`, or the rig's own console
  // session and file-system page) and makes a controller on a main window
  // stack; message boxes are answered with boxAnswer and recorded.
  explicit SessionRig(r7zzMaintenanceI* services = nullptr);
  ~SessionRig();
  SessionRig(const SessionRig&) = delete;
  SessionRig& operator=(const SessionRig&) = delete;

  // Starts the simulated device's console (active) and points the link
  // settings at it ("link/baudRate" baud).
  ::testing::AssertionResult startDevice(mainttest::Medium medium, int baud = 115200);
  // Points the link settings at a device (a simulator of this process or
  // of another one).
  void linkSettings(mainttest::Medium medium, const R7ZZProt_LnkDescrT& descr, int baud = 115200);
  // The detour goes to `server` instead of the communication server.
  void useFakeServer();
  // Opens the console link at 115200 baud and marks the session open as
  // filesysConnect would without keepalive (no detour, no baud switch).
  ::testing::AssertionResult openDirect();
  // Session state checks.
  bool consoleOpen() const;

  // Command lines the device took since the last call (oldest first).
  QStringList takeJournal();
  // The same, once the device has taken at least `atLeast` lines (commands
  // that get no reply, such as "baud", may still be on their way when the
  // call that sent them returns); what is there after 5 s otherwise.
  QStringList takeJournal(int atLeast);
  // The message boxes shown since the last call, as "type|text|code"
  // (type 0 information, 1 question, 4 error).
  QStringList takeBoxes();
  // File dialogs are answered with `path` selected (accepted), or rejected
  // when it is empty; each dialog shown is counted.
  void answerDialogs(const QString& path);
  int dialogsShown = 0;
  QFileDialog::FileMode lastDialogMode = QFileDialog::AnyFile;

  // Waits until the device has taken the command line (for commands that
  // get no reply, such as "byebye"); false on time-out.
  bool waitForLine(const std::string& line, int ms = 5000);

  // Runs the event loop until cond holds or ms pass.
  static bool waitFor(const std::function<bool()>& cond, int ms = 5000);

  void setSetting(const QString& key, const QVariant& value);

  LoaderMaintenance maintenance;
  guMainStack* stack = nullptr;
  r7zzDirector* d = nullptr;
  mainttest::ConsoleSim dev;
  mainttest::Medium medium = mainttest::Medium::Pty;
  FakeServer server;
  bool boxAnswer = true;
};

// A temporary file path of the running test (name made unique per test).
QString tempPath(const QString& name);

}  // namespace sesstest
