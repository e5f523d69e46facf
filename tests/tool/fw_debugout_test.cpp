// The tool's Qt messages (the pages' destructor traces, warnings) follow
// the framework's debug output: while T4KVR_DEBUG is unset nothing reaches
// the standard error; "stderr" writes the lines there and a file name
// appends them to that file. Checked in the process with the tool's handler
// and on the real program, which destroys its pages when it ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "paramviewer.h"
#include "r7zzdebugout.h"
#include "testenv.h"
#include "toolprocess.h"

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What the process writes to its standard error while it lives.
class StderrCapture {
 public:
  StderrCapture() : path_(QString::fromStdString(t4kvrtest::tempDir()) + "/stderr.txt") {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    FILE* f = std::fopen(path_.toLocal8Bit().constData(), "w");
    if (f != nullptr) {
      dup2(fileno(f), STDERR_FILENO);
      std::fclose(f);
    }
  }
  ~StderrCapture() { restore(); }
  QByteArray text() {
    std::fflush(stderr);
    return readAll(path_);
  }
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

 private:
  QString path_;
  int saved_ = -1;
};

class DebugOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("T4KVR_DEBUG");
    previous = qInstallMessageHandler(r7zzDebugOutputHandler);
  }
  void TearDown() override {
    qInstallMessageHandler(previous);
    unsetenv("T4KVR_DEBUG");
  }
  // A page destroyed and a warning, as the program writes them.
  static void writeLines() {
    delete new ParamViewer(false, 0, nullptr);
    qWarning("a warning of the tool");
  }
  QtMessageHandler previous = nullptr;
};

TEST_F(DebugOutput, MessagesGoWhereTheDebugOutputIsSet) {
  const QString file = QString::fromStdString(t4kvrtest::tempDir()) + "/debug.txt";
  QFile::remove(file);
  struct Case {
    const char* debug;  // T4KVR_DEBUG, null: unset
    bool toStderr;
    bool toFile;
  } cases[] = {{nullptr, false, false}, {"", false, false}, {"stderr", true, false}, {"file", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.debug != nullptr ? c.debug : "(unset)");
    if (c.debug == nullptr)
      unsetenv("T4KVR_DEBUG");
    else
      setenv("T4KVR_DEBUG", std::string(c.debug) == "file" ? file.toLocal8Bit().constData() : c.debug, 1);
    QFile::remove(file);
    StderrCapture capture;
    writeLines();
    const QByteArray err = capture.text();
    capture.restore();
    if (!c.toStderr) {
      EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    const QByteArray out = c.toStderr ? err : readAll(file);
    if (!c.toStderr && !c.toFile) {
      EXPECT_FALSE(QFile::exists(file));
      continue;
    }
    // The lines of the framework's debug output: "<category>[pid:tid tick/-----ms].<text>".
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("default[")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("/-----ms].~ParamViewer")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("default[")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith("].warning: a warning of the tool")) << lines[1].toStdString();
  }
}

// The program installs the handler itself: ended, it destroys its pages,
// whose traces reach its standard error only with debug output on.
TEST(DebugOutputProgram, TheProgramsTracesFollowTheDebugOutput) {
  auto run = [](const char* debug) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("T4KVR_DEBUG");
    if (debug != nullptr) env.insert("T4KVR_DEBUG", debug);
    QProcess tool;
    EXPECT_TRUE(tooltest::startTool(tool, env)) << "the program did not come up";
    EXPECT_TRUE(tooltest::terminateTool(tool));
    EXPECT_EQ(tool.exitCode(), 0);
    return QString::fromLocal8Bit(tool.readAllStandardError());
  };
  const QString quiet = run(nullptr);
  EXPECT_FALSE(quiet.contains("~")) << quiet.toStdString();
  const QString traced = run("stderr");
  EXPECT_TRUE(traced.contains("].~r7zzStdUpdatePage\n")) << traced.toStdString();
  EXPECT_TRUE(traced.contains("].~ParamViewer\n")) << traced.toStdString();
}

}  // namespace
