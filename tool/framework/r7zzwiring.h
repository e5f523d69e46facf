#pragma once
// Connections by name (the SIGNAL() and SLOT() texts) that say so when one
// end does not exist. Qt resolves such names only when the connection is
// made; a name that matches nothing - a slot not written yet, a signature
// that drifted - would otherwise leave a button or a list that silently does
// nothing. Here the connection is refused and one warning line (category
// "default") names the sender's signal, the receiver's method and the end
// that is missing:
//
//   wiring: not connected: r7ktParamRpm::RPMListMenuSIGN() -> r7ktDirector::RPMListMenuView(): no such slot
#include <QObject>

// Connects signal of sender to method (a slot or a signal) of receiver when
// both exist; true when the connection was made.
bool r7zzConnectByName(const QObject* sender, const char* signal, const QObject* receiver, const char* method,
                       Qt::ConnectionType type = Qt::AutoConnection);
