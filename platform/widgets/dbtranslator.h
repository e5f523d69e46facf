#pragma once
// Translator over the program's language databases.
//
// A language database is a folder of files, one per language, in one of two
// forms:
//
//   <languages path>/<database>_<code>.qm    (preferred)
//     A Qt translation file, compiled by lrelease from the .ts file that Qt
//     Linguist edits. A table is a translation context: each message's
//     source is a text id ("XT_..." or "ST_...") and its translation the
//     text. A language is listed for a table when its file translates
//     "ST_LANGNAME" in that table.
//
//   <languages path>/<database>_<code>.lang
//     A UTF-8 text file for quick hand-made databases. A line "[name]"
//     starts table name, and each line "ID=text" in it gives the text of one
//     text id. Lines starting with '#' or ';' are comments. Blanks around
//     the id and before the text are ignored; the rest of the line is the
//     text as written. In a text, "\n", "\t", "\s" and "\\" stand for a line
//     feed, a tab, a blank and a backslash. A language is listed for a table
//     when its file has the table.
//
// When both forms exist for one language, the .qm file is used.
// Every language's file should hold "ST_LANGNAME", the language's own name.
//
// Text ids are global: translate() ignores the context.
#include <QHash>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTranslator>
#include <atomic>
#include <memory>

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
  // what was loaded. False (and what was loaded kept) when the file is
  // missing, unreadable or has no such table (for a .qm file: does not
  // translate "ST_LANGNAME" in that table).
  bool loadDBFile(const QString& db, const QString& table, const QString& code);

  // The languages of database db that have table `table`: language code ->
  // the name with which loadDBFile loads that language.
  QMap<QString, QString> getLanguages(const QString& db, const QString& table) const;

  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override;

  // Number of texts loaded from a .lang file; -1 for a .qm file, whose
  // texts cannot be counted.
  int count() const { return m_qm ? -1 : m_texts.size(); }

  // While on, every text id ("XT_..."/"ST_...") that translate() is asked
  // for and does not have is remembered, so that a check can tell which ids
  // a screen showed untranslated (when this translator is the last one the
  // application asks). Switching it on forgets what was remembered.
  void setRecordMissing(bool on);
  QStringList missingIds() const;

 private:
  QString m_path;
  QString m_language;
  QString m_table;
  QHash<QString, QString> m_texts;
  std::unique_ptr<QTranslator> m_qm;
  std::atomic<bool> m_recordMissing{false};
  mutable QMutex m_missingLock;
  mutable QSet<QString> m_missing;
};
