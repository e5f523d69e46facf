/*
 * Keeps an options list model of four columns, where each row's type, editable flag and checked
 * state live on the action cell and decide that cell's picture, check state, dimming and whether
 * the row is clickable. append and the state setters pass through setRowState, which stores the
 * three values and, when storeRowState returns true, calls refreshRow to redraw the action cell
 * from what was stored. Setters after append first drop rows that validRow refuses. They read back
 * whichever stored values they do not change, so each setter alters only its own part.
 */
#include "modeloptions.h"

#include "progitemroles.h"
#include "widgetutils.h"

namespace {

// A resource path or a name ending in .svg or .png in any letter case counts as a picture; for
// example "m.PNG" becomes a unit icon while "mm" stays text.
bool isPicturePath(const QString& s) {
  return s.startsWith(QLatin1String(":/")) || s.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive) ||
         s.endsWith(QLatin1String(".png"), Qt::CaseInsensitive);
}

}  // namespace

ModelOptions::ModelOptions(QObject* parent) : ProgRowModel(ColCount, parent) {
  // Records the label column in the dynamic property defaultStretchColumn for whatever view reads
  // that property.
  setProperty("defaultStretchColumn", int(ColLabel));
}

void ModelOptions::setRowState(int row, int type, bool editable, bool state) {
  // The three values are kept on the action cell; refreshRow runs only when storeRowState returns
  // true, so a call it rejects leaves the pictures as they were.
  if (storeRowState(row, ColAction, type, editable, state)) refreshRow(row);
}

void ModelOptions::append(const QString& label, const QString& second, const QString& value, int type,
                          bool editable) {
  const int row = appendEmptyRow();
  setCellTextId(row, ColLabel, label);
  // An empty second leaves the second column unset.
  if (!second.isEmpty()) {
    if (isPicturePath(second)) {
      setCellUnitIcon(row, ColSecond, second);
    } else {
      setCellTextId(row, ColSecond, second);
    }
  }
  setCellTextId(row, ColValue, value);
  // The delegate reads TextAlignmentRole both for text and for a lone picture, so right alignment
  // applies to either.
  item(row, ColValue)->setData(int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
  // New rows start unchecked; setChecked, setSelected or setTarget change that later.
  setRowState(row, type, editable, false);
}

void ModelOptions::refreshRow(int row) {
  if (!validRow(row)) return;
  struct {
    int type;
    bool editable;
    bool state;
  } st{type(row), isEditEnabled(row), isChecked(row)};
  // Display and indicator rows never take touches even when editable; an editable TypeIndicator
  // row gives clickable false.
  const bool clickable = st.editable && st.type != TypeDisplay && st.type != TypeIndicator;
  setRowClickable(row, clickable);
  int icon = WidgetUtils::IconNone;
  switch (st.type) {
    case TypeNumeric:
    case TypeEmptyEntry: icon = WidgetUtils::IconEdit; break;
    case TypeChoice: icon = WidgetUtils::IconList; break;
    case TypeOnOff: icon = st.state ? WidgetUtils::IconCheckOn : WidgetUtils::IconCheckOff; break;
    case TypeSelect: icon = st.state ? WidgetUtils::IconRadioOn : WidgetUtils::IconRadioOff; break;
    case TypeIndicator: icon = st.state ? WidgetUtils::IconLedOn : WidgetUtils::IconLedOff; break;
    default: break;
  }
  QStandardItem* act = item(row, ColAction);
  // Only on/off and select rows get CheckStateRole written; other types leave that role as it was.
  if (st.type == TypeOnOff || st.type == TypeSelect)
    act->setData(st.state ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  // The third argument is true for indicators whatever their editable flag. With no picture, a row
  // other than TypeAction gets an empty pixmap.
  if (icon != WidgetUtils::IconNone)
    setCellPixmap(row, ColAction, WidgetUtils::getModelIcon(2, icon, st.editable || st.type == TypeIndicator));
  else if (st.type != TypeAction)
    setCellPixmap(row, ColAction, QPixmap());
  // Action pictures put in by the page (type 4) stay; only their look follows.
  setCellDimmed(row, ColAction, !st.editable && st.type != TypeIndicator);
}

void ModelOptions::setChecked(int row, bool checked, bool enabled) {
  if (!validRow(row)) return;
  // Keeps the row's type, but enabled replaces the editable flag, so checking a row also sets
  // whether it can be used.
  setRowState(row, type(row), enabled, checked);
}

// Selection and check share the one stored state, so isSelected and isChecked always agree.
void ModelOptions::setSelected(int row, bool selected, bool enabled) { setChecked(row, selected, enabled); }

void ModelOptions::setEditEnable(int row, bool enabled) {
  if (!validRow(row)) return;
  setRowState(row, type(row), enabled, isChecked(row));
}

void ModelOptions::setValue(int row, const QString& value) {
  if (!validRow(row)) return;
  setCellTextId(row, ColValue, value);
}

void ModelOptions::setUnitMeasureIcon(int row, const QString& path, const QSize& size) {
  if (!validRow(row)) return;
  setCellUnitIcon(row, ColSecond, path, size);
  // Clears the column's text after setting the icon, so a row appended with a text second shows
  // only the icon.
  setCellLiteral(row, ColSecond, QString());
}

void ModelOptions::setUnitMeasureIcon(int row, const QPixmap& pixmap) {
  if (!validRow(row)) return;
  // Unlike the path overload, the second column's text is left as it was.
  setCellPixmap(row, ColSecond, pixmap);
}

void ModelOptions::setInputFormat(int row, int type, bool enabled) {
  if (!validRow(row)) return;
  // Changes type and editable flag but keeps the checked state; refreshRow then picks the new
  // type's picture.
  setRowState(row, type, enabled, isChecked(row));
}

void ModelOptions::setTarget(int row, int target, bool on) {
  // target is ignored; every target value drives the row's one state.
  Q_UNUSED(target);
  if (!validRow(row)) return;
  setRowState(row, type(row), isEditEnabled(row), on);
}

QString ModelOptions::value(int row) const { return cellRawText(row, ColValue); }

// Uses cellText where label uses cellRawText on the same column.
QString ModelOptions::text(int row) const { return cellText(row, ColLabel); }

QString ModelOptions::label(int row) const { return cellRawText(row, ColLabel); }

int ModelOptions::type(int row) const { return rowKind(row, ColAction); }

bool ModelOptions::isChecked(int row) const { return rowState(row, ColAction); }

bool ModelOptions::isSelected(int row) const { return isChecked(row); }

bool ModelOptions::isEditEnabled(int row) const { return rowEditable(row, ColAction); }

// Returns the same state setTarget writes, whichever target was passed there.
bool ModelOptions::target(int row) const { return isChecked(row); }
