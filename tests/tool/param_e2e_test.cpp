// End to end: the speed page of set 1 against the real server and the
// simulated device in manual mode. An entry goes into the server's client
// copy only; the set's store (request 23) takes it to the device.

#include "modeloptions.h"
#include "param_device.h"
#include "proglayout.h"
#include "r7ktparamrpm.h"
#include "r7zzserveri.h"

using namespace paramtest;

namespace {

class SpeedPageEndToEnd : public ParamFixture {};

TEST_F(SpeedPageEndToEnd, AnEnteredSpeedIsPendingUntilTheSetIsStored) {
  connectDevice({"--sets", "2", "--field", "RpmDefault@1=2000000"}, 1);
  ASSERT_EQ(r7zzServerI_DevStateGet(0), 12u);

  r7ktParamRpm page(true, false, 1, 0, nullptr);
  PageSignals sig;
  sig.attach(&page);
  ASSERT_EQ(page.rowValue(1), "2000");

  keyboardAnswers("1500");
  ASSERT_TRUE(page.layout()->clickCell(1, ModelOptions::ColAction));
  EXPECT_EQ(clientCopy(68, 0x00010000u), 1500000);
  EXPECT_EQ(page.rowValue(1), "1500");
  EXPECT_EQ(sig.home, QList<bool>{false});
  EXPECT_TRUE(page.isEditable());
  // Nothing has reached the device yet.
  EXPECT_EQ(dev->get("RpmDefault@1"), "2000000");

  // The controller's OK of the set.
  ASSERT_EQ(r7zzServerI_Request(23), 0u);
  EXPECT_EQ(dev->waitStored("RpmDefault@1", "1500000"), "1500000");
  // The other set is untouched.
  EXPECT_EQ(dev->get("RpmDefault@0"), QString::number(0x80000000u));
}

}  // namespace
