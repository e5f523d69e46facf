// List pages and their layout: which touches reach the pages (read-only and
// disabled rows never do), the column of a touch, radio selection, the
// OK/Cancel bar and the per-page row contracts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTranslator>

#include "buttonbar.h"
#include "gumodelb.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "gumodellistlista.h"
#include "gumodelmlista.h"
#include "gumodeloptionslista.h"
#include "modeloptions.h"
#include "plainpage.h"
#include "proglayout.h"
#include "progtableview.h"
#include "widgetutils.h"

namespace {

// A real touch: press and release on the cell's centre in the viewport.
void touch(QTableView* view, int row, int col) {
  // visualRect gives an empty rect for an index that is not shown, and that is what the assert
  // catches. Because ASSERT_TRUE in a void helper only returns from touch, the calling test goes
  // on.
  const QRect r = view->visualRect(view->model()->index(row, col));
  ASSERT_TRUE(r.isValid()) << "cell " << row << "," << col << " not visible";
  const QPoint p = r.center();
  // The press holds the left button in both the button and the buttons argument. The release below
  // holds NoButton because the button is already up. Both carry the matching global point, so the
  // view sees one consistent touch.
  QMouseEvent press(QEvent::MouseButtonPress, p, view->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  // Item views take mouse input on their viewport, not on the view itself. sendEvent is
  // synchronous, so any clicked or viewClicked signal has already fired when touch returns.
  QApplication::sendEvent(view->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, p, view->viewport()->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &release);
}

// The size matches the 800x480 window used elsewhere in these tests. processEvents lets show and
// layout finish, so visualRect gives real cells before the first touch.
void showPage(QWidget* page) {
  page->resize(800, 480);
  page->show();
  QApplication::processEvents();
}

// Records the indexes a signal carries.
struct IndexLog {
  // Indexes in the order the signal emitted them; a repeated touch shows up as a repeated entry.
  QList<QModelIndex> got;
  template <typename Sender, typename Signal>
  IndexLog(Sender* s, Signal sig) {
    QObject::connect(s, sig, [this](const QModelIndex& i) { got << i; });
  }
  QList<int> rows() const {
    QList<int> r;
    for (const QModelIndex& i : got) r << i.row();
    return r;
  }
  int count() const { return got.size(); }
};

// The lambda takes no arguments, so it can count any signal, whatever the signal carries.
struct Counter {
  int n = 0;
  template <typename Sender, typename Signal>
  Counter(Sender* s, Signal sig) {
    QObject::connect(s, sig, [this] { ++n; });
  }
  int count() const { return n; }
};

// The third row is added with the flag set and is disabled, as isDisabled(2) confirms below; row 1
// is made read-only.
TEST(guModelDListA, ReadOnlyAndDisabledRowsAreIgnored) {
  guModelDListA page(nullptr, false, nullptr);
  page.addRow("XT_CONNECTION_CONFIGURATION", "", false);
  page.addRow("XT_COM_CONFIGURATION", "", false);
  page.addRow("XT_ETHERNET_CONFIGURATION", "", true);
  page.setReadOnly(1, true);
  showPage(&page);
  // Both the view's own clicked and the layout's viewClicked are logged, so the test shows that
  // ignored rows reach neither of them.
  IndexLog clicked(page.progLayout()->viewPtr(), &QAbstractItemView::clicked);
  IndexLog viewClicked(page.progLayout(), &ProgLayout::viewClicked);
  for (int r = 0; r < 3; ++r) touch(page.progLayout()->viewPtr(), r, 0);
  // Of three touches only row 0 gets through, on both signals.
  EXPECT_EQ(clicked.rows(), QList<int>{0});
  EXPECT_EQ(viewClicked.count(), 1);
  // Read-only can be lifted again.
  page.setReadOnly(1, false);
  touch(page.progLayout()->viewPtr(), 1, 0);
  // After read-only is lifted, the touch on row 1 now reaches the log after the earlier row 0.
  EXPECT_EQ(clicked.rows(), (QList<int>{0, 1}));
  EXPECT_TRUE(page.isDisabled(2));
  EXPECT_FALSE(page.isReadOnly(1));
}

TEST(guModelDListA, RowsTextsAndClear) {
  // With the second argument true the page has an OK/Cancel bar, as hasOkCancel confirms below.
  guModelDListA page(nullptr, true, nullptr);
  // A row can start with an empty text id and get a plain text later through setRowText.
  page.addRow("", "", false);
  page.setRowText(0, "Start 1");
  page.addRow("XT_BALP_SAVE1", "7", false);
  EXPECT_EQ(page.text(0), "Start 1");
  EXPECT_EQ(page.textId(1), "XT_BALP_SAVE1");
  EXPECT_EQ(page.value(1), "7");
  EXPECT_TRUE(page.progLayout()->hasOkCancel());
  page.setReadOnly(5, true);  // outside: nothing happens
  // After clear, a new row at index 0 is neither read-only nor unclickable, so no per-row flag
  // outlives clear.
  page.clear();
  EXPECT_EQ(page.rowCount(), 0);
  page.addRow("XT_X", "", false);
  EXPECT_FALSE(page.isReadOnly(0));
  EXPECT_TRUE(page.isRowClickable(0));
}

TEST(ProgLayout, ViewClickedCarriesTheColumnAndSkipsHiddenColumns) {
  PlainPage page(0, nullptr);
  ModelOptions model(&page);
  ProgLayout layout(&page, false, nullptr, 100);
  // A single row whose cells reach at least column 3, which the touch below uses.
  model.append("XT_A", "", "1", ModelOptions::TypeNumeric, true);
  layout.viewPtr()->setModel(&model);
  showPage(&page);
  IndexLog spy(&layout, &ProgLayout::viewClicked);
  touch(layout.viewPtr(), 0, 3);
  touch(layout.viewPtr(), 0, 0);
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.got.at(0).column(), 3);
  EXPECT_EQ(spy.got.at(1).column(), 0);
  // clickCell reports whether a click was delivered. It gives false for a hidden column and for a
  // row that does not exist; here there is one row, so row 4 fails.
  layout.viewPtr()->setColumnHidden(1, true);
  EXPECT_FALSE(layout.clickCell(0, 1));
  EXPECT_TRUE(layout.clickCell(0, 2));
  EXPECT_FALSE(layout.clickCell(4, 2));
}

TEST(ProgLayout, PressAndReleaseOnDifferentCellsIsNoTouch) {
  PlainPage page(0, nullptr);
  ModelOptions model(&page);
  ProgLayout layout(&page, false, nullptr, 100);
  model.append("XT_A", "", "1", 0, true);
  model.append("XT_B", "", "2", 0, true);
  layout.viewPtr()->setModel(&model);
  showPage(&page);
  IndexLog spy(&layout, &ProgLayout::viewClicked);
  QTableView* v = layout.viewPtr();
  // Centres of two different rows: the press is on one row and the release on the other.
  const QPoint a = v->visualRect(model.index(0, 0)).center();
  const QPoint b = v->visualRect(model.index(1, 0)).center();
  QMouseEvent press(QEvent::MouseButtonPress, a, v->viewport()->mapToGlobal(a), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &press);
  QMouseEvent release(QEvent::MouseButtonRelease, b, v->viewport()->mapToGlobal(b), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(v->viewport(), &release);
  // Qt's item views emit clicked only when press and release land on the same index, so no
  // viewClicked comes out of this.
  EXPECT_EQ(spy.count(), 0);
}

TEST(ProgLayout, OkCancelBarStartsHiddenAndReportsOnlyWhileShown) {
  PlainPage page(0, nullptr);
  ProgLayout layout(&page, true, nullptr, 100);
  // Constructing the layout with the page as parent installs it as the page's layout.
  EXPECT_EQ(page.layout(), &layout);
  Counter ok(&layout, &ProgLayout::okcancOkClicked);
  Counter cancel(&layout, &ProgLayout::okcancCancelClicked);
  EXPECT_FALSE(layout.okcancIsVisible());
  // While the bar is hidden, clickOk delivers nothing and returns false.
  EXPECT_FALSE(layout.clickOk());
  layout.okcancSetVisible(true);
  EXPECT_TRUE(layout.clickOk());
  EXPECT_TRUE(layout.clickCancel());
  layout.okcancSetCancelButtonVisible(false);
  // A hidden Cancel button refuses the click even though the bar is shown, which leaves each
  // counter at exactly one.
  EXPECT_FALSE(layout.clickCancel());
  EXPECT_EQ(ok.count(), 1);
  EXPECT_EQ(cancel.count(), 1);
  layout.setOkButtonStrID("ST_DOWNLOAD");
  EXPECT_EQ(layout.okButtonText(), WidgetUtils::trId("ST_DOWNLOAD"));
  layout.okcancSetVisible(false);
  EXPECT_FALSE(layout.clickOk());
}

TEST(guModellistListA, TouchOnTextMovesTheMarkBeforeTheOwnerSeesIt) {
  guModellistListA list;
  list.addRow("END USER", true);
  list.addRow("OEM USER", false);
  list.addRow("SERVICE USER", false);
  showPage(&list);
  EXPECT_EQ(list.selected(), 0);
  // -2 differs from -1 (no mark) and from every row, so an untouched value shows that clicked
  // never fired.
  int seenSelected = -2;
  // The lambda reads selected() while clicked is being handled, proving the mark has already moved
  // when the owner hears of the touch.
  QObject::connect(list.progLayout()->viewPtr(), &QAbstractItemView::clicked,
                   [&](const QModelIndex&) { seenSelected = list.selected(); });
  touch(list.progLayout()->viewPtr(), 2, Modellist::ColText);
  EXPECT_EQ(list.selected(), 2);
  EXPECT_EQ(seenSelected, 2);
  // The owner refuses and puts the mark back.
  list.selectRadio(0);
  EXPECT_EQ(list.selected(), 0);
  // The radio column is not a touch target.
  seenSelected = -2;
  // A touch on the radio column emits no clicked and leaves the mark where it was.
  touch(list.progLayout()->viewPtr(), 1, Modellist::ColRadio);
  EXPECT_EQ(seenSelected, -2);
  EXPECT_EQ(list.selected(), 0);
}

TEST(guModellistListA, OneMarkAtMostAndClearForgetsIt) {
  guModellistListA list;
  // Both rows ask to be marked; only the later one keeps the mark, so at most one row is selected.
  list.addRow("115200", true);
  list.addRow("230400", true);
  EXPECT_EQ(list.selected(), 1);
  // An index past the rows clears the mark instead of keeping the old one.
  list.selectRadio(7);
  EXPECT_EQ(list.selected(), -1);
  list.selectRadio(0);
  list.clear();
  EXPECT_EQ(list.selected(), -1);
  EXPECT_EQ(list.model()->rowCount(), 0);
  list.addRow(QString::fromLatin1("127.0.0.5"), false);
  EXPECT_EQ(list.model()->rowCount(), 1);
  EXPECT_EQ(list.text(0), "127.0.0.5");
  list.setRowIcon(0, WidgetUtils::getModelIcon(2, 5, true));
  EXPECT_FALSE(list.rowIcon(0).isNull());
  // Removing the marked row through the model takes the mark away.
  list.addRow("x", true);
  list.model()->removeRow(1);
  EXPECT_EQ(list.selected(), -1);
}

TEST(guModelMListA, PicturesReportTouchesOnlyWhenAllowed) {
  guModelMListA page;
  const QPixmap on = WidgetUtils::getModelIcon(2, WidgetUtils::IconDelete, true);
  const QPixmap off = WidgetUtils::getModelIcon(2, WidgetUtils::IconDelete, false);
  // The arguments are the allowed pictures, the not-allowed pictures, one allowed flag per picture
  // column, and the text. Row 0 forbids delete and allows copy; row 1 is the other way round.
  page.addRow({on, on}, {off, off}, {false, true}, "1");
  page.addRow({on, on}, {off, off}, {true, false}, "4");
  EXPECT_EQ(page.text(1), "4");
  EXPECT_FALSE(page.isAllowed(0, guModelMListA::ColDelete));
  EXPECT_TRUE(page.isAllowed(0, guModelMListA::ColCopy));
  // The picture shown follows the flag: the off picture where touches are not allowed, the on
  // picture where they are.
  EXPECT_EQ(page.model()->cellPixmap(0, 0).toImage(), off.toImage());
  EXPECT_EQ(page.model()->cellPixmap(1, 0).toImage(), on.toImage());
  EXPECT_FALSE(page.progLayout()->clickCell(0, guModelMListA::ColDelete));
  EXPECT_TRUE(page.progLayout()->clickCell(0, guModelMListA::ColText));
  EXPECT_FALSE(page.progLayout()->clickCell(1, guModelMListA::ColCopy));
  page.clear();
  EXPECT_EQ(page.rowCount(), 0);
}

TEST(guModelOptionsListA, KindsValuesAndCellLooks) {
  guModelOptionsListA page;
  page.addRow("ST_CONNECTION_TYPE", "", "ST_COM_PORT", guModelOptionsListA::KindList);
  page.addRow("XT_COMMUNICATION_PORT", "", "1", guModelOptionsListA::KindTyped);
  page.addRow("ST_RPM", WidgetUtils::getUnitIconPath(30, 0, 0), "1200", guModelOptionsListA::KindDisplay);
  page.addRow("XT_SERIAL", "", "", guModelOptionsListA::KindEmptyEntry);
  EXPECT_EQ(page.getValue(0), "ST_COM_PORT");
  page.setValue(1, "7");
  EXPECT_EQ(page.getValue(1), "7");
  // In column 3, list and empty-entry rows take a click, while the display row does not.
  EXPECT_TRUE(page.progLayout()->clickCell(0, 3));
  EXPECT_FALSE(page.progLayout()->clickCell(2, 3));
  EXPECT_TRUE(page.progLayout()->clickCell(3, 3));
  EXPECT_FALSE(page.isCellEnabled(2, 1));
  page.setCellEnabled(2, 1, true);
  EXPECT_TRUE(page.isCellEnabled(2, 1));
  // Enabling a cell of a display row changes its look but still leaves it unclickable.
  EXPECT_FALSE(page.progLayout()->clickCell(2, 1));  // display rows stay untouchable
  page.setCellTextColor(2, 2, QColor("#126699"));
  // The colour is exposed as the brush of the ForegroundRole.
  EXPECT_EQ(page.model()->data(page.model()->index(2, 2), Qt::ForegroundRole).value<QBrush>().color(),
            QColor("#126699"));
  page.setRowEnabled(0, false);
  EXPECT_FALSE(page.progLayout()->clickCell(0, 3));
  // An index past the rows gives a null string rather than failing.
  EXPECT_EQ(page.getValue(9), QString());
  // The page has an OK/Cancel bar to show.
  page.progLayout()->okcancSetVisible(true);
  EXPECT_TRUE(page.progLayout()->okcancIsVisible());
}

TEST(guModelGListA, PicturesFirstThenTexts) {
  // The bar is on the heap because the page reparents it, as the last check shows, and then
  // deletes it with the page.
  auto* bar = new ButtonBar(nullptr, 81);
  QPushButton* check = bar->addButton("XT_CHECK", 250, 0, QColor(), QColor());
  bar->addSeparator();
  bar->addStretch(1);
  bar->addSeparator();
  bar->addButton("XT_DOWNLOAD", 250, 0, QColor(), QColor());
  guModelGListA page(nullptr, bar);
  // Separators and the stretch are not counted: two buttons, with the first one added at index 0.
  EXPECT_EQ(bar->buttonCount(), 2);
  EXPECT_EQ(bar->button(0), check);
  // Picture columns come before text columns, so the first text sits in column 2.
  EXPECT_EQ(page.model()->columnCount(), 6);
  page.addRow({"XT_FILE", "XT_SIZE_BYTES", "XT_DATE", "XT_TIME"}, {});
  const QPixmap del = WidgetUtils::getModelIcon(2, 7, true);
  const QPixmap up = WidgetUtils::getModelIcon(2, 9, true);
  page.addRow({"MAIN.BIN", "1024", "03-14-2026", "10:22:41"}, {del, up});
  // A row with a null second picture, like the directory checked below.
  page.addRow({"CONFIG", "", "", ""}, {WidgetUtils::getModelIcon(2, 20, true), QPixmap()});
  EXPECT_EQ(page.text(0, 2), "XT_FILE");
  EXPECT_EQ(page.text(1, 3), "1024");
  EXPECT_TRUE(page.pixmap(0, 1).isNull());
  EXPECT_FALSE(page.pixmap(1, 1).isNull());  // a file
  EXPECT_TRUE(page.pixmap(2, 1).isNull());   // a directory
  EXPECT_TRUE(page.progLayout()->clickCell(1, 0));
  EXPECT_EQ(bar->parentWidget(), &page);
}

TEST(guModelB, TextsAlignmentsAndRewrite) {
  guModelB page(nullptr, false, nullptr);
  // Each text can get its own alignment; the next row is added without any.
  page.addRow({"Tool version", "V2.0.1"}, {Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter});
  page.addRow({"Firmware version", "V?.?.?"});
  EXPECT_EQ(page.rowCount(), 2);
  page.setTexts(1, {"Firmware version", "V3.4.12"});
  EXPECT_EQ(page.text(1, 1), "V3.4.12");
  EXPECT_EQ(page.model()->data(page.model()->index(0, 1), Qt::TextAlignmentRole).toInt(),
            int(Qt::AlignRight | Qt::AlignVCenter));
  // A row past the end is ignored, so the row count stays at 2.
  page.setTexts(5, {"x", "y"});
  EXPECT_EQ(page.rowCount(), 2);
  EXPECT_FALSE(page.progLayout()->clickCell(0, 0));
}

}  // namespace

namespace {

// Gives fixed translations for three ids. For every other id it returns an empty string, which
// makes Qt keep the untranslated text.
class OneText : public QTranslator {
 public:
  // Only the source text is looked at; context, disambiguation and count are ignored.
  QString translate(const char*, const char* id, const char*, int) const override {
    const QString s = QString::fromUtf8(id);
    if (s == "ST_OK") return "Bestätigen";
    if (s == "XT_CHECK") return "Prüfen";
    if (s == "XT_A") return "Eintrag A";
    return QString();
  }
  // QCoreApplication sends LanguageChange only for a translator that is not empty, so this must
  // return false.
  bool isEmpty() const override { return false; }
};

TEST(LanguageChange, ButtonsAndRowsFollowTheInstalledTranslator) {
  guModelDListA page(nullptr, true, nullptr);
  page.addRow("XT_A", "", false);
  // Parented to the page, so the bar is deleted along with it.
  auto* bar = new ButtonBar(&page, 81);
  QPushButton* check = bar->addButton("XT_CHECK", 250, 0, QColor(), QColor());
  // Before any translator is installed, the OK button already reads "OK", while the ids of the
  // button and row still show raw.
  EXPECT_EQ(page.progLayout()->okButtonText(), "OK");
  EXPECT_EQ(check->text(), "XT_CHECK");
  EXPECT_EQ(page.text(0), "XT_A");
  OneText tr;
  QCoreApplication::installTranslator(&tr);  // sends LanguageChange to every widget
  // The LanguageChange events are posted, so they must be processed before the texts can change.
  QApplication::processEvents();
  EXPECT_EQ(page.progLayout()->okButtonText(), "Bestätigen");
  EXPECT_EQ(check->text(), "Prüfen");
  EXPECT_EQ(page.text(0), "Eintrag A");
  // Removing the translator sends LanguageChange again, and the button goes back to "OK".
  QCoreApplication::removeTranslator(&tr);
  QApplication::processEvents();
  EXPECT_EQ(page.progLayout()->okButtonText(), "OK");
}

}  // namespace
