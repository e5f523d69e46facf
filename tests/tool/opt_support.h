#pragma once
// Support of the local options page tests: the settings file of the test
// process (cleared before each test), a page's Home and Back requests, and
// the rows of a list page as the controller's list pages hand them over.
#include <gtest/gtest.h>

#include <QFile>
#include <QList>
#include <QModelIndex>
#include <QObject>
#include <QStandardItemModel>
#include <QString>
#include <QVariant>
#include <ostream>

#include "paramviewer.h"
#include "qvxmessagebox.h"
#include "r7ktparamaccess.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

#include "qtprint.h"
inline void PrintTo(const QVariant& v, std::ostream* os) {
  *os << (v.isValid() ? v.typeName() : "invalid") << ' ' << '"' << v.toString().toStdString() << '"';
}

namespace opttest {

// A stored value, as a second reader of the file sees it.
inline QVariant stored(const QString& key) { return SettingsXml(settingsFilePath()).value(key); }
inline void store(const QString& key, const QVariant& value) {
  ASSERT_TRUE(SettingsXml(settingsFilePath()).setValue(key, value)) << key.toStdString();
}

// Row `row` of a list page with `rows` rows (column 0).
inline QModelIndex listRow(int row, int rows = 5) {
  static QStandardItemModel list;
  if (list.rowCount() < rows) list.setRowCount(rows);
  if (list.columnCount() < 1) list.setColumnCount(1);
  return list.index(row, 0);
}

// How often a signal was emitted.
struct SignalCount {
  template <class Sender, class Signal>
  SignalCount(Sender* sender, Signal signal) {
    QObject::connect(sender, signal, [this] { ++n; });
  }
  int count() const { return n; }
  int n = 0;
};

// What a page asked of the header.
struct HeaderRequests {
  void attach(ParamViewer* page) {
    QObject::connect(page, &PlainPage::enablingHomeSIGN, [this](bool on) { home << on; });
    QObject::connect(page, &PlainPage::enablingBackSIGN, [this](bool on) { back << on; });
  }
  QList<bool> home;
  QList<bool> back;
};

// An empty settings file, message boxes answered (and recorded), and every
// access of the device recorded: the options pages make none.
class OptionsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QFile::remove(settingsFilePath());
    QvxMessageBox::clearRequests();
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    paramAccessObserverSet([this](const ParamAccessCall& c) { deviceCalls << c.code; });
  }
  void TearDown() override {
    paramAccessObserverSet(ParamAccessObserver());
    QvxMessageBox::setResponder(nullptr);
    EXPECT_TRUE(deviceCalls.isEmpty()) << "the page reached the device";
  }
  // Message boxes asked for since SetUp.
  static QList<QvxMessageBoxRequest> boxes() { return QvxMessageBox::requests(); }
  QList<int> deviceCalls;
};

}  // namespace opttest
