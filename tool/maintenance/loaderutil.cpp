/*
 * Implements the loader helpers: loader results become translated error texts and boxes, link
 * records and baud settings are mapped onto the library's types, and the console sends "boot 1".
 * The step record links the two threads: loaderStepCall writes it from the worker thread around
 * each library call, and LoaderStepView::look reads it on the GUI thread. A look that sees the
 * record's serial change between its two reads is dropped. The pause function sits in an atomic
 * shared by both threads, and LoaderCursor counts its cursor overrides so that each one is undone
 * once.
 */
#include "loaderutil.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <atomic>

#include "devcon.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"

const char* const kLoaderTextComErr = "ST_LOADER_COM_ERR";
const char* const kLoaderTextConnecting = "ST_LOADER_CONNECTING";
const char* const kLoaderTextWaitReset = "ST_LOADER_WAIT_RESET";
const char* const kLoaderTextErase = "ST_LOADER_ERASE";
const char* const kLoaderTextProgram = "ST_LOADER_PROGRAM";
const char* const kLoaderTextCheck = "ST_LOADER_PROGRAM_CHECK";

namespace {

void realSleep(std::uint32_t ms) { QThread::msleep(ms); }

// Read by loaderSleep on the worker thread and written by loaderSleepFnSet. It is never null,
// because a null set stores realSleep.
std::atomic<LoaderSleepFnT> sleepFn{&realSleep};

}  // namespace

QString loaderErrorDetailKey(int result) {
  switch (result) {
    case R7ZZLOADER_ERR_LINK:
    case R7ZZLOADER_ERR_SEND:
    case R7ZZLOADER_ERR_NOANSWER:
    case R7ZZLOADER_ERR_NORESET:
    case R7ZZLOADER_ERR_PROTOCOL:
      return QStringLiteral("ST_LOADER_COM_ERR");
    case R7ZZLOADER_ERR_VERIFY:
      return QStringLiteral("ST_LOADER_VERIFY_ERR");
    case R7ZZLOADER_ERR_FILE:
      return QStringLiteral("ST_LOADER_FILE_ERR");
    default:
      return QString();
  }
}

QString loaderErrorMessage(int result) {
  if (result == R7ZZLOADER_OK || result == R7ZZLOADER_ERR_ABORTED) return QString();
  QString text = r7zzDirector::tr("ST_LOADER_ERROR");
  const QString detail = loaderErrorDetailKey(result);
  // tr takes its source text as const char*, so the key goes back to Latin-1 bytes. A result
  // without a detail, such as 6, keeps the bare heading.
  if (!detail.isEmpty()) text += QStringLiteral(" - ") + r7zzDirector::tr(detail.toLatin1().constData());
  return text;
}

void loaderErrorText(r7zzDirector& director, int result) {
  const QString text = loaderErrorMessage(result);
  if (text.isEmpty()) return;
  showMessageBox(messageError, text, director.currentPage(), result);
}

void loaderProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void loaderLinkDescrCopy(const R7ZZProt_LnkDescrT& source, R7ZZLoader_LnkDescrS& destination) {
  switch (source.eType) {
    case R7ZZPROT_LNK_SERIAL:
      destination.eType = R7ZZLOADER_LNK_SERIAL;
      destination.uCOMIdx = source.uCOMIdx;
      break;
    case R7ZZPROT_LNK_ETHERNET:
      destination.eType = R7ZZLOADER_LNK_ETHERNET;
      // Only the fields of the chosen type are written. The run passes a value-initialized record,
      // so the other fields stay zero.
      for (int i = 0; i < 4; ++i) destination.sAddr[i] = source.sAddr[i];
      break;
    default:
      destination.eType = R7ZZLOADER_LNK_NONE;
      break;
  }
}

bool isRemotePanelIndex(int panelIndex) { return panelIndex == 2; }

void loaderSleep(std::uint32_t ms) { sleepFn.load()(ms); }

void loaderSleepFnSet(LoaderSleepFnT fn) { sleepFn.store(fn != nullptr ? fn : &realSleep); }

R7ZZLoaderBaudE loaderBaudFromSetting(std::uint32_t baud) {
  switch (baud) {
    case 230400u:
      return R7ZZLOADER_BAUD_230400;
    case 460800u:
      return R7ZZLOADER_BAUD_460800;
    case 115200u:
      return R7ZZLOADER_BAUD_115200;
    // Any value not listed, 0 included, lands on the fastest index.
    default:
      return R7ZZLOADER_BAUD_921600;
  }
}

int loaderConsoleBoot(r7zzDirector& d, bool force, bool recovery, int* panelIndex) {
  // No console (none could be opened, or the device offers none): there is
  // nobody to send "boot 1" to.
  if (d.filesysConnect(nullptr, false, force ? 1 : 0, recovery, panelIndex) < 0 || !d.connected)
    return R7ZZP_COM_OK;
  QString reply;
  const int r = d.filesysCommand(QStringLiteral("boot 1"), &reply, nullptr, 0, 0, 0, 0, false);
  // The device restarts into its boot loader: it may answer, stay silent
  // or drop the connection.
  const bool left = r == R7ZZP_COM_OK || (r == R7ZZP_COM_TIMEOUT && DevCon_LastReplyTimedOut()) ||
                    (r == R7ZZP_COM_NO_LINK && DevCon_LastReplyLinkLost());
  // "byebye" goes out only after a refusal; a device that left gets none.
  d.filesysDisconnect(!left);
  return left ? R7ZZP_COM_OK : r;
}

int loaderStepCall(r7zzDirector& d, const char* key, const std::function<int()>& call) {
  const QString text = QString::fromLatin1(key);
  // Publishing the percent the call starts from lets the view tell whether the library has moved
  // since.
  d.loaderStepSet(text, true, r7zzloaderPercentGet());
  const int result = call();
  d.loaderStepSet(text, false, r7zzloaderPercentGet());
  return result;
}

bool LoaderStepView::look(const r7zzDirector& d) {
  const r7zzDirector::LoaderStep before = d.loaderStepGet();
  const int library = r7zzloaderPercentGet();
  const r7zzDirector::LoaderStep after = d.loaderStepGet();
  // The worker published between the two reads, so the library's percent may belong to either
  // step.
  if (before.serial != after.serial) return false;
  if (before.serial != serial_) {
    serial_ = before.serial;
    // A new step starts unmoved, whatever the previous one reached.
    moved_ = false;
  }
  if (before.callRunning) {
    // Example: the erase ended at 100 and the program call starts. The library still reads 100, so
    // the view shows 0. At 3 it shows 3, and it stays moved even if the library later returns to
    // 100.
    moved_ = moved_ || library != before.percent;
    percent_ = moved_ ? library : 0;
  } else {
    // The call has ended, so its published end percent is shown.
    percent_ = before.percent;
  }
  text_ = before.text;
  return true;
}

LoaderCursor::~LoaderCursor() {
  while (depth_ > 0) restore();
}

void LoaderCursor::wait() {
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  ++depth_;
}

void LoaderCursor::restore() {
  // Unbalanced restores do nothing, so they never pop an override this cursor did not set.
  if (depth_ == 0) return;
  QGuiApplication::restoreOverrideCursor();
  --depth_;
}
