/*
 * Builds the lines of a balancing log as semicolon-separated text and appends them to a file.
 * headerLine gives the column row, and stampFields, trialWord, valueFields and resultField each
 * return fields ending in ';' for a caller to join into one record; resetLine joins a whole reset
 * record itself. pathUsable screens a path, then appendText opens it for appending and tells the
 * builder whether the file is still empty, so the header can go only into a new file. Time stamps
 * come from now(), which uses the clock given to setClock when one is set.
 */
#include "r7ktbalplog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace r7ktbalplog {

namespace {

// Both raw values print as "----;" in valueField instead of a number.
constexpr std::uint32_t kNone = 0x80000000u;
constexpr std::uint32_t kNotDelivered = 0xFFFFFFFFu;

// Empty until setClock is called, and now() uses the system clock while it is empty.
std::function<QDateTime()>& clockFn() {
  static std::function<QDateTime()> f;
  return f;
}

}  // namespace

const std::array<std::int32_t, 7> kTrialItems = {96, 97, 98, 99, 101, 103, 104};

const QString kNoLogFile = QStringLiteral("--------");

QString headerLine(bool mmPerSecond) {
  return QStringLiteral("DATE;TIME;TRIAL;SET;REF_ANG_1[deg];REF_ANG_2[deg];OUT_ANG_1[deg];OUT_ANG_2[deg];RPM[rpm];UNBALM") +
         (mmPerSecond ? QStringLiteral("[mm/s]") : QStringLiteral("[um]")) + QStringLiteral(";UNBALP[deg];RESULT\n");
}

QString trialWord(int trial) {
  switch (trial) {
    case -1: return QStringLiteral("RESET;");
    case 0: return QStringLiteral("START_1;");
    case 1: return QStringLiteral("START_2;");
    case 2: return QStringLiteral("START_3;");
    case 3: return QStringLiteral("REBAL;");
    case 4: return QStringLiteral("SAVE (START);");
    case 5: return QStringLiteral("SAVE (REBAL);");
    default: return QString();
  }
}

// The raw value is a signed count of thousandths carried in 32 bits: 0xFFFFF830 reads as -2000, so
// with one decimal it prints "-2.0;".
QString valueField(std::uint32_t raw, int decimals) {
  if (raw == kNone || raw == kNotDelivered) return QStringLiteral("----;");
  return QString::number(static_cast<std::int32_t>(raw) / 1000.0, 'f', decimals) + QLatin1Char(';');
}

QString valueFields(const TrialValues& v) {
  // Read order: speed, unbalance, phase, ref 1, ref 2, out 1, out 2.
  // Column order: ref 1, ref 2, out 1, out 2, speed, unbalance, phase.
  return valueField(v[3], 1) + valueField(v[4], 1) + valueField(v[5], 1) + valueField(v[6], 1) +
         valueField(v[0], 0) + valueField(v[1], 2) + valueField(v[2], 1);
}

// Bits are checked in table order, so only the first listed set bit names the reason: 0x48000
// gives ST_CY_WARNING, not ST_CYRPM0WARNING.
const char* reasonId(std::uint32_t warnings) {
  static const struct {
    std::uint32_t bit;
    const char* id;
  } reasons[] = {
      {0x40000u, "ST_CY_WARNING"},     {0x8000u, "ST_CYRPM0WARNING"},  {0x10000u, "ST_CYRPMIWARNING"},
      {0x20000u, "ST_WB_BALANCING"},   {0x80000u, "ST_CYRPM_WARNING"}, {0x200000u, "ST_MASS__WARNING"},
      {0x400000u, "ST_PARAM_WARNING"}, {0x1000000u, "ST_CYRPMSWARNING"},
  };
  for (const auto& r : reasons)
    if ((warnings & r.bit) != 0) return r.id;
  return nullptr;
}

QString stampFields(const QDateTime& when) {
  return when.toString(QStringLiteral("dd/MM/yyyy;hh:mm:ss;"));
}

// Any nonzero result reads Not Performed, and the reason with its ';' follows only when reasonText
// is non-empty.
QString resultField(std::uint32_t result, const QString& reasonText) {
  if (result == 0) return QStringLiteral("Ok;");
  QString t = QStringLiteral("Not Performed: ");
  if (!reasonText.isEmpty()) t += reasonText + QLatin1Char(';');
  return t;
}

// Seven "----;" fields stand for the seven value columns, so a reset line has as many fields as a
// trial line.
QString resetLine(const QDateTime& when, int setShown) {
  return stampFields(when) + trialWord(-1) + QString::number(setShown) + QLatin1Char(';') +
         QStringLiteral("----;").repeated(7) + QStringLiteral("Ok;");
}

// A path is refused when it is relative, not already in clean form (such as "/a/../b" or "/a//b"),
// or names something other than a file; a file that does not exist yet passes.
bool pathUsable(const QString& path) {
  if (path.isEmpty() || path == kNoLogFile) return false;
  const QString plain = QDir::fromNativeSeparators(path);
  const QFileInfo info(plain);
  if (!info.isAbsolute() || QDir::cleanPath(plain) != plain) return false;
  return !info.exists() || info.isFile();
}

// build runs only after the open succeeds, with fileEmpty true when the file holds no bytes; the
// result is false when the open fails or fewer bytes are written than built.
bool appendText(const QString& path, const std::function<QByteArray(bool fileEmpty)>& build) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
  const QByteArray text = build(file.size() == 0);
  const bool written = file.write(text) == text.size();
  file.close();
  return written;
}

void setClock(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

QDateTime now() { return clockFn() ? clockFn()() : QDateTime::currentDateTime(); }

}  // namespace r7ktbalplog
