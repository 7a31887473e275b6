#pragma once
// Writing settings files (.gvs): REGEDIT4 text, UTF-8 without a byte-order
// mark, CR LF after every line. Every writer of the system builds its lines
// here and saves them with save(), which writes the whole file next to the
// target and renames it over the target only when everything was written, so
// a failed write never costs an existing file.
//
// The pieces, from small to large:
//  - SettingsFileWriter: the lines (file header, empty lines, key headers,
//    value lines with every name and data text escaped, each value in the
//    form of its stored type, see SettingsData) and save();
//  - ProductSettings + writeProductBlocks(): one Product's seven or nine
//    blocks, the part that every writer shares;
//  - each writer states its own layout around them: which list blocks come
//    first, which rows its ProductSettings hold in which order (its option
//    order), whether a Product has the Toolkit-topics slot
//    (ProductLayout), and how many empty lines end the file.
//
// A writer of one Product, for example the export of a Product made with the
// Toolkit, reads:
//
//   SettingsFileWriter w;                              // "REGEDIT4", ""
//   w.keyHeader(tree::kToolkitProducts);               // its own list entry
//   w.valueLine(displayName, productKey);
//   ProductSettings p;
//   p.treePath = tree::productKeyPath(productKey, true);
//   p.creationDate = ...; p.indexTable = ...; p.matrix = ...; p.topics = ...;
//   p.options = ...;     // rows in the order this file wants them
//   p.smartFields = ...;
//   writeProductBlocks(w, p, ProductLayout{.toolkitTopicsSlot = true});
//   w.emptyLines(2);                                    // its own ending
//   WriteResult r = w.save(path);
//
// The backup of the whole tree (common/SettingsBackup.h) writes both product
// lists, then every Product with ProductLayout{.toolkitTopicsSlot = installed}
// and its options through optionsWithPathsLast(), and ends with three empty
// lines.

#include <QString>
#include <QStringList>

#include <functional>
#include <sys/types.h>

#include "settings/Settings.h"

// The data of one value as a settings file carries it: a plain text, or a
// value of any other stored type with its stored bytes. A plain text is
// written between quotes; every other type as the registry editor writes it:
// an expandable text as hex(2): with its unexpanded text and a NUL, a 32-bit
// number as dword:, binary data as hex:, any other type N as hex(N):, with
// its bytes as two-digit hexadecimal numbers joined by commas, on one line.
struct SettingsData {
  uint32_t type = reg::TypeSz;
  QString text;     // a plain or expandable text (unexpanded)
  QByteArray bytes; // the stored bytes of any other type

  SettingsData() = default;
  SettingsData(const QString &plainText) : text(plainText) {} // NOLINT: a text is the common case
  // A value as the store keeps it.
  static SettingsData stored(uint32_t type, const QByteArray &data);
  // A text in the form the settings procedures store it as the value `name`
  // of the key `treePath` (tree::storedTextType): the one rule by which the
  // save and the exports give a text its type.
  static SettingsData saved(const QString &treePath, const QString &name, const QString &text);
  bool isText() const { return type == reg::TypeSz || type == reg::TypeExpandSz; }
  // Holds nothing, whatever its type: an empty text, plain or expandable;
  // no bytes; a multi-string of no strings.
  bool isEmpty() const;
  bool operator==(const SettingsData &) const = default;
};

struct SettingsValue {
  QString name;
  SettingsData data;
  SettingsValue() = default;
  SettingsValue(const QString &valueName, const SettingsData &valueData) : name(valueName), data(valueData) {}
  bool operator==(const SettingsValue &) const = default;
};

// Values in the order a file writes them. A table of texts converts to it,
// so that writers whose values are all plain texts fill it as a table.
class SettingsValues : public QList<SettingsValue> {
public:
  using QList<SettingsValue>::QList;
  SettingsValues() = default;
  SettingsValues(const QList<SettingsValue> &values) : QList<SettingsValue>(values) {} // NOLINT
  SettingsValues(const SettingsTable &rows);                                          // NOLINT
};

// Doubles every backslash of a text.
QString regslashes(const QString &text);

// A name or data text as it stands between the quotes of a value line: the
// backslashes doubled, then every double quote preceded by a backslash.
QString escapeSettingsText(const QString &text);

// The file that a settings file name typed or chosen by the user stands for:
// the empty text (no file) for a name that is empty or all blanks; a relative
// name taken in the user's home folder; any other name as it stands.
QString settingsFileFromName(const QString &name);

struct WriteResult {
  bool ok = false;
  QString error; // a sentence naming the file and the cause; empty on success
};

class SettingsFileWriter {
public:
  // Starts the file with "REGEDIT4" and one empty line.
  SettingsFileWriter();

  void emptyLine();
  void emptyLines(int count);
  // "[HKEY_LOCAL_MACHINE\Software\Tovu\<treePath>]"; the empty path names the
  // tree itself. Key names are written as they stand.
  void keyHeader(const QString &treePath);
  // "name"="data", both escaped.
  void valueLine(const QString &name, const QString &data);
  // A value of any type (see SettingsData).
  void valueLine(const SettingsValue &value);
  // One value line per value, in order.
  void valueLines(const SettingsValues &values);

  // From now on, a value line is written only for a value `keep` accepts;
  // it is given the tree path of the key header above the value
  // (<ProductKey>\Options, Toolkit\Products, ...) and the value.
  using ValueFilter = std::function<bool(const QString &treePath, const SettingsValue &value)>;
  void keepValuesWhere(const ValueFilter &keep);

  // False once a line could not be represented (a line break, NUL or other
  // control character but tab in a name, text or key path; the error names
  // the key and the value, not the data), or once the writer was failed;
  // error() then says why.
  bool ok() const { return error_.isEmpty(); }
  // Marks the file as not to be written, for `reason` (a sentence); the
  // first reason stays.
  void fail(const QString &reason);
  QString error() const { return error_; }

  const QStringList &lines() const { return lines_; }
  QByteArray bytes() const;

  // Writes the file atomically through files::Replacement: a link is
  // followed, link to link, to the file at the chain's end; the whole file is
  // written beside it, readable by its owner alone until it is complete,
  // flushed to the disk, given the replaced file's owner and permission bits
  // and renamed over it. So an existing file (read-only too) is replaced
  // whole wherever the folder can be written, and stays as it was on any
  // failure, with no temporary file left. Nothing is written when a line
  // could not be represented. The error names the cause, for a write that
  // stops part-way with how many bytes were written.
  WriteResult save(const QString &path) const;

private:
  QStringList lines_;
  QString key_;      // the last key header, as written
  QString treePath_; // its path in the tree
  ValueFilter keep_;
  QString error_;
};

// For tests: the calls through which save() writes the file's bytes, puts
// them on the disk and renames the file over the target, in the form of
// POSIX write(), fsync() and rename(); a null member is the call itself
// (files::setCallsForTests, which these replace).
struct SettingsFileCalls {
  ssize_t (*write)(int fd, const void *data, size_t size) = nullptr;
  int (*fsync)(int fd) = nullptr;
  int (*rename)(const char *from, const char *to) = nullptr;
};
void setSettingsFileCallsForTests(const SettingsFileCalls &calls);

// One Product's keys as a settings file holds them, filled by a writer from
// wherever its Product lives (the store, the wizard's pages), every table in
// the order that writer's file wants its rows.
struct ProductSettings {
  QString treePath; // the Product's key in the tree: <ProductKey> or Toolkit\<ProductKey>
  SettingsData creationDate;
  SettingsValues indexTable;
  SettingsValues matrix;
  SettingsValues topics;
  SettingsValues toolkitTopics; // an installed Product's topics added with the Toolkit
  SettingsValues options;
  SettingsValues smartFields;
};

// Where writers differ inside a Product's blocks.
struct ProductLayout {
  // After the topics: an empty line, then, when toolkitTopics has rows, the
  // empty Toolkit key, an empty line and the Toolkit\Topics block. Without
  // the slot nothing stands there and toolkitTopics is not written.
  bool toolkitTopicsSlot = false;
};

// Writes, each block after one empty line: the Product's key with its
// CreationDate, Dependencies (no values), Dependencies\IndexTable,
// Dependencies\Matrix, Topics, the Toolkit-topics slot when the layout has
// one, Options, SmartFields.
void writeProductBlocks(SettingsFileWriter &w, const ProductSettings &product, const ProductLayout &layout);

// A Product's stored options in the order the backup writes them: every
// option that is none of the 18 path options (exact letter case), in stored
// order, then the 18 path options in their fixed order, each with the stored
// value whose name matches it without letter case, or the empty text
// (written whether stored or not).
SettingsValues optionsWithPathsLast(const SettingsValues &stored);
