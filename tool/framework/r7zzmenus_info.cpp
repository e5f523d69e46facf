// Information and update menus and the production page of the controller.
// Who reaches which page depends on the connection state and the user
// level; the update, console and production work itself belongs to the
// maintenance services.
#include <QTableView>

#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "plainpage.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzmenuutils.h"
#include "r7zzserveri.h"
#include "r7zzuserlevel.h"

namespace {

// Status item 138 allows the production page for these two values only.
bool productionAllowed(std::uint32_t item138) { return item138 == 2 || item138 == 3; }

// A text of the device kept one character per item value (low byte), read
// character 0 to count-1 and ending at the first zero character.
QString deviceChars(std::int32_t item, int count) {
  QByteArray bytes;
  for (int i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    r7zzServerI_DataGet(item, static_cast<std::uint32_t>(i) << 24, 0, 0, 0, &v);
    const char c = static_cast<char>(v & 0xFFu);
    if (c == '\0') break;
    bytes.append(c);
  }
  return QString::fromLatin1(bytes);
}

// "00:1A:2B:3C:4D:5E" of the device's two MAC words: word 0 holds bytes 1
// to 4 (lowest byte first), the two low bytes of word 1 bytes 5 and 6.
QString deviceMacText() {
  std::uint32_t w0 = 0, w1 = 0;
  r7zzServerI_DataGet(133, 0u << 24, 0, 0, 0, &w0);
  r7zzServerI_DataGet(133, 1u << 24, 0, 0, 0, &w1);
  const std::uint32_t bytes[6] = {w0 & 0xFFu,         (w0 >> 8) & 0xFFu, (w0 >> 16) & 0xFFu,
                                  (w0 >> 24) & 0xFFu, w1 & 0xFFu,        (w1 >> 8) & 0xFFu};
  QString text = QStringLiteral("%1:%2:%3:%4:%5:%6");
  for (std::uint32_t b : bytes) text = text.arg(b, 2, 16, QLatin1Char('0'));
  return text.toUpper();
}

}  // namespace

void r7zzDirector::selInfoUpdate(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (index.row() == 0) {
    if (infoMenu) showPage(infoMenu, true);
    return;
  }
  if (index.row() != 1) return;

  const int level = userLevelGet();
  if (!connected) {
    if (level > userLevelOem) {
      if (updateMenu) showPage(updateMenu, true);
    } else if (level == userLevelOem && stdUpdatePage) {
      // An OEM user reaches the package update only.
      modelOptionsCheckedSet(false);
      showPage(stdUpdatePage, true);
    }
    return;
  }
  if (level != userLevelProd) return;

  guPlainPagesContainer* container = menuContainer(*this);
  if (!container) return;
  r7zzServerI_Request(19);  // latch the device data image
  std::uint32_t item138 = 0;
  r7zzServerI_StatGet(138, &item138);
  if (!productionAllowed(item138)) return;

  guModelOptionsListA* old = productionPage;
  auto* page = new guModelOptionsListA(mainStack);
  productionPage = page;
  // Each opening makes the page anew; the one before goes.
  menuDiscardPage(*this, old, page);
  const QString none;
  page->addRow(QStringLiteral("XT_PRODUCT_CODE"), none, none, guModelOptionsListA::KindTyped);
  page->addRow(QStringLiteral("XT_SERIAL_NUMBER"), none, none, guModelOptionsListA::KindTyped);
  page->addRow(QStringLiteral("XT_MAC_ADDRESS"), none, none, guModelOptionsListA::KindTyped);
  page->addRow(QStringLiteral("XT_DATAMATRIX_CODESN"), none, none, guModelOptionsListA::KindEmptyEntry);
  page->addRow(QStringLiteral("XT_DATAMATRIX_MACADD"), none, none, guModelOptionsListA::KindEmptyEntry);
  productionValuesShow();
  container->addPage(page, QStringLiteral("XT_PRODUCTION"), QStringLiteral("XT_PRODUCTION"));

  connect(page->progLayout()->viewPtr(), SIGNAL(clicked(QModelIndex)), this, SLOT(selProd(QModelIndex)));
  connect(page->progLayout(), SIGNAL(okcancOkClicked()), this, SLOT(SetProdParamsSave()));
  connect(page->progLayout(), SIGNAL(okcancCancelClicked()), this, SLOT(SetProdParamsAbort()));
  menuConnectHomeBack(*this, page);
  showPage(page, true);
}

void r7zzDirector::productionValuesShow() {
  if (productionPage == nullptr) return;
  productionPage->setValue(0, deviceChars(131, 11));
  productionPage->setValue(1, deviceChars(132, 10));
  productionPage->setValue(2, deviceMacText());
}

void r7zzDirector::selUpdate(const QModelIndex& index) {
  if (!index.isValid()) return;
  if (index.row() == 0) {
    if (!stdUpdatePage) return;
    modelOptionsCheckedSet(false);
    showPage(stdUpdatePage, true);
  } else if (index.row() == 1) {
    if (advUpdateMenu) showPage(advUpdateMenu, true);
  }
}

void r7zzDirector::selAdvUpdate(const QModelIndex& index) {
  if (!index.isValid()) return;
  switch (index.row()) {
    case 0:
      if (fwUpdateMenu) showPage(fwUpdateMenu, true);
      return;
    case 1: {
      const int ready = filesysConnect(nullptr, true, 0, true, nullptr);
      if (ready > 0) {
        if (drivesMenu) showPage(drivesMenu, true);
        return;
      }
      // The console code reports a failed link or server connection itself;
      // the ways it ends without a word are told here, so that the row never
      // ends in nothing.
      unsigned char connMode = 0;
      R7ZZProt_LnkDescrT descr{};
      if (ready == 0)
        showMessageBox(messageError, tr("ST_NO_DEVICE_CONSOLE"), currentPage(), -1);
      else if (ready == -2)
        showMessageBox(messageError, tr("ST_DEVICE_NOT_READY_ON_NETWORK"), currentPage(), -1);
      else if (!ConnectModeGet(&connMode, &descr))
        showMessageBox(messageError, tr("ST_CONNECTION_ERROR"), currentPage(), -1);
      return;
    }
    case 2:
      filesysForceFormatAll();  // asks its own confirmation
      return;
    default:
      return;
  }
}

void r7zzDirector::selDrive(const QModelIndex& index) {
  if (!index.isValid()) return;
  static const char* const drives[] = {"A:", "B:", "C:"};
  const int row = index.row();
  if (row < 0 || row > 2) return;
  if (filesysDriveSet(QLatin1String(drives[row])) != 0) return;
  if (filesysDirList(false) != 0) return;
  if (filesysPage) showPage(filesysPage, true);
  filesysCwdGet();
}
