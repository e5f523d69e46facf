// The Ethernet connect against an address that never answers: every try
// waits its full second and pauses another before the next, about 8 s in all.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "ethernetdev.h"
#include "testenv.h"

TEST(EthernetDevSlow, SilentAddressFailsAfterFourTries) {
  // A listener whose accept queue is full drops every further SYN: the
  // connect neither completes nor is refused, like a device that is not there.
  std::string address = t4kvrtest::freeLoopbackAddress(ETHERNETDEV_TCP_PORT);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(ETHERNETDEV_TCP_PORT);
  inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
  int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(l, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)), 0);
  ASSERT_EQ(listen(l, 0), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    fillers.push_back(c);
  }
  // The queue is full once a filler's connection is made.
  std::vector<pollfd> pfds;
  for (int c : fillers) pfds.push_back({c, POLLOUT, 0});
  ASSERT_GT(poll(pfds.data(), pfds.size(), t4kvrtest::scaledWaitMs(5000)), 0) << "no filler got through";

  std::uint8_t a[4];
  std::memcpy(a, &sa.sin_addr.s_addr, 4);
  bool ok = false;
  _EthernetDevT dev(a, false, &ok, 1);
  ASSERT_TRUE(ok);
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(dev.CommDevOpen(), 0);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GE(ms, 7900);
  EXPECT_LT(ms, 8000 + t4kvrtest::loadSlackMs());
  EXPECT_FALSE(dev.CommDevIsOpened());
  EXPECT_EQ(dev.CommDevGetLastCommError(), static_cast<std::uint32_t>(ETIMEDOUT));
  for (int c : fillers) close(c);
  close(l);
}
