#pragma once
// A text of the device (a name it lists, its description, a reply) as a
// box, a log line or a record shows it: every control character as \xNN, so
// that no text of the device ends a line or makes one of its own.
#include <QString>

// above126: the characters above 126 too, which no name of the device's
// file system holds.
QString updCharsShown(const QString& text, bool above126);
