// The parameter-set file against the fake device: the keys and values an
// export writes, the weight-selection angles by data version, hardware type
// and link, the commands an import sends, a file taken back in through an
// image that applies them, files that must be refused, the hardware-type
// check, and failures told to the user instead of success.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <functional>

#include "gumainstack.h"
#include "guplainpagescontainer.h"
#include "prod_editfixture.h"
#include "r7ktparamfile.h"
#include "settingsxml.h"
#include "testenv.h"

using namespace prodtest;

namespace {

constexpr std::uint32_t kMinusOne = 0xFFFFFFFFu;

// The device-wide keys in file order, with where the export takes them
// from: "S<status item>", "I<item>:<index hex>", "A<item>:<index hex>" (an
// angle item read with the hardware table) or a fixed value "=<n>".
const QList<QPair<QString, QString>>& globalKeys() {
  static const QList<QPair<QString, QString>> keys = [] {
    QList<QPair<QString, QString>> k;
    k << qMakePair(QStringLiteral("Options/IO_Prog/PLC_Min_Time"), QStringLiteral("S71"));
    k << qMakePair(QStringLiteral("Options/IO_Prog/FlowControl"), QStringLiteral("S72"));
    k << qMakePair(QStringLiteral("Options/IO_Prog/ConfigOutBit"), QStringLiteral("I85:b"));
    const char* units[] = {"RPM", "ACC", "SPD", "VIB", "UNM", "UNP", "VOLT", "CURR", "TEMP", "GAP", "CRASH"};
    for (int i = 0; i < 11; ++i)
      k << qMakePair(QStringLiteral("Options/Units/%1").arg(units[i]), QStringLiteral("I63:%1").arg(i << 8, 0, 16));
    k << qMakePair(QStringLiteral("General/DB_Vers"), QStringLiteral("=13"));
    k << qMakePair(QStringLiteral("General/Hw_Type"), QStringLiteral("S60"));
    k << qMakePair(QStringLiteral("General/Sw_Ver"), QStringLiteral("S92"));
    k << qMakePair(QStringLiteral("General/SwrVer"), QStringLiteral("S93"));
    k << qMakePair(QStringLiteral("Hw_Prog/Head/Flags"), QStringLiteral("I61:0"));
    k << qMakePair(QStringLiteral("Hw_Prog/Head/GonioDir"), QStringLiteral("I64:0"));
    const char* speeds[] = {"Normal", "Slow", "Fast"};
    const char* params[] = {"LF", "D", "A", "K1", "K2"};
    for (int s = 0; s < 3; ++s)
      for (int p = 0; p < 5; ++p)
        k << qMakePair(QStringLiteral("Hw_Prog/Algo/%1/%2").arg(speeds[s], params[p]),
                       QStringLiteral("I67:%1").arg(s | (p << 8), 0, 16));
    k << qMakePair(QStringLiteral("Hw_Prog/Gonio/START1_ANG1"), QStringLiteral("A100:0"));
    k << qMakePair(QStringLiteral("Hw_Prog/Gonio/START1_ANG2"), QStringLiteral("A102:0"));
    k << qMakePair(QStringLiteral("Hw_Prog/Gonio/START2_ANG1"), QStringLiteral("A100:100"));
    k << qMakePair(QStringLiteral("Hw_Prog/Gonio/START2_ANG2"), QStringLiteral("A102:100"));
    k << qMakePair(QStringLiteral("Hw_Prog/AccSens/AlarmDelay"), QStringLiteral("I140:0"));
    k << qMakePair(QStringLiteral("Hw_Prog/RpmSens/AlarmDelay"), QStringLiteral("I142:0"));
    k << qMakePair(QStringLiteral("Set_Prog/MaxNum"), QStringLiteral("S88"));
    return k;
  }();
  return keys;
}

// The keys of an existing set after "Set_Prog/Set_<s>/", with the item and
// index (without the set byte) the export reads ("A": angle items read
// with the set's table).
const QList<QPair<QString, QString>>& setKeys() {
  static const QList<QPair<QString, QString>> keys = {
      {"SET_EXIST", "I87:0"},           {"/RPM/RPM_DFLT", "I68:0"},       {"/RPM/RPM_MIN", "I73:0"},
      {"/RPM/RPM_MAX", "I74:0"},        {"/ACC/ACC_MAX", "I75:0"},        {"/ACC/ACC_OTYPE", "I69:100"},
      {"/ACC/ACC_OTTRG", "I70:100"},    {"/VIB/VIB_L1", "I76:0"},         {"/VIB/VIB_L2", "I77:0"},
      {"/VIB/VIB_L3", "I78:0"},         {"/VIB/UNBAL_MOD", "I86:0"},      {"/VIB/VIB_TFILUP", "I81:300"},
      {"/VIB/VIB_TFILDW", "I82:300"},   {"/GAP/GAP_LIM", "I79:0"},        {"/GAP/GAP_OTYPE", "I69:900"},
      {"/GAP/GAP_OTTRG", "I70:900"},    {"/GAP/GAP_TFILUP", "I81:900"},   {"/GAP/GAP_SWGAIN", "I83:900"},
      {"/GAP/GAP_TZERO", "I84:0"},      {"/CRASH/CRASH_LIM", "I80:0"},    {"/CRASH/CRASH_OTYPE", "I69:a00"},
      {"/CRASH/CRASH_OTTRG", "I70:a00"}, {"/CRASH/CRASH_TFILUP", "I81:a00"}, {"/CRASH/CRASH_SWGAIN", "I83:a00"},
      {"AE_FLAGS", "I62:0"},            {"ALG_IDX", "I66:0"},             {"GONIO_DIR", "I65:0"},
      {"START1_ANG1", "A100:0"},        {"START1_ANG2", "A102:0"},        {"START2_ANG1", "A100:100"},
      {"START2_ANG2", "A102:100"},
  };
  return keys;
}

// A value of its own for every field of the image.
std::uint32_t sample(int item, std::uint32_t index, int table = 0) {
  return (static_cast<std::uint32_t>(item) << 20) ^ (index * 7u) ^ (static_cast<std::uint32_t>(table + 3) << 4);
}

class ProductParamFile : public EditFixture {
 protected:
  void SetUp() override {
    EditFixture::SetUp();
    file = QString::fromStdString(t4kvrtest::tempDir()) + QStringLiteral("/sets/backup.xml");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile::remove(file);
  }

  // A device of data version `version` and hardware type `hw` with the
  // sets listed existing among `count` sets; every field its own value.
  void device(std::uint32_t version, std::uint32_t hw, int count, const QList<int>& existing) {
    for (const auto& k : globalKeys()) fill(k.second, -1);
    for (int s = 0; s < 8; ++s)
      for (const auto& k : setKeys()) fill(k.second, s);
    dev.setStat(94, version);
    dev.setStat(60, hw);
    dev.setStat(88, static_cast<std::uint32_t>(count));
    dev.setSets(existing);
  }
  void fill(const QString& source, int s) {
    const QString what = source.mid(1);
    const int item = what.section(':', 0, 0).toInt();
    const std::uint32_t index = what.section(':', 1, 1).toUInt(nullptr, 16) | (s >= 0 ? r7ktIndex(0, 0, s) : 0);
    switch (source.at(0).toLatin1()) {
      case 'S': dev.setStat(item, sample(item, 0)); break;
      case 'I': dev.setData(item, index, sample(item, index)); break;
      case 'A': {
        const std::uint32_t pairIndex = what.section(':', 1, 1).toUInt(nullptr, 16);
        dev.dataA3[EditDevice::a3Key(item, pairIndex, s)] = sample(item, pairIndex, s);
        break;
      }
      default: break;
    }
  }
  // What the export should have taken for a source.
  std::int32_t expected(const QString& source, int s) const {
    if (source.startsWith('=')) return source.mid(1).toInt();
    const QString what = source.mid(1);
    const int item = what.section(':', 0, 0).toInt();
    std::uint32_t v = 0;
    if (source.startsWith('S')) {
      v = dev.stat.value(item);
    } else if (source.startsWith('I')) {
      const std::uint32_t index = what.section(':', 1, 1).toUInt(nullptr, 16) | (s >= 0 ? r7ktIndex(0, 0, s) : 0);
      v = dev.data.value({item, index});
    } else {
      v = dev.dataA3.value(EditDevice::a3Key(item, what.section(':', 1, 1).toUInt(nullptr, 16), s));
    }
    return static_cast<std::int32_t>(v);
  }

  QStringList fileKeys() const { return SettingsXml(file).allKeys(); }
  std::int32_t fileValue(const QString& key) const { return SettingsXml(file).value(key).toInt(); }
  // The four angles of a group ("Hw_Prog/Gonio/" or a set prefix) in key order.
  QList<std::int32_t> fileAngles(const QString& prefix) const {
    QList<std::int32_t> out;
    for (const char* k : {"START1_ANG1", "START1_ANG2", "START2_ANG1", "START2_ANG2"})
      out << fileValue(prefix + QLatin1String(k));
    return out;
  }

  QString file;
};

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

TEST_F(ProductParamFile, ExportWritesEveryKeyInOrderWithTheDevicesValues) {
  // Version 6 with the angles read from the device (hardware type 18),
  // three sets of which set 1 does not exist.
  device(6, 18, 3, {0, 2});
  d->exportParamsXml(file, false);

  QStringList keys;
  for (const auto& k : globalKeys()) keys << k.first;
  for (int s : {0, 1, 2}) {
    const QString prefix = QStringLiteral("Set_Prog/Set_%1/").arg(s);
    if (s == 1) {
      keys << prefix + "SET_EXIST";
      continue;
    }
    for (const auto& k : setKeys()) keys << prefix + k.first;
  }
  ASSERT_EQ(fileKeys(), keys);
  EXPECT_EQ(keys.size(), 42 + 31 * 2 + 1);
  EXPECT_TRUE(fileKeys().contains("Set_Prog/Set_2//RPM/RPM_DFLT"));

  for (const auto& k : globalKeys()) EXPECT_EQ(fileValue(k.first), expected(k.second, -1)) << k.first.toStdString();
  for (int s : {0, 2})
    for (const auto& k : setKeys()) {
      const QString key = QStringLiteral("Set_Prog/Set_%1/").arg(s) + k.first;
      EXPECT_EQ(fileValue(key), expected(k.second, s)) << key.toStdString();
    }
  EXPECT_EQ(fileValue("Set_Prog/Set_1/SET_EXIST"), 0);

  // The image was latched first; afterwards the angles are free again and
  // the local cache is cleared; nothing was written to the device.
  EXPECT_EQ(dev.sent, QStringList({"R19"}));
  EXPECT_EQ(QList<int>({d->iWeightAng[0], d->iWeightAng[1], d->iWeightAng[2], d->iWeightAng[3]}),
            QList<int>({-1, -1, -1, -1}));
  EXPECT_EQ(dev.refreshes, QList<bool>({true}));
  EXPECT_FALSE(d->paramsFileFailed);
  EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ProductParamFile, ExportedAnglesAndDirectionByDataVersionAndHardware) {
  const QList<std::int32_t> newDefaults = {0, 180000, 60000, 180000};
  const QList<std::int32_t> oldDefaults = {60000, 300000, 60000, 240000};
  const struct {
    std::uint32_t version, hw;
    bool fromDevice;
    QList<std::int32_t> defaults;
  } cases[] = {
      {3, 18, false, oldDefaults},  // no angles before version 5
      {4, 18, false, oldDefaults},
      {5, 17, false, newDefaults},  // only hardware type 18 has them
      {5, 18, true, {}},
  };
  for (const auto& c : cases) {
    // The upload link and the operative link both hold every table in the
    // image: the device is not asked for them one by one.
    for (bool operative : {false, true}) {
      SCOPED_TRACE(QStringLiteral("version %1 hw %2 operative %3").arg(c.version).arg(c.hw).arg(operative).toStdString());
      QFile::remove(file);
      dev.data.clear();
      dev.dataA3.clear();
      dev.sent.clear();
      device(c.version, c.hw, 2, {0, 1});
      d->exportParamsXml(file, operative);
      EXPECT_EQ(dev.sent, QStringList({"R19"}));
      for (const QString& prefix : {QStringLiteral("Hw_Prog/Gonio/"), QStringLiteral("Set_Prog/Set_0/"),
                                    QStringLiteral("Set_Prog/Set_1/")}) {
        SCOPED_TRACE(prefix.toStdString());
        if (c.fromDevice) {
          // The hardware table is read with -1, set s with s.
          const int table = prefix.startsWith("Hw") ? -1 : prefix.mid(13, 1).toInt();
          EXPECT_EQ(fileAngles(prefix), QList<std::int32_t>({expected("A100:0", table), expected("A102:0", table),
                                                             expected("A100:100", table),
                                                             expected("A102:100", table)}));
        } else {
          EXPECT_EQ(fileAngles(prefix), c.defaults);
        }
      }
      // Up to version 3 a set has no direction of its own: the head's is written.
      const QString dirSource = c.version <= 3 ? QStringLiteral("I64:0") : QStringLiteral("I65:0");
      EXPECT_EQ(fileValue("Set_Prog/Set_1/GONIO_DIR"), expected(dirSource, c.version <= 3 ? -1 : 1));
    }
  }
}

TEST_F(ProductParamFile, FailedExportKeepsTheEarlierBackupAndIsTold) {
  // An earlier backup stands at the target.
  {
    SettingsXml old(file);
    ASSERT_TRUE(old.setValue("General/DB_Vers", 13));
  }
  const QByteArray before = [&] {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  device(6, 18, 2, {0, 1});
  // The set count cannot be read (no server any more).
  dev.statResults[88] = 21;
  d->exportParamsXml(file, false);
  EXPECT_TRUE(d->paramsFileFailed);
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|21"}));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // No half-written file is left beside it.
  EXPECT_EQ(QDir(QFileInfo(file).absolutePath()).entryList(QDir::Files | QDir::Hidden),
            QStringList({QFileInfo(file).fileName()}));
  EXPECT_EQ(dev.refreshes, QList<bool>({true}));

  // A target that cannot be written: its folder is a file.
  clearBoxes();
  dev.statResults.clear();
  d->exportParamsXml(file + "/inside.xml", false);
  EXPECT_TRUE(d->paramsFileFailed);
  EXPECT_EQ(boxes(), QStringList({"ST_FAILED_TO_WRITE_FILE|"}));
}

TEST_F(ProductParamFile, BackupReportsSuccessOnlyWhenTheFileWasWritten) {
  // Backup while connected: the link stays, the export runs on it.
  device(6, 17, 1, {0});
  d->connected = true;
  d->qTargetFileSet(file);
  d->ConnectDeviceUpload();
  EXPECT_EQ(boxes(), QStringList({"ST_OPERATION_SUCCESS|"}));
  EXPECT_TRUE(QFileInfo::exists(file));

  clearBoxes();
  d->qTargetFileSet(file + "/inside.xml");
  d->ConnectDeviceUpload();
  EXPECT_EQ(boxes(), QStringList({"ST_FAILED_TO_WRITE_FILE|"}));
}

// ---------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------

// An image that carries out the commands of an import the way the server
// keeps them in its client copy: item = command + 32 for the exchange codes,
// the status values, the set flags and the angle tables.
class ImageDevice {
 public:
  explicit ImageDevice(EditDevice& dev) : dev_(dev) {}
  void apply(int code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
    const std::uint32_t setByte = (a1 >> 16) & 0xFF;
    switch (code) {
      case 39: dev_.setStat(71, a2); return;
      case 40: dev_.setStat(72, a2); return;
      case 58: dev_.setStat(60, a2); return;
      case 57: dev_.setStat(88, a2); return;
      case 56: dev_.setData(87, r7ktIndex(0, 0, setByte), a2); return;
      case 18: return;
      case 141: dev_.setData(140, a1, a2); return;
      case 143: dev_.setData(142, a1, a2); return;
      case 52: dev_.setData(84, r7ktIndex(0, 0, setByte), a2); return;
      case 145:
      case 147: {
        const int table = a3 == kMinusOne ? -1 : static_cast<int>(a3) - 1;
        dev_.dataA3[EditDevice::a3Key(code == 145 ? 100 : 102, a1 & 0xFF00u, table)] = a2;
        return;
      }
      default:
        if (code >= 29 && code <= 54) dev_.setData(code + 32, a1, a2);
        return;
    }
  }

 private:
  EditDevice& dev_;
};

TEST_F(ProductParamFile, ImportSendsTheFileInTheDevicesOrder) {
  device(6, 18, 2, {0});
  d->exportParamsXml(file, false);
  dev.sent.clear();
  dev.refreshes.clear();
  d->iHwType = 0;

  d->importParamsXml(file);
  EXPECT_FALSE(d->paramsFileFailed);
  EXPECT_EQ(d->iHwType, static_cast<int>(dev.stat.value(60)));

  auto v = [&](const QString& key) { return static_cast<std::uint32_t>(fileValue(key)); };
  QStringList want;
  want << commandText(39, 0, v("Options/IO_Prog/PLC_Min_Time"));
  want << commandText(40, 0, v("Options/IO_Prog/FlowControl"));
  want << commandText(53, 0xB, v("Options/IO_Prog/ConfigOutBit"));
  const char* units[] = {"RPM", "ACC", "SPD", "VIB", "UNM", "UNP", "VOLT", "CURR", "TEMP", "GAP", "CRASH"};
  for (std::uint32_t k = 0; k < 11; ++k)
    want << commandText(31, k << 8, v(QStringLiteral("Options/Units/%1").arg(units[k])));
  want << commandText(58, 0, v("General/Hw_Type"));
  want << commandText(29, 0, v("Hw_Prog/Head/Flags"));
  want << commandText(32, 0, v("Hw_Prog/Head/GonioDir"));
  const char* speeds[] = {"Normal", "Slow", "Fast"};
  const char* params[] = {"LF", "D", "A", "K1", "K2"};
  for (std::uint32_t s = 0; s < 3; ++s)
    for (std::uint32_t p = 0; p < 5; ++p)
      want << commandText(35, s | (p << 8), v(QStringLiteral("Hw_Prog/Algo/%1/%2").arg(speeds[s], params[p])));
  want << commandText(145, 0, v("Hw_Prog/Gonio/START1_ANG1"), kMinusOne);
  want << commandText(147, 0, v("Hw_Prog/Gonio/START1_ANG2"), kMinusOne);
  want << commandText(145, 0x100, v("Hw_Prog/Gonio/START2_ANG1"), kMinusOne);
  want << commandText(147, 0x100, v("Hw_Prog/Gonio/START2_ANG2"), kMinusOne);
  want << commandText(141, 0, v("Hw_Prog/AccSens/AlarmDelay"));
  want << commandText(143, 0, v("Hw_Prog/RpmSens/AlarmDelay"));
  want << commandText(57, 0, 2);
  // Set 0 exists: its flag, its selection, then its keys with the set byte
  // and the filter times written twice; set 1 only its flag.
  const QString p0 = QStringLiteral("Set_Prog/Set_0/");
  want << commandText(56, 0, v(p0 + "SET_EXIST"));
  want << commandText(18, 0, 0);
  const struct {
    int code;
    std::uint32_t index;
    const char* key;
  } setCommands[] = {
      {36, 0, "/RPM/RPM_DFLT"},       {41, 0, "/RPM/RPM_MIN"},         {42, 0, "/RPM/RPM_MAX"},
      {43, 0, "/ACC/ACC_MAX"},        {37, 0x100, "/ACC/ACC_OTYPE"},   {38, 0x100, "/ACC/ACC_OTTRG"},
      {44, 0, "/VIB/VIB_L1"},         {45, 0, "/VIB/VIB_L2"},          {46, 0, "/VIB/VIB_L3"},
      {54, 0, "/VIB/UNBAL_MOD"},      {49, 0x300, "/VIB/VIB_TFILUP"},  {49, 0x400, "/VIB/VIB_TFILUP"},
      {50, 0x300, "/VIB/VIB_TFILDW"}, {50, 0x400, "/VIB/VIB_TFILDW"},  {47, 0, "/GAP/GAP_LIM"},
      {37, 0x900, "/GAP/GAP_OTYPE"},  {38, 0x900, "/GAP/GAP_OTTRG"},   {49, 0x900, "/GAP/GAP_TFILUP"},
      {51, 0x900, "/GAP/GAP_SWGAIN"}, {52, 0x900, "/GAP/GAP_TZERO"},   {48, 0, "/CRASH/CRASH_LIM"},
      {37, 0xA00, "/CRASH/CRASH_OTYPE"}, {38, 0xA00, "/CRASH/CRASH_OTTRG"}, {49, 0xA00, "/CRASH/CRASH_TFILUP"},
      {51, 0xA00, "/CRASH/CRASH_SWGAIN"}, {30, 0, "AE_FLAGS"},         {34, 0, "ALG_IDX"},
      {33, 0, "GONIO_DIR"},
  };
  for (const auto& c : setCommands) want << commandText(c.code, c.index, v(p0 + c.key));
  want << commandText(145, 0, v(p0 + "START1_ANG1"), 1) << commandText(147, 0, v(p0 + "START1_ANG2"), 1)
       << commandText(145, 0x100, v(p0 + "START2_ANG1"), 1) << commandText(147, 0x100, v(p0 + "START2_ANG2"), 1);
  want << commandText(56, 0x10000, 0);
  want << "R20";
  EXPECT_EQ(dev.sent, want);
  // Not connected (inside the connect): the cache is filled from the image.
  EXPECT_EQ(dev.refreshes, QList<bool>({false}));
}

TEST_F(ProductParamFile, AnExportTakenBackInGivesTheSameFile) {
  for (std::uint32_t version : {3u, 6u}) {
    SCOPED_TRACE(version);
    dev.data.clear();
    dev.dataA3.clear();
    dev.stat.clear();
    device(version, 18, 4, {0, 2, 3});
    const QString first = file + ".first";
    QFile::remove(first);
    d->exportParamsXml(first, false);

    // A device of the same kind with nothing of its own (not even its sets).
    const std::uint32_t sw92 = dev.stat.value(92), sw93 = dev.stat.value(93);
    dev.data.clear();
    dev.dataA3.clear();
    dev.stat.clear();
    dev.setStat(94, version);
    dev.setStat(92, sw92);
    dev.setStat(93, sw93);
    ImageDevice image(dev);
    dev.onCommand = [&image](int code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3) {
      image.apply(code, a1, a2, a3);
    };
    d->importParamsXml(first);
    ASSERT_FALSE(d->paramsFileFailed);
    dev.onCommand = nullptr;

    const QString second = file + ".second";
    QFile::remove(second);
    d->exportParamsXml(second, false);
    const SettingsXml a(first), b(second);
    ASSERT_EQ(a.allKeys(), b.allKeys());
    for (const QString& key : a.allKeys()) EXPECT_EQ(a.value(key), b.value(key)) << key.toStdString();
  }
}

TEST_F(ProductParamFile, FilesThatCannotBeImportedSendNothing) {
  device(6, 18, 2, {0, 1});
  d->exportParamsXml(file, false);
  const QString bad = file + ".bad";
  const struct {
    const char* what;
    std::function<void(SettingsXml&)> spoil;
    const char* message;
  } cases[] = {
      {"set count -1", [](SettingsXml& f) { f.setValue("Set_Prog/MaxNum", -1); }, "ST_CORRUPTED_FILE"},
      {"set count 9", [](SettingsXml& f) { f.setValue("Set_Prog/MaxNum", 9); }, "ST_CORRUPTED_FILE"},
      {"set count 1000", [](SettingsXml& f) { f.setValue("Set_Prog/MaxNum", 1000); }, "ST_CORRUPTED_FILE"},
      {"a device-wide key missing", [](SettingsXml& f) { f.remove("Hw_Prog/Algo/Slow/K1"); }, "ST_CORRUPTED_FILE"},
      {"the hardware type missing", [](SettingsXml& f) { f.remove("General/Hw_Type"); }, "ST_CORRUPTED_FILE"},
      {"a key of an existing set missing", [](SettingsXml& f) { f.remove("Set_Prog/Set_1//VIB/VIB_L2"); },
       "ST_CORRUPTED_FILE"},
      {"a set flag missing", [](SettingsXml& f) { f.remove("Set_Prog/Set_1/SET_EXIST"); }, "ST_CORRUPTED_FILE"},
      {"another layout", [](SettingsXml& f) { f.setValue("General/DB_Vers", 12); }, "ST_CORRUPTED_FILE"},
      {"no layout", [](SettingsXml& f) { f.remove("General/DB_Vers"); }, "ST_CORRUPTED_FILE"},
      {"a value that is no number", [](SettingsXml& f) { f.setValue("Options/Units/VIB", QStringLiteral("mm/s")); },
       "ST_CORRUPTED_FILE"},
      {"a value that is not whole", [](SettingsXml& f) { f.setValue("Options/Units/VIB", 4.5); },
       "ST_CORRUPTED_FILE"},
      {"a value beyond 32 bits", [](SettingsXml& f) { f.setValue("Hw_Prog/Head/Flags", 0x100000000LL); },
       "ST_CORRUPTED_FILE"},
      {"a signed value beyond its range", [](SettingsXml& f) { f.setValue("Hw_Prog/AccSens/AlarmDelay", 0x80000000u); },
       "ST_CORRUPTED_FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(bad);
    ASSERT_TRUE(QFile::copy(file, bad));
    {
      SettingsXml f(bad);
      c.spoil(f);
    }
    dev.sent.clear();
    dev.refreshes.clear();
    clearBoxes();
    d->iHwType = 5;
    d->importParamsXml(bad);
    EXPECT_TRUE(dev.sent.isEmpty()) << dev.sent.mid(0, 3).join(' ').toStdString();
    EXPECT_TRUE(d->paramsFileFailed);
    EXPECT_EQ(d->iHwType, 5);
    EXPECT_EQ(boxes(), QStringList({QLatin1String(c.message) + "|"}));
  }

  // Not a settings file, an empty one, no file at all.
  for (const QByteArray& content : {QByteArray("garbage <<<"), QByteArray()}) {
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    dev.sent.clear();
    clearBoxes();
    d->importParamsXml(bad);
    EXPECT_TRUE(dev.sent.isEmpty());
    EXPECT_EQ(boxes(), QStringList({"ST_CORRUPTED_FILE|"}));
  }
  QFile::remove(bad);
  clearBoxes();
  d->importParamsXml(bad);
  EXPECT_TRUE(dev.sent.isEmpty());
  EXPECT_EQ(boxes(), QStringList({"ST_FAILED_TO_OPEN_FILE|"}));
  d->importParamsXml(QStringLiteral("--------"));
  EXPECT_TRUE(dev.sent.isEmpty());
}

TEST_F(ProductParamFile, ImportStopsAtTheFirstCommandTheServerDoesNotTake) {
  device(6, 18, 1, {0});
  d->exportParamsXml(file, false);
  dev.sent.clear();
  dev.refreshes.clear();
  // The ring stays full from the units on.
  dev.commandResults[31] = 20;
  d->importParamsXml(file);
  EXPECT_TRUE(d->paramsFileFailed);
  EXPECT_EQ(dev.sent.size(), 4);
  EXPECT_TRUE(dev.sent.last().startsWith("C31:"));
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|20"}));
  EXPECT_TRUE(dev.refreshes.isEmpty());

  // The image is not fetched back in time.
  dev.commandResults.clear();
  dev.requestResults[20] = 14;
  clearBoxes();
  d->importParamsXml(file);
  EXPECT_TRUE(d->paramsFileFailed);
  EXPECT_EQ(boxes(), QStringList({"ST_COMMUNICATION_ERROR|14"}));
}

TEST_F(ProductParamFile, ImportWhileConnectedClearsTheLocalCache) {
  device(6, 18, 0, {});
  d->exportParamsXml(file, false);
  EXPECT_EQ(fileValue("Set_Prog/MaxNum"), 0);
  dev.sent.clear();
  dev.refreshes.clear();
  d->connected = true;
  d->importParamsXml(file);
  EXPECT_FALSE(d->paramsFileFailed);
  // No set: the count 0 goes out and no set key is read.
  EXPECT_EQ(dev.sent.mid(dev.sent.size() - 2), QStringList({commandText(57, 0, 0), "R20"}));
  EXPECT_EQ(dev.refreshes, QList<bool>({true}));
}

// ---------------------------------------------------------------------------
// Hardware-type check
// ---------------------------------------------------------------------------

TEST_F(ProductParamFile, HardwareTypeCheck) {
  const struct {
    QVariant fileType;  // invalid: key missing
    std::uint32_t deviceType;
    std::uint32_t readResult;
    bool same;
  } cases[] = {
      {18, 18, 0, true},       {17, 18, 0, false},     {QVariant(), 0, 0, true},
      {QVariant(), 18, 0, false}, {18, 18, 21, false}, {QStringLiteral("x"), 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileType.toString().toStdString() + " vs " + std::to_string(c.deviceType));
    QFile::remove(file);
    {
      SettingsXml f(file);
      f.setValue("General/DB_Vers", 13);
      if (c.fileType.isValid()) f.setValue("General/Hw_Type", c.fileType);
    }
    dev.sent.clear();
    dev.setStat(60, c.deviceType);
    dev.statResults[60] = c.readResult;
    EXPECT_EQ(d->checkParamsFileHwType(file), c.same);
    // The device's data are latched before its type is read.
    EXPECT_EQ(dev.sent, QStringList({"R19"}));
  }
}

}  // namespace
