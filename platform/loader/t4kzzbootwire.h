#pragma once
// The boot loader's wire protocol, as the library speaks it on the serial
// line or on the TCP connection to the device's port 53249.
//
// Frame (both directions; multi-byte fields little-endian):
//   0      sync byte 0xB5
//   1      kind: 'Q' (0x51) request of the program, 'A' (0x41) answer of the device
//   2      command code
//   3      sequence number (the program counts; an answer repeats its request's)
//   4..5   payload length, at most 1032
//   6..    payload
//   then   CRC-16/CCITT-FALSE (polynomial 0x1021, start 0xFFFF) of bytes 2 up
//          to the end of the payload
//
// An answer's payload starts with a status byte (below); the data follow it.
// During a long request (erase, format) the device sends interim answers
// with status 0xFF and the percent done, then the final answer.
//
// Requests and their answers' data:
//   SYNC                        -      the boot loader is there
//   ENTER       target:u8       arch:u8     session with target's boot loader
//   TYPE        which:u8        type:u8     device type byte (which 1)
//   BAUD        index:u8 (8..11)  -          the device changes speed after its answer
//   ERASE       -                 -          (interim answers)
//   BLANK       -                 -          status NOT_BLANK when not blank
//   PROG_START  size:u32          -          an image of size bytes follows
//   PROG_DATA   offset:u32 data[1..1024]  -  the next block (offset where the last ended)
//   PROG_END    crc32:u32         -          MISMATCH when the image received differs
//   VERIFY      size:u32 crc32:u32  -        MISMATCH when the flash differs
//   FORMAT      -                 -          the flash file system (interim answers)
//   EXIT        reset:u8 image:u8  -         the firmware starts (reset: by a full restart)
// The image checksum is the CRC-32 of IEEE 802.3 (reflected, polynomial
// 0xEDB88320, start and final XOR 0xFFFFFFFF).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace t4kzzboot {

inline constexpr std::uint8_t kSync = 0xB5;
inline constexpr std::uint8_t kKindRequest = 0x51;
inline constexpr std::uint8_t kKindAnswer = 0x41;
inline constexpr std::size_t kHeaderSize = 6;
inline constexpr std::size_t kCrcSize = 2;
inline constexpr std::size_t kMaxPayload = 1032;
inline constexpr std::size_t kBlockSize = 1024;

enum Command : std::uint8_t {
  kCmdSync = 0x01,
  kCmdEnter = 0x02,
  kCmdType = 0x03,
  kCmdBaud = 0x04,
  kCmdErase = 0x05,
  kCmdBlank = 0x06,
  kCmdProgStart = 0x07,
  kCmdProgData = 0x08,
  kCmdProgEnd = 0x09,
  kCmdVerify = 0x0A,
  kCmdFormat = 0x0B,
  kCmdExit = 0x0C,
};

enum Status : std::uint8_t {
  kStatusOk = 0,
  kStatusBadRequest = 1,  // unknown command or wrong payload length
  kStatusNotEntered = 2,  // no session (ENTER first)
  kStatusBadArg = 3,      // argument out of range, image larger than the flash
  kStatusNotBlank = 4,    // flash not blank, or writing where it is not erased
  kStatusMismatch = 5,    // image or flash differs from its checksum
  kStatusSequence = 6,    // a block out of place, or an image that is incomplete
  kStatusProgress = 0xFF, // interim answer: payload[1] = percent done
};

std::uint16_t crc16(const std::uint8_t* data, std::size_t n);
std::uint32_t crc32(const std::uint8_t* data, std::size_t n);
void crc32Update(std::uint32_t& state, const std::uint8_t* data, std::size_t n);  // state starts 0xFFFFFFFF

void putU32(std::uint8_t* p, std::uint32_t v);
std::uint32_t getU32(const std::uint8_t* p);

// A whole request frame.
std::vector<std::uint8_t> encodeRequest(std::uint8_t cmd, std::uint8_t seq, const std::uint8_t* payload,
                                        std::size_t n);

struct Answer {
  std::uint8_t cmd = 0;
  std::uint8_t seq = 0;
  std::vector<std::uint8_t> payload;  // status first
};

enum class ParseResult {
  NeedMore,  // no whole frame yet (bytes before a sync byte were dropped)
  Frame,     // one answer taken from the front of the buffer
  Damaged,   // a frame with a bad checksum or length was dropped
};
// Takes the first answer frame from buf (consumed bytes are erased).
// Request frames and stray bytes are skipped.
ParseResult takeAnswer(std::vector<std::uint8_t>& buf, Answer& out);

}  // namespace t4kzzboot
