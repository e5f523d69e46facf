#include "prod_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>

#include "gulistpage.h"
#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "r7zzsettings.h"
#include "r7zzuserlevel.h"

namespace prodtest {

StubParamPage::StubParamPage(const QString& cls, const r7ktParamArgs& a)
    : ParamViewer(a.editing, 0, a.parent), className(cls), args(a) {
  listLayout = new ProgLayout(this, true, nullptr, 0);
}

StubDashboard::StubDashboard(const QString& cls, const r7ktDashArgs& a)
    : DashboardViewer(0, nullptr), className(cls), args(a) {}

SlotDirector::SlotDirector(QObject* stack)
    : r7ktDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool")) {}

// The saved copies are taken in the initializer list, before the loops rewrite each maker in
// place, so they still hold the product's makers.
StubPageTables::StubPageTables() : savedDash_(r7ktDashMakers()), savedParam_(r7ktParamMakers()) {
  for (auto it = r7ktDashMakers().begin(); it != r7ktDashMakers().end(); ++it) {
    const QString cls = it.key();
    it.value() = [this, cls](const r7ktDashArgs& a) {
      auto* page = new StubDashboard(cls, a);
      // The flags are copied when the page is made, so a later change of dashStartOk or
      // dashSummaryOk affects only pages made after it.
      page->startOk = dashStartOk;
      page->summaryOk = dashSummaryOk;
      dashboards << page;
      return page;
    };
  }
  for (auto it = r7ktParamMakers().begin(); it != r7ktParamMakers().end(); ++it) {
    const QString cls = it.key();
    it.value() = [this, cls](const r7ktParamArgs& a) {
      auto* page = new StubParamPage(cls, a);
      params << page;
      return page;
    };
  }
}

StubPageTables::~StubPageTables() {
  r7ktDashMakers() = savedDash_;
  r7ktParamMakers() = savedParam_;
}

void ProductFixture::SetUp() {
  QFile::remove(settingsFilePath());
  userLevelReset();
  QvxMessageBox::clearRequests();
  // Every message box is answered as accepted at once, so no test blocks on a dialog.
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  stack = new guMainStack;
  d = new SlotDirector(stack);
  // The start-up's queued steps run now, before any test step.
  QCoreApplication::processEvents();
  // Commands sent during start-up are dropped here, so a test sees only the commands its own steps
  // cause.
  dev.sent.clear();
}

void ProductFixture::TearDown() {
  // The tests set the connection flag by hand: there is no link to close.
  d->connected = false;
  delete stack;
  // Runs the deferred deletions the stack's teardown queued while the responder and user level are
  // still in their test state.
  flushDeletes();
  QvxMessageBox::setResponder(nullptr);
  userLevelReset();
}

guPlainPagesContainer* ProductFixture::container() const { return stack->pagesContainer(); }

guPlainBar* ProductFixture::header() const { return container()->header(); }

QWidget* ProductFixture::shown() const { return container()->getPage(); }

void ProductFixture::flushDeletes() {
  // Outside a running event loop, processEvents() alone does not carry out deleteLater()
  // deletions, so they are sent explicitly first.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

bool ProductFixture::touch(QWidget* listPage, int row, int column) {
  auto* page = qobject_cast<guListPage*>(listPage);
  if (page == nullptr) {
    // A page of another type is a non-fatal gtest failure, and the touch reports false.
    ADD_FAILURE() << "not a list page";
    return false;
  }
  return page->progLayout()->clickCell(row, column);
}

}  // namespace prodtest
