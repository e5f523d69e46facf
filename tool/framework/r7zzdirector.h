#pragma once
// The generic controller of t4kvrtool.
//
// One r7zzDirector lives in the GUI thread per process. This header holds
// the members of the settings, language, operation-log, user-level and
// progress concerns; each concern is implemented in a file of its own
// (r7zzsettings.cpp, r7zzlanguage.cpp, r7zzoplog.cpp, ...). The start-up
// sequence, the hooks, navigation and menus come with the controller's
// remaining concerns.
#include <QFile>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

class DBTranslator;
class guMainStack;
class QProgressDialog;
class QWidget;

class r7zzDirector : public QObject {
  Q_OBJECT

 public:
  // parent: the main window stack that holds the page container.
  // appTitle: application title (also the progress dialog's label).
  // productLogo: shown by the grid menus.
  // appName: lower-case application name; names the language database.
  // The constructor only initialises the members; the start-up sequence is
  // run by the controller's set-up.
  r7zzDirector(QObject* parent, const QString& appTitle, const QPixmap& productLogo, const QString& appName);
  ~r7zzDirector() override;

  // --- settings file and defaults ---------------------------------------
  // Writes value under key only when the key's current text is empty.
  void settingDefault(const QString& key, const QVariant& value);
  // Writes the sixteen start-up defaults, one key after the other.
  void settingsDefaults();
  // The per-application data folder (QStandardPaths::DataLocation).
  QString dataFolderGet();

  // --- language and fonts -------------------------------------------------
  // Switches the user-interface language (font, default font, translator)
  // and stores the code in "locale/language". Does nothing when code is the
  // current language and force is false.
  void languageApply(const QString& code, bool force);

  // --- operation log ------------------------------------------------------
  // Appends "dd.MM.yyyy hh:mm:ss - <text>" to the current log file, choosing
  // and opening one of the ten files when none is open.
  void logWrite(const QString& text);
  // Closes the log file when it is open; the next line starts a new file.
  void logCloseIfOpen();

 public slots:
  // Row click of the language list: column 1 only; row i is the i-th code
  // of `languages` in ascending order, a row past the end selects "eng".
  void LangUpdate(const QModelIndex& index);

 public:
  // Members, in the controller's declaration order as far as these concerns
  // use them.
  QProgressDialog* progressDialog = nullptr;
  QString appTitle;
  QPixmap productLogo;
  QPixmap makerLogo;
  bool connected = false;
  bool ethernetLink = false;
  bool consoleState = false;
  guMainStack* mainStack = nullptr;
  bool loadMode = false;
  QString userLevelName;
  DBTranslator* translator = nullptr;
  QMap<QString, QString> languages;
  QString appName;
  QString workingFolder;
  QString targetFile;
  bool logOpen = false;
  QFile logFile;
};
