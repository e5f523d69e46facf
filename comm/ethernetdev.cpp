/*
 * Implements an IPv4 device as a communication device: a TCP link to the device's telegram port,
 * and an optional UDP side. The constructor attaches a shared record named by the dotted address,
 * which holds state, last error and receive time-out. CommDevOpen connects TCP, the UDP side or
 * both, and CommDevClose or the destructor undoes them. A single process-wide UDP socket and a
 * list of registry nodes, one per open UDP side, are shared by every object. Each UDP receive
 * copies the caller's own kept datagrams first, then reads the socket, keeping datagrams from
 * other registered addresses in their nodes.
 */
#include "ethernetdev.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <list>
#include <new>
#include <vector>

#include "apishrmem.h"
#include "apithread.h"
#include "apitstamp.h"
#include "r7zztiming.h"

namespace {

// One registered device: its key, its address and the datagrams kept for
// it, oldest first.
struct EthRegNodeS {
  // Key of the node: a descriptor number (TCP socket, a dup of the UDP socket, or the UDP socket
  // itself); -1 while unset.
  int iKey = -1;
  // Address in network order, compared with sin_addr of each received datagram.
  std::uint32_t uAddr = 0;
  // Filled slots, 0..ETHERNETDEV_UDP_SLOTS; slots [0, uUsed) hold datagrams, oldest at slot 0.
  std::uint32_t uUsed = 0;
  std::array<std::vector<std::uint8_t>, ETHERNETDEV_UDP_SLOTS> sSlot;
};

// Process-wide: the UDP socket on port 53251 and the registry. One thread
// of a process uses the Ethernet devices at a time.
int pWEthDevUDPHnd = -1;
// A list keeps a node's address valid while other nodes are added or erased, so findNode's pointer
// stays usable.
std::list<EthRegNodeS> pWEthDevRegRec;

// Linear search returning the first node with the key, or nullptr.
EthRegNodeS* findNode(int iKey) {
  for (auto& n : pWEthDevRegRec)
    if (n.iKey == iKey) return &n;
  return nullptr;
}

// A failed call may leave errno at 0; the fallback keeps a real code, since storeError ignores 0.
std::uint32_t lastErrno(int iFallback = EIO) { return static_cast<std::uint32_t>(errno != 0 ? errno : iFallback); }

bool setNonBlocking(int iSock) {
  // Reads the flags first so only O_NONBLOCK is added.
  int fl = fcntl(iSock, F_GETFL, 0);
  return fl >= 0 && fcntl(iSock, F_SETFL, fl | O_NONBLOCK) == 0;
}

std::uint32_t bytesWaiting(int iSock) {
  int n = 0;
  // On a UDP socket FIONREAD gives the size of the next waiting datagram; failure or a negative
  // value counts as nothing waiting.
  if (ioctl(iSock, FIONREAD, &n) != 0 || n < 0) return 0;
  return static_cast<std::uint32_t>(n);
}

// The oldest datagram of a node leaves it; the others move forward.
void popOldest(EthRegNodeS& n) {
  // Swaps move buffers without copying; with 3 used (A, B, C) the slots become B, C, A, and A's
  // buffer is freed below.
  for (std::uint32_t i = 1; i < n.uUsed; ++i) n.sSlot[i - 1].swap(n.sSlot[i]);
  if (n.uUsed != 0) {
    --n.uUsed;
    // Swapping with a temporary releases the memory, not just the contents.
    std::vector<std::uint8_t>().swap(n.sSlot[n.uUsed]);
  }
}

// Keeps a datagram for a node. A full node drops its 16 oldest first;
// returns true when that happened.
bool keepFor(EthRegNodeS& n, const std::uint8_t* p, std::size_t len) {
  bool bOverflow = false;
  // With 32 slots, slots 16..31 move to 0..15, 16..31 are emptied and uUsed becomes 16, so after
  // the new datagram 17 remain.
  if (n.uUsed == ETHERNETDEV_UDP_SLOTS) {
    const std::uint32_t uHalf = ETHERNETDEV_UDP_SLOTS / 2u;
    for (std::uint32_t i = 0; i < uHalf; ++i) n.sSlot[i].swap(n.sSlot[i + uHalf]);
    for (std::uint32_t i = uHalf; i < ETHERNETDEV_UDP_SLOTS; ++i) std::vector<std::uint8_t>().swap(n.sSlot[i]);
    n.uUsed = uHalf;
    bOverflow = true;
  }
  // Copies len bytes; a zero-length datagram is kept as an empty entry.
  n.sSlot[n.uUsed].assign(p, p + len);
  ++n.uUsed;
  return bOverflow;
}

}  // namespace

// --- Construction --------------------------------------------------------------

EthernetDevRecS* _EthernetDevT::EthernetDevRec() const {
  // nullptr when no shared memory is attached; otherwise the start of its user area.
  return m_pShrRec == nullptr ? nullptr : reinterpret_cast<EthernetDevRecS*>(_APIShrMem______UserGet(m_pShrRec));
}

bool _EthernetDevT::recordUsable() const {
  // Both a handle and a non-zero _APIShrMem_______InfGet result are required before TCP or UDP
  // opens go on.
  return m_pShrRec != nullptr && _APIShrMem_______InfGet(m_pShrRec) != 0;
}

_EthernetDevT::_EthernetDevT(const std::uint8_t* pAddr, bool bExclusive, bool* pbResult, std::uint8_t uDivisor)
    : CommDevCmdT(uDivisor) {
  // A null pAddr leaves the address 0.0.0.0.
  std::uint8_t b[4] = {0, 0, 0, 0};
  if (pAddr != nullptr) std::memcpy(b, pAddr, 4);
  // Bytes are copied unchanged, so m_uAddr is already in network order as sin_addr expects.
  std::memcpy(&m_uAddr, b, 4);
  char szDotted[INET_ADDRSTRLEN] = {0};
  in_addr a;
  a.s_addr = m_uAddr;
  // On failure the name stays empty, and then no record is allocated below.
  if (inet_ntop(AF_INET, &a, szDotted, sizeof(szDotted)) == nullptr) szDotted[0] = '\0';
  CommDevSetNames(nullptr, szDotted);
  std::memcpy(m_szDevName, b, 4);  // the device name holds the address bytes

  bool bOk = false;
  // The record is only allocated when a dotted name exists; otherwise every method sees a null
  // record.
  m_pShrRec = szDotted[0] != '\0' ? _APIShrMem________Alloc(ETHERNETDEV_REC_SIZE, m_szRecName) : nullptr;
  if (m_pShrRec != nullptr && _APIShrMem______SizeGet(m_pShrRec) < ETHERNETDEV_REC_SIZE) {
    // Something else of that name, too small to be a device record.
    _APIShrMem_________Free(m_pShrRec);
    m_pShrRec = nullptr;
  }
  EthernetDevRecS* r = EthernetDevRec();
  // Only a positive _APIShrMem_______InfGet result lets the record be reset and the construction
  // count as successful.
  if (r != nullptr && _APIShrMem_______InfGet(m_pShrRec) > 0) {
    // Every process that makes a device for the address starts it afresh.
    std::memset(r->bfStartup, 0, sizeof(r->bfStartup));
    r->eState = COMMCODE_CLOSED;
    r->uLastError = 0;
    r->uRxTimeOut = R7ZZ_TMO_ETH_RECV_DEFAULT_MS;
    r->bExclusive = bExclusive ? 1 : 0;
    // Clears this process's socket entry in the record.
    setOwnSlot(-1);
    bOk = true;
  }
  // Even on false the object exists; its methods then fail through the null-record and
  // recordUsable checks.
  if (pbResult != nullptr) *pbResult = bOk;
}

_EthernetDevT::~_EthernetDevT() {
  // The link layer closes the device before it deletes it; sockets left
  // open would stay with the process (and the UDP port bound) for its life.
  if (m_iTcp >= 0) CommDevClose(ETHERNET_OPEN_TCP);
  // CommDevClose returns early when the record is unusable, so the socket may still be open here.
  if (m_iTcp >= 0) closeTcp();
  // Removes the registry node and closes the shared UDP socket when it was the last node.
  if (m_iUdpKey != -1) closeUdpSide();
  if (m_pShrRec != nullptr) {
    // Freed last, since the close paths above still write state into the record.
    _APIShrMem_________Free(m_pShrRec);
    m_pShrRec = nullptr;
  }
}

void _EthernetDevT::setOwnSlot(int iSock) {
  EthernetDevRecS* r = EthernetDevRec();
  if (r == nullptr) return;
  _APIShrMemHandleInfS sInf;
  // The value returned for eAPIShrMem_Own is used as a 1-based entry number; 0 or above 32 writes
  // nothing.
  std::uint32_t n = _APIShrMem_______InfGet(m_pShrRec, eAPIShrMem_Own, &sInf);
  if (n != 0 && n <= 32u) r->iSocket[n - 1u] = iSock;
}

void _EthernetDevT::storeError(std::uint32_t uErr) {
  EthernetDevRecS* r = EthernetDevRec();
  // A zero code is ignored, so success never wipes an error; only CommDevGetLastCommError clears
  // it.
  if (r != nullptr && uErr != 0) r->uLastError = uErr;
}

// --- Open and close ------------------------------------------------------------

int _EthernetDevT::CommDevOpen() { return CommDevOpen(ETHERNET_OPEN_TCP, false); }

int _EthernetDevT::CommDevOpen(int iKind, bool) {
  // Every other kind, including ETHERNET_OPEN_TCP_UDP, starts with the TCP connect.
  if (iKind == ETHERNET_OPEN_UDP) return openUdpKind1();
  return connectTcp(iKind);
}

int _EthernetDevT::connectTcp(int iKind) {
  // An existing connection is left alone and the call fails with EISCONN.
  if (m_iTcp >= 0) {
    storeError(EISCONN);
    return 0;
  }
  if (!recordUsable()) return 0;
  EthernetDevRecS* r = EthernetDevRec();
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons(ETHERNETDEV_TCP_PORT);
  sa.sin_addr.s_addr = m_uAddr;
  // Each try overwrites this, so the last try's cause is what gets stored.
  std::uint32_t uErr = ETIMEDOUT;
  for (std::uint32_t uTry = 0; uTry < R7ZZ_ETH_CONNECT_TRIES; ++uTry) {
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The slot is written even when socket failed (-1).
    setOwnSlot(s);
    if (s < 0) {
      uErr = lastErrno();
      continue;
    }
    int one = 1;
    // Sends short telegrams without delay; a failure here is ignored.
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    bool bConnected = false;
    bool bWaited = false;
    if (setNonBlocking(s)) {
      int rc = ::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa));
      // An immediate success still goes through the poll and error check; EINTR is treated like a
      // connect in progress.
      if (rc == 0 || errno == EINPROGRESS || errno == EINTR) {
        pollfd pfd{s, POLLOUT, 0};
        // Each try waits at most R7ZZ_TMO_ETH_CONNECT_WAIT_MS for the socket to become writable.
        int prc = ::poll(&pfd, 1, static_cast<int>(R7ZZ_TMO_ETH_CONNECT_WAIT_MS));
        bWaited = true;
        if (prc > 0) {
          // Writable is not connected: a refused or failed connect is
          // writable too. Only a socket without error and with a peer is.
          int soErr = 0;
          socklen_t len = sizeof(soErr);
          sockaddr_in peer;
          socklen_t plen = sizeof(peer);
          // If SO_ERROR cannot be read, the call's own errno is taken as the connect error.
          if (getsockopt(s, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0) soErr = static_cast<int>(lastErrno());
          if (soErr == 0 && getpeername(s, reinterpret_cast<sockaddr*>(&peer), &plen) == 0)
            bConnected = true;
          else
            uErr = static_cast<std::uint32_t>(soErr != 0 ? soErr : ENOTCONN);
        } else {
          // A poll result of 0 means the wait ran out; a negative one carries errno.
          uErr = prc == 0 ? ETIMEDOUT : lastErrno();
        }
      } else {
        uErr = lastErrno();
      }
    } else {
      uErr = lastErrno();
    }
    if (bConnected) {
      // The socket stays non-blocking; receives go through poll and MSG_DONTWAIT.
      m_iTcp = s;
      r->eState = COMMCODE_OPEN;
      // openUdpKind2 always returns 1, so a failed UDP side does not fail the TCP open.
      if (iKind == ETHERNET_OPEN_TCP_UDP) return openUdpKind2();
      return 1;
    }
    // The device may still be starting: give it a moment before the next try.
    if (bWaited || uTry + 1u < R7ZZ_ETH_CONNECT_TRIES) _APIThread_Thread_Sleep(R7ZZ_TIM_ETH_CONNECT_PAUSE_MS);
    ::close(s);
    setOwnSlot(-1);
  }
  // Reached only when every try failed.
  storeError(uErr);
  return 0;
}

int _EthernetDevT::createUdpSocket(bool bKind1) {
  // SOCK_CLOEXEC keeps the socket out of programs this process executes.
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  int one = 1;
  sockaddr_in sa;
  std::memset(&sa, 0, sizeof(sa));
  sa.sin_family = AF_INET;
  sa.sin_port = htons(ETHERNETDEV_UDP_PORT);
  // Bound to every local interface, so datagrams of all devices arrive on this one socket.
  sa.sin_addr.s_addr = htonl(INADDR_ANY);
  if (!setNonBlocking(s) || setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) != 0) {
    // errno is saved around close so the caller's lastErrno sees the setup error.
    int e = errno;
    ::close(s);
    errno = e;
    return -1;
  }
  if (::bind(s, reinterpret_cast<const sockaddr*>(&sa), sizeof(sa)) != 0) {
    int e = errno;
    // The pause before the caller's next try gives a port still held elsewhere time to free.
    _APIThread_Thread_Sleep(R7ZZ_TIM_ETH_CONNECT_PAUSE_MS);
    ::close(s);
    errno = e;
    return -1;
  }
  // Only a UDP-only open marks the record open here; for kind 2 the TCP connect already did.
  if (bKind1) {
    EthernetDevRecS* r = EthernetDevRec();
    if (r != nullptr) r->eState = COMMCODE_OPEN;
  }
  // A larger receive buffer holds datagrams between reads; failure to set it fails the try.
  int iSize = static_cast<int>(ETHERNETDEV_UDP_RCVBUF);
  if (setsockopt(s, SOL_SOCKET, SO_RCVBUF, &iSize, sizeof(iSize)) != 0) {
    int e = errno;
    ::close(s);
    errno = e;
    return -1;
  }
  // Here the key is the shared socket itself, and m_bOwnKeyFd stays false, so closeUdpSide never
  // closes it as a key.
  pWEthDevUDPHnd = s;
  m_iUdpKey = s;
  if (!registryCommDevName(s, ETHERNET_REG_ADD)) {
    // Without a registry node nobody could receive on it.
    ::close(s);
    pWEthDevUDPHnd = -1;
    m_iUdpKey = -1;
    errno = ENOMEM;
    return -1;
  }
  return s;
}

int _EthernetDevT::openUdpKind2() {
  // When the shared socket already exists, this object joins the registry under its TCP
  // descriptor, which no other open object can hold.
  if (pWEthDevUDPHnd >= 0 && m_iUdpKey == -1) {
    if (registryCommDevName(m_iTcp, ETHERNET_REG_ADD)) m_iUdpKey = m_iTcp;
  }
  if (m_iUdpKey != -1) return 1;
  // Otherwise the socket is created, up to R7ZZ_ETH_CONNECT_TRIES tries; a failure is ignored.
  for (std::uint32_t uTry = 0; uTry < R7ZZ_ETH_CONNECT_TRIES; ++uTry)
    if (createUdpSocket(false) >= 0) break;
  // The TCP link is what counts; the UDP side is a bonus.
  return 1;
}

int _EthernetDevT::openUdpKind1() {
  // A second UDP open on the same object fails with EALREADY.
  if (m_iUdpKey != -1) {
    storeError(EALREADY);
    return 0;
  }
  if (!recordUsable()) return 0;
  if (pWEthDevUDPHnd >= 0) {
    // The process's socket exists already: a second one on the same port
    // would take half of the datagrams away from it. Join the registry.
    int iKey = m_iTcp >= 0 ? m_iTcp : ::dup(pWEthDevUDPHnd);
    if (iKey < 0 || !registryCommDevName(iKey, ETHERNET_REG_ADD)) {
      // Only a dup made here is closed; the TCP socket is never closed by this path.
      if (iKey >= 0 && iKey != m_iTcp) ::close(iKey);
      storeError(ENOMEM);
      return 0;
    }
    m_iUdpKey = iKey;
    m_bOwnKeyFd = iKey != m_iTcp;
    EthernetDevRecS* r = EthernetDevRec();
    if (r != nullptr) r->eState = COMMCODE_OPEN;
    return 1;
  }
  // Stored only if all tries fail; each failure replaces it with errno.
  std::uint32_t uErr = EADDRINUSE;
  for (std::uint32_t uTry = 0; uTry < R7ZZ_ETH_CONNECT_TRIES; ++uTry) {
    if (createUdpSocket(true) >= 0) return 1;
    uErr = lastErrno();
  }
  storeError(uErr);
  return 0;
}

void _EthernetDevT::closeUdpSide() {
  if (m_iUdpKey == -1) return;
  // Removing the node drops its kept datagrams too.
  registryCommDevName(m_iUdpKey, ETHERNET_REG_REMOVE);
  // A key of our own making (a placeholder descriptor) goes with the side.
  if (m_bOwnKeyFd) ::close(m_iUdpKey);
  m_bOwnKeyFd = false;
  // The shared socket closes only once no node remains, so the next UDP open binds anew.
  if (pWEthDevRegRec.empty() && pWEthDevUDPHnd >= 0) {
    ::close(pWEthDevUDPHnd);
    pWEthDevUDPHnd = -1;
  }
  m_iUdpKey = -1;
}

void _EthernetDevT::closeTcp() {
  if (m_iTcp < 0) return;
  ::shutdown(m_iTcp, SHUT_WR);
  ::close(m_iTcp);
  // Marks the link closed for CommDevIsOpened and the other TCP checks.
  m_iTcp = -1;
}

bool _EthernetDevT::connectionLost() {
  if (m_iTcp < 0) return false;
  // POLLRDHUP reports the peer's half-close; the zero time-out makes this a non-blocking check.
  pollfd p{m_iTcp, static_cast<short>(POLLIN | POLLRDHUP), 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  // Readable data alone does not count as lost.
  return (p.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0;
}

void _EthernetDevT::dropConnection(std::uint32_t uErr) {
  if (m_iTcp < 0) return;
  closeTcp();
  EthernetDevRecS* r = EthernetDevRec();
  if (r != nullptr) r->eState = COMMCODE_CLOSED;
  setOwnSlot(-1);
  // Stored after the close, so the cause stays available to CommDevGetLastCommError.
  storeError(uErr);
}

// A TCP link has nothing to resume.
void _EthernetDevT::CommDevResum() {}

void _EthernetDevT::CommDevClose() { CommDevClose(ETHERNET_OPEN_TCP); }

void _EthernetDevT::CommDevClose(int iKind) {
  // A UDP-only side has no TCP socket; it must still be closable.
  if (iKind == ETHERNET_OPEN_UDP) {
    closeUdpSide();
    return;
  }
  // With no TCP socket, kind 2 also returns here and the UDP side stays open.
  if (m_iTcp < 0 || !recordUsable()) return;
  closeTcp();
  EthernetDevRecS* r = EthernetDevRec();
  // recordUsable above guarantees the record is present.
  r->eState = COMMCODE_CLOSED;
  setOwnSlot(-1);
  if (iKind == ETHERNET_OPEN_TCP_UDP) closeUdpSide();
}

// --- Settings that a TCP link does not have ------------------------------------

bool _EthernetDevT::CommDevSetBaudRate(BaudRateE) { return m_iTcp >= 0; }
// Serial-line settings change nothing; they succeed exactly when TCP is connected.
bool _EthernetDevT::CommDevSetParity(ParityE) { return m_iTcp >= 0; }
bool _EthernetDevT::CommDevSetStopBits(StopBitE) { return m_iTcp >= 0; }
bool _EthernetDevT::CommDevSetByteSize(ByteSizeE) { return m_iTcp >= 0; }
bool _EthernetDevT::CommDevLineBreakSet(bool) { return m_iTcp >= 0; }
void _EthernetDevT::CommDevSetRXQueueSize(std::uint32_t) {}
void _EthernetDevT::CommDevSetTXQueueSize(std::uint32_t) {}
void _EthernetDevT::CommDevGetTimeOut(std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*, std::uint32_t*) {}
void _EthernetDevT::CommDevTXQueueClear() {}
// Fixed values are reported whatever was set.
BaudRateE _EthernetDevT::CommDevGetBaudRate() { return BAUDRATE_9600; }
ParityE _EthernetDevT::CommDevGetParity() { return PARITY_EVEN; }
StopBitE _EthernetDevT::CommDevGetStopBits() { return STOPBITS_ONE; }
ByteSizeE _EthernetDevT::CommDevGetByteSize() { return BYTESIZE_8; }
std::uint32_t _EthernetDevT::CommDevGetRXQueueSize() { return 0; }
std::uint32_t _EthernetDevT::CommDevGetTXQueueSize() { return 0; }
bool _EthernetDevT::CommDevLineBreakGet() { return false; }
// Returns 2 whatever the baud rate.
std::uint32_t _EthernetDevT::CommDevLineBreakTms(BaudRateE) { return 2; }
// Only TCP counts as opened; a UDP-only side reports false.
bool _EthernetDevT::CommDevIsOpened() { return m_iTcp >= 0; }

CommCodeE _EthernetDevT::CommDevGetState() {
  EthernetDevRecS* r = EthernetDevRec();
  // The state comes from the shared record, so another process using the address may have set it.
  return r == nullptr ? COMMCODE_CLOSED : static_cast<CommCodeE>(r->eState);
}

void _EthernetDevT::CommDevSetState(CommCodeE eState) {
  EthernetDevRecS* r = EthernetDevRec();
  if (r != nullptr) r->eState = eState;
}

bool _EthernetDevT::CommDevSetTimeOut(std::uint32_t, std::uint32_t, std::uint32_t uRdConst, std::uint32_t,
                                      std::uint32_t) {
  EthernetDevRecS* r = EthernetDevRec();
  // Only the read total constant is kept; a value of 0 makes recvTCP return 0 at once.
  if (r != nullptr) r->uRxTimeOut = uRdConst;
  return true;
}

std::uint32_t _EthernetDevT::CommDevGetLastCommError() {
  EthernetDevRecS* r = EthernetDevRec();
  if (r == nullptr) return 0;
  // Read-and-clear: a second call returns 0 until a new failure is stored.
  std::uint32_t u = r->uLastError;
  r->uLastError = 0;
  return u;
}

bool _EthernetDevT::CommDevUpdateComm() {
  if (m_iTcp < 0) return false;
  // The TX clear does nothing; the RX clear drains waiting bytes.
  CommDevTXQueueClear();
  CommDevRXQueueClear();
  return true;
}

// --- TCP transfers -------------------------------------------------------------

void _EthernetDevT::CommDevRXQueueClear() {
  if (m_iTcp < 0) return;
  std::uint8_t buf[1024];
  // Drains at most R7ZZ_ETH_RXCLEAR_ROUNDS times 1024 bytes, stopping at the first recv that
  // returns nothing, closes or fails.
  for (std::uint32_t i = 0; i < R7ZZ_ETH_RXCLEAR_ROUNDS; ++i) {
    ssize_t n = ::recv(m_iTcp, buf, sizeof(buf), MSG_DONTWAIT);
    if (n <= 0) return;
  }
}

int _EthernetDevT::CommDevSendBlock(const void* pData, std::uint16_t uLen) {
  if (m_iTcp < 0) {
    storeError(ENOTCONN);
    return -1;
  }
  // A device that went away must not take the process with it (SIGPIPE).
  ssize_t n = ::send(m_iTcp, pData, uLen, MSG_NOSIGNAL);
  // A partial send returns fewer bytes than uLen; the caller must check the count.
  if (n < 0) {
    const std::uint32_t uErr = lastErrno();
    storeError(uErr);
    // The device closed or reset the connection: it is over.
    if (uErr == EPIPE || uErr == ECONNRESET || uErr == ENOTCONN) dropConnection(uErr);
    return -1;
  }
  // n never exceeds uLen, so the mask leaves the count unchanged.
  return static_cast<int>(n & 0xFFFF);
}

int _EthernetDevT::recvTCP(int iSock, void* pBuf, std::uint16_t uLen, int iFlags, std::uint32_t uTimeOut_ms) {
  std::uint8_t* p = static_cast<std::uint8_t*>(pBuf);
  // Elapsed time is checked before every wait, so a time-out of 0 returns 0 without touching the
  // socket.
  std::uint32_t uStart = _APITStamp_TimeTr_msGet();
  int iGot = 0;
  int iLast = 0;
  for (;;) {
    std::uint32_t uEl = _APITStamp_TimeEl_msGet(uStart);
    if (uEl >= uTimeOut_ms || iGot >= uLen) break;
    pollfd pfd{iSock, POLLIN, 0};
    // The remaining time is clamped to the int range poll takes.
    int prc = ::poll(&pfd, 1, static_cast<int>(uTimeOut_ms - uEl > 0x7FFFFFFFu ? 0x7FFFFFFFu : uTimeOut_ms - uEl));
    if (prc < 0 && errno != EINTR) {
      iLast = -1;
      break;
    }
    // A poll time-out or EINTR loops back, and the elapsed check then ends the loop.
    if (prc <= 0) continue;
    // MSG_DONTWAIT keeps recv from blocking beyond the poll.
    ssize_t n = ::recv(iSock, p + iGot, static_cast<std::size_t>(uLen - iGot), iFlags | MSG_DONTWAIT);
    if (n < 0) {
      iLast = -1;
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      // A reset or failed connection stays failed: no use waiting out the
      // time-out on it.
      break;
    }
    if (n == 0) {  // the device closed the connection
      iLast = 0;
      break;
    }
    iGot += static_cast<int>(n);
    iLast = static_cast<int>(n);
  }
  // Bytes already received win over a later close or error: 8 of 12 bytes, then a reset, returns
  // 8.
  if (iGot > 0) return iGot;
  return iLast;
}

int _EthernetDevT::CommDevReceiveBlock(void* pBuf, std::uint16_t uLen) {
  EthernetDevRecS* r = EthernetDevRec();
  if (m_iTcp < 0 || r == nullptr) return -1;
  // Cleared so lastErrno sees only this receive's error, else falls back to EIO.
  errno = 0;
  int n = recvTCP(m_iTcp, pBuf, uLen, 0, r->uRxTimeOut);
  const std::uint32_t uErr = n < 0 ? lastErrno() : 0u;
  // Short: the device may have closed or reset the connection (restarted),
  // then no answer will ever come on it.
  if (n < static_cast<int>(uLen) && connectionLost()) dropConnection(uErr != 0 ? uErr : ECONNRESET);
  if (n < 0) {
    storeError(uErr);
    return -1;
  }
  return n;
}

// --- UDP side ------------------------------------------------------------------

int _EthernetDevT::registryCommDevName(int iKey, int iCmd) {
  switch (iCmd) {
    case ETHERNET_REG_ADD:
      try {
        // If emplace_back throws, the list is unchanged and the add fails.
        pWEthDevRegRec.emplace_back();
      } catch (const std::bad_alloc&) {
        return 0;
      }
      // Duplicate keys are not rejected; remove takes the first match.
      pWEthDevRegRec.back().iKey = iKey;
      // The node carries this object's address so datagrams from it are kept for it.
      pWEthDevRegRec.back().uAddr = m_uAddr;
      return 1;
    case ETHERNET_REG_REMOVE:
      for (auto it = pWEthDevRegRec.begin(); it != pWEthDevRegRec.end(); ++it) {
        if (it->iKey == iKey) {
          pWEthDevRegRec.erase(it);
          return 1;
        }
      }
      return 0;
    case ETHERNET_REG_COUNT:
      // Counts nodes of every object in the process.
      return static_cast<int>(pWEthDevRegRec.size());
    default:
      return 0;
  }
}

int _EthernetDevT::EthernetDevUdpSocket() { return pWEthDevUDPHnd; }

std::uint32_t _EthernetDevT::EthernetDevQueued(int iKey) {
  EthRegNodeS* n = findNode(iKey);
  return n == nullptr ? 0u : n->uUsed;
}

int _EthernetDevT::recvUDP(int iKey, void* pBuf, std::uint16_t uLen, int iFlags) {
  std::uint8_t* p = static_cast<std::uint8_t*>(pBuf);
  std::uint32_t uCount = 0;
  // What was kept for this device comes first, oldest first, while it fits.
  if (EthRegNodeS* n = findNode(iKey)) {
    // Stops at the first kept datagram that does not fit; it stays for a later call, never cut.
    // With uLen 100 and kept sizes 40, 50, 30, 90 bytes are copied and the 30 remains.
    while (n->uUsed != 0 && n->sSlot[0].size() <= static_cast<std::size_t>(uLen - uCount)) {
      std::memcpy(p + uCount, n->sSlot[0].data(), n->sSlot[0].size());
      uCount += static_cast<std::uint32_t>(n->sSlot[0].size());
      popOldest(*n);
    }
  }
  // Without a socket only the kept datagrams are returned.
  if (pWEthDevUDPHnd < 0) return static_cast<int>(uCount);
  std::vector<std::uint8_t> tmp;
  // At most ETHERNETDEV_UDP_SLOTS datagrams are read per call.
  for (std::uint32_t uRound = 0; uRound < ETHERNETDEV_UDP_SLOTS; ++uRound) {
    std::uint32_t uWaiting = bytesWaiting(pWEthDevUDPHnd);
    if (uWaiting == 0 || uCount >= uLen) break;
    // A datagram is taken whole (cut only when it is ours and longer than
    // the space left), so one kept for another device arrives complete.
    tmp.resize(uWaiting > 0xFFFFu ? 0xFFFFu : uWaiting);
    sockaddr_in from;
    socklen_t flen = sizeof(from);
    std::memset(&from, 0, sizeof(from));
    ssize_t got = ::recvfrom(pWEthDevUDPHnd, tmp.data(), tmp.size(), iFlags | MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&from), &flen);
    if (got < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      return -1;
    }
    if (got == 0) break;
    if (from.sin_addr.s_addr == m_uAddr) {
      std::size_t take = static_cast<std::size_t>(got);
      // Bytes beyond the space left are dropped; the next round ends because uCount has reached
      // uLen.
      if (take > uLen - uCount) take = uLen - uCount;
      std::memcpy(p + uCount, tmp.data(), take);
      uCount += static_cast<std::uint32_t>(take);
      continue;
    }
    bool bOverflow = false;
    // Every node registered for the sender's address gets a copy; a datagram from an unregistered
    // address is dropped.
    for (auto& n : pWEthDevRegRec)
      if (n.uAddr == from.sin_addr.s_addr) bOverflow = keepFor(n, tmp.data(), static_cast<std::size_t>(got)) || bOverflow;
    // After an overflow reading stops, so one call does not keep evicting kept datagrams.
    if (bOverflow) break;
  }
  return static_cast<int>(uCount);
}

// Drops datagrams waiting on the socket only; datagrams already kept in registry nodes stay.
void _EthernetDevT::flushUDP() {
  if (pWEthDevUDPHnd < 0) return;
  std::vector<std::uint8_t> tmp;
  for (;;) {
    std::uint32_t uWaiting = bytesWaiting(pWEthDevUDPHnd);
    if (uWaiting == 0) return;
    tmp.resize(uWaiting);
    if (::recv(pWEthDevUDPHnd, tmp.data(), tmp.size(), MSG_DONTWAIT) <= 0) return;
  }
}

int _EthernetDevT::CommDevReceiveUDPBlock(void* pBuf, std::uint16_t uLen) {
  // Needs an open UDP side and an attached record.
  if (m_iUdpKey == -1 || EthernetDevRec() == nullptr) return -1;
  int n = recvUDP(m_iUdpKey, pBuf, uLen, 0);
  if (n < 0) {
    // The recvfrom error goes to the shared record.
    storeError(lastErrno());
    return -1;
  }
  return n;
}

void _EthernetDevT::CommDevFlushUDPBlock() {
  if (m_iUdpKey == -1 || EthernetDevRec() == nullptr) return;
  // Affects every object sharing the socket, not only this one.
  flushUDP();
}
