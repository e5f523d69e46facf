#pragma once
// The device's end of one XMODEM transfer on its console, run after the
// console answered "put" (the device receives) or "get" (the device sends)
// with "ready\r\n".
//
// The variant the device speaks: header SOH for every block size (the
// console's "xmpack", 128 by default), block number from 1 modulo 256 and its
// complement, the data (the last block filled up with 0x00), then CRC-16
// (polynomial 0x1021, initial 0, high byte first) when the receiver asked
// with "C", or the 8-bit sum when it asked with NAK.
//
// As receiver the device asks with "C" every start interval until the first
// header comes, ACKs good blocks, NAKs bad ones, ACKs a repeated block, and
// ACKs EOT. As sender it waits for "C" or NAK, sends a block and resends it
// on NAK, then sends EOT until it is acknowledged. CAN from the program ends
// either side. A side that hears nothing for the idle time-out gives up.
//
// Driven by the serving thread: bytes in with input(), time with poll(),
// bytes out with takeOutput(). Not thread-safe (the console guards it).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// Faults of one transfer. "Block K" counts the blocks of the transfer from 1
// (not the wire number, which wraps at 256).
enum class XmodemFaultKind {
  None,
  NakBlock,    // receiver: NAK block K once although it is good
  NakEot,      // receiver: NAK the first EOT
  Cancel,      // either side: CAN CAN in place of block K (sender) or of its answer (receiver)
  Repeat,      // sender: block K is sent a second time after its ACK
  Skip,        // sender: in place of block K the block numbered K + 1 (out of sequence)
  BadCheck,    // sender: block K goes out once with a wrong check value
  Silent,      // either side: never starts (no "C", no answer to "C")
  Stall,       // sender: only the first half of block K, then nothing more
  NakStart,    // receiver: asks with NAK (8-bit sum) instead of "C"
  BlockSize,   // either side: uses block size K for this transfer
  IgnoreCrc,   // sender: ignores the first K "C" requests
};

struct XmodemFault {
  XmodemFaultKind kind = XmodemFaultKind::None;
  uint32_t arg = 0;
};

const char* xmodemFaultName(XmodemFaultKind kind);

class XmodemPeer {
 public:
  using Clock = std::chrono::steady_clock;

  struct Settings {
    int blockSize = 128;
    int startIntervalMs = 1000;  // receiver: between two start requests (also before the first)
    int startTries = 60;         // receiver: start requests before it gives up
    int packetGapMs = 1000;      // receiver: a packet broken off this long is dropped and NAKed
    int idleTimeoutMs = 60000;   // either side: nothing heard this long ends the transfer
  };

  // The CRC of a block's data (CRC-16/XMODEM), also for tests that build
  // blocks by hand.
  static uint16_t crc16(const uint8_t* data, std::size_t n);

  enum class Outcome { Running, Done, Cancelled, Failed };

  // The device receives (program "put").
  void startReceive(const Settings& settings, const std::vector<XmodemFault>& faults, Clock::time_point now);
  // The device sends `data` (program "get").
  void startSend(const Settings& settings, const std::vector<uint8_t>& data, const std::vector<XmodemFault>& faults,
                 Clock::time_point now);
  // Ends a running transfer (the link went away).
  void abandon();

  bool running() const { return outcome_ == Outcome::Running; }
  Outcome outcome() const { return outcome_; }
  // Takes bytes up to the end of the transfer; returns how many it took.
  std::size_t input(const uint8_t* bytes, std::size_t n, Clock::time_point now);
  void poll(Clock::time_point now);
  // Milliseconds until poll() has something to do; -1 when nothing waits.
  int msUntilDue(Clock::time_point now) const;
  std::vector<uint8_t> takeOutput();

  // Receiver: the data of every accepted block (with its padding).
  const std::vector<uint8_t>& received() const { return received_; }
  bool crcMode() const { return crc_; }
  // What happened, for tests and the log: blocks sent or accepted, NAKs
  // sent or received, EOTs seen or sent.
  int blocks() const { return blocks_; }
  int naks() const { return naks_; }
  int eots() const { return eots_; }
  int startRequests() const { return starts_; }
  // Why the transfer ended ("" while running).
  const std::string& reason() const { return reason_; }

 private:
  enum class Role { None, Receiver, Sender };
  enum class State { Idle, WaitStart, WaitHeader, Packet, WaitAck, WaitEotAck, Stalled, Silent };

  // Spends the first unspent fault of that kind for block K; true when found.
  bool takeFault(XmodemFaultKind kind, uint32_t block);
  bool hasFault(XmodemFaultKind kind) const;
  uint32_t faultArg(XmodemFaultKind kind) const;
  void finish(Outcome outcome, const std::string& why);
  void cancel(const std::string& why);
  void send(uint8_t b) { out_.push_back(b); }
  // Receiver.
  void receiverByte(uint8_t b, Clock::time_point now);
  void packetDone();
  // Sender.
  void senderByte(uint8_t b, Clock::time_point now);
  void sendBlock(uint32_t index, Clock::time_point now);
  std::vector<uint8_t> packet(uint32_t index, uint8_t wireNumber) const;

  Settings settings_;
  std::vector<XmodemFault> faults_;
  std::vector<bool> spent_;  // per fault: already used
  Role role_ = Role::None;
  State state_ = State::Idle;
  Outcome outcome_ = Outcome::Done;
  std::string reason_;
  bool crc_ = true;
  int blockSize_ = 128;
  Clock::time_point lastHeard_{};
  Clock::time_point nextStart_{};
  Clock::time_point lastByte_{};  // receiver: last byte of the packet being read
  std::vector<uint8_t> out_;
  // Receiver.
  std::vector<uint8_t> packet_;
  uint32_t expected_ = 1;  // transfer block index expected next
  std::vector<uint8_t> received_;
  bool eotNaked_ = false;
  // Sender.
  std::vector<uint8_t> data_;
  uint32_t blockCount_ = 0;
  uint32_t current_ = 0;  // transfer block index last sent (0: none)
  uint32_t crcIgnored_ = 0;
  int blocks_ = 0, naks_ = 0, eots_ = 0, starts_ = 0;
};

}  // namespace devsim
