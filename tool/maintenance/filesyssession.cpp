#include "filesyssession.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <vector>

#include "apithread.h"
#include "commdevcmd.h"
#include "ethscan.h"
#include "gumainstack.h"
#include "gumodeldlista.h"
#include "guplainpagescontainer.h"
#include "gustatusbar.h"
#include "mainttiming.h"
#include "r7zzdirector.h"
#include "r7zzguiutils.h"
#include "r7zzserveri.h"
#include "r7zzsettings.h"
#include "settingsxml.h"

namespace {

// Connection modes of "link/connMode".
constexpr unsigned char kConnModeEthernet = 1;

// Status items and server commands of the detour.
constexpr std::int32_t kItemHwType = 60;
constexpr std::int32_t kItemVersionHigh = 92;
constexpr std::int32_t kItemVersionLow = 93;
constexpr std::int32_t kItemDeviceState = 113;
constexpr std::int32_t kItemConsoleEcho = 114;
constexpr std::int32_t kItemLowerCase = 139;
// Data item of the device's serial number: one character per index
// (bits 24-31 of the index), at most 10.
constexpr std::int32_t kDataSerial = 132;
constexpr int kSerialChars = 10;
// Product code: one character per index, at most 11; MAC address: two
// words (index 0 and 1 in bits 24-31), the first four bytes and the last two.
constexpr std::int32_t kDataProduct = 131;
constexpr int kProductChars = 11;
constexpr std::int32_t kDataMac = 133;
constexpr std::int32_t kRequestLatch = 19;
constexpr std::int32_t kCommandConsole = 7;
// Item 113 value of a device that runs its console at a reduced rate.
constexpr std::uint32_t kStateReducedRate = 2;

// Results of filesysConnect.
constexpr int kConnectFailed = -1;
constexpr int kConnectRecoveryFailed = -2;

// Device line speeds asked for over Ethernet.
constexpr unsigned long kEthBaudDefault = 921600ul;
constexpr unsigned long kEthBaudFast = 2000000ul;
constexpr unsigned long kEthBaud256 = 460800ul;

// The reduced-rate flag of a controller's session: a record owned by the
// controller, found by its object name. (The block size is the controller's
// consoleCmdParam.)
class SessionRecord : public QObject {
 public:
  explicit SessionRecord(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("filesysSession")); }
  bool reducedRate = false;
  r7zzDeviceIdentity identity;  // the device of the last detour (not read: unknown)
};

// The session's XMODEM block size; a controller that was not set up yet
// has none and transfers with the default.
int blockSizeOf(r7zzDirector& d) { return d.consoleCmdParam > 0 ? d.consoleCmdParam : kFilesysBlockDefault; }

SessionRecord& record(r7zzDirector& d) {
  auto* r = dynamic_cast<SessionRecord*>(
      d.findChild<QObject*>(QStringLiteral("filesysSession"), Qt::FindDirectChildrenOnly));
  if (r == nullptr) r = new SessionRecord(&d);
  return *r;
}

// One console link exists for the whole program, so the command nesting and
// a close asked for during a command are program-wide too.
struct Pending {
  int depth = 0;                      // console commands of the session running now
  bool close = false;                 // a close waits for the running command
  bool sayBye = false;                // ... with "byebye"
  QPointer<r7zzDirector> director;    // whose session it closes
  bool closedUnderCommand = false;    // the session was closed that way; later commands are refused quietly
};
Pending g_pending;

// The progress of transfers, as one run over several of them: a transfer
// with a progress total starts a run over that many bytes, and later ones
// with a total of 0 go on with it (the files of one send). The run is over
// when its bytes have all gone, with the file received by a "get" (the
// device decides how much comes), when a transfer of it fails, when the next
// run starts or when the session closes; its progress callback then gets
// -1 (the shared dialog closes and forgets an Abort).
struct ProgressRun {
  DevCon_ProgressFnT progress = nullptr;
  qint64 total = 0;
  qint64 done = 0;
};
ProgressRun g_run;

void progressRunEnd() {
  const DevCon_ProgressFnT progress = g_run.progress;
  g_run = ProgressRun();
  if (progress != nullptr) progress(-1);
}

FilesysServerOps g_ops;

std::uint32_t opConnectOn(r7zzDirector& d, R7ZZProt_LnkDescrT descr, bool showErrors) {
  if (g_ops.connectOn) return g_ops.connectOn(d, descr, showErrors);
  return d.ConnectOn(R7ZZ_LNKMODE_OPERATIVE, descr, showErrors);
}
std::uint32_t opConnectOff(r7zzDirector& d, R7ZZProt_LnkDescrT descr) {
  if (g_ops.connectOff) return g_ops.connectOff(d, descr);
  return d.ConnectOff(descr);
}
std::uint32_t opRequest(std::int32_t code) { return g_ops.request ? g_ops.request(code) : r7zzServerI_Request(code); }
std::uint32_t opCommand(std::int32_t code, std::uint32_t a1) {
  return g_ops.command ? g_ops.command(code, a1, 0, 0, 0) : r7zzServerI_Command(code, a1, 0, 0, 0);
}
std::uint32_t opStat(std::int32_t item, std::uint32_t* result = nullptr) {
  std::uint32_t v = 0;
  const std::uint32_t r = g_ops.statGet ? g_ops.statGet(item, &v) : r7zzServerI_StatGet(item, &v);
  if (result != nullptr) *result = r;
  return v;
}
// A data item's value; false when the read failed.
bool opData(std::int32_t item, std::uint32_t index, std::uint32_t* v) {
  *v = 0;
  return (g_ops.dataGet ? g_ops.dataGet(item, index, v) : r7zzServerI_DataGet(item, index, 0, 0, 0, v)) == 0;
}
int opRecover(r7zzDirector& d, bool force) { return g_ops.ethRecover ? g_ops.ethRecover(d, force) : ethDeviceRecover(d, force); }
// While the opening of a session waits (the server settling, the device
// switching to its console, the baud switch), the GUI paints and serves its
// timers: a progress dialog that is up (the flashing's) stays alive instead
// of freezing for seconds. It takes no input meanwhile, so that no handler
// starts another step of the session in the middle of this one.
void sessionServeEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
void opSleep(std::uint32_t ms) {
  if (g_ops.sleep)
    g_ops.sleep(ms);
  else
    DevCon_Wait(ms, sessionServeEvents);
}

// Whether a command may be sent once more after the device's result 1:
// only one that does the same when it runs twice. Deleting, formatting,
// sending a file, unpacking, erasing, starting the boot loader and a "cd"
// relative to the current folder do not.
bool repeatable(const QString& command) {
  const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty()) return true;
  static const char* const once[] = {"del", "format", "put", "untar", "eraseflash", "boot"};
  for (const char* word : once)
    if (words.first() == QLatin1String(word)) return false;
  return !(words.first() == QLatin1String("cd") && words.size() > 1);
}

// The idle callback of the console: the GUI goes on with its events while a
// reply is awaited.
void sessionProcessEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

guStatusBar* statusBarOf(r7zzDirector& d) {
  guMainStack* stack = d.mainStackGet();
  return stack != nullptr ? stack->pagesContainer()->statusBar() : nullptr;
}

void statusConnected(r7zzDirector& d, bool connected) {
  if (guStatusBar* bar = statusBarOf(d)) bar->updateConnectionStatus(connected);
}

class OverrideCursor {
 public:
  OverrideCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~OverrideCursor() { restore(); }
  void restore() {
    if (active_) QGuiApplication::restoreOverrideCursor();
    active_ = false;
  }

 private:
  bool active_ = true;
};

// The console's baud index of the "link/baudRate" setting.
int configuredBaudIndex() {
  const int baud = SettingsXml(settingsFilePath()).value(QStringLiteral("link/baudRate")).toInt();
  switch (baud) {
    case 115200:
      return BAUDRATE_115200;
    case 230400:
      return BAUDRATE_230400;
    case 460800:
      return BAUDRATE_460800;
    default:
      return BAUDRATE_921600;
  }
}

// The version record of the main frame from the status items.
void versionFill(char* version, std::uint32_t lowerCase) {
  const std::uint32_t high = opStat(kItemVersionHigh);
  const std::uint32_t low = opStat(kItemVersionLow);
  const std::uint32_t hw = opStat(kItemHwType);
  for (int i = 0; i < 4; ++i) version[i] = static_cast<char>((high >> (24 - 8 * i)) & 0xFFu);
  version[4] = static_cast<char>((low >> 24) & 0xFFu);
  version[5] = static_cast<char>((low >> 16) & 0xFFu);
  version[6] = '-';
  char letter = '?';
  if (hw == 17) letter = 'r';
  if (hw == 18) letter = 'c';
  if (letter != '?' && lowerCase == 0) letter = static_cast<char>(letter - 'a' + 'A');
  version[7] = letter;
}

// Up to `count` characters of a data item, one per index (bits 24-31),
// ending at the first zero, without outer blanks; false when a read failed.
// asRead: the characters as they came, blanks included.
bool dataText(std::int32_t item, int count, QString* out, QByteArray* asRead = nullptr) {
  QByteArray text;
  for (int i = 0; i < count; ++i) {
    std::uint32_t v = 0;
    if (!opData(item, static_cast<std::uint32_t>(i) << 24, &v)) return false;
    const char c = static_cast<char>(v & 0xFFu);
    if (c == '\0') break;
    text.append(c);
  }
  *out = QString::fromLatin1(text.trimmed());
  if (asRead != nullptr) *asRead = text;
  return true;
}

// One read of the identity from the image the server latched; false when
// any read failed.
bool identityReadOnce(r7zzDeviceIdentity* id) {
  std::uint32_t mac[2] = {0, 0};
  std::uint32_t hwResult = 0;
  if (!dataText(kDataSerial, kSerialChars, &id->serial, &id->serialAsRead) || !dataText(kDataProduct, kProductChars, &id->product) ||
      !opData(kDataMac, 0, &mac[0]) || !opData(kDataMac, 1u << 24, &mac[1]))
    return false;
  id->hardware = opStat(kItemHwType, &hwResult);
  if (hwResult != 0) return false;
  const std::uint8_t b[6] = {static_cast<std::uint8_t>(mac[0] >> 24), static_cast<std::uint8_t>(mac[0] >> 16),
                             static_cast<std::uint8_t>(mac[0] >> 8),  static_cast<std::uint8_t>(mac[0]),
                             static_cast<std::uint8_t>(mac[1] >> 24), static_cast<std::uint8_t>(mac[1] >> 16)};
  id->mac = QString::asprintf("%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
  id->read = true;
  return true;
}

// The device's identity as the latched image holds it. A latch or a read
// that fails is tried again (the server may have been busy); when it still
// fails the identity is not read, which is not the same as a device
// without serial number. firstLatch: the result of the latch made before.
r7zzDeviceIdentity deviceIdentity(std::uint32_t firstLatch) {
  r7zzDeviceIdentity id;
  std::uint32_t latch = firstLatch;
  for (int attempt = 0; attempt < MAINT_SES_IDENTITY_TRIES; ++attempt) {
    if (attempt > 0) {
      opSleep(MAINT_TIM_SES_IDENTITY_RETRY_MS);
      latch = opRequest(kRequestLatch);
    }
    id = r7zzDeviceIdentity();
    if (latch == 0 && identityReadOnce(&id)) return id;
  }
  return r7zzDeviceIdentity();
}

// Closes the console link and clears the session; the timer is stopped
// before "byebye", so it stays stopped.
void closeNow(r7zzDirector& d, bool sayBye) {
  if (!d.connected) return;
  // No transfer's progress outlives the console.
  progressRunEnd();
  if (d.keepaliveTimer != nullptr) d.keepaliveTimer->stop();
  if (sayBye) filesysCommand(d, QStringLiteral("byebye"), nullptr, QString(), 0, 0, nullptr, nullptr, true);
  DevCon_LinkClose();
  statusConnected(d, false);
  d.connected = false;
  d.ethernetLink = false;
  d.consoleState = false;
}

}  // namespace

int filesysConnect(r7zzDirector& d, char* version, bool showErrors, bool force, bool recovery, int* bootState) {
  if (bootState != nullptr) *bootState = 0;
  if (d.connected) return kConnectFailed;
  record(d).identity = r7zzDeviceIdentity();

  OverrideCursor cursor;
  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  if (!d.ConnectModeGet(&connMode, &descr)) return kConnectFailed;
  const bool ethernet = connMode == kConnModeEthernet;

  if (ethernet && opRecover(d, recovery) != 0) return kConnectRecoveryFailed;

  // The detour through the server: read what the device reports and ask it
  // to switch to its console.
  if (opConnectOn(d, descr, showErrors) != 0) return kConnectFailed;
  statusConnected(d, true);
  d.connected = true;
  d.ethernetLink = ethernet;

  record(d).identity = deviceIdentity(opRequest(kRequestLatch));
  const std::uint32_t lowerCase = opStat(kItemLowerCase);
  if (version != nullptr) versionFill(version, lowerCase);
  const std::uint32_t state = opStat(kItemDeviceState);
  if (bootState != nullptr) *bootState = static_cast<int>(state);
  record(d).reducedRate = state == kStateReducedRate;

  const bool noConsole = state == 0 && lowerCase == 0 && !force;
  if (!noConsole) {
    const std::uint32_t source = (lowerCase == 0 || state == kStateReducedRate) ? state : 0;
    opCommand(kCommandConsole, (source & 0xFFu) | (1u << 8));
    if ((source & 0xFFu) != 0) {
      // Until the server has seen the device switch to its console.
      const std::uint32_t start = r7zzDirector::msTickGet();
      while (opStat(kItemConsoleEcho) == 0 &&
             static_cast<std::uint32_t>(r7zzDirector::msTickGet() - start) <= MAINT_TMO_SES_ECHO_WAIT_MS)
        opSleep(MAINT_TIM_SES_ECHO_POLL_MS);
    }
    opSleep(MAINT_TIM_SES_SERVER_SETTLE_MS);
  }

  // Console and server connection are never open together.
  if (opConnectOff(d, descr) != 0) return kConnectFailed;
  opSleep(MAINT_TIM_SES_SERVER_SETTLE_MS);
  d.connected = false;
  d.ethernetLink = false;

  const int baudSwitch = (state != 0 || lowerCase != 0) ? 1 : 0;
  if (noConsole) {
    statusConnected(d, false);
    return 0;
  }

  const int baudIndex = configuredBaudIndex();
  int result = DevCon_LinkOpen(descr, BAUDRATE_115200);
  if (result == R7ZZP_COM_OK && baudSwitch == 1) {
    // Serial: device and port move to the configured rate. Ethernet: only
    // the device's side changes.
    result = ethernet ? DevCon_BaudSet(BAUDRATE_115200, kEthBaudDefault, sessionServeEvents)
                      : DevCon_BaudSet(baudIndex, 0, sessionServeEvents);
  }
  if (result != R7ZZP_COM_OK) {
    DevCon_LinkClose();
    statusConnected(d, false);
    cursor.restore();
    if (showErrors) filesysConnError(d, result);
    return kConnectFailed;
  }

  if (baudSwitch == 1 && d.keepaliveTimer != nullptr) d.keepaliveTimer->start(static_cast<int>(MAINT_TIM_SES_KEEPALIVE_MS));
  statusConnected(d, true);
  d.connected = true;
  d.ethernetLink = ethernet;
  d.consoleState = true;
  g_pending.closedUnderCommand = false;
  return baudSwitch;
}

int filesysCommand(r7zzDirector& d, const QString& command, QString* reply, const QString& localFile, long rxLimit,
                   long fileSize, DevCon_ProgressFnT progress, DevCon_AbortFnT abort, bool showErrors) {
  // The page was left while another command ran and the session went with
  // it: what that page still sends has no console to go to.
  if (g_pending.closedUnderCommand && !d.connected) {
    if (reply != nullptr) reply->clear();
    return R7ZZP_COM_NO_LINK;
  }

  QByteArray line = command.toLatin1();
  line += command == QLatin1String("byebye") ? "\r" : "\r\n";
  if (line.size() > 0xFFFF) line.truncate(0xFFFF);
  // The line end added here is the command's only one: a text that holds
  // its own (a file name from a package, say) would make the device run what
  // follows it as a command of its own. The link refuses such a line too;
  // refused here, no transfer's closing line follows it either.
  if (!DevCon_CommandIsOneLine(line.constData(), static_cast<std::uint16_t>(line.size()))) {
    if (reply != nullptr) reply->clear();
    if (showErrors) filesysConnError(d, R7ZZP_COM_BAD_COMMAND);
    return R7ZZP_COM_BAD_COMMAND;
  }

  const bool keepalive = command == QLatin1String("keepalive");
  QTimer* timer = d.keepaliveTimer;
  int restartInterval = -1;
  if (!keepalive && timer != nullptr && timer->isActive()) {
    restartInterval = timer->interval();
    timer->stop();
  }
  const std::wstring wide = localFile.toStdWString();
  std::vector<char> buffer(static_cast<std::size_t>(kFilesysReplyBytes), '\0');
  const int blockSize = blockSizeOf(d);

  const QString head = command.left(3);
  const bool transfer = (head == QLatin1String("get") || head == QLatin1String("put")) && !localFile.isEmpty();
  if (transfer) {
    if (fileSize != 0) {
      progressRunEnd();
      if (progress != nullptr && fileSize > 0) g_run = ProgressRun{progress, fileSize, 0};
    } else if (g_run.progress == nullptr) {
      // Nothing to go on with: the transfer shows no progress.
      fileSize = -1;
      progress = nullptr;
      abort = nullptr;
    }
  }

  ++g_pending.depth;
  int result = R7ZZP_COM_OK;
  const int attempts = repeatable(command) ? 2 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    result = DevCon_Command(line.constData(), static_cast<std::uint16_t>(line.size()), buffer.data(),
                            kFilesysReplyBytes, localFile.isEmpty() ? nullptr : wide.c_str(), rxLimit, fileSize,
                            blockSize, progress, abort, sessionProcessEvents);
    if (result != 1) break;
  }
  buffer[static_cast<std::size_t>(kFilesysReplyBytes - 1)] = '\0';
  // The reply whole: a NUL the device sent within it stays in the text
  // (a line garbled on its way must not read as a shorter one).
  if (reply != nullptr)
    *reply = QString::fromLatin1(buffer.data(), qBound(0, DevCon_LastReplyLength(), kFilesysReplyBytes - 1));

  // A transfer is followed by an empty line. After a file sent to the
  // device, the answer to it is the device's verdict on the file: a
  // transfer that went through counts only when the device kept the file.
  if (head == QLatin1String("get") || head == QLatin1String("put")) {
    char verdict[kFilesysReplyBytes / 64] = {};
    const int kept = DevCon_Command("\r\n", 2, verdict, static_cast<int>(sizeof(verdict)), nullptr, 0, 0, blockSize,
                                    nullptr, nullptr, nullptr);
    if (head == QLatin1String("put") && result == R7ZZP_COM_OK) result = kept;
  }
  if (transfer && g_run.progress != nullptr) {
    if (result == R7ZZP_COM_OK) g_run.done += QFileInfo(localFile).size();
    if (result != R7ZZP_COM_OK || head == QLatin1String("get") || g_run.done >= g_run.total) progressRunEnd();
  }

  if (restartInterval >= 0 && timer != nullptr) timer->start(restartInterval);
  if (result != R7ZZP_COM_OK && showErrors && !keepalive) filesysConnError(d, result);
  --g_pending.depth;

  // A close asked for while this command waited.
  if (g_pending.depth == 0 && g_pending.close) {
    g_pending.close = false;
    if (g_pending.director != nullptr) {
      closeNow(*g_pending.director, g_pending.sayBye);
      g_pending.closedUnderCommand = true;
    }
    g_pending.director = nullptr;
  }
  return result;
}

void filesysTimer(r7zzDirector& d) {
  // A connection the device closed or reset takes nothing more: the
  // keepalive ends with it.
  CommDevCmdT* link = DevCon_LinkGet();
  if (link == nullptr || !link->CommDevIsOpened()) {
    if (d.keepaliveTimer != nullptr) d.keepaliveTimer->stop();
    return;
  }
  // Nothing goes to the device while a box waits for the operator: a
  // keepalive would wait for its reply inside the box's wait, and the box
  // could not return before it had.
  if (messageBoxWaiting()) return;
  filesysCommand(d, QStringLiteral("keepalive"), nullptr, QString(), 0, 0, nullptr, nullptr, true);
}

void filesysDisconnect(r7zzDirector& d, bool sayBye) {
  if (!d.connected) return;
  if (g_pending.depth > 0) {
    // Closing the link under the waiting command would pull the link from
    // under its reader: close when it has returned.
    if (d.keepaliveTimer != nullptr) d.keepaliveTimer->stop();
    g_pending.close = true;
    g_pending.sayBye = g_pending.sayBye || sayBye;
    g_pending.director = &d;
    return;
  }
  closeNow(d, sayBye);
}

int filesysDriveSet(r7zzDirector& d, const QString& drive) {
  const int r = filesysCommand(d, QStringLiteral("drive ") + drive, nullptr, QString(), 0, 0, nullptr, nullptr, true);
  if (r != R7ZZP_COM_OK) {
    d.backUnlessCurrent(d.updateMenu);
    return -1;
  }
  return 0;
}

int filesysCwdGet(r7zzDirector& d) {
  QString reply;
  const int r = filesysCommand(d, QStringLiteral("cd"), &reply, QString(), 0, 0, nullptr, nullptr, true);
  if (r != R7ZZP_COM_OK) {
    d.consolePath = QString();
    d.backUnlessCurrent(d.updateMenu);
    return -1;
  }
  QString first = reply.section(QLatin1Char('\n'), 0, 0);
  if (first.endsWith(QLatin1Char('\r'))) first.chop(1);
  if (guMainStack* stack = d.mainStackGet()) stack->pagesContainer()->setDescr(first);
  if (first.endsWith(QLatin1Char('\\'))) first.chop(1);
  d.consolePath = first;
  return 0;
}

int filesysXmpackSet(r7zzDirector& d, bool enable, unsigned long deviceBaud, int blockEthernet, int blockSerial) {
  int block = 0;
  if (d.ethernetLink) {
    if (!enable) return DevCon_BaudSet(BAUDRATE_115200, kEthBaudDefault);
    const int r = DevCon_BaudSet(BAUDRATE_115200, deviceBaud);
    if (r != R7ZZP_COM_OK) return r;
    block = blockEthernet;
  } else {
    if (!enable) return 0;
    block = blockSerial;
  }
  const int r =
      filesysCommand(d, QStringLiteral("xmpack %1").arg(block), nullptr, QString(), 0, 0, nullptr, nullptr, false);
  if (r == R7ZZP_COM_OK) {
    d.consoleCmdParam = block;
    return 0;
  }
  if (!d.ethernetLink) {
    // The device keeps its default blocks: transfers go on with them.
    d.consoleCmdParam = kFilesysBlockDefault;
    return 0;
  }
  // A switch-on that failed is not switched off by its callers: the device
  // goes back to its usual speed here, and the refusal is what they get.
  DevCon_BaudSet(BAUDRATE_115200, kEthBaudDefault);
  return r;
}

int filesysXmpack1024(r7zzDirector& d, bool enable, bool reducedRate) {
  return filesysXmpackSet(d, enable, reducedRate ? kEthBaudDefault : kEthBaudFast, 1024, 1024);
}

int filesysXmpack256(r7zzDirector& d, bool enable) { return filesysXmpackSet(d, enable, kEthBaud256, 256, 256); }

void filesysConnError(r7zzDirector& d, int code) {
  if (code == R7ZZP_COM_OK || code == 19 || code == R7ZZP_COM_XM_CANCEL) return;
  // Whatever waits were shown, the box must be answerable.
  for (int i = 0; i < 3; ++i) QGuiApplication::restoreOverrideCursor();
  QString text = r7zzDirector::tr("ST_COMMUNICATION_ERROR");
  if (code == R7ZZP_COM_LINK_OPEN) text += QStringLiteral(" - ") + r7zzDirector::tr("ST_CONNECTION_FAILED");
  showMessageBox(messageError, text, d.currentPage(), code);
}

int filesysRecover(r7zzDirector& d, bool force) { return opRecover(d, force); }

int filesysBlockSizeGet(r7zzDirector& d) { return blockSizeOf(d); }

bool filesysReducedRateGet(r7zzDirector& d) { return record(d).reducedRate; }

r7zzDeviceIdentity filesysDeviceIdentityGet(r7zzDirector& d) { return record(d).identity; }

bool filesysCommandRunning() { return g_pending.depth > 0; }

void filesysServerOpsSet(const FilesysServerOps& ops) { g_ops = ops; }

void filesysSessionReset() {
  g_ops = FilesysServerOps();
  g_pending = Pending();
  g_run = ProgressRun();
}
