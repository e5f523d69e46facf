#pragma once
// The simulated device's boot loader.
//
// The device runs its boot loader after the console's "boot N" (it then
// waits for the program until told to leave with EXIT) or after being switched off
// and on (powerCycle: it waits a short window for the program's first SYNC,
// then starts its firmware). While the boot loader runs it takes every byte
// of the line, before the console and the telegrams.
//
// Frames (both directions; multi-byte fields little-endian):
//   B5  kind ('Q' request, 'A' answer)  command  sequence  length(2)  payload  CRC(2)
// The CRC is CRC-16/CCITT-FALSE (0x1021, start 0xFFFF) over command ..
// end of payload. A request with a bad CRC or length gets no answer. An
// answer repeats the request's command and sequence; its payload is a
// status byte and the data. Erase and format send interim answers (status
// 0xFF, percent) before the final one.
//
//   SYNC 01        -> status                  always answered (also without a session)
//   ENTER 02 t     -> status, arch            session with target t (0 main, 1 panel)
//   TYPE 03 w      -> status, type            w must be 1
//   BAUD 04 i      -> status                  i in 8..11
//   ERASE 05       -> interim.., status       the target's flash becomes blank
//   BLANK 06       -> status                  4 when not blank
//   PROG_START 07 size:u32                    3 when larger than the flash, 4 when not blank
//   PROG_DATA 08 offset:u32 data..            6 when offset is not where the last block ended
//   PROG_END 09 crc32:u32                     6 when incomplete, 5 when the CRC differs
//   VERIFY 0A size:u32 crc32:u32              5 when the flash differs
//   FORMAT 0B      -> interim.., status       the device's file system is emptied
//   EXIT 0C reset image                       the firmware starts; reset 1: by a full
//                                             restart (a TCP link is dropped after the answer)
// A firmware image names its version with the text "FWVERSION=" followed by
// the version ("V2.0.1"); once such an image has been programmed into a
// target, the device reports that version (setProgramHandler).
// Statuses: 0 ok, 1 bad request, 2 no session, 3 bad argument, 4 not
// blank, 5 mismatch, 6 out of sequence. The image checksum is CRC-32
// (IEEE 802.3).
//
// Every member is thread-safe. The handlers are never called with a lock of
// the boot loader held.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devsim {

struct BootSettings {
  int arch = 3;                           // reported by ENTER 0
  int panelArch = 2;                      // reported by ENTER 1
  uint8_t type = 0xFE;                    // reported by TYPE 1
  bool panel = true;                      // ENTER 1 is refused (3) without a panel
  std::size_t flashSize = 4u * 1024u * 1024u;
  int eraseMs = 60;                       // length of an erase and of a format
  int progressMs = 20;                    // interim answers this often
  int windowMs = 5000;                    // after a power cycle: wait for the first SYNC
};

enum class BootFaultKind {
  Status,   // answer with status ARG; the request is not carried out
  Silence,  // no answer; the request is not carried out
  BadCrc,   // the answer's CRC is damaged; the request is carried out
};

struct BootFault {
  BootFaultKind kind = BootFaultKind::Status;
  int arg = 0;
  uint8_t command = 0;  // the request it is bound to; 0: the next request
};

// One request the boot loader took.
struct BootRecord {
  uint8_t command = 0;
  std::vector<uint8_t> payload;  // without PROG_DATA's data (its offset only)
  int status = -1;               // final status sent (-1: none)
};

class BootLoader {
 public:
  using Clock = std::chrono::steady_clock;

  BootLoader();
  ~BootLoader();
  BootLoader(const BootLoader&) = delete;
  BootLoader& operator=(const BootLoader&) = delete;

  void setSettings(const BootSettings& s);
  BootSettings settings() const;

  // --- Mode.
  bool active() const;
  // The console's "boot N": the boot loader runs until EXIT or a power
  // cycle.
  void enter(int target);
  // Switched off and on: the boot loader runs and waits windowMs for the
  // first SYNC; then the firmware starts. Calls the restart handler.
  void powerCycle();
  // The firmware starts now.
  void leave();
  // Called when the device's firmware starts anew (powerCycle, EXIT, a
  // window that ran out): the console and the telegram side start from
  // their beginning.
  void setRestartHandler(std::function<void()> handler);
  // Called after a FORMAT emptied the file system.
  void setFormatHandler(std::function<void()> handler);
  // Called with the target and the image after PROG_END has taken a whole
  // image whose CRC matched.
  void setProgramHandler(std::function<void(int target, const std::vector<uint8_t>& image)> handler);
  // Called when the mode or the settings changed from outside the serving
  // thread, so that the serving thread looks at the boot loader again.
  void setWakeHandler(std::function<void()> handler);

  // --- Faults (count >= 1).
  void injectFault(const BootFault& fault, int count = 1);
  void clearFaults();

  // --- What happened.
  std::vector<BootRecord> journal() const;
  void clearJournal();
  uint64_t commandCount() const;
  bool waitForCommands(uint64_t count, int timeoutMs) const;
  // The flash content of a target (empty: blank).
  std::vector<uint8_t> flash(int target) const;
  void setFlash(int target, const std::vector<uint8_t>& content);
  int session() const;    // the target of the open session, -1 none
  int baudIndex() const;  // the last BAUD (8 at the start)
  int exitCount() const;
  bool lastExitReset() const;
  bool lastExitImage() const;
  int formatCount() const;

  // --- The serving thread.
  void linkChanged();  // a new connection or a hang-up: partial input and pending answers are dropped
  // Takes every byte while the boot loader runs; returns how many it took.
  std::size_t input(const uint8_t* bytes, std::size_t n, Clock::time_point now);
  struct Output {
    std::vector<uint8_t> bytes;
    std::vector<std::string> log;  // lines for the simulator's log
    bool drop = false;             // drop the link after writing (a full restart)
  };
  Output take(Clock::time_point now);
  int msUntilDue(Clock::time_point now) const;  // -1: nothing waits

  // The version an image names: up to 8 printable characters after the
  // first "FWVERSION="; empty when it names none.
  static std::string imageVersion(const std::vector<uint8_t>& image);

  // CRCs of the wire, for tests that build frames by hand.
  static uint16_t crc16(const uint8_t* data, std::size_t n);
  static uint32_t crc32(const uint8_t* data, std::size_t n);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Control lines of the devsim program: "power-cycle" (the device is
// switched off and on: its boot loader waits its window for the program)
// and "boot-leave" (the boot loader starts the firmware now).
bool isBootControl(const std::string& verb);
bool applyBootControl(BootLoader& boot, const std::string& verb, std::string* error = nullptr);
// The usage lines of these control lines.
const char* bootControlUsage();

}  // namespace devsim
