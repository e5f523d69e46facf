/*
 * Runs menu tests against a separately started simulated device. connectTo launches the device and
 * connects in operative mode. TearDown leaves the device's mode, then ends the process and stops
 * local servers until none remain.
 */
#include "menudevice.h"

#include "r7zzserveri.h"

namespace menutest {

void DeviceMenuFixture::TearDown() {
  if (d->connected) d->ConnectDevice(R7ZZ_LNKMODE_OPERATIVE);
  MenuFixture::TearDown();
  dev.reset();
  while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
}

void DeviceMenuFixture::connectTo(const QStringList& args) {
  dev = std::make_unique<ctltest::DevsimProcess>(args);
  ASSERT_TRUE(dev->started());
  ASSERT_TRUE(ctltest::connectOperative(*d, dev->address())) << "connect failed";
  QvxMessageBox::clearRequests();
}

}  // namespace menutest
