#pragma once
// Base of every measurement widget of the dashboard forms: a content area
// with an optional caption label around it, and an optional "action area"
// (a small triangle in the top right corner that the operator touches to
// configure the widget; the dashboard decides whether it is shown).
#include <QFrame>
#include <QString>

class QGridLayout;
class QLabel;

class QvxWidget : public QFrame {
  Q_OBJECT
 public:
  // Where the caption sits around the content.
  enum LabelPosE {
    LabelTopLeft = 0,
    LabelTop = 1,        // centred above
    LabelTopRight = 2,
    LabelLeft = 3,
    LabelRight = 4,
    LabelBottom = 5,     // centred below (value widgets)
    LabelBottomLeft = 6,
    LabelBottomRight = 7,
  };

  explicit QvxWidget(QWidget* parent = nullptr);
  ~QvxWidget() override;

  // Caption text (shown as given; callers pass translated text).
  void setLabel(const QString& text);
  QString label() const;
  // Caption position (LabelPosE; other values count as LabelTop).
  void setLabelPos(int pos);
  int labelPos() const;
  void setLabelVisible(bool visible);
  bool isLabelVisible() const;
  QLabel* labelWidget() const { return m_label; }

  // The content the derived widget draws or holds. The widget is reparented
  // into the content area; a previous content widget is deleted.
  void setContentWidget(QWidget* content);
  QWidget* contentWidget() const { return m_content; }

  // Action area (configuration triangle).
  void setActionAreaVisible(bool visible);
  bool isActionAreaVisible() const { return m_actionArea; }

 signals:
  void actionAreaClicked();
  void labelClicked();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  QRect actionAreaRect() const;

 private:
  void relayout();

  QGridLayout* m_grid = nullptr;
  QLabel* m_label = nullptr;
  QWidget* m_content = nullptr;
  int m_labelPos = LabelTop;
  bool m_labelVisible = true;
  bool m_actionArea = false;
};
