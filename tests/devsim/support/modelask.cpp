/*
 * Packs head, command word and value into a request, asks the model directly and returns its
 * answer, whole or cut down to command word and value.
 */
#include "modelask.h"

#include <gtest/gtest.h>

namespace devsimtest {

devsim::AnswerContent askFull(devsim::DeviceModel& m, uint16_t head, uint32_t cmd, uint32_t value) {
  devsim::Request r;
  r.head = head;
  r.cmd = cmd;
  r.value = value;
  devsim::AnswerContent out;
  EXPECT_TRUE(m.answer(r, out));
  return out;
}

Reply ask(devsim::DeviceModel& m, uint32_t cmd, uint32_t value, uint16_t head) {
  const devsim::AnswerContent out = askFull(m, head, cmd, value);
  return {out.cmd, out.value};
}

}  // namespace devsimtest
