/*
 * Implements the device's own frame codec: head words are mapped to a kind and an answer length,
 * requests and answers are packed and unpacked little-endian with the header's put/get helpers,
 * and each direction has its own checksum. A request goes through decodeRequest, which checks its
 * checksum; its head then gives the answer length through answerLength; and encodeAnswer builds
 * the frame, writing the checksum only after every other byte is in place.
 */
#include "devsimframe.h"

#include <algorithm>
#include <cstring>

namespace devsim {

HeadKind headKind(uint16_t head) {
  switch (head) {
    case kHeadStatus:
      return HeadKind::Status;
    case kHeadBlock:
      return HeadKind::Block;
    case kHeadSpectrum0:
    case kHeadSpectrum1:
    case kHeadSpectrum2:
      return HeadKind::Spectrum;
    default:
      break;
  }
  // Scope heads are not in the switch: any head that scopeRing accepts counts as a scope head, and
  // every other head is Unknown.
  if (scopeRing(head) >= 0) return HeadKind::Scope;
  return HeadKind::Unknown;
}

int scopeRing(uint16_t head) {
  // 0x5055, 0x5155, ... 0x5A55: the ring number sits in bits 8-11.
  if ((head & 0xF0FF) != 0x5055) return -1;
  // For 0x5A55 the mask gives 0x5055 and n = 0xA = 10, so the ring is 10. For 0x5B55, n = 11 is
  // not below kScopeRings, so the result is -1.
  int n = (head >> 8) & 0x0F;
  return n < static_cast<int>(kScopeRings) ? n : -1;
}

std::size_t answerLength(uint16_t head) {
  switch (headKind(head)) {
    case HeadKind::Status:
      return kStatusAnswerSize;
    case HeadKind::Block:
      return kBlockAnswerSize;
    case HeadKind::Spectrum:
      return kSpectrumAnswerSize;
    case HeadKind::Scope:
      return kScopeAnswerSize;
    case HeadKind::Unknown:
      break;
  }
  // Reached only for Unknown heads, so 0 means that no answer length is known.
  return 0;
}

uint16_t requestChecksum(uint32_t cmd, uint32_t value) {
  // The four halves add up to at most 4 * 0xFFFF, which fits in 32 bits. For cmd 0x0020000A and
  // value 5 the sum is 0x000A + 0x0020 + 0x0005 + 0 = 0x2F.
  uint32_t sum = (cmd & 0xFFFFu) + (cmd >> 16) + (value & 0xFFFFu) + (value >> 16);
  return static_cast<uint16_t>(sum & 0x7FFFu);
}

void encodeRequest(uint16_t head, uint32_t cmd, uint32_t value, uint8_t* out) {
  putU16(out, head);
  putU16(out + 2, requestChecksum(cmd, value));
  putU32(out + 4, cmd);
  putU32(out + 8, value);
}

bool decodeRequest(const uint8_t* in, Request& out) {
  out.head = getU16(in);
  out.checksum = getU16(in + 2);
  out.cmd = getU32(in + 4);
  out.value = getU32(in + 8);
  // All fields are filled even when the checksum fails, so the caller can still log what arrived.
  return out.checksum == requestChecksum(out.cmd, out.value);
}

uint16_t answerChecksum(const uint8_t* frame, std::size_t length) {
  int32_t sum = 0;  // at most 516 words of +-32768: no overflow
  // Starts at offset 4, so the head and the checksum word itself are left out. The `off + 1 <
  // length` test skips a last odd byte, and each word is added as a signed int16.
  for (std::size_t off = 4; off + 1 < length; off += 2) sum += static_cast<int16_t>(getU16(frame + off));
  // The uint32 cast keeps a negative sum in two's complement before the mask, so a sum of -1 gives
  // 0x7FFF.
  return static_cast<uint16_t>(static_cast<uint32_t>(sum) & 0x7FFFu);
}

bool encodeAnswer(uint16_t head, std::size_t length, uint32_t cmd, uint32_t value, const uint8_t* data,
                  std::size_t dataSize, AnswerFrame& out) {
  // Accepts only even lengths from 12 to 1036; any other length leaves `out` untouched.
  if (length < kAnswerHeaderSize || length > kMaxAnswerSize || (length & 1u) != 0) return false;
  // Zeroing first means data shorter than the area leaves zeros, and the checksum covers those
  // zeros too.
  out.bytes.fill(0);
  out.length = length;
  putU16(out.bytes.data(), head);
  putU32(out.bytes.data() + 4, cmd);
  putU32(out.bytes.data() + 8, value);
  // Data longer than the area is cut at length - 12 bytes.
  std::size_t n = std::min(dataSize, length - kAnswerHeaderSize);
  if (data != nullptr && n > 0) std::memcpy(out.bytes.data() + kAnswerHeaderSize, data, n);
  // Must come after the memcpy, because the checksum covers the data area from offset 4 on.
  putU16(out.bytes.data() + 2, answerChecksum(out.bytes.data(), length));
  return true;
}

bool decodeAnswer(const uint8_t* frame, std::size_t length, Answer& out) {
  if (length < kAnswerHeaderSize) return false;
  out.head = getU16(frame);
  out.checksum = getU16(frame + 2);
  out.cmd = getU32(frame + 4);
  out.value = getU32(frame + 8);
  // A checksum mismatch is only recorded; the result is false only for a frame shorter than 12
  // bytes.
  out.checksumOk = out.checksum == answerChecksum(frame, length);
  return true;
}

// Does no bounds check: the caller must make sure that 12 + 4 i + 4 bytes of the frame exist.
uint32_t answerDataWord(const uint8_t* frame, std::size_t i) { return getU32(frame + kAnswerHeaderSize + 4 * i); }

}  // namespace devsim
