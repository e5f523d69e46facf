#pragma once
// Support of the parameter page tests: the simulated device on loopback TCP
// with its control input (to read what it stores), the real server connected
// to it, every access of the pages recorded, and the keyboard, the message
// boxes and the pages' Home and Back signals answered or recorded.
#include <gtest/gtest.h>

#include <QList>
#include <QModelIndex>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamaccess.h"

class DeviceParamPage;
class ParamViewer;

#include "qtprint.h"

namespace paramtest {

// The rows of an options page: "label=value", then " ro" for a row that
// cannot be used and " on" for a checked on/off row.
QStringList paramRowsOf(const DeviceParamPage& page);
// Row n of a choice list page (the index its touch hands to the page).
QModelIndex paramListRow(int row);
// Runs the event loop until done() answers true or a generous limit has
// passed; done() at the end.
bool waitUntil(const std::function<bool()>& done, int limitMs = 20000);
// The texts of the message boxes asked for since they were last cleared.
QStringList boxTexts();
// The pages' waits for the device run on test time: *now (milliseconds)
// is the tick, and each sleep adds to it with a moment of real time, so
// that the server can take the pages' requests. paramClockSet(ParamClock())
// gives the real clock back.
void paramTestClockSet(std::uint32_t* now);

// devsim serving on a free loopback address (port 53249), with --control.
class ControlledDevsim {
 public:
  explicit ControlledDevsim(const QStringList& args);
  ~ControlledDevsim();
  bool started() const { return started_; }
  QString address() const { return address_; }
  // The stored value of a field ("RpmDefault@1"), as devsim prints it;
  // "" when it does not answer.
  QString get(const QString& field);
  // Asks for a field until it shows want (a store through the server takes
  // some exchanges) or a bound for a stuck test has passed; its last value.
  QString waitStored(const QString& field, const QString& want);
  // Writes the device's whole store as JSON into path (the control line
  // "save"); true once the file is there.
  bool save(const QString& path);
  // A control line (a device setting without its dashes, "device-state
  // 10"); true once the device has taken it.
  bool control(const QString& line);
  // Sets a field as the option --field does ("RpmDefault@1=2400000"); true
  // once the device has taken the control line.
  bool setField(const QString& assignment) { return control(QStringLiteral("field ") + assignment); }

 private:
  QProcess process_;
  QString address_;
  bool started_ = false;
};

// A page's Home and Back requests, in order.
struct PageSignals {
  void attach(ParamViewer* page);
  QList<bool> home;
  QList<bool> back;
};

class ParamFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the device with args and connects the server to it (operative
  // mode), then opens program set `set` as the set menu does: the set
  // becomes the server's programming set (code 16) and the client copy is
  // reloaded (request 19).
  void connectDevice(const QStringList& args, int set);
  // Stops the server and the device (a test may connect again after it).
  void disconnectDevice();
  // Makes `set` the programming set and reloads the client copy.
  void openSet(int set);
  // A value of the client copy as the server shows it after request 20.
  std::int32_t clientCopy(int id, std::uint32_t word0);
  // Stages a value in the client copy through an exchange code (the way a
  // page writes it), then fetches the copy.
  void stage(int code, std::uint32_t word0, std::int32_t value);

  // The keyboard answers every entry with text (confirmed when ok).
  void keyboardAnswers(const QString& text, bool ok = true);

  // The recorded accesses, and those of one kind.
  QList<ParamAccessCall> calls;
  QList<ParamAccessCall> of(ParamAccessCall::KindE kind) const;
  // Message boxes asked for since SetUp (or the last clearRecords()).
  QList<QvxMessageBoxRequest> boxes() const { return QvxMessageBox::requests(); }
  void clearRecords();

  std::unique_ptr<ControlledDevsim> dev;
};

}  // namespace paramtest
