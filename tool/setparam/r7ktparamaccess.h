#pragma once
// How the parameter pages reach the device data: the access record they keep
// and hand to every read and write, and the four calls of the server client
// interface they use, gathered in one place.
//
// The calls go straight to the server client interface. An observer may be
// set (the tests do) to see every call with its record and result; it
// changes nothing of what the call does. A value source may be set to show
// pages without a device (the picture gallery does): while it is set, the
// reads and the device state come from it, and nothing is sent.
#include <cstddef>
#include <cstdint>
#include <functional>

// The four argument words of a read or write of a device parameter. Word 0
// is four address bytes; which of them a read id or a write code uses is the
// server's business, so a page sets all it means and leaves the rest as
// they were (a field keeps its last value until the page sets it again).
struct ParamAccessRec {
  std::uint8_t index = 0;     // word 0, byte 0: parameter index, channel or plane
  std::uint8_t subIndex = 0;  // word 0, byte 1: sub-index, cycle code or parameter number
  std::uint8_t set = 0;       // word 0, byte 2: program set
  std::uint8_t group = 0;     // word 0, byte 3: group
  std::int32_t value = 0;     // word 1: value to write; the range check leaves the entered value here
  std::int32_t extra2 = 0;    // word 2: third argument
  std::int32_t extra3 = 0;    // word 3: fourth argument

  std::uint32_t word0() const {
    return static_cast<std::uint32_t>(index) | (static_cast<std::uint32_t>(subIndex) << 8) |
           (static_cast<std::uint32_t>(set) << 16) | (static_cast<std::uint32_t>(group) << 24);
  }
};
static_assert(sizeof(ParamAccessRec) == 16, "access record is four 32-bit words");
static_assert(offsetof(ParamAccessRec, index) == 0, "access record layout");
static_assert(offsetof(ParamAccessRec, subIndex) == 1, "access record layout");
static_assert(offsetof(ParamAccessRec, set) == 2, "access record layout");
static_assert(offsetof(ParamAccessRec, group) == 3, "access record layout");
static_assert(offsetof(ParamAccessRec, value) == 4, "access record layout");
static_assert(offsetof(ParamAccessRec, extra2) == 8, "access record layout");
static_assert(offsetof(ParamAccessRec, extra3) == 12, "access record layout");

// One parameter of the data image (r7zzServerI_DataGet); 0 when the id has
// no field or nothing can be read.
std::int32_t paramDataGet(int id, const ParamAccessRec& rec);
// One command with the record as its four words (r7zzServerI_Command); the
// interface's result: 0 queued (or done), 14 time-out, 20 not queued, 22 failed.
std::uint32_t paramCommand(int code, const ParamAccessRec& rec);
// One status value (r7zzServerI_StatGet); 0 when the item has none.
std::int32_t paramStatGet(int item);
// A command without arguments (r7zzServerI_Request); 0, 14 or 20.
std::uint32_t paramRequest(int code);
// The device state (upper four bits of the first byte of status record 0);
// 12 is manual mode.
std::uint32_t paramDevState();

// A server is attached (its comm block mapped and not found gone), so that
// a client copy of the data exists; always true while a value source is set.
bool paramServerAttached();

// The device state in which parameters may be edited.
constexpr std::uint32_t kParamManualState = 12;

// What an observer is told after each call.
struct ParamAccessCall {
  enum KindE { DataGet, Command, Request, DevState, StatGet };
  KindE kind = DataGet;
  int code = 0;            // read id, status item, command or request code; 0 for DevState
  ParamAccessRec rec;      // the record passed (zero for Request and DevState)
  std::uint32_t result = 0;
  std::int32_t value = 0;  // DataGet, StatGet: the value read; DevState: the state
};
using ParamAccessObserver = std::function<void(const ParamAccessCall&)>;
// Sets (or, with an empty function, removes) the observer.
void paramAccessObserverSet(ParamAccessObserver observer);

// Values shown in place of the device's: value(id, record) answers a read,
// state() the device state, status(item) a status value (0 when it is not
// given). Commands and requests are not sent: they answer what command()
// and request() say when given, else 0.
struct ParamValueSource {
  std::function<std::int32_t(int id, const ParamAccessRec& rec)> value;
  std::function<std::uint32_t()> state;
  std::function<std::int32_t(int item)> status;
  std::function<std::uint32_t(int code, const ParamAccessRec& rec)> command;
  std::function<std::uint32_t(int code)> request;
};
// Sets the source (both functions), or removes it (either one empty).
void paramValueSourceSet(ParamValueSource source);
