#pragma once
// A large two-face touch button. It shows its "on" face (on text, on colour)
// while it offers its action: status 0 and push enabled. It shows its "off"
// face when its status is 1 (the action is engaged, e.g. a running cycle
// that the next press stops) or when pushes are disabled. A disabled button
// emits nothing.
#include <QAbstractButton>
#include <QColor>
#include <QString>

class QvxButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit QvxButton(QWidget* parent = nullptr);

  void setOnText(const QString& text);
  void setOffText(const QString& text);
  void setOnColor(const QColor& color);
  void setOffColor(const QColor& color);
  void setFontColor(const QColor& color);
  void setFrameThickness(int pixels);
  void setFontPixelSize(int pixels);
  void setStatus(int status);  // 0 or 1; other values count as 1
  void setPushEnabled(bool enabled);

  QString onText() const { return m_onText; }
  QString offText() const { return m_offText; }
  QColor onColor() const { return m_onColor; }
  QColor offColor() const { return m_offColor; }
  QColor fontColor() const { return m_fontColor; }
  int frameThickness() const { return m_frame; }
  int fontPixelSize() const { return m_fontPx; }
  int status() const { return m_status; }
  bool isPushEnabled() const { return m_pushEnabled; }
  // What the operator sees now.
  bool showsOnFace() const { return m_status == 0 && m_pushEnabled; }
  QString shownText() const { return showsOnFace() ? m_onText : m_offText; }
  QColor shownColor() const { return showsOnFace() ? m_onColor : m_offColor; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString m_onText;
  QString m_offText;
  QColor m_onColor;
  QColor m_offColor;
  QColor m_fontColor;
  int m_frame = 2;
  int m_fontPx = 0;  // 0: fit to the button's height
  int m_status = 0;
  bool m_pushEnabled = true;
};
