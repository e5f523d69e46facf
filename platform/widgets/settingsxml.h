#pragma once
// Key/value settings kept in one XML file.
//
// Keys are slash-separated paths ("link/connMode"); a key is stored as it
// stands, so keys with empty segments ("Set_Prog/Set_3//RPM/RPM_DFLT")
// round-trip unchanged. Values are int, unsigned int, bool, text, 64-bit
// integers or doubles, each stored with its type.
//
// Every setValue() is written through to the file at once (atomically, by a
// temporary file renamed over the old one, under a lock that serialises
// writers of all processes in the same folder), so another SettingsXml on
// the same path, in this process or another one, reads the new value at once.
// The file is created readable and writable by its owner only. Reads use a
// per-path cache: the file is read once, and again only when its state on
// disk (inode, size, modification and change time) changed.
//
// A file that cannot be read as it stands (damaged XML, nested far deeper
// than a settings file, larger than one can be, unreadable) is read as far
// as it goes (nothing, for the last three), and is never written over: the
// next write first keeps it aside as "<file>.damaged" (or
// "<file>.damaged-N"), then writes what could be read together with the
// change. The program learns of it through problem() and takeKeptAside().
//
// File layout:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <settings version="1">
//     <entry key="link/connMode" type="int">0</entry>
//     ...
//   </settings>
// Entries keep the order in which their keys were first written.
#include <QString>
#include <QStringList>
#include <QVariant>

class SettingsXml {
 public:
  explicit SettingsXml(const QString& path);
  ~SettingsXml();

  SettingsXml(const SettingsXml&) = delete;
  SettingsXml& operator=(const SettingsXml&) = delete;

  // The stored value, or an invalid QVariant when the key is missing or the
  // file is missing or unreadable.
  QVariant value(const QString& key) const;

  // Stores the value under the key and writes the file at once. An invalid
  // variant removes the key. Returns false when the file could not be
  // written (the previous file then stays as it was).
  bool setValue(const QString& key, const QVariant& value);

  // Removes the key (written at once). Returns false when the file could
  // not be written.
  bool remove(const QString& key);

  bool contains(const QString& key) const;

  // All keys in file order.
  QStringList allKeys() const;

  const QString& path() const { return m_path; }

  // Why the file could not be read as it stands: "damaged at line ...",
  // "elements nested more than ... levels deep", "too large ...",
  // "cannot be read: ..."; empty when it was read whole or does not exist.
  QString problem() const;

  // When the file could not be read as it stands: keeps it aside under
  // another name and writes what could be read of it as the new file. True
  // when it was kept aside (its new name in *keptAs, the reason in *why).
  bool keepAsideIfUnreadable(QString* keptAs = nullptr, QString* why = nullptr);

  // "<file> <why>; kept as <name>" for every file kept aside since the last
  // call, in this process.
  static QStringList takeKeptAside();

  // How many times a settings file has been read from disk in this process.
  static quint64 fileReads();

 private:
  QString m_path;
};
