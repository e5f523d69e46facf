#include "r7zzmaintutil.h"

#include <cstdio>

#include "apiodebug.h"

bool IpTextNormalize(QString& text, std::uint8_t addr[4]) {
  unsigned value[4] = {0, 0, 0, 0};
  int part = 0;
  for (const QChar c : text) {
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
    if (c == QLatin1Char('.')) {
      if (++part > 3) return false;
      continue;
    }
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    value[part] = value[part] * 10u + static_cast<unsigned>(c.unicode() - '0');
    if (value[part] > 255u) return false;
  }
  // Three dots: exactly four parts. Fewer parts would leave address bytes
  // unset, and the link would go to an address nobody typed.
  if (part != 3) return false;
  QString normal;
  for (int i = 0; i < 4; ++i) {
    addr[i] = static_cast<std::uint8_t>(value[i]);
    if (i > 0) normal += QLatin1Char('.');
    normal += QString::number(value[i]);
  }
  text = normal;
  return true;
}

void debugPrint(const char* prefix, const char* format, int value) {
  char text[API_ODEBUG_LINE_MAX];
  std::snprintf(text, sizeof text, format, value);
  _APIODebug_OutputString(prefix, text);
}
