#pragma once
// The product controller of t4kvrtool.
//
// r7ktDirector derives from the generic controller r7zzDirector, which owns
// navigation, the generic menus, the status bar, connect and disconnect and
// the user level, and calls a fixed set of virtual hooks wherever product
// knowledge is needed. This class fills those hooks: it holds the product's
// device state (hardware type, current set, alarm table, weight angles),
// owns the product's choice-list pages, builds the product's menus and makes
// the product's pages.
//
// Each concern lives in a file of its own:
//   r7ktdirector.cpp   construction, device state, set deletion and the
//                      new-set rule
//   r7ktmenus.cpp      the rows of the dashboards list, the set list, the
//                      parameter menus and the algorithm-setup list
//   r7ktfactory.cpp    making dashboards and parameter pages, and what
//                      happens when a page is left or shown
//   r7ktinfo.cpp       the equipment information and the legal notice
//   r7ktpagemakers.cpp the page classes by name
//   r7ktprogram.cpp    start-up steps of the program (main.cpp runs them)
//   r7ktheader.cpp     the header update: keep-alive, mode icon, alarm level
//   r7ktalarms.cpp     the alarm and warning table and its message boxes
//   r7ktmodesel.cpp    the mode selection page and its set list
//   r7ktsetsel.cpp     the set selection page (new set, copy of a set)
//   r7ktparamsave.cpp  OK and Cancel of the parameter menus and pages
//   r7ktchoicelists.cpp the choice lists the parameter pages ask for
//   r7ktparamfile.cpp  the parameter-set file (backup, restore, load)
//   r7ktsummary.cpp    the trial-weight procedure's summary list and detail page
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "r7ktbalpsummary.h"
#include "r7zzdirector.h"

class ParamViewer;
class QvxMessageBox;
class r7zzLegalInfo;
class r7ktModeSelViewer;

// One entry of the alarm table (one alarm kind of one channel).
struct AlarmTableEntry {
  std::uint32_t uMask = 0;  // device bits that raised the entry
  std::uint8_t bActive = 0;   // 1 while the device reports the entry's kind
  std::uint8_t bVisible = 0;  // 1 while the entry's message box is pending
  std::uint32_t uCode = 0;  // bits an acknowledge clears
  std::uint8_t bShown = 0;    // 1 once the entry's message has been shown
};

class r7ktDirector : public r7zzDirector {
  Q_OBJECT

 public:
  // stack: the main window stack; appTitle: the display name ("T4kVRTool");
  // productLogo: the rendered product logo; appName: the lower-case program
  // name ("t4kvrtool").
  r7ktDirector(QObject* stack, const QString& appTitle, const QPixmap& productLogo, const QString& appName);
  ~r7ktDirector() override;

  // ==========================================================================
  // Hooks of the generic controller.
  // ==========================================================================
 public slots:
  // Information menu: row 0 the equipment information, row 1 the legal notice.
  void selInfo(const QModelIndex& index) override;

 public:
  DashboardViewer* createDashboard(const QString& className) override;
  ParamViewer* createParamPage(const QString& key) override;
  void leavePageHook() override;
  bool updatePageAccess() override;
  void fillDashboardMenu() override;
  void resetDeviceState() override;
  int fillSetMenu(guModelMListA* page, QList<SetMenuEntry>& entries) override;
  int fillParamMenu(guModelDListA* page, int iSet, int reserved) override;
  void fillHwProgMenu(guModelDListA* page, QList<ParamMenuEntry>& entries) override;
  void deleteSet(int iSet) override;
  bool isNewSetAllowed() override;

  // Rows of the algorithm-setup list: one row per title id, each id also
  // appended to titles.
  void fillAlgSetupMenu(guModelDListA* page, QList<const char*>& titles);

 public slots:
  // A row of the algorithm-setup list: opens the parameter page of its title id.
  void selWBAlgParamByIdx(const QModelIndex& index);

 public:
  // ==========================================================================
  // Members, in declaration order.
  // ==========================================================================
  // Choice lists: filled and shown by the list slots of the pages' fields.
  guModellistListA* pRpmModeList = nullptr;     // "XT_RPM_MODE"
  guModellistListA* pFilterTypeList = nullptr;  // "XT_FILTER_TYPE"
  guModellistListA* pAlgTypeList = nullptr;     // "XT_ALG_TYPE"
  guModellistListA* pGainList = nullptr;        // "XT_GAIN": refilled when the gain page is made
  guModellistListA* pUnbalUnitList = nullptr;   // "XT_UNBAL"
  guModellistListA* pAeUnitList = nullptr;      // "XT_AE"
  guModellistListA* pHeadTypeList = nullptr;    // "XT_RXTX_GROUP"
  guModellistListA* pMotorTypeList = nullptr;   // "XT_MOTOR_TYPE"
  guModellistListA* pGonioList = nullptr;       // "XT_WEIGHTS_WHEEL_GONIOMETER"
  guModellistListA* pFcTypeList = nullptr;      // "XT_FC_TYPE"
  guModellistListA* pFcBootList = nullptr;      // "XT_FC_BOOT"
  guModellistListA* pConfigBitList = nullptr;   // "XT_CONFIG_BIT"
  guModellistListA* pTimeBaseList = nullptr;    // "XT_TIMEBASE"
  guModellistListA* pScaleZeroList = nullptr;   // "XT_SCALE_ZERO_POSITION"
  guModellistListA* pResizeList = nullptr;      // "XT_RESIZE"
  guModelDListA* pSummaryList = nullptr;        // "XT_SUMMARY_PAGE_BALANCING": one row per trial
  guModelOptionsListA* pSummaryView = nullptr;  // "XT_SUMMARY_PAGE_BALANCING": one trial's values
  guModelDListA* pAlgSetupList = nullptr;       // made anew on every opening, deleted when left
  QList<const char*> qAlgSetupTitles;           // title id of each row of pAlgSetupList
  ParamViewer* pAlgParamPage = nullptr;         // the algorithm-parameter page (null until it is made)
  PlainPage* pSetSelector = nullptr;            // the set selection page
  int iParamSet = 0;                            // set whose parameter menu is open
  int iCopySourceSet = -1;                      // argument of the last set selection (-1 new set)
  int iLastCurrentSet = 0;                      // current set last seen by the header update
  int iHwType = 0;                              // status item 60; 0: not read yet; 17: reduced menus
  std::uint8_t bSetExists[8] = {};              // per set: low byte of item 87 (non-zero: it exists)
  int iActFrame = 0;                            // activity-icon frame of the header
  std::uint32_t uActTick = 0;                   // tick of the last activity-icon step
  int iGonioFromHead = 0;                       // 1: the goniometer list was opened from the hardware form
  int iHwProgMenu = 0;                          // 1: the open parameter menu is the hardware-programming one
  AlarmTableEntry sAlarm[7];                    // alarm table of channel 0, one entry per kind
  int iWeightAng[4] = {-1, -1, -1, -1};         // weight angles in thousandths of a degree, -1 not set
  QPointer<QvxMessageBox> pAlarmBox;            // the alarm box shown last (the box frees itself when closed)
  // The summary records last handed by the trial-weight page, as the
  // controller's own copy (the page that made them goes when it is left):
  // pBalpSummary points at sBalpSummary once a summary came, else null.
  BalpSummaryT* pBalpSummary = nullptr;
  BalpSummaryT sBalpSummary[r7ktBalpTrials] = {};
  std::uint32_t uDoneTrialsMask = 0;            // their done-trials mask
  QPointer<r7zzLegalInfo> pLegalInfo;           // the legal page of the last visit
  QStringList qEquipmentRows;                   // title ids of the equipment information rows, in order

  // ==========================================================================
  // Header update, alarms and warnings, mode and set selection.
  // ==========================================================================
 public slots:
  // Header timer (100 ms while connected): keep-alive, current set and
  // hardware type, mode icon, alarm poll, alarm pop-up, alarm level.
  void onTimerHeaderUpdate() override;
  // Status bar alarm request: the message of the first active entry.
  void AlarmView() override;
  // Hide and Acknowledge of an alarm box: they act on the entry of the box
  // that was touched (called otherwise: on the first pending entry).
  void ackAlarm();
  void hideAlarm();
  // Status bar mode request: opens the mode selection page.
  void ModeSet() override;
  void SetModeSelSave() override;
  void SetModeSelAbort() override;
  // Set list of the mode selection page (its row "XT_SET_SELECTION").
  void SetListMenuView();
  void SetSelectSave() override;
  void SetSelectAbort() override;

 public:
  // Set selection for a new set (iSet -1) or a copy of set iSet.
  void showSetSelection(int iSet) override;

  // Reads the alarm and warning words of the channel into the alarm table.
  // False when the connection is lost (the program has then disconnected and
  // said so, once per connection).
  bool pollDeviceAlarms(int channel);
  // Shows the message box of one entry (channel 0 only).
  void showAlarmMessage(int channel, int kind);
  // Acknowledges bits of one entry towards the device and clears the entry.
  void ackAlarmEntry(int channel, int kind, std::uint32_t bits);
  // An alarm box (kinds 0 to 5) is pending: shown, neither hidden nor acknowledged.
  bool isAlarmPending();
  // on: the entry's box is pending with code (shown); off: it is not.
  void setAlarmEntry(int channel, int kind, bool on, std::uint32_t code);
  // Whether the entry's box is pending; its code into *code when it is.
  bool getAlarmEntry(int channel, int kind, std::uint32_t* code = nullptr);

  QString qModeIconPath;                         // resource path of the mode icon drawn last ("" none yet)
  bool bConnectionLost = false;                  // the lost connection was handled (one message per connection)
  bool bHwTypeAsked = false;                     // a hardware-type read gave 0 ...
  std::uint32_t uHwTypeTick = 0;                 // ... at this tick
  QList<QPointer<QvxMessageBox>> qAlarmBoxes;    // open alarm boxes, each bound to its kind

 private slots:
  // An alarm box closed without Hide or Acknowledge (Escape, or closed by
  // the header update).
  void alarmBoxFinished(int result);

 private:
  // The alarm entry a box slot acts on: the sender box's kind, or without a
  // box the first pending entry; -1 when there is none (or the box's entry
  // is no longer pending).
  int alarmKindToServe() const;
  // Closes the open boxes of kind (all kinds for -1) without acting on the table.
  void closeAlarmBoxes(int kind);
  // The header's and the alarm boxes' part of resetDeviceState: a new
  // connection handles its own lost link and reads its hardware type at
  // once; the boxes of the device before are closed.
  void resetHeaderState();
  // Draws a mode icon into the status bar.
  void modeIconDraw(const QString& path, bool manual);
  // The mode selection page (null when none is open).
  r7ktModeSelViewer* modeSelViewer() const;

 private:
  // Connects signal of sender to slot of this controller by name when both
  // exist; otherwise the connection is left out with a warning line that
  // names the missing end (r7zzConnectByName).
  bool linkToSlot(const QObject* sender, const char* signal, const char* slot,
                  Qt::ConnectionType type = Qt::AutoConnection);
  // Construction: the choice lists, the algorithm-parameter page and the
  // balancing summary pages, each added to the page container.
  void buildDirectorModels();
  // A choice list with its title, added to the page container.
  guModellistListA* choiceList(const char* titleId);
  // Refills pGainList from the gain page's gain kind and value.
  void gainListRefill(ParamViewer* gainPage);
  // Opens the algorithm-setup list (the "XT_ALG_SETUP" row).
  void algSetupListShow();
  // The rows of the equipment information page.
  void equipmentInfoShow();
  // A new legal page in place of the one before.
  void legalInfoShow();
  // The header's Back button is not clickable: a page is being edited.
  bool editing() const;

  // ==========================================================================
  // Summary of the trial-weight procedure (r7ktsummary.cpp).
  // ==========================================================================
 public slots:
  // The trial-weight page's summary: the list of trials is refilled from
  // the records (copied) and, for View, shown with history.
  void BalPSummaryListMenuView(unsigned int doneTrialsMask, BalpSummaryT* pBalpSummary);
  void BalPSummaryListMenuRefresh(unsigned int doneTrialsMask, BalpSummaryT* pBalpSummary);
  // A row of the summary list: the values of that trial, when it has any.
  void BalPSummaryViewMenuView(QModelIndex index);

 public:
  // ==========================================================================
  // Parameter save and abort (r7ktparamsave.cpp), choice lists
  // (r7ktchoicelists.cpp), parameter-set file (r7ktparamfile.cpp).
  // ==========================================================================
 public slots:
  // OK of a set's parameter menu: the set's speed limits, vibration levels
  // and trial-weight angles are checked, the angles sent, the set stored
  // (request 23). Cancel: the device's values are loaded back (request 19).
  void SetParamSave() override;
  void SetParamAbort() override;
  // End of an edit of the system parameters: store (request 22) or reload
  // (request 19); the page shown, when it is the current parameter page,
  // then leaves its edit.
  void SysParamSave() override;
  void SysParamAbort() override;
  // OK and Cancel of the system pages; the Cancel slots also rebuild the
  // page from the device's values.
  void UnitsParamSave();
  void UnitsParamAbort();
  void HeadParamSave();
  void HeadParamAbort();
  void IOParamSave();
  void IOParamAbort();
  // The trial-weight goniometer page of the hardware-programming menu: its
  // angles go out in the system form before the store.
  void GonioParamSave();
  void GonioParamAbort();
  void AlgoParamSave();
  void AlgoParamAbort();
  void SnsHwParamSave();
  void SnsHwParamAbort();
  // OK and Cancel of the production page.
  void SetProdParamsSave() override;
  void SetProdParamsAbort() override;

  // Choice lists: each fills its list page from the value in force of the
  // page that asked for it and shows it.
  void RPMListMenuView();
  void VIBListMenuView();
  void ALGListMenuView();
  void HW_ListMenuView();
  void UnitVibListMenuView();
  void UnitAeListMenuView();
  void HeadTypeListMenuView();
  void HeadMotorListMenuView();
  void HeadGonioListMenuView();
  void ALGGonioListMenuView();
  void AlgoParamListMenuView();
  void IOFcListMenuView();
  void BootFcListMenuView();
  void IOBitListMenuView();
  void TBaseListMenuView();
  void GonioZeroPosListMenuView();
  void RescaleListMenuView();

 public:
  // Backup: the device's parameters into the file.
  void exportParamsXml(const QString& file, bool alreadyConnected) override;
  // Restore and load: the file into the server's client copy of the image.
  void importParamsXml(const QString& file) override;
  // The file's hardware type is the device's.
  bool checkParamsFileHwType(const QString& file) override;

  // Checks of a set's values before it is stored (set: status item 17).
  bool checkRpmLimits();
  bool checkVibLevels();
  // Check of iWeightAng (r7ktWeightAnglesCheck): 0 valid, -1 no pair at 180
  // degrees, 1 or 2 the pair that is not valid.
  int checkWeightAngles();
};
