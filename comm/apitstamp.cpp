/*
 * Gives the local wall-clock date and time, read from CLOCK_REALTIME and broken down with
 * localtime_r, as a record or as fixed-width texts. Also gives a 32-bit millisecond tick, which is
 * CLOCK_MONOTONIC plus an offset. The offset is read from the environment once, on the first call
 * to the tick, the offset getter or the offset setter, and the setter replaces it afterwards.
 */
#include "apitstamp.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace {

std::atomic<std::uint32_t> g_offset{0};
// Every offset path runs the environment read through this flag first, so a first tick taken later
// can never overwrite a value already set.
std::once_flag g_offsetOnce;

void offsetFromEnvironment() {
  const char* v = std::getenv("T4KVR_TICK_OFFSET");
  if (v != nullptr && *v != '\0') {
    char* end = nullptr;
    // Base 0 also reads a leading 0 as octal ("010" gives 8). The value is cut to 32 bits, and
    // text without digits leaves the offset at 0.
    unsigned long long n = std::strtoull(v, &end, 0);
    if (end != v) g_offset.store(static_cast<std::uint32_t>(n), std::memory_order_relaxed);
  }
}

void localNow(_APITStamp_LocalTimeS* t) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm lt{};
  time_t secs = ts.tv_sec;
  localtime_r(&secs, &lt);
  t->wYear = static_cast<std::uint16_t>(lt.tm_year + 1900);
  t->wMonth = static_cast<std::uint16_t>(lt.tm_mon + 1);
  t->wDayOfWeek = static_cast<std::uint16_t>(lt.tm_wday);
  t->wDay = static_cast<std::uint16_t>(lt.tm_mday);
  t->wHour = static_cast<std::uint16_t>(lt.tm_hour);
  t->wMinute = static_cast<std::uint16_t>(lt.tm_min);
  t->wSecond = static_cast<std::uint16_t>(lt.tm_sec);
  // The milliseconds come from the same reading as the seconds, so the fields cannot straddle a
  // second.
  t->wMilliseconds = static_cast<std::uint16_t>(ts.tv_nsec / 1000000);
}

}  // namespace

void _APITStamp__________Get(_APITStamp_LocalTimeS* psTime) {
  if (psTime != nullptr) localNow(psTime);
}

void _APITStamp_Date__Format(char* pszBuf, const _APITStamp_LocalTimeS* psTime) {
  if (pszBuf == nullptr || psTime == nullptr) return;
  std::snprintf(pszBuf, 11, "%04d/%02d/%02d", psTime->wYear % 10000, psTime->wMonth % 100,
                psTime->wDay % 100);
}

void _APITStamp_Time__Format(char* pszBuf, const _APITStamp_LocalTimeS* psTime) {
  if (pszBuf == nullptr || psTime == nullptr) return;
  std::snprintf(pszBuf, 9, "%02d:%02d:%02d", psTime->wHour % 100, psTime->wMinute % 100,
                psTime->wSecond % 100);
}

void _APITStamp_Date_____Get(char* pszBuf) {
  if (pszBuf == nullptr) return;
  _APITStamp_LocalTimeS t{};
  localNow(&t);
  _APITStamp_Date__Format(pszBuf, &t);
}

void _APITStamp_Time_____Get(char* pszBuf) {
  if (pszBuf == nullptr) return;
  _APITStamp_LocalTimeS t{};
  localNow(&t);
  _APITStamp_Time__Format(pszBuf, &t);
}

std::uint32_t _APITStamp_TimeTr_msGet() {
  std::call_once(g_offsetOnce, offsetFromEnvironment);
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                     static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  // The count is worked in 64 bits and then cut to 32, and the addition wraps: an offset of
  // 4294966296 at a clock of 1500 ms gives the tick 500.
  return static_cast<std::uint32_t>(ms) + g_offset.load(std::memory_order_relaxed);
}

std::uint32_t _APITStamp_TimeEl_msGet(std::uint32_t uStartTick) {
  // For example, a start of 4294967000 and a tick of 200 give 496.
  return _APITStamp_TimeTr_msGet() - uStartTick;
}

std::uint32_t _APITStamp_TickOffsetGet() {
  std::call_once(g_offsetOnce, offsetFromEnvironment);
  return g_offset.load(std::memory_order_relaxed);
}

void _APITStamp_TickOffsetSet(std::uint32_t uOffset) {
  std::call_once(g_offsetOnce, offsetFromEnvironment);
  g_offset.store(uOffset, std::memory_order_relaxed);
  char buf[16];
  std::snprintf(buf, sizeof(buf), "%u", uOffset);
  setenv("T4KVR_TICK_OFFSET", buf, 1);
}
