/*
 * Turns text ids into readable words for a translator, and tells whether a text still shows such
 * an id.
 */
#include "titlewords.h"

#include <QRegularExpression>

namespace titletest {

QString WordsTranslator::translate(const char*, const char* source, const char*, int) const {
  static const QRegularExpression id(QStringLiteral("^[XS]T_[A-Z0-9_]+$"));
  const QString text = QString::fromUtf8(source);
  if (!id.match(text).hasMatch()) return QString();
  // For "XT_SERIAL_NUMBER", mid(3) drops "XT_", and lowering and blanking leave "serial number".
  QString words = text.mid(3).toLower().replace(QLatin1Char('_'), QLatin1Char(' '));
  if (!words.isEmpty()) words[0] = words[0].toUpper();
  return words;
}

bool showsTextId(const QString& text) {
  static const QRegularExpression id(QStringLiteral("(^|[^A-Za-z0-9_])[XS]T_[A-Z0-9]"));
  return id.match(text).hasMatch();
}

}  // namespace titletest
