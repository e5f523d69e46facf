#pragma once
// Rows of a value page: label | unit icon | text | value (on a coloured box)
// | action. Types as in ModelOptions (0 numeric, 1 choice, 2 on/off); the
// action column (4) shows the type's picture unless the page gives the row
// its own value icon. Rows that are not editable report no touches.
#include <QColor>
#include <QIcon>
#include <QString>

#include "progrowmodel.h"

class ModelValue : public ProgRowModel {
  Q_OBJECT
 public:
  enum ColumnE { ColLabel = 0, ColUnit = 1, ColText = 2, ColValue = 3, ColAction = 4, ColCount = 5 };

  explicit ModelValue(QObject* parent = nullptr);

  // boxColor: background of the value cell; valueColor: its text colour.
  void append(const QString& label, const QString& unitIconPath, const QString& text, const QString& value,
              int type, const QColor& boxColor, const QColor& valueColor, bool editable);

  void setChecked(int row, bool checked, bool enabled);
  void setValueIcon(int row, const QPixmap& icon);
  void setValueIcon(int row, const QIcon& icon);
  void setValue(int row, const QString& value);
  void setEditEnable(int row, bool enabled);

  QString value(int row) const;
  QString text(int row) const;  // shown label text
  int type(int row) const;
  bool isChecked(int row) const;
  bool isEditEnabled(int row) const;
  bool hasValueIcon(int row) const;

 private:
  void setRowState(int row, int type, bool editable, bool state);
  void refreshRow(int row);
};
