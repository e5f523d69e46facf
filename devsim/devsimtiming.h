#pragma once
// Timing of the simulated device.

namespace devsim {

// An incomplete request older than this, with no byte following, is dropped
// so that the device finds the start of the next request again.
constexpr int kFragmentTimeoutMs = 50;
// While the pty slave is closed the master reports a hang-up at once; the
// device looks again at this pace for the slave to be opened.
constexpr int kHangupPollMs = 10;
// An answer that cannot be written within this time (nobody reads) is dropped.
constexpr int kWriteTimeoutMs = 1000;
// Exchanges kept for lastExchanges().
constexpr unsigned kHistorySize = 4096;
// While the console is on, the device looks this often for output that was
// queued from outside the serving thread (stale bytes, a console switched
// off).
constexpr int kConsolePollMs = 10;
// How long past the end of its wait the serving thread may be before
// Simulator::anyBehind() counts it as not scheduled.
constexpr int kBehindSlackMs = 5;
// A transfer held by the console's gate (tests) asks the gate again this
// often.
constexpr int kTransferGatePollMs = 5;
// A live device's AE scope rings take one pair per decimation step of this
// length (the AE scope's time bases ask for decimation 2 to 40: one pair
// per 10 to 200 ms); decimation 0 counts as 2.
constexpr int kLiveScopeStepMs = 5;
constexpr unsigned kLiveScopeDefaultDecimation = 2;

}  // namespace devsim
