/*
 * Builds a fixed-height bar that lays push buttons out left to right in one horizontal layout,
 * with scaled margins and spacing. Each added button is styled from the style colours, kept in
 * m_buttons in the order it was added, and named after its text id, so that button(index) finds it
 * by position and a language change can relabel it by translating that id again. Spacing and
 * stretches go into the same layout as the buttons, so the order of the add calls is the order on
 * screen.
 */
#include "buttonbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>

#include "widgetstyles.h"
#include "widgetutils.h"

ButtonBar::ButtonBar(QWidget* parent, int height) : QFrame(parent) {
  setObjectName(QStringLiteral("ButtonBar"));
  // height is a design value; rescaled() turns it into pixels, so the default of 81 follows the
  // user-interface scale.
  setFixedHeight(WidgetStyles::rescaled(height));
  // The #ButtonBar selector keeps the background and top border on the bar itself instead of
  // passing them down to its child widgets.
  setStyleSheet(QStringLiteral("QFrame#ButtonBar{background:%1;border-top:1px solid %2;}")
                    .arg(WidgetStyles::getBackgroundColor().name(), WidgetStyles::getSeparatorColor().name()));
  m_layout = new QHBoxLayout(this);
  const int m = WidgetStyles::rescaled(10);
  m_layout->setContentsMargins(m, m, m, m);
  m_layout->setSpacing(m);
}

QPushButton* ButtonBar::addButton(const QString& textId, int width, int kind, const QColor& background,
                                  const QColor& text) {
  auto* b = new QPushButton(WidgetUtils::trId(textId), this);
  // The object name keeps the untranslated id; changeEvent relies on it to relabel the button.
  b->setObjectName(textId);
  b->setFocusPolicy(Qt::NoFocus);
  // Only kind 1 makes the button checkable; any other value gives a plain push button.
  b->setCheckable(kind == 1);
  // The minimum is the smaller of the design width and 120, so a design width of 250 may shrink to
  // 120 but never grow past 250 (both scaled).
  b->setMinimumWidth(qMin(WidgetStyles::rescaled(width), WidgetStyles::rescaled(120)));
  b->setMaximumWidth(WidgetStyles::rescaled(width));
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  const QColor bg = background.isValid() ? background : WidgetStyles::getPrimaryColor();
  const QColor fg = text.isValid() ? text : WidgetStyles::getOnPrimaryColor();
  // The arguments fill in order: %1 and %2 colours, %3 radius, %4 font size, %5 side padding, %6
  // pressed or checked background, %7 and %8 disabled colours.
  b->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:%3px;font-size:%4px;"
                                  "padding:0px %5px;}"
                                  "QPushButton:pressed,QPushButton:checked{background:%6;}"
                                  "QPushButton:disabled{background:%7;color:%8;}")
                       .arg(bg.name(), fg.name())
                       .arg(WidgetStyles::rescaled(4))
                       .arg(WidgetStyles::rescaled(17))
                       .arg(WidgetStyles::rescaled(10))
                       .arg(WidgetStyles::getSecondaryColor().name(), WidgetStyles::paletteName(WidgetStyles::PaletteGrey4),
                            WidgetStyles::paletteName(WidgetStyles::PaletteGrey6)));
  m_layout->addWidget(b);
  m_buttons.append(b);
  return b;
}

void ButtonBar::addSeparator() {
  // Air between two buttons (with a stretch between two separators the
  // buttons spread over the bar).
  m_layout->addSpacing(WidgetStyles::rescaled(4));
}

void ButtonBar::addStretch(int stretch) { m_layout->addStretch(stretch); }

// An index outside 0..count-1 gives nullptr.
QPushButton* ButtonBar::button(int index) const { return index >= 0 && index < m_buttons.size() ? m_buttons.at(index) : nullptr; }

void ButtonBar::changeEvent(QEvent* e) {
  // Every button is relabelled from its object name, and the event still goes on to QFrame.
  if (e->type() == QEvent::LanguageChange)
    for (QPushButton* b : m_buttons) b->setText(WidgetUtils::trId(b->objectName()));
  QFrame::changeEvent(e);
}
