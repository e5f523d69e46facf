#include "prod_editfixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "r7ktpagemakers.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

namespace prodtest {

std::uint32_t EditDevice::command(std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3,
                                  std::uint32_t a4) {
  // The base records the command first, so the hook already finds it in sent. The result is the
  // per-code entry when there is one, otherwise the commandResult field.
  FakeDevice::command(code, a1, a2, a3, a4);
  if (onCommand) onCommand(code, a1, a2, a3);
  return commandResults.value(code, commandResult);
}

std::uint32_t EditDevice::request(std::int32_t code) {
  // The base records "R<code>" and always returns 0; requestResults can replace that.
  FakeDevice::request(code);
  return requestResults.value(code, 0);
}

std::uint32_t EditDevice::dataGet(std::int32_t item, std::uint32_t index, std::uint32_t a2, std::int32_t a3,
                                  std::uint32_t a4, std::uint32_t* value) {
  // Per-a3 values are checked first; for example, item 5, index 0x1A and a3 2 look up "5:1a:2".
  // Otherwise the base answers and ignores a2, a3 and a4.
  const QString key = a3Key(item, index, a3);
  if (dataA3.contains(key)) {
    *value = dataA3.value(key);
    return 0;
  }
  return FakeDevice::dataGet(item, index, a2, a3, a4, value);
}

std::uint32_t EditDevice::statGet(std::int32_t item, std::uint32_t* value) {
  const std::uint32_t r = statResults.value(item, 0);
  // A nonzero result zeroes the value and returns the error, bypassing statusAt and the base
  // tables.
  if (r != 0) {
    *value = 0;
    return r;
  }
  return FakeDevice::statGet(item, value);
}

ValuePage::ValuePage(bool editing) : ParamViewer(editing, 0, nullptr) {
  listLayout = new ProgLayout(this, true, nullptr, 0);
}

void EditFixture::SetUp() {
  QFile::remove(settingsFilePath());
  userLevelReset();
  QvxMessageBox::clearRequests();
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  tables = std::make_unique<StubPageTables>();
  // The maker entry stays registered in the global table after TearDown.
  r7ktParamMakers()[QStringLiteral("r7ktParamAlgParam")] = [](const r7ktParamArgs&) { return new AlgParamPage; };
  stack = new guMainStack;
  d = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  // The start-up's queued steps run now, before any test step.
  QCoreApplication::processEvents();
  // Commands sent during start-up are dropped so tests compare only their own steps.
  dev.sent.clear();
}

void EditFixture::TearDown() {
  // The tests set the connection flag by hand: there is no link to close.
  d->connected = false;
  // The stack is deleted before the deferred deletes are flushed, so objects queued by its
  // teardown are gone before the tables are released.
  delete stack;
  flushDeletes();
  tables.reset();
  QvxMessageBox::setResponder(nullptr);
  userLevelReset();
}

guPlainPagesContainer* EditFixture::container() const { return stack->pagesContainer(); }

guPlainBar* EditFixture::header() const { return container()->header(); }

QWidget* EditFixture::shown() const { return container()->getPage(); }

void EditFixture::flushDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void EditFixture::openPage(ParamViewer* page, const QString& title) {
  // The page is made current and its Home/Back signals are connected before it is added and shown
  // with history.
  d->tempParamPage = page;
  menuConnectHomeBack(*d, page);
  container()->addPage(page, title, title);
  d->showPage(page, true);
}

QStringList EditFixture::boxes() const {
  QStringList out;
  for (const QvxMessageBoxRequest& r : QvxMessageBox::requests()) out << r.text + QLatin1Char('|') + r.code;
  return out;
}

}  // namespace prodtest
