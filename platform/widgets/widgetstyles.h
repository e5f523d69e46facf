#pragma once
// Look of the whole operator program: the shared colour palette, the
// user-interface scale, the default font and the styling helpers that pages
// apply to scroll bars, file dialogs and layouts. Everything is static: there
// is one look per program.
#include <QColor>
#include <QFont>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <functional>

class QFileDialog;
class QLayout;
class QScrollBar;

class WidgetStyles {
 public:
  // The nineteen palette colours, in palette order.
  enum PaletteIndexE {
    PaletteBlue = 0,        // #0074BC
    PaletteBlueDark,        // #126699
    PaletteBlueLight,       // #6DB2DC
    PaletteGreen,           // #008D36
    PaletteGreenLight,      // #95D11F
    PaletteGreenDark,       // #00451A
    PaletteYellow,          // #EFCC03
    PaletteOchre,           // #B88837
    PaletteOrange,          // #F39200
    PaletteRed,             // #BE1622
    PaletteRedDark,         // #8F1F2D
    PaletteGrey1,           // #F6F6F6
    PaletteGrey2,           // #EDEDED
    PaletteGrey3,           // #D2D2D2
    PaletteGrey4,           // #C6C6C6
    PaletteGrey5,           // #B2B2B2
    PaletteGrey6,           // #606060
    PaletteGrey7,           // #2B2B2B
    PaletteAnthracite,      // #3C3C3B
    PaletteCount
  };
  // Colour of a palette entry; an index outside the palette gives an invalid colour.
  static QColor paletteColor(int index);
  // "#rrggbb" text of a palette entry ("" outside the palette).
  static QString paletteName(int index);

  // Role colours (all taken from the palette).
  static QColor getPrimaryColor();               // blue: titles, icons, accents
  static QColor getSecondaryColor();             // dark blue
  static QColor getOnPrimaryColor();             // white: text and icons on primary
  static QColor getBackgroundColor();            // page background (grey 1)
  static QColor getOnBackgroundColor();          // text on the background (anthracite)
  static QColor getOnBackgroundDisabledColor();  // disabled text on the background (grey 5)
  static QColor getSurfaceColor();               // rows, cards (white)
  static QColor getOnSurfaceColor();             // text on rows (grey 7)
  static QColor getOnSurfaceDisabledColor();     // disabled text on rows (grey 5)
  static QColor getStartColor();                 // green start button
  static QColor getStopColor();                  // red stop button
  static QColor getOnStartStopColor();           // white text on start/stop buttons
  static QColor getAlarmColor();                 // red
  static QColor getWarningColor();               // orange
  static QColor getSeparatorColor();             // grey 3 lines between rows and columns

  // User-interface scale in percent (100 = design size). Values of 0 or less
  // count as 100; the scale is kept within 50..400. With applyToApplication
  // the application's default font is rescaled at once.
  static void setRescalePercent(int percent, bool applyToApplication);
  static int getRescalePercent();
  // value scaled by percent (rounded); a percent of 0 or less leaves value as it is.
  static int calculateRescaledValue(int value, int percent);
  // Shorthand: value scaled by the current percent.
  static int rescaled(int value);

  // Default user-interface font for an upper-case language code ("JAP", "CHN",
  // "KOR" use the CJK families; everything else, the empty code included, the
  // Latin family), with common fallbacks, at the scaled default pixel size.
  static QFont defaultFont(const QString& languageCode);
  static int defaultFontPixelSize();  // scaled

  // Touch-friendly icon size (scaled).
  static QSize getIconSizeForTouch();
  // Minimum height of a touchable row or button (scaled).
  static int getTouchRowHeight();

  // Flat, wide scroll bar in the given handle colour, sized for a finger.
  static void styleScrollBar(QScrollBar* bar, const QColor& handleColor, int rescalePercent);

  // Styles a file dialog for touch use (non-native dialog). Colours in order:
  // disabled text, text, accent, background, frames; icons in order: spin
  // left, spin right, spin up, spin down, list view, folder.
  static void styleFileDialog(QFileDialog* dialog, bool showHidden, const QColor& disabledText,
                              const QColor& text, const QColor& accent, const QColor& background,
                              const QColor& frame, const QList<QPixmap>& icons);

  // Test seam for file dialogs: while a responder is set, every dialog styled
  // by styleFileDialog is answered by it as soon as it is shown (exec() or
  // show()): the responder may select files on the dialog and returns
  // QDialog::Accepted or QDialog::Rejected. Pass an empty function to go
  // back to real dialogs.
  using FileDialogResponder = std::function<int(QFileDialog*)>;
  static void setFileDialogResponder(FileDialogResponder responder);
  static bool hasFileDialogResponder();

  // Removes the margins of a layout; with spacingToo also its spacing.
  static void unmarginLayout(QLayout* layout, bool spacingToo);

 private:
  static int s_rescalePercent;
};
