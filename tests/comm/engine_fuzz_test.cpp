// The engine's fuzz harness, run with seeded random inputs and mutations of
// them, for builds without libFuzzer (gcc). Under -DT4KVR_SANITIZE=ON every
// stray read or write of the dispatcher, the decode and the answer chains
// shows as a failure here. The libFuzzer target is tests/fuzz/.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../fuzz/engine_fuzz_harness.h"

namespace {

class EngineFuzz : public ::testing::Test {
 protected:
  void TearDown() override {
    r7zzServerG_EngineReset();
    r7zzProt_CommBlockSet(nullptr);
    r7ktProt_CommBlockSet(nullptr);
  }
};

// Inputs made of whole steps: each step's first byte chooses what it does,
// so random bytes reach deep into the chains more often than plain noise.
std::vector<std::uint8_t> randomInput(std::mt19937& rng) {
  std::vector<std::uint8_t> in;
  const unsigned steps = 1 + rng() % 40;
  for (unsigned s = 0; s < steps; ++s) {
    const unsigned len = 1 + rng() % 48;
    for (unsigned i = 0; i < len; ++i) in.push_back(static_cast<std::uint8_t>(rng()));
    // Often a well-formed answer to the pending request.
    if (rng() % 3 == 0) in.push_back(static_cast<std::uint8_t>(3 + 6 * (rng() % 40)));
  }
  return in;
}

void mutate(std::vector<std::uint8_t>& in, std::mt19937& rng) {
  const unsigned n = 1 + rng() % 8;
  for (unsigned i = 0; i < n && !in.empty(); ++i) {
    switch (rng() % 4) {
      case 0: in[rng() % in.size()] = static_cast<std::uint8_t>(rng()); break;
      case 1: in[rng() % in.size()] ^= static_cast<std::uint8_t>(1u << (rng() % 8)); break;
      case 2: in.insert(in.begin() + static_cast<long>(rng() % in.size()), static_cast<std::uint8_t>(rng())); break;
      default: in.erase(in.begin() + static_cast<long>(rng() % in.size())); break;
    }
  }
}

}  // namespace

TEST_F(EngineFuzz, SeededRandomInputsAndMutations) {
  for (std::uint32_t seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 rng(seed);
    for (int i = 0; i < 1500; ++i) {
      std::vector<std::uint8_t> in = randomInput(rng);
      enginefuzz::runOne(in.data(), in.size());
      for (int m = 0; m < 2; ++m) {
        mutate(in, rng);
        enginefuzz::runOne(in.data(), in.size());
      }
    }
  }
}

// Edge inputs: empty, one byte of each step, long runs of the same byte.
TEST_F(EngineFuzz, EdgeInputs) {
  enginefuzz::runOne(nullptr, 0);
  for (int b = 0; b < 256; ++b) {
    const std::uint8_t one = static_cast<std::uint8_t>(b);
    enginefuzz::runOne(&one, 1);
    const std::vector<std::uint8_t> run(700, one);
    enginefuzz::runOne(run.data(), run.size());
  }
}
