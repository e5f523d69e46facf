#pragma once
// The frame of a hardware-programming page with its own OK/Cancel bar (a
// system page): outside manual mode every rebuild reloads the device's
// values and shows them read-only; showing the page frees Back unless
// changes are pending, then rebuilds; leaving it with changes pending locks
// Back; a keyboard entry locks Home and Back and shows the bar at once.
#include "r7ktparampage.h"

inline DeviceParamPage::PageConfig r7ktSystemPageConfig() {
  DeviceParamPage::PageConfig c;
  c.model = DeviceParamPage::OptionsModel;
  c.okCancel = true;
  c.enter = DeviceParamPage::EnterBackWhenIdleThenRebuild;
  c.leave = DeviceParamPage::LeaveLockBack;
  c.numericTail = DeviceParamPage::systemTail();
  return c;
}
