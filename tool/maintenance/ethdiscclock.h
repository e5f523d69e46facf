#pragma once
// The clock of the Ethernet discovery: the millisecond tick of the
// time-stamp service, and the discovery waits of mainttiming.h as the discovery
// really uses them.
//
// Tests run the discovery's waits faster (a scale in percent) and move its
// tick forward (a skew), so that the long waits (5 s per configuration
// answer, 35 s of recovery) are tested in seconds. The poll and send pauses
// are not scaled. Both settings are process-wide and safe from any thread.
#include <cstdint>

// The discovery's millisecond tick: the time-stamp tick plus the skew.
std::uint32_t EthDiscTickGet();
// Milliseconds since startTick, unsigned 32-bit (a wrap is harmless).
std::uint32_t EthDiscTickElapsed(std::uint32_t startTick);
// A discovery wait of mainttiming.h as used now: nominalMs times the scale,
// but a scale below 100 makes no wait shorter than a second (nor than its
// own length): the devices' answers are waited for at least as long as the
// tool waits for them, whatever the test shortened.
std::uint32_t EthDiscWaitMs(std::uint32_t nominalMs);

// Test seam. scalePercent 100 (the default) keeps every wait as it is;
// 10 makes the long ones ten times shorter. Values below 1 count as 1.
void EthDiscTimeScaleSet(int scalePercent);
int EthDiscTimeScaleGet();
// Moves the discovery's tick forward by ms (cumulative); reset with
// EthDiscTickSkewReset.
void EthDiscTickSkewAdd(std::uint32_t ms);
void EthDiscTickSkewReset();
