#pragma once
// Menu tests against the real server and the simulated device on loopback
// TCP: the fixture starts the device, connects the controller to it, and
// after the test leaves the device's mode and stops every server it started.
#include <QStringList>
#include <memory>

#include "ctl_devsim.h"
#include "menutest.h"

namespace menutest {

class DeviceMenuFixture : public MenuFixture {
 protected:
  void TearDown() override;
  // Starts the simulated device with args and connects to it over Ethernet
  // (operative mode); message boxes asked for on the way are forgotten.
  void connectTo(const QStringList& args);
  std::unique_ptr<ctltest::DevsimProcess> dev;
};

}  // namespace menutest
