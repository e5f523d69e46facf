#pragma once
// Registry of gallery scenes. A scene has a name (the PNG file's base name)
// and a function that builds a top-level widget with sample content; the
// gallery program shows it offscreen at the scene's size and saves what it
// draws. Scenes register themselves from any .cpp of the gallery:
//
//   GALLERY_SCENE(grid_menu, "pages_grid_menu", [] { return new QWidget; });
//   GALLERY_SCENE(gauge, "measure_gauge", [] { ... }, QSize(320, 320));
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace gallery {

struct Scene {
  QString name;
  std::function<QWidget*()> build;
  QSize size;
};

// All registered scenes, in registration order.
std::vector<Scene>& scenes();

// The program's shipped English database (language/ beside the gallery
// program), installed once before any scene is built, as the translator the
// application asks last: the pictures read as the operator sees them, and
// the ids nobody translated are remembered. False when the database cannot
// be loaded.
bool installShippedTexts();

// The text ids ("XT_..."/"ST_...") that were asked for and had no text since
// the last call, sorted; the call starts a new record.
QStringList takeUntranslatedIds();

// The text ids shown as they stand by w or its children: the text of labels,
// buttons, group boxes and window titles that is still an id.
QStringList idsShownIn(const QWidget* w);

// Points XDG_DATA_HOME and XDG_CONFIG_HOME at "<prefix>data" and
// "<prefix>config" in a temporary folder kept for the run: scenes that build
// the controller (it writes its settings and reads its languages at
// start-up) stay away from the user's own files.
void useScratchHome(const QString& prefix);

// The main window as the controller shows a page: the page under its
// title (name and title alike), Home and Back enabled, no function button;
// the status bar connected, with the mode icon `modeStatus` (2 manual), no
// alarm and the user level text. A new main window unless `stack` is given.
QWidget* inMainWindow(QWidget* page, const QString& title, int modeStatus = 2,
                      const QString& level = QStringLiteral("SERVICE USER"), QWidget* stack = nullptr);

struct Register {
  Register(const QString& name, std::function<QWidget*()> build, QSize size = QSize(800, 480));
};

}  // namespace gallery

#define GALLERY_SCENE(id, name, ...) static const gallery::Register gallery_scene_##id(name, __VA_ARGS__)
