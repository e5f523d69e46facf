#pragma once
// The choice lists of the product controller: a page does not show its own
// list of choices; it emits its ...ListMenuSIGN() signal, a list slot of
// r7ktDirector fills one of the controller's list pages (one row marked, the
// value in force) and shows it with history, and a touch on a row goes
// straight to the page's ...ListMenuChange(QModelIndex) slot, which the page
// factory connected (r7ktfactory.cpp).
//
// The rows of each list are made by the functions below from the value in
// force; the slots (r7ktchoicelists.cpp) read that value and show the list.
//
// The values in force are read from the page that asked for the list (the
// controller's current parameter page) by Qt property name; a page class
// without the property reads as 0:
//   r7ktParamRpm    "defaultSpeed"  item 68 of the set; 0x80000000: speed window
//   r7ktParamVib    "filterType"    1 medium Q factor, else high
//   r7ktParamAlg    "algType"       item 66 as shown: 1 slow, 2 fast, else 0 normal
//                   "gonioDir"      0..3 as shown (item 65, or item 64 when 65
//                                   is 4; a value outside 1..3 shows as 0)
//   r7ktParamUnits  "vibUnit"       item 63 sub-index 3: 4 mm/s, else um
//                   "aeUnit"        item 63 sub-index 9: 9 decibel, else linear
//   r7ktParamHead   "headType"      0x10, 0x20, 0x30, 0x40 as shown (item 61;
//                                   another code shows as 0x20)
//                   "motorType"     0, 0x1000 .. 0x4000 as shown (another
//                                   code shows as 0x1000)
//   r7ktParamIO     "fcType"        low three bits 0: legacy, else enhanced
//                   "fcBoot"        0x20: manual, else automatic
//                   "configBit"     0x990000: acceleration counter, else low comm
//   r7ktParamAlgHw  "speedClass"    0 normal, 1 slow, 2 fast
//
// The marks follow what the page shows, so that a stored value the page
// shows as one choice marks that choice in the list.
//
// Rebuilds that the abort slots and the algorithm list ask for: a page made
// on the page engine (DeviceParamPage) is rebuilt with its
// r7ktParamSetPage(); any other page through a slot (or Q_INVOKABLE)
// "r7ktParamSetPage()"; the algorithm-parameter page through
// "r7ktParamSetPage(bool editable, int speedClass)".
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>

class QObject;
class guModellistListA;

// One row of a choice list: its text (a text id, or a literal shown as it
// stands) and whether it is the value in force.
struct r7ktChoiceRow {
  QString text;
  bool marked = false;
  bool operator==(const r7ktChoiceRow& o) const { return text == o.text && marked == o.marked; }
};
using r7ktChoiceRows = QVector<r7ktChoiceRow>;

// Speed mode: default speed, then speed limits (head flags' low nibble 1)
// or external speed.
r7ktChoiceRows r7ktRpmModeRows(std::uint32_t headFlags, std::uint32_t defaultSpeed);
r7ktChoiceRows r7ktFilterTypeRows(int filterType);
r7ktChoiceRows r7ktAlgTypeRows(int algType);
r7ktChoiceRows r7ktUnbalUnitRows(int vibUnit);
r7ktChoiceRows r7ktAeUnitRows(int aeUnit);
// flowControl: status item 72; the band head (0x10) is offered only while
// its low three bits are 0.
r7ktChoiceRows r7ktHeadTypeRows(int headType, std::uint32_t flowControl);
// The reduced hardware (17) has no "no motor" choice.
r7ktChoiceRows r7ktMotorTypeRows(int motorType, int hwType);
r7ktChoiceRows r7ktGonioRows(int direction);
r7ktChoiceRows r7ktFcTypeRows(int fcType);
r7ktChoiceRows r7ktFcBootRows(int fcBoot);
r7ktChoiceRows r7ktConfigBitRows(int configBit);
// The stored settings as read from the settings file: "grap/tbaseAE1"
// (unsigned; missing or not a number: 0), "balp/goniozero" ("right" exactly,
// else up, as the options page shows it) and the rescale percent (75, 100,
// 125, 150 or 200 exactly).
r7ktChoiceRows r7ktTimeBaseRows(const QVariant& stored);
r7ktChoiceRows r7ktScaleZeroRows(const QVariant& stored);
r7ktChoiceRows r7ktRescaleRows(int percent);

// Clears the list page and adds the rows.
void r7ktChoiceListFill(guModellistListA* list, const r7ktChoiceRows& rows);

// A value of the page by property name (0 when there is no page or no such
// property).
int r7ktPageValue(const QObject* page, const char* name);
// Rebuilds a parameter page from the data image (see above). False when the
// page has no rebuild.
bool r7ktPageRebuild(QObject* page);
