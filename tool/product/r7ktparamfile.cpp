// The parameter-set file: export (device to file), import (file to the
// server's client copy of the image) and the hardware-type check. The key
// tables below are the file's layout.
#include "r7ktparamfile.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QVariant>
#include <limits>

#include "r7ktdevice.h"
#include "r7ktdirector.h"
#include "r7zzguiutils.h"
#include "settingsxml.h"

namespace {

// Where an exported value comes from.
enum class SrcE {
  Stat,    // a status item
  Item,    // a data item
  Layout,  // the layout version
  Angle,   // one of the four weight-selection angles (after the angle block)
  Dir,     // a set's goniometer direction: item 65, or the head's item 64 up to data version 3
};

// One key of the file. For Angle rows, `element` is the index into the
// controller's angle store and the pair travels in byte 1 of the index.
struct KeyRow {
  QString key;
  SrcE src = SrcE::Item;
  int id = 0;                 // status item or data item read by the export
  std::uint32_t index = 0;    // index word of the read (set byte added per set)
  int code = 0;               // import command (0: not imported)
  std::uint32_t cmdIndex = 0; // index word of the command (set byte added per set)
  bool isSigned = false;      // read back as signed (S) or unsigned (U)
  bool twice = false;         // also written for the measure index 4 (the VIB filters)
  int element = 0;            // Angle: the angle's element in the store
};

constexpr std::uint32_t kMinusOne = 0xFFFFFFFFu;
// Hardware type whose weight-selection angles are read from the device.
constexpr std::uint32_t kHwTypeAngles = 18;
// Measure index of the vibration and of the unbalance magnitude (the VIB
// filter keys are written to both).
constexpr std::uint32_t kMeasVib = 3;
constexpr std::uint32_t kMeasUnm = 4;

KeyRow stat(const char* key, int id, int code, bool isSigned = false) {
  KeyRow r;
  r.key = QLatin1String(key);
  r.src = SrcE::Stat;
  r.id = id;
  r.code = code;
  r.isSigned = isSigned;
  return r;
}

KeyRow item(const QString& key, int id, std::uint32_t index, int code, std::uint32_t cmdIndex,
            bool isSigned = false) {
  KeyRow r;
  r.key = key;
  r.src = SrcE::Item;
  r.id = id;
  r.index = index;
  r.code = code;
  r.cmdIndex = cmdIndex;
  r.isSigned = isSigned;
  return r;
}

// Angle key: element of the store; first angles (A) go with 145, second (B) with 147.
KeyRow angle(const QString& key, int element, bool isSigned) {
  KeyRow r;
  r.key = key;
  r.src = SrcE::Angle;
  r.element = element;
  const std::uint32_t pair = static_cast<std::uint32_t>(element & 1);
  r.code = element < 2 ? 145 : 147;
  r.cmdIndex = r7ktIndex(0, pair);
  r.isSigned = isSigned;
  return r;
}

const char* const kUnitKeys[11] = {"RPM", "ACC", "SPD", "VIB", "UNM", "UNP", "VOLT", "CURR", "TEMP", "GAP", "CRASH"};
const char* const kSpeedKeys[3] = {"Normal", "Slow", "Fast"};
const char* const kAlgoKeys[5] = {"LF", "D", "A", "K1", "K2"};
// The angle keys and their elements in the store: A[0], B[0], A[1], B[1].
const char* const kAngleKeys[4] = {"START1_ANG1", "START1_ANG2", "START2_ANG1", "START2_ANG2"};
const int kAngleElements[4] = {0, 2, 1, 3};

// Rows of the device-wide keys, in file order (42 rows).
const QVector<KeyRow>& globalRows() {
  static const QVector<KeyRow> rows = [] {
    QVector<KeyRow> v;
    v << stat("Options/IO_Prog/PLC_Min_Time", 71, 39);
    v << stat("Options/IO_Prog/FlowControl", 72, 40);
    v << item(QStringLiteral("Options/IO_Prog/ConfigOutBit"), 85, r7ktIndex(11), 53, r7ktIndex(11));
    for (std::uint32_t k = 0; k < 11; ++k)
      v << item(QStringLiteral("Options/Units/") + QLatin1String(kUnitKeys[k]), 63, r7ktIndex(0, k), 31,
                r7ktIndex(0, k));
    KeyRow layout;
    layout.key = QStringLiteral("General/DB_Vers");
    layout.src = SrcE::Layout;
    v << layout;
    v << stat("General/Hw_Type", 60, 58);
    v << stat("General/Sw_Ver", 92, 0);
    v << stat("General/SwrVer", 93, 0);
    v << item(QStringLiteral("Hw_Prog/Head/Flags"), 61, 0, 29, 0);
    v << item(QStringLiteral("Hw_Prog/Head/GonioDir"), 64, 0, 32, 0);
    for (std::uint32_t speed = 0; speed < 3; ++speed)
      for (std::uint32_t p = 0; p < 5; ++p)
        v << item(QStringLiteral("Hw_Prog/Algo/%1/%2").arg(QLatin1String(kSpeedKeys[speed]), QLatin1String(kAlgoKeys[p])),
                  67, r7ktIndex(speed, p), 35, r7ktIndex(speed, p));
    for (int a = 0; a < 4; ++a)
      v << angle(QStringLiteral("Hw_Prog/Gonio/") + QLatin1String(kAngleKeys[a]), kAngleElements[a], true);
    v << item(QStringLiteral("Hw_Prog/AccSens/AlarmDelay"), 140, 0, 141, 0, true);
    v << item(QStringLiteral("Hw_Prog/RpmSens/AlarmDelay"), 142, 0, 143, 0, true);
    v << stat("Set_Prog/MaxNum", 88, 57, true);
    return v;
  }();
  return rows;
}

// Positions in globalRows() the operations single out.
constexpr int kRowConfigOutBit = 2;  // the data version is read before it
constexpr int kRowHwType = 15;
constexpr int kRowMaxNum = 41;

// Rows of a set's keys, in file order (31 rows); the key is the part after
// the set's prefix "Set_Prog/Set_<s>/", and the index words lack the set
// byte.
const QVector<KeyRow>& setRows() {
  static const QVector<KeyRow> rows = [] {
    QVector<KeyRow> v;
    auto sub = [](const char* group, const char* name) {
      return QStringLiteral("/%1/%2").arg(QLatin1String(group), QLatin1String(name));
    };
    v << item(QStringLiteral("SET_EXIST"), 87, 0, 56, 0, true);
    v << item(sub("RPM", "RPM_DFLT"), 68, 0, 36, 0, true);
    v << item(sub("RPM", "RPM_MIN"), 73, 0, 41, 0);
    v << item(sub("RPM", "RPM_MAX"), 74, 0, 42, 0);
    v << item(sub("ACC", "ACC_MAX"), 75, 0, 43, 0);
    v << item(sub("ACC", "ACC_OTYPE"), 69, r7ktIndex(0, 1), 37, r7ktIndex(0, 1));
    v << item(sub("ACC", "ACC_OTTRG"), 70, r7ktIndex(0, 1), 38, r7ktIndex(0, 1));
    v << item(sub("VIB", "VIB_L1"), 76, 0, 44, 0);
    v << item(sub("VIB", "VIB_L2"), 77, 0, 45, 0);
    v << item(sub("VIB", "VIB_L3"), 78, 0, 46, 0);
    v << item(sub("VIB", "UNBAL_MOD"), 86, 0, 54, 0);
    KeyRow up = item(sub("VIB", "VIB_TFILUP"), 81, r7ktIndex(0, kMeasVib), 49, r7ktIndex(0, kMeasVib));
    up.twice = true;
    v << up;
    KeyRow down = item(sub("VIB", "VIB_TFILDW"), 82, r7ktIndex(0, kMeasVib), 50, r7ktIndex(0, kMeasVib));
    down.twice = true;
    v << down;
    v << item(sub("GAP", "GAP_LIM"), 79, 0, 47, 0);
    v << item(sub("GAP", "GAP_OTYPE"), 69, r7ktIndex(0, 9), 37, r7ktIndex(0, 9));
    v << item(sub("GAP", "GAP_OTTRG"), 70, r7ktIndex(0, 9), 38, r7ktIndex(0, 9));
    v << item(sub("GAP", "GAP_TFILUP"), 81, r7ktIndex(0, 9), 49, r7ktIndex(0, 9));
    v << item(sub("GAP", "GAP_SWGAIN"), 83, r7ktIndex(0, 9), 51, r7ktIndex(0, 9));
    v << item(sub("GAP", "GAP_TZERO"), 84, 0, 52, r7ktIndex(0, 9));
    v << item(sub("CRASH", "CRASH_LIM"), 80, 0, 48, 0);
    v << item(sub("CRASH", "CRASH_OTYPE"), 69, r7ktIndex(0, 10), 37, r7ktIndex(0, 10));
    v << item(sub("CRASH", "CRASH_OTTRG"), 70, r7ktIndex(0, 10), 38, r7ktIndex(0, 10));
    v << item(sub("CRASH", "CRASH_TFILUP"), 81, r7ktIndex(0, 10), 49, r7ktIndex(0, 10));
    v << item(sub("CRASH", "CRASH_SWGAIN"), 83, r7ktIndex(0, 10), 51, r7ktIndex(0, 10));
    v << item(QStringLiteral("AE_FLAGS"), 62, 0, 30, 0);
    v << item(QStringLiteral("ALG_IDX"), 66, 0, 34, 0);
    KeyRow dir = item(QStringLiteral("GONIO_DIR"), 65, 0, 33, 0);
    dir.src = SrcE::Dir;
    v << dir;
    for (int a = 0; a < 4; ++a) v << angle(QLatin1String(kAngleKeys[a]), kAngleElements[a], false);
    return v;
  }();
  return rows;
}

QString setPrefix(int s) { return QStringLiteral("Set_Prog/Set_%1/").arg(s); }

// The set byte (byte 2) added to an index word.
std::uint32_t withSet(std::uint32_t index, int s) { return index | r7ktIndex(0, 0, static_cast<std::uint32_t>(s)); }

// ---------------------------------------------------------------------------
// Export
// ---------------------------------------------------------------------------

// Reads of the export; the first failing result is kept.
class Reader {
 public:
  std::uint32_t stat(int id) {
    std::uint32_t v = 0;
    note(r7ktDevice().statGet(id, &v));
    return v;
  }
  std::uint32_t item(int id, std::uint32_t index, std::int32_t a3 = 0) {
    std::uint32_t v = 0;
    note(r7ktDevice().dataGet(id, index, 0, a3, 0, &v));
    return v;
  }
  void note(std::uint32_t result) {
    if (result != R7ZZSRVI_OK && failure == R7ZZSRVI_OK) failure = result;
  }
  std::uint32_t failure = R7ZZSRVI_OK;
};

class Exporter {
 public:
  Exporter(const QString& tempPath, int weightAng[4]) : file_(tempPath), ang_(weightAng) {}

  r7ktParamFileResultE run(std::uint32_t* code);

 private:
  bool write(const QString& key, std::uint32_t value) {
    if (!writeOk_) return false;
    writeOk_ = file_.setValue(key, QVariant(static_cast<int>(value)));
    return writeOk_;
  }
  std::uint32_t read(const KeyRow& row, int s);
  // Fills the angle store for the hardware group (s -1) or set s.
  void angleBlock(int s);

  SettingsXml file_;
  int* ang_;
  Reader reader_;
  bool writeOk_ = true;
  std::uint32_t version_ = 0;
  std::uint32_t hwType_ = 0;
};

std::uint32_t Exporter::read(const KeyRow& row, int s) {
  const std::uint32_t index = s < 0 ? row.index : withSet(row.index, s);
  switch (row.src) {
    case SrcE::Stat: return reader_.stat(row.id);
    case SrcE::Item: return reader_.item(row.id, index);
    case SrcE::Layout: return static_cast<std::uint32_t>(r7ktParamFileLayout);
    case SrcE::Angle: return static_cast<std::uint32_t>(ang_[row.element]);
    case SrcE::Dir:
      // Sets have a direction of their own from data version 4; before, the
      // head's direction is the set's.
      return version_ > 3 ? reader_.item(65, index) : reader_.item(64, 0);
  }
  return 0;
}

void Exporter::angleBlock(int s) {
  // Defaults of the device's data version.
  if (version_ > 4) {
    ang_[0] = 0;
    ang_[2] = 180000;
    ang_[1] = 60000;
    ang_[3] = 180000;
  } else {
    ang_[0] = 60000;
    ang_[2] = 300000;
    ang_[1] = 60000;
    ang_[3] = 240000;
  }
  if (version_ <= 4 || hwType_ != kHwTypeAngles) return;
  // The image holds the angles of every table, over an operative link as
  // well as over an upload link: each link begins with the upload of all of
  // the device's data, and a store keeps the image's device copy current.
  // (Asking the device for them over the operative link cannot work: its
  // answer goes into a set's data, not into the reference angles that the
  // image shows to the client, so every angle would be given up after its
  // wait and written as -1.)
  const std::int32_t table = s < 0 ? -1 : s;
  for (std::uint32_t pair = 0; pair < 2; ++pair) {
    ang_[pair] = static_cast<int>(reader_.item(100, r7ktIndex(0, pair), table));
    ang_[2 + pair] = static_cast<int>(reader_.item(102, r7ktIndex(0, pair), table));
  }
}

r7ktParamFileResultE Exporter::run(std::uint32_t* code) {
  r7ktDeviceI& device = r7ktDevice();
  reader_.note(device.request(19));

  const QVector<KeyRow>& rows = globalRows();
  int sets = 0;
  for (int i = 0; i < rows.size(); ++i) {
    const KeyRow& row = rows[i];
    if (i == kRowConfigOutBit) version_ = reader_.stat(94);
    if (row.src == SrcE::Angle && row.element == 0) angleBlock(-1);
    std::uint32_t value = read(row, -1);
    if (i == kRowHwType) hwType_ = value;
    if (i == kRowMaxNum) {
      // The image holds 8 sets: a larger count names sets that cannot be read.
      sets = static_cast<int>(qMin<std::uint32_t>(value, r7ktParamFileSets));
      value = static_cast<std::uint32_t>(sets);
    }
    if (!write(row.key, value)) break;
  }

  const QVector<KeyRow>& perSet = setRows();
  for (int s = 0; s < sets && writeOk_; ++s) {
    const QString prefix = setPrefix(s);
    const std::uint32_t exists = read(perSet[0], s);
    if (!write(prefix + perSet[0].key, exists)) break;
    if (exists == 0) continue;
    for (int i = 1; i < perSet.size() && writeOk_; ++i) {
      const KeyRow& row = perSet[i];
      if (row.src == SrcE::Angle && row.element == 0) angleBlock(s);
      write(prefix + row.key, read(row, s));
    }
  }

  if (!writeOk_) return r7ktParamFileResultE::WriteFailed;
  if (reader_.failure != R7ZZSRVI_OK) {
    if (code != nullptr) *code = reader_.failure;
    return r7ktParamFileResultE::Communication;
  }
  return r7ktParamFileResultE::Ok;
}

// Beside the target, hidden, named after the process: one export at a time
// per process writes it.
QString exportTempPath(const QString& path) {
  const QFileInfo target(path);
  return target.absoluteDir().filePath(QStringLiteral(".%1.export-%2")
                                           .arg(target.fileName())
                                           .arg(QCoreApplication::applicationPid()));
}

// ---------------------------------------------------------------------------
// Import
// ---------------------------------------------------------------------------

// One integer value of the file. The export writes every value as a signed
// 32-bit number; an unsigned key may also hold the same bits unsigned.
bool readValue(const SettingsXml& file, const QString& key, bool isSigned, std::uint32_t* value) {
  const QVariant v = file.value(key);
  switch (v.userType()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
      break;
    default:
      return false;  // missing, or not a whole number (bool, double, ...)
  }
  bool ok = false;
  const qlonglong n = v.toLongLong(&ok);
  if (!ok) return false;
  const qlonglong low = std::numeric_limits<std::int32_t>::min();
  const qlonglong high = isSigned ? std::numeric_limits<std::int32_t>::max()
                                  : static_cast<qlonglong>(std::numeric_limits<std::uint32_t>::max());
  if (n < low || n > high) return false;
  *value = static_cast<std::uint32_t>(n);
  return true;
}

}  // namespace

const char* r7ktParamFileMessageId(r7ktParamFileResultE result) {
  switch (result) {
    case r7ktParamFileResultE::Ok: return nullptr;
    case r7ktParamFileResultE::OpenFailed: return "ST_FAILED_TO_OPEN_FILE";
    case r7ktParamFileResultE::WriteFailed: return "ST_FAILED_TO_WRITE_FILE";
    case r7ktParamFileResultE::Corrupted: return "ST_CORRUPTED_FILE";
    case r7ktParamFileResultE::Communication: return "ST_COMMUNICATION_ERROR";
  }
  return nullptr;
}

r7ktParamFileResultE r7ktParamsExport(const QString& path, int weightAng[4], std::uint32_t* code) {
  const QString temp = exportTempPath(path);
  QFile::remove(temp);
  r7ktParamFileResultE result;
  {
    Exporter exporter(temp, weightAng);
    result = exporter.run(code);
  }
  // The angles were only borrowed as the export's working store, and the
  // local cache must not keep the data of the link.
  for (int i = 0; i < 4; ++i) weightAng[i] = -1;
  r7ktDevice().dataRefresh(true);

  if (result == r7ktParamFileResultE::Ok &&
      ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
    result = r7ktParamFileResultE::WriteFailed;
  if (result != r7ktParamFileResultE::Ok) QFile::remove(temp);
  return result;
}

r7ktParamFileResultE r7ktParamsImportPlan(const QString& path, QVector<r7ktParamFileCommand>* commands,
                                          std::uint32_t* hwType) {
  commands->clear();
  const QFileInfo info(path);
  if (!info.isFile() || !info.isReadable()) return r7ktParamFileResultE::OpenFailed;
  const SettingsXml file(path);

  std::uint32_t layout = 0;
  if (!readValue(file, QStringLiteral("General/DB_Vers"), true, &layout) ||
      layout != static_cast<std::uint32_t>(r7ktParamFileLayout))
    return r7ktParamFileResultE::Corrupted;

  QVector<r7ktParamFileCommand> out;
  auto add = [&out](int code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3 = 0) {
    r7ktParamFileCommand c;
    c.code = code;
    c.a1 = a1;
    c.a2 = a2;
    c.a3 = a3;
    out << c;
  };

  const QVector<KeyRow>& rows = globalRows();
  std::uint32_t sets = 0;
  for (int i = 0; i < rows.size(); ++i) {
    const KeyRow& row = rows[i];
    if (row.code == 0) continue;  // written for information only
    std::uint32_t value = 0;
    if (!readValue(file, row.key, row.isSigned, &value)) return r7ktParamFileResultE::Corrupted;
    if (i == kRowHwType && hwType != nullptr) *hwType = value;
    if (i == kRowMaxNum) {
      // Sets are addressed in one byte and the image holds 8 of them.
      if (static_cast<std::int32_t>(value) < 0 || value > static_cast<std::uint32_t>(r7ktParamFileSets))
        return r7ktParamFileResultE::Corrupted;
      sets = value;
    }
    add(row.code, row.cmdIndex, value, row.src == SrcE::Angle ? kMinusOne : 0);
  }

  const QVector<KeyRow>& perSet = setRows();
  for (int s = 0; s < static_cast<int>(sets); ++s) {
    const QString prefix = setPrefix(s);
    std::uint32_t exists = 0;
    if (!readValue(file, prefix + perSet[0].key, perSet[0].isSigned, &exists))
      return r7ktParamFileResultE::Corrupted;
    add(perSet[0].code, withSet(0, s), exists);
    if (exists == 0) continue;
    // The set's keys go to the set selected for programming.
    add(18, r7ktIndex(static_cast<std::uint32_t>(s)), 0);
    for (int i = 1; i < perSet.size(); ++i) {
      const KeyRow& row = perSet[i];
      std::uint32_t value = 0;
      if (!readValue(file, prefix + row.key, row.isSigned, &value)) return r7ktParamFileResultE::Corrupted;
      const std::uint32_t a3 = row.src == SrcE::Angle ? static_cast<std::uint32_t>(s + 1) : 0;
      add(row.code, withSet(row.cmdIndex, s), value, a3);
      // The filter times hold for the vibration and the unbalance alike.
      if (row.twice) add(row.code, withSet(r7ktIndex(0, kMeasUnm), s), value, a3);
    }
  }
  *commands = out;
  return r7ktParamFileResultE::Ok;
}

r7ktParamFileResultE r7ktParamsImport(const QString& path, bool connected, int* hwTypeSeen, std::uint32_t* code) {
  QVector<r7ktParamFileCommand> commands;
  std::uint32_t hwType = 0;
  const r7ktParamFileResultE planned = r7ktParamsImportPlan(path, &commands, &hwType);
  if (planned != r7ktParamFileResultE::Ok) return planned;

  r7ktDeviceI& device = r7ktDevice();
  for (const r7ktParamFileCommand& c : commands) {
    if (c.code == 58 && hwTypeSeen != nullptr) *hwTypeSeen = static_cast<int>(hwType);
    const std::uint32_t r = device.command(c.code, c.a1, c.a2, c.a3, c.a4);
    if (r != R7ZZSRVI_OK) {
      // The rest would leave a mixture of the file and what was there.
      if (code != nullptr) *code = r;
      return r7ktParamFileResultE::Communication;
    }
  }
  const std::uint32_t r = device.request(20);
  if (r != R7ZZSRVI_OK) {
    if (code != nullptr) *code = r;
    return r7ktParamFileResultE::Communication;
  }
  device.dataRefresh(connected);
  return r7ktParamFileResultE::Ok;
}

bool r7ktParamsFileHwTypeMatches(const QString& path) {
  std::uint32_t fileHwType = 0;
  {
    const SettingsXml file(path);
    if (!readValue(file, QStringLiteral("General/Hw_Type"), false, &fileHwType)) fileHwType = 0;
  }
  r7ktDeviceI& device = r7ktDevice();
  device.request(19);
  std::uint32_t deviceHwType = 0;
  if (device.statGet(60, &deviceHwType) != R7ZZSRVI_OK) return false;
  return deviceHwType == fileHwType;
}

// ---------------------------------------------------------------------------
// The controller's hooks
// ---------------------------------------------------------------------------

namespace {

// Tells the user why the file could not be used. The import runs inside the
// connect, under its wait cursor: the message gets the normal one.
void reportParamFile(r7ktDirector& d, r7ktParamFileResultE result, std::uint32_t code) {
  const char* id = r7ktParamFileMessageId(result);
  if (id == nullptr) return;
  const bool waiting = QGuiApplication::overrideCursor() != nullptr;
  if (waiting) QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  showMessageBox(messageError, r7ktDirector::tr(id), d.currentPage(),
                 result == r7ktParamFileResultE::Communication ? static_cast<int>(code) : -1);
  if (waiting) QGuiApplication::restoreOverrideCursor();
}

}  // namespace

void r7ktDirector::exportParamsXml(const QString& file, bool /*alreadyConnected*/) {
  // The upload link and the operative link serve the export alike: both
  // begin with the upload of all of the device's data into the image.
  std::uint32_t code = 0;
  const r7ktParamFileResultE result = r7ktParamsExport(file, iWeightAng, &code);
  paramsFileFailed = result != r7ktParamFileResultE::Ok;
  reportParamFile(*this, result, code);
}

void r7ktDirector::importParamsXml(const QString& file) {
  std::uint32_t code = 0;
  const r7ktParamFileResultE result = r7ktParamsImport(file, connected, &iHwType, &code);
  paramsFileFailed = result != r7ktParamFileResultE::Ok;
  reportParamFile(*this, result, code);
}

bool r7ktDirector::checkParamsFileHwType(const QString& file) { return r7ktParamsFileHwTypeMatches(file); }
