#pragma once
// Translator over the program's language databases.
//
// A language database is a folder of UTF-8 text files, one per language:
//   <languages path>/<database>_<code>.lang
// for instance "language/t4kvrtool_eng.lang". A file holds tables; a line
// "[name]" starts table name, and each line "ID=text" in it gives the text
// of one text id ("XT_..." or "ST_..."). Lines starting with '#' or ';' are
// comments. Blanks around the id and before the text are ignored; the rest
// of the line is the text as written. In a text, "\n", "\t", "\s" and "\\"
// stand for a line feed, a tab, a blank and a backslash.
// Every language's file should hold "ST_LANGNAME", the language's own name.
//
// Text ids are global: translate() ignores the context.
#include <QHash>
#include <QMap>
#include <QString>
#include <QTranslator>

class DBTranslator : public QTranslator {
  Q_OBJECT

 public:
  explicit DBTranslator(QObject* parent = nullptr);
  ~DBTranslator() override;

  // Code of the language last loaded with success; empty when none.
  QString getCurrentLanguage() const;

  // Drops every translation and the current language.
  void empty();

  // Folder that holds the database files.
  void setDbLanguagesPath(const QString& path);
  QString dbLanguagesPath() const;

  // Loads table `table` of database `db` for language `code`, replacing
  // what was loaded. False (and nothing loaded) when the file is missing,
  // unreadable or has no such table.
  bool loadDBFile(const QString& db, const QString& table, const QString& code);

  // The languages of database db that have table `table`: language code ->
  // the name with which loadDBFile loads that language.
  QMap<QString, QString> getLanguages(const QString& db, const QString& table) const;

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override;

  // Number of texts loaded.
  int count() const { return m_texts.size(); }

 private:
  QString m_path;
  QString m_language;
  QHash<QString, QString> m_texts;
};
