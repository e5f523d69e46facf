#pragma once
// One firmware flashing run through the device's boot loader, on a worker
// thread: open the loader link, wait for the boot loader, enter it,
// identify the device, set the transfer speed, erase, blank-check, program
// and verify the flash, then (on every way out) leave the boot loader and
// close the link.
//
// The run reports through the controller's loader status: busy while it
// runs (the flashing dialog sets it idle to abort: the run stops after the
// call that is running), the result of the last loader call (1 when the
// link settings could not be read), the architecture the main frame's boot
// loader reported, and the key of the step (kLoaderText*, loaderutil.h;
// "ST_LOADER_COM_ERR" from the start, so that an early failure shows it),
// each step published together with the call that moves its percent
// (loaderStepCall).
//
//   director.loaderBusySet(false);
//   LoaderThread thread(&director, 0, file1, file2, file3, file4, true, panelIndex);
//   thread.start();
//   ... poll director.loaderBusyGet() ...
//   thread.wait();
//   int result = director.loaderErrGet();
#include <QString>
#include <QThread>

class r7zzDirector;

class LoaderThread : public QThread {
 public:
  // target: 0 main frame, 1 panel. The four files are chosen from by the
  // device type and architecture (see chooseFile). exitFlag: the first
  // argument of the boot-loader exit (Ethernet links may force it true).
  // panelIndex: the device's panel kind as the console reported it (2
  // remote panel), 0 when none was read. No parent object.
  LoaderThread(r7zzDirector* director, int target, const QString& first, const QString& second,
               const QString& third, const QString& fourth, bool exitFlag, int panelIndex);
  ~LoaderThread() override;

  // The firmware file for a type byte and an architecture: with the type's
  // two top bits set, 0xFD takes the fourth file on architectures 3 and 4
  // and the second otherwise, 0xFE the third and the first, any other type
  // the first.
  static const QString& chooseFile(unsigned char type, int arch, const QString& first, const QString& second,
                                    const QString& third, const QString& fourth);
  // The exit flag the run leaves the boot loader with: on Ethernet forced
  // true, unless the panel is a remote one, or there is no panel (index 0)
  // and the architecture is 4.
  static bool exitFlagFor(bool ethernet, bool exitFlag, int panelIndex, int arch);

 protected:
  void run() override;

 private:
  r7zzDirector* director;
  int target;
  QString first;
  QString second;
  QString third;
  QString fourth;
  bool exitFlag;
  int panelIndex;
};
