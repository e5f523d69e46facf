// Renders every gallery scene offscreen to <outdir>/<name>.png.
//   t4kvrgallery [--check] <outdir> [name-filter]
// Scenes are drawn with the program's shipped English database and fonts
// (language/ and font/ beside the gallery program). With --check, each image
// must be non-empty and not one flat colour, and no text id may have gone
// untranslated while the scene was built and drawn (asked of the
// translators without an answer, or left as the text of a label or button);
// the exit code is non-zero when any scene fails.
#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "gallery.h"
#include "widgetstyles.h"

namespace gallery {

std::vector<Scene>& scenes() {
  static std::vector<Scene> all;
  return all;
}

Register::Register(const QString& name, std::function<QWidget*()> build, QSize size) {
  scenes().push_back(Scene{name, std::move(build), size});
}

}  // namespace gallery

namespace {

// An image counts as blank when it is empty or a single colour.
bool looksBlank(const QImage& img) {
  if (img.isNull() || img.width() == 0 || img.height() == 0) return true;
  const QImage im = img.convertToFormat(QImage::Format_ARGB32);
  const QRgb first = im.pixel(0, 0);
  for (int y = 0; y < im.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(im.constScanLine(y));
    for (int x = 0; x < im.width(); ++x)
      if (line[x] != first) return false;
  }
  return true;
}

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  // The fonts the tool loads from its font/ folder.
  const QString fontDir = QCoreApplication::applicationDirPath() + QStringLiteral("/font/");
  QFontDatabase::addApplicationFont(fontDir + QStringLiteral("SourceSansPro-Semibold.ttf"));
  QFontDatabase::addApplicationFont(fontDir + QStringLiteral("SourceCodePro-Semibold.ttf"));
  QApplication::setFont(WidgetStyles::defaultFont(QString()));
  bool check = false;
  QString outDir, filter;
  for (int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if (a == QLatin1String("--check")) check = true;
    else if (outDir.isEmpty()) outDir = a;
    else filter = a;
  }
  if (outDir.isEmpty()) {
    std::fprintf(stderr, "usage: t4kvrgallery [--check] <outdir> [name-filter]\n");
    return 2;
  }
  // Scenes run as the tool does, in the program's folder (the controller
  // reads its languages and fonts from the working folder).
  outDir = QDir(outDir).absolutePath();
  QDir::setCurrent(QCoreApplication::applicationDirPath());
  if (!QDir().mkpath(outDir)) {
    std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
    return 2;
  }
  if (!gallery::installShippedTexts()) {
    std::fprintf(stderr, "%s: no language/t4kvrtool_eng.qm beside the program\n", check ? "FAIL" : "warning");
    if (check) return 1;
  }
  int passed = 0, failed = 0;
  QSet<QString> seen;
  for (const gallery::Scene& s : gallery::scenes()) {
    if (!filter.isEmpty() && !s.name.contains(filter)) continue;
    if (seen.contains(s.name)) {
      std::fprintf(stderr, "FAIL %s: scene name used twice\n", qPrintable(s.name));
      ++failed;
      continue;
    }
    seen.insert(s.name);
    gallery::takeUntranslatedIds();
    std::unique_ptr<QWidget> w(s.build ? s.build() : nullptr);
    if (!w) {
      std::fprintf(stderr, "FAIL %s: scene built nothing\n", qPrintable(s.name));
      ++failed;
      continue;
    }
    if (s.size.isValid()) w->resize(s.size);
    w->show();
    settle();
    if (s.size.isValid() && w->size() != s.size) {
      w->resize(s.size);
      settle();
    }
    const QImage img = w->grab().toImage();
    QStringList untranslated = gallery::takeUntranslatedIds() + gallery::idsShownIn(w.get());
    untranslated.removeDuplicates();
    untranslated.sort();
    const QString file = QDir(outDir).filePath(s.name + QStringLiteral(".png"));
    const bool saved = img.save(file);
    w->hide();
    w.reset();
    settle();
    if (!saved) {
      std::fprintf(stderr, "FAIL %s: cannot write %s\n", qPrintable(s.name), qPrintable(file));
      ++failed;
    } else if (check && looksBlank(img)) {
      std::fprintf(stderr, "FAIL %s: image is blank\n", qPrintable(s.name));
      ++failed;
    } else if (check && !untranslated.isEmpty()) {
      std::fprintf(stderr, "FAIL %s: text ids without an English text: %s\n", qPrintable(s.name),
                   qPrintable(untranslated.join(QLatin1Char(' '))));
      ++failed;
    } else {
      std::printf("ok   %s (%dx%d)\n", qPrintable(s.name), img.width(), img.height());
      ++passed;
    }
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 && passed > 0 ? 0 : 1;
}
