#pragma once
// Status bar at the bottom of the page container: connection state, device
// mode and alarm state (each a field the operator touches to connect, open
// the mode selection or view the alarm), and a text (the user level).
#include <QFrame>
#include <QPixmap>

#include "clickablelabel.h"
class QLabel;

class guStatusBar : public QFrame {
  Q_OBJECT
 public:
  enum ModeStatusE { ModeAutomatic = 0, ModeManual = 1, ModeNone = 2 };
  enum AlarmStatusE { AlarmNone = 0, AlarmActive = 1, AlarmWarning = 2, AlarmOffline = 3 };

  explicit guStatusBar(QWidget* parent = nullptr);

  void updateConnectionStatus(bool connected);
  // Mode by state (ModeStatusE); other values count as ModeNone.
  void updateModeStatus(int state);
  // Mode as a picture drawn by the caller; enabled makes the field touchable.
  void updateModeStatus(const QPixmap& pixmap, bool enabled);
  // AlarmStatusE; other values count as AlarmOffline.
  void updateAlarmStatus(int state);
  void updateBottomLabel(const QString& text);
  // While a long operation blocks the program (a connection attempt): the
  // connection field turns to its working look, the text shows `text`, the
  // connection field takes no touch, and the bar is painted at once (the
  // caller blocks the event loop next). endBusy() brings back what was there.
  void beginBusy(const QString& text);
  void endBusy();
  bool isBusy() const { return m_busy; }

  bool connectionStatus() const { return m_connected; }
  int modeStatus() const { return m_mode; }  // -1 while a picture is shown
  QPixmap modePixmap() const { return m_modePixmap; }
  int alarmStatus() const { return m_alarm; }
  QString bottomLabel() const;

  ClickableLabel* connectionField() const { return m_connField; }
  ClickableLabel* modeField() const { return m_modeField; }
  ClickableLabel* alarmField() const { return m_alarmField; }

 signals:
  void ConnectRequest();
  void ModeSetRequest();
  void AlarmViewRequest();

 private:
  ClickableLabel* m_connField = nullptr;
  ClickableLabel* m_modeField = nullptr;
  ClickableLabel* m_alarmField = nullptr;
  QLabel* m_bottom = nullptr;
  bool m_connected = false;
  int m_mode = ModeNone;
  int m_alarm = AlarmOffline;
  QPixmap m_modePixmap;
  bool m_busy = false;
  QString m_bottomText;  // the text behind the busy text
};
