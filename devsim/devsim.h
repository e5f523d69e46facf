#pragma once
// The device simulator: frame codec, device model, faults, log and the
// simulator itself.
#include "devsimbasicmodel.h"
#include "devsimcatalogue.h"
#include "devsimconsole.h"
#include "devsimdevice.h"
#include "devsimdiscovery.h"
#include "devsimfault.h"
#include "devsimframe.h"
#include "devsimjson.h"
#include "devsimlog.h"
#include "devsimmodel.h"
#include "devsimoptions.h"
#include "devsimpty.h"
#include "devsimtcp.h"
#include "devsimulator.h"
#include "devsimvfs.h"
#include "devsimxmodem.h"
