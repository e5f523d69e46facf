#pragma once
// The common engine of the device parameter pages: a table of rows (label,
// value, unit icon) for one group of device parameters of one program set,
// edited on the on-screen keyboard (numeric rows) or through a list page of
// the controller (choice rows), each change written into the server's client
// copy of the device data. Nothing reaches the device until the controller's
// OK stores it; its Cancel discards it.
//
// A page class derives from DeviceParamPage, describes its look in a
// PageConfig, reads its values in readValues() and lists its rows in
// buildRows(); the engine builds the table, runs the edits and finishes each
// write the same way (fetch the client copy back, changes-pending flag, Home
// locked, rebuild). The page class keeps its own Qt signals and change slots
// (the controller connects them by name) and its cached values.
//
// Everything runs on the GUI thread. The keyboard and the message boxes run
// nested event loops: the page may be left and deleted while one is open, so
// nothing of the page is touched after one returns unless the page still
// exists.
#include <QColor>
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVector>
#include <cstdint>
#include <functional>

#include "paramviewer.h"
#include "qvxkeyboard.h"
#include "r7ktparamaccess.h"

class ModelOptions;
class ModelValue;
class ProgLayout;
class QAbstractItemModel;


class DeviceParamPage : public ParamViewer {
  Q_OBJECT

 public:
  enum ModelKindE {
    OptionsModel,  // label | unit icon | value | action (touch column 3)
    ValueModel     // label | unit icon | text | value | action (touch column 4)
  };
  // What enterParam does.
  enum EnterE {
    EnterBack,                     // Back clickable
    EnterBackThenRebuild,          // Back clickable, then rebuild
    EnterBackWhenIdleThenRebuild,  // Back clickable unless changes are pending, then rebuild
    EnterRebuild                   // rebuild only
  };
  // What leaveParam does.
  enum LeaveE {
    LeaveLockBack,  // Back locked while changes are pending; an open keyboard is closed
    LeaveNothing
  };

  // How a change is finished once its write was taken.
  struct TailSpec {
    bool rebuild = true;
    bool rebuildFirst = true;  // rebuild before (numeric) or after (choice) the flag and Home
    bool lockBack = false;     // also lock Back
    bool showOkCancel = false; // also show the page's OK/Cancel bar
  };
  static TailSpec numericTail() { return TailSpec{true, true, false, false}; }
  static TailSpec choiceTail() { return TailSpec{true, false, false, false}; }
  // A system page's change: also Back locked and the OK/Cancel bar shown.
  static TailSpec systemTail() { return TailSpec{true, true, true, true}; }

  struct PageConfig {
    ModelKindE model = OptionsModel;
    // The page has its own OK/Cancel bar. Such a page is a system page:
    // outside manual mode every rebuild reloads the client copy from the
    // device (request 19), clears the changes-pending flag, frees Home and
    // Back, hides the bar and builds the rows read-only.
    bool okCancel = false;
    // Separator columns and the stretched column; -1: the model's usual ones
    // (options: 1, 2 and 2; values: 2, 3 and 3).
    int separatorFirst = -1;
    int separatorSecond = -1;
    int stretchColumn = -1;
    QList<int> hiddenColumns;
    EnterE enter = EnterBack;
    LeaveE leave = LeaveLockBack;
    // How a keyboard entry is finished (system pages also lock Back and show the bar).
    TailSpec numericTail = TailSpec{true, true, false, false};
  };

  // The keyboard edit of a numeric row.
  struct NumericEdit {
    QString title;               // keyboard title: a text id, or a plain text
    bool translateTitle = true;  // the title is a text id (translated in the page class's context)
    int scale = 1000;
    std::uint8_t decimals = 0;
    std::int32_t min = 0;
    std::int32_t max = 0;
    int writeCode = 0;
    std::int32_t cached = 0;     // the value read at the rebuild: entering it again writes nothing
    // The row's own address bytes for the write (-1: the record's as they are).
    int index = -1;
    int subIndex = -1;
  };

  // One row as a page lists it.
  struct Row {
    int type = 0;        // 0 numeric (keyboard), 1 choice (list page), 2 on/off
    QString label;       // text id (or plain text, shown as it is)
    QString unitIcon;    // picture path, or "" for none
    QString text;        // value pages: the third column's text
    QString valueText;   // numeric: formatted value; choice: text id of the choice
    bool editable = true;
    bool checked = false;  // on/off rows: the check mark
    QPixmap valueIcon;   // value pages: the action column's own picture
    NumericEdit edit;               // type 0
    std::function<void()> choose;   // types 1 and 2: what a touch on the row does
  };

  // canEdit: rows may be edited (touches reach the page only then);
  // initialPending: the changes-pending flag to start with; setNo: the
  // program set shown.
  DeviceParamPage(const PageConfig& config, bool canEdit, bool initialPending, int setNo, int pageKind,
                  QWidget* parent);
  ~DeviceParamPage() override;

  // Rebuild: clears the rows, runs the manual-state gate of a system page,
  // reads the values and appends the rows.
  void r7ktParamSetPage();

  void leaveParam() override;
 public slots:
  void enterParam() override;

 public:
  int setNumber() const { return m_setNo; }
  bool canEdit() const { return m_canEdit; }
  const PageConfig& config() const { return m_config; }
  ProgLayout* layout() const { return m_layout; }
  QAbstractItemModel* model() const;
  ModelOptions* optionsModel() const { return m_options; }
  ModelValue* valueModel() const { return m_values; }
  // The column whose touch edits a row (3 on option pages, 4 on value pages).
  int touchColumn() const;
  // The value text shown in a row ("" for a row that does not exist).
  QString rowValue(int row) const;
  int rowCount() const;
  const ParamAccessRec& accessRec() const { return m_rec; }
  // The keyboard while it is open, else null.
  QvxKeyboard* keyboard() const { return m_keyboard.data(); }

 protected slots:
  // A touched cell: a touch on the touch column edits the row.
  virtual void getIndex(QModelIndex id);
  // The edit of the touched row: the keyboard for a numeric row, the row's
  // own action for the others. Rows built not editable are left alone.
  virtual void setEditable(QModelIndex id);

 protected:
  // Completes the construction once the page class has set itself up
  // (called at the end of its constructor): rebuild, view set-up, touches.
  void finishConstruction();

  // Sets the record's address bytes and reads the values shown.
  virtual void readValues() = 0;
  // The rows in their order, from the values read.
  virtual QVector<Row> buildRows() = 0;

  // Whether rows may be edited now: canEdit and, on a system page, manual
  // mode at the last rebuild.
  bool rowsEditable() const { return m_canEdit && m_manual; }

  // Writes a choice (no comparison with the current value) and finishes it.
  bool writeChoice(int code, std::int32_t value, const TailSpec& tail);
  // Finishes a write with the result of its command: taken, it fetches the
  // client copy back (request 20) and marks changes pending as the tail
  // says; not taken, it tells the user, fetches and rebuilds, and marks
  // nothing. Returns whether the write was taken.
  bool finishWrite(std::uint32_t result, const TailSpec& tail);

  // A text id translated in the page class's context.
  QString trPage(const QString& id) const;

  ParamAccessRec m_rec;

 private:
  void editNumeric(int row, NumericEdit edit);
  void appendRow(const Row& row);
  void clearRows();

  PageConfig m_config;
  ModelOptions* m_options = nullptr;
  ModelValue* m_values = nullptr;
  ProgLayout* m_layout = nullptr;
  int m_setNo = 0;
  bool m_canEdit = false;
  bool m_manual = true;
  QVector<Row> m_rows;
  QPointer<QvxKeyboard> m_keyboard;
};

// The box text of a value outside [min, max], as the range check makes it.
QString paramOutOfRangeText(int scale, std::uint8_t decimals, std::int32_t min, std::int32_t max);
