#pragma once
// Support of the PLC I/O, sensor alarm and I/O test page tests on a table
// device: the pages read their values from tables kept here (data items by
// id and index byte, status items, the device state), every access they
// make is recorded, and a command answers what the test sets (0 when
// nothing is set). Nothing is sent to a server.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPair>
#include <QStandardItemModel>
#include <QStringList>
#include <functional>

#include "paramviewer.h"
#include "plainpage.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7ktparamaccess.h"
#include "r7ktparampage.h"
#include "qtwait.h"
#include "r7zzserveri.h"
#include "testenv.h"

namespace iotest {

// Runs the event loop (page timers tick, pages left go) until cond holds;
// false after timeoutMs, a bound for a stuck test only.
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = 20000) {
  return t4kvrtest::qtWaitUntil(cond, timeoutMs, {2, true, r7zzServerI_KeepAlive});
}

class TableDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ParamValueSource src;
    src.value = [this](int id, const ParamAccessRec& rec) {
      return data.value(qMakePair(id, int(rec.index)), data.value(qMakePair(id, -1), 0));
    };
    src.state = [this] { return state; };
    src.status = [this](int item) { return status.value(item, 0); };
    src.command = [this](int code, const ParamAccessRec& rec) {
      const std::uint32_t r = results.value(code, 0);
      if (r == 0 && onCommand) onCommand(code, rec);
      return r;
    };
    paramValueSourceSet(src);
    paramAccessObserverSet([this](const ParamAccessCall& c) { calls << c; });
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    QvxMessageBox::clearRequests();
    QvxKeyboard::clearRequests();
  }
  void TearDown() override {
    paramAccessObserverSet({});
    paramValueSourceSet({});
    QvxMessageBox::setResponder({});
    QvxKeyboard::setResponder({});
  }

  // A data item of one index byte (-1: of every index).
  void put(int id, std::int32_t value, int index = -1) { data.insert(qMakePair(id, index), value); }
  std::int32_t at(int id, int index) const { return data.value(qMakePair(id, index), data.value(qMakePair(id, -1), 0)); }

  QList<ParamAccessCall> of(ParamAccessCall::KindE kind, int code = -1) const {
    QList<ParamAccessCall> out;
    for (const ParamAccessCall& c : calls)
      if (c.kind == kind && (code < 0 || c.code == code)) out << c;
    return out;
  }
  QList<ParamAccessCall> commands() const { return of(ParamAccessCall::Command); }
  // "code:index=value" for every command since the last clear.
  QStringList commandTexts() const {
    QStringList out;
    for (const ParamAccessCall& c : commands())
      out << QStringLiteral("%1:%2=0x%3").arg(c.code).arg(c.rec.index).arg(quint32(c.rec.value), 0, 16);
    return out;
  }
  QList<QvxMessageBoxRequest> boxes() const { return QvxMessageBox::requests(); }
  void clearRecords() {
    calls.clear();
    QvxMessageBox::clearRequests();
    QvxKeyboard::clearRequests();
  }
  void keyboardAnswers(const QString& text) {
    QvxKeyboard::setResponder([text](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, true}; });
  }
  // The row's edit as if a touch had reached the page, whatever the row shows.
  static void forceEdit(DeviceParamPage& p, int row) {
    QMetaObject::invokeMethod(&p, "setEditable", Qt::DirectConnection,
                              Q_ARG(QModelIndex, p.model()->index(row, p.touchColumn())));
  }
  // A row picked on a controller list page.
  static QModelIndex listRow(int row) {
    static QStandardItemModel m(8, 1);
    return m.index(row, 0);
  }

  QHash<QPair<int, int>, std::int32_t> data;
  QHash<int, std::int32_t> status;
  std::uint32_t state = 12;
  QHash<int, std::uint32_t> results;
  // Runs for every command taken (result 0), as the device would carry it out.
  std::function<void(int code, const ParamAccessRec& rec)> onCommand;
  QList<ParamAccessCall> calls;
};

// A page's Home and Back requests, in order.
struct Signals {
  explicit Signals(ParamViewer* page) {
    QObject::connect(page, &PlainPage::enablingHomeSIGN, [this](bool on) { home << on; });
    QObject::connect(page, &PlainPage::enablingBackSIGN, [this](bool on) { back << on; });
  }
  QList<bool> home;
  QList<bool> back;
};

}  // namespace iotest
