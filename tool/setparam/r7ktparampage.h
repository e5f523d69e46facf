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
// A page that edits only in manual mode (a system page with its OK/Cancel
// bar, or a page given the manual gate) checks the device state at every
// rebuild: outside manual mode its rows are read-only, the client copy is
// reloaded from the device and the changes-pending flag is cleared; when
// changes were pending the user is told that they were dropped. While such
// a page is shown it also watches the device state, so that an edit open
// when the device leaves manual mode ends at once and visibly.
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
#include <QSize>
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
class QTimer;

// The manual-state gate of a page that edits only in manual mode. In manual
// mode it does nothing and answers true. Outside it, the client copy is
// reloaded from the device (request 19; always with ReloadAlways, only when
// changes are pending with ReloadWhenPending), the changes-pending flag is
// cleared, Home and Back are freed and the OK/Cancel bar (when given) is
// hidden; it answers false. When changes were pending, a notice tells the
// user they were dropped; when the reload failed, nothing is cleared (the
// changes are still in the client copy) and a notice tells that. Without a
// server (no client copy, nothing to drop) it only clears.
enum ParamReloadE { ReloadAlways, ReloadWhenPending };
struct ParamNotice {
  int kind = 0;     // message box kind (r7zzguiutils.h)
  QString text;
  int code = -1;    // code line, -1 none
};
bool paramManualGate(ParamViewer& page, ProgLayout* bar, ParamReloadE reload, QList<ParamNotice>* notices);
// Shows the notices, one box each, over parent; false when parent went
// while a box was open.
bool paramShowNotices(QWidget* parent, const QList<ParamNotice>& notices);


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
  // What leaveParam does (a watching page also stops watching).
  enum LeaveE {
    LeaveLockBack,       // Back locked while changes are pending; an open keyboard is closed
    LeaveCloseKeyboard,  // an open keyboard is closed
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
    // The same gate without a bar: the page edits only in manual mode.
    bool manualGate = false;
    // A touch edits a row only while the device is in manual mode at that
    // moment (the rows may have been drawn before it left).
    bool touchNeedsManual = false;
    // The table's scale in percent; 0: the user-interface scale setting.
    int rescalePercent = 0;
    // Separator lines between the columns (false: none).
    bool columnSeparator = true;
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
    // Instead of the write: what a new value in range does (the page then
    // finishes the change itself).
    std::function<void(std::int32_t value)> apply;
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
    QPixmap actionIcon;  // option pages, action rows (type 4): the action column's picture
    QSize unitIconSize;  // option pages: the unit icon drawn at this size (invalid: the usual)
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
  // reads the values and appends the rows; then tells the user what the
  // gate or the page noted (see addNotice).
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
  // The page edits only in manual mode (own OK/Cancel bar, or the gate).
  bool isGated() const { return m_config.okCancel || m_config.manualGate; }
  // The rows were built for manual mode (always true on a page without the gate).
  bool builtForManual() const { return m_manual; }
  // The page watches the device state now (between enterParam and leaveParam).
  bool isWatching() const;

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

  // A page whose touches depend on more than its construction (the
  // algorithm parameter page): touches reach it exactly while canEdit.
  void setCanEdit(bool canEdit);
  void setSetNumber(int setNo) { m_setNo = setNo; }

  // Changes a drawn row in place (no rebuild): on/off rows their check mark
  // and whether they can be used, other rows whether they can be used.
  void updateRow(int row, bool editable, bool checked);

  // Writes a choice (no comparison with the current value) and finishes it.
  bool writeChoice(int code, std::int32_t value, const TailSpec& tail);
  // Finishes a write with the result of its command: taken, it fetches the
  // client copy back (request 20) and marks changes pending as the tail
  // says; not taken, it tells the user, fetches and rebuilds (the page shows
  // what the client copy holds), and marks nothing. Returns whether the
  // write was taken.
  bool finishWrite(std::uint32_t result, const TailSpec& tail);
  // The same for a change made of several writes: when any was taken the
  // change is pending (the client copy holds it); a write not taken is
  // told all the same.
  bool finishWrites(const QVector<std::uint32_t>& results, const TailSpec& tail);
  // Finishes a change that made no write of its own (request 20, the tail).
  void finishChange(const TailSpec& tail);

  // A message for the user at the end of the rebuild that runs now (or the
  // next one): the rows are drawn before the box opens.
  void addNotice(int kind, const QString& text, int code = -1);
  // Closes the open keyboard, if any.
  void closeKeyboard();

  // A text id translated in the page class's context.
  QString trPage(const QString& id) const;

  ParamAccessRec m_rec;

 private:
  void editNumeric(int row, NumericEdit edit);
  void appendRow(const Row& row);
  void clearRows();
  void watchDeviceState();

  PageConfig m_config;
  ModelOptions* m_options = nullptr;
  ModelValue* m_values = nullptr;
  ProgLayout* m_layout = nullptr;
  int m_setNo = 0;
  bool m_canEdit = false;
  bool m_manual = true;
  QVector<Row> m_rows;
  QPointer<QvxKeyboard> m_keyboard;
  QList<ParamNotice> m_notices;
  QTimer* m_watch = nullptr;
  // Modal waits of the page running now (keyboard, message boxes) and
  // rebuilds under way: the watch does not rebuild beneath them.
  int m_busy = 0;
};

// The box text of a value outside [min, max], as the range check makes it.
QString paramOutOfRangeText(int scale, std::uint8_t decimals, std::int32_t min, std::int32_t max);
