#pragma once
// The mode selection page: the operator switches the device between
// automatic and manual mode and, in manual mode, picks the parameter set the
// device works with. Three rows ("XT_AUTO", "XT_MANUAL", "XT_SET_SELECTION";
// the hardware type 17 has no set choice here) and an OK/Cancel bar.
//
// Nothing reaches the device while the operator edits the rows: OK (the
// controller's SetModeSelSave) posts the choice, Cancel (SetModeSelAbort)
// rereads the device. While a choice is pending the header's Home and Back
// are off, so that the page is left only through OK or Cancel. The page
// drives the header only through its enabling signals, which the controller
// connects when it opens the page (r7ktDirector::ModeSet).
#include <QModelIndex>
#include <QtGlobal>

#include "modeselviewer.h"

class ModelOptions;
class ProgLayout;

class r7ktModeSelViewer : public ModeSelViewer {
  Q_OBJECT

 public:
  // backBefore, homeBefore: the header's Back and Home were clickable when
  // the page was opened; fromHome: it was opened from the home page.
  r7ktModeSelViewer(bool backBefore, bool homeBefore, bool fromHome, int pageArg = 0, QWidget* parent = nullptr);

  // OK (save true) posts the mode (command 12) and, in manual mode, the set
  // (command 15); a refused command shows "ST_AUTOMAN_FAIL" and the page
  // shows the device's state again. Cancel (save false) rereads the device.
  void applyModeSel(bool save) override;
  bool isManualMode() override;
  // Shows the mode as chosen; a change starts editing.
  void setManualMode(bool manual) override;
  // ids: the set of each row of the set list (8 entries).
  void setSetIds(quint16* ids) override;
  quint16 currentSetNo() override;
  void fillModeSelMenu() override;

  // Shows or hides the OK/Cancel bar and sets the header's buttons;
  // updateButtons false only takes Home away. Returns the editing flag before.
  bool setModeSelEditing(bool editing, bool updateButtons);
  bool isEditing() const { return flagGet(); }

  ProgLayout* progLayout() const { return pProgLayout; }
  ModelOptions* model() const { return pModel; }
  quint32 hwType() const { return uHwType; }

 signals:
  // Row "XT_SET_SELECTION" touched in manual mode: the controller shows the
  // device's sets (r7ktDirector::SetListMenuView).
  void SetNo_ListMenuSIGN();

 public slots:
  // A row of the set list: its set becomes the page's set.
  void setSetNo(const QModelIndex& index) override;
  // enableSign true: the set list goes on show over the page; false: the
  // page itself is shown.
  void enterModeSel(bool enableSign = false) override;
  // enableSign true: back from the set list; false: the page is left, the
  // header as it was before the page.
  void leaveModeSel(bool enableSign = false) override;
  void getIndex(QModelIndex id) override;
  void ButtonClicked() override;

 private:
  // The device's mode and set, shown again without a pending choice.
  void reread();
  void marksRefresh();

  ProgLayout* pProgLayout = nullptr;
  ModelOptions* pModel = nullptr;
  quint16 uSetNo = 0;
  bool bManual = false;
  quint16 uSetIds[8] = {};
  quint32 uHwType = 0;
  bool bFromHome = false;
  bool bBackBefore = false;
  bool bHomeBefore = false;
};
