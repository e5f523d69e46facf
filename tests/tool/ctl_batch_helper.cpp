// The tool's controller as a program for the batch-mode tests: a test
// product controller on a main window stack with a stub device console,
// run with the command line it is given. It ends with the batch's exit code
// when the batch runs, else with 100 after a short while. On its standard
// output it lists the console calls, then "user=<level name>" and
// "label=<status bar text>" and "page=filesys" when the file-system page is
// shown.
//
// Environment: CTL_STUB_CONNECT (what filesysConnect answers, default 1),
// CTL_STUB_RESULTS ("entry=code;entry=code", see StubConsole), CTL_HOLD
// (print "held" after the start and wait for a line on standard input).
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "ctl_testdirector.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "qvxmessagebox.h"
#include "r7zzbatchpwd.h"
#include "testenv.h"

using namespace ctltest;

int main(int argc, char** argv) {
  // As the tool's own main does.
  r7zzBatchPasswordsTake(argc, argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (std::getenv("CTL_HOLD") != nullptr) {
    // Lets a test look at the running process: "held" once the start is
    // over, then on when a line arrives on standard input.
    std::printf("held\n");
    std::fflush(stdout);
    char line[16];
    if (std::fgets(line, sizeof line, stdin) == nullptr) return 101;
  }
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });

  StubConsole console;
  if (const char* v = std::getenv("CTL_STUB_CONNECT")) console.connectResult = std::atoi(v);
  if (const char* v = std::getenv("CTL_STUB_RESULTS")) {
    for (const QString& pair : QString::fromLocal8Bit(v).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const int eq = pair.lastIndexOf(QLatin1Char('='));
      if (eq > 0) console.results.insert(pair.left(eq), pair.mid(eq + 1).toInt());
    }
  }
  r7zzMaintenanceSet(&console);
  auto* stack = new guMainStack;
  auto* director = new TestDirector(stack);
  // Without a batch the program would run on: end it a little after the
  // controller's onLoad has run (queued after it, so that a long batch is
  // never cut short by this timer).
  QTimer::singleShot(0, &app, [&app] { QTimer::singleShot(300, &app, [] { QCoreApplication::exit(100); }); });
  const int rc = app.exec();

  for (const QString& entry : console.log->entries) std::printf("%s\n", entry.toLocal8Bit().constData());
  std::printf("user=%s\n", director->userLevelName.toLocal8Bit().constData());
  std::printf("label=%s\n", stack->pagesContainer()->statusBar()->bottomLabel().toLocal8Bit().constData());
  if (director->currentPage() == reinterpret_cast<QWidget*>(director->filesysPage)) std::printf("page=filesys\n");
  std::fflush(stdout);
  delete director;
  delete stack;
  r7zzMaintenanceSet(nullptr);
  return rc;
}
