/*
 * Shared style helpers: an indexed colour palette, role colours picked from it, and a process-wide
 * rescale percent that every size helper multiplies by. It also builds style sheets for scroll
 * bars and file dialogs. A settable responder can answer styled file dialogs automatically once
 * they are shown. Sizes are read from the current percent at each call, so sizes already applied
 * stay as they were after setRescalePercent().
 */
#include "widgetstyles.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLayout>
#include <QListView>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolButton>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QtMath>

namespace {

// The palette is indexed by the palette enumeration. paletteColor() and paletteName() check the
// index against PaletteCount before reading and return an invalid colour or an empty name outside
// it.
const char* const kPalette[WidgetStyles::PaletteCount] = {
    "#0074BC", "#126699", "#6DB2DC", "#008D36", "#95D11F", "#00451A", "#EFCC03",
    "#B88837", "#F39200", "#BE1622", "#8F1F2D", "#F6F6F6", "#EDEDED", "#D2D2D2",
    "#C6C6C6", "#B2B2B2", "#606060", "#2B2B2B", "#3C3C3B"};

// These are design sizes at 100%, and the rescale percent is clamped to the range 50 to 400.
constexpr int kDesignFontPixelSize = 16;
constexpr int kDesignTouchIcon = 36;
constexpr int kDesignTouchRow = 56;
constexpr int kMinPercent = 50;
constexpr int kMaxPercent = 400;

// A function-local static is created on first use and starts empty, so no dialog is answered until
// a responder is set.
WidgetStyles::FileDialogResponder& fileDialogResponder() {
  static WidgetStyles::FileDialogResponder r;
  return r;
}

// Answers a styled file dialog through the responder once it is shown.
class FileDialogAnswerer : public QObject {
 public:
  // The dialog is the QObject parent, so the answerer is deleted together with the dialog.
  explicit FileDialogAnswerer(QFileDialog* dialog) : QObject(dialog), m_dialog(dialog) {
    dialog->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == m_dialog && e->type() == QEvent::Show && fileDialogResponder()) {
      QPointer<QFileDialog> dialog(m_dialog);
      // The answer is deferred to the next turn of the event loop so that the dialog finishes
      // showing first. The QPointer catches a dialog that was destroyed in the meantime, and the
      // check is repeated after the responder runs, since the responder may close or delete the
      // dialog.
      QTimer::singleShot(0, this, [dialog] {
        if (!dialog || !dialog->isVisible() || !fileDialogResponder()) return;
        const int answer = fileDialogResponder()(dialog.data());
        if (!dialog || !dialog->isVisible()) return;
        if (answer == QDialog::Accepted) {
          static_cast<QDialog*>(dialog.data())->accept();
          // The dialog refuses a selection it cannot check (for example a
          // file that does not exist yet); the responder has decided.
          if (dialog && dialog->isVisible()) static_cast<QDialog*>(dialog.data())->done(QDialog::Accepted);
        } else {
          dialog->reject();
        }
      });
    }
    // The event is passed on and never consumed, so the dialog shows normally.
    return QObject::eventFilter(watched, e);
  }

 private:
  QFileDialog* m_dialog;
};

}  // namespace

int WidgetStyles::s_rescalePercent = 100;

void WidgetStyles::setFileDialogResponder(FileDialogResponder responder) {
  fileDialogResponder() = std::move(responder);
}

bool WidgetStyles::hasFileDialogResponder() { return bool(fileDialogResponder()); }

QColor WidgetStyles::paletteColor(int index) {
  if (index < 0 || index >= PaletteCount) return QColor();
  return QColor(QString::fromLatin1(kPalette[index]));
}

QString WidgetStyles::paletteName(int index) {
  if (index < 0 || index >= PaletteCount) return QString();
  return QString::fromLatin1(kPalette[index]);
}

QColor WidgetStyles::getPrimaryColor() { return paletteColor(PaletteBlue); }
QColor WidgetStyles::getSecondaryColor() { return paletteColor(PaletteBlueDark); }
QColor WidgetStyles::getOnPrimaryColor() { return QColor(Qt::white); }
QColor WidgetStyles::getBackgroundColor() { return paletteColor(PaletteGrey1); }
QColor WidgetStyles::getOnBackgroundColor() { return paletteColor(PaletteAnthracite); }
QColor WidgetStyles::getOnBackgroundDisabledColor() { return paletteColor(PaletteGrey5); }
QColor WidgetStyles::getSurfaceColor() { return QColor(Qt::white); }
QColor WidgetStyles::getOnSurfaceColor() { return paletteColor(PaletteGrey7); }
QColor WidgetStyles::getOnSurfaceDisabledColor() { return paletteColor(PaletteGrey5); }
QColor WidgetStyles::getStartColor() { return paletteColor(PaletteGreen); }
QColor WidgetStyles::getStopColor() { return paletteColor(PaletteRed); }
QColor WidgetStyles::getOnStartStopColor() { return QColor(Qt::white); }
QColor WidgetStyles::getAlarmColor() { return paletteColor(PaletteRed); }
QColor WidgetStyles::getWarningColor() { return paletteColor(PaletteOrange); }
QColor WidgetStyles::getSeparatorColor() { return paletteColor(PaletteGrey3); }

// Non-positive input means 100, and other values are clamped: 30 becomes 50, 500 becomes 400. The
// application font is resized only when asked and when an application exists.
void WidgetStyles::setRescalePercent(int percent, bool applyToApplication) {
  if (percent <= 0) percent = 100;
  s_rescalePercent = qBound(kMinPercent, percent, kMaxPercent);
  if (applyToApplication && qApp) {
    QFont f = QApplication::font();
    f.setPixelSize(defaultFontPixelSize());
    QApplication::setFont(f);
  }
}

int WidgetStyles::getRescalePercent() { return s_rescalePercent; }

int WidgetStyles::calculateRescaledValue(int value, int percent) {
  if (percent <= 0) return value;
  // For example, 14 at 125% gives 17.5, which qRound makes 18. A non-positive percent returns the
  // value unchanged.
  return qRound(double(value) * double(percent) / 100.0);
}

int WidgetStyles::rescaled(int value) { return calculateRescaledValue(value, s_rescalePercent); }

QFont WidgetStyles::defaultFont(const QString& languageCode) {
  // The code is matched case-insensitively against three language codes, and each of them chooses
  // its own family. Any other code keeps the default family.
  const QString code = languageCode.toUpper();
  QString family = QStringLiteral("Source Sans Pro Semibold");
  if (code == QLatin1String("JAP"))
    family = QStringLiteral("Source Han Sans Medium");
  else if (code == QLatin1String("CHN"))
    family = QStringLiteral("Source Han Sans SC Medium");
  else if (code == QLatin1String("KOR"))
    family = QStringLiteral("Source Han Sans K Medium");
  QFont f(family);
  // Machines without the program's font files still get a clean sans face.
  f.setFamilies({family, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                 QStringLiteral("Arial")});
  f.setStyleHint(QFont::SansSerif);
  f.setPixelSize(defaultFontPixelSize());
  return f;
}

// The font never gets smaller than 8 px. At 50%, 16 gives exactly 8, and at 400% it gives 64.
int WidgetStyles::defaultFontPixelSize() { return qMax(8, rescaled(kDesignFontPixelSize)); }

QSize WidgetStyles::getIconSizeForTouch() {
  const int s = rescaled(kDesignTouchIcon);
  return QSize(s, s);
}

int WidgetStyles::getTouchRowHeight() { return rescaled(kDesignTouchRow); }

void WidgetStyles::styleScrollBar(QScrollBar* bar, const QColor& handleColor, int rescalePercent) {
  if (!bar) return;
  // A non-positive percent counts as 100. At 150%, the thickness is 21, the minimum handle length
  // is 60, and the corner radius is 10, which rounds the handle ends.
  const int thick = calculateRescaledValue(14, rescalePercent > 0 ? rescalePercent : 100);
  const int minLen = calculateRescaledValue(40, rescalePercent > 0 ? rescalePercent : 100);
  const QString track = paletteName(PaletteGrey2);
  const QString handle = handleColor.isValid() ? handleColor.name() : getPrimaryColor().name();
  const bool vertical = bar->orientation() == Qt::Vertical;
  const QString sizeKey = vertical ? QStringLiteral("width") : QStringLiteral("height");
  const QString minKey = vertical ? QStringLiteral("min-height") : QStringLiteral("min-width");
  // Each multi-argument arg() fills the lowest remaining markers in order, so the calls fill %1
  // and %2, then %3, then %4 and %5, then %6, then %7. The arrow buttons are hidden by giving them
  // zero size.
  bar->setStyleSheet(QStringLiteral("QScrollBar{background:%1;border:none;%2:%3px;margin:0px;}"
                                    "QScrollBar::handle{background:%4;%5:%6px;border-radius:%7px;}"
                                    "QScrollBar::add-line,QScrollBar::sub-line{width:0px;height:0px;border:none;}"
                                    "QScrollBar::add-page,QScrollBar::sub-page{background:none;}")
                         .arg(track, sizeKey)
                         .arg(thick)
                         .arg(handle, minKey)
                         .arg(minLen)
                         .arg(thick / 2));
}

void WidgetStyles::styleFileDialog(QFileDialog* dialog, bool showHidden, const QColor& disabledText,
                                   const QColor& text, const QColor& accent, const QColor& background,
                                   const QColor& frame, const QList<QPixmap>& icons) {
  if (!dialog) return;
  // The platform dialog cannot be styled or driven by touch: always use Qt's own.
  dialog->setOption(QFileDialog::DontUseNativeDialog, true);
  if (showHidden) dialog->setFilter(dialog->filter() | QDir::Hidden);
  const QString fs = QString::number(defaultFontPixelSize());
  // At 100%, the row height is 56 * 2 / 3 = 37 px.
  const int rowH = getTouchRowHeight() * 2 / 3;
  // The six-string arg() fills %1 to %6, with %5 (frame) and %6 (accent) used twice. The row
  // height then fills %7, and the rescaled button width fills %8.
  QString ss = QStringLiteral(
                   "QFileDialog{background:%1;}"
                   "QWidget{color:%2;font-size:%3px;}"
                   "QWidget:disabled{color:%4;}"
                   "QListView,QTreeView{background:white;border:1px solid %5;"
                   "selection-background-color:%6;selection-color:white;}"
                   "QListView::item,QTreeView::item{min-height:%7px;}"
                   "QLineEdit,QComboBox{background:white;border:1px solid %5;min-height:%7px;padding:2px 6px;}"
                   "QPushButton{background:%6;color:white;border:none;min-width:%8px;min-height:%7px;"
                   "padding:4px 12px;}"
                   "QPushButton:disabled{background:%5;color:%4;}"
                   "QToolButton{background:transparent;border:1px solid %5;min-width:%7px;min-height:%7px;}")
                   .arg(background.name(), text.name(), fs, disabledText.name(), frame.name(),
                        accent.name())
                   .arg(rowH)
                   .arg(rescaled(90));
  dialog->setStyleSheet(ss);
  // Icons: back, forward, parent folder, new folder/detail replaced by our own
  // touch icons where the dialog exposes the buttons.
  const QList<QToolButton*> tools = dialog->findChildren<QToolButton*>();
  // Tool buttons are matched by object name. With fewer than six pixmaps, or for an unmatched
  // name, a button keeps its own icon.
  auto iconFor = [&](const QString& objectName) -> QPixmap {
    if (icons.size() < 6) return QPixmap();
    if (objectName == QLatin1String("backButton")) return icons.at(0);
    if (objectName == QLatin1String("forwardButton")) return icons.at(1);
    if (objectName == QLatin1String("toParentButton")) return icons.at(2);
    if (objectName == QLatin1String("listModeButton")) return icons.at(4);
    if (objectName == QLatin1String("newFolderButton")) return icons.at(5);
    return QPixmap();
  };
  for (QToolButton* b : tools) {
    const QPixmap p = iconFor(b->objectName());
    if (!p.isNull()) {
      b->setIcon(QIcon(p));
      b->setIconSize(p.size());
    }
  }
  // The property marks a dialog that is already handled, so styling it again does not add a second
  // answerer that would answer it twice.
  if (!dialog->property("qvxFileDialogAnswered").toBool()) {
    dialog->setProperty("qvxFileDialogAnswered", true);
    new FileDialogAnswerer(dialog);
  }
  // Every item view's scroll bars take the accent colour at the current percent.
  for (QAbstractItemView* v : dialog->findChildren<QAbstractItemView*>()) {
    if (v->verticalScrollBar()) styleScrollBar(v->verticalScrollBar(), accent, getRescalePercent());
    if (v->horizontalScrollBar()) styleScrollBar(v->horizontalScrollBar(), accent, getRescalePercent());
  }
}

void WidgetStyles::unmarginLayout(QLayout* layout, bool spacingToo) {
  if (!layout) return;
  // Spacing is kept unless spacingToo is set.
  layout->setContentsMargins(0, 0, 0, 0);
  if (spacingToo) layout->setSpacing(0);
}
