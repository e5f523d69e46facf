#pragma once
// The Ethernet discovery protocol: finds the devices on the networks of all
// PC adapters, changes the IP configuration of one device, asks one device
// to report (and recover) its address, and can ask devices to reset.
//
// Small XML texts travel in 512-byte UDP datagrams through the multicast
// transport (ethdisctransport.h). There is one protocol engine in the
// program; a run is started in one of four modes and stepped through an
// 18-state machine until it is no longer busy. The four blocking entry
// points (scan with its device iterator, configuration, recovery) each wrap
// a whole run; they are called from the worker threads (ethdiscthreads.h),
// never from the GUI thread. The entry points serialise on one lock, so a
// second caller waits rather than sharing the engine.
//
// Results the GUI sees: 66 no device found, 67 end of the device list,
// 68 unusable address, 69 configuration not confirmed, 70 recovery failed.
#include <cstddef>
#include <cstdint>

// One device answer (151 bytes; texts NUL-terminated, longer values cut).
struct EthDiscDeviceRec {
  char ProtVer[7];
  char SerialCode[11];
  char MACAddr[18];  // "aa:bb:cc:dd:ee:ff"
  std::uint8_t IPMode;  // 1 Auto, 0 Static
  char IPAddress[16];
  // 1 or 0 as reported; not reported: 2 for an Auto and 1 for a Static
  // device in a discovery answer, 2 in a recovery acknowledgement.
  std::uint8_t IPSt;
  char Subnet[16];
  char Gateway[16];
  char AdapterIP[16];    // the PC adapter on which the answer arrived
  char AdapterMask[16];
  char AdapterDescr[33];
};
static_assert(sizeof(EthDiscDeviceRec) == 151, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, SerialCode) == 7, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, MACAddr) == 18, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, IPMode) == 36, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, IPAddress) == 37, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, IPSt) == 53, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, Subnet) == 54, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, Gateway) == 70, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, AdapterIP) == 86, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, AdapterMask) == 102, "device record layout");
static_assert(offsetof(EthDiscDeviceRec, AdapterDescr) == 118, "device record layout");

// Modes of a run.
enum EthDiscModeE { ETHDISC_MODE_SCAN = 0, ETHDISC_MODE_CONFIG = 1, ETHDISC_MODE_RECOVERY = 2, ETHDISC_MODE_RESET = 3 };

// Engine results (EthDiscResult).
enum EthDiscResultE {
  ETHDISC_OK = 0,
  ETHDISC_ERR_SOCKET = 1,     // socket layer or a socket could not be opened
  ETHDISC_ERR_NO_ADAPTER = 2,
  ETHDISC_ERR_SCAN_SEND = 3,  // an Enter or Scan send failed
  ETHDISC_ERR_NO_DEVICE = 4,  // the scan ended without any device
  ETHDISC_ERR_CONFIG = 5,     // no record, send failed, unconfirmed, error answer; reset send failed
  ETHDISC_ERR_RECOVERY = 6    // no record, send failed, no acknowledgement
};

// Results of the entry points.
inline constexpr int ETHDISC_NO_DEVICE = 66;
inline constexpr int ETHDISC_END_OF_LIST = 67;
inline constexpr int ETHDISC_BAD_ADDRESS = 68;
inline constexpr int ETHDISC_NOT_CONFIRMED = 69;
inline constexpr int ETHDISC_RECOVERY_FAILED = 70;

// Size limits of the engine.
inline constexpr int ETHDISC_MAX_DEVICES = 16;
inline constexpr int ETHDISC_MAX_ADAPTERS_RUN = 10;
inline constexpr int ETHDISC_MAX_ADAPTERS_ITER = 50;
// Sends of one configuration or recovery request, at most.
inline constexpr int ETHDISC_MAX_REQUESTS = 3;

// The one device type this program looks for, and the reset's device id.
inline constexpr const char* ETHDISC_DEVICE_TYPE = "T4kVR";
inline constexpr const char* ETHDISC_DEVICE_PID = "54";

// --- entry points (blocking; worker threads) ----------------------------------

// A scan; leaves the scan copy without repeats (same MACAddr text: the first
// stays).
void EthDiscScanRun();
// The device iterator. Mode 0 scans anew and gives the first device, mode 1
// the next one. 0 device written; 66 no device found; 67 end of the list.
// The outputs follow the device record of the GUI, with the IP mode second.
int EthDiscDeviceGet(int mode, char* serialCode /*11*/, std::uint8_t* ipMode, char* protVer /*7*/,
                     std::uint8_t* mac /*6*/, std::uint8_t* ip /*4*/, std::uint8_t* subnet /*4*/,
                     std::uint8_t* gateway /*4*/, std::uint8_t* adapterIp /*4*/, std::uint8_t* adapterMask /*4*/,
                     char* adapterDescr /*33*/);
// Fills the same outputs from the current entry of the scan copy; nothing
// when there is no current entry.
void EthDiscDeviceInfoGet(char* serialCode, std::uint8_t* ipMode, char* protVer, std::uint8_t* mac,
                          std::uint8_t* ip, std::uint8_t* subnet, std::uint8_t* gateway, std::uint8_t* adapterIp,
                          std::uint8_t* adapterMask, char* adapterDescr);
// Sends a configuration to the device with the serial code (at most 10
// characters used): mode 1 Auto, 0 Static. 0 confirmed; 68 the address is
// unusable (nothing sent; 0.0.0.0 is let through); 69 not confirmed.
int EthDiscDeviceConfig(const char* serialCode, std::uint8_t ipMode, const std::uint8_t address[4],
                        const std::uint8_t mask[4], const std::uint8_t gateway[4]);
// Asks the device to report its address. 0 answered (ipReady 1 and the
// address when the device reports it ready, else ipReady 0); 70 failed
// (ipReady untouched). The address output is cleared first.
int EthDiscDeviceRecover(const char* serialCode, std::uint8_t address[4], bool* ipReady);
// An iterator over the PC's own adapters (up to 50), independent of the
// engine: mode 0 first, 1 next. 0; 66 no adapter; 67 end.
int EthDiscAdapterGet(int mode, std::uint8_t address[4], std::uint8_t mask[4], char* description /*33*/);
// Sends "QuorvexDiscoveryLeave" in two passes over the sockets of the
// running run (failures ignored). No state of the machine sends it.
void EthDiscLeaveSend();

// --- engine (used by the entry points; tests drive it directly) -----------------

// Clears the engine and chooses the first state of the mode; lists the
// adapters. Modes 1 and 2 need a record (the request).
void EthDiscStart(int mode, const EthDiscDeviceRec* record);
// Performs the action of the current state and moves on.
void EthDiscStep();
bool EthDiscBusy();
int EthDiscResult();
int EthDiscState();
int EthDiscDeviceCount();
// 1 copied; 0 index not below the count.
int EthDiscDeviceRecGet(int index, EthDiscDeviceRec* record);
// 1; the configuration record (the request, then what the device confirmed).
int EthDiscConfigRecGet(EthDiscDeviceRec* record);
int EthDiscAdapterCount();

// The scan copy (after EthDiscScanRun): its count and records.
int EthDiscScanCopyCount();
int EthDiscScanCopyRecGet(int index, EthDiscDeviceRec* record);
