#include "loaderthread.h"

#include "loaderutil.h"
#include "mainttiming.h"
#include "r7zzdirector.h"
#include "r7zzfileutils.h"
#include "r7zzsettings.h"
#include "settingsxml.h"
#include "t4kzzloader.h"

LoaderThread::LoaderThread(r7zzDirector* director, int target, const QString& first, const QString& second,
                           const QString& third, const QString& fourth, bool exitFlag, int panelIndex)
    : QThread(nullptr),
      director(director),
      target(target),
      first(first),
      second(second),
      third(third),
      fourth(fourth),
      exitFlag(exitFlag),
      panelIndex(panelIndex) {}

LoaderThread::~LoaderThread() = default;

const QString& LoaderThread::chooseFile(unsigned char type, int arch, const QString& first, const QString& second,
                                        const QString& third, const QString& fourth) {
  const bool newArch = arch == R7ZZLOADER_ARCH_3 || arch == R7ZZLOADER_ARCH_4;
  switch (type | 0xC0u) {
    case 0xFDu:
      return newArch ? fourth : second;
    case 0xFEu:
      return newArch ? third : first;
    default:
      return first;
  }
}

bool LoaderThread::exitFlagFor(bool ethernet, bool exitFlag, int panelIndex, int arch) {
  if (!ethernet) return exitFlag;
  if (isRemotePanelIndex(panelIndex) || (panelIndex == 0 && arch == R7ZZLOADER_ARCH_4)) return exitFlag;
  return true;
}

void LoaderThread::run() {
  r7zzDirector& d = *director;
  const std::uint32_t baud = SettingsXml(settingsFilePath()).value(QStringLiteral("link/baudRate")).toUInt();

  // The status of this run is in place before the run shows itself as
  // started: the dialog never takes the step of the previous run for this
  // one's.
  if (target == R7ZZLOADER_TARG_MAIN) d.loaderArchSet(R7ZZLOADER_ARCH_UNKNOWN);
  d.loaderErrSet(R7ZZLOADER_OK);
  d.loaderTextSet(QString::fromLatin1(kLoaderTextComErr));
  d.loaderBusySet(true);

  unsigned char connMode = 0;
  R7ZZProt_LnkDescrT descr{};
  R7ZZLoader_LnkDescrS link{};
  R7ZZLoaderArchE arch = R7ZZLOADER_ARCH_UNKNOWN;
  // The result of a call goes into the status; the run goes on only after
  // a success and while no abort was asked for.
  auto carryOn = [&d](int result) {
    d.loaderErrSet(result);
    return result == R7ZZLOADER_OK && d.loaderBusyGet();
  };

  [&] {
    if (!d.ConnectModeGet(&connMode, &descr)) {
      descr = R7ZZProt_LnkDescrT{};
      d.loaderErrSet(1);
      return;
    }
    loaderLinkDescrCopy(descr, link);
    if (!carryOn(r7zzloader__OpenLink(&link))) return;

    // A step's percent is its own call's: each step is published with the
    // call that moves it (loaderStepCall), so that the dialog never shows
    // a step with the percent the previous call left.
    const auto waitReset = [] { return r7zzloader_WaitReset(MAINT_TMO_LOADER_RESET_MS); };
    if (!carryOn(loaderStepCall(d, kLoaderTextWaitReset, waitReset))) return;
    loaderSleep(MAINT_TIM_LOADER_ENTER_PAUSE_MS);

    const int entered = r7zzloader_BootEnter(static_cast<R7ZZLoaderTargE>(target), &arch);
    if (target == R7ZZLOADER_TARG_MAIN) d.loaderArchSet(arch);
    if (!carryOn(entered)) return;

    unsigned char type = 0;  // the panel's stays 0
    if (target != R7ZZLOADER_TARG_PANEL && !carryOn(r7zzloader___GetType(1, &type))) return;

    const R7ZZLoaderBaudE speed =
        descr.eType == R7ZZPROT_LNK_ETHERNET ? R7ZZLOADER_BAUD_921600 : loaderBaudFromSetting(baud);
    if (!carryOn(r7zzloader___SetBaud(speed))) return;

    if (!carryOn(loaderStepCall(d, kLoaderTextErase, [] { return r7zzloaderFlashErase(); }))) return;
    if (!carryOn(r7zzloader__BlankChk())) return;

    const QString& file = chooseFile(type, arch, first, second, third, fourth);
    wchar_t* wide = qStringToWide(file);
    if (carryOn(loaderStepCall(d, kLoaderTextProgram, [wide] { return r7zzloader_FlashProg(wide, 0, 0); })))
      d.loaderErrSet(loaderStepCall(d, kLoaderTextCheck, [wide] { return r7zzloader__FlashChk(wide); }));
    delete[] wide;
  }();

  // Closing steps, on every way out.
  loaderSleep(MAINT_TIM_LOADER_EXIT_PAUSE_MS);
  const bool exitNow = exitFlagFor(descr.eType == R7ZZPROT_LNK_ETHERNET, exitFlag, panelIndex, d.loaderArchGet());
  r7zzloader__BootExit(exitNow, true);
  r7zzloader_CloseLink(&link);
  d.loaderBusySet(false);
}
