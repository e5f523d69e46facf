#include "ethdisctransport.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "apithread.h"
#include "ethdiscclock.h"
#include "mainttiming.h"

namespace {

std::mutex listerLock;
EthDiscAdapterLister adapterLister;

// Copies text into a field of width bytes: at most width-1 characters, NUL after.
void copyText(char* field, std::size_t width, const std::string& text) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), text.size() < width - 1 ? text.size() : width - 1);
}

// The description rule: up to 28 characters whole; a longer one is cut to its
// first 29 characters followed by "..." (32 characters).
void copyDescription(char* field, const std::string& text) {
  std::memset(field, 0, 33);
  if (text.size() <= 28) {
    std::memcpy(field, text.data(), text.size());
    return;
  }
  std::memcpy(field, text.data(), 29);
  std::memcpy(field + 29, "...", 3);
}

bool parseAddress(const char* text, in_addr* out) { return ::inet_pton(AF_INET, text, out) == 1; }

// --- which adapter a datagram belongs to ---------------------------------------
//
// Every socket is bound to the discovery port on all addresses, because
// datagrams to the group reach only sockets bound to the group's port and
// not to a unicast address. Group datagrams still arrive on the socket of
// the adapter they came in on (each socket counts only its own membership).
// Datagrams sent unicast to the port, though, go to just one of the sockets
// that share it, whatever adapter they are for: a receive therefore reads
// every socket of the run and hands each datagram to the socket of the
// adapter whose address it was sent to.

// A datagram taken from a socket for another one: its first bytes and its
// real length (longer ones only ever fail a receive).
struct Held {
  std::string bytes;
  std::size_t length = 0;
};
constexpr std::size_t kHeldBytes = 2048;
// Datagrams kept per socket, like a small receive buffer: the oldest go.
constexpr std::size_t kHeldMax = 64;

struct OpenSocket {
  in_addr adapter{};
  std::deque<Held> held;
  bool failed = false;  // a read error other than "nothing waiting"
};

std::mutex socketsLock;
std::map<int, OpenSocket> openSockets;

void holdFor(OpenSocket& owner, Held datagram) {
  owner.held.push_back(std::move(datagram));
  while (owner.held.size() > kHeldMax) owner.held.pop_front();
}

// Reads what waits on fd (at most `most` datagrams) and hands each datagram
// to its socket (under the lock).
void drainSocket(int fd, OpenSocket& arrivedOn, int most = -1) {
  for (int read = 0; most < 0 || read < most; ++read) {
    char data[kHeldBytes];
    char control[CMSG_SPACE(sizeof(in_pktinfo))];
    iovec iov{data, sizeof(data)};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof(control);
    const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) arrivedOn.failed = true;
      return;
    }
    Held datagram;
    datagram.length = static_cast<std::size_t>(n);
    datagram.bytes.assign(data, datagram.length < kHeldBytes ? datagram.length : kHeldBytes);
    OpenSocket* owner = &arrivedOn;
    for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level != IPPROTO_IP || c->cmsg_type != IP_PKTINFO) continue;
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(c), sizeof(info));
      if (IN_MULTICAST(ntohl(info.ipi_addr.s_addr)) || info.ipi_addr.s_addr == arrivedOn.adapter.s_addr) break;
      for (auto& [otherFd, other] : openSockets)
        if (other.adapter.s_addr == info.ipi_addr.s_addr) owner = &other;
    }
    holdFor(*owner, std::move(datagram));
  }
}

enum class Take { Datagram, Nothing, Failed };

// The next datagram for sock, from any socket of the run.
Take takeDatagram(int sock, Held* out) {
  std::lock_guard<std::mutex> lock(socketsLock);
  auto self = openSockets.find(sock);
  if (self == openSockets.end()) {
    // Not opened here: read it as it is.
    OpenSocket alone;
    drainSocket(sock, alone, 1);
    if (!alone.held.empty()) {
      *out = std::move(alone.held.front());
      return Take::Datagram;
    }
    return alone.failed ? Take::Failed : Take::Nothing;
  }
  for (auto& [fd, open] : openSockets) drainSocket(fd, open);
  OpenSocket& mine = self->second;
  if (!mine.held.empty()) {
    *out = std::move(mine.held.front());
    mine.held.pop_front();
    return Take::Datagram;
  }
  if (mine.failed) {
    mine.failed = false;
    return Take::Failed;
  }
  return Take::Nothing;
}

}  // namespace

bool EthDiscSystemAdaptersList(std::vector<EthDiscAdapterInfo>& out) {
  out.clear();
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return false;
  for (ifaddrs* ifa = list; ifa != nullptr; ifa = ifa->ifa_next) {
    if (ifa->ifa_addr == nullptr || ifa->ifa_addr->sa_family != AF_INET) continue;
    if ((ifa->ifa_flags & IFF_UP) == 0) continue;
    // The first IPv4 address of an interface stands for it.
    bool seen = false;
    for (const EthDiscAdapterInfo& a : out) seen = seen || a.description == ifa->ifa_name;
    if (seen) continue;
    char addr[INET_ADDRSTRLEN] = {};
    char mask[INET_ADDRSTRLEN] = {"0.0.0.0"};
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_addr)->sin_addr, addr, sizeof(addr));
    if (ifa->ifa_netmask != nullptr)
      ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(ifa->ifa_netmask)->sin_addr, mask, sizeof(mask));
    out.push_back({ifa->ifa_name, addr, mask});
  }
  ::freeifaddrs(list);
  return true;
}

void EthDiscAdapterListerSet(EthDiscAdapterLister lister) {
  std::lock_guard<std::mutex> lock(listerLock);
  adapterLister = std::move(lister);
}

int EthDiscAdaptersGet(int maxCount, EthDiscAdapterRec* table) {
  if (maxCount <= 0 || table == nullptr) return 0;
  std::vector<EthDiscAdapterInfo> adapters;
  bool listed;
  {
    std::lock_guard<std::mutex> lock(listerLock);
    listed = adapterLister ? adapterLister(adapters) : EthDiscSystemAdaptersList(adapters);
  }
  if (!listed) return 0;
  int count = 0;
  for (const EthDiscAdapterInfo& a : adapters) {
    if (count >= maxCount) break;
    EthDiscAdapterRec& rec = table[count];
    copyText(rec.ipText, sizeof(rec.ipText), a.address);
    copyText(rec.maskText, sizeof(rec.maskText), a.mask);
    copyDescription(rec.description, a.description);
    ++count;
  }
  return count;
}

int EthDiscSockClose(EthDiscSocketT* entry) {
  if (entry == nullptr) return 0;
  if (*entry != ETHDISC_INVALID_SOCKET) {
    std::lock_guard<std::mutex> lock(socketsLock);
    openSockets.erase(*entry);
    ::close(*entry);
  }
  *entry = ETHDISC_INVALID_SOCKET;
  return 0;
}

int EthDiscSockOpen(EthDiscSocketT* entry, const char* adapterAddr) {
  if (entry == nullptr || adapterAddr == nullptr) return 1;
  // Adapters without an address are skipped.
  if (std::strcmp(adapterAddr, ETHDISC_NO_ADDRESS) == 0) return 0;

  in_addr local{};
  in_addr group{};
  if (!parseAddress(adapterAddr, &local) || !parseAddress(ETHDISC_GROUP, &group)) {
    EthDiscSockClose(entry);
    return 1;
  }
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
  if (s < 0) {
    EthDiscSockClose(entry);
    return 1;
  }
  *entry = s;

  // Bound to the port on every address: answers to the group come to the
  // discovery port, and a socket bound to a unicast address gets nothing
  // sent to a group. Other programs (a device simulator, a second tool)
  // may share the port.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(INADDR_ANY);
  bound.sin_port = htons(ETHDISC_PORT);
  const int one = 1, zero = 0;
  const unsigned char ttl = ETHDISC_TTL;
  ip_mreq membership{};
  membership.imr_multiaddr = group;
  membership.imr_interface = local;
  // Only this socket's own membership counts (not those of the other
  // adapters' sockets), so group datagrams arrive on the socket of the
  // adapter they came in on. The system would send all multicast out of
  // the adapter of its route; every adapter's socket must send on its own
  // adapter, from its address.
  const bool ok = ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 &&
                  ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof(zero)) == 0 &&
                  ::setsockopt(s, IPPROTO_IP, IP_PKTINFO, &one, sizeof(one)) == 0 &&
                  ::bind(s, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) == 0 &&
                  ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) == 0 &&
                  ::setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) == 0 &&
                  ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local)) == 0;
  if (!ok) {
    EthDiscSockClose(entry);
    return 1;
  }
  std::lock_guard<std::mutex> lock(socketsLock);
  OpenSocket& open = openSockets[s];
  open = OpenSocket();
  open.adapter = local;
  return 0;
}

int EthDiscSocketsOpen(int count, EthDiscSocketT* sockets, const EthDiscAdapterRec* adapters) {
  if (count <= 0) return 2;
  if (sockets == nullptr || adapters == nullptr) return 1;
  for (int i = 0; i < count; ++i) {
    if (EthDiscSockOpen(&sockets[i], adapters[i].ipText) != 0) {
      EthDiscSocketsClose(count, sockets);
      return 1;
    }
  }
  return 0;
}

int EthDiscSocketsClose(int count, EthDiscSocketT* sockets) {
  if (sockets == nullptr) return 0;
  for (int i = 0; i < count; ++i) EthDiscSockClose(&sockets[i]);
  return 0;
}

int EthDiscSend(EthDiscSocketT sock, std::uint16_t port, const void* data, int length) {
  if (sock == ETHDISC_INVALID_SOCKET || length < 0) return 1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  if (!parseAddress(ETHDISC_GROUP, &to.sin_addr)) return 1;
  ssize_t sent;
  do {
    sent = ::sendto(sock, data, static_cast<std::size_t>(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to),
                    sizeof(to));
  } while (sent < 0 && errno == EINTR);
  if (sent < 0) return 1;
  _APIThread_Thread_Sleep(MAINT_TIM_DISC_SEND_PAUSE_MS);
  return 0;
}

int EthDiscReceive(EthDiscSocketT sock, void* out, int length, std::uint32_t timeoutMs) {
  unsigned char buffer[ETHDISC_DATAGRAM_SIZE] = {};
  if (length > ETHDISC_DATAGRAM_SIZE) length = ETHDISC_DATAGRAM_SIZE;
  if (length < 0) length = 0;
  const std::uint32_t start = EthDiscTickGet();
  int received = 0;
  bool lastReadFailed = false;
  bool anyRead = false;
  for (;;) {
    if (EthDiscTickElapsed(start) >= timeoutMs || received >= length) break;
    const int room = length - received;
    Held datagram;
    const Take taken = takeDatagram(sock, &datagram);
    anyRead = true;
    if (taken == Take::Datagram) {
      // One longer than the room fails instead of being cut silently.
      if (datagram.length > static_cast<std::size_t>(room)) return -1;
      std::memcpy(buffer + received, datagram.bytes.data(), datagram.length);
      received += static_cast<int>(datagram.length);
      lastReadFailed = false;
      continue;
    }
    if (taken == Take::Failed) return -1;
    lastReadFailed = true;
    _APIThread_Thread_Sleep(MAINT_TIM_DISC_POLL_PAUSE_MS);
  }
  if (!anyRead) return 0;
  if (lastReadFailed) return -1;
  if (out != nullptr && received > 0) std::memcpy(out, buffer, static_cast<std::size_t>(received));
  return received;
}
