/*
 * Builds a bar of three touchable icon fields (connection, mode, alarm), a stretch and a
 * right-aligned text label, and redraws a field's icon each time its state setter runs. Each
 * field's clicked signal is forwarded as one of the three request signals, and the setters store
 * the state that the getters return. beginBusy and endBusy form a pair. beginBusy saves the label
 * text and gives the connection field its busy look. endBusy puts back the saved text, including
 * any text set while busy, and redraws the connection icon from the stored connection state.
 */
#include "gustatusbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "clickablelabel.h"
#include "widgetstyles.h"
#include "widgetutils.h"

namespace {

// All three fields use this one icon size, so their icons line up; statusIcon passes it twice to
// the SVG renderer.
QSize fieldIconSize() { return QSize(WidgetStyles::rescaled(44), WidgetStyles::rescaled(40)); }

QPixmap statusIcon(const QString& path, const QColor& color) {
  const QSize s = fieldIconSize();
  return WidgetUtils::getPixmapFromSVG(path, s, color, true, s, 100);
}

}  // namespace

guStatusBar::guStatusBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("guStatusBar"));
  setFixedHeight(WidgetStyles::rescaled(64));
  setStyleSheet(QStringLiteral("QFrame#guStatusBar{background:%1;}").arg(WidgetStyles::getSecondaryColor().name()));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(WidgetStyles::rescaled(8), 0, WidgetStyles::rescaled(12), 0);
  l->setSpacing(WidgetStyles::rescaled(12));
  const int box = WidgetStyles::rescaled(72);
  // make adds each field to the layout in call order, so the fields run left to right as
  // connection, mode, alarm; the fixed box size keeps icon changes from shifting the layout.
  auto make = [&](const char* name) {
    auto* f = new ClickableLabel(this);
    f->setObjectName(QString::fromLatin1(name));
    f->setFixedSize(box, WidgetStyles::rescaled(62));
    l->addWidget(f);
    return f;
  };
  m_connField = make("statusConnection");
  m_modeField = make("statusMode");
  m_alarmField = make("statusAlarm");
  m_bottom = new QLabel(this);
  m_bottom->setObjectName(QStringLiteral("statusBottom"));
  QFont f = WidgetStyles::defaultFont(QString());
  f.setPixelSize(WidgetStyles::rescaled(18));
  m_bottom->setFont(f);
  m_bottom->setStyleSheet(QStringLiteral("color:white;background:transparent;"));
  // The stretch pushes the text label to the right end of the bar.
  l->addStretch(1);
  l->addWidget(m_bottom);
  connect(m_connField, &ClickableLabel::clicked, this, &guStatusBar::ConnectRequest);
  connect(m_modeField, &ClickableLabel::clicked, this, &guStatusBar::ModeSetRequest);
  connect(m_alarmField, &ClickableLabel::clicked, this, &guStatusBar::AlarmViewRequest);
  // Running the setters here gives each field its icon before any state arrives: disconnected, no
  // mode and offline alarm, the last two not clickable.
  updateConnectionStatus(false);
  updateModeStatus(ModeNone);
  updateAlarmStatus(AlarmOffline);
}

void guStatusBar::updateConnectionStatus(bool connected) {
  m_connected = connected;
  m_connField->setPixmapEnabled(statusIcon(connected ? QStringLiteral(":/IMAGES/images/status/connected.svg")
                                                     : QStringLiteral(":/IMAGES/images/status/disconnected.svg"),
                                           connected ? QColor(Qt::white)
                                                     : WidgetStyles::paletteColor(WidgetStyles::PaletteBlueLight)));
  m_connField->setToolTip(connected ? QStringLiteral("connected") : QStringLiteral("not connected"));
}

void guStatusBar::updateModeStatus(int state) {
  // Any value but the two known modes, e.g. -1 or 5, falls back to ModeNone, which shows the
  // unknown icon in light blue and turns clicks off.
  if (state != ModeAutomatic && state != ModeManual) state = ModeNone;
  m_mode = state;
  // Clearing the caller's picture keeps modePixmap empty whenever a numbered state is shown.
  m_modePixmap = QPixmap();
  QString path = QStringLiteral(":/IMAGES/images/status/mode_unknown.svg");
  if (state == ModeAutomatic) path = QStringLiteral(":/IMAGES/images/menu/auto.svg");
  else if (state == ModeManual) path = QStringLiteral(":/IMAGES/images/menu/man.svg");
  m_modeField->setPixmapEnabled(
      statusIcon(path, state == ModeNone ? WidgetStyles::paletteColor(WidgetStyles::PaletteBlueLight) : QColor(Qt::white)));
  m_modeField->setClickEnabled(state != ModeNone);
}

void guStatusBar::updateModeStatus(const QPixmap& pixmap, bool enabled) {
  // -1 marks that a caller's picture, not a ModeStatusE state, is shown.
  m_mode = -1;
  m_modePixmap = pixmap;
  m_modeField->setPixmapEnabled(pixmap);
  m_modeField->setClickEnabled(enabled);
}

void guStatusBar::updateAlarmStatus(int state) {
  // Out-of-range states, e.g. 7 or -1, become AlarmOffline: a light blue bell that cannot be
  // clicked.
  if (state < AlarmNone || state > AlarmOffline) state = AlarmOffline;
  m_alarm = state;
  QColor c = WidgetStyles::paletteColor(WidgetStyles::PaletteBlueLight);
  if (state == AlarmNone) c = QColor(Qt::white);
  else if (state == AlarmActive) c = WidgetStyles::getAlarmColor();
  else if (state == AlarmWarning) c = WidgetStyles::getWarningColor();
  QPixmap pm = statusIcon(QStringLiteral(":/IMAGES/images/status/alarm.svg"), c);
  if (state == AlarmActive || state == AlarmWarning) {
    // A white disc behind the bell keeps red and orange readable on the bar.
    QPixmap back(pm.size());
    back.fill(Qt::transparent);
    QPainter p(&back);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    // The disc is as wide as the shorter side and centred; for a 44 by 40 pixmap d is 40 and the
    // disc starts at (2, 0).
    const int d = qMin(pm.width(), pm.height());
    p.drawEllipse(QRect((pm.width() - d) / 2, (pm.height() - d) / 2, d, d));
    // The bell is drawn after the disc so that it sits on top of it.
    p.drawPixmap(0, 0, pm);
    p.end();
    pm = back;
  }
  m_alarmField->setPixmapEnabled(pm);
  m_alarmField->setClickEnabled(state != AlarmOffline);
}

void guStatusBar::updateBottomLabel(const QString& text) {
  m_bottomText = text;
  // While busy the label keeps the busy text; the new text is only stored, and endBusy shows it.
  if (!m_busy) m_bottom->setText(text);
}

QString guStatusBar::bottomLabel() const { return m_bottomText; }

void guStatusBar::beginBusy(const QString& text) {
  // Only the first of several nested calls saves the label text, so a second beginBusy cannot save
  // the busy text as the text to restore.
  if (!m_busy) m_bottomText = m_bottom->text();
  m_busy = true;
  m_bottom->setText(text);
  m_connField->setPixmapEnabled(statusIcon(QStringLiteral(":/IMAGES/images/status/connected.svg"),
                                           WidgetStyles::paletteColor(WidgetStyles::PaletteYellow)));
  m_connField->setClickEnabled(false);
  // repaint paints at once, unlike update, because the caller blocks the event loop next and a
  // queued paint would not run.
  if (isVisible()) repaint();
}

void guStatusBar::endBusy() {
  // With no matching beginBusy this does nothing, so an extra call neither enables the connection
  // field nor resets the text.
  if (!m_busy) return;
  m_busy = false;
  m_bottom->setText(m_bottomText);
  m_connField->setClickEnabled(true);
  // Redraws the connection icon from the connection state that was stored before or during the
  // busy time.
  updateConnectionStatus(m_connected);
}
