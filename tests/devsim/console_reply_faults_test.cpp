// The console's faults of a noisy or lossy line, driven through the console
// alone: replies whose text is cut, broken or short of a line, a bit flipped
// in what the device sends, and a bit flipped in the command it received;
// a put that arrives with another length or time; listings with blank lines;
// a device whose "cd" selects no drive; a device whose listings leave a
// file out; a device that names the file it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "devsim.h"

using namespace devsim;

namespace {

using Clock = Console::Clock;

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Sends `line` with its "\r" and returns what the console answers (every
// fault here answers at once: nothing is held back for later).
std::string answer(Console& c, const std::string& line, Clock::time_point t) {
  const std::string l = line + "\r";
  EXPECT_EQ(c.input(reinterpret_cast<const uint8_t*>(l.data()), l.size(), t), l.size());
  return text(c.take(t).bytes);
}

ConsoleFault parsed(const std::string& faultText) {
  ConsoleFault f;
  int count = 0;
  std::string err;
  EXPECT_TRUE(parseConsoleFault(faultText, f, count, &err)) << faultText << ": " << err;
  return f;
}

uint16_t crc16(const std::vector<uint8_t>& d) { return XmodemPeer::crc16(d.data(), d.size()); }

// A console on, with the fault queued (none for an empty text).
void arm(Console& c, const std::string& faultText) {
  c.setActive(true);
  if (!faultText.empty()) c.injectFault(parsed(faultText));
}

// Sends `data` to a device that answered "ready" to a put: 128-byte blocks
// with CRC, then EOT; returns the device's answers.
std::string sendByXmodem(Console& c, const std::vector<uint8_t>& data, Clock::time_point t) {
  std::vector<uint8_t> wire;
  for (std::size_t at = 0, n = 1; at < data.size(); at += 128, ++n) {
    std::vector<uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(at),
                               data.begin() + static_cast<std::ptrdiff_t>(std::min(at + 128, data.size())));
    block.resize(128, 0);
    wire.push_back(0x01);
    wire.push_back(static_cast<uint8_t>(n));
    wire.push_back(static_cast<uint8_t>(~n));
    wire.insert(wire.end(), block.begin(), block.end());
    const uint16_t crc = crc16(block);
    wire.push_back(static_cast<uint8_t>(crc >> 8));
    wire.push_back(static_cast<uint8_t>(crc));
  }
  wire.push_back(0x04);
  EXPECT_EQ(c.input(wire.data(), wire.size(), t), wire.size());
  return text(c.take(t).bytes);
}

// "dir C:\CALIB" of a fresh file system, line by line.
const std::string kSummary = "C:\\CALIB\\  1 file(s)  512 bytes\r\n";                 // bytes 0-32
const std::string kDot = ".                   0 01-01-2020 00:00:00     D \r\n";        // 33-82
const std::string kDotDot = "..                  0 01-01-2020 00:00:00     D \r\n";     // 83-132
const std::string kCalib = "TCALIB.BIN        512 01-01-2020 00:00:00      A\r\n";      // 133-182
const std::string kListing = kSummary + kDot + kDotDot + kCalib;
const std::string kOk = "#00000>";

std::string withByte(std::string s, std::size_t i, char c) {
  s.at(i) = c;
  return s;
}

}  // namespace

TEST(ConsoleLineFaults, DirAnswerOfEachFault) {
  struct Row {
    const char* fault;
    std::string answer;
    const char* line;  // as the journal records it
    int result;
  } rows[] = {
      {"", kListing + kOk, "dir C:\\CALIB", 0},
      {"cut:33", kSummary + kOk, "dir C:\\CALIB", 0},
      {"cut:138", kSummary + kDot + kDotDot + "TCALI" + kOk, "dir C:\\CALIB", 0},
      {"cut:0", kOk, "dir C:\\CALIB", 0},
      {"cut:183", kListing + kOk, "dir C:\\CALIB", 0},
      {"break:138", kSummary + kDot + kDotDot + "TCALI\r\nB.BIN        512 01-01-2020 00:00:00      A\r\n" + kOk,
       "dir C:\\CALIB", 0},
      {"break:183", kListing + kOk, "dir C:\\CALIB", 0},
      {"drop-line:3", kSummary + kDot + kDotDot + kOk, "dir C:\\CALIB", 0},
      {"drop-line:0", kDot + kDotDot + kCalib + kOk, "dir C:\\CALIB", 0},
      {"drop-line:4", kListing + kOk, "dir C:\\CALIB", 0},
      // A blank of the listing turned into a NUL, the point of the
      // calibration file's name into 0xAE, a digit of its size and of its
      // date, then the result field, then beyond the answer.
      {"flip-reply:143/5", withByte(kListing + kOk, 143, '\0'), "dir C:\\CALIB", 0},
      {"flip-reply:139/7", withByte(kListing + kOk, 139, '\xAE'), "dir C:\\CALIB", 0},
      {"flip-reply:151", withByte(kListing + kOk, 151, '4'), "dir C:\\CALIB", 0},
      {"flip-reply:164/1", withByte(kListing + kOk, 164, '2'), "dir C:\\CALIB", 0},
      {"flip-reply:188", kListing + "#00001>", "dir C:\\CALIB", 0},
      {"flip-reply:190", kListing + kOk, "dir C:\\CALIB", 0},
      // The command word itself changed: the device knows no "Dir".
      {"flip-command:0/5", "#00004>", "Dir C:\\CALIB", 4},
      {"flip-command:12", kListing + kOk, "dir C:\\CALIB", 0},
  };
  const Clock::time_point t = Clock::now();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    Console c;
    arm(c, r.fault);
    EXPECT_EQ(answer(c, "dir C:\\CALIB", t), r.answer);
    const std::vector<ConsoleRecord> j = c.journal();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].line, r.line);
    EXPECT_EQ(j[0].result, r.result);
    EXPECT_EQ(j[0].fault, std::string(r.fault).substr(0, std::string(r.fault).find(':')));
    // One command took the fault; the next answers whole.
    EXPECT_EQ(answer(c, "dir C:\\CALIB", t), kListing + kOk);
  }
}

TEST(ConsoleLineFaults, OtherAnswers) {
  // A one-line reply gets its line end before it is cut or broken; a flipped
  // byte counts from the ACKs of a long operation or from "ready".
  struct Row {
    const char* fault;
    const char* command;
    std::string answer;
  } rows[] = {
      {"cut:15", "version", "PANEL FW V1.0.0#00000>"},
      {"cut:16", "version", "PANEL FW V1.0.0\r#00000>"},
      {"break:9", "version", "PANEL FW \r\nV1.0.0\r\n#00000>"},
      {"break:15", "version", "PANEL FW V1.0.0\r\n\r\n#00000>"},
      {"drop-line:0", "cd", kOk},
      {"cut:3", "keepalive", kOk},
      {"flip-reply:1/2", "copy C:\\CALIB\\TCALIB.BIN A: 0", "\x06\x02#00000>"},
      {"flip-reply:0", "get C:\\CALIB\\TCALIB.BIN", "seady\r\n"},
  };
  const Clock::time_point t = Clock::now();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    Console c;
    arm(c, r.fault);
    EXPECT_EQ(answer(c, r.command, t), r.answer);
  }
}

TEST(ConsoleLineFaults, FlippedDigitOfAPutIsTheFileTheDeviceKeeps) {
  // "put C:\CALIB\TCALIB.BIN 2000 1600000000": the length at bytes 24-27,
  // the time at 29-38.
  const std::string put = "put C:\\CALIB\\TCALIB.BIN 2000 1600000000";
  struct Row {
    const char* fault;
    std::size_t size;
    int64_t mtime;
    const char* line;
  } rows[] = {
      {"flip-command:27/3#put", 2008, 1600000000, "put C:\\CALIB\\TCALIB.BIN 2008 1600000000"},
      {"flip-command:24/1#put", 0, 1600000000, "put C:\\CALIB\\TCALIB.BIN 0000 1600000000"},
      {"flip-command:30/0#put", 2000, 1700000000, "put C:\\CALIB\\TCALIB.BIN 2000 1700000000"},
      {"flip-command:38#put", 2000, 1600000001, "put C:\\CALIB\\TCALIB.BIN 2000 1600000001"},
  };
  std::vector<uint8_t> data(2000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  const Clock::time_point t = Clock::now();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    Console c;
    arm(c, r.fault);
    EXPECT_EQ(answer(c, "keepalive", t), kOk);  // bound to "put": it waits
    EXPECT_EQ(answer(c, put, t), "ready\r\n");
    EXPECT_EQ(sendByXmodem(c, data, t), std::string(17, '\x06'));
    EXPECT_EQ(answer(c, "", t), kOk);
    std::vector<uint8_t> kept = data;
    kept.resize(r.size, 0);  // beyond the data sent: the zeros that fill its last block
    EXPECT_EQ(c.readFile("C:\\CALIB\\TCALIB.BIN"), kept);
    EXPECT_EQ(c.fileTime("C:\\CALIB\\TCALIB.BIN"), r.mtime);
    const std::vector<ConsoleRecord> j = c.journal();
    ASSERT_EQ(j.size(), 3u);
    EXPECT_EQ(j[0].line, "keepalive");
    EXPECT_EQ(j[1].line, r.line);
    EXPECT_EQ(j[1].fault, "flip-command");
    EXPECT_EQ(j[1].transfer, "done");
  }
}

namespace {

// The calibration put back as the tool sends it, and what the device keeps.
const std::string kPutBack = "put C:\\CALIB\\TCALIB.BIN 2000 1780000000";

struct Kept {
  std::size_t size;
  int64_t mtime;
};

// Puts `data` with `line` and answers the empty line after it; the kept
// file's length and time.
Kept putOnce(Console& c, const std::string& line, const std::vector<uint8_t>& data, Clock::time_point t) {
  EXPECT_EQ(answer(c, line, t), "ready\r\n");
  EXPECT_EQ(sendByXmodem(c, data, t), std::string(data.size() / 128 + (data.size() % 128 != 0) + 1, '\x06'));
  EXPECT_EQ(answer(c, "", t), kOk);
  const auto kept = c.readFile("C:\\CALIB\\TCALIB.BIN");
  const auto mtime = c.fileTime("C:\\CALIB\\TCALIB.BIN");
  if (!kept || !mtime) {
    ADD_FAILURE() << "no file kept";
    return {SIZE_MAX, -1};
  }
  // What is kept is the data sent, then the zeros that fill its last block.
  std::vector<uint8_t> expected = data;
  expected.resize(std::max(data.size(), kept->size()), 0);
  EXPECT_TRUE(std::equal(kept->begin(), kept->end(), expected.begin()));
  return {kept->size(), *mtime};
}

std::vector<uint8_t> calibration() {
  std::vector<uint8_t> data(2000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
  return data;
}

}  // namespace

TEST(ConsolePutFaults, PutArrivesWithAnotherLengthOrTime) {
  // The device's clock is set first, so that a put without MTIME is dated
  // exactly; that command passes a fault bound to "put".
  constexpr int64_t kClock = 1790000000;
  struct Row {
    const char* fault;
    std::string line;
    Kept kept;
    std::string journal;  // the line as the device took it
  } rows[] = {
      {"put-length:0#put", kPutBack, {0, 1780000000}, "put C:\\CALIB\\TCALIB.BIN 0 1780000000"},
      {"put-length:1999#put", kPutBack, {1999, 1780000000}, "put C:\\CALIB\\TCALIB.BIN 1999 1780000000"},
      {"put-length:2040#put", kPutBack, {2040, 1780000000}, "put C:\\CALIB\\TCALIB.BIN 2040 1780000000"},
      {"put-length:100#put", "put C:\\CALIB\\TCALIB.BIN", {100, kClock}, "put C:\\CALIB\\TCALIB.BIN 100"},
      {"put-length:7#put", "put  C:\\CALIB\\TCALIB.BIN  2000  1780000000",
       {7, 1780000000}, "put  C:\\CALIB\\TCALIB.BIN  7  1780000000"},
      {"put-time:1#put", kPutBack, {2000, 1780000001}, "put C:\\CALIB\\TCALIB.BIN 2000 1780000001"},
      {"put-time:-86400#put", kPutBack, {2000, 1779913600}, "put C:\\CALIB\\TCALIB.BIN 2000 1779913600"},
      {"put-time:60#put", "put C:\\CALIB\\TCALIB.BIN 2000", {2000, kClock}, "put C:\\CALIB\\TCALIB.BIN 2000"},
  };
  const std::vector<uint8_t> data = calibration();
  const Clock::time_point t = Clock::now();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    Console c;
    arm(c, r.fault);
    EXPECT_EQ(answer(c, "time " + std::to_string(kClock), t), kOk);
    const Kept k = putOnce(c, r.line, data, t);
    EXPECT_EQ(k.size, r.kept.size);
    EXPECT_EQ(k.mtime, r.kept.mtime);
    // Once: the next put is kept as sent.
    const Kept again = putOnce(c, kPutBack, data, t);
    EXPECT_EQ(again.size, 2000u);
    EXPECT_EQ(again.mtime, 1780000000);
    const std::vector<ConsoleRecord> j = c.journal();
    ASSERT_EQ(j.size(), 5u);
    EXPECT_EQ(j[1].line, r.journal);
    EXPECT_EQ(j[1].fault, std::string(r.fault).substr(0, std::string(r.fault).find(':')));
    EXPECT_EQ(j[1].transfer, "done");
    EXPECT_EQ(j[3].line, kPutBack);
    EXPECT_EQ(j[3].fault, "");
  }
}

TEST(ConsolePutFaults, BoundToTheNthPutOrForACount) {
  struct Row {
    const char* fault;
    Kept kept[3];  // after each of three puts of kPutBack
  } rows[] = {
      {"put-length:0#put+1", {{2000, 1780000000}, {0, 1780000000}, {2000, 1780000000}}},
      {"put-time:-1#put+2", {{2000, 1780000000}, {2000, 1780000000}, {2000, 1779999999}}},
      {"put-length:10#put@2", {{10, 1780000000}, {10, 1780000000}, {2000, 1780000000}}},
      {"put-time:5#put@always", {{2000, 1780000005}, {2000, 1780000005}, {2000, 1780000005}}},
  };
  const std::vector<uint8_t> data = calibration();
  const Clock::time_point t = Clock::now();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.fault);
    Console c;
    c.setActive(true);
    std::string err;
    ASSERT_TRUE(applyConsoleControl(c, "console-fault", r.fault, &err)) << err;  // with its count
    for (const Kept& want : r.kept) {
      // Other commands between the puts leave the fault waiting.
      EXPECT_EQ(answer(c, "dir C:\\CALIB", t).substr(0, 10), "C:\\CALIB\\ ");
      const Kept k = putOnce(c, kPutBack, data, t);
      EXPECT_EQ(k.size, want.size);
      EXPECT_EQ(k.mtime, want.mtime);
    }
  }
}

TEST(ConsolePutFaults, ProgramCancelsAPutTheGateHolds) {
  // The program gives up on a put the device holds back: the bytes after
  // its CANs are command lines again (they once went round for ever).
  Console c;
  arm(c, "");
  c.setTransferGate([](const std::string&) { return false; });
  const Clock::time_point t = Clock::now();
  EXPECT_EQ(answer(c, kPutBack, t), "ready\r\n");
  const std::string cancel = "\x18\x18\x18keepalive\r";
  ASSERT_EQ(c.input(reinterpret_cast<const uint8_t*>(cancel.data()), cancel.size(), t), cancel.size());
  EXPECT_EQ(text(c.take(t).bytes), kOk);
  const std::vector<ConsoleRecord> j = c.journal();
  ASSERT_EQ(j.size(), 2u);
  EXPECT_EQ(j[0].transfer, "cancelled");
  EXPECT_EQ(j[1].line, "keepalive");
  EXPECT_EQ(c.readFile("C:\\CALIB\\TCALIB.BIN")->size(), 512u);
}

TEST(ConsoleListing, BlankLinesBetweenEntriesAndAfterTheLast) {
  const std::string kEmptyA = "A:\\  0 file(s)  0 bytes\r\n";
  struct Row {
    const char* mode;
    const char* dir;
    std::string answer;
  } rows[] = {
      {"off", "dir C:\\CALIB", kListing + kOk},
      {"between", "dir C:\\CALIB", kSummary + kDot + "\r\n" + kDotDot + "\r\n" + kCalib + kOk},
      {"after", "dir C:\\CALIB", kListing + "\r\n\r\n" + kOk},
      {"both", "dir C:\\CALIB", kSummary + kDot + "\r\n" + kDotDot + "\r\n" + kCalib + "\r\n\r\n" + kOk},
      {"between", "dir A:", kEmptyA + kOk},
      {"both", "dir A:", kEmptyA + "\r\n\r\n" + kOk},
  };
  const Clock::time_point t = Clock::now();
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.mode) + " " + r.dir);
    Console c;
    arm(c, "");
    std::string err;
    ASSERT_TRUE(applyConsoleControl(c, "listing-blanks", r.mode, &err)) << err;
    EXPECT_EQ(answer(c, r.dir, t), r.answer);
    // Every listing, not the next one only; other replies keep their lines.
    EXPECT_EQ(answer(c, r.dir, t), r.answer);
    EXPECT_EQ(answer(c, "cd C:\\CALIB", t), "C:\\CALIB\\\r\n" + kOk);
  }
  Console c;
  std::string err;
  EXPECT_FALSE(applyConsoleOption(c, "listing-blanks", "some", &err));
  EXPECT_FALSE(err.empty());
}

// A device whose every listing leaves a file out: beside any fault, the
// file still there for a get; "off" lists it again.
TEST(ConsoleListing, EveryListingLeavesOutTheNameOfADeviceThatHidesIt) {
  const Clock::time_point t = Clock::now();
  Console c;
  arm(c, "");
  std::string err;
  ASSERT_TRUE(applyConsoleControl(c, "listing-hides", "tcalib.bin", &err)) << err;
  const std::string without = "C:\\CALIB\\  0 file(s)  0 bytes\r\n" + kDot + kDotDot + kOk;
  EXPECT_EQ(answer(c, "dir C:\\CALIB", t), without);
  EXPECT_EQ(answer(c, "cd C:\\CALIB", t), "C:\\CALIB\\\r\n" + kOk);
  c.injectFault(parsed("prefix:X#dir"));
  EXPECT_EQ(answer(c, "dir", t), "X" + without);
  EXPECT_EQ(answer(c, "get C:\\CALIB\\TCALIB.BIN", t), "ready\r\n");
  c.linkChanged();
  ASSERT_TRUE(applyConsoleOption(c, "listing-hides", "off", &err)) << err;
  EXPECT_EQ(answer(c, "dir C:\\CALIB", t), kListing + kOk);
}

// A device whose "cd" selects no drive, as DOS: a path on another drive
// sets that drive's folder, which "drive" then selects; the current folder
// stays, and the reply shows it. By default "cd" goes to the path's drive.
TEST(ConsoleDrive, CdToAnotherDriveSetsItsFolderOnlyOnADeviceThatKeepsItsDrive) {
  const Clock::time_point t = Clock::now();
  Console c;
  arm(c, "");
  ASSERT_TRUE(c.writeFile("A:\\DATA\\X.BIN", {1}, 1700000000));
  ASSERT_TRUE(c.writeFile("B:\\DATA\\Y.BIN", {2}, 1700000000));
  EXPECT_EQ(answer(c, "cd A:\\DATA", t), "A:\\DATA\\\r\n" + kOk);
  EXPECT_EQ(c.currentDir(), "A:\\DATA");
  std::string err;
  ASSERT_TRUE(applyConsoleControl(c, "cd-drive", "keep", &err)) << err;
  EXPECT_EQ(answer(c, "cd B:\\DATA", t), "A:\\DATA\\\r\n" + kOk);
  EXPECT_EQ(c.currentDir(), "A:\\DATA");
  EXPECT_EQ(answer(c, "cd B:\\NONE", t), "#00003>");
  // On its own drive it goes where it is told.
  EXPECT_EQ(answer(c, "cd A:\\", t), "A:\\\r\n" + kOk);
  EXPECT_EQ(answer(c, "drive B:", t), kOk);
  EXPECT_EQ(c.currentDir(), "B:\\DATA");
  EXPECT_EQ(answer(c, "drive A:", t), kOk);
  EXPECT_EQ(c.currentDir(), "A:\\");
  // A folder a format took: the drive's root.
  c.format('B');
  EXPECT_EQ(answer(c, "drive B:", t), kOk);
  EXPECT_EQ(c.currentDir(), "B:\\");
  ASSERT_TRUE(applyConsoleOption(c, "cd-drive", "select", &err)) << err;
  EXPECT_EQ(answer(c, "cd A:\\DATA", t), "A:\\DATA\\\r\n" + kOk);
  EXPECT_EQ(c.currentDir(), "A:\\DATA");
  EXPECT_FALSE(applyConsoleOption(c, "cd-drive", "some", &err));
  EXPECT_FALSE(err.empty());
}

// A device that names the file it refuses: the path as it resolved the line
// it received, so that a get the line changed on its way is refused for the
// changed path, the same way on every get a fault bound to "get" changes.
// By default the result field comes alone.
TEST(ConsoleRefusal, AGetOfAMissingFileIsRefusedForThePathTheDeviceReceived) {
  const Clock::time_point t = Clock::now();
  Console c;
  arm(c, "");
  ASSERT_TRUE(c.removeFile("C:\\CALIB\\TCALIB.BIN"));
  EXPECT_EQ(answer(c, "get C:\\CALIB\\TCALIB.BIN", t), "#00002>");
  std::string err;
  ASSERT_TRUE(applyConsoleControl(c, "refusal-text", "named", &err)) << err;
  EXPECT_EQ(answer(c, "get C:\\CALIB\\TCALIB.BIN", t), "no file C:\\CALIB\\TCALIB.BIN\r\n#00002>");
  EXPECT_EQ(answer(c, "get c:\\calib\\..\\calib/tcalib.bin", t), "no file C:\\calib\\tcalib.bin\r\n#00002>");
  // Bit 0 of byte 20 ('B' of "BIN"), on every get: both arrive as
  // "get C:\CALIB\TCALIB.CIN".
  ConsoleFault f;
  int count = 0;
  ASSERT_TRUE(parseConsoleFault("flip-command:20/0#get@always", f, count, &err)) << err;
  c.injectFault(f, count);
  for (int get = 0; get < 2; ++get)
    EXPECT_EQ(answer(c, "get C:\\CALIB\\TCALIB.BIN", t), "no file C:\\CALIB\\TCALIB.CIN\r\n#00002>");
  c.clearFaults();
  // A file that is there goes as before; a missing folder is refused alike.
  EXPECT_EQ(answer(c, "get C:\\CONFIG\\CONFIG.BIN", t), "ready\r\n");
  c.linkChanged();
  EXPECT_EQ(answer(c, "get C:\\NONE\\X.BIN", t), "no file C:\\NONE\\X.BIN\r\n#00002>");
  ASSERT_TRUE(applyConsoleOption(c, "refusal-text", "plain", &err)) << err;
  EXPECT_EQ(answer(c, "get C:\\CALIB\\TCALIB.BIN", t), "#00002>");
  EXPECT_FALSE(applyConsoleOption(c, "refusal-text", "some", &err));
  EXPECT_FALSE(err.empty());
}
