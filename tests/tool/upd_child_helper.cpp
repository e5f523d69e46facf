// The standard update as a program of its own, for the tests that end it
// in the middle (SIGKILL) and run it again: the tool's maintenance and
// update page on a controller, the console of a simulated device that the
// test runs in its own process, the server detour faked (the device's
// identity as given), the flashing replaced by a recorder and the update's
// long waits counted instead of waited.
//
//   upd_child_helper pty|tcp:<a.b.c.d> <serial> <package> [overwrite]
//
// The pseudo-terminal is the one serial port mainttest::kSerialPort stands
// for (T4KVR_COM<n> in the environment). Standard output: "console" when
// the server would ask the device to switch to its console (the test
// answers with a line on standard input once it has), "box
// <type>|<text>|<code>" for each message box (all accepted, questions
// answered yes), "end" when the update has run. The update's working
// folder is the same for every run of this program with the same
// XDG_DATA_HOME.
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "devcon.h"
#include "qvxmessagebox.h"
#include "upd_rig.h"

using namespace updtest;

namespace {

void say(const QString& line) {
  std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
  std::fflush(stdout);
}

bool descriptorOf(const QString& device, mainttest::Medium* medium, R7ZZProt_LnkDescrT* descr) {
  *descr = R7ZZProt_LnkDescrT{};
  if (device == QLatin1String("pty")) {
    *medium = mainttest::Medium::Pty;
    descr->eType = 1;
    descr->uCOMIdx = mainttest::kSerialPort;
    return true;
  }
  if (!device.startsWith(QLatin1String("tcp:"))) return false;
  const QStringList parts = device.mid(4).split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  *medium = mainttest::Medium::Tcp;
  descr->eType = 2;
  for (int i = 0; i < 4; ++i) descr->sAddr[i] = static_cast<std::uint8_t>(parts.at(i).toUInt());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  mainttest::Medium medium = mainttest::Medium::Pty;
  R7ZZProt_LnkDescrT descr{};
  if (args.size() < 4 || !descriptorOf(args.at(1), &medium, &descr)) {
    std::fprintf(stderr, "usage: upd_child_helper pty|tcp:<address> <serial> <package> [overwrite]\n");
    return 2;
  }

  UpdateRig rig;
  rig.s.linkSettings(medium, descr);
  rig.useDevice([] {
    say(QStringLiteral("console"));
    std::string ok;
    std::getline(std::cin, ok);
  });
  // The real tick: the device lives in the test's process, so this
  // program's sped-up clock cannot see it late (it only sees simulators of
  // its own) and would run the console's waits out while a loaded machine
  // keeps the device from answering.
  DevCon_TickSourceSet(nullptr);
  rig.s.server.serial = args.at(2).toLatin1();
  QvxMessageBox::setResponder([](const QvxMessageBoxRequest& r) {
    say(QStringLiteral("box %1|%2|%3").arg(r.boxType).arg(r.text, r.code));
    return int(QDialog::Accepted);
  });
  rig.run(args.at(3), args.size() > 4 && args.at(4) == QLatin1String("overwrite"));
  say(QStringLiteral("end"));
  return 0;
}
