#pragma once
// Timing constants of the client framework (t4kvrtool), in milliseconds.

namespace r7zzfw {

// Pause after a refused access code: the first refusal waits the base time,
// each further refusal in a row twice as long, up to the maximum. An
// accepted login starts the count again. It makes guessing the short
// numeric codes slow without changing any answer of the login.
constexpr int kLoginBackoffBaseMs = 500;
constexpr int kLoginBackoffMaxMs = 4000;

}  // namespace r7zzfw
