#pragma once
// Loads a settings file into the settings tree, as the registry editor
// loads its own files.
//
// The whole file is read, decoded, checked, and then applied in one
// transaction: either everything it says is done, or nothing is and the
// result names the offending line.
//
// Two forms, told by the first line: "REGEDIT4" (what our own writers
// write) and "Windows Registry Editor Version 5.00" (what the registry
// editor writes today). Either is read as UTF-16LE (with a byte-order mark,
// or without one where the first line is spelled so), else UTF-8, else
// Windows-1252 (ANSI), decided once for the whole file: in REGEDIT4 the texts
// written in hexadecimal (hex(2):, hex(7):) are the file's own text and are
// read as the rest of it, and one of them that is not UTF-8 makes a file
// without a mark one of Windows-1252. A file that begins with UTF-8's
// byte-order mark is UTF-8 only: a byte in it that is not UTF-8, in its text
// or in such a value, refuses the file, naming its line and column (columns
// count characters). Lines end with CR LF, LF or, as the registry editor
// reads them, a CR alone. UTF-16 in big-endian order and a UTF-16 file cut
// in half a character are refused with their own message; a file whose
// first line is neither form, an image or random bytes among them, is not a
// settings file.
//
// Accepted after the first line: empty lines anywhere; comments (lines
// whose first character other than a blank is ";"); key headers under
// HKEY_LOCAL_MACHINE\Software\Tovu in any letter case (repeats allowed), the
// key's path running to the line's last "]" so that a key name may hold one;
// string values "name"="data" with the \\ and \" escapes; the default value
// @="data"; "name"=dword:hhhhhhhh; values of other types in the registry
// editor's form, their bytes as two-digit hexadecimal numbers joined by
// commas, a long value wrapped as the registry editor wraps it (a line
// ending in a backslash after a comma goes on in the next line, after its
// leading blanks): "name"=hex:41,42,00,43 (binary data) and
// "name"=hex(N):... (type N, in hexadecimal), stored with those bytes and
// that type. An expandable text, "name"=hex(2):..., is stored as one with its
// %NAME% references as written, which reads expand, so that one stored path
// can name each user's own folder. The texts of expandable texts and
// multi-strings (hex(7):) are the file's own text in REGEDIT4 and UTF-16LE
// bytes in the form of version 5.00; both are stored as UTF-8.
//
// Deletions, inside the tree only: "[-key]" deletes the key with everything
// below it, "name"=- (or @=-) deletes a value of the key above it. Deleting
// what is not there is no fault. A value line below a key deletion is
// refused (it has no key).
//
// Everything is applied in file order: every key a header names is created
// with its parents; a value of the same name is replaced in place; new
// values are appended in file order; nothing is removed but what a deletion
// names. String values are stored as plain strings, whatever they hold.
//
// A quoted text or key header holding a control character other than tab or
// half a UTF-16 character pair, a dword value other than one to eight
// hexadecimal digits, and a key or value name beyond the store's limits are
// refused; the error names the line that holds the fault (in a wrapped value,
// the line of the offending byte) and says what in it is wrong, where it can
// with its column; a refusal in a file whose lines end with a CR alone
// anywhere says so too (an editor may show fewer lines), and a long key path
// or name is quoted cut short. When the store stays busy with another program's write
// beyond writeWait(), nothing is imported and the error says that the store
// is busy; a store this user cannot write, or one that is damaged, not a
// settings store or on a full disk, is said as such and nothing is written.

#include <QByteArray>
#include <QString>

namespace reg {

struct ImportResult {
  bool ok = false;
  int line = 0;      // 1-based line of the fault, 0 when it concerns the whole file
  QString error;     // a sentence for the user; empty on success
  int keys = 0;      // key headers applied
  int values = 0;    // value lines applied
  int deletions = 0; // key and value deletions applied
  // The bytes were not valid UTF-8 and were read as Windows-1252 (ANSI).
  bool readAsWindows1252 = false;
  // A sentence for the user on how the file was read, to be said whether it
  // loaded or not: that it was read as Windows-1252, naming the line of its
  // first byte that is not UTF-8. Empty when there is nothing to say.
  QString notice;
};

// Imports the file at path.
ImportResult importSettingsFile(const QString &path);

// Imports settings text already in memory (the bytes of a file). `source`
// names it in error messages.
ImportResult importSettingsBytes(const QByteArray &bytes, const QString &source = QString());

// What a program says of an import in its message box: `refused` with the
// error when nothing was imported, `done` when it was and there is something
// to say of how the file was read; then that (the sentence that the file was
// read as Windows-1252). Empty when there is nothing to say.
QString importReport(const ImportResult &result, const QString &done, const QString &refused);

} // namespace reg
