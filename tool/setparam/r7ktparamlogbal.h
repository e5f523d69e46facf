#pragma once
// Options page of the balancing log, kept in the client settings file:
//   row 0 "balancinglog/logEnab": the trial-weight balancing dashboard
//         appends its balancing steps to the log file (on/off);
//   row 1 "balancinglog/logFile": the CSV file, chosen in a file dialog
//         (only while the log is on), or kNoLogFile while none is chosen.
// The first visit writes both keys (off, kNoLogFile): the program's
// start-up defaults do not cover them. The page never writes the device,
// has no OK/Cancel bar and leaves the changes-pending flag, Home and Back
// as they are.
#include <QModelIndex>
#include <QString>

#include "paramviewer.h"

class ModelOptions;
class ProgLayout;

class r7ktParamLogBal : public ParamViewer {
  Q_OBJECT

 public:
  // canEdit has no effect: the rows always react to touches.
  r7ktParamLogBal(bool canEdit, bool initialPending, int pageKind = 0, QWidget* parent = nullptr);
  ~r7ktParamLogBal() override;

  // Rebuild: the rows from the settings file (writing missing keys).
  void r7ktParamSetPage();
  void enterParam() override;

  ModelOptions* optionsModel() const { return m_model; }
  ProgLayout* layout() const { return m_layout; }
  // The page's copy of the two keys.
  QString logFile() const { return m_logFile; }
  bool logEnabled() const { return m_logEnabled; }

  // The stored file name while no file has been chosen. A log writer must
  // not take it for a file.
  static const QString kNoLogFile;
  // The name the file dialog offers while no file has been chosen.
  static const QString kSuggestedFileName;

 private slots:
  // A touch: row 0 switches the log, row 1 chooses the file (log on only).
  void itemClick(QModelIndex index);

 private:
  void chooseFile();

  ProgLayout* m_layout = nullptr;
  ModelOptions* m_model = nullptr;
  QString m_logFile;
  bool m_logEnabled = false;
};
