#pragma once
// Icon helpers shared by every page: SVG rendering with tint, the icons of
// list rows, the unit icons of measured values, translation of text ids.
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>

class WidgetUtils {
 public:
  // Renders an SVG (or any image) resource.
  //  size:        the drawing fits into this size, keeping its aspect ratio.
  //  color:       a valid colour tints every drawn pixel (alpha kept); an
  //               invalid colour keeps the file's own colours.
  //  enabled:     false gives the dimmed look of something that cannot be used.
  //  frameSize:   size of the resulting pixmap, the drawing centred in it
  //               (an empty size means: the same as size).
  //  fillPercent: the drawing takes this percent of size (1..100; 0 or less,
  //               or above 100, counts as 100), for icons that need air around them.
  // A path that cannot be read gives a transparent pixmap of frameSize.
  static QPixmap getPixmapFromSVG(const QString& path, const QSize& size, const QColor& color,
                                  bool enabled, const QSize& frameSize, int fillPercent);

  // Icon of a list row. kind 1 gives small icons, any other kind (the pages
  // use 2) touch-sized ones. id picks the picture (see ModelIconE); enabled
  // false dims it. A non-empty text is drawn over the icon's lower right corner.
  enum ModelIconE {
    IconNone = 0,
    IconList = 1,          // choose from a list
    IconEdit = 2,          // type a value (keyboard)
    IconCheckOn = 3,
    IconCheckOff = 4,
    IconNetDevice = 5,     // a device found on the network
    IconRadioOn = 6,
    IconFile = 7,
    IconRadioOff = 8,
    IconUpload = 9,        // copy a file from the device to the PC
    IconDelete = 10,
    IconThreshold = 11,
    IconAccMax = 12,
    IconInfo = 13,
    IconLevel1 = 14,
    IconLevel2 = 15,
    IconLevel3 = 16,
    IconLedOn = 17,
    IconLedOff = 18,
    IconFolderUp = 19,
    IconFolder = 20,
    IconLock = 21,
    IconWarning = 22,
    IconOk = 23,
    IconSetDefault = 24,
    IconArrow = 25,        // forward arrow of menu rows
    IconCount
  };
  static QPixmap getModelIcon(int kind, int id, bool enabled, const QString& text = QString());
  // Resource path of a model icon's picture ("" for an unknown id).
  static QString getModelIconPath(int id);

  // Resource path of the unit icon of a unit number. exponent is the power
  // of ten the unit is divided by (6 micro, 3 milli, -3 kilo, 0 none);
  // variant is reserved (0). Units: 2 metre (um with 6), 3 second, 4 metre per second
  // (mm/s with 3), 5 decibel, 6 hertz (kHz with -3), 7 degree Celsius,
  // 8 ampere (mA with 3), 9 volt, 10 angle degree, 11 acceleration (rpm/s),
  // 12 acoustic emission in percent, 30 revolutions per minute. Unknown
  // combinations give getPureIconPath().
  static QString getUnitIconPath(int unit, int exponent, int variant);
  // Resource path of the empty (transparent) unit icon.
  static QString getPureIconPath();

  // True on the ARM touch-panel builds, which run full screen.
  static bool isARMArchSoftware();

  // Translation of a text id through the installed translators (the id
  // itself when none knows it, so literals show as they are).
  static QString trId(const QString& id);
  // As trId, but fallback when no translator knows the id.
  static QString trIdOr(const QString& id, const QString& fallback);
};
