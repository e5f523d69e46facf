// The demo's data folder as scripts/demo prepares it (scripts/demo-data):
// the settings that point the tool at the simulated device, and the example
// production format file where the tool looks for it, whose rules take the
// demo device's own values and the README's example entries. A second run
// keeps what was changed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegExp>

#include "prodformat.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "testenv.h"

namespace {

const QString kSource = QStringLiteral(T4KVR_SOURCE_DIR);

// Runs scripts/demo-data on the data folder; its exit code.
int prepare(const QString& dataFolder) {
  QProcess p;
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(QStringLiteral("bash"), {kSource + QStringLiteral("/scripts/demo-data"), dataFolder});
  if (!p.waitForStarted(t4kvrtest::scaledWaitMs(10000)) || !p.waitForFinished(t4kvrtest::scaledWaitMs(30000)))
    return -1;
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// What the production keyboard accepts: the whole text matches the
// pattern, and the length rule of the field holds.
bool accepted(const ProdFieldFormatT& rule, const QString& text, bool atLeast = false) {
  QRegExp pattern(rule.pattern, Qt::CaseSensitive, QRegExp::RegExp);
  if (!pattern.isValid() || !pattern.exactMatch(text)) return false;
  return atLeast ? text.size() >= rule.length : text.size() == rule.length;
}

TEST(DemoData, SettingsAndAnExampleProductionFormatFile) {
  // The tests' own data folder: the tool looks for the format file beside
  // the settings file there, as the demo's tool does in build/demo-data.
  const QString data = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
  ASSERT_FALSE(data.isEmpty());
  const QString folder = data + QStringLiteral("/QUORVEX/HMIClient");
  ASSERT_EQ(QFileInfo(settingsFilePath()).absolutePath(), folder);
  const QString settings = folder + QStringLiteral("/t4kvrtool.xml");
  const QString format = folder + QStringLiteral("/t4kzzprod.ini");
  QFile::remove(settings);
  QFile::remove(format);

  ASSERT_EQ(prepare(data), 0);
  EXPECT_EQ(SettingsXml(settings).value(QStringLiteral("link/connMode")).toInt(), 1);
  EXPECT_EQ(SettingsXml(settings).value(QStringLiteral("link/communicationIpAddr")).toString(), "127.0.0.1");

  // Found where the tool looks for it (its own folder holds none here).
  ASSERT_EQ(prodFormatFilePath(QString::fromStdString(t4kvrtest::tempDir()), folder), format);
  EXPECT_EQ(prodFormatFilePath(), format);
  ProdFieldFormatT rules[prodFieldCount];
  ASSERT_TRUE(prodFormatRead(format, rules));
  // The demo device's values (devsim's product code, serial number and
  // MAC address) and the entries the README names.
  EXPECT_TRUE(accepted(rules[prodFieldCode], "DEVSIM00001"));
  EXPECT_TRUE(accepted(rules[prodFieldCode], "T4KVR000042"));
  EXPECT_FALSE(accepted(rules[prodFieldCode], "t4kvr000042"));
  EXPECT_FALSE(accepted(rules[prodFieldCode], "T4KVR00004"));
  EXPECT_TRUE(accepted(rules[prodFieldSerial], "0000000001"));
  EXPECT_FALSE(accepted(rules[prodFieldSerial], "000000000A"));
  EXPECT_TRUE(accepted(rules[prodFieldMac], "0B:0A:00:00:0F:0E"));
  EXPECT_TRUE(accepted(rules[prodFieldMac], "00:11:22:aa:bb:cc"));
  EXPECT_FALSE(accepted(rules[prodFieldMac], "00:11:22:aa:bb"));
  EXPECT_TRUE(accepted(rules[prodFieldMatrixCodeSn], "T4KVR0000420000000042"));
  EXPECT_FALSE(accepted(rules[prodFieldMatrixCodeSn], "T4KVR000042000000004"));
  EXPECT_TRUE(accepted(rules[prodFieldMatrixMac], "001122aabbcc", true));
  EXPECT_TRUE(accepted(rules[prodFieldMatrixMac], "001122aabbcc  ", true));
  EXPECT_FALSE(accepted(rules[prodFieldMatrixMac], "001122aabb", true));

  // Run again (each ./scripts/demo does): what was changed stays.
  ASSERT_TRUE(SettingsXml(settings).setValue(QStringLiteral("link/communicationIpAddr"), QStringLiteral("127.0.0.9")));
  {
    QFile f(format);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("changed by the site\n");
  }
  const QByteArray before = [&] {
    QFile f(format);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_EQ(prepare(data), 0);
  EXPECT_EQ(SettingsXml(settings).value(QStringLiteral("link/communicationIpAddr")).toString(), "127.0.0.9");
  QFile f(format);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  QFile::remove(settings);
  QFile::remove(format);
}

}  // namespace
