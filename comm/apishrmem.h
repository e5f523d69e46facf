#pragma once
// Operating-system layer: named shared memory with an attach header.
//
// A mapping that holds U user bytes is U + 392 bytes long: a 388-byte header
// (attach count and 32 entries {handle, process id, thread id} of the
// attaches), the user area from byte 388, and 4 spare bytes. Every process
// that attaches the same name sees the same bytes.
//
// Lifetime as the Windows original has it: the object lives while anyone is
// attached and disappears with the last detach. Entries of processes that
// ended without detaching (killed, or ended at once by a watchdog) are
// reclaimed by the next attach; when none is left, that attach finds the
// object as new (header reset, user area zeroed, its own size). Attach and
// detach serialise among themselves (callers may hold a named mutex of their
// own around them as well). Objects are created readable and writable by
// their owner only, and their names begin with the IPC prefix
// (apiipcname.h).
#include <cstddef>
#include <cstdint>

#include "apitypes.h"

// One entry of the header, as copied out by _APIShrMem_______InfGet.
struct _APIShrMemHandleInfS {
  std::int32_t hHandle;     // handle of the mapping in the attaching process, -1 free
  std::uint32_t uProcessId; // id of the attaching process, 0 free
  std::uint32_t uThreadId;  // id of the attaching thread, 0 free
};
static_assert(sizeof(_APIShrMemHandleInfS) == 12, "header entry is three 32-bit fields");

inline constexpr std::uint32_t API_SHRMEM_ENTRIES = 32u;
inline constexpr std::uint32_t API_SHRMEM_HEADER_SIZE = 388u; // user area offset
inline constexpr std::uint32_t API_SHRMEM_SPARE_SIZE = 4u;

// The attached view: the header at byte 0 of the mapping; the user area
// follows at byte 388 (_APIShrMem______UserGet).
struct _APIShrMemAllocatedS {
  std::uint32_t uAttachCount;                         // attaches not yet freed
  _APIShrMemHandleInfS sEntry[API_SHRMEM_ENTRIES]; // entry 0: the creator
};
static_assert(sizeof(_APIShrMemAllocatedS) == API_SHRMEM_HEADER_SIZE, "header is 388 bytes");
static_assert(offsetof(_APIShrMemAllocatedS, sEntry) == 4, "entries start at 4");
static_assert(offsetof(_APIShrMemAllocatedS, sEntry[1]) == 16, "entry i at 4 + 12 i");
static_assert(offsetof(_APIShrMemAllocatedS, sEntry[31].uThreadId) == 12 + 12 * 31,
              "last entry's thread id at 384");

// Selector of _APIShrMem_______InfGet (three arguments).
enum _APIShrMemPrUserGetS : std::int32_t {
  eAPIShrMem_Own = 0,          // the caller's own entry (any value but 1 and 2)
  eAPIShrMem_FirstUsed = 1,    // the first used entry
  eAPIShrMem_OtherProcThr = 2, // the first entry of another process and another thread
};

// Attaches the named mapping, creating it with uUserSize user bytes (plus
// header and spare) when it does not exist; an opener gets the size its
// creator gave, whatever it passes. The creator takes entry 0 and count 1;
// an opener the first free entry and count + 1 (the count is raised even
// when no entry is free). With the count above 31 the attach fails and
// changes nothing. Returns the view, or null.
_APIShrMemAllocatedS* _APIShrMem________Alloc(std::uint32_t uUserSize, const char* pszName);

// Detaches the view: clears the caller's entry (the one with the caller's
// process and thread id, else the first with its process id), lowers the
// count (never below 0), unmaps the view. The last detach removes the object.
// True when the view was attached and unmapped; false for a null or unknown
// view (nothing is touched then).
bool _APIShrMem_________Free(_APIShrMemAllocatedS* psView);

// For a process about to end at once: lets go of the view as a detach does
// (entry cleared, count lowered, the object removed when no live process is
// left attached) but leaves it mapped, so that threads still running meet
// no unmapped memory in the process's last moments. True when the view was
// attached.
bool _APIShrMem______Abandon(_APIShrMemAllocatedS* psView);

// Removes the named mapping when no live process is attached to it (its
// users were killed, or ended at once without detaching); never creates it.
// True when it was removed.
bool _APIShrMem________Sweep(const char* pszName);

// The attach count; 0 for a null view.
std::uint32_t _APIShrMem_______InfGet(const _APIShrMemAllocatedS* psView);

// 1 + the index of the first entry that matches the selector, with the entry
// copied to *psEntry (may be null); 0 when none matches (or a null view),
// with {-1, 0, 0} copied out. The caller's own entry is the one with its
// process and thread id, else the first with its process id.
std::uint32_t _APIShrMem_______InfGet(const _APIShrMemAllocatedS* psView, std::int32_t eSelector,
                                      _APIShrMemHandleInfS* psEntry);

// The user area of a view (byte 388), null for a null view.
void* _APIShrMem______UserGet(_APIShrMemAllocatedS* psView);

// The user size of the mapping behind a view (its length minus header and
// spare), which is the creator's size; 0 for a null or unknown view.
std::uint32_t _APIShrMem______SizeGet(const _APIShrMemAllocatedS* psView);
