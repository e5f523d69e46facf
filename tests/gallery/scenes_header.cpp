// Gallery scenes of the header update and its pages: the mode selection of
// a device in manual mode (viewing, then with a new choice pending), the set
// list over it, the set selection for a new set, and an alarm box popped up
// over the main window by the header update.
#include <QLabel>
#include <functional>

#include "gallery.h"
#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "modeloptions.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktmodesel.h"
#include "r7ktprogram.h"
#include "r7ktsetsel.h"
#include "widgetstyles.h"

namespace {

// A device in manual mode with set 2 in use, sets 1, 2 and 4 defined, and
// (when alarm is set) a balancing alarm with its remote-data bit.
class HeaderSceneDevice : public r7ktDeviceI {
 public:
  bool alarm = false;
  std::uint32_t command(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t request(std::int32_t) override { return 0; }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    const std::uint32_t set = (index >> 16) & 0xFFu;
    switch (item) {
      case 61: *value = 0xF21; break;
      case 68: *value = 0x80000000u; break;
      case 87: *value = (set == 0 || set == 1 || set == 3) ? 1 : 0; break;
      case 115: *value = alarm ? 0x10u | 0x800u : 0; break;
      default: *value = 0; break;
    }
    return 0;
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override {
    switch (item) {
      case 59: *value = 1; break;
      case 60: *value = 1; break;
      case 94: *value = 10; break;
      case 109: *value = 1; break;
      default: *value = 0; break;
    }
    return 0;
  }
  bool statusRecGet(std::uint8_t, R7ZZServerI_StatusRecS* rec) override {
    rec->uWord[0] = 0xC1;  // manual mode, set 2
    rec->uWord[1] = 0;
    return true;
  }
  std::uint32_t devStateGet(std::uint8_t) override { return 12; }
};

void prepare() {
  static const bool ready = [] {
    gallery::useScratchHome(QStringLiteral("header-"));
    return true;
  }();
  Q_UNUSED(ready);
}

// The main window with the product controller, shown as connected to the
// scene's device; step brings it to the page to show. The device serves
// only while the scene is built.
QWidget* headerScene(bool alarm, const std::function<void(r7ktDirector&)>& step) {
  prepare();
  static HeaderSceneDevice device;
  device.alarm = alarm;
  r7ktDeviceI* before = &r7ktDevice();
  r7ktDeviceSet(&device);
  auto* stack = new guMainStack;
  auto* director = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), r7ktLogoRender(), QStringLiteral("t4kvrtool"));
  director->connected = true;
  stack->pagesContainer()->statusBar()->updateConnectionStatus(true);
  // One header update: the mode icon, the alarm level (and the pop-up).
  director->onTimerHeaderUpdate();
  step(*director);
  // Shown as connected; nothing is, so the window goes without a disconnect.
  director->connected = false;
  r7ktDeviceSet(before);
  return stack;
}

}  // namespace

GALLERY_SCENE(header_mode_selection, "header_mode_selection", [] {
  return headerScene(false, [](r7ktDirector& d) { d.ModeSet(); });
});

GALLERY_SCENE(header_mode_selection_editing, "header_mode_selection_editing", [] {
  return headerScene(false, [](r7ktDirector& d) {
    d.ModeSet();
    auto* page = qobject_cast<r7ktModeSelViewer*>(d.modeSelPage);
    if (page != nullptr) page->progLayout()->clickCell(0, ModelOptions::ColLabel);
  });
});

GALLERY_SCENE(header_mode_set_list, "header_mode_set_list", [] {
  return headerScene(false, [](r7ktDirector& d) {
    d.ModeSet();
    auto* page = qobject_cast<r7ktModeSelViewer*>(d.modeSelPage);
    if (page != nullptr) page->progLayout()->clickCell(2, ModelOptions::ColLabel);
  });
});

GALLERY_SCENE(header_set_selection, "header_set_selection", [] {
  return headerScene(false, [](r7ktDirector& d) {
    d.Programming();
    d.showSetSelection(-1);
  });
});

GALLERY_SCENE(header_alarm_box, "header_alarm_box", [] {
  // The box is a window of its own: here it is drawn on the main window as
  // the operator sees it.
  auto* scene = new QWidget;
  QWidget* main = headerScene(true, [](r7ktDirector&) {});
  main->setParent(scene);
  main->setGeometry(0, 0, 800, 480);
  QvxMessageBox* box = nullptr;
  for (QvxMessageBox* b : main->findChildren<QvxMessageBox*>())
    if (b->hasCustomButtons()) box = b;
  if (box != nullptr) {
    box->hide();
    box->setParent(scene, Qt::Widget);
    box->adjustSize();
    box->move((800 - box->width()) / 2, (480 - box->height()) / 2);
    box->show();
  }
  return scene;
});
