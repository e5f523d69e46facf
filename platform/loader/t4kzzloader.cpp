// The library's entry points: argument checks, the run's abort, and the
// hand-over to the installed backend.
#include "t4kzzloader.h"

#include <atomic>
#include <cwchar>
#include <string>

#include "t4kzzloaderbackend.h"
#include "t4kzzloaderdevice.h"

namespace {

// A function-local static, built on first use rather than at load time, and kept until the program
// ends.
R7zzLoaderBackend& deviceBackend() {
  static R7zzLoaderDeviceBackend backend;
  return backend;
}

std::atomic<R7zzLoaderBackend*> installed{nullptr};
// Set by r7zzloader_BootAbort, cleared by r7zzloader__OpenLink.
std::atomic<bool> abortPending{false};

// Falls back to the device backend whenever none is installed, so callers always get a usable
// reference.
R7zzLoaderBackend& backend() {
  R7zzLoaderBackend* b = installed.load();
  return b != nullptr ? *b : deviceBackend();
}

// The wide file name (one code point per wchar_t) as UTF-8; false for a
// missing or empty name or one that is no valid text.
bool widePathToUtf8(const wchar_t* wide, std::string& out) {
  out.clear();
  if (wide == nullptr || *wide == L'\0') return false;
  for (const wchar_t* p = wide; *p != L'\0'; ++p) {
    const auto c = static_cast<std::uint32_t>(*p);
    // Surrogate halves and values above the Unicode range are refused, so a UTF-16 surrogate pair
    // fails here instead of being joined. Example: U+00E9 takes the two-byte branch, giving
    // 0xC0|0x03 = 0xC3 and 0x80|0x29 = 0xA9.
    if (c > 0x10FFFFu || (c >= 0xD800u && c <= 0xDFFFu)) return false;
    if (c < 0x80u) {
      out += static_cast<char>(c);
    } else if (c < 0x800u) {
      out += static_cast<char>(0xC0u | (c >> 6));
      out += static_cast<char>(0x80u | (c & 0x3Fu));
    } else if (c < 0x10000u) {
      out += static_cast<char>(0xE0u | (c >> 12));
      out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
      out += static_cast<char>(0x80u | (c & 0x3Fu));
    } else {
      out += static_cast<char>(0xF0u | (c >> 18));
      out += static_cast<char>(0x80u | ((c >> 12) & 0x3Fu));
      out += static_cast<char>(0x80u | ((c >> 6) & 0x3Fu));
      out += static_cast<char>(0x80u | (c & 0x3Fu));
    }
  }
  return true;
}

}  // namespace

R7zzLoaderBackend::~R7zzLoaderBackend() = default;

void r7zzloaderBackendSet(R7zzLoaderBackend* b) { installed.store(b); }

R7zzLoaderBackend* r7zzloaderBackendGet() { return &backend(); }

bool r7zzloaderAbortPending() { return abortPending.load(); }

extern "C" {

int r7zzloader__OpenLink(R7ZZLoader_LnkDescrS* pDescr) {
  // Cleared before the null check, so even a refused open ends an earlier run's abort.
  abortPending.store(false);
  if (pDescr == nullptr) return R7ZZLOADER_ERR_ARG;
  return backend().openLink(*pDescr);
}

int r7zzloader_WaitReset(unsigned long ulTimeOutMs) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  return backend().waitReset(ulTimeOutMs);
}

int r7zzloader_BootEnter(R7ZZLoaderTargE eTarget, R7ZZLoaderArchE* peArch) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  if (eTarget != R7ZZLOADER_TARG_MAIN && eTarget != R7ZZLOADER_TARG_PANEL) return R7ZZLOADER_ERR_ARG;
  int arch = R7ZZLOADER_ARCH_UNKNOWN;
  // The backend writes into a local int that starts at UNKNOWN, so *peArch gets a defined value
  // even if the backend leaves it untouched or fails.
  const int r = backend().bootEnter(eTarget, peArch != nullptr ? &arch : nullptr);
  if (peArch != nullptr) *peArch = static_cast<R7ZZLoaderArchE>(arch);
  return r;
}

int r7zzloader___GetType(int iWhich, unsigned char* pType) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  if (pType == nullptr) return R7ZZLOADER_ERR_ARG;
  return backend().getType(iWhich, pType);
}

int r7zzloader___SetBaud(R7ZZLoaderBaudE eBaud) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  // Relies on the four baud enumerators being the consecutive indices 8 to 11.
  if (eBaud < R7ZZLOADER_BAUD_115200 || eBaud > R7ZZLOADER_BAUD_921600) return R7ZZLOADER_ERR_ARG;
  return backend().setBaud(eBaud);
}

int r7zzloaderFlashErase(void) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  return backend().flashErase();
}

int r7zzloader__BlankChk(void) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  return backend().blankCheck();
}

int r7zzloader_FlashProg(const wchar_t* pwszFile, int iReserved1, int iReserved2) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  std::string path;
  if (!widePathToUtf8(pwszFile, path)) return R7ZZLOADER_ERR_FILE;
  return backend().flashProg(path, iReserved1, iReserved2);
}

int r7zzloader__FlashChk(const wchar_t* pwszFile) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  std::string path;
  if (!widePathToUtf8(pwszFile, path)) return R7ZZLOADER_ERR_FILE;
  return backend().flashCheck(path);
}

int r7zzloader___FFS_Fmt(void) {
  if (abortPending.load()) return R7ZZLOADER_ERR_ABORTED;
  return backend().ffsFormat();
}

// Unlike every call above, this one reaches the backend even while an abort is pending.
int r7zzloader__BootExit(bool bReset, bool bImage) { return backend().bootExit(bReset, bImage); }

int r7zzloader_CloseLink(R7ZZLoader_LnkDescrS* pDescr) {
  R7ZZLoader_LnkDescrS none{};
  // A null descriptor is replaced by an all-zero one (type none) instead of being refused.
  return backend().closeLink(pDescr != nullptr ? *pDescr : none);
}

int r7zzloaderPercentGet(void) {
  const int p = backend().percent();
  // Clamps whatever the backend reports. For example, -5 becomes 0 and 120 becomes 100.
  return p < 0 ? 0 : (p > 100 ? 100 : p);
}

int r7zzloader_BootAbort(void) {
  // The flag is set before the backend is told, so a call that starts in between already sees the
  // abort at its entry check.
  abortPending.store(true);
  backend().abort();
  return R7ZZLOADER_OK;
}

}  // extern "C"
