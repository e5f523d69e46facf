// Entries of the production page: the format file's rules and where the
// file is found, the keyboard each row opens, the length rules, what the
// rows show afterwards and the exact commands 124/125/126 posted; and the
// entries that must change nothing: a missing or short format file, a
// cancelled keyboard, a wrong length, a MAC of fewer than six parts.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegExpValidator>
#include <QStandardItemModel>
#include <functional>

#include "gumodeloptionslista.h"
#include "prodentry.h"
#include "prodformat.h"
#include "proglayout.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "testenv.h"

#include "qtprint.h"

namespace {

// The rules of the tests' production site: product code, serial number,
// typed MAC, data-matrix code with serial number, data-matrix MAC.
const QStringList kFormat = {
    "product code", "[A-Z0-9]*", "11",                       //
    "serial number", "[0-9]*", "10",                         //
    "MAC", "[0-9A-Fa-f:]*", "17",                            //
    "data-matrix code and serial number", "[A-Z0-9]*", "21",  //
    "data-matrix MAC", "[0-9A-Fa-f ]*", "12",                //
};

// The rows' format file is written to the folder of the settings file. The tests expect the entry
// to look only there, and not in the current folder.
QString settingsFolder() { return QFileInfo(settingsFilePath()).absolutePath(); }

// This helper makes any missing parent folders first. In gtest, a failing ASSERT here returns only
// from this helper, so the calling test goes on with whatever file exists.
void writeText(const QString& path, const QByteArray& text) {
  ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
}

void writeFormat(const QStringList& lines) {
  writeText(settingsFolder() + "/t4kzzprod.ini", lines.join('\n').toLocal8Bit() + '\n');
}

// Code, a3 and a4 are written in decimal, and a1 and a2 in hex without a prefix. For example,
// ProdCommandT{126, 0x1000000, 0xCCBB, 0, 0} gives "126(1000000,ccbb,0,0)", the form of kMacWords.
QString cmdText(const ProdCommandT& c) {
  return QStringLiteral("%1(%2,%3,%4,%5)").arg(c.code).arg(c.a1, 0, 16).arg(c.a2, 0, 16).arg(c.a3).arg(c.a4);
}

QStringList texts(const QVector<ProdCommandT>& commands) {
  QStringList out;
  for (const ProdCommandT& c : commands) out << cmdText(c);
  return out;
}

// The commands of a text field, written out: code, position << 24, byte.
QStringList textCommands(int code, int positions, const QByteArray& bytes) {
  // For example, textCommands(124, 12, "AB") gives "124(0,41,0,0)" and "124(1000000,42,0,0)", then
  // ten commands with byte 0 for positions 2 to 11.
  QStringList out;
  for (int i = 0; i < positions; ++i) {
    const std::uint32_t b = i < bytes.size() ? static_cast<std::uint8_t>(bytes[i]) : 0u;
    out << QStringLiteral("%1(%2,%3,0,0)").arg(code).arg(std::uint32_t(i) << 24, 0, 16).arg(b, 0, 16);
  }
  return out;
}

// Every test gets a fresh director and production page, a fake server that records commands, a
// message box that is always accepted, and the standard format file.
class ProdEntry : public ::testing::Test {
 protected:
  // All recorded state is reset, because the table-driven tests call TearDown and SetUp themselves
  // between cases.
  void SetUp() override {
    posted.clear();
    statReads.clear();
    home.clear();
    back.clear();
    hwClass = 2;
    failAt = -1;
    // Any file left by an earlier test is removed before the standard rules are written.
    QFile::remove(settingsFolder() + "/t4kzzprod.ini");
    writeFormat(kFormat);
    d = new r7zzDirector(nullptr, "T4kVRTool", QPixmap(), "t4kvrtool");
    page = new guModelOptionsListA;
    // The page is attached to the director, which is all prodEntry is handed besides the model
    // index.
    d->productionPage = page;
    const QString none;
    // Rows 0 to 2 start with old typed values and rows 3 and 4 start empty. This is exactly
    // kRowsBefore, which expectUntouched compares against.
    page->addRow("XT_PRODUCT_CODE", none, "OLDCODE0001", guModelOptionsListA::KindTyped);
    page->addRow("XT_SERIAL_NUMBER", none, "0000000042", guModelOptionsListA::KindTyped);
    page->addRow("XT_MAC_ADDRESS", none, "0A:0B:0C:0D:0E:0F", guModelOptionsListA::KindTyped);
    page->addRow("XT_DATAMATRIX_CODESN", none, none, guModelOptionsListA::KindEmptyEntry);
    page->addRow("XT_DATAMATRIX_MACADD", none, none, guModelOptionsListA::KindEmptyEntry);
    // Each enabling signal's argument is recorded. An accepted entry must emit false once on each
    // signal, and an entry that changes nothing must emit neither.
    QObject::connect(page, &PlainPage::enablingHomeSIGN, [this](bool on) { home << on; });
    QObject::connect(page, &PlainPage::enablingBackSIGN, [this](bool on) { back << on; });

    ProdServerOps ops;
    // Each command is recorded as cmdText, then its result is chosen. Since posted has already
    // grown, failAt counts from 1. With failAt 3, the third command returns failResult and the
    // first two return 0.
    ops.command = [this](std::int32_t code, std::uint32_t a1, std::uint32_t a2, std::uint32_t a3, std::uint32_t a4) {
      posted << cmdText(ProdCommandT{code, a1, a2, a3, a4});
      return posted.size() == failAt ? failResult : 0u;
    };
    ops.statGet = [this](std::int32_t item, std::uint32_t* v) {
      statReads << item;
      *v = item == 138 ? hwClass : 0;
      return 0u;
    };
    prodServerOpsSet(ops);
    QvxMessageBox::clearRequests();
    // Every box is answered Accepted at once and still recorded in requests(), which boxes()
    // reads.
    QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
    // No keyboard responder is set here, so each test calls type before click.
    QvxKeyboard::clearRequests();
  }
  // The fake server, box and keyboard hooks are cleared before the page and director are deleted.
  void TearDown() override {
    prodServerOpsSet({});
    QvxMessageBox::setResponder({});
    QvxKeyboard::setResponder({});
    delete page;
    delete d;
  }

  // Setting ok to false models a cancelled keyboard: the text comes back but is not confirmed.
  void type(const QString& text, bool ok = true) {
    QvxKeyboard::setResponder([text, ok](const QvxKeyboardRequest&) { return QvxKeyboardAnswer{text, ok}; });
  }
  void click(int row, int column = guModelOptionsListA::ColAction) {
    prodEntry(*d, page->model()->index(row, column));
  }
  QStringList rows() const {
    QStringList out;
    for (int r = 0; r < 5; ++r) out << page->getValue(r);
    return out;
  }
  QStringList boxes() const {
    QStringList out;
    for (const QvxMessageBoxRequest& r : QvxMessageBox::requests())
      out << QStringLiteral("%1|%2|%3").arg(r.boxType).arg(r.text, r.code);
    return out;
  }
  // Nothing changed and nothing sent.
  void expectUntouched() {
    EXPECT_EQ(rows(), kRowsBefore);
    EXPECT_TRUE(posted.isEmpty()) << posted.join(' ').toStdString();
    EXPECT_FALSE(page->progLayout()->okcancIsVisible());
    EXPECT_TRUE(home.isEmpty());
    EXPECT_TRUE(back.isEmpty());
  }

  const QStringList kRowsBefore = {"OLDCODE0001", "0000000042", "0A:0B:0C:0D:0E:0F", "", ""};
  // The missing-file box carries no code, so the expected string ends at the separator.
  const QString kMissing = QStringLiteral("%1|FORMAT FILE IS MISSING!|").arg(QvxMessageBox::Error);
  const QString kInvalid = QStringLiteral("%1|INVALID DATA!|").arg(QvxMessageBox::Error);

  r7zzDirector* d = nullptr;
  guModelOptionsListA* page = nullptr;
  // Class 2 makes row 2 a typed MAC entry. Classes 0 and 1 turn that row into the data-matrix code
  // entry.
  std::uint32_t hwClass = 2;
  QStringList posted;
  QList<int> statReads;
  // -1 never equals posted.size(), which is at least 1 when compared, so no command fails unless a
  // test sets this.
  int failAt = -1;
  std::uint32_t failResult = 20;
  QList<bool> home, back;
};

// The MAC 00:11:22:aa:bb:cc gives 0xaa221100 from bytes 0 to 3, lowest first, at position 0. It
// gives 0xccbb from bytes 4 and 5 at position 1 << 24.
const QStringList kMacWords = {"126(0,aa221100,0,0)", "126(1000000,ccbb,0,0)"};

TEST_F(ProdEntry, EachRowEntersItsFieldsAndPostsThemInOrder) {
  // The 21-character data-matrix text splits into 11 characters for the product code and 10 for
  // the serial number. These go out as 12 and 11 byte positions, each padded with zeros.
  const QStringList codeSn = textCommands(124, 12, "ABCDEFGHIJK") + textCommands(125, 11, "0123456789");
  struct Case {
    const char* what;
    int row;
    std::uint32_t hwClass;
    QString typed;
    // The keyboard: prompt, initial text, the format line of its pattern.
    const char* prompt;
    const char* initial;
    int patternLine;
    QStringList rowsAfter;
    QStringList commands;
  } cases[] = {
      {"product code", 0, 2, "ABCDEFGHIJK", "ST_PRODUCT_CODE", "OLDCODE0001", 1,
       {"ABCDEFGHIJK", "0000000042", "0A:0B:0C:0D:0E:0F", "", ""}, textCommands(124, 12, "ABCDEFGHIJK")},
      {"serial number", 1, 2, "0123456789", "ST_SERIAL_NUMBER", "0000000042", 4,
       {"OLDCODE0001", "0123456789", "0A:0B:0C:0D:0E:0F", "", ""}, textCommands(125, 11, "0123456789")},
      {"MAC typed, class 2: upper case", 2, 2, "00:11:22:aa:bb:cc", "ST_MAC_ADDRESS", "0A:0B:0C:0D:0E:0F", 7,
       {"OLDCODE0001", "0000000042", "00:11:22:AA:BB:CC", "", ""}, kMacWords},
      {"MAC typed, class 3", 2, 3, "00:11:22:AA:BB:CC", "ST_MAC_ADDRESS", "0A:0B:0C:0D:0E:0F", 7,
       {"OLDCODE0001", "0000000042", "00:11:22:AA:BB:CC", "", ""}, kMacWords},
      {"MAC row of class 1 is the data-matrix code", 2, 1, "ABCDEFGHIJK0123456789", "ST_DATAMATRIX_CODESN", "", 10,
       {"ABCDEFGHIJK", "0123456789", "0A:0B:0C:0D:0E:0F", "", ""}, codeSn},
      {"MAC row of class 0 too", 2, 0, "ABCDEFGHIJK0123456789", "ST_DATAMATRIX_CODESN", "", 10,
       {"ABCDEFGHIJK", "0123456789", "0A:0B:0C:0D:0E:0F", "", ""}, codeSn},
      {"data-matrix code: split after 11", 3, 2, "ABCDEFGHIJK0123456789", "ST_DATAMATRIX_CODESN", "", 10,
       {"ABCDEFGHIJK", "0123456789", "0A:0B:0C:0D:0E:0F", "", ""}, codeSn},
      {"data-matrix MAC: colons, case kept", 4, 2, "001122aabbcc", "ST_DATAMATRIX_MACADD", "", 13,
       {"OLDCODE0001", "0000000042", "00:11:22:aa:bb:cc", "", ""}, kMacWords},
      {"data-matrix MAC longer than the rule: blanks trimmed", 4, 2, " 001122aabbcc  ", "ST_DATAMATRIX_MACADD", "",
       13, {"OLDCODE0001", "0000000042", "00:11:22:aa:bb:cc", "", ""}, kMacWords},
  };
  // A fresh fixture is built for each case, so rows, records and keyboard requests start again
  // from kRowsBefore.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    // This is set after SetUp, which would otherwise reset it to 2.
    hwClass = c.hwClass;
    type(c.typed);
    click(c.row);

    const auto asked = QvxKeyboard::requests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].kind, 0);
    EXPECT_EQ(asked[0].title, c.prompt);
    EXPECT_EQ(asked[0].initialText, c.initial);
    EXPECT_EQ(asked[0].style, 2);
    // patternLine indexes kFormat at the pattern line of the field the keyboard serves: 1, 4, 7,
    // 10 or 13. Row 2 of classes 0 and 1 uses 10, the data-matrix code.
    EXPECT_EQ(asked[0].validatorPattern, kFormat[c.patternLine]);
    EXPECT_EQ(statReads, c.row == 2 ? QList<int>{138} : QList<int>{});

    EXPECT_EQ(rows(), c.rowsAfter);
    EXPECT_EQ(posted, c.commands);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(' ').toStdString();
    // After an accepted entry, the OK/Cancel pair is shown, and Home and Back are each disabled
    // once.
    EXPECT_TRUE(page->progLayout()->okcancIsVisible());
    EXPECT_EQ(home, QList<bool>{false});
    EXPECT_EQ(back, QList<bool>{false});
  }
}

// No reset happens between entries, so rows and posted commands build up. Row 0 is overwritten
// last, while row 1 keeps the serial number from the data-matrix code.
TEST_F(ProdEntry, EntriesFollowOneAnotherUntilOkOrCancel) {
  type("ABCDEFGHIJK0123456789");
  click(3);
  type("001122aabbcc");
  click(4);
  type("ZYXWVUTSRQP");
  click(0);
  EXPECT_EQ(rows(), QStringList({"ZYXWVUTSRQP", "0123456789", "00:11:22:aa:bb:cc", "", ""}));
  EXPECT_EQ(posted, textCommands(124, 12, "ABCDEFGHIJK") + textCommands(125, 11, "0123456789") + kMacWords +
                        textCommands(124, 12, "ZYXWVUTSRQP"));
  // The typed MAC starts from the row as the data-matrix entry left it.
  type("00:11:22:aa:bb:cd");
  click(2);
  EXPECT_EQ(QvxKeyboard::requests().last().initialText, "00:11:22:aa:bb:cc");
  EXPECT_EQ(rows()[2], "00:11:22:AA:BB:CD");
}

// Rows 0 to 3 need exactly their rule's length: 11, 10, 17 and 21. Row 4 needs at least 12. Every
// refused text gives one invalid-data box and no change.
TEST_F(ProdEntry, WrongLengthsAreInvalidAndChangeNothing) {
  struct Case {
    int row;
    QString typed;
    bool accepted;
  } cases[] = {
      {0, "ABCDEFGHIJ", false},         {0, "ABCDEFGHIJKL", false},       {0, "ABCDEFGHIJK", true},
      {1, "012345678", false},          {1, "01234567890", false},        {1, "0123456789", true},
      {2, "00:11:22:aa:bb:c", false},   {2, "00:11:22:aa:bb:ccd", false}, {2, "00:11:22:aa:bb:cc", true},
      {3, "ABCDEFGHIJK012345678", false}, {3, "ABCDEFGHIJK01234567890", false},
      // The data-matrix MAC needs at least the length.
      {4, "001122aabbc", false},        {4, "001122aabbcc", true},        {4, "001122aabbccdd", true},
      {4, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("row %1 \"%2\"").arg(c.row).arg(c.typed).toStdString());
    TearDown();
    SetUp();
    type(c.typed);
    click(c.row);
    // The keyboard is asked once even for a refused text. The length check comes after the text is
    // confirmed.
    ASSERT_EQ(QvxKeyboard::requests().size(), 1);
    if (c.accepted) {
      EXPECT_TRUE(boxes().isEmpty());
      EXPECT_FALSE(posted.isEmpty());
    } else {
      EXPECT_EQ(boxes(), QStringList{kInvalid});
      expectUntouched();
    }
  }
}

TEST_F(ProdEntry, AMacOfFewerThanSixPartsIsInvalid) {
  // Rules that let five bytes through: the typed MAC and the data-matrix MAC.
  QStringList format = kFormat;
  // Index 8 is the typed MAC's length and index 14 the data-matrix MAC's. 14 fits "00:11:22:33:44"
  // and 10 fits "0011223344", so only the six-part rule can refuse them.
  format[8] = "14";
  format[14] = "10";
  writeFormat(format);
  for (int row : {2, 4}) {
    SCOPED_TRACE(row);
    QvxMessageBox::clearRequests();
    type(row == 2 ? "00:11:22:33:44" : "0011223344");
    click(row);
    EXPECT_EQ(boxes(), QStringList{kInvalid});
    expectUntouched();
  }
  // Seven parts: the first six count.
  format[8] = "20";
  // 20 is the length of "00:11:22:aa:bb:cc:dd", so the length rule lets seven parts through.
  writeFormat(format);
  QvxMessageBox::clearRequests();
  type("00:11:22:aa:bb:cc:dd");
  click(2);
  EXPECT_TRUE(boxes().isEmpty());
  // posted is still empty from the refused entries above, so it holds only this entry's two MAC
  // words.
  EXPECT_EQ(posted, kMacWords);
}

TEST_F(ProdEntry, ACancelledKeyboardChangesNothing) {
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    type("ABCDEFGHIJK", false);
    click(row);
    // Keyboard requests are not cleared inside the loop, so the count grows by one per row.
    EXPECT_EQ(QvxKeyboard::requests().size(), row + 1);
    EXPECT_TRUE(boxes().isEmpty());
    expectUntouched();
  }
  // A text the validator refuses cannot be confirmed: the same.
  type("abc");
  click(0);
  EXPECT_TRUE(boxes().isEmpty());
  expectUntouched();
}

TEST_F(ProdEntry, OnlyTheActionColumnOfRowsZeroToFourStartsAnEntry) {
  type("ABCDEFGHIJK");
  // Other columns: the format file is not even looked for.
  QFile::remove(settingsFolder() + "/t4kzzprod.ini");
  // The format file is absent, yet no box appears for columns 0 to 2. This shows that the file is
  // consulted only for the action column.
  for (int column = 0; column < 3; ++column) click(0, column);
  EXPECT_TRUE(boxes().isEmpty());
  // A row past the last: the file is read (and missed), nothing else.
  QStandardItemModel wider(7, 4);
  prodEntry(*d, wider.index(6, 3));
  EXPECT_EQ(boxes(), QStringList{kMissing});
  QvxMessageBox::clearRequests();
  writeFormat(kFormat);
  // With the file back, row 6 opens no keyboard and changes nothing.
  prodEntry(*d, wider.index(6, 3));
  EXPECT_TRUE(boxes().isEmpty());
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
  expectUntouched();
}

TEST_F(ProdEntry, AMissingOrShortFormatFileIsReportedAndNoKeyboardOpens) {
  type("ABCDEFGHIJK");
  struct Case {
    const char* what;
    std::function<void()> prepare;
  } cases[] = {
      {"no file", [] { QFile::remove(settingsFolder() + "/t4kzzprod.ini"); }},
      {"fourteen lines", [] { writeFormat(kFormat.mid(0, 14)); }},
      {"empty", [] { writeText(settingsFolder() + "/t4kzzprod.ini", ""); }},
      {"a folder of that name", [] {
         // A folder under the file's name counts as a missing file.
         QFile::remove(settingsFolder() + "/t4kzzprod.ini");
         QDir().mkpath(settingsFolder() + "/t4kzzprod.ini");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QvxMessageBox::clearRequests();
    QvxKeyboard::clearRequests();
    c.prepare();
    click(0);
    EXPECT_EQ(boxes(), QStringList{kMissing});
    EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
    expectUntouched();
    // The folder from the last case is removed. Each case's prepare then writes or removes the
    // file itself.
    QDir(settingsFolder() + "/t4kzzprod.ini").removeRecursively();
  }
  // Fifteen lines, the last without its line end: complete.
  writeText(settingsFolder() + "/t4kzzprod.ini", kFormat.join('\n').toLocal8Bit());
  QvxMessageBox::clearRequests();
  click(0);
  EXPECT_TRUE(boxes().isEmpty());
  EXPECT_EQ(QvxKeyboard::requests().size(), 1);
}

TEST_F(ProdEntry, TheFormatFileOfTheStartFolderIsNotUsed) {
  QFile::remove(settingsFolder() + "/t4kzzprod.ini");
  // Only this start folder holds the file; the settings folder does not.
  const QString start = QString::fromStdString(t4kvrtest::tempDir()) + "/startfolder";
  ASSERT_TRUE(QDir().mkpath(start));
  writeText(start + "/t4kzzprod.ini", kFormat.join('\n').toLocal8Bit() + '\n');
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(start));
  type("ABCDEFGHIJK");
  click(0);
  // The current folder is restored at once, so later tests do not run in the start folder.
  QDir::setCurrent(before);
  EXPECT_EQ(boxes(), QStringList{kMissing});
  EXPECT_TRUE(QvxKeyboard::requests().isEmpty());
}

TEST_F(ProdEntry, ACommandTheServerDoesNotTakeIsReportedAndEndsTheSending) {
  failAt = 3;
  type("ABCDEFGHIJK0123456789");
  click(3);
  // After the third command fails, the remaining 21 of the data-matrix code's 23 commands are not
  // posted.
  EXPECT_EQ(posted, textCommands(124, 12, "ABCDEFGHIJK").mid(0, 3));
  EXPECT_EQ(boxes(), QStringList{QStringLiteral("%1|ST_COMMUNICATION_ERROR|20").arg(QvxMessageBox::Error)});
  // The entry stands; Cancel reloads the device's values.
  EXPECT_EQ(rows()[0], "ABCDEFGHIJK");
  EXPECT_TRUE(page->progLayout()->okcancIsVisible());
}

TEST(ProdFormat, FileIsReadLineByLine) {
  const QString path = QString::fromStdString(t4kvrtest::tempDir()) + "/format/t4kzzprod.ini";
  struct Case {
    const char* what;
    QByteArray text;
    bool ok;
    QString pattern0;
    int length0;
    QString pattern4;
    int length4;
  } cases[] = {
      {"\\n", "a\n[A-Z]*\n11\nb\nx\n10\nc\ny\n17\nd\nz\n21\ne\n w \n12\n", true, "[A-Z]*", 11, " w ", 12},
      {"\\r\\n", "a\r\n[A-Z]*\r\n11\r\nb\r\nx\r\n10\r\nc\r\ny\r\n17\r\nd\r\nz\r\n21\r\ne\r\nw\r\n12\r\n", true,
       "[A-Z]*", 11, "w", 12},
      {"length no number, later lines", "a\n[A-Z]*\neleven\nb\nx\n10\nc\ny\n17\nd\nz\n21\ne\nw\n12\nmore\n", true,
       "[A-Z]*", 0, "w", 12},
      {"empty lines count", "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", true, "", 0, "", 0},
      {"fourteen lines", "a\n[A-Z]*\n11\nb\nx\n10\nc\ny\n17\nd\nz\n21\ne\nw\n", false, "", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(path, c.text);
    ProdFieldFormatT rules[prodFieldCount];
    // prodFormatRead reports whether fifteen lines were there. A short file is only checked for
    // false.
    ASSERT_EQ(prodFormatRead(path, rules), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(rules[prodFieldCode].pattern, c.pattern0);
    EXPECT_EQ(rules[prodFieldCode].length, c.length0);
    EXPECT_EQ(rules[prodFieldMatrixMac].pattern, c.pattern4);
    EXPECT_EQ(rules[prodFieldMatrixMac].length, c.length4);
  }
  ProdFieldFormatT rules[prodFieldCount];
  // An empty path and a missing file both fail the same way.
  EXPECT_FALSE(prodFormatRead(QString(), rules));
  EXPECT_FALSE(prodFormatRead(path + ".none", rules));
}

// Only the file's presence matters: the content "x" is never parsed here. An empty program folder
// falls through to the settings folder.
TEST(ProdFormat, ProgramFolderFirstThenSettingsFolder) {
  const QString base = QString::fromStdString(t4kvrtest::tempDir()) + "/where";
  const QString program = base + "/program", settings = base + "/settings";
  QDir().mkpath(program);
  QDir().mkpath(settings);
  EXPECT_EQ(prodFormatFilePath(program, settings), QString());
  writeText(settings + "/t4kzzprod.ini", "x");
  EXPECT_EQ(prodFormatFilePath(program, settings), settings + "/t4kzzprod.ini");
  writeText(program + "/t4kzzprod.ini", "x");
  EXPECT_EQ(prodFormatFilePath(program, settings), program + "/t4kzzprod.ini");
  EXPECT_EQ(prodFormatFilePath(QString(), settings), settings + "/t4kzzprod.ini");
}

TEST(ProdValues, MacTextsAndWords) {
  // prodMacColons trims blanks and puts a colon after each pair. An odd last character stays
  // alone, as in "00:11:2".
  EXPECT_EQ(prodMacColons("001122aabbcc"), "00:11:22:aa:bb:cc");
  EXPECT_EQ(prodMacColons("  001122aabbcc \t"), "00:11:22:aa:bb:cc");
  EXPECT_EQ(prodMacColons("00112"), "00:11:2");
  EXPECT_EQ(prodMacColons("00"), "00");
  EXPECT_EQ(prodMacColons(""), "");

  struct Case {
    QString text;
    bool ok;
    std::uint32_t w0, w1;
  } cases[] = {
      {"00:11:22:aa:bb:cc", true, 0xAA221100u, 0xCCBBu},
      {"00:11:22:AA:BB:CC", true, 0xAA221100u, 0xCCBBu},
      {"1:2:3:4:5:6", true, 0x04030201u, 0x0605u},
      {"zz:11:22:33:44:g5", true, 0x33221100u, 0x0044u},  // not hexadecimal: 0
      {"::::", false, 0, 0},
      {":::::", true, 0, 0},
      {"00:11:22:33:44", false, 0, 0},
      {"001122334455", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // These sentinels show that a refused text leaves both words unwritten.
    std::uint32_t w0 = 0xDEADu, w1 = 0xBEEFu;
    EXPECT_EQ(prodMacWords(c.text, &w0, &w1), c.ok);
    EXPECT_EQ(w0, c.ok ? c.w0 : 0xDEADu);
    EXPECT_EQ(w1, c.ok ? c.w1 : 0xBEEFu);
  }
  EXPECT_EQ(texts(prodMacCommands(0xAA221100u, 0xCCBBu)), kMacWords);
}

TEST(ProdValues, TextFieldsAreSentBytePerPosition) {
  // Short texts end with zeros, long ones are cut at the field's width.
  EXPECT_EQ(texts(prodTextCommands(124, 12, "AB")), textCommands(124, 12, "AB"));
  // The 12-character text is cut to the 11 positions of code 125, so "B" is never sent.
  EXPECT_EQ(texts(prodTextCommands(125, 11, "0123456789AB")), textCommands(125, 11, "0123456789A"));
  EXPECT_EQ(texts(prodTextCommands(124, 12, "")), textCommands(124, 12, ""));
  // A byte above 0x7F travels sign-extended.
  const QString text = QString::fromUtf8("A\xC3\xA9");
  const QByteArray bytes = text.toLocal8Bit();
  // Local encoding may turn é into more than one byte. Only the byte after "A" is checked, so the
  // test holds either way.
  ASSERT_GE(bytes.size(), 2);
  const QVector<ProdCommandT> sent = prodTextCommands(124, 12, text);
  // The second byte, above 0x7F, is expected with its upper 24 bits set. The ASCII "A" before it
  // stays 0x41.
  EXPECT_EQ(sent[1].a2, 0xFFFFFF00u | static_cast<std::uint8_t>(bytes[1]));
  EXPECT_EQ(sent[0].a2, 0x41u);
}

}  // namespace
