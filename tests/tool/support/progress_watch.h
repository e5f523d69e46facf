#pragma once
// Watches a progress dialog as the operator sees it: every time it is shown
// and hidden, every paint of its bar, and every value it takes, with the
// label it had then and whether it was on the screen.
//
//   ProgressWatch watch(director.progressDialog);
//   ... the operation ...
//   ASSERT_EQ(watch.runs().size(), 1);
//   EXPECT_TRUE(watch.unseenValues().isEmpty());
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;
class QProgressDialog;

namespace progresstest {

// One showing of the dialog, from its show to its hide.
struct ProgressRun {
  QStringList labels;      // the labels it showed, in order, each once in a row
  QList<int> values;       // the values it took, in order
  QList<int> paintedValues;  // the bar's value at each paint of the bar
  bool hidden = false;     // hidden again (false: still shown)
  // When it was shown and hidden, counted in the events of every watch, so
  // that the runs of two dialogs can be put in order.
  int shownAt = 0;
  int hiddenAt = 0;
};

class ProgressWatch : public QObject {
 public:
  explicit ProgressWatch(QProgressDialog* dialog);
  ~ProgressWatch() override;

  // The showings so far, oldest first.
  QList<ProgressRun> runs() const { return runs_; }
  // The values above the minimum the dialog took while it was not on the
  // screen: progress no one saw.
  QList<int> unseenValues() const;
  // The runs whose labels all start with prefix.
  QList<ProgressRun> runsLabelled(const QString& prefix) const;
  // Readable account of the runs, for failure messages.
  std::string describe() const;

  // Any thread (a loader or device thread that holds its next step until
  // the operator has seen the current one): waits until the label or the
  // bar has been painted, since the watch began, while the label and the
  // bar's value matched;
  // false when none has after ms (scaled).
  using PaintMatch = std::function<bool(const QString& label, int value)>;
  bool waitPainted(const PaintMatch& match, int ms) const;

  // Every paint of the label or the bar while shown, with what tag (when
  // set) answered at that moment: for a test that compares what the dialog
  // shows with where the work is. GUI thread.
  struct Paint {
    QString label;
    int value = -1;
    QString tag;
  };
  void setPaintTag(std::function<QString()> tag) { tag_ = std::move(tag); }
  QList<Paint> paints() const { return paints_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void valueTaken(int value);
  void labelSeen();

  // Every paint of the bar: the label and value it showed; for waitPainted.
  mutable std::mutex paintedLock_;
  mutable std::condition_variable paintedChanged_;
  QList<QPair<QString, int>> painted_;

  std::function<QString()> tag_;
  QList<Paint> paints_;

  QPointer<QProgressDialog> dialog_;
  QProgressBar* bar_ = nullptr;
  QLabel* label_ = nullptr;
  QList<ProgressRun> runs_;
  QList<int> unseen_;
  int pending_ = -1;  // a value taken while hidden, seen if the dialog comes up with it
  bool shown_ = false;
};

}  // namespace progresstest
