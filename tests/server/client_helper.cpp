// A second client process for the server tests: reads one command per line
// on its standard input and answers one line on its standard output.
//
//   start [period tick]   r7zzServerI_Start (16 16 by default) -> result
//   stop [force] [nowait] r7zzServerI_Stop -> result
//   serverpid             pid of the server it uses
//   info                  "<active> <pid> <servertid> <count>" of the info block
//   local                 local start count
//   tid                   id of the thread that serves these commands
//   cmd code a1 a2 a3 a4  r7zzServerI_Command -> result
//   open kind port a.b.c.d r7zzServerI_LinkOpen -> result
//   req code              r7zzServerI_Request -> result
//   stat item             r7zzServerI_StatGet -> "result value"
//   data item idx         r7zzServerI_DataGet -> "result value"
//   post tid code         posts thread message code to thread tid -> 1 / 0
//   recv ms               waits for a message 0xC001..0xC005 -> its code, 0 when none
//   hold ms               sleeps (posts nothing meanwhile) -> "ok"
//   burst ms code         r7zzServerI_Request(code) again and again for ms
//                         -> "<requests> <failed>"
//   exit                  ends the program at once, without a stop
// End of input ends the program without a stop. While it waits for the next
// command it keeps its server alive (r7zzServerI_KeepAlive), as a client's
// own loop must: a test that takes long between two commands on a loaded
// machine must not lose the server to the silence watchdog.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

#include "apithread.h"
#include "apitstamp.h"
#include "r7zzserveri.h"

namespace {

void say(const std::string& s) {
  std::cout << s << std::endl;
}

std::uint32_t num(std::istringstream& in, std::uint32_t dflt = 0) {
  std::string t;
  if (!(in >> t)) return dflt;
  return static_cast<std::uint32_t>(std::strtoul(t.c_str(), nullptr, 0));
}

// The next line of the standard input; false at its end. Keeps the server
// alive while it waits.
bool nextLine(std::string& line) {
  static std::string buf;
  for (;;) {
    const auto nl = buf.find('\n');
    if (nl != std::string::npos) {
      line = buf.substr(0, nl);
      buf.erase(0, nl + 1);
      return true;
    }
    pollfd p{0, POLLIN, 0};
    const int r = poll(&p, 1, 100);
    if (r == 0) {
      r7zzServerI_KeepAlive();
      continue;
    }
    if (r < 0) continue;
    char b[512];
    const ssize_t n = read(0, b, sizeof b);
    if (n <= 0) {
      if (buf.empty()) return false;
      line.swap(buf);
      buf.clear();
      return true;
    }
    buf.append(b, static_cast<size_t>(n));
  }
}

}  // namespace

int main() {
  signal(SIGPIPE, SIG_IGN);
  std::string line;
  while (nextLine(line)) {
    std::istringstream in(line);
    std::string c;
    in >> c;
    if (c == "start") {
      std::uint32_t p = num(in, 16), t = num(in, 16);
      say(std::to_string(r7zzServerI_Start(p, t)));
    } else if (c == "stop") {
      bool force = false, wait = true;
      std::string o;
      while (in >> o) {
        if (o == "force") force = true;
        if (o == "nowait") wait = false;
      }
      say(std::to_string(r7zzServerI_Stop(force, wait)));
    } else if (c == "serverpid") {
      say(std::to_string(r7zzServerI_ServerPidGet()));
    } else if (c == "info") {
      const R7ZZServerInfoS* p = r7zzServerI_InfoBlockGet();
      if (p == nullptr) say("none");
      else
        say(std::to_string(r7zzSrvInfo_ActiveGet(p) ? 1 : 0) + " " + std::to_string(p->uServerPid) + " " +
            std::to_string(p->uServerTid) + " " + std::to_string(p->uClientCount));
    } else if (c == "local") {
      say(std::to_string(r7zzServerI_LocalCountGet()));
    } else if (c == "tid") {
      say(std::to_string(_APIThread_Thread_IdGet()));
    } else if (c == "cmd") {
      std::uint32_t code = num(in), a1 = num(in), a2 = num(in), a3 = num(in), a4 = num(in);
      say(std::to_string(r7zzServerI_Command(static_cast<std::int32_t>(code), a1, a2, a3, a4)));
    } else if (c == "open") {
      R7ZZProt_LnkDescrT d{};
      d.eType = static_cast<std::int32_t>(num(in));
      d.uCOMIdx = num(in);
      std::string a;
      in >> a;
      unsigned b[4] = {0, 0, 0, 0};
      std::sscanf(a.c_str(), "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]);
      for (int i = 0; i < 4; ++i) d.sAddr[i] = static_cast<std::uint8_t>(b[i]);
      say(std::to_string(r7zzServerI_LinkOpen(&d)));
    } else if (c == "req") {
      say(std::to_string(r7zzServerI_Request(static_cast<std::int32_t>(num(in)))));
    } else if (c == "stat") {
      std::uint32_t v = 0;
      std::uint32_t r = r7zzServerI_StatGet(static_cast<std::int32_t>(num(in)), &v);
      say(std::to_string(r) + " " + std::to_string(v));
    } else if (c == "data") {
      std::uint32_t item = num(in), idx = num(in), v = 0;
      std::uint32_t r = r7zzServerI_DataGet(static_cast<std::int32_t>(item), idx, 0, 0, 0, &v);
      say(std::to_string(r) + " " + std::to_string(v));
    } else if (c == "post") {
      std::uint32_t tid = num(in), code = num(in);
      say(_APIThread__PostMessage(tid, code, 0) ? "1" : "0");
    } else if (c == "recv") {
      std::uint32_t ms = num(in, 100);
      say(std::to_string(_APIThreadReceivMessage(0xC001, 0xC005, nullptr, nullptr, 0, ms)));
    } else if (c == "hold") {
      usleep(static_cast<useconds_t>(num(in)) * 1000u);
      say("ok");
    } else if (c == "burst") {
      const std::uint32_t ms = num(in), code = num(in);
      const std::uint32_t t0 = _APITStamp_TimeTr_msGet();
      unsigned n = 0, failed = 0;
      while (_APITStamp_TimeEl_msGet(t0) < ms) {
        if (r7zzServerI_Request(static_cast<std::int32_t>(code)) != 0) ++failed;
        ++n;
      }
      say(std::to_string(n) + " " + std::to_string(failed));
    } else if (c == "exit") {
      // An end without a stop, as a program ends that never disconnected
      // (its own endpoints go with it); kill -9 is the abrupt end.
      std::fflush(stdout);
      std::exit(0);
    } else {
      say("?");
    }
  }
  return 0;
}
