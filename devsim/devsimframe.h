#pragma once
// Telegram frames as the device sees them.
//
// The server sends a 12-byte request; the device answers with a frame whose
// length follows from the request's head word (72, 524, 528 or 1036 bytes).
// Everything is little-endian. This codec is the device's own: it is kept
// apart from the server's telegram code on purpose, so that a misreading of
// the frame cannot hide by being shared by both ends.
#include <array>
#include <cstddef>
#include <cstdint>

namespace devsim {

constexpr std::size_t kRequestSize = 12;
constexpr std::size_t kAnswerHeaderSize = 12;  // head, checksum, command word, value
constexpr std::size_t kMaxAnswerSize = 1036;
constexpr std::size_t kMaxDataSize = kMaxAnswerSize - kAnswerHeaderSize;

// Head words the server uses.
constexpr uint16_t kHeadStatus = 0x6055;     // status answer, 72 bytes
constexpr uint16_t kHeadBlock = 0x3055;      // 1 KB block, 1036 bytes
constexpr uint16_t kHeadSpectrum0 = 0x4055;  // spectrum, 524 bytes
constexpr uint16_t kHeadSpectrum1 = 0x4255;
constexpr uint16_t kHeadSpectrum2 = 0x4455;
constexpr uint16_t kHeadScope0 = 0x5055;     // scope ring n: 0x5055 + 0x100 n, 528 bytes
constexpr unsigned kScopeRings = 11;
constexpr unsigned kScopeMaxPairs = 64;      // what a 528-byte answer can hold

constexpr std::size_t kStatusAnswerSize = 72;
constexpr std::size_t kBlockAnswerSize = 1036;
constexpr std::size_t kSpectrumAnswerSize = 524;
constexpr std::size_t kScopeAnswerSize = 528;

// What kind of data area a head word asks for.
enum class HeadKind { Unknown, Status, Block, Spectrum, Scope };

HeadKind headKind(uint16_t head);
// Answer length in bytes for a head word; 0 for a head the device does not know.
std::size_t answerLength(uint16_t head);
// Scope ring index (0..10) of a scope head; -1 for any other head.
int scopeRing(uint16_t head);

// A decoded request.
struct Request {
  uint16_t head = 0;
  uint16_t checksum = 0;  // as received
  uint32_t cmd = 0;       // command word
  uint32_t value = 0;     // value word
};

// Request checksum: the four 16-bit halves of command and value word added,
// masked with 0x7FFF.
uint16_t requestChecksum(uint32_t cmd, uint32_t value);

// Fills 12 bytes; the checksum is computed.
void encodeRequest(uint16_t head, uint32_t cmd, uint32_t value, uint8_t* out);

// Reads 12 bytes. Returns true when the checksum matches.
bool decodeRequest(const uint8_t* in, Request& out);

// Answer checksum of a whole frame of `length` bytes: the signed 16-bit words
// from offset 4 to length - 1 added, masked with 0x7FFF.
uint16_t answerChecksum(const uint8_t* frame, std::size_t length);

// One answer frame ready to go on the wire.
struct AnswerFrame {
  std::array<uint8_t, kMaxAnswerSize> bytes{};
  std::size_t length = 0;
};

// Builds an answer of `length` bytes (12..kMaxAnswerSize, even): head word,
// checksum, command word, value, and the data area (length - 12 bytes taken
// from `data`; missing bytes are zero). Returns false for a bad length.
bool encodeAnswer(uint16_t head, std::size_t length, uint32_t cmd, uint32_t value, const uint8_t* data,
                  std::size_t dataSize, AnswerFrame& out);

// A decoded answer (for raw test clients).
struct Answer {
  uint16_t head = 0;
  uint16_t checksum = 0;
  uint32_t cmd = 0;
  uint32_t value = 0;
  bool checksumOk = false;
};

// Reads the fixed part of an answer of `length` bytes and checks its checksum.
// False when length < 12.
bool decodeAnswer(const uint8_t* frame, std::size_t length, Answer& out);

// Data word i (32-bit at offset 12 + 4 i) of an answer frame.
uint32_t answerDataWord(const uint8_t* frame, std::size_t i);

// Little-endian helpers.
inline void putU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void putU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline uint16_t getU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace devsim
