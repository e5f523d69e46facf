/*
 * Runs the real server against a simulated device served in this process on a loopback address.
 * SetUp prepares the device's cycle, installs the shifted clock as the pages' device interface and
 * answers message boxes with Accepted. Each test then prepares `dev` and calls connect(), which
 * builds the simulator from it and brings the server up. TearDown undoes the installs, stops the
 * server and only then the simulator.
 */
#include "ae_device.h"

#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

#include "devsimcatalogue.h"
#include "qvxkeyboard.h"
#include "qvxmessagebox.h"
#include "r7zzserveri.h"
#include "r7zztiming.h"
#include "qtwait.h"
#include "testenv.h"

namespace aetest {

void AeDeviceFixture::SetUp() {
  // The noise-measuring cycle of a device of protocol 3 or more reports
  // "started" (1) for as long as it runs.
  dev->setCycle(7, devsim::Device::CycleSpec{0, {1}});
  // TearDown sets this back to null, so the clock must outlive every page that reads the tick;
  // raising clock.offsetMs moves that tick forward.
  r7ktDashDeviceSet(&clock);
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest&) { return int(QDialog::Accepted); });
  QvxMessageBox::clearRequests();
  QvxKeyboard::clearRequests();
}

void AeDeviceFixture::TearDown() {
  r7ktDashDeviceSet(nullptr);
  QvxMessageBox::setResponder({});
  QvxKeyboard::setResponder({});
  while (r7zzServerI_LocalCountGet() != 0) r7zzServerI_Stop(true, true);
  // sim is null when the test never called connect().
  if (sim) sim->stop();
}

void AeDeviceFixture::connect(int set) {
  // The simulator is made here rather than in SetUp, so the device is served exactly as the test
  // prepared it.
  sim = std::make_unique<devsim::Simulator>(dev);
  const std::string addr = t4kvrtest::freeLoopbackAddress();
  std::string err;
  ASSERT_TRUE(sim->startTcp(addr, devsim::kDevicePort, &err)) << err;
  unsigned a = 0, b = 0, c = 0, d = 0;
  // A failed ASSERT only returns from connect(), so a caller that goes on must check
  // HasFatalFailure().
  ASSERT_EQ(std::sscanf(addr.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d), 4);
  R7ZZProt_LnkDescrT link{};
  link.eType = R7ZZPROT_LNK_ETHERNET;
  link.sAddr[0] = static_cast<std::uint8_t>(a);
  link.sAddr[1] = static_cast<std::uint8_t>(b);
  link.sAddr[2] = static_cast<std::uint8_t>(c);
  link.sAddr[3] = static_cast<std::uint8_t>(d);
  // The steps go in order: start the server, open the Ethernet link, switch to operative mode,
  // then command and request. Each call answers 0 on success.
  ASSERT_EQ(r7zzServerI_Start(R7ZZ_TIM_CLIENT_MMTIMER_PERIOD_MS, R7ZZ_TIM_CLIENT_TICK_PERIOD_MS), 0u);
  ASSERT_EQ(r7zzServerI_LinkOpen(&link), 0u);
  ASSERT_EQ(r7zzServerI_LinkMode(R7ZZ_LNKMODE_OPERATIVE, R7ZZ_TMO_LINK_MODE_MS), 0u);
  ASSERT_EQ(r7zzServerI_Command(16, static_cast<std::uint32_t>(set), 0, 0, 0), 0u);
  ASSERT_EQ(r7zzServerI_Request(19), 0u);
  // Clearing the journal leaves journalOf() only the commands the test itself causes after
  // connecting.
  dev->clearJournal();
}

bool AeDeviceFixture::waitFor(const std::function<bool()>& pred, int timeoutMs) {
  // r7zzServerI_KeepAlive is handed to the wait, so the server keeps serving while pred is polled.
  return t4kvrtest::qtWaitUntil(pred, timeoutMs, {5, false, r7zzServerI_KeepAlive});
}

std::vector<devsim::Device::JournalEntry> AeDeviceFixture::journalOf(std::uint32_t cmd) const {
  std::vector<devsim::Device::JournalEntry> out;
  for (const auto& e : dev->journal())
    if (e.cmd == cmd) out.push_back(e);
  return out;
}

std::uint32_t AeDeviceFixture::writeWord(const std::string& field) {
  const int i = devsim::fieldIndex(field);
  // An unknown field answers 0 instead of indexing the catalogue out of range.
  if (i < 0) return 0;
  return devsim::catalogue()[static_cast<std::size_t>(i)].writeWord;
}

QString AeDeviceFixture::formPath(const char* file) {
  return QString::fromStdString(t4kvrtest::programDir()) + QStringLiteral("/dashb/") + QLatin1String(file);
}

}  // namespace aetest
