// The console's faults of a noisy or lossy line, driven through the console
// alone: replies whose text is cut, broken or short of a line, a bit flipped
// in what the device sends, and a bit flipped in the command it received.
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
