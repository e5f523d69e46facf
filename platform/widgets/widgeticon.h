#pragma once
// A small picture drawn from an SVG resource at whatever size the widget
// gets (unit icons beside values, state pictures), optionally tinted.
#include <QColor>
#include <QString>
#include <QWidget>

class WidgetIcon : public QWidget {
  Q_OBJECT
 public:
  explicit WidgetIcon(QWidget* parent = nullptr);
  WidgetIcon(const QString& path, QWidget* parent);

  void setIconPath(const QString& path);
  QString iconPath() const { return m_path; }
  // A valid colour tints the picture; an invalid one keeps its own colours.
  void setIconColor(const QColor& color);
  QColor iconColor() const { return m_color; }
  // Whether the path names a picture that can be drawn.
  bool hasValidIcon() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QString m_path;
  QColor m_color;
};
