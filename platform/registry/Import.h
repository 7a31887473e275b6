#pragma once
// Loads a settings file (REGEDIT4 text) into the settings tree.
//
// The whole file is read, decoded (UTF-8, or Windows-1252 when the bytes are
// not valid UTF-8; CR LF or LF line ends; a settings file saved as UTF-16 is
// refused with its own message, and a file whose first line is not REGEDIT4,
// an image or random bytes among them, is not a settings file), checked, and
// then applied in one transaction: either every key and value it names is
// stored, or nothing is and the result names the offending line.
//
// Accepted: the "REGEDIT4" header line; empty lines anywhere after it; key
// headers under HKEY_LOCAL_MACHINE\Software\Tovu in any letter case (repeats
// allowed); string values "name"="data" with the \\ and \" escapes; the
// default value @="data"; "name"=dword:hhhhhhhh; values of other types in the
// registry editor's form, their bytes as two-digit hexadecimal numbers joined
// by commas, a long value wrapped as the registry editor wraps it (a line
// ending in a backslash after a comma goes on in the next line, after its
// leading blanks): "name"=hex:41,42,00,43 (binary data) and
// "name"=hex(N):... (type N, in hexadecimal), stored with those bytes and
// that type. An expandable text, "name"=hex(2):41,42,00 (its bytes, a NUL at
// the end), is stored as one with its %NAME% references as written, which
// reads expand, so that one stored path can name each user's own folder.
// Every key a header names is created with its parents; a value of the same
// name is replaced in place; new values are appended in file order; nothing
// is removed. String values are stored as plain strings, whatever they hold.
// A quoted text or key header holding a control character other than tab, a
// dword value other than one to eight hexadecimal digits, and a key or value
// name beyond the store's limits are refused; the error names the line and
// says what in it is wrong, where it can with its column. When the store
// stays busy with another program's write beyond writeWait(), nothing is
// imported and the error says that the store is busy; a store this user
// cannot write, or one that is damaged or not a settings store, is said as
// such and nothing is written.

#include <QByteArray>
#include <QString>

namespace reg {

struct ImportResult {
  bool ok = false;
  int line = 0;      // 1-based line of the fault, 0 when it concerns the whole file
  QString error;     // a sentence for the user; empty on success
  int keys = 0;      // key headers applied
  int values = 0;    // value lines applied
  // The bytes were not valid UTF-8 and were read as Windows-1252 (ANSI).
  bool readAsWindows1252 = false;
};

// Imports the file at path.
ImportResult importSettingsFile(const QString &path);

// Imports settings text already in memory (the bytes of a file). `source`
// names it in error messages.
ImportResult importSettingsBytes(const QByteArray &bytes, const QString &source = QString());

} // namespace reg
