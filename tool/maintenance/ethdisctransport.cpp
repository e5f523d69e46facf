#include "ethdisctransport.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

// --- the sockets of an adapter ---------------------------------------------------
//
// Each adapter's entry is a socket bound to the adapter's address with a
// port of its own: requests go out from it, and devices answer to the
// address and port a request came from, so those answers reach this socket
// and no other, whatever else listens on the discovery port of the PC.
// Datagrams to the group do not reach a socket bound to a unicast address,
// though: beside it each adapter has a listener bound to the group at the
// discovery port, joined on that adapter only, for devices that answer to
// the group. That listener shares the port with other programs and gets
// nothing sent unicast to it.

// The longest datagram read whole; a longer one only ever fails a receive.
constexpr std::size_t kReadBytes = 2048;

struct OpenSocket {
  int group = -1;  // the adapter's group listener
};

std::mutex socketsLock;
std::map<int, OpenSocket> openSockets;

enum class Take { Datagram, Nothing, Failed };

struct Datagram {
  std::string bytes;
  std::size_t length = 0;  // its real length
};

// The next datagram waiting on fd, without waiting.
Take readOne(int fd, Datagram* out) {
  for (;;) {
    char data[kReadBytes];
    const ssize_t n = ::recv(fd, data, sizeof(data), MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno == EAGAIN || errno == EWOULDBLOCK ? Take::Nothing : Take::Failed;
    }
    out->length = static_cast<std::size_t>(n);
    out->bytes.assign(data, out->length < kReadBytes ? out->length : kReadBytes);
    return Take::Datagram;
  }
}

// The next datagram for sock: its unicast answers first, then the group's.
Take takeDatagram(int sock, Datagram* out) {
  int group = -1;
  {
    std::lock_guard<std::mutex> lock(socketsLock);
    auto self = openSockets.find(sock);
    if (self != openSockets.end()) group = self->second.group;
  }
  const Take own = readOne(sock, out);
  if (own != Take::Nothing || group < 0) return own;
  return readOne(group, out);
}

void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// The adapter's group listener: bound to the group at the discovery port
// (shared with other programs), joined on the adapter, and only there. -1
// on failure.
int groupListenerOpen(const in_addr& local, const in_addr& group) {
  const int g = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_UDP);
  if (g < 0) return -1;
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr = group;
  bound.sin_port = htons(ETHDISC_PORT);
  ip_mreq membership{};
  membership.imr_multiaddr = group;
  membership.imr_interface = local;
  const int one = 1, zero = 0;
  // Only this socket's own membership counts (not those of the other
  // adapters' listeners), so group datagrams arrive at the listener of the
  // adapter they came in on.
  const bool ok = ::setsockopt(g, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0 &&
                  ::setsockopt(g, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof(zero)) == 0 &&
                  ::bind(g, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) == 0 &&
                  ::setsockopt(g, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof(membership)) == 0;
  if (!ok) {
    ::close(g);
    return -1;
  }
  return g;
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
    auto open = openSockets.find(*entry);
    if (open != openSockets.end()) {
      closeQuietly(open->second.group);
      openSockets.erase(open);
    }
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

  // Bound to the adapter's address with a port of its own; multicast goes
  // out of this adapter (the system would send all of it out of the adapter
  // of its route), from its address.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_addr = local;
  bound.sin_port = 0;
  const unsigned char ttl = ETHDISC_TTL;
  bool ok = ::bind(s, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) == 0 &&
            ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl)) == 0 &&
            ::setsockopt(s, IPPROTO_IP, IP_MULTICAST_IF, &local, sizeof(local)) == 0;
  const int listener = ok ? groupListenerOpen(local, group) : -1;
  if (!ok || listener < 0) {
    EthDiscSockClose(entry);
    return 1;
  }
  std::lock_guard<std::mutex> lock(socketsLock);
  OpenSocket& open = openSockets[s];
  open = OpenSocket();
  open.group = listener;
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
    Datagram datagram;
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
