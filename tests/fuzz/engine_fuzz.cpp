// libFuzzer target: mutated client records and device answers through the
// dispatcher, the telegram layer's decode and the answer chains.
#include "engine_fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  enginefuzz::runOne(data, size);
  return 0;
}
