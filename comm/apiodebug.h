#pragma once
// Operating-system layer: debug output.
//
// Each call writes one line "<prefix>[<pid>:<tid> <tick>/-----ms].<text>..."
// with the process id and the thread id as at least four lower-case hex
// digits and the millisecond tick (_APITStamp_TimeTr_msGet) as at least eight
// decimal digits. A line holds at most 260 characters with its terminator: a
// longer one is cut to 258 characters and still ends with its line feed.
//
// Output is off unless the environment variable T4KVR_DEBUG turns it on:
// "stderr" writes to the standard error, any other non-empty value is a file
// the lines are appended to (created readable and writable by its owner
// only). Each line is written with one system call, so lines of several
// threads and processes do not mix. Safe from any thread.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t API_ODEBUG_LINE_MAX = 260; // with the terminator

// "%s[%04x:%04x %08lu/-----ms].%s\n"
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText);
// "%s[%04x:%04x %08lu/-----ms].%s[%u]\n"
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, unsigned int uValue);
// "%s[%04x:%04x %08lu/-----ms].%s[%u][%u]\n"
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, unsigned int uValue1,
                             unsigned int uValue2);
// "%s[%04x:%04x %08lu/-----ms].%s[%u][%u][%u]\n"
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, unsigned int uValue1,
                             unsigned int uValue2, unsigned int uValue3);
// "%s[%04x:%04x %08lu/-----ms].%s %s[%u]\n"
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, const char* pszText2,
                             unsigned int uValue);
// "%s[%04x:%04x %08lu/-----ms].%s %s[%u] %s[%u]\n"
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, const char* pszText2,
                             unsigned int uValue2, const char* pszText3, unsigned int uValue3);
// Resolves a call with a literal 0 as first value, which would otherwise
// match both the two-value and the text-and-value form; same as two values.
void _APIODebug_OutputString(const char* pszPrefix, const char* pszText, int iValue1,
                             unsigned int uValue2);

// Message box: no window system is used by this layer; the line
// "<text> : <value> !" goes to the standard error and, when debug output is
// on and not already the standard error, to the debug output as well.
// Returns 1 (the OK button).
int _APIODebug_OutputMessag(const char* pszText, int iValue);
int _APIODebug_OutputMessag(const char* pszText, unsigned int uValue);

// Formats one debug line as the calls above do, for the given ids and tick,
// with pszBody (already formatted) after the ".": into pszOut of uSize
// bytes (cut as described above). Returns the length written.
std::size_t _APIODebug_LineFormat__(char* pszOut, std::size_t uSize, const char* pszPrefix,
                                    std::uint32_t uProcessId, std::uint32_t uThreadId,
                                    std::uint32_t uTick, const char* pszBody);
