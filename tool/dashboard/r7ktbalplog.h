#pragma once
// The balancing log of the trial-weight procedure: a semicolon-separated
// text file that the user chose on the balancing-log options page, to which
// the trial-weight page appends one line per step and per reset. The file
// is only ever appended to; the program never reads or truncates it.
//
//   DATE;TIME;TRIAL;SET;REF_ANG_1[deg];REF_ANG_2[deg];OUT_ANG_1[deg];OUT_ANG_2[deg];RPM[rpm];UNBALM[mm/s];UNBALP[deg];RESULT
//   24/05/2024;14:03:07;START_1;1;60.0;300.0;95.0;215.0;1500;3.46;123.4;Ok;
//   24/05/2024;14:05:41;RESET;1;----;----;----;----;----;----;----;Ok;
//
// A value the device has not given (none, or not delivered in time) is
// written as "----", never as a number. The line texts are built here; the
// page gathers the values (r7ktDashBalp::writeBalancingLog).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

namespace r7ktbalplog {

// The values of a data line, in the order the device items are read
// (96 speed, 97 unbalance, 98 phase, 99 and 101 the reference angles, 103
// and 104 the output angles), raw as the device gives them.
using TrialValues = std::array<std::uint32_t, 7>;
// The device items of TrialValues, in that order.
extern const std::array<std::int32_t, 7> kTrialItems;

// Header line for the unbalance unit: mm/s when the measure unit (item 63,
// sub-index 3) is 4, else um.
QString headerLine(bool mmPerSecond);
// The trial's word with its ";" ("START_1;" .. "SAVE (REBAL);", "RESET;"
// for -1); empty for any other trial number.
QString trialWord(int trial);
// One value field: raw / 1000 with the decimals, and ";"; "----;" for a
// value the device did not give (0x80000000 none, 0xFFFFFFFF not
// delivered).
QString valueField(std::uint32_t raw, int decimals);
// The seven value fields in the column order of the log.
QString valueFields(const TrialValues& values);
// Text id of the first reason bit set in the device's warning word (the
// order of the log), or null when none is.
const char* reasonId(std::uint32_t warnings);
// Date and time fields: "dd/MM/yyyy;hh:mm:ss;".
QString stampFields(const QDateTime& when);
// The result field: "Ok;" for result 0; else "Not Performed: " followed by
// the reason text and ";" when there is one.
QString resultField(std::uint32_t result, const QString& reasonText);
// A reset line (without the line end): stamp, "RESET;", set, seven "----;", "Ok;".
QString resetLine(const QDateTime& when, int setShown);

// The placeholder the options page stores while no file has been chosen.
extern const QString kNoLogFile;
// Whether the stored path may be written: an absolute path in its plain
// form (no "." or ".." parts, no empty parts), not the placeholder, and
// not anything but a regular file when it exists. A relative path would
// land in the program's working folder, which the user never chose.
bool pathUsable(const QString& path);

// Opens the file for appending (never truncating), gives build() whether the
// file is empty, and writes what it returns in one write. False when the file
// cannot be opened or written (nothing is written then).
bool appendText(const QString& path, const std::function<QByteArray(bool fileEmpty)>& build);

// The clock of the log's date and time fields (tests give a fixed one);
// empty: the local time now.
void setClock(std::function<QDateTime()> clock);
QDateTime now();

}  // namespace r7ktbalplog
