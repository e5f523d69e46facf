// The mode selection page (r7ktModeSelViewer) and the controller's side of
// it: opening the page from the status bar, OK and Cancel, and the set list
// that the page's "XT_SET_SELECTION" row asks for.
#include "r7ktmodesel.h"

#include <QHeaderView>
#include <QPointer>
#include <QSize>
#include <QTableView>

#include "clickablelabel.h"
#include "gugridmenu.h"
#include "gumainstack.h"
#include "gumodeloptionslista.h"
#include "gumodellistlista.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"
#include "widgetstyles.h"

namespace {

// Row numbers in the order fillModeSelMenu appends them: automatic, then manual, then the set row.
// The set row exists only when the hardware is not reduced. getIndex and every setSelected,
// setValue and setInputFormat call rely on this order.
enum RowE { RowAutomatic = 0, RowManual = 1, RowSet = 2 };

// On reduced hardware the model has no RowSet, so every access to that row is guarded by this
// test.
bool reducedHardware(quint32 hwType) { return hwType == r7ktHwTypeReduced; }

}  // namespace

// ============================================================================
// The page.
// ============================================================================

r7ktModeSelViewer::r7ktModeSelViewer(bool backBefore, bool homeBefore, bool fromHome, int pageArg, QWidget* parent)
    : ModeSelViewer(fromHome, pageArg, parent), bFromHome(fromHome), bBackBefore(backBefore), bHomeBefore(homeBefore) {
  // The page starts with no choice pending. isEditing reads this flag back, and setModeSelEditing
  // returns its previous value.
  flagSet(false);
  pModel = new ModelOptions(this);
  pProgLayout = new ProgLayout(this, true, nullptr, rescalePercentGet());

  // Hardware type, mode and set are read before fillModeSelMenu, which uses all three. Only the
  // low four bits of status byte 0 name the set: a byte 0x23 gives set 3, shown as "4".
  uHwType = r7ktStat(60);
  bManual = r7ktDevice().devStateGet(0) == r7ktDevStateManual;
  uSetNo = static_cast<quint16>(r7ktStatusByte0() & 0x0Fu);
  fillModeSelMenu();

  // The value column takes whatever width is left. With the horizontal scroll bar off, the rows
  // never scroll sideways.
  QTableView* view = pProgLayout->viewPtr();
  view->setModel(pModel);
  pProgLayout->viewSetColumnSeparator(1, 2);
  view->horizontalHeader()->setStretchLastSection(false);
  view->horizontalHeader()->setSectionResizeMode(ModelOptions::ColValue, QHeaderView::Stretch);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  // A touch on any row reaches getIndex, which switches the mode or asks for the set list.
  connect(pProgLayout, SIGNAL(viewClicked(QModelIndex)), this, SLOT(getIndex(QModelIndex)));
  // OK and Cancel act through the controller (SetModeSelSave, SetModeSelAbort).
  connect(pProgLayout, SIGNAL(okcancOkClicked()), this, SLOT(ButtonClicked()));
  connect(pProgLayout, SIGNAL(okcancCancelClicked()), this, SLOT(ButtonClicked()));
}

void r7ktModeSelViewer::fillModeSelMenu() {
  // All rows go first, so a second call rebuilds the menu from bManual and uSetNo instead of
  // appending duplicates.
  pModel->removeRows(0, pModel->rowCount());
  const int s = WidgetStyles::calculateRescaledValue(54, WidgetStyles::getRescalePercent());
  pModel->append(QStringLiteral("XT_AUTO"), QString(), QString(), ModelOptions::TypeSelect, true);
  pModel->setUnitMeasureIcon(RowAutomatic, QStringLiteral(":/IMAGES/images/menu/auto.svg"), QSize(s, s));
  pModel->setSelected(RowAutomatic, !bManual, true);
  pModel->append(QStringLiteral("XT_MANUAL"), QString(), QString(), ModelOptions::TypeSelect, true);
  pModel->setUnitMeasureIcon(RowManual, QStringLiteral(":/IMAGES/images/menu/man.svg"), QSize(s, s));
  pModel->setSelected(RowManual, bManual, true);
  // The set is chosen in manual mode only; the hardware type 17 has none to choose.
  if (!reducedHardware(uHwType))
    pModel->append(QStringLiteral("XT_SET_SELECTION"), QString(), QString::number(uSetNo + 1),
                   ModelOptions::TypeChoice, bManual);
}

bool r7ktModeSelViewer::isManualMode() { return bManual; }

quint16 r7ktModeSelViewer::currentSetNo() { return uSetNo; }

// Exactly 8 entries are copied, so the caller's array must hold 8. A null pointer leaves the
// previous ids in place.
void r7ktModeSelViewer::setSetIds(quint16* ids) {
  if (ids == nullptr) return;
  for (int i = 0; i < 8; ++i) uSetIds[i] = ids[i];
}

// Both marks are derived from bManual, so only one of the two mode rows is ever shown selected.
void r7ktModeSelViewer::marksRefresh() {
  pModel->setSelected(RowAutomatic, !isManualMode(), true);
  pModel->setSelected(RowManual, isManualMode(), true);
}

// The marks are refreshed after every touch, including one that changes nothing. A touch on the
// set row outside manual mode does nothing else.
void r7ktModeSelViewer::getIndex(QModelIndex id) {
  const int row = id.row();
  if (row == RowAutomatic || row == RowManual) {
    setManualMode(row == RowManual);
  } else if (row == RowSet && bManual) {
    emit SetNo_ListMenuSIGN();
  }
  marksRefresh();
}

// Touching the mode already chosen returns at once and starts no editing. A real change makes the
// set row touchable only in manual mode, then shows OK/Cancel with Home and Back off.
void r7ktModeSelViewer::setManualMode(bool manual) {
  if (bManual == manual) return;
  if (!reducedHardware(uHwType)) pModel->setInputFormat(RowSet, ModelOptions::TypeChoice, manual);
  bManual = manual;
  setModeSelEditing(true, true);
}

// The list row maps to a set through uSetIds, filled by SetListMenuView. For example, with sets 0,
// 2 and 5 existing, row 1 gives set 2, shown as "3". Rows outside 0..7 are ignored, and picking
// the set already held starts nothing.
void r7ktModeSelViewer::setSetNo(const QModelIndex& index) {
  const int row = index.row();
  if (row < 0 || row >= 8) return;
  const quint16 id = uSetIds[row];
  if (id == uSetNo) return;
  uSetNo = id;
  // Back stays on: the operator returns from the set list with it.
  setModeSelEditing(true, false);
  if (!reducedHardware(uHwType)) pModel->setValue(RowSet, QString::number(id + 1));
}

bool r7ktModeSelViewer::setModeSelEditing(bool editing, bool updateButtons) {
  const bool before = flagSet(editing);
  pProgLayout->okcancSetVisible(editing);
  if (!updateButtons) {
    emit enablingHomeSIGN(false);
  } else if (editing) {
    emit enablingHomeSIGN(false);
    emit enablingBackSIGN(false);
  } else {
    emit enablingBackSIGN(true);
    // Leaving editing gives Back back. Home comes back if the page came from the home page,
    // otherwise only if it was clickable before the page opened.
    emit enablingHomeSIGN(bFromHome ? true : bHomeBefore);
  }
  return before;
}

// Back is always turned on here. With enableSign false (the page itself on show), Home is turned
// on only for a page opened from the home page.
void r7ktModeSelViewer::enterModeSel(bool enableSign) {
  emit enablingBackSIGN(true);
  if (bFromHome && !enableSign) emit enablingHomeSIGN(true);
}

// Returning from the set list with a choice pending keeps Home and Back off, so OK and Cancel
// remain the only ways out. Returning with nothing pending leaves the header as it is.
void r7ktModeSelViewer::leaveModeSel(bool enableSign) {
  if (!enableSign) {
    // The header as it was before the page opened.
    emit enablingHomeSIGN(bHomeBefore);
    emit enablingBackSIGN(bBackBefore);
  } else if (isEditing()) {
    emit enablingBackSIGN(false);
    emit enablingHomeSIGN(false);
  }
}

void r7ktModeSelViewer::ButtonClicked() {}

void r7ktModeSelViewer::applyModeSel(bool save) {
  if (!save) {
    reread();
    return;
  }
  r7ktDeviceI& device = r7ktDevice();
  // Index 0 asks for manual mode and 1 for automatic. The set is sent only after the mode was
  // accepted, only in manual mode, and only when the hardware has a set row.
  std::uint32_t result = device.command(12, r7ktIndex(bManual ? 0u : 1u), 0, 0, 0);
  if (result == R7ZZSRVI_OK && bManual && !reducedHardware(uHwType))
    result = device.command(15, r7ktIndex(uSetNo), 0, 0, 0);
  if (result != R7ZZSRVI_OK) {
    // The message box runs an event loop of its own: the header update may
    // close the page meanwhile.
    QPointer<r7ktModeSelViewer> self(this);
    showMessageBox(messageError, tr("ST_AUTOMAN_FAIL"), this, -1);
    // The page may have been deleted while the box was open; it rereads the device only if it
    // still exists.
    if (self) reread();
    return;
  }
  // The page keeps what the operator chose.
  setModeSelEditing(false, true);
}

// Both the model and the fields are brought back to the device's state. The pending choice ends,
// and the header buttons are restored.
void r7ktModeSelViewer::reread() {
  bManual = r7ktDevice().devStateGet(0) == r7ktDevStateManual;
  uSetNo = static_cast<quint16>(r7ktStatusByte0() & 0x0Fu);
  pModel->setSelected(RowAutomatic, !bManual, true);
  pModel->setSelected(RowManual, bManual, true);
  if (!reducedHardware(uHwType)) {
    pModel->setValue(RowSet, QString::number(uSetNo + 1));
    // The set row takes touches in manual mode, as when the page was filled.
    pModel->setInputFormat(RowSet, ModelOptions::TypeChoice, bManual);
  }
  setModeSelEditing(false, true);
}

// ============================================================================
// The controller's side.
// ============================================================================

r7ktModeSelViewer* r7ktDirector::modeSelViewer() const { return qobject_cast<r7ktModeSelViewer*>(modeSelPage); }

// The checks run in order: no container, a page already open, no connection, a device state that
// holds its own mode, or the summary on show. Each of them leaves without opening anything.
void r7ktDirector::ModeSet() {
  guPlainPagesContainer* container = menuContainer(*this);
  if (container == nullptr) return;
  const std::uint32_t flowControl = r7ktStat(72);
  const std::uint32_t state = r7ktDevice().devStateGet(0);
  QWidget* shown = container->getPage();

  if (modeSelPage != nullptr || !connected) return;
  // The device works on its own and its flow control keeps the mode.
  if ((state == 5 || state == 8) && (flowControl & 0x7u) != 0) return;
  if (shown != nullptr && shown == pSummaryView) return;

  guPlainBar* header = container->header();
  // The header is read before the new page changes it, so that leaveModeSel can restore both
  // buttons.
  const bool homeBefore = header->homeButton()->isClickEnabled();
  const bool backBefore = header->backButton()->isClickEnabled();
  // fromHome is true only when the page on show is the main menu.
  auto* page = new r7ktModeSelViewer(backBefore, homeBefore, shown == mainMenu, 0, nullptr);
  // Kept so that a second ModeSet returns early and the OK, Cancel and set-list slots can reach
  // the page through modeSelViewer.
  modeSelPage = page;
  container->addPage(page, QStringLiteral("XT_MODE_SELECTION"), QStringLiteral("XT_MODE_SELECTION"));
  connect(page, SIGNAL(SetNo_ListMenuSIGN()), this, SLOT(SetListMenuView()));
  connect(page->progLayout(), SIGNAL(okcancOkClicked()), this, SLOT(SetModeSelSave()));
  connect(page->progLayout(), SIGNAL(okcancCancelClicked()), this, SLOT(SetModeSelAbort()));
  menuConnectHomeBack(*this, page);
  // Showing a page does not leave the one on show: its hook runs here.
  leavePageHook();
  page->enterModeSel(false);
  header->functionButton()->setVisible(false);
  showPage(page, true);
}

void r7ktDirector::SetModeSelSave() {
  // applyModeSel may open a message box whose event loop can close the page, so the guarded
  // pointer is tested again before the bar is hidden.
  QPointer<r7ktModeSelViewer> page = modeSelViewer();
  if (page == nullptr) return;
  page->applyModeSel(true);
  if (page != nullptr) page->progLayout()->okcancSetVisible(false);
}

void r7ktDirector::SetModeSelAbort() {
  // Cancel rereads the device. The second test covers a page closed meanwhile.
  QPointer<r7ktModeSelViewer> page = modeSelViewer();
  if (page == nullptr) return;
  page->applyModeSel(false);
  if (page != nullptr) page->progLayout()->okcancSetVisible(false);
}

void r7ktDirector::SetListMenuView() {
  r7ktModeSelViewer* page = modeSelViewer();
  guPlainPagesContainer* container = menuContainer(*this);
  if (page == nullptr || container == nullptr) return;
  // The set list goes on show over the page: Back is turned on to return to it.
  page->enterModeSel(true);

  // A list still registered goes now: the list is made anew every time.
  if (setNoPage != nullptr) {
    // The earlier list is discarded before a new one is made, so only one set list is ever
    // registered.
    menuDiscardPage(*this, setNoPage);
    setNoPage = nullptr;
  }
  auto* list = new guModellistListA(mainStack);
  setNoPage = list;

  // The sets that exist now, in ascending order; row r is set ids[r].
  r7ktDevice().request(19);
  quint16 ids[8] = {};
  int rows = 0;
  // Existing sets are packed into the first rows. For example, with sets 0, 3 and 4 existing, ids
  // becomes {0, 3, 4, 0, ...}, and row 1 reads "ST_SET 4".
  for (std::uint32_t s = 0; s < 8; ++s) {
    if (r7ktData(87, r7ktIndex(0, 0, s)) == 0) continue;
    ids[rows++] = static_cast<quint16>(s);
    // The row of the page's current set, pending or read from the device, is marked.
    list->addRow(tr("ST_SET") + QLatin1Char(' ') + QString::number(s + 1), page->currentSetNo() == s);
  }
  page->setSetIds(ids);

  container->addPage(list, QStringLiteral("XT_SET_SELECTION"), QStringLiteral("XT_SET_SELECTION"));
  // A touch goes straight to the page's setSetNo. The list is not closed here.
  connect(list->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)), page, SLOT(setSetNo(QModelIndex)));
  showPage(list, true);
}
