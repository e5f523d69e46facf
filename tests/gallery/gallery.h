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

struct Register {
  Register(const QString& name, std::function<QWidget*()> build, QSize size = QSize(800, 480));
};

}  // namespace gallery

#define GALLERY_SCENE(id, name, ...) static const gallery::Register gallery_scene_##id(name, __VA_ARGS__)
