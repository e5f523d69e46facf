// One console command is one line: a command text that holds a line end or
// a NUL of its own (a file name out of a package, say) never reaches the
// device, neither through the session's command nor through the link's;
// the line end the session adds is the only one on the wire.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devcon.h"
#include "filesyssession.h"
#include "maint_console.h"
#include "maint_session.h"

using namespace sesstest;

namespace {

std::string sentText(const mainttest::FakeLink& link) {
  const std::vector<std::uint8_t> sent = link.sentBytes();
  return std::string(sent.begin(), sent.end());
}

// Texts that would end the line early; what follows the break would run on
// the device as a command of its own.
const std::vector<QString>& breakingTexts() {
  static const std::vector<QString> texts = {
      QStringLiteral("put B:\\A.TXT 5 1700000000\r\nformat *"),
      QStringLiteral("copy B:\\A.TXT A: 0\rformat *"),
      QStringLiteral("del B:\\X\nformat *"),
      QStringLiteral("dir\r\n"),
      QString::fromLatin1("cd B:\\\0format *", 15),
  };
  return texts;
}

}  // namespace

TEST(ConsoleLines, TheSessionSendsNoCommandHoldingALineEndOrNul) {
  SessionRig rig;
  mainttest::FakeLink* link = mainttest::openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](mainttest::FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("#00000>"); };
  for (const QString& text : breakingTexts()) {
    SCOPED_TRACE(text.toStdString());
    QString reply = QStringLiteral("stale");
    EXPECT_EQ(filesysCommand(*rig.d, text, &reply, QString(), 0, 0, nullptr, nullptr, true), R7ZZP_COM_BAD_COMMAND);
    EXPECT_TRUE(reply.isEmpty());
    EXPECT_EQ(sentText(*link), "");
    // Shown as any failed command is, when asked.
    EXPECT_EQ(rig.takeBoxes(), QStringList{QStringLiteral("4|ST_COMMUNICATION_ERROR|62")});
    EXPECT_EQ(filesysCommand(*rig.d, text, &reply, QString(), 0, 0, nullptr, nullptr, false), R7ZZP_COM_BAD_COMMAND);
    EXPECT_TRUE(rig.takeBoxes().isEmpty());
  }
  // A put whose file name would break the line sends neither the line nor
  // the file, nor the empty line after a transfer.
  const QString local = tempPath("lines.bin");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(100));
  EXPECT_EQ(filesysCommand(*rig.d, QStringLiteral("put B:\\A.TXT\r\nformat * 100 0"), nullptr, local, 100, 100, nullptr,
                           nullptr, false),
            R7ZZP_COM_BAD_COMMAND);
  EXPECT_EQ(sentText(*link), "");
  // The session goes on: the next good command goes out with its one line end.
  EXPECT_EQ(filesysCommand(*rig.d, QStringLiteral("drive A:"), nullptr, QString(), 0, 0, nullptr, nullptr, true), 0);
  EXPECT_EQ(sentText(*link), "drive A:\r\n");
}

TEST(ConsoleLines, TheLinkSendsOnlyCommandsWhoseOnlyBreakIsTheirLineEnd) {
  mainttest::resetMaintenanceModules();
  mainttest::FakeLink* link = mainttest::openFakeLink();
  ASSERT_NE(link, nullptr);
  link->responder = [](mainttest::FakeLink& l, const std::vector<std::uint8_t>&) { l.feed("#00000>"); };
  struct Row {
    std::string line;
    int result;
  } rows[] = {
      {"dir\r\n", 0},
      {"byebye\r", 0},
      {"\r\n", 0},  // the empty line after a transfer
      {"keepalive", 0},
      {"put B:\\A.TXT 5 1700000000\r\nformat *\r\n", R7ZZP_COM_BAD_COMMAND},
      {"dir\n\r", R7ZZP_COM_BAD_COMMAND},
      {"dir\r\r\n", R7ZZP_COM_BAD_COMMAND},
      {std::string("del A\0B\r\n", 9), R7ZZP_COM_BAD_COMMAND},
  };
  for (const Row& r : rows) {
    const std::size_t before = link->sentBytes().size();
    char reply[64] = {};
    EXPECT_EQ(DevCon_Command(r.line.data(), static_cast<std::uint16_t>(r.line.size()), reply, sizeof reply, nullptr, 0,
                             0, 128, nullptr, nullptr, nullptr),
              r.result)
        << r.line;
    const std::size_t sent = link->sentBytes().size() - before;
    EXPECT_EQ(sent, r.result == 0 ? r.line.size() : 0u) << r.line;
  }
  DevCon_LinkClose();
}
