#pragma once
// The forced format: the device's whole flash file system formatted by its
// boot loader instead of its console. The device is brought into its boot
// loader (serial: the user switches it off and on; Ethernet: the console's
// "boot 1" and a network recovery), and FFS_FmtThread formats from a worker
// thread while the GUI thread waits for it.
#include <QThread>

class r7zzDirector;

// One format run. It reports through the controller's loader status: busy
// while it runs (an idle status found between two steps ends it early) and
// the result of the last loader call (1 when the link settings could not
// be read). Steps: open the loader link, wait for the boot loader (10 s),
// enter it (the panel's first, then the main frame's), format; then, on
// every way out once the link was opened, leave the boot loader (with a
// full restart on Ethernet) and close the link. Only a run without link
// settings, or whose link could not be opened (1), has nothing to close.
class FFS_FmtThread : public QThread {
  Q_OBJECT
 public:
  explicit FFS_FmtThread(r7zzDirector* director);
  ~FFS_FmtThread() override;

 protected:
  void run() override;

 private:
  r7zzDirector* director;
};

// The advanced-update menu's "format all": asks first; then brings the
// device into its boot loader and runs FFS_FmtThread to its end. Boxes
// tr("ST_FILESYSTEM_FORMAT_ALL_ERROR") with code 1 (no link settings), 3
// ("boot 1" refused) or 4 (the device found again on Ethernet does not
// report its address as ready); a
// failure in the boot loader shows its loader error (loaderErrorText) and
// stays in the loader status.
void filesysForceFormatAll(r7zzDirector& director);
