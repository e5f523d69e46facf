#pragma once
// The backend that drives the device's boot loader over its serial or
// Ethernet link with the wire protocol of t4kzzbootwire.h.
//
// Results of the requests: no link 1; a send that fails 2; no answer in
// time 3; no boot loader within the reset wait 4; the device's "mismatch"
// 5 and its other refusals 6; a damaged or unexpected answer 7; a firmware
// file that cannot be read, is empty or larger than 64 MiB 8; abort 9.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "t4kzzbootwire.h"
#include "t4kzzloaderbackend.h"
#include "t4kzzloaderlink.h"

class R7zzLoaderDeviceBackend : public R7zzLoaderBackend {
 public:
  R7zzLoaderDeviceBackend() = default;
  ~R7zzLoaderDeviceBackend() override = default;

  int openLink(const R7ZZLoader_LnkDescrS& descr) override;
  int waitReset(unsigned long timeoutMs) override;
  int bootEnter(int target, int* arch) override;
  int getType(int which, unsigned char* type) override;
  int setBaud(int baudIndex) override;
  int flashErase() override;
  int blankCheck() override;
  int flashProg(const std::string& path, int reserved1, int reserved2) override;
  int flashCheck(const std::string& path) override;
  int ffsFormat() override;
  int bootExit(bool reset, bool image) override;
  int closeLink(const R7ZZLoader_LnkDescrS& descr) override;
  int percent() const override { return percent_.load(); }
  void abort() override { abort_.store(true); }

  // The TCP port the Ethernet link connects to (tests: a simulator on a
  // port of its own). Default T4KZZ_DEVICE_TCP_PORT.
  void setTcpPort(std::uint16_t port) { tcpPort_ = port; }
  // Called on the calling thread with the new percent whenever a running
  // erase, format or programming moves on (tests: to look at what the
  // program shows of it before the device goes on). Set it only while no
  // call runs.
  void setProgressHook(std::function<void(int percent)> hook) { progressHook_ = std::move(hook); }

 private:
  // One request and its final answer; answer gets the payload behind the
  // status byte. longRequest: interim answers carry the percent and start
  // the wait again.
  int transact(std::uint8_t cmd, const std::vector<std::uint8_t>& payload, std::vector<std::uint8_t>* answer,
               int timeoutMs, bool longRequest = false);
  int sendRequest(std::uint8_t cmd, const std::vector<std::uint8_t>& payload, std::uint8_t* seq);
  static int statusResult(std::uint8_t status);
  // A running call's progress moved on.
  void progressTo(int percent);
  static bool readFile(const std::string& path, std::vector<std::uint8_t>& out);

  R7zzLoaderLink link_;
  bool opened_ = false;  // between a successful openLink and closeLink
  std::vector<std::uint8_t> rx_;
  std::uint8_t seq_ = 0;
  std::uint16_t tcpPort_ = T4KZZ_DEVICE_TCP_PORT;
  std::atomic<int> percent_{0};
  std::atomic<bool> abort_{false};
  std::function<void(int)> progressHook_;
};
