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
// readings show the same. One reading of the calibration's folder (".",
// "..", TCALIB.BIN) sends "cd" and "dir", 18 bytes, and gets 209 back: 227
// bytes in all ("drive C:" adds 17 once). A line that flips one bit in 1000
// bytes each way leaves all of them alone 0.999^227 = 0.80 of the time;
// six readings then hold fewer than two such about once in 580 looks
// (five: once in 140, seven: once in 2500). Some flips leave what a reading
// shows as it was: measured (bench_update_listing, 4000 looks) a look fails
// with six readings once in 4000, with five once in 670. A reading that
// times out costs the console's reply time-out (5 s); as two in a row end
// the look, six readings wait for three at the most, 15 s, and each two
// more for one more. Six keep a failed look rarer than one in a few hundred
// even where every flip counts, which five do not; more would lengthen the
// worst look on a bad line for little. On a working link a reading takes a
// few milliseconds and the second of two alike ends the look, whatever this
// count. A folder of more entries (some 50 bytes each) fares worse.
constexpr int kUpdListingReadings = 6;
// A fetch of the calibration that failed on the line (not on this PC, not
// with a link that is gone) is tried this often in all.
constexpr int kUpdCalibFetchAttempts = 3;
// A calibration file that the device's listing shows absent or empty is
// asked for ("get") all the same: it is absent or empty only where the
// device refuses it this often in a row, alike (a command the line changed
// on its way may be refused for another path); a get that tells nothing
// (garbled, timed out) is asked again, this often in all.
constexpr int kUpdCalibAbsentRefusals = 2;
constexpr int kUpdCalibAbsentAsks = 4;
// Before a further put of the calibration over a device that was not just
// formatted, what it holds is read this often at the most until a reading
// tells.
constexpr int kUpdCalibReadsBeforePut = 3;
// The calibration goes only at a block size the device confirmed: a switch
// ("xmpack") it refused, or whose answer the line garbled, is sent again,
// this often in all.
constexpr int kUpdXmpackAttempts = 3;
// "dbstatus" is asked at most this often, this far apart, until the device's
// file system reports ready.
constexpr int kUpdDbstatusPolls = 14;
constexpr std::uint32_t kUpdDbstatusPauseMs = 500;
// Tick of the timed progress while the device unpacks the archive.
constexpr int kUpdUnpackTickMs = 500;
// A wait of the update processes the GUI's events at least this often.
constexpr std::uint32_t kUpdWaitSliceMs = 20;
// A file on the device and one on this PC are of the same time when their
// modification times are less than this apart (a device's file system may
// keep a time to two seconds only): the comparison before an incremental
// send and the check of the device's folders after a download take it so.
constexpr std::int64_t kUpdSameFileTimeMs = 2000;

}  // namespace r7zzfw
