/*
 * Names a link's device record and removes the named objects a server session leaves: the link's
 * record first, then the fixed server memories and mutexes, then the message endpoints.
 */
#include "r7zzleftovers.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "apiprotec.h"
#include "apishrmem.h"
#include "apithread.h"
#include "r7zzprotlink.h"
#include "r7zzserveri_info.h"
#include "serialdev.h"

std::string r7zzSrvCli_LinkRecordName(const R7ZZProt_LnkDescrS& sLink) {
  // Descriptor ports are 1-based and record indexes 0-based; a port outside 1..256 gives no name.
  if (sLink.eType == R7ZZPROT_LNK_SERIAL && sLink.uCOMIdx >= 1u && sLink.uCOMIdx <= R7ZZPROT_SERIAL_PORT_MAX)
    return _SerialDevT::SerialDevRecName(sLink.uCOMIdx - 1u);
  if (sLink.eType == R7ZZPROT_LNK_ETHERNET) {
    in_addr a{};
    std::memcpy(&a.s_addr, sLink.sAddr, sizeof a.s_addr);
    char szDotted[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &a, szDotted, sizeof szDotted) != nullptr) return szDotted;
  }
  return std::string();
}

void r7zzSrvCli_SweepLeftovers(const R7ZZProt_LnkDescrS* pLink, bool bProcessEnds) {
  if (pLink != nullptr) {
    const std::string rec = r7zzSrvCli_LinkRecordName(*pLink);
    // An empty name, for no link or a failed conversion, skips the record sweep.
    if (!rec.empty()) _APIShrMem________Sweep(rec.c_str());
  }
  _APIShrMem________Sweep(R7ZZ_SHM_SERVER_INFO);
  _APIShrMem________Sweep(R7ZZ_SHM_SERVER_COMM);
  _APIProtec________Sweep(R7ZZ_MUTEX_SERVER);
  _APIProtec________Sweep(R7ZZSrvCliCommProtection);
  _APIProtec________Sweep(R7ZZ_MUTEX_SERVER_ATOM);
  _APIThread_____MsgSweep(bProcessEnds);
}
