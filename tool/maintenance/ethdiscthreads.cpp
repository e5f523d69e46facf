#include "ethdiscthreads.h"

#include <QEventLoop>
#include <atomic>

#include "ethdisc.h"
#include "ethdiscclock.h"
#include "mainttiming.h"

namespace {
std::atomic<bool> workerWaiting{false};
}  // namespace

ETHFindThread::ETHFindThread(int mode, ETHDeviceInfoT* device) : mode(mode), device(device) {}

void ETHFindThread::run() {
  ETHDeviceInfoT& d = *device;
  result = EthDiscDeviceGet(mode, d.serialCode, &d.ipMode, d.protocolVersion, d.mac, d.ipAddr, d.subnetMask,
                            d.gateway, d.adapterIpAddr, d.adapterSubnetMask, d.adapterDescr);
}

ETHConfThread::ETHConfThread(const char* serialCode, int ipMode, const std::uint8_t* address,
                             const std::uint8_t* mask, const std::uint8_t* gateway)
    : serialCode(serialCode), ipMode(ipMode), address(address), mask(mask), gateway(gateway) {}

void ETHConfThread::run() {
  result = EthDiscDeviceConfig(serialCode, static_cast<std::uint8_t>(ipMode), address, mask, gateway);
}

ETHRec_Thread::ETHRec_Thread(const char* serialCode, std::uint8_t* address)
    : serialCode(serialCode), address(address), startTick(EthDiscTickGet()) {}

void ETHRec_Thread::run() {
  result = 0;
  // The limit counts from the construction of the object.
  while (!ipReady && EthDiscTickElapsed(startTick) < EthDiscWaitMs(MAINT_TMO_DISC_RECOVERY_LIMIT_MS))
    result = EthDiscDeviceRecover(serialCode, address, &ipReady);
}

bool ethDiscWorkerWaiting() { return workerWaiting.load(); }

bool ethDiscWorkerRun(QThread& worker) {
  if (workerWaiting.exchange(true)) return false;
  // The loop ends on the worker's finished(); a worker that finishes before
  // the loop runs has queued that signal, so the loop still ends.
  QEventLoop loop;
  QObject::connect(&worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
  worker.start(QThread::InheritPriority);
  while (!worker.isFinished()) {
    loop.exec();
    // An application that is quitting ends every loop at once: wait without
    // spinning then.
    if (!worker.isFinished()) worker.wait(10);
  }
  worker.wait();
  workerWaiting.store(false);
  return true;
}
