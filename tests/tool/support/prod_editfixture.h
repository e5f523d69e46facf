#pragma once
// Support of the tests of the controller's parameter edits: OK and Cancel,
// the choice lists and the parameter-set file. The product controller
// itself (not the recording one of prod_fixture.h) on a main window stack,
// with a fake device that also answers per command and request code, keys
// items by their third argument where the test sets one, and records the
// refreshes of the local data cache; stand-in pages that carry the values
// the lists read and count their rebuilds.
#include <gtest/gtest.h>

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

#include "paramviewer.h"
#include "prod_fakedevice.h"
#include "prod_fixture.h"
#include "qvxmessagebox.h"
#include "r7ktdirector.h"

class guMainStack;
class guPlainBar;
class guPlainPagesContainer;

namespace prodtest {

class EditDevice : public FakeDevice {
 public:
  // Result of every command / request of that code (0 when not set).
  QMap<int, std::uint32_t> commandResults;
  QMap<int, std::uint32_t> requestResults;
  // Result of every status read of that item (0 when not set).
  QMap<int, std::uint32_t> statResults;
  // Items read with a third argument: "<item>:<index hex>:<a3>".
  QMap<QString, std::uint32_t> dataA3;
  // Called after each command is recorded (the test may change the image).
  std::function<void(int code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3)> onCommand;
  // The refreshes of the local data cache: true for a clear.
  QList<bool> refreshes;

  static QString a3Key(int item, std::uint32_t index, std::int32_t a3) {
    return QStringLiteral("%1:%2:%3").arg(item).arg(index, 0, 16).arg(a3);
  }

  std::uint32_t command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                        std::uint32_t a4) override;
  std::uint32_t request(std::int32_t code) override;
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3, std::uint32_t a4,
                        std::uint32_t* value) override;
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override;
  std::uint32_t dataRefresh(bool clear) override {
    refreshes << clear;
    return 0;
  }
};

// A parameter page whose values in force are its dynamic properties and
// which counts its rebuilds; it has an OK/Cancel bar.
class ValuePage : public ParamViewer {
  Q_OBJECT
 public:
  explicit ValuePage(bool editing = false);
  int rebuilds = 0;
  Q_INVOKABLE void r7ktParamSetPage() { ++rebuilds; }
};

// The algorithm-parameter page: records the rebuilds of one speed class.
class AlgParamPage : public ParamViewer {
  Q_OBJECT
 public:
  AlgParamPage() : ParamViewer(false, 0, nullptr) {}
  QStringList rebuilds;  // "<editable>:<speed class>"
  Q_INVOKABLE void r7ktParamSetPage(bool editable, int speedClass) {
    rebuilds << QStringLiteral("%1:%2").arg(editable ? 1 : 0).arg(speedClass);
  }
};

class EditFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  guPlainPagesContainer* container() const;
  guPlainBar* header() const;
  QWidget* shown() const;
  static void flushDeletes();

  // Makes page the current parameter page and shows it (with history), as
  // the base's menus do.
  void openPage(ParamViewer* page, const QString& title = QStringLiteral("page"));
  // Message boxes asked for since the last clear: "<text>|<code>".
  QStringList boxes() const;
  void clearBoxes() { QvxMessageBox::clearRequests(); }

  EditDevice dev;
  std::unique_ptr<StubPageTables> tables;
  guMainStack* stack = nullptr;
  r7ktDirector* d = nullptr;
};

}  // namespace prodtest
