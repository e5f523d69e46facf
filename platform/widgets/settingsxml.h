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
// Reads use a per-path cache that is refreshed whenever the file on disk
// changed.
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

 private:
  QString m_path;
};
