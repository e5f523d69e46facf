#pragma once
// Rows of an options page: label | unit icon or second text | value | action.
//
// Row types (the "type"/"input format" of a row): 0 numeric value typed on
// the keyboard, 1 value chosen from a list, 2 on/off item (check mark),
// 3 single choice among rows (radio mark), 4 action (the page puts its own
// picture in the action cell), 5 indicator lamp (read only), 6 empty entry,
// 7 display only. The action column (3) shows the type's picture.
//
// A row that is not editable shows its texts as usual, its action picture
// faint, and its cells do not report touches.
#include <QSize>
#include <QString>

#include "progrowmodel.h"

class ModelOptions : public ProgRowModel {
  Q_OBJECT
 public:
  enum ColumnE { ColLabel = 0, ColSecond = 1, ColValue = 2, ColAction = 3, ColCount = 4 };
  enum TypeE {
    TypeNumeric = 0,
    TypeChoice = 1,
    TypeOnOff = 2,
    TypeSelect = 3,
    TypeAction = 4,
    TypeIndicator = 5,
    TypeEmptyEntry = 6,
    TypeDisplay = 7
  };

  explicit ModelOptions(QObject* parent = nullptr);

  // label: text id shown translated. second: a picture path (":/...", or a
  // file ending in .svg/.png) shown as a unit icon, or a text. value: value
  // text (a text id shows translated).
  void append(const QString& label, const QString& second, const QString& value, int type, bool editable);

  void setChecked(int row, bool checked, bool enabled);
  void setSelected(int row, bool selected, bool enabled);
  void setEditEnable(int row, bool enabled);
  void setValue(int row, const QString& value);
  void setUnitMeasureIcon(int row, const QString& path, const QSize& size);
  void setUnitMeasureIcon(int row, const QPixmap& pixmap);
  void setInputFormat(int row, int type, bool enabled);
  // Indicator state of the row (target 1 is the row's lamp).
  void setTarget(int row, int target, bool on);

  QString value(int row) const;   // stored value text ("" for a bad row)
  QString text(int row) const;    // shown label text
  QString label(int row) const;   // label text id as given
  int type(int row) const;        // -1 for a bad row
  bool isChecked(int row) const;
  bool isSelected(int row) const;
  bool isEditEnabled(int row) const;
  bool target(int row) const;

 private:
  void refreshRow(int row);
  void setRowState(int row, int type, bool editable, bool state);
};
