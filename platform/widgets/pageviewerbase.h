#pragma once
// Host of a dashboard form: loads a Qt Designer .ui file into a scroll area.
// While the form loads, every widget class the form names is first offered
// to the virtual createWidget, so that derived viewers build our own
// measurement widgets for their class names; the standard Qt classes are
// built by the form loader itself.
//
// Forms place their widgets at fixed positions. The viewer keeps each
// top-level form widget's design geometry and scales it: by the
// user-interface scale when resizing is off (the form keeps its size and
// scrolls), or to the viewer's size when resizing is on.
#include <QHash>
#include <QPointer>
#include <QRect>
#include <QScrollArea>
#include <QSize>
#include <QString>

class PageViewerBase : public QScrollArea {
  Q_OBJECT
 public:
  explicit PageViewerBase(QWidget* parent = nullptr);
  ~PageViewerBase() override;

  // Widget factory asked for every class a form names while loadPage runs;
  // null lets the form loader build the class itself (standard Qt widgets).
  virtual QWidget* createWidget(const QString& className, QWidget* parent);
  // Human description, text id and default geometry of one of our widget
  // classes (used when forms are edited; empty/invalid for other names).
  virtual QString getQvxWidgetDescriptionStrBase(const QString& className);
  virtual QString getQvxWidgetDescriptionStrIdBase(const QString& className);
  virtual QRect getQvxWidgetDefaultGeometryBase(const QString& className);

  // Replaces the shown form by the one in file. False (and an empty viewer)
  // when the file cannot be read or is not a form.
  bool loadPage(const QString& file);
  // Destroys the shown form at once.
  void clearPage();
  // The loaded form (null when none).
  QWidget* pageForm() const { return m_form; }
  QString loadedFile() const { return m_file; }
  QString lastError() const { return m_error; }

  // Shows or hides the action areas of the form's measurement widgets.
  void enablePageWidgetsActionArea(bool enable);
  bool isPageWidgetsActionAreaEnabled() const { return m_actionArea; }

  // enable true: the form follows the viewer's size. false: the form keeps
  // its design size scaled by rescalePercent, and the viewer scrolls.
  void setPageResizeEnable(bool enable, int rescalePercent);
  bool isPageResizeEnabled() const { return m_resizeEnabled; }
  int pageRescalePercent() const { return m_rescalePercent; }

  // Records a new geometry of the named form widget (in the coordinates the
  // widget has now) so that later rescaling keeps it, and applies it.
  void updateWidgetGeometry(const QString& objectName, const QRect& rect);
  // Design geometry of a form widget (invalid when unknown).
  QRect designGeometry(const QString& objectName) const;
  QSize designSize() const { return m_designSize; }

 signals:
  // After a form was loaded, and after the shown form was destroyed.
  void pageLoaded();
  void pageCleared();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void applyScale();
  double scaleX() const;
  double scaleY() const;

  QPointer<QWidget> m_form;
  QString m_file;
  QString m_error;
  QSize m_designSize;
  QHash<QString, QRect> m_design;  // objectName -> design geometry
  QHash<QString, QPointer<QWidget>> m_widgets;
  bool m_resizeEnabled = false;
  int m_rescalePercent = 100;
  bool m_actionArea = true;
};
