/*
 * Builds a ProgressWatch's record by filtering the events of a progress dialog, its bar and its
 * label, and by listening to the bar's valueChanged. A show starts a new run and a hide closes it.
 * Values taken while a run is open go into that run. A value taken while the dialog is hidden
 * waits in pending_ and moves to unseen_ unless the next show brings it up. Paints are logged
 * twice: in paints_ for readers on the GUI thread, and in painted_, under a mutex with a condition
 * variable, so other threads can block in waitPainted.
 */
#include "progress_watch.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QProgressDialog>
#include <chrono>

#include "testenv.h"

namespace progresstest {

namespace {
// Shows and hides of every watched dialog, counted.
int g_events = 0;
}  // namespace

ProgressWatch::ProgressWatch(QProgressDialog* dialog) : dialog_(dialog) {
  if (dialog == nullptr) return;
  bar_ = dialog->findChild<QProgressBar*>();
  label_ = dialog->findChild<QLabel*>();
  dialog->installEventFilter(this);
  if (label_ != nullptr) label_->installEventFilter(this);
  if (bar_ != nullptr) {
    bar_->installEventFilter(this);
    connect(bar_, &QProgressBar::valueChanged, this, [this](int v) { valueTaken(v); });
  }
  shown_ = dialog->isVisible();
  // A dialog already on screen starts a run at once, and that run keeps shownAt at 0.
  if (shown_) runs_ << ProgressRun();
}

ProgressWatch::~ProgressWatch() {
  // Once the dialog is gone, the QPointer is null and its bar and label went with it, so no filter
  // is removed.
  if (dialog_ != nullptr) dialog_->removeEventFilter(this);
  if (dialog_ != nullptr && bar_ != nullptr) bar_->removeEventFilter(this);
  if (dialog_ != nullptr && label_ != nullptr) label_->removeEventFilter(this);
}

QList<int> ProgressWatch::unseenValues() const {
  QList<int> out = unseen_;
  if (pending_ >= 0) out << pending_;
  return out;
}

QList<ProgressRun> ProgressWatch::runsLabelled(const QString& prefix) const {
  QList<ProgressRun> out;
  for (const ProgressRun& r : runs_) {
    // A run with no labels never matches. For prefix "Load", labels ["Loading", "Loaded"] match,
    // but ["Loading", "Saving"] do not.
    bool all = !r.labels.isEmpty();
    for (const QString& l : r.labels) all = all && l.startsWith(prefix);
    if (all) out << r;
  }
  return out;
}

std::string ProgressWatch::describe() const {
  QString s;
  for (const ProgressRun& r : runs_) {
    QStringList values, painted;
    for (int v : r.values) values << QString::number(v);
    for (int v : r.paintedValues) painted << QString::number(v);
    s += QStringLiteral("run [%1] values %2 painted %3%4\n")
             .arg(r.labels.join(QStringLiteral(" | ")), values.join(QLatin1Char(',')), painted.join(QLatin1Char(',')),
                  r.hidden ? QString() : QStringLiteral(" (still shown)"));
  }
  if (!unseenValues().isEmpty()) {
    QStringList values;
    for (int v : unseenValues()) values << QString::number(v);
    s += QStringLiteral("unseen values %1\n").arg(values.join(QLatin1Char(',')));
  }
  return s.toStdString();
}

bool ProgressWatch::waitPainted(const PaintMatch& match, int ms) const {
  std::unique_lock<std::mutex> lock(paintedLock_);
  std::size_t looked = 0;
  auto found = [&] {
    // looked is kept across wake-ups, so each check scans only the paints added since the previous
    // check.
    for (; looked < static_cast<std::size_t>(painted_.size()); ++looked)
      if (match(painted_[static_cast<int>(looked)].first, painted_[static_cast<int>(looked)].second)) return true;
    return false;
  };
  return paintedChanged_.wait_for(lock, std::chrono::milliseconds(t4kvrtest::scaledWaitMs(ms)), found);
}

bool ProgressWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched == dialog_.data()) {
    if (event->type() == QEvent::Show && !shown_) {
      shown_ = true;
      runs_ << ProgressRun();
      runs_.last().shownAt = ++g_events;
      // The pending value is dropped rather than marked unseen: if the bar still holds it, the
      // next lines record it as the value the run came up with.
      pending_ = -1;
      labelSeen();
      // The value it comes up with.
      if (bar_ != nullptr && bar_->value() >= dialog_->minimum()) runs_.last().values << bar_->value();
    } else if (event->type() == QEvent::Hide && shown_) {
      shown_ = false;
      runs_.last().hidden = true;
      runs_.last().hiddenAt = ++g_events;
    }
  } else if ((watched == bar_ || watched == label_) && event->type() == QEvent::Paint && shown_) {
    labelSeen();
    // Only paints of the bar add to paintedValues, while paints of either widget go to both paint
    // lists below.
    if (watched == bar_) runs_.last().paintedValues << bar_->value();
    paints_ << Paint{dialog_->labelText(), bar_ != nullptr ? bar_->value() : -1, tag_ ? tag_() : QString()};
    std::lock_guard<std::mutex> lock(paintedLock_);
    painted_ << qMakePair(dialog_->labelText(), bar_ != nullptr ? bar_->value() : -1);
    paintedChanged_.notify_all();
  }
  // Returning false lets every event reach the dialog unchanged.
  return false;
}

void ProgressWatch::valueTaken(int value) {
  if (dialog_ == nullptr) return;
  // A value taken while hidden is seen only when the dialog comes up with it.
  if (pending_ >= 0) unseen_ << pending_;
  pending_ = -1;
  // A reset takes the value below the minimum: no progress.
  if (value < dialog_->minimum()) return;
  if (!shown_ || !dialog_->isVisible()) {
    if (value > dialog_->minimum()) pending_ = value;
    return;
  }
  labelSeen();
  runs_.last().values << value;
}

void ProgressWatch::labelSeen() {
  if (dialog_ == nullptr || runs_.isEmpty()) return;
  QStringList& labels = runs_.last().labels;
  const QString label = dialog_->labelText();
  // A label repeated in a row is kept once: labels seen as A, A, B, A give A, B, A.
  if (labels.isEmpty() || labels.last() != label) labels << label;
}

}  // namespace progresstest
