#pragma once
// The backup and restore page: one row "XT_FILE" whose value is the
// parameter-set file of the next backup (device to file), restore (file to
// device) or load (file without a device). The page only chooses the file:
// a touch on the row's action cell opens a file dialog ("*.tvr"), and an
// accepted choice becomes the controller's target file
// (r7zzDirector::qTargetFileSet), is shown in the row, is remembered under
// "backup/backuprestorefile" (the next dialog starts in its folder) and
// shows the OK bar. The controller's backup menu prepares the page for its
// operation (bckRstFileListFill) and connects OK to the operation's slot.
#include <QMetaType>
#include <QModelIndex>

#include "plainpage.h"
#include "r7zzmaintenance.h"

class ModelOptions;
class ProgLayout;
class r7zzDirector;

Q_DECLARE_METATYPE(BackupRestoreModeE)

class r7zzBckRstPage : public PlainPage {
  Q_OBJECT

 public:
  // The file name filter's extension and the suffix given to a name typed
  // without one.
  static const char* const kFileSuffix;
  // The settings key that keeps the last chosen file.
  static const char* const kSettingsKey;

  // director: the controller whose target file the page sets; not owned.
  r7zzBckRstPage(QWidget* parent, r7zzDirector* director);
  ~r7zzBckRstPage() override;

  // Prepares the page for mode: the row shows "--------" for a backup (the
  // OK bar stays hidden until a file is chosen), else the controller's
  // target file, with the OK bar shown at once when one was chosen before.
  void bckRstFileListFill(BackupRestoreModeE mode);

  BackupRestoreModeE mode() const { return eBckRstMode; }
  ProgLayout* progLayout() const { return pLayout; }
  ModelOptions* model() const { return pModel; }

 public slots:
  // Row 0, column 3: choose the file; every other cell is ignored.
  void itemClick(const QModelIndex& index);

 private:
  ProgLayout* pLayout = nullptr;
  r7zzDirector* pDirector = nullptr;
  ModelOptions* pModel = nullptr;
  BackupRestoreModeE eBckRstMode = backup_mode;
};
