// What the scene files share: English texts for the text ids, a home
// folder of the run's own and the main window around a page.
#include <memory>
#include <vector>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>
#include <utility>

#include "gallery.h"
#include "gumainstack.h"
#include "guplainbar.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"

namespace gallery {

namespace {

class TextTable : public QTranslator {
 public:
  explicit TextTable(QHash<QString, QString> texts) : texts_(std::move(texts)) {}
  QString translate(const char*, const char* id, const char* = nullptr, int = -1) const override {
    const auto it = texts_.constFind(QString::fromUtf8(id));
    return it == texts_.constEnd() ? QString() : it.value();
  }
  bool isEmpty() const override { return false; }

 private:
  QHash<QString, QString> texts_;
};

}  // namespace

void installTexts(QHash<QString, QString> texts) {
  // Kept to the end of the run, as the application keeps its translators.
  QCoreApplication::installTranslator(new TextTable(std::move(texts)));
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
