// The simulated device's measuring cycles: while the voltage, current,
// temperature or noise cycle runs, its status answers carry the items that
// cycle measures (the motor current following the motor word), and the
// control lines that change them and the spectrum lines while a page runs.
#include <gtest/gtest.h>

#include <string>

#include "devsimdevice.h"
#include "devsimframe.h"
#include "devsimoptions.h"
#include "modelask.h"

using namespace devsim;
using devsimtest::ask;
using devsimtest::askFull;

namespace {

uint32_t word(const AnswerContent& a, std::size_t i) { return getU32(&a.data[4 * i]); }

// The extra item pairs of a status answer: flag word, words 11-14.
struct Extra {
  uint32_t flags, s1, v1, s2, v2;
};
Extra extra(Device& d) {
  const AnswerContent a = askFull(d, kHeadStatus);
  return {word(a, 2), word(a, 11), word(a, 12), word(a, 13), word(a, 14)};
}

void start(Device& d, unsigned cycle) { ask(d, 0x00910000u | cycle, 0); }
void stop(Device& d, unsigned cycle) { ask(d, 0x00900000u | cycle, 0); }

bool control(Device& d, const std::string& name, const std::string& arg) {
  std::string error;
  const bool ok = applyDeviceOption(d, name, arg, &error);
  EXPECT_TRUE(ok || !error.empty());
  return ok;
}

TEST(DevsimMeasuringCycles, EachCycleSendsTheItemsItMeasures) {
  Device d;
  ASSERT_TRUE(control(d, "measure", "6=0x02:23400"));
  ASSERT_TRUE(control(d, "measure", "8=0x02:0"));
  ASSERT_TRUE(control(d, "measure", "9=0x12:8400"));
  ASSERT_TRUE(control(d, "measure", "10=0x02:36700"));
  ASSERT_TRUE(control(d, "measure", "4=0x10:1234"));  // set last: sent outside the cycles
  struct Case {
    unsigned cycle;
    uint32_t flags;
    uint32_t s1, v1, s2, v2;
  } cases[] = {
      {1, 0x040 | 0x400, 0x02, 23400, 0x02, 36700},
      {2, 0x080 | 0x400, 0x02, 0, 0x02, 36700},  // no motor runs
      {3, 0x010 | 0x100, 0x10, 1234, 0x02, 0},   // 0 degrees is sent as 0
      {7, 0x200 | 0x400, 0x12, 8400, 0x02, 36700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cycle);
    start(d, c.cycle);
    const Extra e = extra(d);
    EXPECT_EQ(e.flags, c.flags);
    EXPECT_EQ(e.s1, c.s1);
    EXPECT_EQ(e.v1, c.v1);
    EXPECT_EQ(e.s2, c.s2);
    EXPECT_EQ(e.v2, c.v2);
    stop(d, c.cycle);
  }
  // No cycle: what was set last.
  const Extra e = extra(d);
  EXPECT_EQ(e.flags, 0x010u | 0x400u);
  EXPECT_EQ(e.v1, 1234u);
}

TEST(DevsimMeasuringCycles, MotorCurrentFollowsTheMotorWord) {
  Device d;
  ASSERT_TRUE(control(d, "motor-current", "1=412000"));
  ASSERT_TRUE(control(d, "motor-current", "2=0x5DC00"));  // 384000
  start(d, 2);
  struct Case {
    uint32_t motorWord;
    uint32_t current;
  } cases[] = {{0x7F, 412000}, {0x8100, 384000}, {0x7F7F, 796000}, {0, 0}};
  for (const Case& c : cases) {
    ask(d, 0x00910000u, c.motorWord);
    EXPECT_EQ(extra(d).v1, c.current) << std::hex << c.motorWord;
  }
  // Changed while the motor runs: the next answer has it.
  ask(d, 0x00910000u, 0x81);
  ASSERT_TRUE(control(d, "motor-current", "1=455000"));
  EXPECT_EQ(extra(d).v1, 455000u);
  EXPECT_FALSE(control(d, "motor-current", "3=1"));
  EXPECT_FALSE(control(d, "motor-current", "1"));
}

TEST(DevsimMeasuringCycles, SpectrumLinesByControlLine) {
  Device d;
  ASSERT_TRUE(control(d, "spectrum", "1=0,5,65535,7"));
  const AnswerContent a = askFull(d, kHeadSpectrum1);
  EXPECT_EQ(getU16(&a.data[0]), 0u);
  EXPECT_EQ(getU16(&a.data[2]), 5u);
  EXPECT_EQ(getU16(&a.data[4]), 65535u);
  EXPECT_EQ(getU16(&a.data[6]), 7u);
  EXPECT_EQ(getU16(&a.data[2 * 255]), 7u);  // the last value fills the rest
  EXPECT_NE(getU16(&askFull(d, kHeadSpectrum0).data[4]), 65535u);
  ASSERT_TRUE(control(d, "spectrum", "2=1200"));
  EXPECT_EQ(getU16(&askFull(d, kHeadSpectrum2).data[2 * 100]), 1200u);
  for (const char* bad : {"3=1", "0=65536", "0=", "0=1,x", "1"}) EXPECT_FALSE(control(d, "spectrum", bad)) << bad;
}

}  // namespace
