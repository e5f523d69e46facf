#pragma once
// The mode icon of the status bar, chosen from the device's state, the set
// in use, the hardware type and the frame of the activity animation. The
// header update (r7ktheader.cpp) draws it every 100 ms while connected.
//
// Icon kinds by device state: 0 to 11 automatic (5 and 8, the activity
// states, animated over four frames), 12 manual, 13 to 15 none (the icon
// shown stays). Each set 0 to 7 has its own icons, the set number + 1 in
// the file name; the hardware type 17 has one icon per kind (and frame) for
// every set.
#include <QString>

enum class r7ktModeIconKindE { None, Automatic, Activity, Manual };

// The icon kind of a device state.
r7ktModeIconKindE r7ktModeIconKind(int deviceState);

// The resource path of the icon of that kind, set (0..7), hardware type and
// activity frame (0..3); "" for kind None and for a set or frame outside
// the tables (such a set has no icon).
QString r7ktModeIconPath(r7ktModeIconKindE kind, int set, int hwType, int frame);
