// The waits of the tests that are the server's client keep the server: the
// server ends when its client posts nothing for its watchdog's time, and a
// wait for a page that posts nothing of its own (or a slow look on a loaded
// machine) may last that long.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <functional>

#include "ae_device.h"
#include "iopage_support.h"
#include "param_device.h"
#include "prod_header_fixture.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"

namespace {

// Past the server's watchdog on its clients, with a margin.
constexpr int kPastWatchdogMs = static_cast<int>(R7ZZ_TMO_CLIENT_ALIVE_MS) + 2000;

// Waits (through wait) until kPastWatchdogMs have passed; true when the
// server still takes a request afterwards.
bool serverKeptThrough(const std::function<bool(const std::function<bool()>&, int)>& wait) {
  QElapsedTimer t;
  t.start();
  if (!wait([&t] { return t.elapsed() > kPastWatchdogMs; }, 2 * kPastWatchdogMs)) return false;
  return r7zzServerI_Request(19) == 0u;
}

class DeviceWaits : public paramtest::ParamFixture {};

TEST_F(DeviceWaits, AWaitLongerThanTheServersWatchdogKeepsTheServer) {
  const struct {
    const char* name;
    std::function<bool(const std::function<bool()>&, int)> wait;
  } waits[] = {
      {"parameter pages", [](const std::function<bool()>& done, int ms) { return paramtest::waitUntil(done, ms); }},
      {"product controller", [](const std::function<bool()>& done, int ms) { return prodtest::spinUntil(done, ms); }},
      {"input and output pages", [](const std::function<bool()>& done, int ms) { return iotest::waitFor(done, ms); }},
  };
  connectDevice({}, 0);
  for (const auto& w : waits) {
    SCOPED_TRACE(w.name);
    EXPECT_TRUE(serverKeptThrough(w.wait));
  }
}

class AeDeviceWaits : public aetest::AeDeviceFixture {};

TEST_F(AeDeviceWaits, AWaitLongerThanTheServersWatchdogKeepsTheServer) {
  connect();
  EXPECT_TRUE(serverKeptThrough([](const std::function<bool()>& done, int ms) { return waitFor(done, ms); }));
}

}  // namespace
