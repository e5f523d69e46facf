// The standard update page: its rows, the package choice, the update
// working folder and log, the timed progress, and the checks the update
// makes on type texts, package files and listing lines.
#include "r7zzstdupdate.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QTimeZone>
#include <QVector>
#include <algorithm>
#include <tuple>

#include "modeloptions.h"
#include "proglayout.h"
#include "r7zzdirector.h"
#include "r7zzfilechoice.h"
#include "r7zzfwtiming.h"
#include "r7zzguiutils.h"
#include "r7zzoplog.h"
#include "r7zzprogress.h"
#include "r7zzsettings.h"
#include "r7zzstdupdaterun.h"
#include "r7zztrace.h"
#include "settingsxml.h"
#include "widgetutils.h"

namespace {

constexpr int kRowPackage = 0;
constexpr int kRowOverwrite = 1;
constexpr int kColumnAction = 3;
const char* const kNoPackage = "--------";
const char* const kPackageKey = "update/packagefile";

// The fields of a listing line.
constexpr int kNameCol = 0, kNameLen = 12;
constexpr int kSizeCol = 13, kSizeLen = 8;
constexpr int kDateCol = 22, kDateLen = 10;
constexpr int kTimeCol = 33, kTimeLen = 8;
constexpr int kFolderCol = 46, kArchiveCol = 47;

// The numbers of a version text "V1.10.0" (a leading letter, then numbers
// separated by points); false when the text is not of that form. The
// device reports six characters, so a longer version arrives cut ("V1.10."):
// a point at the end is taken as such a cut.
bool versionParts(const QString& text, QChar* lead, QVector<qulonglong>* parts) {
  static const QRegularExpression form(QStringLiteral("^([A-Za-z]?)(\\d+(?:\\.\\d+)*)\\.?$"));
  const QRegularExpressionMatch m = form.match(text.trimmed());
  if (!m.hasMatch()) return false;
  *lead = m.captured(1).isEmpty() ? QChar() : m.captured(1).at(0);
  parts->clear();
  for (const QString& p : m.captured(2).split(QLatin1Char('.'))) {
    bool ok = false;
    const qulonglong v = p.toULongLong(&ok);
    if (!ok) return false;
    parts->append(v);
  }
  return true;
}

}  // namespace

// --- Free helpers ---------------------------------------------------------------

void updWaitProcessing(std::uint32_t ms) {
  QElapsedTimer timer;
  timer.start();
  for (;;) {
    const qint64 left = static_cast<qint64>(ms) - timer.elapsed();
    if (left <= 0) break;
    // Timers and painting go on; a touch or key waits until the update
    // takes events normally again, so nothing starts a console command now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QThread::msleep(static_cast<unsigned long>(qMin<qint64>(left, r7zzfw::kUpdWaitSliceMs)));
  }
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

int updVersionCompare(const QString& a, const QString& b) {
  QChar leadA, leadB;
  QVector<qulonglong> partsA, partsB;
  if (versionParts(a, &leadA, &partsA) && versionParts(b, &leadB, &partsB) && leadA == leadB) {
    const int n = qMax(partsA.size(), partsB.size());
    for (int i = 0; i < n; ++i) {
      const qulonglong x = i < partsA.size() ? partsA[i] : 0;
      const qulonglong y = i < partsB.size() ? partsB[i] : 0;
      if (x != y) return x < y ? -1 : 1;
    }
    return 0;
  }
  const int c = QString::compare(a, b, Qt::CaseSensitive);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

bool updDeviceNameSafe(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (const QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

updListingLine updListingParse(const QString& line) {
  updListingLine out;
  out.name = line.mid(kNameCol, kNameLen).trimmed();
  out.folder = line.mid(kFolderCol, 1) == QLatin1String("D");
  out.archive = line.mid(kArchiveCol, 1) == QLatin1String("A");
  out.size = line.mid(kSizeCol, kSizeLen).trimmed().toLongLong(&out.sizeValid, 10);
  if (!out.sizeValid) out.size = 0;
  const QDate date = QDate::fromString(line.mid(kDateCol, kDateLen).trimmed(), QStringLiteral("MM-dd-yyyy"));
  const QTime time = QTime::fromString(line.mid(kTimeCol, kTimeLen).trimmed(), QStringLiteral("hh:mm:ss"));
  out.timeValid = date.isValid() && time.isValid();
  if (out.timeValid) out.time = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
  return out;
}

bool updListingEntry(const QString& line, updListingLine* out) {
  const updListingLine e = updListingParse(line);
  // The blanks between the fields: a line cut or broken within a field, or
  // shifted, has another character there.
  for (const int col : {kNameCol + kNameLen, kSizeCol + kSizeLen, kDateCol + kDateLen})
    if (line.size() <= col || line.at(col) != QLatin1Char(' ')) return false;
  const bool dots = e.name == QLatin1String(".") || e.name == QLatin1String("..");
  if (e.name.isEmpty() || (dots && !e.folder)) return false;
  // A file's size is its digits alone (a sign or a blank inside is no size).
  const QString size = line.mid(kSizeCol, kSizeLen).trimmed();
  bool digits = !size.isEmpty();
  for (const QChar c : size) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
  if (!e.folder && !(digits && e.sizeValid)) return false;
  if (!e.timeValid) return false;
  if (out != nullptr) *out = e;
  return true;
}

updListing updListingRead(const QString& reply) {
  updListing out;
  const QStringList lines = updReplyLines(reply);
  // Even an empty folder's listing has its first line.
  bool whole = !lines.isEmpty() && !lines.first().trimmed().isEmpty();
  for (int i = 1; i < lines.size(); ++i) {
    const QString& l = lines.at(i);
    // Some devices set their entries apart with blank lines.
    if (l.trimmed().isEmpty()) continue;
    updListingLine e;
    if (!updListingEntry(l, &e)) {
      whole = false;
      continue;
    }
    if (e.name == QLatin1String(".")) ++out.dot;
    if (e.name == QLatin1String("..")) ++out.dotDot;
    out.entries << e;
  }
  out.whole = whole;
  return out;
}

QList<updListingLine> updListing::named(const QString& name) const {
  QList<updListingLine> found;
  for (const updListingLine& e : entries)
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) found << e;
  return found;
}

bool updListing::sameAs(const updListing& other) const {
  if (whole != other.whole || entries.size() != other.entries.size()) return false;
  // Each entry by its fields as they stand (a name is compared as the
  // bytes it holds, whatever they look like), in one order.
  auto fields = [](const updListingLine& e) { return std::make_tuple(e.name, e.folder, e.archive, e.size, e.time); };
  auto sorted = [&](QList<updListingLine> list) {
    std::sort(list.begin(), list.end(),
              [&](const updListingLine& a, const updListingLine& b) { return fields(a) < fields(b); });
    return list;
  };
  const QList<updListingLine> mine = sorted(entries);
  const QList<updListingLine> theirs = sorted(other.entries);
  for (int i = 0; i < mine.size(); ++i)
    if (fields(mine.at(i)) != fields(theirs.at(i))) return false;
  return true;
}

bool updCdShows(const QString& reply, const QString& folder) {
  const QStringList lines = updReplyLines(reply);
  if (lines.isEmpty()) return false;
  QString shown = lines.first().trimmed();
  QString asked = folder;
  // "C:\" stays as it is; a folder below it may be shown with its "\".
  if (shown.size() > 3 && shown.endsWith(QLatin1Char('\\'))) shown.chop(1);
  if (asked.size() > 3 && asked.endsWith(QLatin1Char('\\'))) asked.chop(1);
  return shown.compare(asked, Qt::CaseInsensitive) == 0;
}

QString updFirstLine(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
  QTextStream in(&file);
  return in.readLine().trimmed();
}

// --- The page -------------------------------------------------------------------

r7zzStdUpdatePage::r7zzStdUpdatePage(QWidget* parent, r7zzDirector* director)
    : PlainPage(0, parent), pDirector(director) {
  pModel = new ModelOptions(this);
  // The package row opens a file chooser: its action shows a file.
  pModel->append(QStringLiteral("XT_PACKAGE_FILE"), QString(), QString::fromLatin1(kNoPackage),
                 ModelOptions::TypeAction, true);
  pModel->setData(pModel->index(kRowPackage, kColumnAction),
                  QVariant(WidgetUtils::getModelIcon(2, WidgetUtils::IconFile, true)), Qt::DecorationRole);
  pModel->append(QStringLiteral("XT_OVERWRITE_ALL"), QString(), QString(), ModelOptions::TypeOnOff, true);

  pLayout = new ProgLayout(this, true, nullptr, rescalePercentGet());
  QTableView* view = pLayout->viewPtr();
  view->setModel(pModel);
  view->setColumnHidden(1, true);
  view->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  view->horizontalHeader()->setStretchLastSection(false);
  view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pLayout->viewSetColumnSeparator(0, 1);
  pLayout->setOkButtonStrID(QStringLiteral("ST_DOWNLOAD"));
  pLayout->okcancSetCancelButtonVisible(false);
  connect(pLayout, &ProgLayout::viewClicked, this, &r7zzStdUpdatePage::itemClick);
  connect(pLayout, &ProgLayout::okcancOkClicked, this, &r7zzStdUpdatePage::updateStart);

  bOvwAll = false;
  bUpdLogOpen = false;
  qPanelPkgDir = qS19PkgDir = qCriPkgDir = updFolderGet() + QStringLiteral("/package_s0");

  pProgressDlg = new QProgressDialog(director != nullptr ? director->appTitle : QString(), QString(), 0, 100, parent,
                                     Qt::FramelessWindowHint);
  pProgressDlg->setWindowModality(Qt::ApplicationModal);
  pProgressDlg->setMinimumDuration(0);
  // Shown by the unpack step only, not by its own start-up timer.
  pProgressDlg->reset();
  progressDialogRegister(pProgressDlg);

  pProgressTimer = new QTimer(this);
  connect(pProgressTimer, &QTimer::timeout, this, &r7zzStdUpdatePage::OvwUpdateTimer);

  updOps.wait = updWaitProcessing;
}

r7zzStdUpdatePage::~r7zzStdUpdatePage() {
  R7ZZ_TRACE_DTOR("r7zzstdupdate.h", "~r7zzStdUpdatePage");
  // The dialog's parent is the page stack, which may outlive the page.
  delete pProgressDlg;
}

void r7zzStdUpdatePage::itemClick(const QModelIndex& index) {
  if (!index.isValid() || index.column() != kColumnAction) return;
  if (index.row() == kRowOverwrite) {
    modelOptionsCheckedSet(!bOvwAll);
    return;
  }
  if (index.row() != kRowPackage) return;

  const QString file = fileChooseExisting(QString::fromLatin1(kPackageKey));
  if (file.isEmpty()) return;
  qPackageFile = file;
  pModel->setValue(kRowPackage, qPackageFile);
  SettingsXml(settingsFilePath()).setValue(QString::fromLatin1(kPackageKey), qPackageFile);
  pLayout->okcancSetVisible(true);
}

void r7zzStdUpdatePage::modelOptionsCheckedSet(bool checked) {
  bOvwAll = checked;
  pModel->setChecked(kRowOverwrite, checked, true);
}

void r7zzStdUpdatePage::OvwUpdateTimer() {
  iProgressCount += 1;
  qint64 value = iProgressTotal > 0 ? (iProgressCount * 95) / iProgressTotal : 95;
  if (static_cast<std::int32_t>(value) > 95 || value > 95) value = 95;
  pProgressDlg->setValue(static_cast<int>(value));
}

QString r7zzStdUpdatePage::updFolderGet() const {
  return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

void r7zzStdUpdatePage::updLogWrite(const QString& text) {
  // Every file newer than the clock (a clock set back) reuses the earliest
  // one: the update's log is never dropped for that.
  logLineAppend(qUpdLogFile, bUpdLogOpen, updFolderGet() + QStringLiteral("/log"), QStringLiteral("log_update"), text);
}

void r7zzStdUpdatePage::updLogClose() {
  if (!bUpdLogOpen) return;
  qUpdLogFile.close();
  bUpdLogOpen = false;
}

QString r7zzStdUpdatePage::updLogFileName() const { return bUpdLogOpen ? qUpdLogFile.fileName() : QString(); }

bool r7zzStdUpdatePage::updVerKnown(const QString& type) {
  return type.isEmpty() || type.at(0) != QLatin1Char('?');
}

bool r7zzStdUpdatePage::updTypeIsLower(const QString& type) {
  return updVerKnown(type) && !type.isEmpty() && type.at(0).unicode() > 0x60;
}

bool r7zzStdUpdatePage::updTypeLetterValid(const QString& type) {
  static const char* const kValid[] = {"c", "C", "e", "E", "b", "B", "CorE"};
  for (const char* v : kValid)
    if (type == QLatin1String(v)) return true;
  return false;
}

int r7zzStdUpdatePage::updFileCheck(const QString& path, bool report) {
  if (QFileInfo::exists(path)) return 0;
  if (report) {
    while (QGuiApplication::overrideCursor() != nullptr) QGuiApplication::restoreOverrideCursor();
    showMessageBox(messageError, tr("ST_UPDATE_ERROR") + QStringLiteral(" - ") + tr("ST_FAILED_TO_OPEN_FILE"),
                   pDirector != nullptr ? pDirector->currentPage() : nullptr, -1);
  }
  return updCodeOpenFile;
}

QString r7zzStdUpdatePage::updFwFilePath(const QString& type, int mode) const {
  const bool cri = type == QLatin1String("c") || type == QLatin1String("r");
  switch (mode) {
    case 0:
      return cri ? qCriPkgDir + QStringLiteral("/fwmainc/t4kvr_m7_c.bin.cri") : qS19PkgDir + QStringLiteral("/fwmainc/r7kte_c.s19");
    case 1:
      return cri ? qCriPkgDir + QStringLiteral("/fwmainr/t4kvr_m7_r.bin.cri") : qS19PkgDir + QStringLiteral("/fwmainr/r7kte_r.s19");
    case 2:
      return qS19PkgDir + QStringLiteral("/fwmainc/r7kte_c.s19");
    case 3:
      return updTypeLetterValid(type) && updTypeIsLower(type) ? qCriPkgDir + QStringLiteral("/fwmainr/t4kvr_m7_r.bin.cri")
                                                              : qS19PkgDir + QStringLiteral("/fwmainr/r7kte_r.s19");
    case 4:
      return qPanelPkgDir + QStringLiteral("/fwpanel/r7ktp.s19");
    default:
      return QString();
  }
}

int r7zzStdUpdatePage::updFwFileName(const QString& type, int mode) {
  if (mode < 0 || mode > 4) return updCodeBadMode;
  if (type == QLatin1String("?")) return 0;
  if (mode == 3 && type == QLatin1String("CorE")) return 0;
  return updFileCheck(updFwFilePath(type, mode), false);
}

void r7zzStdUpdatePage::checkfile(QString qSrcFilName, QString qDirLine) {
  const updListingLine entry = updListingParse(qDirLine);
  // Only a line that can be read says the device has this file; anything
  // else keeps the local file, which is then sent.
  if (!entry.sizeValid || !entry.timeValid) return;
  const QFileInfo local(qSrcFilName);
  if (!local.exists() || !local.isFile() || local.size() != entry.size) return;
  if (!updSameFileTime(local.lastModified().toMSecsSinceEpoch(), entry.time)) return;
  QFile::remove(qSrcFilName);
}

bool updSameFileTime(qint64 localMs, qint64 listedSecs) {
  return qAbs(localMs - listedSecs * 1000) < r7zzfw::kUpdSameFileTimeMs;
}
