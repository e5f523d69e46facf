// The set selection page (r7ktSetSelector) and the controller's side of it:
// opening it for a new set or a copy, OK and Cancel.
#include "r7ktsetsel.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>

#include "clickablelabel.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7kttiming.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"

// ============================================================================
// The page.
// ============================================================================

r7ktSetSelector::r7ktSetSelector(int pageArg, QWidget* parent) : PlainPage(pageArg, parent) {
  pModel = new ModelOptions(this);
  pProgLayout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  iSelectedSet = -1;

  r7ktDevice().request(19);
  for (int s = 0; s < 8; ++s) {
    if (r7ktData(87, r7ktIndex(0, 0, static_cast<std::uint32_t>(s))) != 0) continue;
    const int row = iFreeCount;
    iFreeSets[iFreeCount++] = s;
    pModel->append(tr("ST_SET") + QLatin1Char(' ') + QString::number(s + 1), QString(), QString(),
                   ModelOptions::TypeSelect, true);
    pModel->setSelected(row, row == 0, true);
    if (row == 0) iSelectedSet = s;
  }

  QTableView* view = pProgLayout->viewPtr();
  view->setModel(pModel);
  pProgLayout->viewSetColumnSeparator(1, 2);
  view->setColumnHidden(ModelOptions::ColSecond, true);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionResizeMode(ModelOptions::ColValue, QHeaderView::Stretch);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(pProgLayout, SIGNAL(viewClicked(QModelIndex)), this, SLOT(getIndex(QModelIndex)));
}

void r7ktSetSelector::getIndex(QModelIndex id) {
  if (id.column() != ModelOptions::ColAction) return;
  const int clicked = id.row();
  for (int r = 0; r < pModel->rowCount(); ++r) {
    if (r == clicked && r < iFreeCount) iSelectedSet = iFreeSets[r];
    pModel->setSelected(r, r == clicked, true);
  }
}

// ============================================================================
// The controller's side.
// ============================================================================

void r7ktDirector::showSetSelection(int iSet) {
  guPlainPagesContainer* container = menuContainer(*this);
  if (container == nullptr) return;
  iCopySourceSet = iSet;
  // One selection page at a time: the one of an earlier visit goes.
  if (pSetSelector != nullptr) menuDiscardPage(*this, pSetSelector);
  auto* page = new r7ktSetSelector(0, nullptr);
  pSetSelector = page;
  const QString title =
      iSet >= 0 ? tr("ST_COPY_SET") + QStringLiteral(" %1").arg(iSet + 1) : tr("ST_CREATE_SET");
  container->addPage(page, title, QStringLiteral("XT_SET_SELECTION"));
  connect(page->progLayout(), SIGNAL(okcancOkClicked()), this, SLOT(SetSelectSave()));
  connect(page->progLayout(), SIGNAL(okcancCancelClicked()), this, SLOT(SetSelectAbort()));
  container->header()->functionButton()->setVisible(false);
  page->progLayout()->okcancSetVisible(true);
  showPage(page, true);
}

void r7ktDirector::SetSelectSave() {
  auto* page = qobject_cast<r7ktSetSelector*>(pSetSelector);
  const int chosen = page != nullptr ? page->selectedSetNo() : -1;
  // Without a free place there is no set to make.
  if (chosen >= 0) {
    iParamSet = chosen;
    const std::uint32_t set = static_cast<std::uint32_t>(chosen) & 0xFFu;
    const std::uint32_t source = iCopySourceSet >= 0 ? static_cast<std::uint32_t>(iCopySourceSet) & 0xFFu : set;
    r7ktDeviceI& device = r7ktDevice();
    const std::uint32_t result = device.command(13, r7ktIndex(set, source), 0, 0, 0);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QCoreApplication::processEvents();
    // The set menu is filled again after Back: wait until the device's data
    // show the new set (or the limit has passed). A command that never
    // reached the server makes nothing to wait for.
    const std::uint32_t start = device.msTick();
    while (result != R7ZZSRVI_NOT_QUEUED && r7ktElapsedMs(start) < r7kt::kNewSetWaitMs) {
      if (r7ktStat(109) != 0) {
        device.request(19);
        if (r7ktData(87, r7ktIndex(0, 0, set)) != 0) break;
      }
      device.sleepMs(r7kt::kStatusPollMs);
    }
    QGuiApplication::restoreOverrideCursor();
  }
  SetSelectAbort();
}

void r7ktDirector::SetSelectAbort() {
  // Back to the page that opened the selection (unless the header update
  // went to the home page meanwhile).
  if (pSetSelector != nullptr && currentPage() == pSetSelector) Back();
  // The page is made anew on every visit.
  if (pSetSelector != nullptr) {
    menuDiscardPage(*this, pSetSelector);
    pSetSelector = nullptr;
  }
}
