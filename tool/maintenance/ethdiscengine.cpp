// The discovery engine: one instance, its state machine and the step
// actions that build, send and read the datagrams.
#include <cstdio>
#include <cstring>

#include "ethdisc.h"
#include "ethdiscclock.h"
#include "mainttiming.h"
#include "ethdisctransport.h"
#include "ethdiscxml.h"

namespace {

// Answers of EthDiscConfigAnswer and EthDiscRecoveryAnswer.
enum AnswerE { answerOk = 0, answerNone = 1, answerError = 2, answerIncomplete = 3 };

// There is a single instance, and EthDiscStart resets it whole. The states are grouped: 1–5 scan,
// 6–9 configuration, 10–13 reset, 14–17 recovery, and 0 is idle. The last state of each group
// closes the sockets. counter counts the tries of the current request. result holds 0 or an error
// code, to be read once busy clears.
struct Engine {
  bool busy = false;
  EthDiscAdapterRec adapters[ETHDISC_MAX_ADAPTERS_RUN] = {};
  int adapterCount = 0;
  // Indexed like adapters, and set to ETHDISC_INVALID_SOCKET when an adapter has no socket.
  EthDiscSocketT sockets[ETHDISC_MAX_SOCKETS] = {};
  EthDiscDeviceRec devices[ETHDISC_MAX_DEVICES] = {};
  int deviceCount = 0;
  // Holds the request copied in by EthDiscStart. A confirmation or acknowledgement overwrites it
  // in place with the values the device reports.
  EthDiscDeviceRec config = {};
  int state = 0;
  int counter = 0;
  int result = 0;
  std::uint32_t resetTick = 0;
  // One datagram, plus a NUL behind it so that a received text always ends.
  char message[ETHDISC_DATAGRAM_SIZE + 1] = {};
  // The bytes still free in message, replaced after each line by the value XmlLineAppend returns.
  int room = 0;
};

Engine engine;

void messageClear() {
  std::memset(engine.message, 0, sizeof(engine.message));
  // room excludes the extra byte, so the message always keeps a closing NUL.
  engine.room = ETHDISC_DATAGRAM_SIZE;
}

void lineAppend(int kind, const char* name, const char* value) {
  engine.room = XmlLineAppend(kind, name, value, engine.room, engine.message);
}

// Declaration and open tag of a message.
void messageBegin(const char* root) {
  messageClear();
  lineAppend(XML_LINE_DECLARATION, "1.0", "utf-8");
  lineAppend(XML_LINE_OPEN, root, nullptr);
}

void messageEnd(const char* root) { lineAppend(XML_LINE_CLOSE, root, nullptr); }

// Sends the message on every open socket in adapter order; the first failed
// send ends it with failCode. failCode 0: failures are ignored.
int messageSendAll(int failCode) {
  for (int i = 0; i < engine.adapterCount; ++i) {
    if (engine.sockets[i] == ETHDISC_INVALID_SOCKET) continue;
    // Each send carries the full datagram size, zero padding included, whatever the length of the
    // text. With failCode 0, every socket is tried.
    if (EthDiscSend(engine.sockets[i], ETHDISC_PORT, engine.message, ETHDISC_DATAGRAM_SIZE) != 0 && failCode != 0)
      return failCode;
  }
  return 0;
}

// Receives one datagram into the message buffer; false when nothing came.
bool messageReceive(EthDiscSocketT sock, std::uint32_t waitMs) {
  std::memset(engine.message, 0, sizeof(engine.message));
  // Clearing first stops a shorter datagram from ending in an earlier one's text. A negative
  // return counts as nothing received.
  return EthDiscReceive(sock, engine.message, ETHDISC_DATAGRAM_SIZE, waitMs) >= 0;
}

// Reads a child's value into a field of width bytes; false when it is missing.
bool childGet(const char* name, char* field, int width) {
  std::memset(field, 0, static_cast<std::size_t>(width));
  // The field is zeroed first, so a missing child leaves it empty.
  return XmlTagValueGet(name, field, width, engine.message) == 0;
}

// The same into a field that keeps its value when the child is missing.
template <std::size_t N>
bool childCopy(const char* name, char (&field)[N]) {
  // Reading into a temporary leaves the config field intact on failure. Success copies all N
  // bytes.
  char value[N] = {};
  if (XmlTagValueGet(name, value, static_cast<int>(N), engine.message) != 0) return false;
  std::memcpy(field, value, N);
  return true;
}

// Only the first four characters count, so "Automatic" reads as automatic, and anything else reads
// as static.
bool isAutoText(const char* text) { return std::strncmp(text, "Auto", 4) == 0; }

// A confirmation or acknowledgement that names another device is not for
// this request. One without a serial code is taken as it comes.
bool namesOtherDevice() {
  char serial[sizeof(EthDiscDeviceRec::SerialCode)] = {};
  // A missing serial code returns false, so the answer is accepted.
  if (!childGet("SerialCode", serial, sizeof(serial))) return false;
  return std::strcmp(serial, engine.config.SerialCode) != 0;
}

int EthDiscOpen() { return EthDiscSocketsOpen(engine.adapterCount, engine.sockets, engine.adapters); }

void EthDiscClose() {
  EthDiscSocketsClose(engine.adapterCount, engine.sockets);
  // The close states and EthDiscStart's missing-record case are the only places that clear busy.
  engine.busy = false;
}

int EthDiscEnterSend() {
  // The message is sent twice on every open socket, and the first failed send ends the step with
  // ETHDISC_ERR_SCAN_SEND.
  for (int pass = 0; pass < 2; ++pass) {
    messageBegin("QuorvexDiscoveryEnter");
    messageEnd("QuorvexDiscoveryEnter");
    if (messageSendAll(ETHDISC_ERR_SCAN_SEND) != 0) return ETHDISC_ERR_SCAN_SEND;
  }
  return 0;
}

int EthDiscScanSend() {
  messageBegin("QuorvexDiscoveryScan");
  messageEnd("QuorvexDiscoveryScan");
  return messageSendAll(ETHDISC_ERR_SCAN_SEND);
}

void EthDiscDetectedSend(EthDiscSocketT sock, const char* serialCode) {
  messageBegin("QuorvexDiscoveryDetected");
  lineAppend(XML_LINE_ELEMENT, "SerialCode", serialCode);
  messageEnd("QuorvexDiscoveryDetected");
  // Acknowledges each accepted answer on the socket it came through. A failed send is ignored.
  EthDiscSend(sock, ETHDISC_PORT, engine.message, ETHDISC_DATAGRAM_SIZE);
}

// Takes the answers that arrive on one adapter within the wait, each wait
// starting afresh after an answer.
void EthDiscAnswerParse(int adapter, std::uint32_t waitMs) {
  const EthDiscSocketT sock = engine.sockets[adapter];
  for (;;) {
    // A steady stream of datagrams keeps the loop going past waitMs, because each datagram
    // restarts the wait.
    if (!messageReceive(sock, waitMs)) return;
    // When the table is full, the datagram just received is dropped.
    if (engine.deviceCount >= ETHDISC_MAX_DEVICES) return;
    char type[16] = {};
    if (!childGet("DeviceType", type, sizeof(type)) || std::strcmp(type, ETHDISC_DEVICE_TYPE) != 0) continue;

    EthDiscDeviceRec& rec = engine.devices[engine.deviceCount];
    std::memset(&rec, 0, sizeof(rec));
    char mode[16] = {};
    char status[4] = {};
    // Any missing required child drops the answer. The slot is reused, because deviceCount only
    // grows once an answer is complete.
    if (!childGet("ProtVer", rec.ProtVer, sizeof(rec.ProtVer)) ||
        !childGet("SerialCode", rec.SerialCode, sizeof(rec.SerialCode)) ||
        !childGet("MACAddr", rec.MACAddr, sizeof(rec.MACAddr)) || !childGet("IPMode", mode, sizeof(mode)) ||
        !childGet("IPAddress", rec.IPAddress, sizeof(rec.IPAddress)))
      continue;
    rec.IPMode = isAutoText(mode) ? 1 : 0;
    const bool haveStatus = childGet("IPSt", status, sizeof(status));
    if (!childGet("Subnet", rec.Subnet, sizeof(rec.Subnet)) || !childGet("Gateway", rec.Gateway, sizeof(rec.Gateway)))
      continue;
    // A status of '1' gives 1, and any other status gives 0. Without a status, automatic devices
    // get 2 and static ones get 1.
    if (haveStatus)
      rec.IPSt = status[0] == '1' ? 1 : 0;
    else
      rec.IPSt = rec.IPMode == 1 ? 2 : 1;

    const EthDiscAdapterRec& a = engine.adapters[adapter];
    // Each record keeps the text of the adapter it was heard on.
    std::memcpy(rec.AdapterIP, a.ipText, sizeof(rec.AdapterIP));
    std::memcpy(rec.AdapterMask, a.maskText, sizeof(rec.AdapterMask));
    std::memcpy(rec.AdapterDescr, a.description, sizeof(rec.AdapterDescr));

    // Nothing is deduplicated here: a device answering all three scans is stored three times.
    EthDiscDetectedSend(sock, rec.SerialCode);
    ++engine.deviceCount;
  }
}

int EthDiscAnswersReceive() {
  // The answer phase is shared among the adapters that have a socket.
  int open = 0;
  for (int i = 0; i < engine.adapterCount; ++i)
    if (engine.sockets[i] != ETHDISC_INVALID_SOCKET) ++open;
  if (open == 0) return 0;
  // Integer division splits the scaled phase evenly. For example, 3000 ms over two open sockets
  // gives each adapter 1500 ms per wait.
  const std::uint32_t wait = EthDiscWaitMs(MAINT_TMO_DISC_SCAN_PHASE_MS) / static_cast<std::uint32_t>(open);
  for (int i = 0; i < engine.adapterCount; ++i)
    if (engine.sockets[i] != ETHDISC_INVALID_SOCKET) EthDiscAnswerParse(i, wait);
  return 0;
}

int EthDiscConfigSend() {
  const EthDiscDeviceRec& c = engine.config;
  messageBegin("QuorvexDeviceConfig");
  lineAppend(XML_LINE_ELEMENT, "SerialCode", c.SerialCode);
  // Any nonzero IPMode is sent as Auto.
  lineAppend(XML_LINE_ELEMENT, "IPMode", c.IPMode != 0 ? "Auto" : "Static");
  lineAppend(XML_LINE_ELEMENT, "IPAddress", c.IPAddress);
  lineAppend(XML_LINE_ELEMENT, "Subnet", c.Subnet);
  lineAppend(XML_LINE_ELEMENT, "Gateway", c.Gateway);
  messageEnd("QuorvexDeviceConfig");
  return messageSendAll(ETHDISC_ERR_CONFIG);
}

int EthDiscConfigAnswer() {
  // With no adapter, this reports no answer, so the run uses up its tries and then fails.
  if (engine.adapterCount == 0) return answerNone;
  const std::uint32_t wait = EthDiscWaitMs(MAINT_TMO_DISC_CONFIG_ANSWER_MS);
  for (int i = 0; i < engine.adapterCount; ++i) {
    if (engine.sockets[i] == ETHDISC_INVALID_SOCKET) continue;
    // Sockets are drained in adapter order, and datagrams that are neither confirmation nor error
    // are skipped.
    while (messageReceive(engine.sockets[i], wait)) {
      // A null buffer of width 0 only tests whether the tag is present.
      if (XmlTagValueGet("QuorvexDeviceConfigOK", nullptr, 0, engine.message) == 0) {
        if (namesOtherDevice()) continue;
        EthDiscDeviceRec& c = engine.config;
        char mode[16] = {};
        // A missing IPMode is taken as automatic.
        c.IPMode = (!childGet("IPMode", mode, sizeof(mode)) || isAutoText(mode)) ? 1 : 0;
        // Fields read before a missing one have already overwritten the config record.
        if (!childCopy("IPAddress", c.IPAddress)) return answerIncomplete;
        if (!childCopy("Subnet", c.Subnet)) return answerIncomplete;
        if (!childCopy("Gateway", c.Gateway)) return answerIncomplete;
        return answerOk;
      }
      if (XmlTagValueGet("QuorvexDeviceConfigError", nullptr, 0, engine.message) == 0) {
        if (namesOtherDevice()) continue;
        // A device error fails the run at once, with no retry.
        return answerError;
      }
    }
  }
  return answerNone;
}

int EthDiscResetSend() {
  messageBegin("QuorvexDeviceReset");
  lineAppend(XML_LINE_ELEMENT, "DeviceType", ETHDISC_DEVICE_TYPE);
  lineAppend(XML_LINE_ELEMENT, "DevicePID", ETHDISC_DEVICE_PID);
  messageEnd("QuorvexDeviceReset");
  const int r = messageSendAll(ETHDISC_ERR_CONFIG);
  // The tick is taken after the sends, so the reset wait counts from then. A failed send still
  // sets it.
  engine.resetTick = EthDiscTickGet();
  return r;
}

// Step 12 returns at once until this holds, so the caller's step loop keeps polling it.
bool EthDiscResetWait() { return EthDiscTickElapsed(engine.resetTick) >= EthDiscWaitMs(MAINT_TIM_DISC_RESET_WAIT_MS); }

int EthDiscRecoverySend() {
  messageBegin("QuorvexDeviceRecovery");
  lineAppend(XML_LINE_ELEMENT, "SerialCode", engine.config.SerialCode);
  messageEnd("QuorvexDeviceRecovery");
  return messageSendAll(ETHDISC_ERR_RECOVERY);
}

int EthDiscRecoveryAnswer() {
  if (engine.adapterCount == 0) return answerNone;
  const std::uint32_t wait = EthDiscWaitMs(MAINT_TMO_DISC_RECOVERY_ANSWER_MS);
  for (int i = 0; i < engine.adapterCount; ++i) {
    if (engine.sockets[i] == ETHDISC_INVALID_SOCKET) continue;
    while (messageReceive(engine.sockets[i], wait)) {
      // Only acknowledgements count; every other datagram is skipped.
      if (XmlTagValueGet("QuorvexDeviceRecoveryAck", nullptr, 0, engine.message) != 0) continue;
      if (namesOtherDevice()) continue;
      EthDiscDeviceRec& c = engine.config;
      if (!childCopy("IPAddress", c.IPAddress)) return answerIncomplete;
      char status[4] = {};
      // 2 means the acknowledgement gave no status. Only 1 counts as ready in
      // EthDiscDeviceRecover.
      c.IPSt = childGet("IPSt", status, sizeof(status)) ? (status[0] == '1' ? 1 : 0) : 2;
      return answerOk;
    }
  }
  return answerNone;
}

// A request that went unanswered (or was answered incompletely) uses up one
// of its tries; the third one ends the run with failCode.
void retryOrFail(int sendState, int waitState, bool resend, int failCode, int closeState) {
  // counter starts at 0 and is shared by unanswered and incomplete tries, so ETHDISC_MAX_REQUESTS
  // failures in all end the run. With 3, failures one and two retry and the third closes.
  if (engine.counter < ETHDISC_MAX_REQUESTS - 1) {
    ++engine.counter;
    engine.state = resend ? sendState : waitState;
  } else {
    engine.result = failCode;
    engine.state = closeState;
  }
}

}  // namespace

void EthDiscStart(int mode, const EthDiscDeviceRec* record) {
  // The sockets of a run that was left busy are closed first.
  if (engine.busy) EthDiscClose();
  // Discards the previous run's devices, config and result.
  engine = Engine();
  // Every socket starts invalid until the open step fills it.
  for (EthDiscSocketT& s : engine.sockets) s = ETHDISC_INVALID_SOCKET;
  engine.adapterCount = EthDiscAdaptersGet(ETHDISC_MAX_ADAPTERS_RUN, engine.adapters);
  engine.busy = true;
  switch (mode) {
    case ETHDISC_MODE_CONFIG:
      engine.state = 6;
      break;
    case ETHDISC_MODE_RECOVERY:
      engine.state = 14;
      break;
    case ETHDISC_MODE_RESET:
      engine.state = 10;
      break;
    // Any mode other than the three above runs a scan.
    default:
      engine.state = 1;
      break;
  }
  if (mode == ETHDISC_MODE_CONFIG || mode == ETHDISC_MODE_RECOVERY) {
    // The run ends before any step: busy is already false and result carries the error.
    if (record == nullptr) {
      engine.result = mode == ETHDISC_MODE_CONFIG ? ETHDISC_ERR_CONFIG : ETHDISC_ERR_RECOVERY;
      engine.state = 0;
      engine.busy = false;
    } else {
      engine.config = *record;
    }
  }
  engine.counter = 0;
}

void EthDiscStep() {
  switch (engine.state) {
    // --- scan ---
    case 1:
      engine.result = EthDiscOpen();
      engine.state = engine.result == 0 ? 2 : 5;
      break;
    case 2:
      engine.result = EthDiscEnterSend();
      engine.state = engine.result == 0 ? 3 : 5;
      break;
    case 3:
      engine.result = EthDiscScanSend();
      engine.state = engine.result == 0 ? 4 : 5;
      break;
    case 4:
      // Counter values 0 and 1 loop back to state 3, so Scan is sent and answers are gathered
      // three times. After the third pass, finding no device gives ETHDISC_ERR_NO_DEVICE.
      engine.result = EthDiscAnswersReceive();
      if (engine.result != 0) {
        engine.state = 5;
      } else if (engine.counter <= 1) {
        ++engine.counter;
        engine.state = 3;
      } else {
        if (engine.deviceCount == 0) engine.result = ETHDISC_ERR_NO_DEVICE;
        engine.state = 5;
      }
      break;
    case 5:
    // Each mode's last state closes the sockets and goes idle. Steps in state 0 do nothing.
    case 9:
    case 13:
    case 17:
      EthDiscClose();
      engine.state = 0;
      break;
    // --- configuration ---
    case 6:
      engine.result = EthDiscOpen();
      engine.state = engine.result == 0 ? 7 : 9;
      break;
    case 7:
      engine.result = EthDiscConfigSend();
      engine.state = engine.result == 0 ? 8 : 9;
      break;
    case 8:
      switch (EthDiscConfigAnswer()) {
        case answerOk:
          engine.result = 0;
          engine.state = 9;
          break;
        case answerNone:
          // No answer sends the request again, while an incomplete confirmation waits again
          // without resending.
          retryOrFail(7, 8, true, ETHDISC_ERR_CONFIG, 9);
          break;
        case answerError:
          engine.result = ETHDISC_ERR_CONFIG;
          engine.state = 9;
          break;
        default:
          // An incomplete confirmation: wait again, but not for ever.
          retryOrFail(7, 8, false, ETHDISC_ERR_CONFIG, 9);
          break;
      }
      break;
    // --- reset ---
    case 10:
      engine.result = EthDiscOpen();
      engine.state = engine.result == 0 ? 11 : 13;
      break;
    case 11:
      engine.result = EthDiscResetSend();
      engine.state = engine.result == 0 ? 12 : 13;
      break;
    case 12:
      // There is no failure path: the wait always ends at state 13 once enough time has passed.
      if (EthDiscResetWait()) engine.state = 13;
      break;
    // --- recovery ---
    case 14:
      engine.result = EthDiscOpen();
      engine.state = engine.result == 0 ? 15 : 17;
      break;
    case 15:
      engine.result = EthDiscRecoverySend();
      engine.state = engine.result == 0 ? 16 : 17;
      break;
    case 16:
      switch (EthDiscRecoveryAnswer()) {
        case answerOk:
          engine.result = 0;
          engine.state = 17;
          break;
        case answerNone:
          retryOrFail(15, 16, true, ETHDISC_ERR_RECOVERY, 17);
          break;
        default:
          // EthDiscRecoveryAnswer returns only ok, none or incomplete, so this case is the
          // incomplete acknowledgement.
          retryOrFail(15, 16, false, ETHDISC_ERR_RECOVERY, 17);
          break;
      }
      break;
    default:
      break;
  }
}

bool EthDiscBusy() { return engine.busy; }
int EthDiscResult() { return engine.result; }
int EthDiscState() { return engine.state; }
int EthDiscDeviceCount() { return engine.deviceCount; }
int EthDiscAdapterCount() { return engine.adapterCount; }

// Reads the engine's raw table, which may hold duplicates. It stays valid until the next
// EthDiscStart.
int EthDiscDeviceRecGet(int index, EthDiscDeviceRec* record) {
  if (index < 0 || index >= engine.deviceCount || record == nullptr) return 0;
  *record = engine.devices[index];
  return 1;
}

// Always returns 1, and it copies the config record whether or not the run succeeded.
int EthDiscConfigRecGet(EthDiscDeviceRec* record) {
  if (record != nullptr) *record = engine.config;
  return 1;
}

// Sends twice on whatever sockets the engine holds, with every send failure ignored.
void EthDiscLeaveSend() {
  for (int pass = 0; pass < 2; ++pass) {
    messageBegin("QuorvexDiscoveryLeave");
    messageEnd("QuorvexDiscoveryLeave");
    messageSendAll(0);
  }
}
