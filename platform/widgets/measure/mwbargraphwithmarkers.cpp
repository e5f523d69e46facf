/*
 * Wraps a BargraphWithMarkers as the content of a QvxWidget.
 */
#include "mwbargraphwithmarkers.h"

mwBargraphWithMarkers::mwBargraphWithMarkers(QWidget* parent) : QvxWidget(parent) {
  m_bar = new BargraphWithMarkers;
  m_bar->setObjectName(QStringLiteral("Bargraph"));
  setContentWidget(m_bar);
}
