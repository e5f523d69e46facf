// Gallery scenes of message boxes with long texts over the tool's 800x480
// window, as the update's error boxes are: one that grows to its text, one
// whose text scrolls above its button.
#include <QPalette>
#include <QStringList>

#include "gallery.h"
#include "qvxmessagebox.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

const char* const kCopyFolder = "C:\\Users\\operator\\AppData\\Local\\t4kvr\\update\\tcalibcopy\\dev_3132333435363738";

// The box is a window of its own: here it is drawn on the tool's window (at
// the screen's corner, so that the box's place over it is its place in it).
QWidget* boxOverWindow(const QString& text) {
  auto* scene = new QWidget;
  scene->setWindowFlags(Qt::FramelessWindowHint);
  scene->setGeometry(0, 0, 800, 480);
  QPalette palette = scene->palette();
  palette.setColor(QPalette::Window, WidgetStyles::getBackgroundColor());
  scene->setPalette(palette);
  scene->setAutoFillBackground(true);
  scene->show();
  auto* box = new QvxMessageBox(QvxMessageBox::Error, 2, scene);
  box->setParent(scene, Qt::Widget);
  box->setBoxTitleColor(WidgetStyles::getAlarmColor());
  box->setBoxText(text);
  box->setBoxCode(QStringLiteral("14"));
  box->show();
  return scene;
}

QString joined(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

}  // namespace

GALLERY_SCENE(msglongtext, "msgbox_long_text_over_window", [] {
  return boxOverWindow(joined({WidgetUtils::trId(QStringLiteral("ST_CALIBRATION_FOLDER_NOT_TAKEN")),
                               WidgetUtils::trId(QStringLiteral("ST_CALIBRATION_PUT_DIFFERS")),
                               QString::fromLatin1(kCopyFolder)}));
});

GALLERY_SCENE(msgscrolled, "msgbox_scrolling_text_over_window", [] {
  QStringList lines{WidgetUtils::trId(QStringLiteral("ST_CALIBRATION_FOLDER_NOT_TAKEN")),
                    WidgetUtils::trId(QStringLiteral("ST_DRIVE_C_NOT_TAKEN")),
                    WidgetUtils::trId(QStringLiteral("ST_CALIBRATION_LISTING_NOT_READ"))};
  for (int i = 0; i < 15; ++i)
    lines << QStringLiteral("%1_%2").arg(QString::fromLatin1(kCopyFolder)).arg(i, 2, 10, QLatin1Char('0'));
  return boxOverWindow(joined(lines));
});
