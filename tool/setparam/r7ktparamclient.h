#pragma once
// Options of the program itself, kept in the client settings file:
//   row 0 "options/messageVisible": the page container shows its help
//         messages (on/off, applied at once);
//   row 1 "options/breadcrumbVisible": the page container shows the
//         breadcrumb trail (on/off, applied at once);
//   row 2 "options/rescalePercent": the user-interface scale in percent,
//         chosen on the controller's scale list page (75, 100, 125, 150,
//         200). The program reads it at start-up: a new scale is stored and
//         the program starts itself again, after telling the user.
// The page never writes the device and has no OK/Cancel bar.
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "paramviewer.h"

class ModelOptions;
class ProgLayout;
class guMainStack;
class guPlainPagesContainer;

class r7ktParamClient : public ParamViewer {
  Q_OBJECT

 public:
  // canEdit: the rows react to touches. mainStack: the program's main
  // window (the page's parent), whose page container the two on/off
  // options act on; without one they are only stored.
  r7ktParamClient(bool canEdit, bool initialPending, int pageKind = 0, QWidget* mainStack = nullptr);
  ~r7ktParamClient() override;

  // Rebuild: the rows from the page's copy of the options.
  void r7ktParamSetPage();
  void enterParam() override;
  void leaveParam() override;

  bool canEdit() const { return m_canEdit; }
  ModelOptions* optionsModel() const { return m_model; }
  ProgLayout* layout() const { return m_layout; }
  // The page's copy of the options, read from the settings file when the
  // page was built and changed by the page since.
  bool messageVisible() const { return m_messageVisible != 0; }
  bool breadcrumbVisible() const { return m_breadcrumbVisible != 0; }
  int scalePercent() const { return m_scalePercent; }

  // The percentage of a row of the controller's scale list (75, 100, 125,
  // 150, 200; 100 for a row the list does not have).
  static int scaleOfRow(int row);

  // How the program starts itself again: start(program, arguments) starts
  // the new instance and tells whether it runs; quit() then ends this one
  // (it leaves its event loop). By default QProcess::startDetached and
  // QCoreApplication::quit. Tests replace them so that the test program
  // goes on; an empty member puts its default back.
  struct RestartHooks {
    std::function<bool(const QString& program, const QStringList& arguments)> start;
    std::function<void()> quit;
  };
  static void setRestartHooks(RestartHooks hooks);

 signals:
  // Row 2 was touched: the controller shows its scale list page.
  void RescaleListMenuSIGN();

 public slots:
  // The row picked on the scale list page.
  void RescaleListMenuChange(QModelIndex index);
  void getIndex(QModelIndex id);
  void setEditable(QModelIndex id);

 private:
  guPlainPagesContainer* container() const;
  void restartProgram();

  ModelOptions* m_model = nullptr;
  ProgLayout* m_layout = nullptr;
  QPointer<guMainStack> m_mainStack;
  bool m_canEdit = false;
  int m_messageVisible = 1;
  int m_breadcrumbVisible = 1;
  int m_scalePercent = 100;
};
