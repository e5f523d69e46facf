// Thread messages: between threads, between processes, filters, time-outs,
// and the check of the sender's user.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "apiipcname.h"
#include "apimsgendpoint.h"
#include "apithread.h"
#include "os_helperdriver.h"
#include "testenv.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Got {
  std::uint32_t code = 0, sender = 0, value = 0;
};

Got receive(std::uint32_t lo, std::uint32_t hi, std::uint32_t wanted, std::uint32_t tmo) {
  Got g;
  g.code = _APIThreadReceivMessage(lo, hi, &g.sender, &g.value, wanted, tmo);
  return g;
}

// A thread of this layer that receives one message and keeps it.
struct Receiver {
  std::uint32_t lo = 0xC001, hi = 0xC005, wanted = 0, tmo = 2000, delayMs = 0;
  Got got;
  _APIThread__ThreadS t{};
  static std::uint32_t body(void* p) {
    auto* r = static_cast<Receiver*>(p);
    _APIThread_Thread_Sleep(r->delayMs);
    r->got = receive(r->lo, r->hi, r->wanted, r->tmo);
    return 0;
  }
  bool start() { return _APIThread_ThreadCreate(body, &t, this); }
  void resume() { _APIThread_ThreadResume(nullptr, &t); }
  void join() { _APIThread_ThreadDelete(&t, t4kvrtest::scaledWaitMs(10000)); }
};

TEST(Message, PostedBeforeTheFirstWaitIsKept) {
  Receiver r;
  r.delayMs = 100;
  ASSERT_TRUE(r.start());
  // The thread has not run a line of its own yet, but its id is known.
  ASSERT_TRUE(_APIThread__PostMessage(r.t.uThreadId, 0xC001, 77));
  r.resume();
  r.join();
  EXPECT_EQ(r.got.code, 0xC001u);
  EXPECT_EQ(r.got.value, 77u);
  EXPECT_EQ(r.got.sender, _APIThread_Thread_IdGet());
}

TEST(Message, PingPongBetweenThreads) {
  struct Ponger {
    static std::uint32_t body(void*) {
      for (int i = 0; i < 100; ++i) {
        Got g = receive(0xC001, 0xC005, 0, t4kvrtest::scaledWaitMs(5000));
        if (g.code == 0 || !_APIThread__PostMessage(g.sender, 0xC005, g.value * 2)) return 1;
      }
      return 0;
    }
  };
  _APIThread__ThreadS t{};
  ASSERT_TRUE(_APIThread_ThreadCreate(Ponger::body, &t, nullptr));
  _APIThread_ThreadResume(nullptr, &t);
  for (std::uint32_t i = 0; i < 100; ++i) {
    ASSERT_TRUE(_APIThread__PostMessage(t.uThreadId, 0xC003, i));
    Got g = receive(0xC005, 0xC005, t.uThreadId, t4kvrtest::scaledWaitMs(5000));
    ASSERT_EQ(g.code, 0xC005u);
    ASSERT_EQ(g.value, i * 2);
    ASSERT_EQ(g.sender, t.uThreadId);
  }
  EXPECT_EQ(_APIThread_ThreadDelete(&t, t4kvrtest::scaledWaitMs(5000)), 0u);
}

TEST(Message, WantedSenderDropsOthersInTheRange) {
  // Two sender threads: the receiver waits for B; A's message in the range
  // is taken and dropped, not kept.
  const std::uint32_t me = _APIThread_Thread_IdGet();
  std::atomic<std::uint32_t> tidB{0};
  std::atomic<bool> go{false};
  std::thread a([&] { _APIThread__PostMessage(me, 0xC002, 1); });
  a.join();
  std::thread b([&] {
    tidB = _APIThread_Thread_IdGet();
    while (!go) _APIThread_Thread_Sleep(1);
    _APIThread__PostMessage(me, 0xC002, 2);
  });
  while (tidB == 0) _APIThread_Thread_Sleep(1);
  go = true;
  Got g = receive(0xC001, 0xC005, tidB, t4kvrtest::scaledWaitMs(2000));
  b.join();
  EXPECT_EQ(g.code, 0xC002u);
  EXPECT_EQ(g.value, 2u);
  EXPECT_EQ(g.sender, tidB.load());
  EXPECT_EQ(receive(0, 0, 0, 50).code, 0u) << "the message of the other sender was dropped";
}

TEST(Message, CodesOutsideTheRangeStayQueued) {
  const std::uint32_t me = _APIThread_Thread_IdGet();
  ASSERT_TRUE(_APIThread__PostMessage(me, 0xC000, 10));
  ASSERT_TRUE(_APIThread__PostMessage(me, 0xC004, 11));
  ASSERT_TRUE(_APIThread__PostMessage(me, 0xC000, 12));
  ASSERT_TRUE(_APIThread__PostMessage(me, 0xC003, 13));
  Got g = receive(0xC003, 0xC004, 0, 1000);
  EXPECT_EQ(g.code, 0xC004u);
  EXPECT_EQ(g.value, 11u);
  g = receive(0xC003, 0xC004, 0, 1000);
  EXPECT_EQ(g.code, 0xC003u);
  EXPECT_EQ(g.value, 13u);
  // The kept ones come later, in their order; a zero range takes any code.
  g = receive(0xC000, 0xC000, 0, 1000);
  EXPECT_EQ(g.value, 10u);
  g = receive(0, 0, 0, 1000);
  EXPECT_EQ(g.code, 0xC000u);
  EXPECT_EQ(g.value, 12u);
}

TEST(Message, TimeOutOnAnEmptyQueue) {
  std::uint32_t s = 9, v = 9;
  auto t0 = Clock::now();
  EXPECT_EQ(_APIThreadReceivMessage(0xC001, 0xC005, &s, &v, 0, 100), 0u);
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
  EXPECT_GE(took, 100);
  EXPECT_LT(took, 100 + t4kvrtest::loadSlackMs());
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(_APIThreadReceivMessage(0xC001, 0xC005, nullptr, nullptr, 0, 20), 0u);
}

TEST(Message, PostToNoThreadFailsAfterAPause) {
  auto t0 = Clock::now();
  EXPECT_FALSE(_APIThread__PostMessage(0x7FFFFFF0u, 0xC001, 0));
  EXPECT_GE(Clock::now() - t0, std::chrono::milliseconds(10));
  EXPECT_FALSE(_APIThread__PostMessage(0, 0xC001, 0));
}

TEST(Message, PingPongWithAnotherProcess) {
  ostest::Helper h;
  const std::uint32_t peer = static_cast<std::uint32_t>(std::stoul(h.cmd("tid")));
  EXPECT_EQ(peer, static_cast<std::uint32_t>(h.pid()));  // main thread id = process id
  ASSERT_EQ(h.cmd("echo 50"), "ready");
  for (std::uint32_t i = 0; i < 50; ++i) {
    ASSERT_TRUE(_APIThread__PostMessage(peer, 0xC001 + i % 5, 1000 + i));
    Got g = receive(0xC001, 0xC005, peer, t4kvrtest::scaledWaitMs(5000));
    ASSERT_EQ(g.code, 0xC001 + i % 5);
    ASSERT_EQ(g.value, 1001 + i);
    ASSERT_EQ(g.sender, peer);
  }
  EXPECT_EQ(h.readLine(), "done");
}

TEST(Message, AnotherProcessReceivesWhatWasPostedBeforeItWaited) {
  ostest::Helper h;
  const std::uint32_t peer = static_cast<std::uint32_t>(std::stoul(h.cmd("tid")));
  ASSERT_TRUE(_APIThread__PostMessage(peer, 0xC000, 5));  // outside the range asked below
  ASSERT_TRUE(_APIThread__PostMessage(peer, 0xC001, 6));
  auto w = ostest::words(h.cmd("recv 0xC001 0xC005 0 2000"));
  ASSERT_EQ(w.size(), 3u);
  EXPECT_EQ(w[0], std::to_string(0xC001));
  EXPECT_EQ(w[1], std::to_string(_APIThread_Thread_IdGet()));
  EXPECT_EQ(w[2], "6");
  EXPECT_EQ(ostest::words(h.cmd("recv 0xC000 0xC000 0 2000"))[2], "5");
  EXPECT_EQ(h.cmd("recv 0 0 0 50"), "0 0 0");
}

TEST(Message, AnotherUserCannotReachAnEndpoint) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to post as another user";
  ostest::Helper h;
  const std::uint32_t me = _APIThread_Thread_IdGet();
  EXPECT_EQ(h.cmd("post-as-nobody " + std::to_string(me) + " 0xC003 1"), "fail");
  EXPECT_EQ(receive(0, 0, 0, 100).code, 0u);
  ASSERT_EQ(h.cmd("post " + std::to_string(me) + " 0xC003 2"), "ok");
  Got g = receive(0, 0, 0, t4kvrtest::scaledWaitMs(2000));
  EXPECT_EQ(g.code, 0xC003u);
  EXPECT_EQ(g.value, 2u);
}

TEST(Message, DatagramWithTheCredentialsOfAnotherUserIsDropped) {
  // Only a privileged sender can state other credentials; the receiver must
  // still judge by them.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to send other credentials";
  const std::uint32_t me = _APIThread_Thread_IdGet();
  const std::string path = apiint::msgEndpointPath(me);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  auto sendAs = [&](uid_t uid, std::uint32_t value) {
    std::uint32_t wire[4] = {0x4D51345Au, 0xC001, me, value};
    iovec iov{wire, sizeof(wire)};
    alignas(cmsghdr) char cbuf[CMSG_SPACE(sizeof(ucred))] = {};
    msghdr mh{};
    mh.msg_name = &sa;
    mh.msg_namelen = sizeof(sa);
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    mh.msg_control = cbuf;
    mh.msg_controllen = sizeof(cbuf);
    cmsghdr* c = CMSG_FIRSTHDR(&mh);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_CREDENTIALS;
    c->cmsg_len = CMSG_LEN(sizeof(ucred));
    ucred cr{getpid(), uid, uid};
    std::memcpy(CMSG_DATA(c), &cr, sizeof(cr));
    return sendmsg(fd, &mh, 0) == static_cast<ssize_t>(sizeof(wire));
  };
  ASSERT_TRUE(sendAs(65534, 1));
  ASSERT_TRUE(sendAs(getuid(), 2));
  close(fd);
  Got g = receive(0, 0, 0, 1000);
  EXPECT_EQ(g.value, 2u) << "the message of the other user must be dropped";
  EXPECT_EQ(receive(0, 0, 0, 50).code, 0u);
}

TEST(Message, MalformedDatagramsAreDropped) {
  const std::uint32_t me = _APIThread_Thread_IdGet();
  const std::string path = apiint::msgEndpointPath(me);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(sa.sun_path));
  std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
  socklen_t len = static_cast<socklen_t>(sizeof(sa));
  int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  const char junk[7] = "abcdef";
  std::uint32_t wrongMagic[4] = {1, 0xC001, 1, 1};
  EXPECT_EQ(sendto(fd, junk, sizeof(junk), 0, reinterpret_cast<sockaddr*>(&sa), len),
            static_cast<ssize_t>(sizeof(junk)));
  EXPECT_EQ(sendto(fd, wrongMagic, sizeof(wrongMagic), 0, reinterpret_cast<sockaddr*>(&sa), len),
            static_cast<ssize_t>(sizeof(wrongMagic)));
  close(fd);
  EXPECT_EQ(receive(0, 0, 0, 100).code, 0u);
  ASSERT_TRUE(_APIThread__PostMessage(me, 0xC002, 3));
  EXPECT_EQ(receive(0, 0, 0, 1000).value, 3u);
}

TEST(Message, EndpointsArePrivateAndGoWithTheirThread) {
  std::string path;
  std::thread([&] {
    path = apiint::msgEndpointPath(_APIThread_Thread_IdGet());
    struct stat st {};
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string dir = path.substr(0, path.rfind('/'));
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(path.substr(dir.size() + 1, std::strlen(_APIIpcName______Prefix())),
              _APIIpcName______Prefix());
  }).join();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "removed when the thread ended";
}

TEST(Message, FilesOfKilledProcessesAreSweptAway) {
  // A socket file of a thread id that does not exist, as a killed process
  // leaves it; a new process removes it when it opens its first endpoint.
  std::string stale = apiint::msgEndpointPath(0x7FFFFFF0u);
  ASSERT_FALSE(stale.empty());
  {
    std::FILE* f = std::fopen(stale.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  ostest::Helper h;
  h.cmd("tid");
  EXPECT_NE(access(stale.c_str(), F_OK), 0);
  const std::string peer = apiint::msgEndpointPath(static_cast<std::uint32_t>(h.pid()));
  EXPECT_EQ(access(peer.c_str(), F_OK), 0);
  h.killNow();
  // (Other test programs sweep the same folder meanwhile: the file may go
  // before the next process of this test opens its endpoint.)
  ostest::Helper next;
  next.cmd("tid");
  EXPECT_NE(access(peer.c_str(), F_OK), 0);
}

// Whoever ends last sweeps at any time, not only at its first endpoint: the
// files of killed processes go, those of live threads stay (another thread
// of this process too, not only its first). A killed process that its
// parent has not reaped yet has ended all the same. (Other test programs
// sweep the same folder meanwhile: a dead file may go before this sweep.)
TEST(Message, SweepRemovesTheFilesOfThreadsThatAreGone) {
  std::promise<std::string> started;
  std::promise<void> end;
  std::thread other([&] {
    started.set_value(apiint::msgEndpointPath(_APIThread_Thread_IdGet()));
    end.get_future().wait();
  });
  const std::string otherPath = started.get_future().get();
  for (bool reaped : {true, false}) {
    SCOPED_TRACE(reaped ? "killed and reaped" : "killed, not reaped yet");
    const std::string own = apiint::msgEndpointPath(_APIThread_Thread_IdGet());
    ostest::Helper live;
    live.cmd("tid");
    const std::string livePath = apiint::msgEndpointPath(static_cast<std::uint32_t>(live.pid()));
    std::string deadPath;
    {
      ostest::Helper h;
      h.cmd("tid");
      deadPath = apiint::msgEndpointPath(static_cast<std::uint32_t>(h.pid()));
      h.killNow(reaped);
      _APIThread_____MsgSweep(false);
      EXPECT_NE(access(deadPath.c_str(), F_OK), 0);
    }
    EXPECT_EQ(access(livePath.c_str(), F_OK), 0);
    EXPECT_EQ(access(own.c_str(), F_OK), 0);
    EXPECT_EQ(access(otherPath.c_str(), F_OK), 0);
  }
  end.set_value();
  other.join();
}

}  // namespace
