#pragma once
// Support of the tests of titles: a translator that has words for every
// text id, and the test whether a text still shows an id.
#include <QString>
#include <QTranslator>

namespace titletest {

// "XT_SERIAL_NUMBER" becomes "Serial number"; a text that is no id has no
// translation here. Installed last, it is asked first.
class WordsTranslator : public QTranslator {
 public:
  QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override { return false; }
};

// True when text holds a text id ("XT_..." or "ST_...") anywhere.
bool showsTextId(const QString& text);

}  // namespace titletest
