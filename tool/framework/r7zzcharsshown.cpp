/*
 * Escapes each control character, and with above126 each character past 126, as \xNN.
 */
#include "r7zzcharsshown.h"

QString updCharsShown(const QString& text, bool above126) {
  QString shown;
  for (const QChar c : text) {
    // A tab becomes \x09; past 0xFF the digits run on.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || (above126 && c.unicode() > 0x7E))
      shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, QLatin1Char('0')).toUpper();
    else
      shown += c;
  }
  return shown;
}
