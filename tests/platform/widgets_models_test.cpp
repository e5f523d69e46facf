// Row and column contracts of the list models that the pages rely on:
// value texts, label texts, clickable (editable) rows, check, radio and
// indicator states, and translation of text ids.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include "modeld.h"
#include "modeloptions.h"
#include "modelvalue.h"
#include "progitemroles.h"
#include "widgetutils.h"

namespace {

// Translator that answers every lookup from a fixed map of text ids, ignoring context,
// disambiguation and plural count; isEmpty always reports false, whatever the map holds.
class IdTranslator : public QTranslator {
 public:
  explicit IdTranslator(QHash<QString, QString> texts) : m_texts(std::move(texts)) {}
  QString translate(const char*, const char* id, const char*, int) const override {
    // An id missing from the map yields an empty QString, and the models then show the id itself,
    // as the check on row 1's text shows.
    return m_texts.value(QString::fromUtf8(id));
  }
  bool isEmpty() const override { return false; }
  QHash<QString, QString> m_texts;
};

// A cell counts as touchable only when its flags carry Qt::ItemIsEnabled; no other flag is looked
// at.
bool clickable(const QAbstractItemModel& m, int row, int col) {
  return m.index(row, col).flags().testFlag(Qt::ItemIsEnabled);
}

TEST(ModelOptions, AppendKeepsValueAndShowsTranslatedLabel) {
  // The translator is installed for this test only and removed again before the end, so other
  // tests see untranslated ids.
  IdTranslator tr({{"XT_RPM_MIN", "Minimum speed"}, {"XT_RPM_DEFAULT", "Default speed"}});
  QCoreApplication::installTranslator(&tr);
  ModelOptions m;
  // Arguments are label id, unit icon path, value, row type and editable flag.
  m.append("XT_RPM_MIN", WidgetUtils::getUnitIconPath(30, 0, 0), "120", ModelOptions::TypeNumeric, true);
  m.append("XT_RPM_MODE", "", "XT_RPM_DEFAULT", ModelOptions::TypeChoice, true);
  ASSERT_EQ(m.rowCount(), 2);
  ASSERT_EQ(m.columnCount(), 4);
  EXPECT_EQ(m.value(0), "120");
  EXPECT_EQ(m.text(0), "Minimum speed");
  // label() keeps the raw id while text() returns its translation.
  EXPECT_EQ(m.label(0), "XT_RPM_MIN");
  // Column 2 holds the value; a choice value shows its translation but
  // value() keeps the id the page wrote.
  EXPECT_EQ(m.data(m.index(1, ModelOptions::ColValue)).toString(), "Default speed");
  // A choice row translates its value only for display.
  EXPECT_EQ(m.value(1), "XT_RPM_DEFAULT");
  // Unknown ids show as they are.
  EXPECT_EQ(m.text(1), "XT_RPM_MODE");
  // The unit icon path became a picture in column 1.
  EXPECT_FALSE(m.cellPixmap(0, ModelOptions::ColSecond).isNull());
  QCoreApplication::removeTranslator(&tr);
  // Once the translator is gone, text() falls back to the id, so translation happens at each read
  // and not at append.
  EXPECT_EQ(m.text(0), "XT_RPM_MIN");
}

// The editable flag given to append enables or disables all four columns; later changes through
// setEditEnable are checked on the action column.
TEST(ModelOptions, EditableDecidesWhetherTheRowReportsTouches) {
  ModelOptions m;
  m.append("A", "", "1", ModelOptions::TypeNumeric, true);
  m.append("B", "", "2", ModelOptions::TypeNumeric, false);
  // Streaming c names the failing column in the test output.
  for (int c = 0; c < 4; ++c) {
    EXPECT_TRUE(clickable(m, 0, c)) << c;
    EXPECT_FALSE(clickable(m, 1, c)) << c;
  }
  m.setEditEnable(1, true);
  EXPECT_TRUE(clickable(m, 1, ModelOptions::ColAction));
  m.setEditEnable(0, false);
  EXPECT_FALSE(clickable(m, 0, ModelOptions::ColAction));
  EXPECT_FALSE(m.isEditEnabled(0));
}

// The third argument of setChecked decides touchability independently of the check state, which
// column 3 reports through Qt::CheckStateRole.
TEST(ModelOptions, SetCheckedWithEnabledFalseMakesRowNonToggleable) {
  ModelOptions m;
  m.append("XT_AUTOZERO", "", "", ModelOptions::TypeOnOff, true);
  m.setChecked(0, true, true);
  EXPECT_TRUE(m.isChecked(0));
  EXPECT_TRUE(clickable(m, 0, ModelOptions::ColAction));
  EXPECT_EQ(m.data(m.index(0, 3), Qt::CheckStateRole).toInt(), int(Qt::Checked));
  m.setChecked(0, false, false);
  EXPECT_FALSE(m.isChecked(0));
  EXPECT_FALSE(clickable(m, 0, ModelOptions::ColAction));
  EXPECT_EQ(m.data(m.index(0, 3), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
}

TEST(ModelOptions, RadioIndicatorAndInputFormat) {
  ModelOptions m;
  m.append("XT_AUTO", "", "", ModelOptions::TypeSelect, true);
  m.append("XT_MANUAL", "", "", ModelOptions::TypeSelect, true);
  m.append("XT_SET_SELECTION", "", "3", ModelOptions::TypeChoice, false);
  m.append("IN 1", "", "", ModelOptions::TypeIndicator, false);
  // Row 0 was never selected, so this checks that selecting row 1 leaves it off.
  m.setSelected(1, true, true);
  EXPECT_FALSE(m.isSelected(0));
  EXPECT_TRUE(m.isSelected(1));
  // Row 2 follows the manual state through its input format flag.
  EXPECT_FALSE(clickable(m, 2, 3));
  // The third argument turns the non-editable row 2 touchable and the row takes the new type.
  m.setInputFormat(2, ModelOptions::TypeChoice, true);
  EXPECT_TRUE(clickable(m, 2, 3));
  EXPECT_EQ(m.type(2), ModelOptions::TypeChoice);
  // Indicator: state changes, never touchable.
  m.setTarget(3, 1, true);
  EXPECT_TRUE(m.target(3));
  EXPECT_FALSE(clickable(m, 3, 3));
  m.setTarget(3, 1, false);
  EXPECT_FALSE(m.target(3));
}

// Setters given a row outside the model are no-ops; getters return an empty QString, -1 for type
// or false.
TEST(ModelOptions, RowsOutsideTheModelAreIgnored) {
  ModelOptions m;
  m.append("A", "", "1", 0, true);
  m.setChecked(5, true, true);
  m.setTarget(-1, 1, true);
  m.setValue(1, "x");
  m.setInputFormat(9, 1, true);
  m.setEditEnable(3, false);
  m.setUnitMeasureIcon(4, QPixmap());
  EXPECT_EQ(m.rowCount(), 1);
  EXPECT_EQ(m.value(7), QString());
  EXPECT_EQ(m.text(-2), QString());
  EXPECT_EQ(m.type(3), -1);
  EXPECT_FALSE(m.isChecked(3));
}

// Per-row states move with the rows: after removing row 0, B keeps its non-editable flag at row 0
// and C's target moves to row 1.
TEST(ModelOptions, StandardRowRemovalKeepsRowStatesInStep) {
  ModelOptions m;
  m.append("A", "", "1", ModelOptions::TypeOnOff, true);
  m.append("B", "", "2", ModelOptions::TypeNumeric, false);
  m.append("C", "", "3", ModelOptions::TypeIndicator, false);
  m.setChecked(0, true, true);
  m.setTarget(2, 1, true);
  ASSERT_TRUE(m.removeRow(0));
  EXPECT_EQ(m.value(0), "2");
  EXPECT_EQ(m.type(0), ModelOptions::TypeNumeric);
  EXPECT_FALSE(m.isEditEnabled(0));
  EXPECT_TRUE(m.target(1));
  // Removing rows last-first, as pages rebuild, empties the model.
  while (m.rowCount() > 0) m.removeRow(m.rowCount() - 1);
  m.append("D", "", "4", ModelOptions::TypeOnOff, true);
  // A row appended after emptying the model does not inherit the check state of the old row 0.
  EXPECT_FALSE(m.isChecked(0));
  EXPECT_EQ(m.value(0), "4");
}

// A picture the page sets through Qt::DecorationRole on column 3 stays when editing is turned off;
// DimmedRole reports true instead.
TEST(ModelOptions, PageSuppliedActionPictureStaysAndDims) {
  ModelOptions m;
  m.append("XT_SET_DEFAULT", "", "", ModelOptions::TypeAction, true);
  m.setData(m.index(0, 3), WidgetUtils::getModelIcon(2, WidgetUtils::IconSetDefault, true), Qt::DecorationRole);
  m.setEditEnable(0, false);
  EXPECT_FALSE(m.cellPixmap(0, 3).isNull());
  EXPECT_TRUE(m.data(m.index(0, 3), ProgItemRoles::DimmedRole).toBool());
}

TEST(ModelOptions, WritingDisplayTextReplacesTheTextId) {
  IdTranslator tr({{"XT_A", "Alpha"}});
  QCoreApplication::installTranslator(&tr);
  ModelOptions m;
  m.append("XT_A", "", "", 0, true);
  EXPECT_EQ(m.text(0), "Alpha");
  // Writing the display text of column 0 replaces the id, so text() returns the literal even with
  // the translator still installed.
  m.setData(m.index(0, 0), "literal");
  EXPECT_EQ(m.text(0), "literal");
  QCoreApplication::removeTranslator(&tr);
}

// Five columns: value in column 3, action in column 4; the box colour is served through
// BoxColorRole and the text colour as a Qt::ForegroundRole brush on column 3.
TEST(ModelValue, ValueColumnThreeActionColumnFour) {
  ModelValue m;
  m.append("L1", WidgetUtils::getUnitIconPath(4, 3, 0), "", "1.20", 0, QColor("#D2D2D2"), QColor("#3C3C3B"), true);
  m.append("L2", "", "", "2.50", 0, QColor("#D2D2D2"), QColor("#3C3C3B"), false);
  ASSERT_EQ(m.columnCount(), 5);
  EXPECT_EQ(m.value(0), "1.20");
  EXPECT_EQ(m.data(m.index(0, ModelValue::ColValue)).toString(), "1.20");
  EXPECT_EQ(m.text(1), "L2");
  EXPECT_TRUE(clickable(m, 0, ModelValue::ColAction));
  EXPECT_FALSE(clickable(m, 1, ModelValue::ColAction));
  EXPECT_EQ(m.data(m.index(0, 3), ProgItemRoles::BoxColorRole).value<QColor>(), QColor("#D2D2D2"));
  EXPECT_EQ(m.data(m.index(0, 3), Qt::ForegroundRole).value<QBrush>().color(), QColor("#3C3C3B"));
}

TEST(ModelValue, ValueIconReplacesTypePictureAndSurvivesStateChanges) {
  ModelValue m;
  m.append("L1", "", "", "1.20", 0, QColor(), QColor(), true);
  // Column 4 already carries a picture for the row type right after append.
  const QPixmap typeIcon = m.cellPixmap(0, 4);
  ASSERT_FALSE(typeIcon.isNull());
  const QPixmap level = WidgetUtils::getModelIcon(2, WidgetUtils::IconLevel1, true);
  m.setValueIcon(0, level);
  EXPECT_TRUE(m.hasValueIcon(0));
  // Pictures are compared as images, as QPixmap has no equality operator.
  EXPECT_EQ(m.cellPixmap(0, 4).toImage(), level.toImage());
  m.setChecked(0, false, false);
  // The value icon survives a state change that makes column 4 untouchable.
  EXPECT_EQ(m.cellPixmap(0, 4).toImage(), level.toImage());
  EXPECT_FALSE(clickable(m, 0, 4));
}

TEST(ModelValue, CheckRows) {
  ModelValue m;
  m.append("XT_OUT", "", "", "", 2, QColor(), QColor(), true);
  // isEditEnabled follows the third argument, not the check state.
  m.setChecked(0, true, false);
  EXPECT_TRUE(m.isChecked(0));
  EXPECT_FALSE(m.isEditEnabled(0));
  EXPECT_FALSE(clickable(m, 0, 4));
  m.setChecked(0, false, true);
  EXPECT_FALSE(m.isChecked(0));
  EXPECT_TRUE(clickable(m, 0, 4));
}

TEST(ModelD, DisabledRowsReportNoTouches) {
  ModelD m;
  // The fourth argument is the disabled flag; a disabled row is untouchable.
  m.append("XT_NORMAL", QPixmap(), QPixmap(), false);
  m.append("XT_SLOW", QPixmap(), QPixmap(), true);
  EXPECT_EQ(m.text(0), "XT_NORMAL");
  EXPECT_TRUE(clickable(m, 0, 0));
  EXPECT_TRUE(clickable(m, 0, 2));
  EXPECT_FALSE(clickable(m, 1, 0));
  EXPECT_TRUE(m.isDisabled(1));
  m.setDisabled(1, false);
  EXPECT_TRUE(clickable(m, 1, 0));
}

}  // namespace
