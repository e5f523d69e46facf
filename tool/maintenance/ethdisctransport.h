#pragma once
// Transport of the Ethernet discovery: the PC's IPv4 adapters, one UDP
// socket per adapter joined to the discovery group on that adapter, sends
// to the group and polled receives with a time-out. It knows nothing of the
// datagrams' contents; the adapter and socket tables belong to the protocol
// run (ethdisc.h). Its only state is the group listener that goes with each
// open socket.
//
// Calling order in one run: EthDiscAdaptersGet, EthDiscSocketsOpen, any
// number of EthDiscSend / EthDiscReceive on the entries that hold a socket,
// EthDiscSocketsClose. All results are plain integers, 0 for success.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One listed adapter (65 bytes, every text NUL-terminated).
struct EthDiscAdapterRec {
  char ipText[16];       // first IPv4 address, dotted, at most 15 characters
  char maskText[16];     // its subnet mask, dotted
  char description[33];  // whole up to 28 characters, else its first 29 and "..."
};
static_assert(sizeof(EthDiscAdapterRec) == 65, "adapter record layout");
static_assert(offsetof(EthDiscAdapterRec, maskText) == 16, "adapter record layout");
static_assert(offsetof(EthDiscAdapterRec, description) == 32, "adapter record layout");

// A socket entry; ETHDISC_INVALID_SOCKET when no socket is open for it.
using EthDiscSocketT = int;
inline constexpr EthDiscSocketT ETHDISC_INVALID_SOCKET = -1;

// Fixed values of the transport.
inline constexpr const char* ETHDISC_GROUP = "239.255.0.200";
inline constexpr std::uint16_t ETHDISC_PORT = 53249;
inline constexpr std::uint8_t ETHDISC_TTL = 32;
inline constexpr int ETHDISC_DATAGRAM_SIZE = 512;
// Sockets of one protocol run, and the adapters a run lists.
inline constexpr int ETHDISC_MAX_SOCKETS = 10;
// An adapter with this address gets no socket.
inline constexpr const char* ETHDISC_NO_ADDRESS = "0.0.0.0";

// Lists up to maxCount adapters into table, in the order the system lists
// them; returns the number written (0 when listing fails or there is none).
// A PC with more adapters than maxCount lists its first maxCount.
int EthDiscAdaptersGet(int maxCount, EthDiscAdapterRec* table);

// Opens the socket of one adapter: bound to the adapter's address with a
// port of its own, TTL 32, multicast sent out of that adapter from its
// address, non-blocking; beside it a listener bound to the group at the
// discovery port (shared with other programs), joined to the group on that
// adapter. The entry receives the unicast datagrams to its address and port
// (devices answer to where a request came from), which no other program
// can take, and the group's datagrams that came in on its adapter.
// "0.0.0.0" is skipped: 0 with the entry untouched. 1 on any failure (also
// an address that is no adapter's), the entry then invalid.
int EthDiscSockOpen(EthDiscSocketT* entry, const char* adapterAddr);
// Closes the entry's socket (an invalid entry harmlessly) and marks it invalid; 0.
int EthDiscSockClose(EthDiscSocketT* entry);
// Opens the sockets of count adapters in order. 0 all opened (skipped ones
// included); 1 a socket failed (every entry is closed again); 2 no adapter.
int EthDiscSocketsOpen(int count, EthDiscSocketT* sockets, const EthDiscAdapterRec* adapters);
// Closes the first count entries; 0.
int EthDiscSocketsClose(int count, EthDiscSocketT* sockets);

// Sends length bytes to the group at port. 0 sent (after the send pause);
// 1 the send failed.
int EthDiscSend(EthDiscSocketT sock, std::uint16_t port, const void* data, int length);
// Receives into out (length at most 512) within timeoutMs, counted from this
// call. Datagrams are placed one behind the other until length bytes are
// there. Returns the byte count, or -1 when the time-out passed while
// nothing (more) was waiting, on a receive error, and for a datagram longer
// than the room left (it is dropped). A time-out or length of 0 returns 0.
int EthDiscReceive(EthDiscSocketT sock, void* out, int length, std::uint32_t timeoutMs);

// --- adapter source ----------------------------------------------------------

// One adapter as the system (or a test) lists it.
struct EthDiscAdapterInfo {
  std::string description;  // on Linux the interface name
  std::string address;      // dotted IPv4
  std::string mask;         // dotted IPv4
};
// Fills the list; false when the adapters cannot be listed.
using EthDiscAdapterLister = std::function<bool(std::vector<EthDiscAdapterInfo>&)>;

// Test seam: the adapters EthDiscAdaptersGet lists come from lister; an
// empty function puts back the system's list.
void EthDiscAdapterListerSet(EthDiscAdapterLister lister);
// The system's list: every interface that is up and has an IPv4 address,
// with its first address, in the system's order.
bool EthDiscSystemAdaptersList(std::vector<EthDiscAdapterInfo>& out);
