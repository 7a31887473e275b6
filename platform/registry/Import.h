#pragma once
// Loads a settings file (REGEDIT4 text) into the settings tree.
//
// The whole file is read, decoded (UTF-8, or Windows-1252 when the bytes are
// not valid UTF-8; CR LF or LF line ends), checked, and then applied in one
// transaction: either every key and value it names is stored, or nothing is
// and the result names the offending line.
//
// Accepted: the "REGEDIT4" header line; empty lines anywhere after it; key
// headers under HKEY_LOCAL_MACHINE\Software\Tovu in any letter case (repeats
// allowed); string values "name"="data" with the \\ and \" escapes; the
// default value @="data"; "name"=dword:hhhhhhhh. Every key a header names is
// created with its parents; a value of the same name is replaced in place;
// new values are appended in file order; nothing is removed. String values
// are stored as plain strings, whatever they hold.

#include <QByteArray>
#include <QString>

namespace reg {

struct ImportResult {
  bool ok = false;
  int line = 0;      // 1-based line of the fault, 0 when it concerns the whole file
  QString error;     // a sentence for the user; empty on success
  int keys = 0;      // key headers applied
  int values = 0;    // value lines applied
};

// Imports the file at path.
ImportResult importSettingsFile(const QString &path);

// Imports settings text already in memory (the bytes of a file). `source`
// names it in error messages.
ImportResult importSettingsBytes(const QByteArray &bytes, const QString &source = QString());

} // namespace reg
