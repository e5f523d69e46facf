#pragma once
// The program's main window: holds the page container (header, pages and
// status bar) and is the Qt parent of the pages built at start-up.
#include <QRect>
#include <QWidget>

class guPlainPagesContainer;

class guMainStack : public QWidget {
  Q_OBJECT
 public:
  explicit guMainStack(QWidget* parent = nullptr);
  ~guMainStack() override;

  guPlainPagesContainer* pagesContainer() const { return m_container; }

  // Window geometry to restore (for example the one the settings keep).
  void setStoredGeometry(const QRect& geometry);
  QRect storedGeometry() const { return m_stored; }
  // Places the window at the stored geometry, kept on the screen; without
  // one, 800 x 480 centred on the primary screen.
  void setLastPosition();

 signals:
  // The window was moved or resized (the owner may store the geometry).
  void geometryChanged(const QRect& geometry);

 protected:
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  guPlainPagesContainer* m_container = nullptr;
  QRect m_stored;
};
