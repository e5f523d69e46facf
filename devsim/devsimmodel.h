#pragma once
// The answering side of the simulated device.
//
// Transports and the frame codec hand every well-formed request to a
// DeviceModel, which decides the answer's command word, value and data area.
// A richer device (parameter store, cycles, status, scope rings) replaces the
// model without touching transports or codec.
#include <array>
#include <cstddef>
#include <cstdint>

#include "devsimframe.h"

namespace devsim {

// Content of one answer: the pair and the data area. The head word and the
// length follow from the request; the checksum is added by the codec.
struct AnswerContent {
  uint32_t cmd = 0;
  uint32_t value = 0;
  std::array<uint8_t, kMaxDataSize> data{};  // only answerLength(head) - 12 bytes are sent
  // What the device made of the request ("read", "write", "command",
  // "cycle", "null", "unknown"); shown in the log. May stay null.
  const char* kind = nullptr;

  // Data word i: the 32-bit word at data offset 4 i (frame offset 12 + 4 i).
  void setWord(std::size_t i, uint32_t v) {
    if (4 * i + 4 <= data.size()) putU32(&data[4 * i], v);
  }
  // 16-bit value i at data offset 2 i (the spectrum's layout).
  void setHalf(std::size_t i, uint16_t v) {
    if (2 * i + 2 <= data.size()) putU16(&data[2 * i], v);
  }
};

class DeviceModel {
 public:
  virtual ~DeviceModel() = default;

  // Builds the answer to one request whose checksum was good and whose head
  // is known (answerLength(request.head) != 0). `out` arrives zeroed.
  // Returns false when the device gives no answer at all.
  // A model shared by several simulators is called from several threads, so
  // implementations guard their own state.
  virtual bool answer(const Request& request, AnswerContent& out) = 0;

  // Fills only the data area of the answer to `request` (status words,
  // block, spectrum, scope pairs), for an answer whose pair the simulator
  // replaces itself (an error-word fault): the request is not carried out.
  // `out` arrives zeroed; the default leaves the data area zero.
  virtual void fillAnswerData(const Request& request, AnswerContent& out) {
    (void)request;
    (void)out;
  }
};

}  // namespace devsim
