/*
 * Builds and parses the boot loader's frames. encodeRequest lays out the header, the payload and a
 * CRC-16 over the bytes from offset 2 to the end of the payload. takeAnswer scans a receive buffer
 * that the caller keeps across calls, resyncs on the sync byte and erases whatever it consumes.
 * crc32Update lets an image checksum be built in pieces, and crc32 wraps it with the start value
 * and final XOR. putU32 and getU32 write and read the little-endian words the payload fields use.
 */
#include "t4kzzbootwire.h"

#include <algorithm>

namespace t4kzzboot {

// MSB-first with no final XOR, so for n 0 the result is the start value 0xFFFF.
std::uint16_t crc16(const std::uint8_t* data, std::size_t n) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < n; ++i) {
    crc = static_cast<std::uint16_t>(crc ^ (static_cast<std::uint16_t>(data[i]) << 8));
    for (int b = 0; b < 8; ++b)
      crc = (crc & 0x8000u) != 0 ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021u) : static_cast<std::uint16_t>(crc << 1);
  }
  return crc;
}

void crc32Update(std::uint32_t& state, const std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    state ^= data[i];
    // Reflected, LSB-first update. The caller's state carries across calls, so a buffer fed in two
    // pieces gives the same result as one call over the whole.
    for (int b = 0; b < 8; ++b) state = (state & 1u) != 0 ? (state >> 1) ^ 0xEDB88320u : state >> 1;
  }
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t state = 0xFFFFFFFFu;
  crc32Update(state, data, n);
  return state ^ 0xFFFFFFFFu;
}

void putU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t getU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::vector<std::uint8_t> encodeRequest(std::uint8_t cmd, std::uint8_t seq, const std::uint8_t* payload,
                                        std::size_t n) {
  // An oversized payload is cut silently rather than refused: a 1040-byte payload goes out as its
  // first 1032 bytes, with length field 1032.
  n = std::min(n, kMaxPayload);
  std::vector<std::uint8_t> f(kHeaderSize + n + kCrcSize);
  f[0] = kSync;
  f[1] = kKindRequest;
  f[2] = cmd;
  f[3] = seq;
  f[4] = static_cast<std::uint8_t>(n & 0xFFu);
  f[5] = static_cast<std::uint8_t>(n >> 8);
  if (n > 0) std::copy(payload, payload + n, f.begin() + kHeaderSize);
  // Covers cmd, seq, both length bytes and the payload, which is 4 + n bytes from offset 2. Sync
  // and kind lie outside the checksum.
  const std::uint16_t crc = crc16(f.data() + 2, 4 + n);
  f[kHeaderSize + n] = static_cast<std::uint8_t>(crc & 0xFFu);
  f[kHeaderSize + n + 1] = static_cast<std::uint8_t>(crc >> 8);
  return f;
}

ParseResult takeAnswer(std::vector<std::uint8_t>& buf, Answer& out) {
  for (;;) {
    // Up to the next sync byte.
    auto sync = std::find(buf.begin(), buf.end(), kSync);
    // When no sync byte is present, find returns end and the whole buffer is emptied.
    buf.erase(buf.begin(), sync);
    if (buf.size() < kHeaderSize) return ParseResult::NeedMore;
    const std::size_t n = static_cast<std::size_t>(buf[4]) | (static_cast<std::size_t>(buf[5]) << 8);
    const bool kindKnown = buf[1] == kKindAnswer || buf[1] == kKindRequest;
    if (!kindKnown || n > kMaxPayload) {
      // Not a frame start after all.
      buf.erase(buf.begin());
      if (!kindKnown) continue;
      // An unknown kind is treated as noise and the scan goes on, while an oversized length is
      // reported as Damaged so the caller can count it.
      return ParseResult::Damaged;
    }
    if (buf.size() < kHeaderSize + n + kCrcSize) return ParseResult::NeedMore;
    const std::uint16_t want = crc16(buf.data() + 2, 4 + n);
    // Low byte first, the order encodeRequest writes it.
    const std::uint16_t got = static_cast<std::uint16_t>(buf[kHeaderSize + n] | (buf[kHeaderSize + n + 1] << 8));
    if (want != got) {
      buf.erase(buf.begin());
      return ParseResult::Damaged;
    }
    if (buf[1] != kKindAnswer) {
      // A request seen on the line (an echo): not for us.
      buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + n + kCrcSize));
      continue;
    }
    out.cmd = buf[2];
    out.seq = buf[3];
    out.payload.assign(buf.begin() + kHeaderSize, buf.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + n));
    buf.erase(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(kHeaderSize + n + kCrcSize));
    return ParseResult::Frame;
  }
}

}  // namespace t4kzzboot
