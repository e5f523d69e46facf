// The information menu: the equipment information made from the device's
// data (versions and serial number, by hardware type and data version,
// first visit and later ones) and the legal notice.
#include <QFont>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include "gumainstack.h"
#include "gumodelb.h"
#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "prod_fixture.h"
#include "r7ktinfo.h"
#include "r7ktlegal.h"
#include "widgetstyles.h"

using namespace prodtest;

namespace {

// Packs up to four characters big-endian into one word, the first character in the top byte,
// stopping at the terminating zero: "V2" gives 0x56320000, leaving the two low bytes zero.
std::uint32_t chars(const char* s) {
  std::uint32_t w = 0;
  // The cast through unsigned char keeps a byte such as 0xE9 from being sign-extended into the
  // higher bytes.
  for (int i = 0; i < 4 && s[i] != '\0'; ++i) w |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[i])) << (24 - 8 * i);
  return w;
}

// The cases fix how items 92 and 93 are joined: the text stops at the first zero byte, at most two
// characters of item 93 follow, a zero item 92 with a non-zero item 93 gives an empty text, both
// zero give V?.?.?, and bytes are read as Latin-1.
TEST(ProductInfoTexts, FirmwareVersion) {
  struct Case {
    std::uint32_t item92, item93;
    const char* text;
  } cases[] = {
      {chars("V1.2"), chars(".0"), "V1.2.0"},
      {chars("V1.5"), 0, "V1.5"},
      {chars("V2"), chars(".1"), "V2"},  // the text ends at the first zero byte
      {chars("V2.0"), chars(".1xy"), "V2.0.1"},  // only two characters of item 93
      {0, chars("ab"), ""},
      {0, 0, "V?.?.?"},
      {chars("\xE9t\xE9"), 0, "\u00E9t\u00E9"},  // Latin-1
  };
  for (const Case& c : cases) EXPECT_EQ(r7ktFirmwareText(c.item92, c.item93), QString::fromUtf8(c.text)) << c.text;
}

// Per the cases, bits 8 to 15 give the major number and bits 0 to 7 the minor, bits 16 to 23 a
// third number added only when non-zero, each as a signed byte, the top byte ignored: 0x000002FF
// gives V2.-1, 0x00FF0100 gives V1.0.-1, a zero word gives V?.?.
TEST(ProductInfoTexts, HeadVersion) {
  struct Case {
    std::uint32_t item95;
    const char* text;
  } cases[] = {
      {0x00000204, "V2.4"},     {0x00070204, "V2.4.7"}, {0x000002FF, "V2.-1"},
      {0x00FF0100, "V1.0.-1"},  {0xAB000102, "V1.2"},   {0, "V?.?"},
      {0x00800000, "V0.0.-128"},
  };
  for (const Case& c : cases) EXPECT_EQ(r7ktHeadVersionText(c.item95), c.text) << std::hex << c.item95;
}

// Starts connected with firmware V1.2.0, head version V2.4.7 and serial SN12345678 on the fake
// device.
class ProductInfo : public ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    d->connected = true;
    dev.setStat(92, chars("V1.2"));
    dev.setStat(93, chars(".0"));
    dev.setData(95, 0, 0x00070204);
    serial("SN12345678");
  }
  // Writes all ten characters of item 132 and zero-fills past the text, so a shorter serial such
  // as SN99 does not keep the tail of an older longer one.
  void serial(const QByteArray& text) {
    for (int i = 0; i < 10; ++i)
      dev.setData(132, r7ktIndex(0, 0, 0, i), i < text.size() ? static_cast<unsigned char>(text.at(i)) : 0u);
  }
  // Calls the info menu's selection slot directly with the row's text cell.
  void selectRow(int row) { d->selInfo(d->infoMenu->model()->index(row, guModelDListA::ColText)); }
  // The page's rows as "title=value".
  QStringList rows() {
    QStringList out;
    guModelB* page = d->equipmentInfoPage;
    for (int r = 0; r < page->rowCount(); ++r) out << page->text(r, 0) + "=" + page->text(r, 1);
    return out;
  }
};

// Data version 10 adds the serial row, 9 and 3 do not; hardware type 17 has no head-version row.
TEST_F(ProductInfo, EquipmentRowsByHardwareTypeAndDataVersion) {
  struct Case {
    int hwType;
    std::uint32_t dataVersion;
    QStringList rows;
  } cases[] = {
      {1, 10, {"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.2.0", "ST_HEADVERS=V2.4.7", "ST_SERIAL_NUMBER=SN12345678"}},
      {1, 9, {"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.2.0", "ST_HEADVERS=V2.4.7"}},
      {17, 10, {"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.2.0", "ST_SERIAL_NUMBER=SN12345678"}},
      {17, 3, {"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.2.0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.hwType << "/" << c.dataVersion);
    // Every visit reads the device afresh first.
    d->equipmentInfoPage->clear();
    d->qEquipmentRows.clear();
    d->iHwType = c.hwType;
    dev.setStat(94, c.dataVersion);
    dev.sent.clear();
    d->showPage(d->infoMenu, true);
    selectRow(0);
    // The only request of a visit is the R19 latch before the values are read.
    EXPECT_EQ(dev.sent, QStringList{"R19"});
    EXPECT_EQ(shown(), d->equipmentInfoPage);
    EXPECT_EQ(rows(), c.rows);
    d->Home();
  }
}

TEST_F(ProductInfo, NothingReadGivesQuestionMarks) {
  // With nothing stored, the data version reads as zero, so no serial row appears and both
  // versions fall back to question marks.
  dev.stat.clear();
  dev.data.clear();
  selectRow(0);
  EXPECT_EQ(rows(), (QStringList{"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V?.?.?", "ST_HEADVERS=V?.?"}));
}

TEST_F(ProductInfo, LaterVisitsRewriteTheValues) {
  dev.setStat(94, 10);
  selectRow(0);
  dev.setStat(92, chars("V1.3"));
  dev.setData(95, 0, 0x00000301);
  serial("SN99");
  selectRow(0);
  EXPECT_EQ(rows(), (QStringList{"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.3.0", "ST_HEADVERS=V3.1",
                                 "ST_SERIAL_NUMBER=SN99"}));
  // Disconnected, the serial number shown stays (the data are no longer the device's).
  d->connected = false;
  // A changed serial on the fake device shows the row is no longer rewritten while disconnected.
  serial("XXXXXXXXXX");
  selectRow(0);
  EXPECT_EQ(rows().value(3), "ST_SERIAL_NUMBER=SN99");
  // Even a data version of 0 does not remove the row once shown.
  dev.setStat(94, 0);
  selectRow(0);
  EXPECT_EQ(rows().value(3), "ST_SERIAL_NUMBER=SN99");
}

// Rows are kept in a fixed order: the serial row goes in after the head row, and dropping the head
// row moves the serial row up.
TEST_F(ProductInfo, ARowThatAppearsLaterIsAddedInItsPlace) {
  // First visit with a device that keeps no serial number, then one that does.
  dev.setStat(94, 9);
  selectRow(0);
  ASSERT_EQ(rows().size(), 3);
  dev.setStat(94, 10);
  selectRow(0);
  EXPECT_EQ(rows(), (QStringList{"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.2.0", "ST_HEADVERS=V2.4.7",
                                 "ST_SERIAL_NUMBER=SN12345678"}));
  // The hardware type changes to the one without a head row.
  d->iHwType = 17;
  selectRow(0);
  EXPECT_EQ(rows(), (QStringList{"ST_TOOLVERS=V2.0.1", "ST_FWVERS=V1.2.0", "ST_SERIAL_NUMBER=SN12345678"}));
}

TEST_F(ProductInfo, ValuesAreRightAligned) {
  selectRow(0);
  ProgRowModel* model = d->equipmentInfoPage->model();
  // Row 1 is the firmware row; its title is left-aligned, its value right-aligned.
  EXPECT_EQ(model->data(model->index(1, 0), Qt::TextAlignmentRole).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
  EXPECT_EQ(model->data(model->index(1, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
}

// Row 2 opens no page: the info menu stays shown after the latch.
TEST_F(ProductInfo, OtherRowsOnlyReadTheDevice) {
  d->showPage(d->infoMenu, true);
  selectRow(2);
  EXPECT_EQ(dev.sent, QStringList{"R19"});
  EXPECT_EQ(shown(), d->infoMenu);
}

// Each visit builds a fresh legal page; the old one leaves the container at once but its QPointer
// becomes null only after pending deletions are flushed.
TEST_F(ProductInfo, LegalNoticeIsANewPageEachVisitAndTheOldOneGoes) {
  d->showPage(d->infoMenu, true);
  selectRow(1);
  QPointer<r7zzLegalInfo> first = d->pLegalInfo;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(shown(), first);
  EXPECT_EQ(container()->pageTitleId(first), "XT_LEGALINFO");
  EXPECT_EQ(container()->pageHelpId(first), "XT_LEGALINFO");
  d->Back();
  EXPECT_EQ(shown(), d->infoMenu);
  selectRow(1);
  ASSERT_NE(d->pLegalInfo, first);
  EXPECT_EQ(shown(), d->pLegalInfo);
  EXPECT_FALSE(container()->hasPage(first));
  flushDeletes();
  EXPECT_TRUE(first.isNull());
}

TEST_F(ProductInfo, LegalNoticeLayout) {
  selectRow(1);
  auto* page = qobject_cast<r7ktLegalInfo*>(d->pLegalInfo.data());
  ASSERT_NE(page, nullptr);
  QTextEdit* edit = page->textEdit();
  QTextDocument* doc = page->document();
  EXPECT_TRUE(edit->isReadOnly());
  // A frame style of 0 is QFrame::NoFrame.
  EXPECT_EQ(edit->frameStyle(), 0);
  EXPECT_EQ(edit->document(), doc);
  // The document goes with the page.
  EXPECT_EQ(doc->parent(), page);
  EXPECT_EQ(page->styleSheet(), "selection-color: white; selection-background-color:" +
                                    WidgetStyles::getPrimaryColor().name());
  EXPECT_EQ(doc->defaultFont().pixelSize(), 14);
  const QString text = doc->toPlainText();
  EXPECT_GT(text.size(), 4000);
  // Each heading line stands once in the text, centred; the title is bold and large.
  for (int i = 0; i < 3; ++i) {
    // The first heading is the title, checked below for its bold 21-pixel font.
    const QString heading = QString::fromUtf8(r7ktLegalInfo::kHeadings[i]);
    SCOPED_TRACE(heading.toStdString());
    EXPECT_EQ(text.count(heading, Qt::CaseInsensitive), 1);
    const QTextCursor found = doc->find(heading, 0);
    ASSERT_FALSE(found.isNull());
    EXPECT_EQ(found.block().text(), heading);
    EXPECT_EQ(found.blockFormat().alignment(), Qt::AlignCenter);
    const QTextCharFormat format = QTextCursor(found.block()).charFormat();
    QTextCursor inside(found.block());
    // A cursor's character format is that of the character before it, so moving one right reads
    // the heading's first character rather than the block start.
    inside.movePosition(QTextCursor::Right);
    if (i == 0) {
      EXPECT_EQ(inside.charFormat().fontWeight(), QFont::Bold);
      EXPECT_EQ(inside.charFormat().font().pixelSize(), 21);
    } else {
      EXPECT_NE(inside.charFormat().fontWeight(), QFont::Bold);
    }
  }
  // The body is left alone.
  EXPECT_NE(doc->begin().blockFormat().alignment(), Qt::AlignCenter);
}

}  // namespace
