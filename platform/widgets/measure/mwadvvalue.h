#pragma once
// The value widget of the dashboards: a measured value as large text with
// its unit icon on a face whose colour tells the value's state, and an
// optional function button beside it (e.g. a keyboard to edit the value).
#include <QString>
#include <QWidget>

#include "qvxwidget.h"

class ClickableDynamicLabel;
class QToolButton;
class WidgetIcon;

class AdvValue : public QWidget {
  Q_OBJECT
 public:
  // State of the shown value: the face colour follows it.
  // Any int is a valid value; one outside the list shows as none.
  enum AdvValStatusValueE : int {
    AdvValStatusNone = 0,     // nothing measured: neutral grey face
    AdvValStatusOk = 1,       // good: green
    AdvValStatusWarning = 2,  // warning: orange
    AdvValStatusAlarm = 3,    // beyond a limit: red
    AdvValStatusInvalid = 4,  // invalid or failed measurement: dark red
  };
  Q_ENUM(AdvValStatusValueE)

  explicit AdvValue(QWidget* parent = nullptr);

  // Values outside 0..4 count as AdvValStatusNone.
  void setStatusValue(AdvValStatusValueE state);
  AdvValStatusValueE statusValue() const { return m_state; }
  QColor statusColor() const;

  ClickableDynamicLabel* valueLabel() const { return m_value; }
  WidgetIcon* unitIcon() const { return m_unit; }
  QString valueText() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyColors();

  ClickableDynamicLabel* m_value = nullptr;
  WidgetIcon* m_unit = nullptr;
  AdvValStatusValueE m_state = AdvValStatusNone;
};

class mwAdvValue : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwAdvValue(QWidget* parent = nullptr);

  AdvValue* advValue() const { return m_adv; }
  // The function button (its clicked() is what pages connect).
  QToolButton* functBtn() const { return m_funct; }

  void setFunctBtnVisible(bool visible);
  bool isFunctBtnVisible() const { return m_functVisible; }
  // Picture of the function button, an SVG resource path.
  void setFunctBtnPixmap(const QString& path);
  QString functBtnPixmapPath() const { return m_functPath; }
  // Whether the function button (and a touch on the value) can be used.
  void setPushEnabled(bool enabled);
  bool isPushEnabled() const { return m_pushEnabled; }
  // Unit icon of the value, an SVG resource path.
  inline void setUnitIcon(QString path);

 private:
  void refreshFunctIcon();

  AdvValue* m_adv = nullptr;
  QToolButton* m_funct = nullptr;
  QString m_functPath;
  bool m_functVisible = false;
  bool m_pushEnabled = true;
};

#include "widgeticon.h"

inline void mwAdvValue::setUnitIcon(QString path) { m_adv->unitIcon()->setIconPath(path); }
