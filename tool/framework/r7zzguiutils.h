#pragma once
// Utilities used by every page: the message box, the display of the
// device's fixed-point values and the range check of an edited value, and
// the styling of file dialogs. The file-system helpers are in
// r7zzfileutils.h (included here).
#include <QString>
#include <cstdint>

#include "r7zzfileutils.h"

class QFileDialog;
class QWidget;

// Kind of a message box.
enum MessageKindE { messageQuestion = 0, messageInformation = 1, messageWarning = 2, messageError = 3 };

// Reserved raw values of a device value.
constexpr int32_t rawNoValue = INT32_MIN;         // 0x80000000: " INV " / " --- "
constexpr int32_t rawUnderRange = INT32_MIN + 1;  // 0x80000001: "-OVR-"
constexpr int32_t rawOverRange = INT32_MAX;       // 0x7FFFFFFF: "+OVR+"

// Shows the program's modal message box. kind: MessageKindE (any other
// value shows an information box); text: already translated; code: shown
// as its decimal digits when 0 or more, no code when negative. True when
// the user accepted the box.
bool showMessageBox(int kind, const QString& text, QWidget* parent = nullptr, int code = -1);

// The answer to a question box.
enum QuestionAnswerE { answerNo = 0, answerYes = 1, answerNone = 2 };
// Shows the program's question box (as showMessageBox with kind
// messageQuestion) and tells Yes, No, and a box closed without an answer
// (Escape, the window's close button) apart.
QuestionAnswerE showQuestionBox(const QString& text, QWidget* parent = nullptr, int code = -1);
// True while a box of showMessageBox or showQuestionBox waits for its
// answer (also one inside another's wait).
bool messageBoxWaiting();

// Text of a raw device value: raw / scale shown with `decimals` digits after
// the point, rounded half away from zero to the last digit shown. The
// reserved raw values show as " INV ", "-OVR-" and "+OVR+". A scale too
// small for the decimals shows the value unrounded; a scale of 0 counts
// as 1.
void valueFormat(int raw, int scale, uint8_t decimals, QString& text);
// The same, with " --- " for rawNoValue.
void valueFormatAlt(int raw, int scale, uint8_t decimals, QString& text);

// Range check of an edited value. text in: the edited text; out: the
// normalised text, or the out-of-range message
// "<ST_OUT_OF_RANGE>\n(<min> ÷ <max>)". *value in: the current raw value;
// out: the parsed raw value (saturated to the 32-bit range). Returns -1 out
// of range, 1 in range and changed, 0 in range and unchanged. An unreadable
// text reads as 0.
int valueRangeCheck(QString& text, int scale, uint8_t decimals, int min, int max, int* value);

// Styles a file dialog for the touch panel (home folder as the only side-bar
// entry and as the start folder, list view, the program's icons and colours).
void fileDialogStyle(QFileDialog* dialog);
