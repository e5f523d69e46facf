#pragma once
// The simulated device's text console.
//
// The device speaks its console instead of telegrams while the console is
// active: after the telegram side switched it on (the echo commands
// 0x00F00001, 0x00F10001, 0x00F20001) or when it was switched on directly
// (setActive, devsim --console). It stays active across closes of the line
// or connection and ends with "byebye", "reset" or "boot".
//
// Input: command lines ending in "\r" (a "\n" after it and other control
// bytes are ignored); a reply goes out only after the whole line came.
// Reply: the text (lines ending "\r\n"), the result field "#" + five digits
// ("#00000" for success), the prompt ">". An empty line gets ">" alone.
//
//   keepalive          "#00000>"
//   baud N             no reply (the device's line speed; nothing changes on
//                      a pseudo-terminal or TCP)
//   xmpack N           XMODEM block size 128..1024 (else result 4)
//   drive X:           current folder X:\ (A:, B:, C:; else 4); with
//                      setCdKeepsDrive the folder "cd" last set on X
//   cd [PATH]          changes folder (3 when missing); replies the current
//                      folder as its first line, "B:\SUB\". With
//                      setCdKeepsDrive a PATH on another drive than the
//                      current one sets that drive's folder only (as DOS
//                      does): the current drive and folder stay, and the
//                      reply shows them
//   dir [PATH]         summary line, then one line per entry at fixed
//                      columns (devsimvfs.h: name 0-11, size 13-20, date
//                      22-31 "MM-dd-yyyy", time 33-40 UTC, "D" at 46, "A"
//                      at 47); "." and ".." below a drive's root; with
//                      setListingBlanks a blank line between the entries
//                      and/or two after the last line, as some devices
//                      answer; with setListingHides the entries of a name
//                      left out
//   del PATH           file or empty folder (2 missing, 5 not empty)
//   copy SRC DST [F]   DST a drive ("A:") keeps SRC's path below the drive,
//                      else a full path (2 when SRC is missing)
//   flush X:           0
//   untar PATH         unpacks a tar file into the current drive's root (2
//                      missing, 6 corrupt) as a strict reader that knows
//                      nothing of tar's extensions: every header an entry
//                      named by its name field, the prefix field joined in
//                      front whenever it is not empty (whatever the magic);
//                      numbers are leading blanks and octal digits up to a
//                      NUL, a blank or the field's end, the rest of the field
//                      unread; checksums over unsigned or signed bytes. A
//                      header with another byte in a number or a number of
//                      blanks alone, a checksum that does not match, or a
//                      file over a folder (or a folder over a file) ends it
//                      with 6, what was unpacked before staying
//   format X: | format *   empties one or every drive; dbstatus then
//                      reports busy for the set number of queries
//   time N             the device clock in seconds since 1970 (UTC)
//   check              "0/2048" (bad/total sectors)
//   dbstatus           "1" while busy after a format, else "0"
//   eraseflash         empties every drive
//   version            "PANEL FW Vx.y.z" (the version at characters 9-14)
//   boot N             "#00000>", then the console ends and the boot loader
//                      runs (setBootHandler; devsimboot.h)
//   byebye | reset     no reply; the console ends (reset drops a TCP link)
//   get PATH           "ready\r\n", then the device sends the file by XMODEM
//                      (2 when missing; with setRefusalNamesPath the line
//                      "no file PATH" before the result field, PATH as the
//                      device resolved it: "C:\CALIB\TCALIB.BIN")
//   put PATH [SIZE [MTIME]]  "ready\r\n", then the device receives by
//                      XMODEM and keeps SIZE bytes (all when not given)
//                      dated MTIME (the device clock when not given); the
//                      empty line that follows the transfer is answered with
//                      the verdict: "#00000>" kept, "#00006>" the transfer
//                      failed or was cancelled
//   anything else      result 4
// Long operations (untar, copy, format) send ACK bytes (0x06) before their
// reply (setLongOperationAcks).
//
// Line noise (setLineNoise): while the console is active each byte it takes
// in (command lines, XMODEM blocks and answers) and each byte it hands out
// (replies, prompts, XMODEM blocks, ACK and NAK) has one bit, chosen at
// random, flipped with probability P. One pseudo-random stream per way,
// seeded from the seed and the way, takes one draw per byte: the same bytes
// after the same setLineNoise get the same flips. Bytes out are hit as they
// leave (take), so a new setting reaches bytes still queued. It sits in the
// console, so a pseudo-terminal and TCP see it alike; telegrams never pass
// through it.
//
// Every member is thread-safe.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "devsimvfs.h"
#include "devsimxmodem.h"

namespace devsim {

class DeviceModel;
class Device;

// The device's own result numbers.
enum ConsoleResult : int {
  kConsoleOk = 0,
  kConsoleNotFound = 2,
  kConsoleNoPath = 3,
  kConsoleBadCommand = 4,
  kConsoleNotEmpty = 5,
  kConsoleCorrupt = 6,
  kConsoleBadSectors = 19,
};

enum class ConsoleFaultKind {
  None,
  Result,      // result ARG, the command is not carried out (no transfer either);
               // with afterRun it is carried out and then answered ARG
  Silence,     // no reply; the command is not carried out (with afterRun: it is)
  Delay,       // the reply goes out ARG ms late
  Trickle,     // the reply goes out one byte every ARG ms
  Malformed,   // the result field without its "#"
  Negative,    // the result field "#-0001"
  NoNumber,    // the result field "#abcde"
  Oversize,    // ARG bytes of text before the result field
  Acks,        // ARG ACK bytes before the reply and after its line ends
  Prefix,      // TEXT before the reply (also before "ready\r\n")
  Disconnect,  // only the first ARG bytes of the reply, then the link is dropped
               // (TCP: closed; pseudo-terminal: nothing more is sent)
  Xmodem,      // an XMODEM fault for the transfer of this command
  Verdict,     // "put": the file arrives but is not kept; the empty line after
               // the transfer is answered with result ARG
  Understate,  // "dir": each file is listed ARG bytes shorter than it is (at least 0)
  Hide,        // "dir": the entries named TEXT (in any case) are left out, as a
               // device whose listing lacks a file it holds
  // The faults of a noisy or lossy line. The text faults work on the reply's
  // text as it would be sent (its last line end added), before the result
  // field; the command is carried out and the result field and the prompt
  // follow as usual. ARG at or beyond the text's length leaves it whole.
  Cut,          // only the first ARG bytes of the text (a cut inside a line
                // leaves that line without its line end)
  Break,        // "\r\n" inserted after the first ARG bytes of the text
  DropLine,     // line ARG of the text (from 0, lines ending "\r\n") left out
  FlipReply,    // bit BIT of byte ARG of the answer flipped; bytes count from
                // the first the device sends for the command (the ACKs of a
                // long operation, the text, the result field and the prompt,
                // or "ready\r\n"); beyond the answer nothing changes
  FlipCommand,  // bit BIT of byte ARG of the command line as received (without
                // its "\r") flipped before the device reads it: the device
                // carries out the changed line and the journal records it;
                // bound by the word of the line as sent; beyond the line
                // nothing changes
  // "put" arriving changed; the device carries out the changed line and the
  // journal records it. Other commands pass unchanged.
  PutLength,    // its SIZE argument arrives as ARG (>= 0; added when missing)
  PutTime,      // its MTIME argument arrives ARG seconds off (ARG may be
                // negative); a put without MTIME is unchanged
};

struct ConsoleFault {
  ConsoleFaultKind kind = ConsoleFaultKind::None;
  int32_t arg = 0;
  int bit = 0;          // FlipReply, FlipCommand: the bit of byte ARG, 0..7
  std::string text;     // Prefix: the text; Hide: the name
  std::string command;  // first word it is bound to; empty: the next command
  int skip = 0;         // commands of that word let through before it applies
  // Result and Silence: the command is carried out first and only its
  // answer fails (a device that formats and then reports a failure, or
  // formats and never answers). Not for "put" and "get".
  bool afterRun = false;
  XmodemFault xmodem;   // Xmodem
};

const char* consoleFaultName(ConsoleFaultKind kind);
// [run+]KIND[:ARG][#WORD[+SKIP]][@WHEN]: kinds result:N, silence, delay:MS, trickle:MS,
// malformed, negative, no-number, oversize:N, acks:N, prefix:TEXT,
// disconnect:N, verdict:N, understate:N, hide:NAME, cut:N, break:N, drop-line:K,
// flip-reply:N[/B], flip-command:N[/B] (B the bit, 0..7, default 0),
// put-length:N, put-time:D (D signed) and
// the XMODEM faults xm-nak-block:K, xm-nak-eot, xm-cancel:K, xm-repeat:K,
// xm-skip:K, xm-bad-check:K, xm-silent, xm-stall:K, xm-nak-start,
// xm-block:N, xm-ignore-c:N. WORD binds the fault
// to commands with that first word (#put), and SKIP lets that many of them
// through first (#put+2: the third "put"); "run+" before result or silence
// carries the command out first (afterRun); WHEN is next (default), N or
// always. count gets 1, N or kFaultAlways.
bool parseConsoleFault(const std::string& text, ConsoleFault& out, int& count, std::string* error = nullptr);
// The usage lines of the console options and control lines.
const char* consoleOptionsUsage();

class Console;
// Console settings of the devsim command line that take a value, by name
// without dashes: console-fault, console-file, panel-version,
// xmodem-start-ms, line-noise P[:SEED] (P a probability, "0.001" or
// "1/1000"; 0 or off ends it; SEED default 1), listing-blanks
// between|after|both|off, cd-drive select|keep (keep: setCdKeepsDrive),
// refusal-text plain|named (named: setRefusalNamesPath), listing-hides
// NAME|off (setListingHides).
bool isConsoleOption(const std::string& name);
bool applyConsoleOption(Console& console, const std::string& name, const std::string& arg,
                        std::string* error = nullptr);
// Control lines: "console on|off", "console-fault FAULT", "console-clear",
// "console-stale TEXT", "line-noise P[:SEED]", "listing-blanks MODE",
// "cd-drive MODE", "refusal-text MODE", "listing-hides NAME".
bool isConsoleControl(const std::string& verb);
bool applyConsoleControl(Console& console, const std::string& verb, const std::string& arg,
                         std::string* error = nullptr);

// One command the console took, for tests and the log.
struct ConsoleRecord {
  std::string line;          // without its line end
  int result = -1;           // result field sent (-1: none)
  std::size_t replyBytes = 0;
  std::string fault;         // name of the fault applied, or ""
  std::string transfer;      // "put"/"get" outcome: "done", "cancelled", "failed"; "" otherwise
};

// Blank lines in every "dir" reply: none, one between two entries, two
// after the last line, or both.
enum class ListingBlanks { Off, Between, After, Both };

// The line noise's setting and the bytes that passed since it was set (the
// bytes counted with the noise off too).
struct LineNoise {
  double p = 0;  // 0: off
  uint64_t seed = 0;
  uint64_t receivedBytes = 0, receivedFlips = 0;  // into the console
  uint64_t sentBytes = 0, sentFlips = 0;          // out of it
};

class Console {
 public:
  using Clock = std::chrono::steady_clock;

  // With a Device model the console follows its echo mode.
  explicit Console(std::shared_ptr<DeviceModel> model = nullptr);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Mode.
  bool active() const;
  // On: active until "byebye", "reset" or "boot". Off: the console ends (the
  // device's echo mode too).
  void setActive(bool on);

  // --- Faults (count >= 1 or kFaultAlways).
  void injectFault(const ConsoleFault& fault, int count = 1);
  void clearFaults();
  std::size_t pendingFaults() const;
  // Sends bytes now, unasked (stale input the program must not take for a reply).
  void sendUnsolicited(const std::string& bytes);

  // --- Settings.
  void setPanelVersion(const std::string& version);  // 6 characters, "V1.0.0"
  void setXmodemSettings(const XmodemPeer::Settings& settings);  // block size is "xmpack"'s
  XmodemPeer::Settings xmodemSettings() const;
  void setLongOperationAcks(int count);  // ACK bytes before the reply of untar, copy, format (default 2)
  void setDbstatusBusy(int queries);     // "1" answers after each format (default 2)
  // p in 0..1 (clamped; 0 off). Restarts both streams and the counters.
  void setLineNoise(double p, uint64_t seed = 1);
  LineNoise lineNoise() const;
  void setListingBlanks(ListingBlanks blanks);
  // A device whose "cd" selects no drive: each drive keeps a folder of its
  // own, "cd" to a path on another drive sets that one's, and only
  // "drive X:" selects a drive (at its folder). Off (the default): "cd"
  // goes wherever its path is, drive included, and "drive X:" to X:\.
  void setCdKeepsDrive(bool keep);
  // A device that names the file in its refusal of a "get": "no file
  // C:\CALIB\TCALIB.BIN" before the result field 2 (the path as it
  // resolved the line it received). Off (the default): the result field
  // alone.
  void setRefusalNamesPath(bool named);
  // A device whose every listing leaves out the entries of that name (in
  // any case), as the fault Hide does for one listing, beside the faults
  // (a "dir" that takes a Hide fault leaves out the fault's name). Empty
  // (the default): none.
  void setListingHides(const std::string& name);
  // Called with N when "boot N" has been carried out (the console has ended;
  // its answer may still be queued). Called with the console's lock held:
  // the handler must not call the console.
  void setBootHandler(std::function<void(int target)> handler);
  // Asked, once a "put" or "get" has been answered with "ready" and before
  // the device sends the first byte of its transfer, whether it may begin;
  // while the answer is false the device holds the transfer (the program
  // waits as for a slow device) and asks again every few milliseconds.
  // Tests: to look at what the program shows of a send before it goes on.
  // Called with the console's lock held: the gate must not call the
  // console. Null: every transfer begins at once.
  void setTransferGate(std::function<bool(const std::string& path)> gate);

  // --- The file system.
  std::optional<std::vector<uint8_t>> readFile(const std::string& path) const;
  std::optional<int64_t> fileTime(const std::string& path) const;
  bool writeFile(const std::string& path, const std::vector<uint8_t>& data, int64_t mtime);
  bool removeFile(const std::string& path);
  // Empties drive X (files and folders); '*' every drive.
  void format(char drive);
  std::vector<std::string> dirLines(const std::string& dir) const;
  std::vector<std::string> files() const;

  // --- What happened.
  std::vector<ConsoleRecord> journal() const;
  void clearJournal();
  uint64_t commandCount() const;
  bool waitForCommands(uint64_t count, int timeoutMs) const;
  std::string currentDir() const;  // "B:\" or "B:\SUB"
  int blockSize() const;           // the last "xmpack"
  unsigned long baud() const;      // the last "baud N" (0: none)
  // The last transfer (its peer's counters).
  int lastTransferBlocks() const;
  int lastTransferNaks() const;
  int lastTransferEots() const;
  int lastTransferStarts() const;
  bool lastTransferCrc() const;

  // --- The serving thread.
  void linkChanged();  // a new connection or a line hang-up: partial input and a transfer are dropped
  // Takes bytes while the console is active (or a transfer runs); returns
  // how many it took (the rest, after "byebye", belongs to the telegrams).
  std::size_t input(const uint8_t* bytes, std::size_t n, Clock::time_point now);
  struct Output {
    std::vector<uint8_t> bytes;
    bool drop = false;              // drop the link after writing
    std::vector<std::string> log;   // lines for the simulator's log
  };
  Output take(Clock::time_point now);
  int msUntilDue(Clock::time_point now) const;  // -1: nothing waits

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace devsim
