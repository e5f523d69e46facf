#pragma once
// The application's event filter: re-translates widgets that name text ids
// when the language or such a property changes, and keeps table views from
// taking the keyboard focus (the touch panel has no keyboard; a focus frame
// on a list would only be noise). It never swallows an event.
#include <QObject>

class QEvent;
class guLanguageTool;

class appEventFilter : public QObject {
  Q_OBJECT

 public:
  appEventFilter();
  bool eventFilter(QObject* watched, QEvent* event) override;

  guLanguageTool* languageTool() const { return m_languageTool; }

  // The one filter of the process, made and installed on the application
  // object at its first call; later calls return the same filter.
  static appEventFilter* installOnApplication();

 private:
  guLanguageTool* m_languageTool = nullptr;
};
