// The trial-weight procedure of the simulated device: what a run of a trial
// step leaves in the trial results, what a reset clears, and the warning
// bits a refused run raises. The device keeps the procedure between page
// visits: only a reset (or the results set from outside) changes it.
#include <string>

#include "devsimdevice.h"

namespace devsim {

namespace {

constexpr unsigned kTrials = 6;
constexpr uint32_t kNotDone = 0x80000000u;
constexpr uint32_t kEndDone = 3;  // end code of a step carried out

std::string indexed(const std::string& base, int i) { return base + "[" + std::to_string(i) + "]"; }
std::string indexed(const std::string& base, int i, int j) { return indexed(indexed(base, i), j); }
int must(const std::string& name) { return fieldIndex(name.c_str()); }

// The result fields of trial c, in the order of TrialResult.
struct TrialFields {
  int rpm, mass, phase, ref0, ref1, out0, out1;
};

TrialFields fieldsOf(unsigned c) {
  const int i = static_cast<int>(c);
  return {must(indexed("WB2WeRefRPM_Tr", i)),    must(indexed("WB2WeRefBalMTr", i)),
          must(indexed("WB2WeRefBalPTr", i)),    must(indexed("WB2WeRefAnglTr", 0, i)),
          must(indexed("WB2WeRefAnglTr", 1, i)), must(indexed("WB2WeOutAnglTr", 0, i)),
          must(indexed("WB2WeOutAnglTr", 1, i))};
}

uint32_t deg(int thousandths) { return static_cast<uint32_t>(thousandths); }

}  // namespace

// A wheel that settles: the unbalance falls from start to start, the weights
// move towards their final places, the saves repeat the step they follow.
std::array<Device::TrialResult, 6> Device::defaultTrialPlan() {
  return {{
      {1500000, 3456, deg(123400), kNotDone, kNotDone, deg(95000), deg(215000)},
      {1500000, 2870, deg(-45000), kNotDone, kNotDone, deg(87500), deg(207300)},
      {1500000, 640, deg(98700), deg(87500), deg(207300), deg(84200), deg(203100)},
      {1500000, 210, deg(-12300), deg(84200), deg(203100), deg(83900), deg(202800)},
      {1500000, 650, deg(98000), deg(84200), deg(203100), deg(84200), deg(203100)},
      {1500000, 190, deg(-12000), deg(83900), deg(202800), deg(83900), deg(202800)},
  }};
}

bool Device::setTrialPlan(unsigned c, const TrialResult& r) {
  if (c >= kTrials) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  trialPlan_[c] = r;
  return true;
}

Device::TrialResult Device::trialPlan(unsigned c) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trialPlan_[c < kTrials ? c : kTrials - 1];
}

void Device::setTrialReason(uint32_t bits) {
  std::lock_guard<std::mutex> lock(mutex_);
  trialReason_ = bits;
}

void Device::clearTrials(unsigned from) {
  std::lock_guard<std::mutex> lock(mutex_);
  clearTrialsLocked(from);
}

uint32_t Device::trialStored(unsigned c) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return c < kTrials ? trialStored_[c] : 0;
}

uint64_t Device::trialStoreCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return trialStores_;
}

void Device::runTrialLocked(unsigned c) {
  if (c >= kTrials) return;
  if (endCode_ != kEndDone) {
    slot(must("Warnings"), -1) |= 1u | trialReason_;
    return;
  }
  const TrialFields f = fieldsOf(c);
  const TrialResult& r = trialPlan_[c];
  slot(f.rpm, -1) = r.rpm;
  slot(f.mass, -1) = r.balMass;
  slot(f.phase, -1) = r.balPos;
  // The reference angles of the first two trials are where the operator
  // put the trial weights: the device's table, which a run does not change.
  if (c >= 2) {
    slot(f.ref0, -1) = r.refAngle0;
    slot(f.ref1, -1) = r.refAngle1;
  }
  slot(f.out0, -1) = r.outAngle0;
  slot(f.out1, -1) = r.outAngle1;
}

void Device::clearTrialsLocked(unsigned from) {
  for (unsigned c = from; c < kTrials; ++c) {
    const TrialFields f = fieldsOf(c);
    for (int field : {f.rpm, f.mass, f.phase, f.out0, f.out1}) slot(field, -1) = kNotDone;
    if (c >= 2) {
      slot(f.ref0, -1) = kNotDone;
      slot(f.ref1, -1) = kNotDone;
    }
    trialStored_[c] = 0;
  }
}

}  // namespace devsim
