/*
 * Single path for parameter reads, commands, status, requests and device state. Each call goes to
 * an installed value source when that source has both a value and a state function, and otherwise
 * to the server interface. Every call is then reported to the observer, if one is set, with its
 * kind, code, record, result and value.
 */
#include "r7ktparamaccess.h"

#include <utility>

#include "r7zzserveri.h"

namespace {

ParamAccessObserver& observer() {
  static ParamAccessObserver o;
  return o;
}

ParamValueSource& source() {
  static ParamValueSource s;
  return s;
}

// The other source functions may be empty; a call to an empty one returns 0.
bool fromSource() { return source().value && source().state; }

void tell(ParamAccessCall::KindE kind, int code, const ParamAccessRec& rec, std::uint32_t result,
          std::int32_t value) {
  if (!observer()) return;
  ParamAccessCall c;
  c.kind = kind;
  c.code = code;
  c.rec = rec;
  c.result = result;
  c.value = value;
  observer()(c);
}

}  // namespace

std::int32_t paramDataGet(int id, const ParamAccessRec& rec) {
  if (fromSource()) {
    const std::int32_t value = source().value(id, rec);
    // Values from the source are reported with result 0.
    tell(ParamAccessCall::DataGet, id, rec, 0, value);
    return value;
  }
  // v starts at 0, which is the value returned if the server call leaves it unset.
  std::uint32_t v = 0;
  const std::uint32_t r = r7zzServerI_DataGet(id, rec.word0(), static_cast<std::uint32_t>(rec.value), rec.extra2,
                                              static_cast<std::uint32_t>(rec.extra3), &v);
  const std::int32_t value = static_cast<std::int32_t>(v);
  tell(ParamAccessCall::DataGet, id, rec, r, value);
  return value;
}

std::uint32_t paramCommand(int code, const ParamAccessRec& rec) {
  const std::uint32_t r =
      fromSource() ? (source().command ? source().command(code, rec) : 0u)
                   : r7zzServerI_Command(code, rec.word0(), static_cast<std::uint32_t>(rec.value),
                                         static_cast<std::uint32_t>(rec.extra2), static_cast<std::uint32_t>(rec.extra3));
  tell(ParamAccessCall::Command, code, rec, r, 0);
  return r;
}

std::int32_t paramStatGet(int item) {
  std::uint32_t v = 0;
  std::uint32_t r = 0;
  if (fromSource())
    v = source().status ? static_cast<std::uint32_t>(source().status(item)) : 0u;
  else
    r = r7zzServerI_StatGet(item, &v);
  const std::int32_t value = static_cast<std::int32_t>(v);
  tell(ParamAccessCall::StatGet, item, ParamAccessRec(), r, value);
  return value;
}

std::uint32_t paramRequest(int code) {
  const std::uint32_t r = fromSource() ? (source().request ? source().request(code) : 0u) : r7zzServerI_Request(code);
  tell(ParamAccessCall::Request, code, ParamAccessRec(), r, 0);
  return r;
}

std::uint32_t paramDevState() {
  const std::uint32_t s = fromSource() ? source().state() : r7zzServerI_DevStateGet(0);
  tell(ParamAccessCall::DevState, 0, ParamAccessRec(), 0, static_cast<std::int32_t>(s));
  return s;
}

bool paramServerAttached() {
  // Attached when a source is installed, or when the server interface has a communication block
  // and has not lost its server.
  return fromSource() || (r7zzServerI_CommBlockGet() != nullptr && !r7zzServerI_IsServerLost());
}

void paramAccessObserverSet(ParamAccessObserver o) { observer() = std::move(o); }

// Installing a source without a value or state function sends the calls back to the server.
void paramValueSourceSet(ParamValueSource s) { source() = std::move(s); }
