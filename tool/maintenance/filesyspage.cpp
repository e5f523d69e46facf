#include "filesyspage.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStringList>
#include <QTemporaryFile>
#include <QTime>
#include <cstdio>
#include <memory>

#include "filesyssession.h"
#include "gumodeldlista.h"
#include "gumodelglista.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzprogress.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "widgetutils.h"

namespace {

// Columns of the list.
constexpr int kColAction = 0;
constexpr int kColUpload = 1;
constexpr int kColName = 2;
constexpr int kColSize = 3;
constexpr int kColDate = 4;
constexpr int kColTime = 5;

// Model icons of the rows.
constexpr int kIconDelete = 7;
constexpr int kIconUpload = 9;
constexpr int kIconParent = 19;
constexpr int kIconFolder = 20;

// Fields of a listing line: first character and length.
struct Field {
  int at;
  int length;
};
constexpr Field kName{0, 12};
constexpr Field kSize{13, 8};
constexpr Field kDate{22, 10};
constexpr Field kTime{33, 8};

// Serial links faster than this are asked to be lowered before an upload.
constexpr int kUploadBaudMax = 460800;

// The cancel button of the progress dialog as the transfer's abort callback.
int abortAsked() { return progressCanceled() ? 1 : 0; }

QString field(const QString& line, Field f) { return line.mid(f.at, f.length).trimmed(); }

QPixmap icon(int id) { return WidgetUtils::getModelIcon(2, id, true, QString()); }

bool confirm(r7zzDirector& d, const QString& text) { return showMessageBox(messageQuestion, text, d.currentPage(), -1); }

bool ok(int r) { return r == R7ZZP_COM_OK; }

int command(r7zzDirector& d, const QString& text, QString* reply = nullptr) {
  return filesysCommand(d, text, reply, QString(), 0, 0, nullptr, nullptr, true);
}

// The device path of a name in the current folder.
QString devicePath(r7zzDirector& d, const QString& name) { return d.consolePath + QLatin1Char('\\') + name; }

void progressTexts(r7zzDirector& d, const char* label) {
  if (d.progressDialog == nullptr) return;
  d.progressDialog->setLabelText(r7zzDirector::tr(label));
  d.progressDialog->setCancelButtonText(r7zzDirector::tr("ST_ABORT"));
}

bool hasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control) return true;
  return false;
}

// A row of the list is a file when its upload cell holds a picture.
bool isFile(guModelGListA& page, int row) { return !page.pixmap(row, kColUpload).isNull(); }

// The device's date and time of a row as the file-time record.
bool stampOfRow(guModelGListA& page, int row, FileStampRecord& out) {
  const QDate date = QDate::fromString(page.model()->cellRawText(row, kColDate), QStringLiteral("MM-dd-yyyy"));
  const QTime time = QTime::fromString(page.model()->cellRawText(row, kColTime), QStringLiteral("hh:mm:ss"));
  if (!date.isValid() || !time.isValid()) return false;
  out.year = date.year();
  out.month = static_cast<uint8_t>(date.month());
  out.day = static_cast<uint8_t>(date.day());
  out.hour = static_cast<uint8_t>(time.hour());
  out.minute = static_cast<uint8_t>(time.minute());
  out.second = static_cast<uint8_t>(time.second());
  return true;
}

// A styled dialog without parent; the first selected path, or empty.
QString chooseLocal(QFileDialog::FileMode mode) {
  QFileDialog dialog(nullptr, Qt::FramelessWindowHint);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(mode);
  if (mode == QFileDialog::Directory)
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
  else
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
  fileDialogStyle(&dialog);
  if (dialog.exec() != QDialog::Accepted) return QString();
  return dialog.selectedFiles().value(0);
}

// What is kept of a file received whole blocks at a time (block bytes
// each, the last one filled up with zeros) against the length the listing
// gives (negative: none). Bytes beyond the listed length that are only the
// zero fill of the last block are cut off. Anything more (a further block,
// a byte that is not zero) shows the listing wrong, and so does a file
// shorter than listed: what came is kept as it came, whole blocks, since
// nothing tells the file's own zeros at its end from the fill. *kept: the
// length kept. False when the file could not be read or cut.
bool keepAsSent(const QString& path, qint64 listed, int block, qint64* kept) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  const qint64 got = f.size();
  *kept = got;
  if (listed < 0 || got <= listed || got - listed >= block) return true;
  if (!f.seek(listed)) return false;
  const QByteArray beyond = f.read(got - listed);
  if (beyond.size() != got - listed) return false;
  if (beyond.count('\0') != beyond.size()) return true;
  *kept = listed;
  return f.resize(listed);
}

// Copies the file of a row from the device into a local folder the user
// picks. The file arrives under a temporary name beside its target and takes
// the target's place only when the transfer succeeded, dated as the device
// lists it; a failed transfer leaves what was there before. Every block the
// device sends is taken: a file its listing gives shorter than it is (a
// calibration file, say) is saved whole, and the operator is told when the
// file saved is not as long as listed.
void uploadFromDevice(r7zzDirector& d, guModelGListA& page, int row) {
  if (!d.ethernetLink) {
    const int baud = SettingsXml(settingsFilePath()).value(QStringLiteral("link/baudRate")).toInt();
    if (baud > kUploadBaudMax && !confirm(d, r7zzDirector::tr("ST_PLEASE_LOWER_BAUD_FOR_UPLOAD"))) return;
  }
  const QString folder = chooseLocal(QFileDialog::Directory);
  if (folder.isEmpty()) return;

  const QString name = page.model()->cellRawText(row, kColName);
  if (!filesysLocalNameUsable(name)) {
    // A listed name that would leave the chosen folder, or name none.
    filesysConnError(d, R7ZZP_COM_XM_OPEN);
    return;
  }
  const QString target = folder + QLatin1Char('/') + name;
  bool sizeRead = false;
  long size = page.model()->cellRawText(row, kColSize).toLong(&sizeRead);
  // A size the listing does not give as a number says nothing of the file.
  if (!sizeRead || size < 0) size = -1;

  QTemporaryFile part(folder + QStringLiteral("/.") + name + QStringLiteral(".XXXXXX"));
  part.setAutoRemove(false);
  if (!part.open()) {
    filesysConnError(d, R7ZZP_COM_XM_OPEN);
    return;
  }
  const QString partPath = part.fileName();
  part.close();

  filesysXmpack256(d, true);
  const int block = filesysBlockSizeGet(d);
  progressTexts(d, "ST_UPLOADING");
  // No receive limit: what the device sends beyond the listed length is
  // looked at below, not dropped on the way.
  const int r = filesysCommand(d, QStringLiteral("get ") + devicePath(d, name), nullptr, partPath, -1,
                               size < 0 ? 0 : size, progressSet, abortAsked, true);
  filesysXmpack256(d, false);

  if (!ok(r)) {
    QFile::remove(partPath);
    return;
  }
  qint64 kept = 0;
  if (!keepAsSent(partPath, size, block, &kept)) {
    QFile::remove(partPath);
    filesysConnError(d, R7ZZP_COM_XM_WRITE);
    return;
  }
  // The temporary file is private to its owner; the copy is a plain file.
  QFile::setPermissions(partPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
  if (std::rename(QFile::encodeName(partPath).constData(), QFile::encodeName(target).constData()) != 0) {
    QFile::remove(partPath);
    filesysConnError(d, R7ZZP_COM_XM_WRITE);
    return;
  }
  FileStampRecord stamp{};
  if (stampOfRow(page, row, stamp)) {
    std::unique_ptr<wchar_t[]> wide(qStringToWide(target));
    fileTimesSet(wide.get(), nullptr, nullptr, &stamp);
  }
  if (size >= 0 && kept != size)
    showMessageBox(messageWarning,
                   r7zzDirector::tr("ST_SAVED_FILE_NOT_AS_LISTED")
                       .arg(name, QString::number(kept), QString::number(size)),
                   d.currentPage(), -1);
}

void format(r7zzDirector& d, bool all) {
  if (filesysCommandRunning()) return;
  if (!confirm(d, r7zzDirector::tr(all ? "ST_FORMAT_ALL_CONFIRM_QUESTION" : "ST_FORMAT_CONFIRM_QUESTION"))) return;
  const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
  if (!ok(command(d, QStringLiteral("time %1").arg(now)))) return;
  const QString target = all ? QStringLiteral("*") : d.consolePath.left(2);
  if (ok(command(d, QStringLiteral("format ") + target))) filesysDirList(d, true);
}

}  // namespace

bool filesysLocalNameUsable(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) return false;
  return !hasControlCharacters(name);
}

int filesysListFill(r7zzDirector& d, const QString& listing) {
  guModelGListA* page = d.filesysPage;
  if (page != nullptr) {
    page->clear();
    page->addRow({QStringLiteral("XT_FILE"), QStringLiteral("XT_SIZE_BYTES"), QStringLiteral("XT_DATE"),
                  QStringLiteral("XT_TIME")},
                 {});
  }
  if (listing.isEmpty()) return -1;
  if (page == nullptr) return 0;

  QStringList lines = listing.split(QLatin1Char('\n'));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  const QString summary = lines.takeFirst();
  for (const QString& line : lines) {
    if (line.trimmed().isEmpty()) continue;  // no entry
    const QString name = field(line, kName);
    if (name == QLatin1String(".")) continue;
    const bool folder = line.size() > kFilesysDirMarkColumn && line.at(kFilesysDirMarkColumn) == QLatin1Char('D');
    const QList<QPixmap> pixmaps = folder ? QList<QPixmap>{icon(name == QLatin1String("..") ? kIconParent : kIconFolder),
                                                           QPixmap()}
                                          : QList<QPixmap>{icon(kIconDelete), icon(kIconUpload)};
    page->addRow({name, field(line, kSize), field(line, kDate), field(line, kTime)}, pixmaps);
  }
  ProgRowModel* model = page->model();
  for (int r = 1; r < model->rowCount(); ++r)
    model->setData(model->index(r, kColSize), 0x82, Qt::TextAlignmentRole);
  const QString blank = QStringLiteral("   ");
  page->addRow({blank, summary, blank, blank}, {});
  return 0;
}

int filesysDirList(r7zzDirector& d, bool reread) {
  if (reread && filesysCwdGet(d) != 0) return -1;
  QString reply;
  if (!ok(command(d, QStringLiteral("dir"), &reply))) {
    d.backUnlessCurrent(d.updateMenu);
    return -1;
  }
  if (filesysListFill(d, reply) != 0) {
    d.backUnlessCurrent(d.updateMenu);
    return -1;
  }
  return 0;
}

void selFileSys(r7zzDirector& d, const QModelIndex& index) {
  guModelGListA* page = d.filesysPage;
  if (page == nullptr || !index.isValid() || filesysCommandRunning()) return;
  const int row = index.row();
  const int rows = page->model()->rowCount();
  if (row <= 0 || row >= rows - 1) return;  // header and closing row
  const QString name = page->model()->cellRawText(row, kColName);
  const bool file = isFile(*page, row);

  switch (index.column()) {
    case kColAction:
      if (file) {
        if (!confirm(d, r7zzDirector::tr("ST_CONFIRM_DELETION_OF") + QLatin1Char(' ') + name)) return;
        if (ok(command(d, QStringLiteral("del ") + name))) filesysDirList(d, true);
      } else {
        if (ok(command(d, QStringLiteral("cd ") + name))) filesysDirList(d, true);
      }
      return;
    case kColUpload:
      if (file) uploadFromDevice(d, *page, row);
      return;
    case kColName:
      if (file && confirm(d, r7zzDirector::tr("ST_UNTAR_SELECTED_FILE_CONFIRM_QUESTION"))) filesysUntar(d, name);
      return;
    default:
      return;
  }
}

int filesysUntar(r7zzDirector& d, const QString& name) {
  const int r = command(d, QStringLiteral("untar ") + name);
  if (ok(r)) filesysDirList(d, true);
  return r;
}

int filesysFileDownload(r7zzDirector& d, const QString& localPath) {
  const QFileInfo info(localPath);
  QFile probe(localPath);
  // Nothing goes to the device for a file that cannot be sent, nor for a
  // name that would break the command line in two.
  if (!info.isFile() || !probe.open(QIODevice::ReadOnly) || hasControlCharacters(info.fileName())) {
    filesysConnError(d, R7ZZP_COM_XM_OPEN);
    return R7ZZP_COM_XM_OPEN;
  }
  probe.close();

  int r = filesysXmpack1024(d, true, filesysReducedRateGet(d));
  if (!ok(r)) return r;
  progressTexts(d, "ST_DOWNLOADING");
  const qint64 size = info.size();
  const qint64 mtime = info.lastModified().toMSecsSinceEpoch() / 1000;
  const QString line = QStringLiteral("put ") + devicePath(d, info.fileName()) + QLatin1Char(' ') +
                       QString::number(size) + QLatin1Char(' ') + QString::number(mtime);
  r = filesysCommand(d, line, nullptr, localPath, static_cast<long>(size), static_cast<long>(size), progressSet,
                     abortAsked, true);
  const int off = filesysXmpack1024(d, false, filesysReducedRateGet(d));
  if (!ok(r)) return r;
  if (!ok(off)) return off;
  filesysDirList(d, true);
  return 0;
}

void filesysDownload(r7zzDirector& d) {
  if (filesysCommandRunning()) return;
  const QString path = chooseLocal(QFileDialog::ExistingFile);
  if (!path.isEmpty()) filesysFileDownload(d, path);
}

void filesysCheck(r7zzDirector& d) {
  if (filesysCommandRunning()) return;
  QString reply;
  const int r = command(d, QStringLiteral("check"), &reply);
  if (r != R7ZZP_COM_OK && r != 19) return;
  showMessageBox(messageInformation,
                 r7zzDirector::tr("ST_BAD_SECTORS") + QLatin1Char('/') + r7zzDirector::tr("ST_TOTAL_SECTORS") +
                     QStringLiteral(" = ") + reply,
                 d.currentPage(), -1);
}

void filesysFormat(r7zzDirector& d) { format(d, false); }

void filesysFormatAll(r7zzDirector& d) { format(d, true); }

void filesysEraseFlash(r7zzDirector& d) {
  if (filesysCommandRunning()) return;
  if (!confirm(d, r7zzDirector::tr("ST_ERASE_FLASH_CONFIRM_QUESTION"))) return;
  command(d, QStringLiteral("eraseflash"));
  filesysDisconnect(d, true);
  d.Home();
}
