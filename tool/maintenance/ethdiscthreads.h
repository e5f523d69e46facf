#pragma once
// The three discovery workers. Each runs one blocking discovery operation
// (ethdisc.h) in a thread of its own, so that the GUI stays live. A worker
// lives on its caller's stack for one call; the inputs it points to belong
// to the caller and outlive it. Its outputs (the result member, the device
// record, the address bytes, the status flag) are written by the worker and
// read by the caller only after the thread has finished.
//
// ethDiscWorkerRun starts a worker and waits for it on the GUI thread while
// the GUI goes on handling its events. Only one worker runs at a time: an
// operation started from an event handled during that wait (a second touch
// of the refresh button, say) finds ethDiscWorkerWaiting() true and must not
// start anything.
#include <QThread>
#include <cstdint>

#include "r7zzethdeviceinfo.h"

// Fetches one found device: mode 0 scans anew, 1 gives the next device.
// result: 0 device written, 66 no device, 67 end of the list.
class ETHFindThread : public QThread {
  Q_OBJECT
 public:
  ETHFindThread(int mode, ETHDeviceInfoT* device);
  int mode;
  ETHDeviceInfoT* device;
  int result = 0;

 protected:
  void run() override;
};

// Sends one IP configuration. result: 0 done, 68 address refused, 69 not
// confirmed.
class ETHConfThread : public QThread {
  Q_OBJECT
 public:
  ETHConfThread(const char* serialCode, int ipMode, const std::uint8_t* address, const std::uint8_t* mask,
                const std::uint8_t* gateway);
  const char* serialCode;
  int ipMode;  // 1 Auto, 0 Static
  const std::uint8_t* address;
  const std::uint8_t* mask;
  const std::uint8_t* gateway;
  int result = 0;

 protected:
  void run() override;
};

// Recovers one device: repeats the recovery request until the device
// reports its address as ready (ipReady) or the recovery limit has passed
// since this object was made (not since it was started). result: the code
// of the last request (0 or 70); address: what the device reported.
class ETHRec_Thread : public QThread {
  Q_OBJECT
 public:
  ETHRec_Thread(const char* serialCode, std::uint8_t* address);
  const char* serialCode;
  std::uint8_t* address;
  bool ipReady = false;
  std::uint32_t startTick;
  int result = 0;

 protected:
  void run() override;
};

// Starts worker at the inherited priority and returns once it has finished;
// the GUI thread's events are handled meanwhile. False (nothing started)
// while another worker is being waited for.
bool ethDiscWorkerRun(QThread& worker);
// True while a worker is being waited for.
bool ethDiscWorkerWaiting();
