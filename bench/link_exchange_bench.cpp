// Round trips of status telegrams through the link layer, against the device
// simulator on a pseudo-terminal (serial link, port 7) and on TCP
// (127.0.0.N:53249). An answer is taken as soon as it is complete, so the
// round trip should stay far below the receive deadlines (118 ms serial,
// 470 ms TCP).
//
//   bench_link_exchange [exchanges per link, default 2000]
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devsim.h"
#include "r7zzprotlink.h"

namespace {

// Counts of good and failed exchanges; us holds a round trip in microseconds for each good one
// only.
struct Stats {
  int ok = 0;
  int failed = 0;
  std::vector<double> us;
};

// Encodes one status request and sends the same bytes n times over whichever link is open, so the
// open link decides serial or TCP.
Stats run(int n) {
  Stats s;
  std::uint8_t req[12];
  std::uint8_t ans[72];
  devsim::encodeRequest(devsim::kHeadStatus, 0, 0, req);
  for (int i = 0; i < n; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    std::uint32_t err = 0;
    // Rx runs only when Tx returned 0, and the time covers both calls; err is not read.
    bool good = r7zzProt_Tx(&err, req, sizeof(req), sizeof(ans)) == 0 && r7zzProt_Rx(&err, ans, sizeof(ans)) == 0;
    auto t1 = std::chrono::steady_clock::now();
    if (good) {
      ++s.ok;
      s.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    } else {
      ++s.failed;
    }
  }
  return s;
}

// An empty us returns early, which keeps pct from indexing an empty vector and the mean from
// dividing by zero.
void report(const char* name, Stats s) {
  if (s.us.empty()) {
    std::printf("%-8s no exchange succeeded (%d failed)\n", name, s.failed);
    return;
  }
  std::sort(s.us.begin(), s.us.end());
  double sum = 0;
  for (double v : s.us) sum += v;
  double mean = sum / static_cast<double>(s.us.size());
  // The index is truncated: with 2000 samples, p = 0.99 gives 0.99 * 1999 = 1979.01, so index
  // 1979.
  auto pct = [&](double p) { return s.us[static_cast<std::size_t>(p * static_cast<double>(s.us.size() - 1))]; };
  // The rate assumes exchanges back to back: a mean of 500 us prints 2000/s.
  std::printf("%-8s %6d ok %4d failed  mean %8.1f us  median %8.1f us  p99 %8.1f us  max %8.1f us  %8.0f/s\n", name,
              s.ok, s.failed, mean, pct(0.5), pct(0.99), s.us.back(), 1e6 / mean);
}

}  // namespace

int main(int argc, char** argv) {
  int n = argc > 1 ? std::atoi(argv[1]) : 2000;
  // A zero, negative or non-numeric argument falls back to 2000.
  if (n <= 0) n = 2000;
  if (std::getenv("T4KVR_IPC_PREFIX") == nullptr) {
    std::string prefix = "t4kbench" + std::to_string(getpid()) + "_";
    setenv("T4KVR_IPC_PREFIX", prefix.c_str(), 1);
  }

  {
    devsim::Simulator sim;
    std::string err;
    if (!sim.startPty(&err)) {
      std::fprintf(stderr, "pty: %s\n", err.c_str());
      return 1;
    }
    // Set before the link opens, so that port index 7 below names the simulator's pseudo-terminal.
    setenv("T4KVR_COM7", sim.slavePath().c_str(), 1);
    R7ZZProt_LnkDescrS d{};
    d.eType = R7ZZPROT_LNK_SERIAL;
    d.uCOMIdx = 7;
    int r = r7zzProt_OpenLink(&d, BAUDRATE_115200, PARITY_EVEN);
    if (r != 0) {
      std::fprintf(stderr, "serial link: %d\n", r);
      return 1;
    }
    report("serial", run(n));
    r7zzProt_CloseLink(&d);
  }
  {
    devsim::Simulator sim;
    std::string err;
    std::string address;
    // The hosts tried start at 2 + pid % 200 and go up until one binds; for pid 1234 that is
    // 127.0.0.36. err keeps the last failure.
    for (int host = 2 + static_cast<int>(getpid() % 200); address.empty() && host < 255; ++host) {
      std::string a = "127.0.0." + std::to_string(host);
      if (sim.startTcp(a, devsim::kDevicePort, &err)) address = a;
    }
    if (address.empty()) {
      std::fprintf(stderr, "tcp: %s\n", err.c_str());
      return 1;
    }
    R7ZZProt_LnkDescrS d{};
    d.eType = R7ZZPROT_LNK_ETHERNET;
    in_addr a{};
    inet_pton(AF_INET, address.c_str(), &a);
    // s_addr is in network order, so d.sAddr gets the bytes in address order, for example 127, 0,
    // 0, 36.
    std::memcpy(d.sAddr, &a.s_addr, 4);
    int r = r7zzProt_OpenLink(&d, BAUDRATE_115200, PARITY_EVEN);
    if (r != 0) {
      std::fprintf(stderr, "Ethernet link: %d\n", r);
      return 1;
    }
    report("tcp", run(n));
    r7zzProt_CloseLink(&d);
  }
  return 0;
}
