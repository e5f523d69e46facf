#pragma once
// What a server and its clients leave behind when one of them ends without
// its normal end (killed, or ended at once by the watchdog): the shared
// memories, the named mutexes, the device record of the link and the
// message endpoints. Whoever ends last removes them, so that nothing of a
// session outlives it until the next server start.
#include <cstdint>
#include <string>

#include "r7zzsrvcli.h"

// Removes every named object of the server and its link (the device record
// of pLink, which may be null) that no live process uses any more, and the
// message endpoints of threads that are gone; with bProcessEnds also those
// of this process's threads (it is about to end at once). Objects a live
// process still uses stay.
void r7zzSrvCli_SweepLeftovers(const R7ZZProt_LnkDescrS* pLink, bool bProcessEnds);

// The name of the device record of a link (the serial port's record "COMn",
// or the Ethernet device's dotted address); empty for no link.
std::string r7zzSrvCli_LinkRecordName(const R7ZZProt_LnkDescrS& sLink);
