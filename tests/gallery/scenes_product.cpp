// Gallery scenes of the product controller: the program's main window on
// its home page, the dashboards list of a connected device in manual mode
// (the acoustic-emission ones not available for its head), the equipment information
// and the legal notice.
#include <functional>

#include "gallery.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7ktprogram.h"

namespace {

// A device with a head without an acoustic-emission sensor (so that its
// dashboards show faint in the list), data version 10, set 2 in use.
class SceneDevice : public r7ktDeviceI {
 public:
  std::uint32_t command(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t request(std::int32_t) override { return 0; }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t index, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    static const char serial[] = "QX24070815";
    switch (item) {
      case 61: *value = 0xC21; break;            // head with homing, without acoustic emission
      case 62: *value = 0x100; break;            // zeroing bits
      case 68: *value = 0x80000000u; break;      // no default speed
      case 95: *value = 0x00010203; break;       // head V2.3.1
      case 132: *value = static_cast<unsigned char>(serial[(index >> 24) % 10]); break;
      default: *value = 0; break;
    }
    return 0;
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override {
    switch (item) {
      case 59: *value = 1; break;
      case 92: *value = 0x56322E31; break;  // "V2.1"
      case 93: *value = 0x2E340000; break;  // ".4"
      case 94: *value = 10; break;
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
    static SceneDevice device;
    r7ktDeviceSet(&device);
    gallery::useScratchHome(QStringLiteral("product-"));
    return true;
  }();
  Q_UNUSED(ready);
}

// The program's main window with the product controller (a child of the
// stack: it goes with the scene); step brings it to the page to show.
QWidget* productScene(const std::function<void(r7ktDirector&)>& step) {
  prepare();
  auto* stack = new guMainStack;
  auto* director = new r7ktDirector(stack, QStringLiteral("T4kVRTool"), r7ktLogoRender(), QStringLiteral("t4kvrtool"));
  step(*director);
  return stack;
}

}  // namespace

GALLERY_SCENE(product_home, "product_home", [] { return productScene([](r7ktDirector&) {}); });

GALLERY_SCENE(product_dashboards, "product_dashboards", [] {
  return productScene([](r7ktDirector& d) {
    // Shown as connected; nothing is, so the window goes without a disconnect.
    d.connected = true;
    d.Dashboards();
    d.connected = false;
    d.mainStack->pagesContainer()->statusBar()->updateConnectionStatus(true);
    d.mainStack->pagesContainer()->statusBar()->updateAlarmStatus(0);
  });
});

GALLERY_SCENE(product_equipment_info, "product_equipment_info", [] {
  return productScene([](r7ktDirector& d) {
    d.connected = true;
    d.showPage(d.infoMenu, true);
    d.selInfo(d.infoMenu->model()->index(0, guModelDListA::ColText));
    d.connected = false;
    d.mainStack->pagesContainer()->statusBar()->updateConnectionStatus(true);
    d.mainStack->pagesContainer()->statusBar()->updateAlarmStatus(0);
  });
});

GALLERY_SCENE(product_legal_info, "product_legal_info", [] {
  return productScene([](r7ktDirector& d) {
    d.showPage(d.infoMenu, true);
    d.selInfo(d.infoMenu->model()->index(1, guModelDListA::ColText));
  });
});
