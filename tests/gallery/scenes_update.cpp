// Gallery scenes of the standard update page: as it opens, with a package
// chosen and overwrite all ticked, and with the progress the update shows
// over it (a file being sent, the device unpacking the archive). No scene
// runs an update: the dialogs are set as the update sets them.
#include <QProgressDialog>

#include "gallery.h"
#include "gumainstack.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzstdupdate.h"
#include "updatemaintenance.h"

namespace {

void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("update-"));
    return true;
  }();
  Q_UNUSED(ready);
}

UpdateMaintenance& maintenance() {
  static UpdateMaintenance m;
  return m;
}

struct UpdateScene {
  guMainStack* stack = nullptr;
  r7zzDirector* director = nullptr;
  r7zzStdUpdatePage* page = nullptr;
};

// The controller with the update page shown; with a package chosen and
// overwrite all ticked when `chosen`.
UpdateScene updateScene(bool chosen) {
  prepare();
  UpdateScene s;
  r7zzMaintenanceSet(&maintenance());
  s.stack = new guMainStack;
  s.director = new r7zzDirector(s.stack, QStringLiteral("T4kVRTool"), QPixmap(), QStringLiteral("t4kvrtool"));
  r7zzMaintenanceSet(nullptr);
  s.page = qobject_cast<r7zzStdUpdatePage*>(s.director->stdUpdatePage);
  s.director->showPage(s.page, true);
  if (chosen) {
    s.page->qPackageFile = QStringLiteral("/home/service/updates/t4kvr_v1.5.0.tar");
    s.page->model()->setValue(0, s.page->qPackageFile);
    s.page->progLayout()->okcancSetVisible(true);
    s.page->modelOptionsCheckedSet(true);
  }
  return s;
}

// The page with a progress dialog over it, drawn into the same picture.
QWidget* withProgress(const UpdateScene& s, QProgressDialog* dialog, const QString& label, int percent) {
  auto* frame = new QWidget;
  frame->resize(800, 480);
  s.stack->setParent(frame);
  s.stack->setGeometry(0, 0, 800, 480);
  dialog->setParent(frame, Qt::Widget);
  dialog->setLabelText(label);
  dialog->setValue(percent);
  const QSize size = dialog->sizeHint().expandedTo(QSize(420, 0));
  dialog->setGeometry((800 - size.width()) / 2, (480 - size.height()) / 2, size.width(), size.height());
  dialog->show();
  return frame;
}

}  // namespace

GALLERY_SCENE(update_page, "update_page", [] { return updateScene(false).stack; });

GALLERY_SCENE(update_page_chosen, "update_page_chosen", [] { return updateScene(true).stack; });

GALLERY_SCENE(update_progress_sending, "update_progress_sending", [] {
  const UpdateScene s = updateScene(true);
  QProgressDialog* shared = s.director->progressDialog;
  shared->setCancelButtonText(r7zzStdUpdatePage::tr("ST_ABORT"));
  return withProgress(s, shared, r7zzStdUpdatePage::tr("ST_DOWNLOADING"), 38);
});

GALLERY_SCENE(update_progress_unpacking, "update_progress_unpacking", [] {
  const UpdateScene s = updateScene(true);
  // The timed bar as OvwUpdateTimer moves it: 23 of 46 ticks.
  s.page->iProgressTotal = 46;
  s.page->iProgressCount = 22;
  s.page->OvwUpdateTimer();
  return withProgress(s, s.page->progressDialog(), r7zzStdUpdatePage::tr("ST_UNPACKING"),
                      s.page->progressDialog()->value());
});
