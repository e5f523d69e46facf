#pragma once
// Start/Stop control of the homing of the balancing masses, with a state
// picture: idle, done, stopped or failed, running. Every press of the
// button emits clickStartStopSIGN(); the page decides what it means and
// sets the state.
#include <QWidget>

#include "qvxwidget.h"

class QvxButton;

class BalMassProc : public QWidget {
  Q_OBJECT
 public:
  // Any int is a valid value (callers pass what the device reports); the
  // widget treats those outside the list as idle.
  enum BalMassProcStatusE : int {
    BalMassProcIdle = 0,     // ready to start
    BalMassProcDone = 1,     // the last run ended well
    BalMassProcWaiting = 2,  // start sent, not yet running
    BalMassProcStopped = 3,  // the last run was stopped or ended with an error
    BalMassProcRunning = 4,
  };
  Q_ENUM(BalMassProcStatusE)

  explicit BalMassProc(QWidget* parent = nullptr);

  // Values outside the enumeration count as BalMassProcIdle.
  void setStatus(BalMassProcStatusE status);
  BalMassProcStatusE status() const { return m_status; }
  // Whether the button offers Stop (running or waiting) rather than Start.
  bool offersStop() const;
  QvxButton* button() const { return m_button; }
  QColor stateColor() const;

  QSize sizeHint() const override;

 signals:
  void clickStartStopSIGN();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyButton();
  QRectF pictureRect() const;

  QvxButton* m_button = nullptr;
  BalMassProcStatusE m_status = BalMassProcIdle;
};

class mwBalMassProc : public QvxWidget {
  Q_OBJECT
 public:
  explicit mwBalMassProc(QWidget* parent = nullptr);
  BalMassProc* balMassProc() const { return m_proc; }
  void setStatus(BalMassProc::BalMassProcStatusE status) { m_proc->setStatus(status); }

 signals:
  void clickStartStopSIGN();

 private:
  BalMassProc* m_proc = nullptr;
};
