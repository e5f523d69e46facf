#pragma once
// Support of the maintenance page tests against the real server and the
// simulated device on loopback TCP: the product controller on a main window
// stack with the production entries installed behind its maintenance seam,
// the device with its control input, message boxes recorded and accepted,
// the keyboard and file dialogs answered by the test.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "param_device.h"
#include "qvxkeyboard.h"

#include <QStringList>

#include "qtprint.h"

class guMainStack;
class guPlainPagesContainer;
class r7ktDirector;

namespace mainttest {

class MaintDevsimFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a simulated device with args and points the link settings at it.
  paramtest::ControlledDevsim* device(const QStringList& args);
  // A fresh file name in the test's folder.
  QString path(const QString& name) const { return folder + QLatin1Char('/') + name; }

  // Message boxes since the last clearBoxes(), as "text|code".
  QStringList boxes() const;
  void clearBoxes();
  // The keyboard answers with what answer returns for each request.
  void keyboard(std::function<QvxKeyboardAnswer(const QvxKeyboardRequest&)> answer);
  // Every file dialog selects file (nothing when empty) and is accepted.
  void fileDialogsChoose(const QString& file);
  // The production format file of the tests' site in the settings folder.
  void writeProdFormat(const QStringList& lines);

  QWidget* shown() const;
  guPlainPagesContainer* container() const;

  // Polls until cond holds (or 10 s have passed); true when it held.
  static bool waitFor(const std::function<bool()>& cond);
  // The device's store file as JSON (empty when it cannot be read).
  static QJsonObject readJson(const QString& file);
  // The device log's requests: "cmd=value" (hex as the log writes them),
  // in order.
  static QStringList loggedRequests(const QString& logFile);

  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
  std::vector<std::unique_ptr<paramtest::ControlledDevsim>> devices;
  QString folder;
  int dialogs = 0;
};

}  // namespace mainttest
