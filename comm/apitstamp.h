#pragma once
// Operating-system layer: time stamps.
//
// The millisecond tick is an unsigned 32-bit count of milliseconds of the
// system's monotonic clock; it wraps round after 2^32 ms. Elapsed times are
// the unsigned 32-bit difference "now - start", right across one wrap.
//
// Tests can move the tick near its wrap: the tick is the clock plus an
// offset, taken at first use from the environment variable T4KVR_TICK_OFFSET
// (decimal, or hex with "0x"; 0 when unset) and settable with
// _APITStamp_TickOffsetSet, which also exports it so that processes started
// afterwards agree. All processes with the same offset read the same tick.
#include <cstdint>

// The system's local time record.
struct _APITStamp_LocalTimeS {
  std::uint16_t wYear;
  std::uint16_t wMonth;     // 1..12
  std::uint16_t wDayOfWeek; // 0 = Sunday
  std::uint16_t wDay;       // 1..31
  std::uint16_t wHour;
  std::uint16_t wMinute;
  std::uint16_t wSecond;
  std::uint16_t wMilliseconds;
};
static_assert(sizeof(_APITStamp_LocalTimeS) == 16, "eight 16-bit fields");

// Fills the record with the current local date and time (nothing for null).
void _APITStamp__________Get(_APITStamp_LocalTimeS* psTime);

// Writes the local date "YYYY/MM/DD" (11 bytes with terminator); nothing for null.
void _APITStamp_Date_____Get(char* pszBuf);
// Writes the local time "hh:mm:ss" (9 bytes with terminator); nothing for null.
void _APITStamp_Time_____Get(char* pszBuf);

// The same texts for a given time record (buffers of 11 and 9 bytes).
void _APITStamp_Date__Format(char* pszBuf, const _APITStamp_LocalTimeS* psTime);
void _APITStamp_Time__Format(char* pszBuf, const _APITStamp_LocalTimeS* psTime);

// The millisecond tick.
std::uint32_t _APITStamp_TimeTr_msGet();

// Milliseconds elapsed since uStartTick: tick now minus uStartTick, unsigned 32-bit.
std::uint32_t _APITStamp_TimeEl_msGet(std::uint32_t uStartTick);

// The tick offset; setting it changes the tick of this process at once and
// sets T4KVR_TICK_OFFSET for processes started later (call it before other
// threads run, as it changes the environment).
std::uint32_t _APITStamp_TickOffsetGet();
void _APITStamp_TickOffsetSet(std::uint32_t uOffset);
