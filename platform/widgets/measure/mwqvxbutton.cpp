/*
 * Hosts a QvxButton in a form widget and re-emits its clicks as a clicked() without the checked
 * argument.
 */
#include "mwqvxbutton.h"

mwQvxButton::mwQvxButton(QWidget* parent) : QvxWidget(parent) {
  m_button = new QvxButton;
  m_button->setObjectName(QStringLiteral("Button"));
  setContentWidget(m_button);
  connect(m_button, &QAbstractButton::clicked, this, [this] { emit clicked(); });
}
