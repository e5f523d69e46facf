#pragma once
// Colours and fonts shared by the measurement widgets. Every colour comes
// from the program's palette (through WidgetStyles), so that the dashboards
// look like the rest of the tool; the widgets never invent colours of their
// own.
#include <QColor>
#include <QFont>

class QPainter;
class QRectF;

namespace MeasureStyle {

// The state numbers that the dashboards pass to the value widgets and
// bargraphs: 0 no measurement, 1 good, 2 warning, 3 alarm, 4 invalid.
QColor statusColor(int state);
// Text colour that reads well on statusColor(state).
QColor statusTextColor(int state);

QColor primary();        // accent of active controls
QColor onPrimary();      // text on primary surfaces
QColor start();          // start actions
QColor stop();           // stop actions
QColor alarm();
QColor warning();
QColor good();           // "#008D36", the palette's green
QColor panel();          // light background of a widget face
QColor track();          // empty part of bars and gauges
QColor frame();          // thin outlines
QColor text();           // dark text on light faces
QColor textDim();        // secondary text (scales, captions)
QColor disabled();       // faces of controls that cannot be used

// Font of the given pixel size in the program's default family; bold for
// figures an operator must read from a distance.
QFont font(int pixelSize, bool bold = false);

// Draws a rounded face with a thin outline, the common background of the
// measurement widgets.
void drawFace(QPainter& p, const QRectF& r, const QColor& fill, double radius = 6.0);

}  // namespace MeasureStyle

namespace MeasureStyle {
// A curved arrow around the centre of r: sign +1 clockwise, -1
// counter-clockwise; 0 draws a stop square.
void drawRotation(QPainter& p, const QRectF& r, int sign, const QColor& color);
}  // namespace MeasureStyle
