// devsim: the simulated device as a program.
//
// Serves telegrams on a pseudo-terminal or on a loopback TCP address until
// SIGTERM or SIGINT. The first line on stdout is the pty's slave path or
// "listening on ADDR:PORT", so that a script can read where to connect.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devsim.h"
#include "devsimdiscoveryoptions.h"
#include "devsimoptions.h"

namespace {

// Printed by --help first, followed by the device, console, boot and discovery usage texts and
// then kUsageTail.
const char kUsageHead[] =
    "usage: devsim --pty [--link PATH] [options]\n"
    "       devsim --tcp [ADDR[:PORT]] [options]\n"
    "       devsim --discovery [ADDR[,ADDR...]] [options]\n"
    "\n"
    "Simulated device: answers the server's telegrams (12-byte requests; 72-,\n"
    "524-, 528- and 1036-byte answers) until SIGTERM or SIGINT. It keeps a\n"
    "parameter store with 8 parameter sets that an upload reads and a download\n"
    "or a store writes, 25 pins of 24 V I/O, cycles, balancing data, status\n"
    "answers with measured values, a 1 KB block, spectra and scope rings.\n"
    "\n"
    "Transport (one of):\n"
    "  --pty              serve on a new pseudo-terminal; prints the slave path\n"
    "                     (for example /dev/pts/7) as the first line on stdout.\n"
    "                     Point the server's port at it with T4KVR_COM<n>=PATH.\n"
    "  --tcp [ADDR[:PORT]]\n"
    "                     listen on a loopback address (127.0.0.0/8), default\n"
    "                     127.0.0.1:53249; PORT 0 picks a free port. Prints\n"
    "                     \"listening on ADDR:PORT\" as the first line on stdout.\n"
    "                     One connection at a time; a new one replaces the old.\n"
    "\n"
    "Options:\n"
    "  --link PATH        (--pty) keep a symbolic link PATH to the slave; it is\n"
    "                     updated when the line is hung up and opened anew, and\n"
    "                     removed at the end. An existing file that is not a\n"
    "                     symbolic link is refused.\n"
    "  --log FILE         append a JSON line for every request and answer (time,\n"
    "                     transport, head, cmd, value, answer_head, answer_cmd,\n"
    "                     answer_value, fault, sent) and for connection events.\n"
    "  --fault FAULT      queue a fault; may be given more than once, faults\n"
    "                     apply in order. FAULT is KIND[:ARG][@WHEN]:\n"
    "                       silence       take the request, send no answer\n"
    "                       delay:MS      send the answer MS milliseconds late\n"
    "                       partial:N     send only the first N bytes\n"
    "                       wrong-head    answer head differs in bit 0\n"
    "                       bad-checksum  answer checksum off in bit 0\n"
    "                       close         no answer, close the connection (pty:\n"
    "                                     hang up and open a new pseudo-terminal)\n"
    "                       reset         no answer, reset the TCP connection\n"
    "                       restart:MS    no answer, close the connection and stop\n"
    "                                     listening; listen again MS ms later (pty:\n"
    "                                     as close)\n"
    "                       error-word    the device refuses: answer {0xFFF00000 |\n"
    "                                     word, 0}; the request is not carried out\n"
    "                       bad-channel[:N] answer with channel nibble N (11..15,\n"
    "                                     default 11)\n"
    "                       wrong-word    answer word differs in bit 0\n"
    "                       drop          the request is lost before the device\n"
    "                                     sees it: not carried out, no answer\n"
    "                     #WORD binds the fault to requests with that command\n"
    "                     word (others pass), e.g. error-word#0x00300005.\n"
    "                     WHEN: next (default: the next request), N (the next N\n"
    "                     requests) or always.\n"
    "  --set WORD=VALUE   store VALUE under the read word WORD (numbers in C\n"
    "                     notation, for example --set 0x00100000=17).\n"
    "  --status I=VALUE   status data word I (0..14) of every status answer\n"
    "                     (word 0 sets the current set, device state, motor\n"
    "                     byte and state byte).\n"
    "  --latency-us N     send every answer N microseconds after its request\n"
    "                     (default 0: at once, within microseconds).\n"
    "  --basic            run the small fixed-store model instead of the whole\n"
    "                     device (no device settings then).\n"
    "  --control          read commands from stdin, one per line:\n"
    "                       fault FAULT | clear | set WORD=VALUE |\n"
    "                       status I=VALUE | stats | get NAME[@SET] |\n"
    "                       save FILE | any device setting below | quit\n"
    "                     (stats prints requests, bad requests, answers and\n"
    "                     connections on stdout, get prints NAME=VALUE, save\n"
    "                     writes the store as JSON; end of input is not quit;\n"
    "                     get IoTestMode prints 1 while the server runs its\n"
    "                     24 V I/O test mode, else 0).\n"
    "  --help             this text.\n"
    "\n";

// Matches main's returns: 0 at the end of the poll loop, 1 for transport, store, log, link or
// signalfd failures, and 2 through usageError.
const char kUsageTail[] =
    "\n"
    "Exit status: 0 after SIGTERM/SIGINT or quit, 1 when the transport cannot\n"
    "be set up or the store file cannot be read, 2 for a bad command line.\n";

bool parseNumber(const std::string& s, uint32_t& out) { return devsim::parseU32(s, out); }

// Splits at the first '=' and needs both halves to parse: "0x00100000=17" gives a = 0x00100000 and
// b = 17. Without '=' the result is false and a and b are left unchanged.
bool parsePair(const std::string& s, uint32_t& a, uint32_t& b) {
  std::size_t eq = s.find('=');
  return eq != std::string::npos && parseNumber(s.substr(0, eq), a) && parseNumber(s.substr(eq + 1), b);
}

// Returns 2 so that main can end with `return usageError(...)` and exit with the bad-command-line
// status.
int usageError(const std::string& why) {
  std::fprintf(stderr, "devsim: %s\n(see devsim --help)\n", why.c_str());
  return 2;
}

// Handles one control line from stdin. sim and model are references to objects in main that
// outlive it, and device is null with --basic, which disables get, save and the device settings.
// The else-if chain is ordered, so the first branch whose condition holds claims the line.
struct Control {
  devsim::Simulator& sim;
  devsim::BasicDeviceModel& model;
  devsim::Device* device;  // null with --basic
  devsim::DiscoveryResponder* discovery = nullptr;  // with --discovery

  // Returns false for "quit".
  bool command(const std::string& line) {
    // The verb is the text up to the first space, and the argument starts at the next non-space.
    // "set   1=2" gives verb "set" and argument "1=2"; "stats   " gives an empty argument.
    std::string verb = line, arg;
    std::size_t sp = line.find(' ');
    if (sp != std::string::npos) {
      verb = line.substr(0, sp);
      arg = line.substr(line.find_first_not_of(' ', sp) == std::string::npos ? line.size()
                                                                              : line.find_first_not_of(' ', sp));
    }
    uint32_t a = 0, b = 0;
    if (verb == "quit") return false;
    // An empty line is ignored; "quit" is tested first because it is the only verb that ends the
    // loop.
    if (verb.empty()) return true;
    if (verb == "clear") {
      sim.clearFaults();
    } else if (verb == "fault") {
      devsim::Fault f;
      int count = 0;
      std::string err;
      // A bad fault is reported on stderr, unlike on the command line where it ends the program
      // with status 2.
      if (devsim::parseFault(arg, f, count, &err))
        sim.injectFault(f, count);
      else
        std::fprintf(stderr, "devsim: %s\n", err.c_str());
    } else if (verb == "set" && parsePair(arg, a, b)) {
      model.setValue(a, b);
    } else if (verb == "status" && parsePair(arg, a, b) && a < devsim::BasicDeviceModel::kStatusWords) {
      model.setStatusWord(a, b);
    } else if (verb == "get" && device != nullptr) {
      std::string name = arg;
      int set = -1;
      std::size_t at = arg.find('@');
      uint32_t sv = 0;
      // "@SET" is split off only when it parses below 8: "Speed@3" reads set 3, while "Speed@9"
      // looks up the whole text "Speed@9". set -1 means no set was given.
      if (at != std::string::npos && parseNumber(arg.substr(at + 1), sv) && sv < 8) {
        name = arg.substr(0, at);
        set = static_cast<int>(sv);
      }
      // The server's I/O test mode as the device sees it (not a stored field).
      auto v = name == "IoTestMode" ? std::optional<uint32_t>(device->ioTestMode() ? 1u : 0u) : device->field(name, set);
      // The reply echoes the argument as typed, including any "@SET", not the stripped name.
      if (v)
        std::printf("%s=%u\n", arg.c_str(), static_cast<unsigned>(*v));
      else
        std::printf("%s unknown\n", arg.c_str());
      std::fflush(stdout);
    } else if (verb == "save" && device != nullptr && !arg.empty()) {
      std::string err;
      if (!device->saveFile(arg, &err)) std::fprintf(stderr, "devsim: %s\n", err.c_str());
    } else if (discovery != nullptr && devsim::isDiscoveryControl(verb)) {
      std::string err, out;
      if (!devsim::applyDiscoveryControl(*discovery, verb, arg, &out, &err))
        std::fprintf(stderr, "devsim: %s\n", err.c_str());
      if (!out.empty()) std::printf("%s\n", out.c_str());
      std::fflush(stdout);
    } else if (devsim::isBootControl(verb)) {
      std::string err;
      if (!devsim::applyBootControl(sim.bootLoader(), verb, &err)) std::fprintf(stderr, "devsim: %s\n", err.c_str());
    } else if (devsim::isConsoleControl(verb)) {
      std::string err;
      if (!devsim::applyConsoleControl(sim.console(), verb, arg, &err)) std::fprintf(stderr, "devsim: %s\n", err.c_str());
    } else if (device != nullptr && devsim::isDeviceOption(verb)) {
      std::string err;
      if (!devsim::applyDeviceOption(*device, verb, arg, &err)) std::fprintf(stderr, "devsim: %s\n", err.c_str());
    } else if (verb == "stats") {
      std::printf("requests %llu bad %llu answers %llu connections %llu\n",
                  static_cast<unsigned long long>(sim.requestCount()),
                  static_cast<unsigned long long>(sim.badRequestCount()),
                  static_cast<unsigned long long>(sim.answerCount()),
                  static_cast<unsigned long long>(sim.connectionCount()));
      std::fflush(stdout);
    } else {
      std::fprintf(stderr, "devsim: unknown command: %s\n", line.c_str());
    }
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  // None remains valid only when --discovery is on; then no telegram transport is started.
  enum class Mode { None, Pty, Tcp } mode = Mode::None;
  std::string address = "127.0.0.1", link, logPath;
  uint16_t port = devsim::kDevicePort;
  bool control = false;
  struct QueuedFault {
    devsim::Fault fault;
    int count;
  };
  std::vector<QueuedFault> faults;
  std::vector<std::pair<uint32_t, uint32_t>> sets, statuses;
  std::vector<std::pair<std::string, std::string>> deviceSettings;
  std::string storePath;
  bool basic = false;
  uint32_t latencyUs = 0;
  bool consoleOn = false;
  std::vector<std::pair<std::string, std::string>> consoleSettings;
  devsim::DiscoveryOptions discovery;

  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as this option's value and advances i past it; false when the option
    // is last.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    // Prints the help and exits 0 at once; arguments after --help are not checked.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsageHead, stdout);
      std::fputs(devsim::deviceOptionsUsage(), stdout);
      std::fputs(devsim::consoleOptionsUsage(), stdout);
      std::fputs(devsim::bootControlUsage(), stdout);
      std::fputs(devsim::discoveryOptionsUsage(), stdout);
      std::fputs(kUsageTail, stdout);
      return 0;
    } else if (a == "--pty") {
      if (mode != Mode::None) return usageError("give --pty or --tcp once");
      mode = Mode::Pty;
    } else if (a == "--tcp") {
      if (mode != Mode::None) return usageError("give --pty or --tcp once");
      mode = Mode::Tcp;
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        std::string where = args[++i];
        std::size_t colon = where.find(':');
        address = where.substr(0, colon);
        if (colon != std::string::npos) {
          uint32_t p = 0;
          if (!parseNumber(where.substr(colon + 1), p) || p > 65535) return usageError("bad port in " + where);
          port = static_cast<uint16_t>(p);
        }
        if (!devsim::isLoopbackAddress(address))
          return usageError("--tcp needs a loopback address (127.0.0.0/8), not " + address);
      }
    } else if (a == "--link") {
      if (!value(link)) return usageError("--link needs a path");
    } else if (a == "--log") {
      if (!value(logPath)) return usageError("--log needs a file");
    } else if (a == "--fault") {
      devsim::Fault f;
      int count = 0;
      std::string err;
      if (!value(v)) return usageError("--fault needs a FAULT");
      if (!devsim::parseFault(v, f, count, &err)) return usageError(err);
      faults.push_back({f, count});
    } else if (a == "--set") {
      uint32_t w = 0, x = 0;
      if (!value(v) || !parsePair(v, w, x)) return usageError("--set needs WORD=VALUE");
      sets.emplace_back(w, x);
    } else if (a == "--status") {
      uint32_t w = 0, x = 0;
      if (!value(v) || !parsePair(v, w, x) || w >= devsim::BasicDeviceModel::kStatusWords)
        return usageError("--status needs I=VALUE with I in 0..14");
      statuses.emplace_back(w, x);
    } else if (a == "--control") {
      control = true;
    } else if (a == "--basic") {
      basic = true;
    } else if (a == "--latency-us") {
      // The limit is 10,000,000 microseconds, which is ten seconds.
      if (!value(v) || !parseNumber(v, latencyUs) || latencyUs > 10000000) return usageError("--latency-us needs 0..10000000");
    } else if (a == "--discovery") {
      std::string where;
      // The address list is optional, as with --tcp, and goes to the discovery options under the
      // name "discovery".
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) where = args[++i];
      std::string err;
      if (!devsim::applyDiscoveryOption(discovery, "discovery", where, &err)) return usageError(err);
    } else if (a.rfind("--", 0) == 0 && devsim::isDiscoveryOption(a.substr(2))) {
      std::string err;
      if (!value(v)) return usageError(a + " needs a value (see --help)");
      if (!devsim::applyDiscoveryOption(discovery, a.substr(2), v, &err)) return usageError(err);
    } else if (a == "--console") {
      consoleOn = true;
    } else if (a.rfind("--", 0) == 0 && devsim::isConsoleOption(a.substr(2))) {
      if (!value(v)) return usageError(a + " needs a value (see --help)");
      consoleSettings.emplace_back(a.substr(2), v);
    } else if (a.rfind("--", 0) == 0 && devsim::isDeviceOption(a.substr(2))) {
      if (!value(v)) return usageError(a + " needs a value (see --help)");
      // The store path is kept separately as well, because setSaveFile below needs it even when
      // the file does not exist yet.
      if (a == "--store") storePath = v;
      deviceSettings.emplace_back(a.substr(2), v);
    } else {
      return usageError("unknown argument: " + a);
    }
  }
  // These checks run after the loop, so the order of the options on the command line does not
  // matter to them.
  if (mode == Mode::None && !discovery.on) return usageError("give --pty, --tcp or --discovery");
  if (!link.empty() && mode != Mode::Pty) return usageError("--link goes with --pty");
  if (basic && !deviceSettings.empty()) return usageError("device settings do not go with --basic");

  // The device, set up in the order of the command line. A store file that
  // does not exist yet is made by the device's first save.
  std::shared_ptr<devsim::BasicDeviceModel> model;
  devsim::Device* device = nullptr;
  if (basic) {
    model = std::make_shared<devsim::BasicDeviceModel>();
  } else {
    auto d = std::make_shared<devsim::Device>();
    device = d.get();
    model = d;
  }
  for (const auto& ds : deviceSettings) {
    std::string err;
    // A store file that does not exist is skipped here and is created by the first save through
    // setSaveFile below.
    if (ds.first == "store" && ::access(ds.second.c_str(), F_OK) != 0) continue;
    if (!devsim::applyDeviceOption(*device, ds.first, ds.second, &err)) {
      // A store that exists but cannot be read exits with 1; any other bad device setting exits
      // with 2.
      if (ds.first == "store") {
        std::fprintf(stderr, "devsim: %s\n", err.c_str());
        return 1;
      }
      return usageError(err);
    }
  }
  if (device != nullptr && !storePath.empty()) device->setSaveFile(storePath);

  // Signals are taken through a descriptor, so the serving thread never sees
  // them; a peer that goes away must not kill the program.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGTERM);
  sigaddset(&sigs, SIGINT);
  sigaddset(&sigs, SIGHUP);
  // The mask is set before the Simulator and the discovery responder are created, so threads
  // started later inherit it and the signals stay pending for signalfd.
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  // Ignoring SIGPIPE turns a write to a closed peer into an error return instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);
  int sfd = signalfd(-1, &sigs, SFD_CLOEXEC);
  if (sfd < 0) {
    std::fprintf(stderr, "devsim: signalfd: %s\n", std::strerror(errno));
    return 1;
  }

  // --set and --status apply after the device settings, so they override values loaded from a
  // store file.
  for (const auto& s : sets) model->setValue(s.first, s.second);
  for (const auto& s : statuses) model->setStatusWord(s.first, s.second);
  devsim::Simulator sim(model);
  sim.setAnswerLatencyUs(latencyUs);
  // Command-line faults are queued in the order given, matching "faults apply in order".
  for (const auto& f : faults) sim.injectFault(f.fault, f.count);
  std::string err;
  for (const auto& cs : consoleSettings)
    if (!devsim::applyConsoleOption(sim.console(), cs.first, cs.second, &err)) return usageError(err);
  if (consoleOn) sim.console().setActive(true);
  if (!logPath.empty() && !sim.setLogFile(logPath, &err)) {
    std::fprintf(stderr, "devsim: %s\n", err.c_str());
    return 1;
  }
  if (!link.empty() && !sim.setSlaveLink(link, &err)) {
    std::fprintf(stderr, "devsim: %s\n", err.c_str());
    return 1;
  }
  // Only after the transport is up is the first stdout line printed, so a script reading it finds
  // something to connect to.
  bool ok = mode == Mode::None || (mode == Mode::Pty ? sim.startPty(&err) : sim.startTcp(address, port, &err));
  if (!ok) {
    std::fprintf(stderr, "devsim: %s\n", err.c_str());
    return 1;
  }
  if (mode == Mode::Pty)
    std::printf("%s\n", sim.slavePath().c_str());
  else if (mode == Mode::Tcp)
    std::printf("listening on %s:%u\n", sim.address().c_str(), static_cast<unsigned>(sim.port()));
  devsim::DiscoveryResponder responder;
  if (discovery.on) {
    if (!devsim::startDiscovery(responder, discovery, &err)) {
      std::fprintf(stderr, "devsim: %s\n", err.c_str());
      return 1;
    }
    std::printf("discovery on %s\n", devsim::discoveryInterfacesText(discovery).c_str());
  }
  std::fflush(stdout);

  Control ctl{sim, *model, device};
  if (discovery.on) ctl.discovery = &responder;
  std::string pending;
  // stdin is polled only with --control. At end of input it is dropped from the poll set and
  // serving goes on until a signal, because end of input is not quit.
  bool stdinOpen = control;
  for (;;) {
    pollfd fds[2] = {{sfd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    // With stdin closed only the signal descriptor is passed; the timeout is -1, so poll waits
    // without limit.
    int r = ::poll(fds, stdinOpen ? 2 : 1, -1);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) break;
    // A pending signal ends the loop without being read from the descriptor.
    if ((fds[0].revents & POLLIN) != 0) break;  // SIGTERM, SIGINT, SIGHUP
    if (stdinOpen && fds[1].revents != 0) {
      char buf[512];
      ssize_t n = ::read(STDIN_FILENO, buf, sizeof(buf));
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        stdinOpen = false;
        continue;
      }
      pending.append(buf, static_cast<std::size_t>(n));
      bool quit = false;
      std::size_t nl;
      // Only complete lines are handled; a trailing partial line stays in pending for the next
      // read, and lines after a quit are not run.
      while (!quit && (nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        // A CR before the newline is dropped so that CRLF input gives the same verbs.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        quit = !ctl.command(line);
      }
      if (quit) break;
      // A partial line longer than 4096 bytes is discarded to bound the buffer.
      if (pending.size() > 4096) pending.clear();
    }
  }
  // The responder is stopped before the simulator, even when discovery was never started.
  responder.stop();
  sim.stop();
  ::close(sfd);
  return 0;
}
