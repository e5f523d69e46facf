#pragma once
// Asking a device model directly, without a transport: one request in, the
// answer out. A model that does not answer fails the test.
#include <cstdint>

#include "devsimmodel.h"

namespace devsimtest {

struct Reply {
  uint32_t cmd, value;
};

// The whole answer (command word, value and data area) to a request.
devsim::AnswerContent askFull(devsim::DeviceModel& m, uint16_t head, uint32_t cmd = 0, uint32_t value = 0);
// Command word and value of the answer.
Reply ask(devsim::DeviceModel& m, uint32_t cmd, uint32_t value = 0, uint16_t head = devsim::kHeadStatus);

}  // namespace devsimtest
