// The tests' look at the simulated device's log while the device goes on
// writing it: a look must end with what the log held when it began, so that
// a wait for a logged request keeps the event loop (and the server's client
// watchdog) going, and must take every line once whatever the look before
// left half-written.
#include <gtest/gtest.h>

#include <QFile>

#include "prod_header_fixture.h"

using namespace prodtest;

namespace {

QString hexValue(int n) { return QStringLiteral("0x") + QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')).toUpper(); }

QByteArray requestLine(int n) {
  return QStringLiteral(
             "{\"time\":\"2026-01-01T00:00:00.000Z\",\"transport\":\"tcp\",\"event\":\"request\",\"status\":\"ok\","
             "\"head\":\"0x4055\",\"cmd\":\"0x00ABCDEF\",\"value\":\"%1\",\"answer_head\":null,"
             "\"answer_cmd\":null,\"answer_value\":null,\"fault\":\"none\",\"sent\":0}\n")
      .arg(hexValue(n))
      .toLatin1();
}

bool append(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(bytes) == bytes.size();
}

TEST(ControlledDeviceLog, ALookEndsWithWhatTheLogHeldWhenItBeganAndTakesEveryLineOnce) {
  ControlledDevice dev({});
  ASSERT_TRUE(dev.started());
  QByteArray lines;
  for (int i = 0; i < 10000; ++i) lines += requestLine(i);
  ASSERT_TRUE(append(dev.logPath(), lines));

  // A device that logs on while the look reads: every line read is followed
  // by another, the first ten of them split in two.
  int written = 10000;
  QByteArray held;
  dev.afterLineRead = [&] {
    if (written >= 10010) return;
    const QByteArray line = requestLine(written++);
    ASSERT_TRUE(append(dev.logPath(), held + line.left(40)));
    held = line.mid(40);
  };
  EXPECT_EQ(dev.loggedValues("0x00ABCDEF").size(), 10000);
  // The next look takes what came meanwhile, but the line still half written.
  EXPECT_EQ(dev.loggedHeads("0x4055"), written - 1);

  dev.afterLineRead = nullptr;
  ASSERT_TRUE(append(dev.logPath(), held));
  const QStringList all = dev.loggedValues("0x00ABCDEF");
  ASSERT_EQ(all.size(), written);
  for (int i = 0; i < written; ++i) ASSERT_EQ(all[i], hexValue(i));
  EXPECT_TRUE(dev.loggedValues("0x00400008").isEmpty());
}

}  // namespace
