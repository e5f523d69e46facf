// Gallery scenes of the running generic controller: the main window as the
// controller builds it at start-up, on its home page and on the settings
// grid.
#include "gallery.h"
#include "gumainstack.h"
#include "r7zzdirector.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// The controller writes its settings and reads its languages at start-up:
// keep the gallery's run away from the user's own files.
void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QString());
    return true;
  }();
  Q_UNUSED(ready);
}

QWidget* controllerScene(bool settingsGrid) {
  prepare();
  auto* stack = new guMainStack;
  const QSize logoSize(WidgetStyles::rescaled(120), WidgetStyles::rescaled(30));
  const QPixmap productLogo = WidgetUtils::getPixmapFromSVG(QStringLiteral(":/IMAGES/images/logo/t4kvr.svg"),
                                                            logoSize, QColor(), true, logoSize, 100);
  // A child of the stack: it goes with the scene.
  auto* director = new r7zzDirector(stack, QStringLiteral("T4kVRTool"), productLogo, QStringLiteral("t4kvrtool"));
  if (settingsGrid) director->Settings();
  return stack;
}

}  // namespace

GALLERY_SCENE(controller_home, "controller_home", [] { return controllerScene(false); });
GALLERY_SCENE(controller_settings, "controller_settings_grid", [] { return controllerScene(true); });
