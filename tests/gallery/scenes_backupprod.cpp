// Gallery scenes of the backup and restore page in its three operations
// (a backup before its file is chosen, a restore and a load with the file
// chosen before) and of the production page after a data-matrix entry,
// its OK/Cancel bar shown. No scene reaches a device.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "gallery.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodeloptionslista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "prodentry.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "r7zzdirector.h"
#include "r7zzmenuutils.h"
#include "r7zzsettings.h"

namespace {

void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("backupprod-"));
    return true;
  }();
  Q_UNUSED(ready);
}

QWidget* scene(const std::function<void(r7zzDirector&)>& step) {
  prepare();
  auto* stack = new guMainStack;
  auto* director = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  step(*director);
  return stack;
}

// The backup menu's row as a service user chooses it.
// The user as the status bar shows it (the menus read the controller's name).
void userShown(r7zzDirector& d, const QString& name) {
  d.userLevelName = name;
  menuContainer(d)->statusBar()->updateBottomLabel(name);
}

void chooseOperation(r7zzDirector& d, int row, const QString& earlierFile) {
  userShown(d, QStringLiteral("SERVICE USER"));
  if (!earlierFile.isEmpty()) d.qTargetFileSet(earlierFile);
  d.Settings();
  d.BackupRestore();
  d.selBackupRestore(d.backupMenu->model()->index(row, guModelDListA::ColText));
}

const char* const kEarlier = "/home/service/backups/line1-2024-03-18.tvr";

}  // namespace

GALLERY_SCENE(backup_page_backup, "backup_page_backup",
              [] { return scene([](r7zzDirector& d) { chooseOperation(d, 2, QString::fromLatin1(kEarlier)); }); });

GALLERY_SCENE(backup_page_restore, "backup_page_restore",
              [] { return scene([](r7zzDirector& d) { chooseOperation(d, 1, QString::fromLatin1(kEarlier)); }); });

GALLERY_SCENE(backup_page_load, "backup_page_load",
              [] { return scene([](r7zzDirector& d) { chooseOperation(d, 0, QString::fromLatin1(kEarlier)); }); });

GALLERY_SCENE(production_page, "production_page", [] {
  return scene([](r7zzDirector& d) {
    userShown(d, QStringLiteral("PROD USER"));
    // The page as the information menu builds it from a device's values.
    auto* page = new guModelOptionsListA(d.mainStack);
    d.productionPage = page;
    const QString none;
    page->addRow(QStringLiteral("XT_PRODUCT_CODE"), none, QStringLiteral("DEVSIM00001"), guModelOptionsListA::KindTyped);
    page->addRow(QStringLiteral("XT_SERIAL_NUMBER"), none, QStringLiteral("0000000001"), guModelOptionsListA::KindTyped);
    page->addRow(QStringLiteral("XT_MAC_ADDRESS"), none, QStringLiteral("00:1A:2B:3C:4D:5E"),
                 guModelOptionsListA::KindTyped);
    page->addRow(QStringLiteral("XT_DATAMATRIX_CODESN"), none, none, guModelOptionsListA::KindEmptyEntry);
    page->addRow(QStringLiteral("XT_DATAMATRIX_MACADD"), none, none, guModelOptionsListA::KindEmptyEntry);
    menuContainer(d)->addPage(page, QStringLiteral("XT_PRODUCTION"), QStringLiteral("XT_PRODUCTION"));
    menuConnectHomeBack(d, page);
    d.showPage(page, true);

    // A data-matrix entry of product code and serial number, under the
    // site's rules; the commands go nowhere.
    QFile format(QFileInfo(settingsFilePath()).absolutePath() + QStringLiteral("/t4kzzprod.ini"));
    QDir().mkpath(QFileInfo(format).absolutePath());
    if (format.open(QIODevice::WriteOnly | QIODevice::Truncate))
      format.write("code\n[A-Z0-9]*\n11\nsn\n[0-9]*\n10\nmac\n.*\n17\ncodesn\n[A-Z0-9]*\n21\nmac\n.*\n12\n");
    format.close();
    ProdServerOps ops;
    ops.command = [](std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) { return 0u; };
    ops.statGet = [](std::int32_t, std::uint32_t* v) {
      *v = 2;
      return 0u;
    };
    prodServerOpsSet(ops);
    QvxKeyboard::setResponder(
        [](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{QStringLiteral("T4KVR2A0011"
                                                                                 "2403180042"),
                                                                  true}; });
    prodEntry(d, page->model()->index(3, guModelOptionsListA::ColAction));
    QvxKeyboard::setResponder({});
    prodServerOpsSet({});
  });
});
