/*
 * Gives a page a frameless body whose background fills itself, with background and text colours
 * from WidgetStyles.
 */
#include "plainpage.h"

#include "widgetstyles.h"

PlainPage::PlainPage(int kind, QWidget* parent) : QFrame(parent), m_kind(kind) {
  setFrameShape(QFrame::NoFrame);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, WidgetStyles::getBackgroundColor());
  pal.setColor(QPalette::WindowText, WidgetStyles::getOnBackgroundColor());
  setPalette(pal);
}

PlainPage::~PlainPage() = default;
