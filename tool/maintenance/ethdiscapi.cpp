// The blocking entry points of the discovery: each wraps a whole run of the
// engine (ethdiscengine.cpp). They share one lock, so that the single engine
// and the scan copy never serve two callers at once.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "ethdisc.h"
#include "ethdisctransport.h"
#include "ethdiscxml.h"

namespace {

// Every public call below takes this lock for its whole engine run and any access to the copies.
// The *Locked helpers expect the caller to hold it already. EthDiscDeviceConfig checks the address
// before locking, and EthDiscDeviceRecover builds its request before locking.
std::mutex runLock;

// The deduplicated result of the last scan, read by the device iterator.
struct ScanCopy {
  std::vector<EthDiscDeviceRec> records;
  // 0 means no record has been chosen yet. After a first call, position n names records[n-1].
  int position = 0;  // 1-based
  // Once set, mode-1 calls keep returning end of list until a call with another mode rescans, even
  // if EthDiscScanRun has refilled the records in between.
  bool ended = false;
};
ScanCopy scanCopy;

// The adapter iterator's own table.
struct AdapterIter {
  std::vector<EthDiscAdapterRec> adapters;
  int position = 0;
  bool ended = false;
};
AdapterIter adapterIter;

// Steps the engine synchronously until it leaves the busy state, so EthDiscStart must come first.
void runToEnd() {
  while (EthDiscBusy()) EthDiscStep();
}

// Copies at most width-1 bytes and zero-fills the rest, so out always ends in a NUL. For example,
// width 11 keeps the first 10 characters of a longer serial code.
void copyCut(char* out, std::size_t width, const char* text) {
  std::memset(out, 0, width);
  std::memcpy(out, text, strnlen(text, width - 1));
}

// Four numbers "%u.%u.%u.%u", each taken modulo 256; all 0 unless four are read.
void addressRead(const char* text, std::uint8_t* out) {
  if (out == nullptr) return;
  std::memset(out, 0, 4);
  unsigned v[4] = {};
  if (std::sscanf(text, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) != 4) return;
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(v[i] & 0xFFu);
}

// Each of the six fields reads at most two hex digits. A null out is skipped, and anything other
// than six fields leaves all six bytes zero.
void macRead(const char* text, std::uint8_t* out) {
  if (out == nullptr) return;
  std::memset(out, 0, 6);
  unsigned v[6] = {};
  if (std::sscanf(text, "%02x:%02x:%02x:%02x:%02x:%02x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6) return;
  for (int i = 0; i < 6; ++i) out[i] = static_cast<std::uint8_t>(v[i] & 0xFFu);
}

void addressText(char* out, std::size_t width, const std::uint8_t* a) {
  std::snprintf(out, width, "%u.%u.%u.%u", a[0], a[1], a[2], a[3]);
}

// A failed run leaves the copy empty. The copy also stops at the first record the engine cannot
// return. This does not touch position or ended, so an iteration in progress keeps its place.
void scanRunLocked() {
  EthDiscStart(ETHDISC_MODE_SCAN, nullptr);
  runToEnd();
  const int found = EthDiscResult() == 0 ? EthDiscDeviceCount() : 0;
  scanCopy.records.clear();
  for (int i = 0; i < found; ++i) {
    EthDiscDeviceRec rec;
    if (EthDiscDeviceRecGet(i, &rec) != 1) break;
    scanCopy.records.push_back(rec);
  }
  // A device that answered several Scan messages, or on several adapters,
  // is kept once: the first time it was seen.
  for (std::size_t i = 0; i < scanCopy.records.size(); ++i) {
    // j only advances when nothing is erased, because erase shifts the next record into slot j.
    for (std::size_t j = i + 1; j < scanCopy.records.size();) {
      if (std::strcmp(scanCopy.records[i].MACAddr, scanCopy.records[j].MACAddr) == 0)
        scanCopy.records.erase(scanCopy.records.begin() + static_cast<std::ptrdiff_t>(j));
      else
        ++j;
    }
  }
}

void deviceInfoGetLocked(char* serialCode, std::uint8_t* ipMode, char* protVer, std::uint8_t* mac, std::uint8_t* ip,
                         std::uint8_t* subnet, std::uint8_t* gateway, std::uint8_t* adapterIp,
                         std::uint8_t* adapterMask, char* adapterDescr) {
  // When no record is chosen (empty copy, position 0, or position past the end), every output is
  // left untouched. Otherwise each non-null output is filled from records[position-1]. The widths
  // 11, 7 and 33 are the caller's buffer sizes, including the NUL.
  const int count = static_cast<int>(scanCopy.records.size());
  if (count == 0 || scanCopy.position == 0 || scanCopy.position > count) return;
  const EthDiscDeviceRec& r = scanCopy.records[static_cast<std::size_t>(scanCopy.position - 1)];
  if (serialCode != nullptr) copyCut(serialCode, 11, r.SerialCode);
  if (ipMode != nullptr) *ipMode = r.IPMode;
  if (protVer != nullptr) copyCut(protVer, 7, r.ProtVer);
  macRead(r.MACAddr, mac);
  addressRead(r.IPAddress, ip);
  addressRead(r.Subnet, subnet);
  addressRead(r.Gateway, gateway);
  addressRead(r.AdapterIP, adapterIp);
  addressRead(r.AdapterMask, adapterMask);
  if (adapterDescr != nullptr) copyCut(adapterDescr, 33, r.AdapterDescr);
}

}  // namespace

void EthDiscScanRun() {
  std::lock_guard<std::mutex> lock(runLock);
  scanRunLocked();
}

// Mode 1 advances to the next record, and any other mode rescans and returns the first record. It
// returns 0 with the outputs filled, ETHDISC_NO_DEVICE when the scan found nothing, or
// ETHDISC_END_OF_LIST. For example, with three records the calls return positions 1, 2 and 3, and
// the fourth call sees 3 >= 3 and ends.
int EthDiscDeviceGet(int mode, char* serialCode, std::uint8_t* ipMode, char* protVer, std::uint8_t* mac,
                     std::uint8_t* ip, std::uint8_t* subnet, std::uint8_t* gateway, std::uint8_t* adapterIp,
                     std::uint8_t* adapterMask, char* adapterDescr) {
  std::lock_guard<std::mutex> lock(runLock);
  if (mode != 1) {
    scanRunLocked();
    scanCopy.position = 1;
    scanCopy.ended = false;
  } else {
    // Running off the end empties the copy, so EthDiscScanCopyCount returns 0 afterwards.
    if (scanCopy.position >= static_cast<int>(scanCopy.records.size())) {
      scanCopy.records.clear();
      scanCopy.ended = true;
      return ETHDISC_END_OF_LIST;
    }
    ++scanCopy.position;
    // This is reached only when EthDiscScanRun refilled the copy after the end was met.
    if (scanCopy.ended) return ETHDISC_END_OF_LIST;
  }
  if (scanCopy.records.empty()) return ETHDISC_NO_DEVICE;
  deviceInfoGetLocked(serialCode, ipMode, protVer, mac, ip, subnet, gateway, adapterIp, adapterMask, adapterDescr);
  return 0;
}

void EthDiscDeviceInfoGet(char* serialCode, std::uint8_t* ipMode, char* protVer, std::uint8_t* mac,
                          std::uint8_t* ip, std::uint8_t* subnet, std::uint8_t* gateway, std::uint8_t* adapterIp,
                          std::uint8_t* adapterMask, char* adapterDescr) {
  std::lock_guard<std::mutex> lock(runLock);
  deviceInfoGetLocked(serialCode, ipMode, protVer, mac, ip, subnet, gateway, adapterIp, adapterMask, adapterDescr);
}

// A null array counts as 0.0.0.0. It returns 0, or ETHDISC_BAD_ADDRESS, or ETHDISC_NOT_CONFIRMED
// for any failed run, whether from a failed open, a failed send, a device error or no
// confirmation.
int EthDiscDeviceConfig(const char* serialCode, std::uint8_t ipMode, const std::uint8_t address[4],
                        const std::uint8_t mask[4], const std::uint8_t gateway[4]) {
  static const std::uint8_t none[4] = {0, 0, 0, 0};
  if (address == nullptr) address = none;
  if (mask == nullptr) mask = none;
  if (gateway == nullptr) gateway = none;
  EthDiscDeviceRec request;
  std::memset(&request, 0, sizeof(request));
  copyCut(request.SerialCode, sizeof(request.SerialCode), serialCode != nullptr ? serialCode : "");
  request.IPMode = ipMode;
  addressText(request.IPAddress, sizeof(request.IPAddress), address);
  addressText(request.Subnet, sizeof(request.Subnet), mask);
  addressText(request.Gateway, sizeof(request.Gateway), gateway);

  // An address the device cannot use is refused before anything is sent;
  // 0.0.0.0 leaves the address to the device.
  const std::uint32_t packed = static_cast<std::uint32_t>(address[0]) | static_cast<std::uint32_t>(address[1]) << 8 |
                               static_cast<std::uint32_t>(address[2]) << 16 |
                               static_cast<std::uint32_t>(address[3]) << 24;
  if (packed != 0 && IpAddrCheck(packed) != 0) return ETHDISC_BAD_ADDRESS;

  std::lock_guard<std::mutex> lock(runLock);
  EthDiscStart(ETHDISC_MODE_CONFIG, &request);
  runToEnd();
  return EthDiscResult() == 0 ? 0 : ETHDISC_NOT_CONFIRMED;
}

int EthDiscDeviceRecover(const char* serialCode, std::uint8_t address[4], bool* ipReady) {
  EthDiscDeviceRec request;
  std::memset(&request, 0, sizeof(request));
  copyCut(request.SerialCode, sizeof(request.SerialCode), serialCode != nullptr ? serialCode : "");
  if (address != nullptr) std::memset(address, 0, 4);

  EthDiscDeviceRec answer;
  {
    std::lock_guard<std::mutex> lock(runLock);
    EthDiscStart(ETHDISC_MODE_RECOVERY, &request);
    runToEnd();
    if (EthDiscResult() != 0) return ETHDISC_RECOVERY_FAILED;
    // The answer is copied while the lock is still held, because the next EthDiscStart resets the
    // engine's config record.
    EthDiscConfigRecGet(&answer);
  }
  // IPSt 2 means the acknowledgement carried no status, and like 0 it reports ipReady false.
  if (answer.IPSt == 1) {
    if (ipReady != nullptr) *ipReady = true;
    unsigned v[4] = {};
    if (address != nullptr && std::sscanf(answer.IPAddress, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) == 4)
      for (int i = 0; i < 4; ++i) address[i] = static_cast<std::uint8_t>(v[i] & 0xFFu);
  } else if (ipReady != nullptr) {
    *ipReady = false;
  }
  return 0;
}

// It follows the same iterator protocol as EthDiscDeviceGet, but any mode other than 1 rereads up
// to ETHDISC_MAX_ADAPTERS_ITER adapters. The mask is parsed only when the address is non-null and
// parses; otherwise both stay zero.
int EthDiscAdapterGet(int mode, std::uint8_t address[4], std::uint8_t mask[4], char* description) {
  std::lock_guard<std::mutex> lock(runLock);
  if (mode != 1) {
    adapterIter.adapters.assign(ETHDISC_MAX_ADAPTERS_ITER, EthDiscAdapterRec{});
    const int n = EthDiscAdaptersGet(ETHDISC_MAX_ADAPTERS_ITER, adapterIter.adapters.data());
    // The table shrinks to the count returned, so empty() below means no adapter was found.
    adapterIter.adapters.resize(static_cast<std::size_t>(n));
    adapterIter.position = 1;
    adapterIter.ended = false;
  } else {
    if (adapterIter.position >= static_cast<int>(adapterIter.adapters.size())) {
      adapterIter.adapters.clear();
      adapterIter.ended = true;
      return ETHDISC_END_OF_LIST;
    }
    ++adapterIter.position;
    if (adapterIter.ended) return ETHDISC_END_OF_LIST;
  }
  if (adapterIter.adapters.empty()) return ETHDISC_NO_DEVICE;
  const EthDiscAdapterRec& a = adapterIter.adapters[static_cast<std::size_t>(adapterIter.position - 1)];
  if (description != nullptr) copyCut(description, 33, a.description);
  if (address != nullptr) std::memset(address, 0, 4);
  if (mask != nullptr) std::memset(mask, 0, 4);
  unsigned v[4] = {};
  if (address != nullptr && std::sscanf(a.ipText, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) == 4) {
    for (int i = 0; i < 4; ++i) address[i] = static_cast<std::uint8_t>(v[i] & 0xFFu);
    if (mask != nullptr && std::sscanf(a.maskText, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]) == 4)
      for (int i = 0; i < 4; ++i) mask[i] = static_cast<std::uint8_t>(v[i] & 0xFFu);
  }
  return 0;
}

// This counts the deduplicated copy, and it is 0 after the device iterator has run off the end.
int EthDiscScanCopyCount() {
  std::lock_guard<std::mutex> lock(runLock);
  return static_cast<int>(scanCopy.records.size());
}

// Returns 1 and copies the record; returns 0 for an index out of range or a null record.
int EthDiscScanCopyRecGet(int index, EthDiscDeviceRec* record) {
  std::lock_guard<std::mutex> lock(runLock);
  if (index < 0 || index >= static_cast<int>(scanCopy.records.size()) || record == nullptr) return 0;
  *record = scanCopy.records[static_cast<std::size_t>(index)];
  return 1;
}
