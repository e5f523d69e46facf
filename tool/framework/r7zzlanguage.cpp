/*
 * Switches the user-interface language: it loads the matching font, sets the application font,
 * reloads the translator from the language folder and stores the code in the settings file. Each
 * call to fontUiLoad replaces the font recorded in the file-scope id. LangUpdate turns a touched
 * list row into a language code.
 */
#include "r7zzlanguage.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

#include "dbtranslator.h"
#include "r7zzdirector.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetstyles.h"

namespace {
// Id of the loaded user-interface font. It is -1 when no font is loaded or the last load failed,
// so the next load has nothing to remove.
int uiFontId = -1;
}

QString languageDirectory() { return QDir::currentPath() + QStringLiteral("/") + QStringLiteral("language"); }

QString fontUiFileName(const QString& code) {
  if (code == QLatin1String("JAP")) return QStringLiteral("SourceHanSans-Medium.otf");
  if (code == QLatin1String("CHN")) return QStringLiteral("SourceHanSansSC-Medium.otf");
  if (code == QLatin1String("KOR")) return QStringLiteral("SourceHanSansK-Medium.otf");
  return QStringLiteral("SourceSansPro-Semibold.ttf");
}

int fontUiLoad(const QString& code) {
  const QString file = fontUiFileName(code);
  if (uiFontId != -1) QFontDatabase::removeApplicationFont(uiFontId);
  uiFontId = QFontDatabase::addApplicationFont(QDir::currentPath() + QStringLiteral("/font/") + file);
  return uiFontId;
}

int fontUiIdGet() { return uiFontId; }

void fontCodeLoad() {
  QFontDatabase::addApplicationFont(QDir::currentPath() + QStringLiteral("/font/SourceCodePro-Semibold.ttf"));
}

void r7zzDirector::languageApply(const QString& code, bool force) {
  if (translator == nullptr) return;
  // This is a plain QString comparison, so a code that differs only in case counts as a new
  // language.
  if (code == translator->getCurrentLanguage() && !force) return;
  const QString upper = code.toUpper();
  fontUiLoad(upper);
  QApplication::setFont(WidgetStyles::defaultFont(upper));
  // The translator is taken out while it is emptied and refilled, then installed again. Installing
  // it sends the LanguageChange event that makes widgets retranslate with the new texts.
  QCoreApplication::removeTranslator(translator);
  translator->empty();
  translator->setDbLanguagesPath(languageDirectory());
  translator->loadDBFile(appName, QStringLiteral("hi"), code);
  QCoreApplication::installTranslator(translator);
  SettingsXml settings(settingsFilePath());
  settings.setValue(QStringLiteral("locale/language"), QVariant(code));
}

void r7zzDirector::LangUpdate(const QModelIndex& index) {
  if (index.column() != 1) return;
  // Row i picks the i-th key, and any row outside the keys falls back to "eng". For example, with
  // the keys "deu", "eng" and "ita", row 2 applies "ita".
  const QStringList codes = languages.keys();  // ascending
  const int row = index.row();
  const QString code = (row >= 0 && row < codes.size()) ? codes.at(row) : QStringLiteral("eng");
  languageApply(code, false);
}
