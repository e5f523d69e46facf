// What the scene files share: the shipped English texts, the check for ids
// shown untranslated, a home folder of the run's own and the main window
// around a page.
#include <memory>
#include <vector>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>
#include <utility>

#include "dbtranslator.h"
#include "gallery.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"

namespace gallery {

namespace {

DBTranslator* shipped = nullptr;

}  // namespace

bool installShippedTexts() {
  if (shipped != nullptr) return true;
  // Kept to the end of the run, as the application keeps its translators.
  auto* t = new DBTranslator;
  t->setDbLanguagesPath(QCoreApplication::applicationDirPath() + QStringLiteral("/language"));
  if (!t->loadDBFile(QStringLiteral("t4kvrtool"), QStringLiteral("hi"), QStringLiteral("eng"))) {
    delete t;
    return false;
  }
  t->setRecordMissing(true);
  QCoreApplication::installTranslator(t);
  shipped = t;
  return true;
}

QStringList takeUntranslatedIds() {
  if (shipped == nullptr) return {};
  const QStringList ids = shipped->missingIds();
  shipped->setRecordMissing(true);
  return ids;
}

QStringList idsShownIn(const QWidget* w) {
  static const QRegularExpression id(QStringLiteral("^(?:XT|ST)_[A-Za-z0-9_]+$"));
  QSet<QString> ids;
  auto note = [&](const QString& text) {
    if (id.match(text.trimmed()).hasMatch()) ids.insert(text.trimmed());
  };
  QList<const QWidget*> all{w};
  for (const QWidget* c : w->findChildren<QWidget*>()) all.append(c);
  for (const QWidget* c : all) {
    if (!c->isVisibleTo(w) && c != w) continue;
    note(c->windowTitle());
    if (auto* l = qobject_cast<const QLabel*>(c)) note(l->text());
    if (auto* b = qobject_cast<const QAbstractButton*>(c)) note(b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(c)) note(g->title());
  }
  QStringList sorted = ids.values();
  sorted.sort();
  return sorted;
}

void useScratchHome(const QString& prefix) {
  // Scenes may write there until the run ends: the folders go when the program does.
  static std::vector<std::unique_ptr<QTemporaryDir>> homes;
  homes.push_back(std::make_unique<QTemporaryDir>());
  QTemporaryDir* home = homes.back().get();
  qputenv("XDG_DATA_HOME", (home->path() + "/" + prefix + "data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home->path() + "/" + prefix + "config").toLocal8Bit());
}

QWidget* inMainWindow(QWidget* page, const QString& title, int modeStatus, const QString& level, QWidget* stack) {
  auto* main = qobject_cast<guMainStack*>(stack);
  if (main == nullptr) main = new guMainStack();
  guPlainPagesContainer* c = main->pagesContainer();
  page->setParent(main);
  c->addPage(page, title, title);
  c->showPage(page, true);
  c->header()->setHomeButtonEnabled(true);
  c->header()->setBackButtonEnabled(true);
  c->header()->functionButton()->setVisible(false);
  guStatusBar* sb = c->statusBar();
  sb->updateConnectionStatus(true);
  sb->updateModeStatus(modeStatus);
  sb->updateAlarmStatus(0);
  sb->updateBottomLabel(level);
  return main;
}

}  // namespace gallery
