#pragma once
// What the dashboard scenes share. The device they install in place of the server client
// interface (r7ktDashDeviceSet): it takes every command, answers data and
// status items and measured values from tables, status record 0 from the
// device state, set and motor byte, and runs the pages' sleeps on a clock
// of its own. Without samples every measured value and the spectrum fail
// to read, as before the first telegrams arrive. And the page shown with
// its form, its refresh stopped.
#include <QCoreApplication>
#include <QMap>
#include <QTimer>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>

#include "dashbviewer.h"
#include "r7ktdashdevice.h"

namespace gallery {

class SceneDashDevice : public r7ktDashDeviceI {
 public:
  std::uint32_t command(std::int32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return 0;
  }
  std::uint32_t request(std::int32_t) override { return 0; }
  std::uint32_t dataGet(std::int32_t item, std::uint32_t, std::uint32_t, std::int32_t, std::uint32_t,
                        std::uint32_t* value) override {
    *value = data.value(item, 0);
    return 0;
  }
  std::uint32_t statGet(std::int32_t item, std::uint32_t* value) override {
    *value = item == 112 ? setup : stat.value(item, 0);
    return 0;
  }
  bool statusRecGet(std::uint8_t, R7ZZServerI_StatusRecS* rec) override {
    rec->uWord[0] = (static_cast<std::uint32_t>(motors) << 16) | ((state & 0x0Fu) << 4) | (set & 0x0Fu);
    rec->uWord[1] = 0;
    return true;
  }
  std::uint32_t devStateGet(std::uint8_t) override { return state; }
  bool measValueGet(std::uint8_t, std::uint8_t item, R7ZZSrvCliMeasS* rec) override {
    if (!samples || !meas.contains(item)) return false;
    *rec = meas.value(item);
    return true;
  }
  bool spectrumGet(std::uint8_t* buf) override {
    if (!samples) return false;
    std::memcpy(buf, spectrum.data(), sizeof(std::uint16_t) * spectrum.size());
    return true;
  }
  std::uint32_t msTick() override { return now; }
  void sleepMs(std::uint32_t ms) override { now += ms == 0 ? 1 : ms; }

  std::uint32_t state = 12;  // manual mode
  std::uint32_t set = 1;
  std::uint8_t motors = 0;   // byte 2 of status record 0
  std::uint32_t setup = 0;   // status item 112
  bool samples = true;
  QMap<int, std::uint32_t> data;  // by item, whatever the index
  QMap<int, std::uint32_t> stat;
  QMap<int, R7ZZSrvCliMeasS> meas;
  std::array<std::uint16_t, 256> spectrum{};
  std::uint32_t now = 0;
};

// The page loaded with its form from the program's dashb folder and
// entered, its refresh stopped so that the picture shows the values of the
// entry (and of `more`, run afterwards).
inline DashboardViewer* show(DashboardViewer* page, const char* form, const std::function<void()>& more = {}) {
  page->setDashboard(QCoreApplication::applicationDirPath() + QStringLiteral("/dashb/") + QLatin1String(form),
                     false);
  if (more) more();
  if (QTimer* t = page->findChild<QTimer*>()) t->stop();
  return page;
}

}  // namespace gallery
