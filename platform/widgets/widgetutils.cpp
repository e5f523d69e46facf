/*
 * Renders image and SVG resources into tinted pixmaps centred in a frame, and maps model-icon ids
 * and unit/exponent pairs to resource paths. getPixmapFromSVG is the common path: renderImage
 * draws the picture at a fitted size, tint recolours it, and the result is centred in a
 * transparent frame. getModelIcon feeds it the scaled row size, the primary colour and an 85
 * percent fill, then may draw a text over it. trId and trIdOr look up text ids in the translators
 * under the "QObject" context.
 */
#include "widgetutils.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "widgetstyles.h"

namespace {

// Returns a transparent image of exactly fit with the picture scaled to keep its aspect ratio and
// centred, or a null image when the file cannot be read. Example: a 100x50 SVG into fit 36x36
// scales to 36x18 and is drawn at (0, 9).
QImage renderImage(const QString& path, const QSize& fit) {
  QImage img(fit, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  if (fit.isEmpty()) return img;
  if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    QSvgRenderer r(path);
    if (!r.isValid()) return QImage();
    QSizeF s = r.defaultSize();
    // An SVG without a default size is stretched over the whole fit.
    if (s.isEmpty()) s = QSizeF(fit);
    s.scale(QSizeF(fit), Qt::KeepAspectRatio);
    const QRectF target((fit.width() - s.width()) / 2.0, (fit.height() - s.height()) / 2.0, s.width(),
                        s.height());
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    r.render(&p, target);
    return img;
  }
  QImage src(path);
  if (src.isNull()) return QImage();
  const QImage scaled = src.scaled(fit, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter p(&img);
  p.drawImage((fit.width() - scaled.width()) / 2, (fit.height() - scaled.height()) / 2, scaled);
  return img;
}

// SourceIn keeps each pixel's alpha and replaces only its colour, so transparent pixels stay
// transparent and antialiased edges keep their softness.
void tint(QImage& img, const QColor& c) {
  QPainter p(&img);
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(img.rect(), c);
}

// Indexed by ModelIconE and sized IconCount, so the order must follow the enum; the null first
// slot makes IconNone give an empty path.
const char* const kModelIcons[WidgetUtils::IconCount] = {
    nullptr,
    ":/IMAGES/images/controls/list.svg",
    ":/IMAGES/images/controls/keyboard.svg",
    ":/IMAGES/images/controls/check_on.svg",
    ":/IMAGES/images/controls/check_off.svg",
    ":/IMAGES/images/controls/netdevice.svg",
    ":/IMAGES/images/controls/radio_on.svg",
    ":/IMAGES/images/controls/file.svg",
    ":/IMAGES/images/controls/radio_off.svg",
    ":/IMAGES/images/controls/upload.svg",
    ":/IMAGES/images/controls/delete.svg",
    ":/IMAGES/images/controls/threshold.svg",
    ":/IMAGES/images/controls/accmax.svg",
    ":/IMAGES/images/controls/info.svg",
    ":/IMAGES/images/controls/level1.svg",
    ":/IMAGES/images/controls/level2.svg",
    ":/IMAGES/images/controls/level3.svg",
    ":/IMAGES/images/controls/led_on.svg",
    ":/IMAGES/images/controls/led_off.svg",
    ":/IMAGES/images/controls/folderup.svg",
    ":/IMAGES/images/other/folder.svg",
    ":/IMAGES/images/controls/lock.svg",
    ":/IMAGES/images/controls/warning.svg",
    ":/IMAGES/images/controls/ok.svg",
    ":/IMAGES/images/controls/setdefault.svg",
    ":/IMAGES/images/controls/arrow.svg",
};

// Icons that keep their own colours (state pictures); the others take the
// primary colour of the style.
bool keepsOwnColours(int id) {
  return id == WidgetUtils::IconLedOn || id == WidgetUtils::IconLedOff ||
         id == WidgetUtils::IconWarning || id == WidgetUtils::IconLevel1 ||
         id == WidgetUtils::IconLevel2 || id == WidgetUtils::IconLevel3;
}

}  // namespace

QPixmap WidgetUtils::getPixmapFromSVG(const QString& path, const QSize& size, const QColor& color,
                                      bool enabled, const QSize& frameSize, int fillPercent) {
  // An empty frameSize falls back to size; an empty frame still yields a 1x1 transparent image, so
  // callers always get a non-null pixmap.
  const QSize frame = frameSize.isEmpty() ? size : frameSize;
  QImage out(frame.isEmpty() ? QSize(1, 1) : frame, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  if (size.isEmpty() || frame.isEmpty()) return QPixmap::fromImage(out);
  const int pct = (fillPercent <= 0 || fillPercent > 100) ? 100 : fillPercent;
  // Example: size 36x36 at 85 percent gives 36*85/100 = 30 (truncated), so a 30x30 drawing with 3
  // pixels of air on each side; qMax keeps at least one pixel.
  const QSize fit(qMax(1, size.width() * pct / 100), qMax(1, size.height() * pct / 100));
  QImage img = renderImage(path, fit);
  if (img.isNull()) return QPixmap::fromImage(out);
  if (color.isValid()) tint(img, color);
  // This tint runs after the colour tint, so the grey replaces any colour given.
  if (!enabled) {
    // Disabled: grey and faint, whatever the drawing's colours were.
    tint(img, WidgetStyles::getOnBackgroundDisabledColor());
  }
  QPainter p(&out);
  if (!enabled) p.setOpacity(0.6);
  p.drawImage((frame.width() - img.width()) / 2, (frame.height() - img.height()) / 2, img);
  p.end();
  return QPixmap::fromImage(out);
}

QString WidgetUtils::getModelIconPath(int id) {
  if (id <= 0 || id >= IconCount || !kModelIcons[id]) return QString();
  return QString::fromLatin1(kModelIcons[id]);
}

QPixmap WidgetUtils::getModelIcon(int kind, int id, bool enabled, const QString& text) {
  // kind 1 gives 24 design pixels, anything else 36; at a scale of 150 percent the 36 becomes 54.
  const int design = kind == 1 ? 24 : 36;
  const int s = WidgetStyles::rescaled(design);
  const QSize size(s, s);
  const QString path = getModelIconPath(id);
  QPixmap pm;
  // An unknown id still gives a transparent square of full size, so rows keep their alignment.
  if (path.isEmpty()) {
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    pm = QPixmap::fromImage(img);
  } else {
    const QColor c = keepsOwnColours(id) ? QColor() : WidgetStyles::getPrimaryColor();
    pm = getPixmapFromSVG(path, size, c, enabled, size, 85);
  }
  if (!text.isEmpty()) {
    QPainter p(&pm);
    QFont f = WidgetStyles::defaultFont(QString());
    // A third of the icon size, at least 8 pixels: 36 gives 12.
    f.setPixelSize(qMax(8, s / 3));
    f.setBold(true);
    p.setFont(f);
    p.setPen(enabled ? WidgetStyles::getOnSurfaceColor() : WidgetStyles::getOnSurfaceDisabledColor());
    p.drawText(QRect(0, 0, s, s), Qt::AlignRight | Qt::AlignBottom, text);
  }
  return pm;
}

QString WidgetUtils::getUnitIconPath(int unit, int exponent, int variant) {
  // variant has no effect on the chosen path.
  Q_UNUSED(variant);
  const char* name = nullptr;
  switch (unit) {
    case 2:
      name = exponent == 6 ? "um" : exponent == 3 ? "mm" : exponent == 0 ? "m" : nullptr;
      break;
    case 3:
      name = exponent == 0 ? "s" : nullptr;
      break;
    case 4:
      name = exponent == 3 ? "mm_s" : exponent == 6 ? "um_s" : exponent == 0 ? "m_s" : nullptr;
      break;
    case 5:
      name = exponent == 0 ? "db" : nullptr;
      break;
    case 6:
      name = exponent == -3 ? "khz" : exponent == 0 ? "hz" : nullptr;
      break;
    case 7:
      name = exponent == 0 ? "celsius" : nullptr;
      break;
    case 8:
      name = exponent == 3 ? "ma" : exponent == 0 ? "a" : nullptr;
      break;
    case 9:
      name = exponent == 0 ? "v" : exponent == 3 ? "mv" : nullptr;
      break;
    case 10:
      name = exponent == 0 ? "degree" : nullptr;
      break;
    case 11:
      name = exponent == 0 ? "rpm_s" : nullptr;
      break;
    case 12:
      name = exponent == 0 ? "percent" : nullptr;
      break;
    case 30:
      name = exponent == 0 ? "rpm" : nullptr;
      break;
    default:
      break;
  }
  // Any unit or exponent not matched above falls back to the empty unit icon.
  if (!name) return getPureIconPath();
  return QStringLiteral(":/IMAGES/images/units/%1.svg").arg(QLatin1String(name));
}

QString WidgetUtils::getPureIconPath() { return QStringLiteral(":/IMAGES/images/units/pure.svg"); }

bool WidgetUtils::isARMArchSoftware() {
#if defined(__arm__) || defined(__aarch64__)
  return true;
#else
  return false;
#endif
}

QString WidgetUtils::trId(const QString& id) {
  // An empty id is returned as it is, without a lookup.
  if (id.isEmpty()) return id;
  const QByteArray utf8 = id.toUtf8();
  return QCoreApplication::translate("QObject", utf8.constData());
}

QString WidgetUtils::trIdOr(const QString& id, const QString& fallback) {
  const QString t = trId(id);
  // A translation that equals the id also counts as unknown and yields the fallback.
  return t == id ? fallback : t;
}
