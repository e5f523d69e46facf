#pragma once
// Timing constants of the client framework (t4kvrtool), in milliseconds.
#include <cstdint>

namespace r7zzfw {

// Pause after a refused access code: the first refusal waits the base time,
// each further refusal in a row twice as long, up to the maximum. An
// accepted login starts the count again. It makes guessing the short
// numeric codes slow without changing any answer of the login.
constexpr int kLoginBackoffBaseMs = 500;
constexpr int kLoginBackoffMaxMs = 4000;

// Factory reset of the device: after the restore request, how long the
// controller waits for the device's data to be available again before it
// reports the reset as failed.
constexpr unsigned kFactoryResetWaitMs = 25000;

// Connection control: pause after a parameter file was imported into the
// server's image (load and download), and between an upload connect and the
// export of the image.
constexpr unsigned kImportSettleMs = 500;
constexpr unsigned kUploadSettleMs = 1000;
// Header refresh period while connected.
constexpr int kHeaderTimerMs = 100;

// Standard update page (r7zzstdupdate.h).
// A console opening that reached the device but no console is tried once
// more; this pause follows every such attempt.
constexpr std::uint32_t kUpdConsoleRetryPauseMs = 3000;
// A main unit of architecture 4 flashed before its panel restarts this long
// ("link/connTimeOut" set / not set).
constexpr std::uint32_t kUpdWaitBrandNewMainSlowMs = 10000;
constexpr std::uint32_t kUpdWaitBrandNewMainMs = 5000;
// Over Ethernet the device leaves its console for the boot loader this long
// before the flashing starts ("link/connTimeOut" set / not set).
constexpr std::uint32_t kUpdWaitBeforeLoaderEthSlowMs = 14000;
constexpr std::uint32_t kUpdWaitBeforeLoaderEthMs = 9000;
// After flashing, a device configured for one of the languages with a large
// font file needs this long before its file system answers (otherwise the
// Ethernet wait above applies).
constexpr std::uint32_t kUpdWaitFsLargeFontSlowMs = 39714;
constexpr std::uint32_t kUpdWaitFsLargeFontMs = 34714;
// After "format *" of a device without calibration folder, the console is
// closed and opened again after this wait.
constexpr std::uint32_t kUpdWaitAfterFormatMs = 15000;
// A calibration to be put back after a lost link: the console is opened
// again this often, each time after the wait above.
constexpr int kUpdCalibReconnectAttempts = 3;
// A calibration put back that the device does not hold as it was (its
// length, bytes or time read back otherwise), that it refused or aborted, or
// whose read-back could not be confirmed, is put this often in all.
constexpr int kUpdCalibPutAttempts = 3;
// A listing of the device is read this often at the most until two whole
// readings show the same. A look at the calibration's folder ("cd", "dir",
// some 250 bytes each way) comes through a line that flips one bit in 1000
// bytes untouched about four times in five; two alike among six readings
// then fail about once in 400 looks, and each reading costs a few
// milliseconds on a working link. The second of two alike ends the look.
constexpr int kUpdListingReadings = 6;
// A fetch of the calibration that failed on the line (not on this PC, not
// with a link that is gone) is tried this often in all.
constexpr int kUpdCalibFetchAttempts = 3;
// "dbstatus" is asked at most this often, this far apart, until the device's
// file system reports ready.
constexpr int kUpdDbstatusPolls = 14;
constexpr std::uint32_t kUpdDbstatusPauseMs = 500;
// Tick of the timed progress while the device unpacks the archive.
constexpr int kUpdUnpackTickMs = 500;
// A wait of the update processes the GUI's events at least this often.
constexpr std::uint32_t kUpdWaitSliceMs = 20;

}  // namespace r7zzfw
