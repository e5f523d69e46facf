// The file-system page against the simulated device's console, on a
// pseudo-terminal and on loopback TCP: the listing of the current folder,
// changing folder, deleting with its question, copying files from and to
// the device byte for byte with their times, a file saved whole and said
// when the device sends it other than its listing says (the calibration the
// update advises to save here among them), names of the listing that must
// not become local paths, unpacking, checking, formatting and erasing.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QPointer>

#include "boxwhole.h"
#include "buttonbar.h"
#include "dbtranslator.h"
#include "devsimvfs.h"
#include "gugridmenu.h"
#include "devcon.h"
#include "filesyspage.h"
#include "filesyssession.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "maint_session.h"
#include "progress_watch.h"
#include "progrowmodel.h"
#include "proglayout.h"
#include "qvxmessagebox.h"
#include "testenv.h"
#include "widgetstyles.h"
#include "widgetutils.h"

using mainttest::Medium;
using sesstest::SessionRig;
using sesstest::tempPath;

namespace {

// Buttons of the page, in their order.
enum Button { kCheck = 0, kDownload, kFormat, kFormatAll, kEraseFlash };

// 2023-11-14 22:13:20 UTC.
constexpr std::int64_t kStamp = 1700000000;

// A tar archive in memory (ustar headers, two zero blocks).
std::vector<std::uint8_t> tarOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::vector<std::uint8_t> a;
  for (const auto& [name, data] : entries) {
    std::vector<std::uint8_t> h(512, 0);
    std::memcpy(h.data(), name.data(), name.size());
    std::snprintf(reinterpret_cast<char*>(&h[124]), 12, "%011o", static_cast<unsigned>(data.size()));
    std::snprintf(reinterpret_cast<char*>(&h[136]), 12, "%011o", static_cast<unsigned>(kStamp));
    h[156] = name.back() == '/' ? '5' : '0';
    std::memset(&h[148], ' ', 8);
    unsigned sum = 0;
    for (std::uint8_t b : h) sum += b;
    std::snprintf(reinterpret_cast<char*>(&h[148]), 8, "%06o", sum);
    a.insert(a.end(), h.begin(), h.end());
    std::vector<std::uint8_t> d(data.begin(), data.end());
    d.resize((d.size() + 511) / 512 * 512, 0);
    a.insert(a.end(), d.begin(), d.end());
  }
  a.resize(a.size() + 1024, 0);
  return a;
}

// The boxes of a test in the shipped English texts, each shown over a
// window as large as the tool's (800x480) and looked at there: the whole
// text drawn, the buttons below it. What was shown is kept as
// "type|text|code"; every box is answered with OK.
class EnglishBoxesShownWhole {
 public:
  explicit EnglishBoxesShownWhole(SessionRig& rig) : rig_(rig) {
    translator_.setDbLanguagesPath(QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/language"));
    loaded_ = translator_.loadDBFile(QStringLiteral("t4kvrtool"), QStringLiteral("hi"), QStringLiteral("eng"));
    QCoreApplication::installTranslator(&translator_);
    QApplication::setFont(WidgetStyles::defaultFont(QString()));
    window_.setWindowFlags(Qt::FramelessWindowHint);  // as the tool's
    window_.setGeometry(0, 0, 800, 480);
    window_.show();
    QvxMessageBox::setResponder([this](const QvxMessageBoxRequest& r) {
      shown << QStringLiteral("%1|%2|%3").arg(r.boxType).arg(r.text, r.code);
      t4kvrtest::expectShownWholeOnWindow(r, &window_);
      return int(QDialog::Accepted);
    });
  }
  ~EnglishBoxesShownWhole() {
    SessionRig& rig = rig_;
    QvxMessageBox::setResponder(
        [&rig](const QvxMessageBoxRequest&) { return rig.boxAnswer ? int(QDialog::Accepted) : int(QDialog::Rejected); });
    QvxMessageBox::clearRequests();
    QCoreApplication::removeTranslator(&translator_);
    QApplication::setFont(appFont_);
  }
  bool loaded() const { return loaded_; }
  // The boxes shown since the last call.
  QStringList take() {
    const QStringList out = shown;
    shown.clear();
    return out;
  }

 private:
  SessionRig& rig_;
  const QFont appFont_ = QApplication::font();
  DBTranslator translator_;
  bool loaded_ = false;
  QWidget window_;
  QStringList shown;
};

class FilesysPage : public ::testing::TestWithParam<Medium> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig.startDevice(GetParam()));
    ASSERT_TRUE(rig.openDirect());
    // The baud switches around transfers pause 400 ms a step on the
    // console's clock.
    DevCon_TickSourceSet(sesstest::scaledTick);
    console().writeFile("B:\\DATA.BIN", mainttest::pattern(3000), kStamp);
    console().writeFile("B:\\NOEXT", {7, 7}, kStamp + 60);
    console().writeFile("B:\\SUB\\INNER.TXT", {'h', 'i'}, kStamp);
    // The user picks drive B: on the drives menu.
    d().showPage(d().drivesMenu, true);
    ASSERT_TRUE(d().drivesMenu->progLayout()->clickCell(1, guModelDListA::ColText));
    ASSERT_EQ(d().currentPage(), d().filesysPage);
    rig.takeJournal();
  }
  void TearDown() override { DevCon_TickSourceSet(nullptr); }

  r7zzDirector& d() { return *rig.d; }
  devsim::Console& console() { return rig.dev.console(); }
  guModelGListA& page() { return *d().filesysPage; }
  QString cell(int row, int column) { return page().model()->cellRawText(row, column); }
  int rows() { return page().model()->rowCount(); }
  // The row of an entry, -1 when not listed.
  int rowOf(const QString& name) {
    for (int r = 1; r + 1 < rows(); ++r)
      if (cell(r, 2) == name) return r;
    return -1;
  }
  QStringList names() {
    QStringList out;
    for (int r = 1; r + 1 < rows(); ++r) out << cell(r, 2);
    return out;
  }
  bool click(int row, int column) { return page().progLayout()->clickCell(row, column); }
  void press(Button b) { d().filesysButtonBar->button(b)->click(); }
  static QImage icon(int id) { return WidgetUtils::getModelIcon(2, id, true, QString()).toImage(); }

  SessionRig rig;
};

}  // namespace

TEST_P(FilesysPage, ListingOfTheCurrentFolder) {
  EXPECT_EQ(d().consolePath, "B:");
  // Header, entries (folders first, as the device lists them), closing row.
  EXPECT_EQ(QStringList({cell(0, 2), cell(0, 3), cell(0, 4), cell(0, 5)}),
            QStringList({"XT_FILE", "XT_SIZE_BYTES", "XT_DATE", "XT_TIME"}));
  EXPECT_EQ(names(), QStringList({"SUB", "DATA.BIN", "NOEXT"}));
  const int data = rowOf("DATA.BIN");
  EXPECT_EQ(QStringList({cell(data, 3), cell(data, 4), cell(data, 5)}),
            QStringList({"3000", "11-14-2023", "22:13:20"}));
  EXPECT_EQ(page().pixmap(data, 0).toImage(), icon(7));
  EXPECT_EQ(page().pixmap(data, 1).toImage(), icon(9));
  EXPECT_EQ(page().pixmap(rowOf("NOEXT"), 1).toImage(), icon(9)) << "a file without extension is a file";
  EXPECT_EQ(page().pixmap(rowOf("SUB"), 0).toImage(), icon(20));
  EXPECT_TRUE(page().pixmap(rowOf("SUB"), 1).isNull());
  const int last = rows() - 1;
  EXPECT_EQ(cell(last, 3), QString::fromStdString(console().dirLines("B:\\").at(0)));
  EXPECT_EQ(cell(last, 2), "   ");
  EXPECT_TRUE(page().pixmap(last, 0).isNull());
  EXPECT_EQ(page().model()->index(data, 3).data(Qt::TextAlignmentRole).toInt(), 0x82);

  // In a sub-folder: "." is left out, ".." leads back up.
  ASSERT_TRUE(click(rowOf("SUB"), 0));
  EXPECT_EQ(d().consolePath, "B:\\SUB");
  EXPECT_EQ(names(), QStringList({"..", "INNER.TXT"}));
  EXPECT_EQ(page().pixmap(rowOf(".."), 0).toImage(), icon(19));
  ASSERT_TRUE(click(rowOf(".."), 0));
  EXPECT_EQ(d().consolePath, "B:");
  EXPECT_EQ(rig.takeJournal(), QStringList({"cd SUB", "cd", "dir", "cd ..", "cd", "dir"}));

  // Touches on the header, the closing row and on the folder's other
  // columns do nothing.
  for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 0}, {0, 2}, {rows() - 1, 0},
                                                                    {rowOf("SUB"), 1}, {rowOf("SUB"), 2},
                                                                    {rowOf("SUB"), 4}, {rowOf("DATA.BIN"), 3}})
    click(row, column);
  EXPECT_TRUE(rig.takeJournal().isEmpty());
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

TEST_P(FilesysPage, AListingOfOneLineHasNoEntries) {
  EXPECT_EQ(filesysListFill(d(), QStringLiteral("0 files, 0 bytes free\r\n")), 0);
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(cell(1, 3), "0 files, 0 bytes free");
  EXPECT_EQ(filesysListFill(d(), QString()), -1);
  EXPECT_EQ(rows(), 1) << "only the header";
}

TEST_P(FilesysPage, DeleteAsksFirst) {
  rig.boxAnswer = false;
  ASSERT_TRUE(click(rowOf("NOEXT"), 0));
  EXPECT_EQ(rig.takeBoxes(), QStringList({"1|ST_CONFIRM_DELETION_OF NOEXT|"}));
  EXPECT_TRUE(rig.takeJournal().isEmpty());
  EXPECT_TRUE(console().readFile("B:\\NOEXT").has_value());

  rig.boxAnswer = true;
  ASSERT_TRUE(click(rowOf("NOEXT"), 0));
  EXPECT_EQ(rig.takeJournal(), QStringList({"del NOEXT", "cd", "dir"}));
  EXPECT_FALSE(console().readFile("B:\\NOEXT").has_value());
  EXPECT_EQ(rowOf("NOEXT"), -1);
  rig.takeBoxes();
}

TEST_P(FilesysPage, UploadCopiesTheFileWithTheDevicesTime) {
  const QString folder = QFileInfo(tempPath("up/x")).absolutePath();
  QDir().mkpath(folder);
  rig.answerDialogs(folder);
  ASSERT_TRUE(click(rowOf("DATA.BIN"), 1));
  EXPECT_EQ(rig.lastDialogMode, QFileDialog::Directory);
  const QString local = folder + "/DATA.BIN";
  EXPECT_EQ(mainttest::fileBytes(local.toStdString()), mainttest::pattern(3000));
  EXPECT_EQ(QFileInfo(local).lastModified().toSecsSinceEpoch(), kStamp);
  QStringList journal = rig.takeJournal();
  journal.removeAll("keepalive");
  EXPECT_TRUE(journal.contains("get B:\\DATA.BIN"));
  EXPECT_TRUE(journal.contains("xmpack 256"));
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"DATA.BIN"})) << "no part left";

  // A transfer that fails leaves the earlier copy as it was.
  const std::vector<std::uint8_t> earlier = mainttest::fileBytes(local.toStdString());
  devsim::ConsoleFault cancel;
  cancel.kind = devsim::ConsoleFaultKind::Xmodem;
  cancel.command = "get";
  cancel.xmodem.kind = devsim::XmodemFaultKind::Cancel;
  cancel.xmodem.arg = 2;
  console().writeFile("B:\\DATA.BIN", mainttest::pattern(3000, 9), kStamp + 5);
  console().injectFault(cancel);
  ASSERT_TRUE(click(rowOf("DATA.BIN"), 1));
  EXPECT_EQ(mainttest::fileBytes(local.toStdString()), earlier);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"DATA.BIN"}));
  rig.takeBoxes();
}

// A file taken from the device closes its progress dialog when it is in,
// also when the device sent less than its listing said (the file changed
// since).
TEST_P(FilesysPage, UploadClosesItsProgressWhenTheFileIsIn) {
  const QString folder = QFileInfo(tempPath("up/x")).absolutePath();
  QDir().mkpath(folder);
  rig.answerDialogs(folder);
  for (const std::size_t now : {std::size_t(3000), std::size_t(700)}) {
    SCOPED_TRACE(now);
    console().writeFile("B:\\DATA.BIN", mainttest::pattern(now, 5), kStamp);
    progresstest::ProgressWatch watch(d().progressDialog);
    ASSERT_TRUE(click(rowOf("DATA.BIN"), 1));
    EXPECT_TRUE(QFile::exists(folder + "/DATA.BIN"));
    EXPECT_FALSE(d().progressDialog->isVisible());
    ASSERT_EQ(watch.runs().size(), 1) << watch.describe();
    EXPECT_EQ(watch.runs().first().labels, QStringList({"ST_UPLOADING"}));
    EXPECT_TRUE(watch.runs().first().hidden);
    // Less than listed is said.
    EXPECT_EQ(rig.takeBoxes(), now == 3000 ? QStringList() : QStringList({"2|ST_SAVED_FILE_NOT_AS_LISTED|"}));
  }
}

// What the update advises when the device sends its calibration longer
// than its listing says: save it on this page. The page keeps the whole
// file and says that the device sent more than it listed.
TEST_P(FilesysPage, TheCalibrationListedShortIsSavedWhole) {
  const std::vector<std::uint8_t> calibration = console().readFile(devsim::Vfs::kCalibPath).value();
  ASSERT_EQ(calibration.size(), 512u);
  console().injectFault(mainttest::consoleFault(devsim::ConsoleFaultKind::Understate, "dir", 300), devsim::kFaultAlways);
  const QString folder = QFileInfo(tempPath("calib/x")).absolutePath();
  QDir().mkpath(folder);
  rig.answerDialogs(folder);
  EnglishBoxesShownWhole boxes(rig);
  ASSERT_TRUE(boxes.loaded());

  // Drive C:, folder CALIB, the file's upload icon.
  d().showPage(d().drivesMenu, true);
  ASSERT_TRUE(d().drivesMenu->progLayout()->clickCell(2, guModelDListA::ColText));
  ASSERT_TRUE(click(rowOf("CALIB"), 0));
  ASSERT_EQ(d().consolePath, "C:\\CALIB");
  const int row = rowOf("TCALIB.BIN");
  ASSERT_GE(row, 0);
  ASSERT_EQ(cell(row, 3), "212");
  ASSERT_TRUE(click(row, 1));

  EXPECT_EQ(mainttest::fileBytes((folder + "/TCALIB.BIN").toStdString()), calibration);
  const QStringList shown = boxes.take();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown.first().startsWith("2|")) << shown.first().toStdString();
  for (const char* word : {"TCALIB.BIN", "512", "212"})
    EXPECT_TRUE(shown.first().contains(QLatin1String(word))) << shown.first().toStdString();
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({"TCALIB.BIN"})) << "no part left";
}

// What a save keeps of what the device sent against what its listing says
// (the transfer's blocks here are 256 bytes, the last one filled up with
// zeros): beyond the listed length the zero fill of the last block alone is
// dropped; anything more, and less than listed, is kept as it came, whole
// blocks, and said.
TEST_P(FilesysPage, UploadKeepsWhatTheDeviceSentBeyondItsListing) {
  auto withTail = [](std::vector<std::uint8_t> head, std::size_t zeros, std::uint8_t last) {
    head.insert(head.end(), zeros, 0);
    if (last != 0) head.push_back(last);
    return head;
  };
  const struct {
    const char* what;
    std::vector<std::uint8_t> content;  // the file on the device
    std::size_t listed;                 // its length in the listing
    std::size_t saved;                  // the length of the saved file (the file and the fill after it)
    bool box;
  } cases[] = {
      {"as listed", mainttest::pattern(3000, 4), 3000, 3000, false},
      {"as listed, whole blocks", mainttest::pattern(512, 4), 512, 512, false},
      {"as listed, empty", {}, 0, 0, false},
      {"zeros past the listing within its last block: the fill", withTail(mainttest::pattern(299, 4), 1, 0), 299, 299,
       false},
      {"a byte past the listing within its last block", withTail(mainttest::pattern(299, 4), 0, 0x5A), 299, 512, true},
      {"a further block, all zeros", withTail(mainttest::pattern(212, 4), 300, 0), 212, 512, true},
      {"a further block", withTail(mainttest::pattern(212, 4), 299, 0x5A), 212, 512, true},
      {"less than listed", mainttest::pattern(700, 4), 3000, 768, true},
  };
  const QString folder = QFileInfo(tempPath("up/x")).absolutePath();
  QDir().mkpath(folder);
  rig.answerDialogs(folder);
  EnglishBoxesShownWhole boxes(rig);
  ASSERT_TRUE(boxes.loaded());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The listing as the case has it: the device lists its file short, or
    // the file is cut after it was listed.
    if (c.listed < c.content.size()) {
      console().writeFile("B:\\FILE.BIN", c.content, kStamp);
      console().injectFault(mainttest::consoleFault(devsim::ConsoleFaultKind::Understate, "dir",
                                                    static_cast<int>(c.content.size() - c.listed)));
      ASSERT_EQ(filesysDirList(d(), true), 0);
    } else {
      console().writeFile("B:\\FILE.BIN", std::vector<std::uint8_t>(c.listed, 1), kStamp);
      ASSERT_EQ(filesysDirList(d(), true), 0);
      console().writeFile("B:\\FILE.BIN", c.content, kStamp);
    }
    const int row = rowOf("FILE.BIN");
    ASSERT_GE(row, 0);
    ASSERT_EQ(cell(row, 3), QString::number(c.listed));
    ASSERT_TRUE(click(row, 1));
    ASSERT_EQ(console().blockSize(), 256) << "the blocks of the save";

    std::vector<std::uint8_t> expected = c.content;
    expected.resize(c.saved, 0);
    EXPECT_EQ(mainttest::fileBytes((folder + "/FILE.BIN").toStdString()), expected);
    EXPECT_EQ(QFileInfo(folder + "/FILE.BIN").lastModified().toSecsSinceEpoch(), kStamp);
    const QStringList shown = boxes.take();
    if (!c.box) {
      EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
      continue;
    }
    if (shown.size() != 1) {
      ADD_FAILURE() << "one box, not " << shown.size();
      continue;
    }
    EXPECT_TRUE(shown.first().startsWith("2|")) << shown.first().toStdString();
    for (const QString& word : {QStringLiteral("FILE.BIN"), QString::number(c.saved), QString::number(c.listed)})
      EXPECT_TRUE(shown.first().contains(word)) << shown.first().toStdString();
  }
}

TEST_P(FilesysPage, UploadAsksToLowerAFastSerialLineOnly) {
  rig.setSetting(QStringLiteral("link/baudRate"), 921600);
  rig.boxAnswer = false;
  rig.answerDialogs(QFileInfo(tempPath("x")).absolutePath());
  ASSERT_TRUE(click(rowOf("DATA.BIN"), 1));
  if (GetParam() == Medium::Pty) {
    EXPECT_EQ(rig.takeBoxes(), QStringList({"1|ST_PLEASE_LOWER_BAUD_FOR_UPLOAD|"}));
    EXPECT_EQ(rig.dialogsShown, 0);
  } else {
    EXPECT_TRUE(rig.takeBoxes().isEmpty());
    EXPECT_EQ(rig.dialogsShown, 1);
  }
}

TEST_P(FilesysPage, ListedNamesThatWouldLeaveTheChosenFolderAreRefused) {
  const QString base = QFileInfo(tempPath("names/in/x")).absolutePath();
  QDir().mkpath(base);
  rig.answerDialogs(base);
  // What a device could list: names with separators or a parent step.
  const char* const bad[] = {"../EVIL.BIN", "..", "A/B.BIN", "A\\B.BIN", "..\\..\\X"};
  for (const char* name : bad) {
    QString line = QStringLiteral("%1 %2 11-14-2023 22:13:20      A").arg(name, -12).arg(10, 8);
    ASSERT_EQ(filesysListFill(d(), "1 file\r\n" + line + "\r\n"), 0);
    ASSERT_EQ(rows(), 3) << name;
    ASSERT_TRUE(click(1, 1)) << name;
    EXPECT_TRUE(rig.takeJournal().filter("get").isEmpty()) << name;
    EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR|42"})) << name;
  }
  EXPECT_FALSE(QFile::exists(base + "/../EVIL.BIN"));
  EXPECT_FALSE(QFile::exists(base + "/A/B.BIN"));
  EXPECT_TRUE(QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
  EXPECT_TRUE(QDir(QFileInfo(base).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());

  const struct {
    const char* name;
    bool usable;
  } table[] = {{"DATA.BIN", true}, {"NOEXT", true}, {"", false},          {".", false},
               {"..", false},      {"a/b", false},  {"a\\b", false},      {"x\tz", false}};
  for (const auto& c : table) EXPECT_EQ(filesysLocalNameUsable(c.name), c.usable) << c.name;
}

TEST_P(FilesysPage, DownloadSendsTheFileWithItsSizeAndTime) {
  const QString local = tempPath("NEWFILE.BIN");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(5000, 3));
  QFile f(local);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(kStamp + 3600, Qt::UTC), QFileDevice::FileModificationTime));
  f.close();
  rig.answerDialogs(local);
  press(kDownload);
  EXPECT_EQ(rig.lastDialogMode, QFileDialog::ExistingFile);
  EXPECT_EQ(console().readFile("B:\\NEWFILE.BIN").value_or(std::vector<std::uint8_t>()), mainttest::pattern(5000, 3));
  EXPECT_EQ(console().fileTime("B:\\NEWFILE.BIN").value_or(0), kStamp + 3600);
  QStringList journal = rig.takeJournal();
  journal.removeAll("keepalive");
  journal = journal.filter(QRegularExpression("^(?!baud )"));
  const int put = journal.indexOf(QStringLiteral("put B:\\NEWFILE.BIN 5000 %1").arg(kStamp + 3600));
  ASSERT_GE(put, 0) << journal.join(", ").toStdString();
  EXPECT_EQ(journal.mid(put + 1, 3), QStringList({"", "cd", "dir"}));
  EXPECT_GE(rowOf("NEWFILE.BIN"), 0) << "listed again";
  EXPECT_EQ(rig.dev.console().blockSize(), 1024);
  EXPECT_TRUE(rig.takeBoxes().isEmpty());

  // The device keeps nothing: the page tells so and does not list again.
  console().injectFault(mainttest::consoleFault(devsim::ConsoleFaultKind::Verdict, "put", 7));
  console().removeFile("B:\\NEWFILE.BIN");
  press(kDownload);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"4|ST_COMMUNICATION_ERROR|7"}));
  EXPECT_FALSE(console().readFile("B:\\NEWFILE.BIN").has_value());
  EXPECT_FALSE(rig.takeJournal().contains("dir"));
}

// What the operator sees of a file sent to the device: the progress dialog
// comes up while the device still gets ready for the first block, is
// painted as the blocks go and goes when the file is through.
TEST_P(FilesysPage, DownloadShowsItsProgressFromTheStartOfTheTransferToItsEnd) {
  const QString local = tempPath("SEND.BIN");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(5000, 3));
  rig.answerDialogs(local);
  progresstest::ProgressWatch watch(d().progressDialog);
  press(kDownload);
  ASSERT_TRUE(console().readFile("B:\\SEND.BIN").has_value());
  EXPECT_FALSE(d().progressDialog->isVisible());
  ASSERT_EQ(watch.runs().size(), 1) << watch.describe();
  const progresstest::ProgressRun run = watch.runs().first();
  EXPECT_EQ(run.labels, QStringList({"ST_DOWNLOADING"}));
  EXPECT_TRUE(run.hidden);
  EXPECT_TRUE(run.paintedValues.contains(0)) << "painted before the first block went\n" << watch.describe();
  EXPECT_TRUE(std::any_of(run.paintedValues.begin(), run.paintedValues.end(), [](int v) { return v > 0 && v < 100; }))
      << watch.describe();
  EXPECT_EQ(run.values.value(run.values.size() - 1), 100);
  EXPECT_TRUE(watch.unseenValues().isEmpty()) << watch.describe();
  EXPECT_TRUE(rig.takeBoxes().isEmpty());
}

// Abort pressed as soon as the dialog shows, while the device still gets
// ready: the transfer ends there, before any block went.
TEST_P(FilesysPage, AbortPressedBeforeTheFirstBlockEndsTheTransfer) {
  const QString local = tempPath("SEND.BIN");
  mainttest::writeBytes(local.toStdString(), mainttest::pattern(5000, 3));
  rig.answerDialogs(local);
  QProgressDialog* dialog = d().progressDialog;
  int valueAtAbort = -2;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (!dialog->isVisible() || dialog->wasCanceled()) return;
    valueAtAbort = dialog->value();
    dialog->cancel();
  });
  user.start(1);
  progresstest::ProgressWatch watch(dialog);
  press(kDownload);
  user.stop();
  EXPECT_EQ(valueAtAbort, 0);
  EXPECT_EQ(DevCon_BlockCountGet(), 0);
  EXPECT_FALSE(console().readFile("B:\\SEND.BIN").has_value());
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_FALSE(dialog->wasCanceled()) << "the next transfer starts afresh";
  ASSERT_EQ(watch.runs().size(), 1) << watch.describe();
  EXPECT_TRUE(rig.takeBoxes().isEmpty()) << "an abort is no error";
}

TEST_P(FilesysPage, UntarAsksFirstAndListsWhatCameOut) {
  const std::vector<std::uint8_t> tar = tarOf({{"PKG/", ""}, {"PKG/A.TXT", "alpha"}, {"TOP.TXT", "top"}});
  console().writeFile("B:\\P.TAR", tar, kStamp);
  filesysDirList(d(), true);
  rig.takeJournal();

  rig.boxAnswer = false;
  ASSERT_TRUE(click(rowOf("P.TAR"), 2));
  EXPECT_EQ(rig.takeBoxes(), QStringList({"1|ST_UNTAR_SELECTED_FILE_CONFIRM_QUESTION|"}));
  EXPECT_TRUE(rig.takeJournal().isEmpty());

  rig.boxAnswer = true;
  ASSERT_TRUE(click(rowOf("P.TAR"), 2));
  EXPECT_EQ(rig.takeJournal(), QStringList({"untar P.TAR", "cd", "dir"}));
  EXPECT_EQ(console().readFile("B:\\PKG\\A.TXT").value_or(std::vector<std::uint8_t>()),
            std::vector<std::uint8_t>({'a', 'l', 'p', 'h', 'a'}));
  EXPECT_GE(rowOf("PKG"), 0);
  EXPECT_GE(rowOf("TOP.TXT"), 0);
  rig.takeBoxes();
}

TEST_P(FilesysPage, FormatSetsTheClockFirstAndTakesTheDriveOfTheFolder) {
  // A refused question sends nothing: the next command is the first one the
  // device gets (the link keeps the order of what is sent).
  rig.boxAnswer = false;
  press(kFormat);
  press(kFormatAll);
  rig.boxAnswer = true;
  press(kCheck);
  EXPECT_EQ(rig.takeJournal(), QStringList({"check"}));
  EXPECT_EQ(rig.takeBoxes(), QStringList({"1|ST_FORMAT_CONFIRM_QUESTION|", "1|ST_FORMAT_ALL_CONFIRM_QUESTION|",
                                          "0|ST_BAD_SECTORS/ST_TOTAL_SECTORS = 0/2048|"}));

  ASSERT_TRUE(click(rowOf("SUB"), 0));
  rig.takeJournal();
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  press(kFormat);
  QStringList journal = rig.takeJournal();
  ASSERT_EQ(journal.size(), 4) << journal.join(", ").toStdString();
  EXPECT_TRUE(journal[0].startsWith("time "));
  EXPECT_GE(journal[0].mid(5).toLongLong(), before);
  EXPECT_LE(journal[0].mid(5).toLongLong(), QDateTime::currentSecsSinceEpoch());
  EXPECT_EQ(journal.mid(1), QStringList({"format B:", "cd", "dir"}));
  for (const std::string& file : console().files()) EXPECT_NE(file.substr(0, 2), "B:") << file;
  rig.takeBoxes();

  // A clock the device refuses: no format.
  console().writeFile("A:\\KEEP.TXT", {1}, kStamp);
  console().injectFault(mainttest::consoleFault(devsim::ConsoleFaultKind::Result, "time", 4));
  press(kFormatAll);
  EXPECT_EQ(rig.takeJournal().filter("format").size(), 0);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"1|ST_FORMAT_ALL_CONFIRM_QUESTION|", "4|ST_COMMUNICATION_ERROR|4"}));
  press(kFormatAll);
  EXPECT_EQ(rig.takeJournal().filter("format"), QStringList({"format *"}));
  EXPECT_FALSE(console().readFile("A:\\KEEP.TXT").has_value());
}

TEST_P(FilesysPage, CheckShowsTheDevicesCountsAndEraseFlashEndsTheSession) {
  press(kCheck);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"0|ST_BAD_SECTORS/ST_TOTAL_SECTORS = 0/2048|"}));
  console().injectFault(mainttest::consoleFault(devsim::ConsoleFaultKind::Result, "check", 19));
  press(kCheck);
  EXPECT_EQ(rig.takeBoxes(), QStringList({"0|ST_BAD_SECTORS/ST_TOTAL_SECTORS = |"})) << "19 is a count, no error";
  rig.takeJournal();

  rig.boxAnswer = false;
  press(kEraseFlash);
  EXPECT_TRUE(rig.takeJournal().isEmpty());
  rig.boxAnswer = true;
  press(kEraseFlash);
  EXPECT_TRUE(rig.waitForLine("byebye"));
  EXPECT_EQ(rig.takeJournal(), QStringList({"eraseflash", "byebye"}));
  EXPECT_TRUE(console().files().empty());
  EXPECT_FALSE(rig.consoleOpen());
  EXPECT_EQ(d().currentPage(), static_cast<QWidget*>(d().mainMenu));
}

INSTANTIATE_TEST_SUITE_P(Media, FilesysPage, ::testing::Values(Medium::Pty, Medium::Tcp),
                         [](const ::testing::TestParamInfo<Medium>& i) { return mainttest::mediumName(i.param); });
