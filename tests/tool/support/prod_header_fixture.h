#pragma once
// Support of the header, alarm, mode selection and set selection tests: the
// product controller on a main window stack with the fake device (see
// prod_fixture.h), commands that answer per code, header updates on the
// fake clock, and the alarm boxes and messages the controller showed.
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

#include "prod_fixture.h"
#include "qvxmessagebox.h"

class guStatusBar;

#include "qtprint.h"

namespace prodtest {

// The fake device with a result per command code (others: the fake's
// commandResult).
class ResultDevice : public r7ktDeviceI {
 public:
  explicit ResultDevice(FakeDevice& base) : base_(base) {}
  QMap<int, std::uint32_t> results;
  // Optional: a data item's value at a time of the clock (overrides the
  // fake's table when it answers true).
  std::function<bool(int item, std::uint32_t index, std::uint32_t now, std::uint32_t* value)> dataAt;

  std::uint32_t command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                        std::uint32_t a4) override;
  std::uint32_t request(std::int32_t code) override { return base_.request(code); }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3, std::uint32_t a4,
                        std::uint32_t* value) override {
    if (dataAt && dataAt(item, index, base_.now, value)) return 0;
    return base_.dataGet(item, index, a2, a3, a4, value);
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override { return base_.statGet(item, value); }
  bool statusRecGet(std::uint8_t record, R7ZZServerI_StatusRecS* rec) override {
    return base_.statusRecGet(record, rec);
  }
  std::uint32_t devStateGet(std::uint8_t record) override { return base_.devStateGet(record); }
  std::uint32_t msTick() override { return base_.msTick(); }
  void sleepMs(std::uint32_t ms) override { base_.sleepMs(ms); }

 private:
  FakeDevice& base_;
};

class HeaderFixture : public ProductFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One header update, 100 ms after the one before on the fake clock.
  void tick();
  // The device's alarm and warning words (items 115 and 116 of channel 0).
  void setWords(std::uint32_t alarmWord, std::uint32_t warningWord = 0);

  guStatusBar* statusBar() const;
  // Open alarm boxes (shown, not yet closed), oldest first.
  QList<QvxMessageBox*> alarmBoxes() const;
  // Modal messages asked for since the last clearRecords().
  QList<QvxMessageBoxRequest> modalMessages() const;
  // Commands of one code that reached the device, as FakeDevice records them.
  QStringList commands(int code) const;
  void clearRecords();

  ResultDevice results{dev};
};

// One request of the simulator's log.
struct LoggedRequest {
  QString head;   // telegram head ("0x4055")
  QString cmd;    // command word ("0x00400008")
  QString value;  // its value ("0x00000104")
};

// The device simulator on a free loopback address (port 53249) with its
// control input and a log of every request it took.
class ControlledDevice {
 public:
  explicit ControlledDevice(const QStringList& args);
  ~ControlledDevice();
  bool started() const { return started_; }
  QString address() const { return address_; }
  // A control line ("field Alarms=0x104", "fault silence@always").
  void control(const QString& line);
  // The stored value of a field ("CurSetIndex"); "" when it does not answer.
  QString get(const QString& field);
  // The requests of the log with that command word (8 hex digits, upper
  // case: "0x00400008"), as their values ("0x00000104").
  QStringList loggedValues(const QString& commandWord) const;
  // How many requests of the log carry that telegram head ("0x4055").
  int loggedHeads(const QString& head) const;
  // The requests of the log up to the moment of the call. A connected
  // simulator logs a thousand lines a second: a look reads only what was
  // added since the one before, and only up to the size the log had when it
  // began, so that it ends while the device goes on logging (a look that
  // chased the end held the event loop for seconds, and the server, with
  // no word of its client, ended).
  const QList<LoggedRequest>& requests() const;
  QString logPath() const { return log_; }
  // Called after each line a look takes (for the test of the look itself).
  std::function<void()> afterLineRead;
  // Ends the simulator at once: the link is gone.
  void kill();

 private:
  QProcess process_;
  QString address_;
  QString log_;
  bool started_ = false;
  mutable qint64 logRead_ = 0;     // bytes of the log taken so far
  mutable QByteArray partLine_;    // a line the device had not ended yet
  mutable QList<LoggedRequest> requests_;
};

// Spins the event loop for ms (the controller's timers run meanwhile).
void spin(int ms);
// Spins the event loop until done() or ms have passed; done()'s last answer.
bool spinUntil(const std::function<bool()>& done, int ms);

}  // namespace prodtest
