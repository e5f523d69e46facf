/*
 * Carries out one entry of the production page. The clicked row picks the prompt and rule, and a
 * keyboard takes text that must match the format file's pattern and length. Accepted text is
 * written into the page's rows and turned into server commands: text fields become one command per
 * byte position, and a MAC becomes two word commands. Server calls go through g_ops, whose empty
 * members fall back to the real server functions.
 */
#include "prodentry.h"

#include <QPointer>
#include <QRegExp>
#include <QRegExpValidator>
#include <QStringList>

#include "gumodeloptionslista.h"
#include "proglayout.h"
#include "prodformat.h"
#include "qvxkeyboard.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzserveri.h"

namespace {

// Replaced whole by prodServerOpsSet; each member is checked for emptiness at every call, so a
// change applies to the next command.
ProdServerOps g_ops;

std::uint32_t opCommand(const ProdCommandT& c) {
  return g_ops.command ? g_ops.command(c.code, c.a1, c.a2, c.a3, c.a4)
                       : r7zzServerI_Command(c.code, c.a1, c.a2, c.a3, c.a4);
}

// The value stays 0 when the getter leaves it unwritten; the getter's own result is not looked at.
std::uint32_t opStatGet(std::int32_t item) {
  std::uint32_t v = 0;
  if (g_ops.statGet)
    g_ops.statGet(item, &v);
  else
    r7zzServerI_StatGet(item, &v);
  return v;
}

// These values also index kEntries, so the table's order must follow them.
enum RowE { rowCode = 0, rowSerial = 1, rowMac = 2, rowMatrixCodeSn = 3, rowMatrixMac = 4, rowCount = 5 };

constexpr std::uint32_t kHwClassMacA = 2;
constexpr std::uint32_t kHwClassMacB = 3;
constexpr int kMacParts = 6;
// Colons go at 2, 5, 8 of the growing string: each step skips a pair and the colon just placed.
constexpr int kColonStep = 3;
constexpr int kFirstColon = 2;

// What an entry of each row asks and checks.
struct EntryS {
  const char* prompt;
  bool initialFromRow;  // the keyboard starts with the row's value (else empty)
  ProdFieldE rule;
  bool atLeast;  // the required length is a minimum (else exact)
};

// Indexed by RowE; rule picks the format file's group.
const EntryS kEntries[rowCount] = {
    {"ST_PRODUCT_CODE", true, prodFieldCode, false},
    {"ST_SERIAL_NUMBER", true, prodFieldSerial, false},
    {"ST_MAC_ADDRESS", true, prodFieldMac, false},
    {"ST_DATAMATRIX_CODESN", false, prodFieldMatrixCodeSn, false},
    {"ST_DATAMATRIX_MACADD", false, prodFieldMatrixMac, true},
};

void errorBox(const QString& text, int code = -1) { showMessageBox(messageError, text, nullptr, code); }

// Byte 0x41 gives 0x41, byte 0xE9 gives 0xFFFFFFE9.
std::uint32_t signExtended(char byte) {
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(byte)));
}

// Sends the commands in order; a command the server does not take is
// reported and ends the sending.
void post(const QVector<ProdCommandT>& commands) {
  for (const ProdCommandT& c : commands) {
    const std::uint32_t result = opCommand(c);
    if (result != R7ZZSRVI_OK) {
      errorBox(r7zzDirector::tr("ST_COMMUNICATION_ERROR"), static_cast<int>(result));
      return;
    }
  }
}

}  // namespace

void prodServerOpsSet(const ProdServerOps& ops) { g_ops = ops; }

// Example: code 124, positions 12, text "AB" gives (124, 0, 0x41), (124, 1<<24, 0x42), then ten
// commands with 0; bytes past positions are dropped.
QVector<ProdCommandT> prodTextCommands(int code, int positions, const QString& text) {
  const QByteArray bytes = text.toLocal8Bit();
  QVector<ProdCommandT> out;
  for (int i = 0; i < positions; ++i) {
    out << ProdCommandT{code, static_cast<std::uint32_t>(i) << 24, i < bytes.size() ? signExtended(bytes.at(i)) : 0u};
  }
  return out;
}

QString prodMacColons(const QString& text) {
  QString mac = text.trimmed();
  // The length grows with each colon, so "001122aabbcc" ends as "00:11:22:aa:bb:cc" with no
  // trailing colon; an odd length such as "abc" gives "ab:c".
  for (int pos = kFirstColon; pos < mac.length(); pos += kColonStep) mac.insert(pos, QLatin1Char(':'));
  return mac;
}

bool prodMacWords(const QString& text, std::uint32_t* word0, std::uint32_t* word1) {
  const QStringList parts = text.split(QLatin1Char(':'));
  // Parts after the sixth are ignored.
  if (parts.size() < kMacParts) return false;
  std::uint32_t b[kMacParts];
  for (int i = 0; i < kMacParts; ++i) {
    bool ok = false;
    // A part such as "1FF" parses to 0x1FF and keeps only 0xFF.
    const uint v = QString::fromLatin1(parts.at(i).toLatin1()).toUInt(&ok, 16);
    b[i] = ok ? (v & 0xFFu) : 0u;
  }
  *word0 = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
  *word1 = b[4] | b[5] << 8;
  return true;
}

QVector<ProdCommandT> prodMacCommands(std::uint32_t word0, std::uint32_t word1) {
  return {ProdCommandT{kProdMacCommand, 0u, word0}, ProdCommandT{kProdMacCommand, 1u << 24, word1}};
}

void prodEntry(r7zzDirector& director, const QModelIndex& index) {
  // Other columns are ignored before any file is read.
  if (index.column() != guModelOptionsListA::ColAction) return;
  ProdFieldFormatT rules[prodFieldCount];
  // Read at every click, so a changed file applies at the next entry.
  if (!prodFormatRead(prodFormatFilePath(), rules)) {
    errorBox(QLatin1String(kProdFormatMissingText));
    return;
  }
  int row = index.row();
  // Checked before kEntries is indexed.
  if (row < 0 || row >= rowCount) return;
  QPointer<guModelOptionsListA> page = director.productionPage;
  if (!page) return;
  if (row == rowMac) {
    // From here row may differ from the clicked one: row 2 outside classes 2 and 3 takes row 3's
    // prompt, rule and writing.
    const std::uint32_t hwClass = opStatGet(138);
    if (hwClass != kHwClassMacA && hwClass != kHwClassMacB) row = rowMatrixCodeSn;
  }
  const EntryS& entry = kEntries[row];
  const ProdFieldFormatT& rule = rules[entry.rule];

  // The keyboard goes with its parent page should that page go while it
  // runs: it is not owned here.
  QPointer<QvxKeyboard> keyboard =
      new QvxKeyboard(QvxKeyboard::KindFull, r7zzDirector::tr(entry.prompt),
                      entry.initialFromRow ? page->getValue(row) : QString(), 2, director.currentPage());
  QRegExpValidator validator(QRegExp(rule.pattern, Qt::CaseSensitive, QRegExp::RegExp));
  keyboard->setKBTextValidator(&validator);
  bool ok = false;
  const QString text = keyboard->execKB(&ok);
  // Deleted while the stack validator still exists; if the page already destroyed the keyboard,
  // data() is null and the delete does nothing.
  delete keyboard.data();
  // The page may have gone while the keyboard ran.
  if (!ok || !page) return;

  const int length = text.length();
  // With a rule length of 12, a 13-character text passes row 4 but fails any exact row.
  if (entry.atLeast ? length < rule.length : length != rule.length) {
    errorBox(QLatin1String(kProdInvalidDataText));
    return;
  }

  // The rows an entry writes, and what it sends from them afterwards.
  QString code = page->getValue(rowCode);
  QString serial = page->getValue(rowSerial);
  QString mac = page->getValue(rowMac);
  // Only the fields the row changes are replaced; the others keep the page's values, which are
  // sent again with them.
  switch (row) {
    case rowCode: code = text; break;
    case rowSerial: serial = text; break;
    case rowMac: mac = text.toUpper(); break;
    case rowMatrixCodeSn:
      // With 11 code characters, a 21-character text gives the code from characters 0 to 10 and
      // the serial from 11 to 20.
      code = text.left(kProdMatrixCodeChars);
      serial = text.mid(kProdMatrixCodeChars);
      break;
    // Reached only by rowMatrixMac.
    default: mac = prodMacColons(text); break;
  }
  QVector<ProdCommandT> commands;
  const bool macEntry = row == rowMac || row == rowMatrixMac;
  if (macEntry) {
    std::uint32_t w0 = 0, w1 = 0;
    // Six bytes or none: the format's rule may let a shorter text through.
    if (!prodMacWords(mac, &w0, &w1)) {
      errorBox(QLatin1String(kProdInvalidDataText));
      return;
    }
    // The MAC row is written only after all six parts have been found.
    page->setValue(rowMac, mac);
    commands = prodMacCommands(w0, w1);
  } else {
    // Row 3 writes and sends both code and serial, row 0 only the code, row 1 only the serial.
    if (row != rowSerial) {
      page->setValue(rowCode, code);
      commands << prodTextCommands(kProdCodeCommand, kProdCodePositions, code);
    }
    if (row != rowCode) {
      page->setValue(rowSerial, serial);
      commands << prodTextCommands(kProdSerialCommand, kProdSerialPositions, serial);
    }
  }

  // Nothing reaches the device before OK; until OK or Cancel the page stays.
  page->progLayout()->okcancSetVisible(true);
  // Done before sending, so a failed command leaves the bar shown and Home and Back disabled, with
  // Cancel as the way out.
  emit page->enablingHomeSIGN(false);
  emit page->enablingBackSIGN(false);
  post(commands);
}
