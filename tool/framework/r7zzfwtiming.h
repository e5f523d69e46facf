#pragma once
// Timing constants of the client framework (t4kvrtool), in milliseconds.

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

}  // namespace r7zzfw
