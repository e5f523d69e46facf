/*
 * Checks each end of a by-name connection against the objects' meta-objects before
 * QObject::connect is called. A missing object, signal or method, a wrong SIGNAL/SLOT code, or
 * arguments that do not match each lead to one warning and a result of false.
 */
#include "r7zzwiring.h"

#include <QByteArray>
#include <QMetaObject>
#include <QtDebug>

namespace {

// SIGNAL() and SLOT() put a one-character code before the signature: '1'
// a slot, '2' a signal.
QByteArray signatureOf(const char* coded) {
  if (coded == nullptr || coded[0] == '\0') return QByteArray();
  // Normalising the signature lets indexOfSignal and indexOfSlot find it in the form the
  // meta-object stores.
  return QMetaObject::normalizedSignature(coded + 1);
}

const char* classOf(const QObject* o) { return o != nullptr ? o->metaObject()->className() : "(none)"; }

void warnNotConnected(const QObject* sender, const QByteArray& signal, const QObject* receiver,
                      const QByteArray& method, const char* why) {
  qWarning("wiring: not connected: %s::%s -> %s::%s: %s", classOf(sender), signal.constData(), classOf(receiver),
           method.constData(), why);
}

}  // namespace

bool r7zzConnectByName(const QObject* sender, const char* signal, const QObject* receiver, const char* method,
                       Qt::ConnectionType type) {
  const QByteArray sig = signatureOf(signal);
  const QByteArray meth = signatureOf(method);
  if (sender == nullptr || receiver == nullptr) {
    warnNotConnected(sender, sig, receiver, meth, "no object");
    return false;
  }
  if (signal == nullptr || signal[0] != '2' || sender->metaObject()->indexOfSignal(sig.constData()) < 0) {
    warnNotConnected(sender, sig, receiver, meth, "no such signal");
    return false;
  }
  const QMetaObject* mo = receiver->metaObject();
  // A method coded '2' is looked up among the receiver's signals, so a signal can be forwarded to
  // another signal. A method coded neither '1' nor '2' is refused below.
  const bool isSignal = method != nullptr && method[0] == '2';
  const int index = isSignal ? mo->indexOfSignal(meth.constData()) : mo->indexOfSlot(meth.constData());
  if (method == nullptr || (method[0] != '1' && !isSignal) || index < 0) {
    warnNotConnected(sender, sig, receiver, meth, isSignal ? "no such signal" : "no such slot");
    return false;
  }
  // checkConnectArgs lets the method take fewer arguments than the signal, as long as the ones it
  // takes match in order.
  if (!QMetaObject::checkConnectArgs(sig.constData(), meth.constData())) {
    warnNotConnected(sender, sig, receiver, meth, "arguments do not match");
    return false;
  }
  return static_cast<bool>(QObject::connect(sender, signal, receiver, method, type));
}
