/*
 * Wraps a Histogram in a form widget and lays a configuration tool button over it, in the same
 * grid cell, pinned to the top right. The button stays hidden until setConfigurationBtn gives it a
 * picture. Its background follows the checked flag, and every change restyles it. Its clicks are
 * passed on as clickCnfgBtnSIGN.
 */
#include "mwhistogram.h"

#include <QGridLayout>
#include <QToolButton>

#include "measurestyle.h"
#include "widgetstyles.h"

mwHistogram::mwHistogram(QWidget* parent) : QvxWidget(parent) {
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 0, 0);
  m_histo = new Histogram(content);
  m_histo->setObjectName(QStringLiteral("Histogram"));
  m_cnfg = new QToolButton(content);
  m_cnfg->setObjectName(QStringLiteral("CnfgBtn"));
  m_cnfg->setFocusPolicy(Qt::NoFocus);
  m_cnfg->setVisible(false);
  grid->addWidget(m_histo, 0, 0);
  // Same cell (0, 0) as the histogram, so the button floats over the plot instead of taking a
  // column of its own.
  grid->addWidget(m_cnfg, 0, 0, Qt::AlignTop | Qt::AlignRight);
  setContentWidget(content);
  styleButton();
  connect(m_cnfg, &QToolButton::clicked, this, &mwHistogram::clickCnfgBtnSIGN);
}

void mwHistogram::setConfigurationBtn(const QPixmap& pixmap, bool checked) {
  m_cnfgChecked = checked;
  // Size in device-independent pixels: a 48x48 pixmap at ratio 2 gives 24x24. A null pixmap falls
  // back to the touch icon size.
  QSize sz = pixmap.isNull() ? WidgetStyles::getIconSizeForTouch() : pixmap.size() / pixmap.devicePixelRatio();
  m_cnfg->setIcon(QIcon(pixmap));
  m_cnfg->setIconSize(sz);
  m_cnfg->setFixedSize(sz + QSize(12, 12));
  m_cnfg->setVisible(true);
  // Raised so that it is drawn above the histogram sharing its cell.
  m_cnfg->raise();
  styleButton();
}

void mwHistogram::styleButton() {
  // The pressed face is the same colour, 25% darker.
  QColor face = m_cnfgChecked ? MeasureStyle::primary() : WidgetStyles::getSecondaryColor();
  m_cnfg->setStyleSheet(QStringLiteral("QToolButton{background:%1;border:none;border-radius:6px;margin:4px;}"
                                       "QToolButton:pressed{background:%2;}")
                            .arg(face.name(), face.darker(125).name()));
}
