// Gallery scenes of the device maintenance through the boot loader and the
// console: the progress dialog over the firmware update menu while the main
// frame is programmed and while the panel is erased, and the file-system
// page filled with the simulated device's own listing (root and a folder).
// No scene talks to a device.
#include <QProgressDialog>

#include "devsimconsole.h"
#include "filesyspage.h"
#include "fwflash.h"
#include "gallery.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "guplainpagescontainer.h"
#include "loadermaintenance.h"
#include "r7zzdirector.h"

namespace {

void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("maint-"));
    return true;
  }();
  Q_UNUSED(ready);
}

LoaderMaintenance& maintenance() {
  static LoaderMaintenance m;
  return m;
}

QWidget* maintScene(const std::function<void(r7zzDirector&, guMainStack&)>& step) {
  prepare();
  r7zzMaintenanceSet(&maintenance());
  auto* stack = new guMainStack;
  auto* director = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  r7zzMaintenanceSet(nullptr);
  step(*director, *stack);
  return stack;
}

// The flashing dialog's progress as fwLoaderRun shows it, drawn over the
// page it was started from (the dialog, a window of its own on the screen,
// is put into the picture as a child).
void flashing(r7zzDirector& d, guMainStack& stack, int target, const char* step, int percent) {
  d.showPage(d.fwUpdateMenu, true);
  fwLoaderProgressShow(d, target, QString::fromLatin1(step), percent);
  QProgressDialog* dialog = d.progressDialog;
  dialog->setParent(&stack, Qt::Widget);
  dialog->resize(460, 150);
  dialog->move((800 - dialog->width()) / 2, (480 - dialog->height()) / 2);
  dialog->show();
}

// A device file system with folders and files of several sizes and ages.
devsim::Console& sampleDevice() {
  static devsim::Console console;
  static const bool filled = [] {
    console.writeFile("B:\\CONFIG\\SETS.XML", std::vector<std::uint8_t>(5321, 'x'), 1700000000);
    console.writeFile("B:\\LANG\\ENG.DB", std::vector<std::uint8_t>(88210, 'x'), 1699000000);
    console.writeFile("B:\\FILESYS.TAR", std::vector<std::uint8_t>(1048576, 'x'), 1701234567);
    console.writeFile("B:\\README.TXT", std::vector<std::uint8_t>(912, 'x'), 1690000000);
    console.writeFile("B:\\LOG0001", std::vector<std::uint8_t>(40, 'x'), 1702000000);
    console.writeFile("B:\\CONFIG\\NET.INI", std::vector<std::uint8_t>(233, 'x'), 1700000100);
    return true;
  }();
  Q_UNUSED(filled);
  return console;
}

// The page as the "dir" of the folder fills it; the description line shows
// the folder as the device's "cd" answers it.
void filesysListing(r7zzDirector& d, guMainStack& stack, const char* folder, const char* cdAnswer) {
  QString listing;
  for (const std::string& line : sampleDevice().dirLines(folder)) listing += QString::fromStdString(line) + "\r\n";
  d.showPage(d.filesysPage, true);
  filesysListFill(d, listing);
  stack.pagesContainer()->setDescr(QString::fromLatin1(cdAnswer));
}

}  // namespace

GALLERY_SCENE(maint_flash_progress_main, "maint_flash_progress_main", [] {
  return maintScene([](r7zzDirector& d, guMainStack& s) { flashing(d, s, 0, "ST_LOADER_PROGRAM", 42); });
});

GALLERY_SCENE(maint_flash_progress_panel_erase, "maint_flash_progress_panel_erase", [] {
  return maintScene([](r7zzDirector& d, guMainStack& s) { flashing(d, s, 1, "ST_LOADER_ERASE", 8); });
});

GALLERY_SCENE(maint_filesys_page, "maint_filesys_page", [] {
  return maintScene([](r7zzDirector& d, guMainStack& s) { filesysListing(d, s, "B:\\", "B:\\"); });
});

GALLERY_SCENE(maint_filesys_page_folder, "maint_filesys_page_folder", [] {
  return maintScene([](r7zzDirector& d, guMainStack& s) { filesysListing(d, s, "B:\\CONFIG", "B:\\CONFIG\\"); });
});
