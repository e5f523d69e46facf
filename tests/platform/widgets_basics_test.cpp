// Palette, scale and fonts of WidgetStyles; SVG rendering, icons and
// resources of WidgetUtils; the base widgets QvxWidget, ClickableLabel,
// ClickableDynamicLabel and WidgetIcon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>

#include "clickabledynamiclabel.h"
#include "clickablelabel.h"
#include "qvxwidget.h"
#include "testenv.h"
#include "widgeticon.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// The palette is pinned index by index, in order, by its "#rrggbb" names. Indices just outside
// 0..18, such as 19 and -1, must give an invalid QColor instead of wrapping or clamping to an end
// entry.
TEST(WidgetStyles, PaletteOfNineteenColoursInOrder) {
  const char* const expected[] = {"#0074bc", "#126699", "#6db2dc", "#008d36", "#95d11f", "#00451a", "#efcc03",
                                  "#b88837", "#f39200", "#be1622", "#8f1f2d", "#f6f6f6", "#ededed", "#d2d2d2",
                                  "#c6c6c6", "#b2b2b2", "#606060", "#2b2b2b", "#3c3c3b"};
  // This is an ASSERT so a changed count stops the test. Otherwise the loop below, which uses the
  // literal 19, would compare against a stale expected table.
  ASSERT_EQ(int(WidgetStyles::PaletteCount), 19);
  // Streaming i into the failure message names the palette slot that differs.
  for (int i = 0; i < 19; ++i) EXPECT_EQ(WidgetStyles::paletteColor(i).name(), expected[i]) << i;
  EXPECT_FALSE(WidgetStyles::paletteColor(19).isValid());
  EXPECT_FALSE(WidgetStyles::paletteColor(-1).isValid());
}

// Every role colour must be one of the nineteen palette entries or pure white. White is accepted
// as a role colour even though the palette does not contain it.
TEST(WidgetStyles, RoleColoursComeFromThePalette) {
  QSet<QString> palette;
  for (int i = 0; i < WidgetStyles::PaletteCount; ++i) palette.insert(WidgetStyles::paletteColor(i).name());
  palette.insert("#ffffff");
  const QColor roles[] = {WidgetStyles::getPrimaryColor(),       WidgetStyles::getSecondaryColor(),
                          WidgetStyles::getOnPrimaryColor(),     WidgetStyles::getBackgroundColor(),
                          WidgetStyles::getOnBackgroundColor(),  WidgetStyles::getOnBackgroundDisabledColor(),
                          WidgetStyles::getOnSurfaceColor(),     WidgetStyles::getOnSurfaceDisabledColor(),
                          WidgetStyles::getStartColor(),         WidgetStyles::getStopColor(),
                          WidgetStyles::getOnStartStopColor(),   WidgetStyles::getAlarmColor(),
                          WidgetStyles::getWarningColor()};
  // Colours are compared by name(), the "#rrggbb" form, so alpha is not part of the match.
  for (const QColor& c : roles) EXPECT_TRUE(palette.contains(c.name())) << c.name().toStdString();
  // Two roles are pinned exactly. Primary equals palette entry 0 and alarm equals entry 9.
  EXPECT_EQ(WidgetStyles::getPrimaryColor().name(), "#0074bc");
  EXPECT_EQ(WidgetStyles::getAlarmColor().name(), "#be1622");
}

// calculateRescaledValue scales by percent/100 and rounds half up. For example, 131 at 150 is
// 196.5, giving 197, and 14 at 75 is 10.5, giving 11. A percent of zero or below returns the value
// unchanged.
TEST(WidgetStyles, RescaleRules) {
  EXPECT_EQ(WidgetStyles::calculateRescaledValue(131, 100), 131);
  EXPECT_EQ(WidgetStyles::calculateRescaledValue(131, 150), 197);
  EXPECT_EQ(WidgetStyles::calculateRescaledValue(14, 75), 11);
  EXPECT_EQ(WidgetStyles::calculateRescaledValue(40, 0), 40);
  EXPECT_EQ(WidgetStyles::calculateRescaledValue(40, -5), 40);
  // setRescalePercent changes static state that rescaled() reads, so this test affects any later
  // test until the default is restored at the end.
  WidgetStyles::setRescalePercent(150, false);
  EXPECT_EQ(WidgetStyles::getRescalePercent(), 150);
  EXPECT_EQ(WidgetStyles::rescaled(10), 15);
  // The stored percent is bounded. 0 reads back as 100 and 100000 reads back as 400, so 400 is the
  // upper limit.
  WidgetStyles::setRescalePercent(0, false);
  EXPECT_EQ(WidgetStyles::getRescalePercent(), 100);
  WidgetStyles::setRescalePercent(100000, false);
  EXPECT_EQ(WidgetStyles::getRescalePercent(), 400);
  // Puts the percent back to 100 so later tests that scale sizes see unscaled values.
  WidgetStyles::setRescalePercent(100, false);
}

TEST(WidgetStyles, DefaultFontByLanguageCode) {
  EXPECT_EQ(WidgetStyles::defaultFont("").families().value(0), "Source Sans Pro Semibold");
  EXPECT_EQ(WidgetStyles::defaultFont("ENG").families().value(0), "Source Sans Pro Semibold");
  EXPECT_EQ(WidgetStyles::defaultFont("JAP").families().value(0), "Source Han Sans Medium");
  // The lowercase "chn" still selects its own family, so language codes are matched without regard
  // to case.
  EXPECT_EQ(WidgetStyles::defaultFont("chn").families().value(0), "Source Han Sans SC Medium");
  EXPECT_EQ(WidgetStyles::defaultFont("KOR").families().value(0), "Source Han Sans K Medium");
  EXPECT_GT(WidgetStyles::defaultFont("").families().size(), 1);  // fallbacks without the font files
  // The default font's pixel size is the one reported by defaultFontPixelSize(), not a size chosen
  // per language.
  EXPECT_EQ(WidgetStyles::defaultFont("").pixelSize(), WidgetStyles::defaultFontPixelSize());
}

TEST(WidgetStyles, LayoutAndScrollBarHelpers) {
  QWidget w;
  auto* l = new QGridLayout(&w);
  l->setContentsMargins(5, 5, 5, 5);
  l->setSpacing(7);
  // With false, unmarginLayout zeroes the margins but keeps the spacing of 7. With true, spacing
  // is zeroed as well.
  WidgetStyles::unmarginLayout(l, false);
  EXPECT_EQ(l->contentsMargins(), QMargins(0, 0, 0, 0));
  EXPECT_EQ(l->spacing(), 7);
  WidgetStyles::unmarginLayout(l, true);
  EXPECT_EQ(l->spacing(), 0);
  // A null layout, and a null scroll bar further down, must be ignored without crashing.
  WidgetStyles::unmarginLayout(nullptr, true);
  QScrollBar bar(Qt::Vertical);
  WidgetStyles::styleScrollBar(&bar, WidgetStyles::getPrimaryColor(), 100);
  // The colour passed in appears by its hex name in the scroll bar's style sheet.
  EXPECT_TRUE(bar.styleSheet().contains("#0074bc"));
  WidgetStyles::styleScrollBar(nullptr, QColor(), 100);
}

// Fraction of the image's pixels that are not transparent.
double coverage(const QImage& img) {
  // Counts pixels with any alpha above zero, so faint antialiased edge pixels count as covered.
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(img.pixel(x, y)) > 0) ++n;
  return double(n) / (img.width() * img.height());
}

TEST(WidgetUtils, PixmapFromSvgSizeTintAndFill) {
  const QString path = ":/IMAGES/images/menu/mainsett.svg";
  // The arguments are a resource path, a drawing size, a tint colour, an enabled flag, a frame
  // size and a percentage. The returned pixmap takes the frame size, 60x50, not the drawing size.
  const QPixmap pm = WidgetUtils::getPixmapFromSVG(path, QSize(40, 40), QColor("#be1622"), true, QSize(60, 50), 100);
  EXPECT_EQ(pm.size(), QSize(60, 50));
  const QImage img = pm.toImage();
  bool onlyTint = true, any = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = QColor::fromRgba(img.pixel(x, y));
      // Only fully opaque pixels are checked. Partly transparent edge pixels blend the tint and
      // would not match its rgb exactly.
      if (c.alpha() < 255) continue;
      any = true;
      if (c.rgb() != QColor("#be1622").rgb()) onlyTint = false;
    }
  EXPECT_TRUE(any);
  EXPECT_TRUE(onlyTint);
  // Frame border stays clear: the drawing is centred in the frame.
  EXPECT_EQ(qAlpha(img.pixel(2, 25)), 0);
  // A smaller fill percent draws less.
  const QImage small =
      WidgetUtils::getPixmapFromSVG(path, QSize(40, 40), QColor(), true, QSize(40, 40), 50).toImage();
  // The percentages 50 and 0 are compared, and 0 must cover more, so a percentage of 0 does not
  // mean an empty drawing.
  const QImage full = WidgetUtils::getPixmapFromSVG(path, QSize(40, 40), QColor(), true, QSize(40, 40), 0).toImage();
  EXPECT_LT(coverage(small), coverage(full));
  // Disabled looks different from enabled.
  const QImage off = WidgetUtils::getPixmapFromSVG(path, QSize(40, 40), QColor(), false, QSize(), 100).toImage();
  // With an empty frame size, the pixmap takes the 40x40 drawing size.
  EXPECT_EQ(off.size(), QSize(40, 40));
  EXPECT_NE(off, full);
}

// A missing resource still yields a pixmap of the requested frame, 20x12, with no visible pixel.
TEST(WidgetUtils, UnreadablePathGivesTransparentPixmapOfTheFrame) {
  const QImage img =
      WidgetUtils::getPixmapFromSVG(":/IMAGES/images/none.svg", QSize(10, 10), QColor(), true, QSize(20, 12), 100)
          .toImage();
  EXPECT_EQ(img.size(), QSize(20, 12));
  EXPECT_EQ(coverage(img), 0.0);
  // Even with a relative path and empty sizes, the result is not a null pixmap.
  EXPECT_FALSE(WidgetUtils::getPixmapFromSVG("x.svg", QSize(), QColor(), true, QSize(), 100).isNull());
}

// Each path is checked under ":/IMAGES/images/", so every file the pages load must be compiled
// into the Qt resources.
TEST(WidgetUtils, ResourcesThePagesNameExist) {
  QStringList paths = {
      "logo/quorvex.svg", "logo/t4kvr.svg", "controls/copy.svg", "controls/delete.svg", "controls/list.svg",
      "controls/keyboard.svg", "selector/spinleft.svg", "selector/spinright.svg", "selector/spinup.svg",
      "selector/spindown.svg", "other/folder.svg", "units/max_caps.svg", "units/min_caps.svg",
      "widgetcontrols/fft_RPM.svg", "widgetcontrols/fft_kHz.svg", "widgetcontrols/zoom.svg", "man/MAN_K41J.svg",
      "auto/AUTO_K41J.svg"};
  for (const char* m : {"maindash", "mainprog", "mainsett", "generaloptions", "hwprogramming", "update", "accounts",
                        "testbit", "backupandrestore", "auto", "man"})
    paths << QString("menu/%1.svg").arg(m);
  // For each s from 1 to 8 this adds six files. For example, s = 3 gives AUTO_ACT30, MAN_ACT30 and
  // AUTO_ACT31 to AUTO_ACT34.
  for (int s = 1; s <= 8; ++s) {
    // "0.svg" is appended after arg() because, in a single string, "%10" would be read as
    // placeholder ten and the zero would be lost.
    paths << QString("auto/AUTO_ACT%1").arg(s) + "0.svg" << QString("man/MAN_ACT%1").arg(s) + "0.svg";
    for (int f = 1; f <= 4; ++f) paths << QString("auto/AUTO_ACT%1%2.svg").arg(s).arg(f);
  }
  for (int f = 1; f <= 4; ++f) paths << QString("auto/AUTO_K41J%1.svg").arg(f);
  // The zero before %1 is literal text, giving rpm01 to rpm04.
  for (int i = 1; i <= 4; ++i) paths << QString("modelinfo/rpm0%1.svg").arg(i);
  for (const QString& p : paths) EXPECT_TRUE(QFile::exists(":/IMAGES/images/" + p)) << p.toStdString();
}

TEST(WidgetUtils, UnitAndModelIcons) {
  struct Unit {
    int unit, exponent;
    const char* file;
  };
  // Each row is a unit code, an exponent and the expected file. The exponent selects among files
  // of one unit: 6 with -3 gives khz, while 6 with 0 gives hz.
  const Unit units[] = {{2, 6, "um"},  {4, 3, "mm_s"},  {5, 0, "db"}, {6, -3, "khz"},   {7, 0, "celsius"},
                        {8, 3, "ma"},  {9, 0, "v"},     {10, 0, "degree"}, {11, 0, "rpm_s"}, {12, 0, "percent"},
                        {30, 0, "rpm"}, {6, 0, "hz"}};
  for (const Unit& u : units) {
    const QString p = WidgetUtils::getUnitIconPath(u.unit, u.exponent, 0);
    EXPECT_EQ(p, QString(":/IMAGES/images/units/%1.svg").arg(u.file)) << u.unit;
    EXPECT_TRUE(QFile::exists(p)) << p.toStdString();
  }
  // An unknown unit code (99), or a known unit with an exponent it has no file for (2 with 1),
  // falls back to the pure icon path.
  EXPECT_EQ(WidgetUtils::getUnitIconPath(99, 0, 0), WidgetUtils::getPureIconPath());
  EXPECT_EQ(WidgetUtils::getUnitIconPath(2, 1, 0), WidgetUtils::getPureIconPath());
  EXPECT_TRUE(QFile::exists(WidgetUtils::getPureIconPath()));
  // Ids start at 1, so id 0 is not checked. Every id below IconCount needs a resource and must
  // render at least one visible pixel.
  for (int id = 1; id < WidgetUtils::IconCount; ++id) {
    EXPECT_TRUE(QFile::exists(WidgetUtils::getModelIconPath(id))) << id;
    const QPixmap pm = WidgetUtils::getModelIcon(2, id, true);
    EXPECT_GT(coverage(pm.toImage()), 0.0) << id;
  }
  // An unknown id still produces a pixmap the size of a real model icon.
  EXPECT_EQ(WidgetUtils::getModelIcon(2, 999, true).size(), WidgetUtils::getModelIcon(2, 1, true).size());
  // The first argument selects the size: 1 renders narrower than 2.
  EXPECT_LT(WidgetUtils::getModelIcon(1, 2, true).width(), WidgetUtils::getModelIcon(2, 2, true).width());
  // The boolean third argument changes the rendered pixels.
  EXPECT_NE(WidgetUtils::getModelIcon(2, 2, true).toImage(), WidgetUtils::getModelIcon(2, 2, false).toImage());
}

TEST(QvxWidget, LabelTextPositionVisibility) {
  QvxWidget w;
  w.setLabel("Motor 1");
  EXPECT_EQ(w.label(), "Motor 1");
  EXPECT_EQ(w.labelWidget()->text(), "Motor 1");
  // An int position is read back as 5 giving LabelBottom, while the out-of-range 99 falls back to
  // LabelTop.
  w.setLabelPos(5);
  EXPECT_EQ(w.labelPos(), QvxWidget::LabelBottom);
  w.setLabelPos(99);
  EXPECT_EQ(w.labelPos(), QvxWidget::LabelTop);
  // The widget is shown and events are processed so the layout assigns real geometry. Without
  // this, the top comparison below would compare unset rectangles.
  w.resize(200, 100);
  w.show();
  QApplication::processEvents();
  w.setLabelPos(QvxWidget::LabelBottom);
  QApplication::processEvents();
  // A label placed below the content has a larger top coordinate.
  EXPECT_GT(w.labelWidget()->geometry().top(), w.contentWidget()->geometry().top());
  w.setLabelVisible(false);
  EXPECT_FALSE(w.isLabelVisible());
  // isVisible() is only true when ancestors are shown too. Because w is shown, the result reflects
  // the label flag alone.
  EXPECT_FALSE(w.labelWidget()->isVisible());
  w.setLabelVisible(true);
  EXPECT_TRUE(w.labelWidget()->isVisible());
}

TEST(QvxWidget, ContentReplacementAndActionArea) {
  QvxWidget w;
  QPointer<QWidget> first = w.contentWidget();
  auto* mine = new QLabel("x");
  // Replacing the content deletes the previous content widget, which the QPointer observes as
  // null, and reparents the new widget to w.
  w.setContentWidget(mine);
  EXPECT_TRUE(first.isNull());
  EXPECT_EQ(w.contentWidget(), mine);
  EXPECT_EQ(mine->parentWidget(), &w);
  int actions = 0;
  QObject::connect(&w, &QvxWidget::actionAreaClicked, [&] { ++actions; });
  w.resize(200, 100);
  w.show();
  QApplication::processEvents();
  // The point 3 px in from the top-right corner lies in the action area. A release alone is enough
  // to trigger it, with no press needed.
  const QPoint corner(w.width() - 3, 3);
  QMouseEvent rel(QEvent::MouseButtonRelease, corner, w.mapToGlobal(corner), Qt::LeftButton, Qt::NoButton,
                  Qt::NoModifier);
  QApplication::sendEvent(&w, &rel);
  EXPECT_EQ(actions, 0);  // hidden action area
  w.setActionAreaVisible(true);
  // The same event object is sent again, so the only difference from the first send is the area's
  // visibility.
  QApplication::sendEvent(&w, &rel);
  EXPECT_EQ(actions, 1);
}

TEST(ClickableLabel, ClicksOnlyWhileEnabledAndPixmapFollows) {
  ClickableLabel l;
  QPixmap on(8, 8), off(8, 8);
  on.fill(Qt::blue);
  off.fill(Qt::gray);
  l.setPixmapEnabled(on);
  l.setPixmapDisabled(off);
  int n = 0;
  QObject::connect(&l, &ClickableLabel::clicked, [&] { ++n; });
  // The label must be shown, because click() refuses while it is hidden, as the last check proves.
  l.show();
  EXPECT_TRUE(l.click());
  l.setClickEnabled(false);
  EXPECT_FALSE(l.isClickEnabled());
  EXPECT_FALSE(l.click());
  // Pixmaps are compared through toImage() because QPixmap has no equality operator. Disabling
  // clicks swaps in the disabled pixmap, and re-enabling swaps back.
  EXPECT_EQ(l.pixmap(Qt::ReturnByValue).toImage(), off.toImage());
  l.setClickEnabled(true);
  EXPECT_EQ(l.pixmap(Qt::ReturnByValue).toImage(), on.toImage());
  l.setVisible(false);
  EXPECT_FALSE(l.click());
  // Only the first click() emitted clicked. Both refusals returned false without emitting.
  EXPECT_EQ(n, 1);
}

TEST(ClickableDynamicLabel, FontFitsTheSpace) {
  ClickableDynamicLabel l;
  l.setText("12.35");
  EXPECT_EQ(l.text(), "12.35");
  // fitPixelSize returns the pixel size at which the text fits the given box. The height of 80
  // bounds it from above, and the 60 px width forces a smaller size.
  const int wide = l.fitPixelSize("12.35", QSize(300, 80));
  const int narrow = l.fitPixelSize("12.35", QSize(60, 80));
  EXPECT_GT(wide, narrow);
  EXPECT_LE(wide, 80);
  QFont f = l.font();
  f.setPixelSize(narrow);
  // The narrow result is verified independently by measuring the text with QFontMetrics at that
  // size.
  EXPECT_LE(QFontMetrics(f).horizontalAdvance("12.35"), 60);
  // Text padded with spaces still fits at a positive size.
  EXPECT_GT(l.fitPixelSize(" INV ", QSize(200, 50)), 0);
  int n = 0;
  QObject::connect(&l, &ClickableDynamicLabel::clicked, [&] { ++n; });
  l.resize(100, 40);
  l.show();
  QApplication::processEvents();
  const QPoint c = l.rect().center();
  // The press carries LeftButton as held, and the release carries no buttons. This pair forms a
  // real click, which must emit clicked once.
  QMouseEvent press(QEvent::MouseButtonPress, c, l.mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent rel(QEvent::MouseButtonRelease, c, l.mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&l, &press);
  QApplication::sendEvent(&l, &rel);
  EXPECT_EQ(n, 1);
  // repaint() paints synchronously, and painting is where the fitted size gets stored for
  // fittedPixelSize() to read.
  l.repaint();
  EXPECT_GT(l.fittedPixelSize(), 0);
}

TEST(WidgetIcon, PathAndValidity) {
  WidgetIcon icon;
  // A new WidgetIcon has no path, so it reports no valid icon until setIconPath gets an existing
  // resource.
  EXPECT_FALSE(icon.hasValidIcon());
  icon.setIconPath(WidgetUtils::getUnitIconPath(30, 0, 0));
  EXPECT_EQ(icon.iconPath(), ":/IMAGES/images/units/rpm.svg");
  EXPECT_TRUE(icon.hasValidIcon());
  icon.setIconPath(":/IMAGES/images/units/max_caps.svg");
  EXPECT_TRUE(icon.hasValidIcon());
  icon.resize(40, 30);
  // grab() renders the widget offscreen without it being shown.
  const QImage img = icon.grab().toImage();
  EXPECT_FALSE(img.isNull());
}

}  // namespace

namespace {

TEST(WidgetStyles, FileDialogResponderAnswersStyledDialogs) {
  const QString dir = QString::fromStdString(t4kvrtest::tempDir());
  const QString target = QDir(dir).filePath("logbal.csv");
  QList<QPixmap> icons;
  // Six placeholder pixmaps are passed as the icon list that styleFileDialog takes.
  for (int i = 0; i < 6; ++i) icons << QPixmap(8, 8);
  // The responder is a static hook that answers exec() of styled dialogs instead of opening them.
  // It captures target by reference, so it is cleared at the end, before those locals go away.
  WidgetStyles::setFileDialogResponder([&](QFileDialog* d) {
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    d->selectFile(target);
    return int(QDialog::Accepted);
  });
  {
    QFileDialog d(nullptr, "Log file", dir, "*.csv");
    d.setAcceptMode(QFileDialog::AcceptSave);
    WidgetStyles::styleFileDialog(&d, false, QColor("#b2b2b2"), QColor("#2b2b2b"), QColor("#0074bc"),
                                  QColor("#f6f6f6"), QColor("#c6c6c6"), icons);
    // Styling must switch the dialog to the Qt widget dialog, because a native dialog could not be
    // answered by the responder.
    EXPECT_TRUE(d.testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    // The responder's selectFile is what selectedFiles() reports after exec.
    EXPECT_EQ(d.selectedFiles().value(0), target);
  }
  // Installing a new responder replaces the previous one. This one rejects, and it checks nothing
  // about the accept mode.
  WidgetStyles::setFileDialogResponder([](QFileDialog*) { return int(QDialog::Rejected); });
  {
    QFileDialog d(nullptr, "Restore", dir, "*.xml");
    d.setFileMode(QFileDialog::ExistingFile);
    WidgetStyles::styleFileDialog(&d, false, QColor(), QColor(), QColor(), QColor(), QColor(), icons);
    WidgetStyles::styleFileDialog(&d, false, QColor(), QColor(), QColor(), QColor(), QColor(), icons);  // twice: one answer
    EXPECT_EQ(d.exec(), QDialog::Rejected);
  }
  // An empty function clears the hook, and hasFileDialogResponder() reports false afterwards.
  WidgetStyles::setFileDialogResponder({});
  EXPECT_FALSE(WidgetStyles::hasFileDialogResponder());
}

}  // namespace
