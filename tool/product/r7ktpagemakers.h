#pragma once
// The product's page classes by name: one table for the dashboards and one
// for the parameter pages. The controller's factories (r7ktfactory.cpp)
// decide whether a page may be made and with which values; these tables
// make the page. A class name the tables do not know (or whose maker was
// emptied, as tests do) gives null: the menus then open nothing.
//
// The controller reads a few values of the pages it made through Qt
// properties of the page (an absent property reads as 0):
//   r7ktParam_Hw:   "gainKind" (item 61 & 0xF0) and "gainValue" (item 62 &
//                   0x0F for gain kind 0x10, else item 62 & 0xF0)
//   r7ktParamAlgHw: "speedClass" (0 normal, 1 slow, 2 fast)
// and calls the trial-weight dashboard's slot balp_summary_refresh() by name.
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

class DashboardViewer;
class ParamViewer;
class QWidget;

// What the dashboard factory hands to a dashboard's constructor.
struct r7ktDashArgs {
  bool showPhase = false;       // r7ktDashBalp: user level 2 or more
  std::uint32_t zeroValue = 0;  // r7ktDashZero: item 121 of the current set
};

// What the parameter-page factory hands to a page's constructor; each class
// takes the fields its maker names.
struct r7ktParamArgs {
  bool clickable = false;  // the page's rows react to touches
  bool editing = false;    // the page starts with changes pending (Back not clickable)
  int set = 0;             // parameter set (r7ktParamAlg: negative for the hardware form)
  bool flag = false;       // the page's own flag (level, sensor kind, log page)
  int kind = 0;            // r7ktParamAlg: 0 automatic, 1 trial-weight balancing
  bool connected = false;  // r7ktParamAlg: the controller is connected
  int* angles[4] = {nullptr, nullptr, nullptr, nullptr};  // r7ktParamAlg kind 1: weight angles
  QWidget* parent = nullptr;  // the page's parent widget
};

using r7ktDashMaker = std::function<DashboardViewer*(const r7ktDashArgs&)>;
using r7ktParamMaker = std::function<ParamViewer*(const r7ktParamArgs&)>;

// The tables, keyed by class name (case-sensitive). Tests may replace
// entries; the program never changes them.
QHash<QString, r7ktDashMaker>& r7ktDashMakers();
QHash<QString, r7ktParamMaker>& r7ktParamMakers();

// A new page of that class, or null when the class has no maker (or is not
// in the table).
DashboardViewer* r7ktDashboardMake(const QString& className, const r7ktDashArgs& args);
ParamViewer* r7ktParamPageMake(const QString& className, const r7ktParamArgs& args);
