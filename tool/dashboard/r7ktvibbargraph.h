#pragma once
// The vibration bargraph of the automatic balancing and surveillance pages:
// the vibration against the limits L1 and L2 of the set the device uses.
// Whenever the set in the status record changes, the bargraph is set up for
// the new set: the data image is latched, the set becomes the server's
// programming set (command 16, so that the set's limits are the ones read),
// the limits are read (items 76 and 77) and placed as markers "L1" and
// "L2", and the scale is chosen from L2.
#include <QString>
#include <cstdint>

#include "r7zzserveri.h"

class mwBargraphWithMarkers;

class r7ktVibBargraph {
 public:
  void setWidget(mwBargraphWithMarkers* widget) { m_widget = widget; }
  mwBargraphWithMarkers* widget() const { return m_widget; }

  // Forgets the set, so that the next followSet sets the bargraph up.
  void reset() { m_lastSet = -1; }
  // Sets the bargraph up when the set of the status record (byte 0, bits
  // 0-3) differs from the one it was last set up for.
  void followSet(const R7ZZServerI_StatusRecS& rec);
  // Sets the bargraph up for one set.
  void setup(int set);

  // The bar: the value shown as text (two decimals) read back as a number,
  // 0 for no value; coloured by the value state, or grey while the device
  // is idle.
  void show(const QString& valueText, std::int32_t raw, int state, bool deviceIdle);

  int lastSet() const { return m_lastSet; }
  double fullScale() const { return m_fullScale; }

 private:
  mwBargraphWithMarkers* m_widget = nullptr;
  int m_lastSet = -1;
  double m_fullScale = 0.0;
};
