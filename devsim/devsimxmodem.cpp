/*
 * Runs one side of an XMODEM transfer as a state machine with no I/O of its own. input() passes
 * the program's bytes to receiverByte or senderByte by role, poll() acts on time (idle time-out,
 * start requests, broken packets), and replies collect in out_ until takeOutput() drains them.
 * startReceive or startSend must come first; each resets every field, then sets the mode from the
 * settings and the faults. finish() records the outcome and reason and drops to Idle, after which
 * input takes nothing and poll does nothing. Block faults are spent once through spent_, while
 * transfer-wide faults are read with hasFault and faultArg.
 */
#include "devsimxmodem.h"

#include <algorithm>
#include <climits>

namespace devsim {

namespace {

constexpr uint8_t kSoh = 0x01, kEot = 0x04, kAck = 0x06, kNak = 0x15, kCan = 0x18, kCrcReq = 'C';

// The sum modulo 256: bytes 0xFF and 0x02 add to 0x101 and give 0x01.
uint8_t sum8(const uint8_t* p, std::size_t n) {
  unsigned s = 0;
  for (std::size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<uint8_t>(s & 0xFFu);
}

// Clamps to 0..INT_MAX, so a deadline already past reads 0.
int msLeft(XmodemPeer::Clock::time_point due, XmodemPeer::Clock::time_point now) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count();
  if (ms <= 0) return 0;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

// MSB-first CRC with initial 0 and no final XOR: each byte is XORed into the high 8 bits, then
// shifted 8 times; for the ASCII digits "123456789" it gives 0x31C3.
uint16_t XmodemPeer::crc16(const uint8_t* p, std::size_t n) {
  unsigned crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= static_cast<unsigned>(p[i]) << 8;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
  }
  return static_cast<uint16_t>(crc & 0xFFFFu);
}

const char* xmodemFaultName(XmodemFaultKind kind) {
  switch (kind) {
    case XmodemFaultKind::None: return "none";
    case XmodemFaultKind::NakBlock: return "xm-nak-block";
    case XmodemFaultKind::NakEot: return "xm-nak-eot";
    case XmodemFaultKind::Cancel: return "xm-cancel";
    case XmodemFaultKind::Repeat: return "xm-repeat";
    case XmodemFaultKind::Skip: return "xm-skip";
    case XmodemFaultKind::BadCheck: return "xm-bad-check";
    case XmodemFaultKind::Silent: return "xm-silent";
    case XmodemFaultKind::Stall: return "xm-stall";
    case XmodemFaultKind::NakStart: return "xm-nak-start";
    case XmodemFaultKind::BlockSize: return "xm-block";
    case XmodemFaultKind::IgnoreCrc: return "xm-ignore-c";
  }
  // Reached only for a value outside the named cases.
  return "?";
}

bool XmodemPeer::takeFault(XmodemFaultKind kind, uint32_t block) {
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    // Needs both the kind and the block to match; each entry fires at most once, so two equal
    // entries fire twice.
    if (!spent_[i] && faults_[i].kind == kind && faults_[i].arg == block) {
      spent_[i] = true;
      return true;
    }
  }
  return false;
}

bool XmodemPeer::hasFault(XmodemFaultKind kind) const {
  // Ignores spent_, so kind-wide faults stay in force for the whole transfer.
  return std::any_of(faults_.begin(), faults_.end(), [kind](const XmodemFault& f) { return f.kind == kind; });
}

// The first entry of the kind wins; 0 when none is listed.
uint32_t XmodemPeer::faultArg(XmodemFaultKind kind) const {
  for (const XmodemFault& f : faults_)
    if (f.kind == kind) return f.arg;
  return 0;
}

void XmodemPeer::finish(Outcome outcome, const std::string& why) {
  outcome_ = outcome;
  reason_ = why;
  state_ = State::Idle;
}

void XmodemPeer::cancel(const std::string& why) {
  // The two CANs are queued before finish(), so takeOutput() still delivers them after the
  // transfer ended.
  send(kCan);
  send(kCan);
  finish(Outcome::Cancelled, why);
}

void XmodemPeer::abandon() {
  if (running()) finish(Outcome::Failed, "link lost");
}

void XmodemPeer::startReceive(const Settings& settings, const std::vector<XmodemFault>& faults,
                              Clock::time_point now) {
  *this = XmodemPeer();
  settings_ = settings;
  faults_ = faults;
  spent_.assign(faults_.size(), false);
  role_ = Role::Receiver;
  outcome_ = Outcome::Running;
  blockSize_ = hasFault(XmodemFaultKind::BlockSize) ? static_cast<int>(faultArg(XmodemFaultKind::BlockSize))
                                                    : settings.blockSize;
  // Under NakStart the receiver asks with NAK and then expects packets with the 1-byte sum.
  crc_ = !hasFault(XmodemFaultKind::NakStart);
  state_ = hasFault(XmodemFaultKind::Silent) ? State::Silent : State::WaitStart;
  lastHeard_ = now;
  // The first start request waits one full interval, like every later one.
  nextStart_ = now + std::chrono::milliseconds(settings.startIntervalMs);
}

void XmodemPeer::startSend(const Settings& settings, const std::vector<uint8_t>& data,
                           const std::vector<XmodemFault>& faults, Clock::time_point now) {
  *this = XmodemPeer();
  settings_ = settings;
  faults_ = faults;
  spent_.assign(faults_.size(), false);
  role_ = Role::Sender;
  outcome_ = Outcome::Running;
  blockSize_ = hasFault(XmodemFaultKind::BlockSize) ? static_cast<int>(faultArg(XmodemFaultKind::BlockSize))
                                                    : settings.blockSize;
  // A block size of 0 or less from a fault falls back to 128.
  if (blockSize_ <= 0) blockSize_ = 128;
  data_ = data;
  // Rounds up: 300 bytes in 128-byte blocks gives 3. Empty data gives 0, so the first start
  // request gets EOT at once.
  blockCount_ = static_cast<uint32_t>((data.size() + static_cast<std::size_t>(blockSize_) - 1) /
                                      static_cast<std::size_t>(blockSize_));
  state_ = hasFault(XmodemFaultKind::Silent) ? State::Silent : State::WaitStart;
  lastHeard_ = now;
}

std::size_t XmodemPeer::input(const uint8_t* bytes, std::size_t n, Clock::time_point now) {
  std::size_t i = 0;
  // Stops at the first byte after the transfer ends, leaving the rest unread.
  for (; i < n && running(); ++i) {
    lastHeard_ = now;
    if (role_ == Role::Receiver)
      receiverByte(bytes[i], now);
    else
      senderByte(bytes[i], now);
  }
  return i;
}

void XmodemPeer::poll(Clock::time_point now) {
  if (!running()) return;
  // The idle time-out is checked first and ends either role.
  if (now - lastHeard_ >= std::chrono::milliseconds(settings_.idleTimeoutMs)) {
    finish(Outcome::Failed, "nothing heard from the program");
    return;
  }
  if (role_ != Role::Receiver) return;
  if (state_ == State::WaitStart && now >= nextStart_) {
    // A request is counted when sent, so with startTries 60, sixty requests go out and the 61st
    // due time fails.
    if (starts_ >= settings_.startTries) {
      finish(Outcome::Failed, "no sender");
      return;
    }
    send(crc_ ? kCrcReq : kNak);
    ++starts_;
    nextStart_ = now + std::chrono::milliseconds(settings_.startIntervalMs);
  } else if (state_ == State::Packet && now - lastByte_ >= std::chrono::milliseconds(settings_.packetGapMs)) {
    // A packet broken off: ask for it again.
    packet_.clear();
    send(kNak);
    ++naks_;
    state_ = State::WaitHeader;
  }
}

int XmodemPeer::msUntilDue(Clock::time_point now) const {
  if (!running()) return -1;
  int due = msLeft(lastHeard_ + std::chrono::milliseconds(settings_.idleTimeoutMs), now);
  // The sender has only the idle deadline; the receiver also waits for its next start request or
  // the packet gap.
  if (role_ == Role::Receiver && state_ == State::WaitStart) due = std::min(due, msLeft(nextStart_, now));
  if (role_ == Role::Receiver && state_ == State::Packet)
    due = std::min(due, msLeft(lastByte_ + std::chrono::milliseconds(settings_.packetGapMs), now));
  return due;
}

std::vector<uint8_t> XmodemPeer::takeOutput() {
  std::vector<uint8_t> out;
  // Swapping leaves out_ empty for the next replies.
  out.swap(out_);
  return out;
}

// --- Receiver -----------------------------------------------------------------

void XmodemPeer::receiverByte(uint8_t b, Clock::time_point now) {
  switch (state_) {
    // Silent sends no start requests, since poll only sends them in WaitStart; only CAN or the
    // idle time-out ends it.
    case State::Silent:
      if (b == kCan) finish(Outcome::Cancelled, "CAN from the program");
      return;
    case State::WaitStart:
    case State::WaitHeader:
      // WaitStart is handled like WaitHeader, so the first SOH also stops the start requests.
      // Other bytes between packets are ignored.
      if (b == kSoh) {
        packet_.assign(1, b);
        lastByte_ = now;
        state_ = State::Packet;
      } else if (b == kEot) {
        ++eots_;
        // eotNaked_ limits the NAK to the first EOT; the sender's next EOT is ACKed.
        if (hasFault(XmodemFaultKind::NakEot) && !eotNaked_) {
          eotNaked_ = true;
          send(kNak);
          ++naks_;
        } else {
          send(kAck);
          finish(Outcome::Done, "EOT");
        }
      } else if (b == kCan) {
        finish(Outcome::Cancelled, "CAN from the program");
      }
      return;
    case State::Packet:
      packet_.push_back(b);
      lastByte_ = now;
      // SOH, number, complement, data, then 2 CRC bytes or 1 sum byte: 133 bytes for 128 with CRC,
      // 132 with the sum.
      if (packet_.size() == static_cast<std::size_t>(blockSize_) + (crc_ ? 5u : 4u)) packetDone();
      return;
    default:
      return;
  }
}

void XmodemPeer::packetDone() {
  // Set first so every return below waits for the next header.
  state_ = State::WaitHeader;
  const uint8_t number = packet_[1];
  const uint8_t* data = packet_.data() + 3;
  const std::size_t n = static_cast<std::size_t>(blockSize_);
  bool good = packet_[2] == static_cast<uint8_t>(~number);
  if (crc_)
    good = good && ((static_cast<unsigned>(data[n]) << 8) | data[n + 1]) == crc16(data, n);
  else
    good = good && data[n] == sum8(data, n);
  if (!good) {
    send(kNak);
    ++naks_;
    return;
  }
  // Wire numbers wrap: expected block 257 matches wire number 1.
  if (number == static_cast<uint8_t>(expected_ & 0xFFu)) {
    // Receiver faults are keyed by the transfer index and are checked only for a good block in
    // sequence. After NakBlock, expected_ stays, so the resent block is accepted.
    if (takeFault(XmodemFaultKind::Cancel, expected_)) {
      cancel("fault: cancel at block " + std::to_string(expected_));
      return;
    }
    if (takeFault(XmodemFaultKind::NakBlock, expected_)) {
      send(kNak);
      ++naks_;
      return;
    }
    received_.insert(received_.end(), data, data + n);
    ++expected_;
    ++blocks_;
    send(kAck);
    return;
  }
  // The previous wire number is ACKed without keeping its data twice; before block 2 there is no
  // previous block.
  if (expected_ > 1 && number == static_cast<uint8_t>((expected_ - 1) & 0xFFu)) {
    send(kAck);  // a repeat of the last block: already kept
    return;
  }
  cancel("block " + std::to_string(number) + " out of sequence");
  // Overwrites the Cancelled set by cancel(); the reason is kept.
  outcome_ = Outcome::Failed;
}

// --- Sender -------------------------------------------------------------------

std::vector<uint8_t> XmodemPeer::packet(uint32_t index, uint8_t wireNumber) const {
  // Blocks count from 1, so block 3 of 300 bytes in 128-byte blocks starts at 256, copies 44 bytes
  // and leaves 84 zeros; a block past the data is all zeros.
  const std::size_t n = static_cast<std::size_t>(blockSize_);
  std::vector<uint8_t> p(3 + n, 0);
  p[0] = kSoh;
  p[1] = wireNumber;
  p[2] = static_cast<uint8_t>(~wireNumber);
  const std::size_t from = static_cast<std::size_t>(index - 1) * n;
  if (from < data_.size()) {
    const std::size_t len = std::min(n, data_.size() - from);
    std::copy(data_.begin() + static_cast<std::ptrdiff_t>(from),
              data_.begin() + static_cast<std::ptrdiff_t>(from + len), p.begin() + 3);
  }
  // crc_ was chosen by the receiver's start byte in senderByte.
  if (crc_) {
    uint16_t c = crc16(p.data() + 3, n);
    p.push_back(static_cast<uint8_t>(c >> 8));
    p.push_back(static_cast<uint8_t>(c & 0xFF));
  } else {
    p.push_back(sum8(p.data() + 3, n));
  }
  return p;
}

void XmodemPeer::sendBlock(uint32_t index, Clock::time_point now) {
  (void)now;
  // A block past the last one means the data is done, so EOT goes out instead.
  if (index > blockCount_) {
    send(kEot);
    ++eots_;
    state_ = State::WaitEotAck;
    return;
  }
  // Checked before the packet is built, so no byte of the block goes out.
  if (takeFault(XmodemFaultKind::Cancel, index)) {
    cancel("fault: cancel at block " + std::to_string(index));
    return;
  }
  uint8_t wire = static_cast<uint8_t>(index & 0xFFu);
  // Only the wire number is changed; the data is still block K.
  if (takeFault(XmodemFaultKind::Skip, index)) wire = static_cast<uint8_t>((index + 1) & 0xFFu);
  std::vector<uint8_t> p = packet(index, wire);
  // Flips the last byte, the low CRC byte or the sum. Faults are spent, so a resend after a NAK is
  // correct.
  if (takeFault(XmodemFaultKind::BadCheck, index)) p.back() ^= 0x5A;
  // Set before a stall so CAN or the idle time-out is all that follows.
  current_ = index;
  if (takeFault(XmodemFaultKind::Stall, index)) {
    out_.insert(out_.end(), p.begin(), p.begin() + static_cast<std::ptrdiff_t>(p.size() / 2));
    // Stalled is not handled in senderByte, so only CAN or the idle time-out ends the transfer.
    state_ = State::Stalled;
    return;
  }
  out_.insert(out_.end(), p.begin(), p.end());
  state_ = State::WaitAck;
}

void XmodemPeer::senderByte(uint8_t b, Clock::time_point now) {
  // CAN is checked before the state, so it also ends Silent and Stalled transfers.
  if (b == kCan) {
    finish(Outcome::Cancelled, "CAN from the program");
    return;
  }
  switch (state_) {
    case State::WaitStart:
      if (b == kCrcReq) {
        // The first K "C"s are dropped without a reply; a NAK is never ignored.
        if (hasFault(XmodemFaultKind::IgnoreCrc) && crcIgnored_ < faultArg(XmodemFaultKind::IgnoreCrc)) {
          ++crcIgnored_;
          return;
        }
        crc_ = true;
      } else if (b == kNak) {
        crc_ = false;
      } else {
        return;
      }
      ++starts_;
      // The state becomes WaitAck, so later start bytes are ignored there.
      sendBlock(1, now);
      return;
    case State::WaitAck:
      if (b == kAck) {
        // The ACK of a Repeat copy is counted as well.
        ++blocks_;
        if (takeFault(XmodemFaultKind::Repeat, current_)) {
          // The copy has the right wire number; its ACK finds the fault spent and moves on to the
          // next block.
          std::vector<uint8_t> p = packet(current_, static_cast<uint8_t>(current_ & 0xFFu));
          out_.insert(out_.end(), p.begin(), p.end());
          return;
        }
        sendBlock(current_ + 1, now);
      } else if (b == kNak) {
        ++naks_;
        // The resend is rebuilt from the data, so a spent Skip or BadCheck no longer applies.
        sendBlock(current_, now);
      }
      return;
    case State::WaitEotAck:
      if (b == kAck) {
        finish(Outcome::Done, "EOT acknowledged");
      } else if (b == kNak) {
        ++naks_;
        // EOT is resent on each NAK with no limit but the idle time-out.
        send(kEot);
        ++eots_;
      }
      return;
    default:
      return;
  }
}

}  // namespace devsim
