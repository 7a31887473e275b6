#pragma once
// The backup of every Product of the settings tree into one settings file,
// shared by the main program's Backup, its carry-over of earlier versions'
// settings and the update tool's Backup, so that all of them write the same
// bytes for the same tree.
//
// Layout: the installed product list (its header always), the Toolkit product
// list (only when its first row has a name), then every listed Product,
// installed ones first, in list order (a key listed twice is written twice;
// a key that isUsableProductKey() refuses is left out, its list row kept):
// writeProductBlocks() with the Toolkit-topics slot for installed Products
// only, and the options with the 18 path options last
// (optionsWithPathsLast()); three empty lines end the file. A Product left
// out for its key is never left out unsaid: the backup names it.
//
// Every value is written with its stored type (SettingsData): a plain text
// as a quoted text, an expandable one unexpanded as hex(2):, binary data as
// hex:, so that loading the file gives back the same types and bytes.
//
// The three words (list, topics, toolkit) shape only where the settings are
// read; every key header carries today's names, so an earlier version's
// store is read with its own words and written under today's.

#include <QList>
#include <QStringList>
#include <QString>

#include <functional>

#include "common/SettingsFile.h"
#include "settings/Settings.h"

// Where a backup reads: the machine-wide tree or the per-user area, under one
// app word. A read that fails in the store (as opposed to a missing key or
// value) reads as empty and is remembered: the first such failure is error().
class SettingsSource {
public:
  static SettingsSource machine(const QString &app) { return SettingsSource(SettingsArea::Machine, app); }
  static SettingsSource perUser(const QString &app) { return SettingsSource(SettingsArea::User, app); }

  // Checks the whole store once; false, with error() set, when it cannot be read.
  bool readable() const;
  QString value(const QString &section, const QString &name) const;
  SettingsTable rows(const QString &section) const;
  // The same reads with each value's stored type and data (a missing value
  // is the empty text). The per-user area keeps a value with the empty name
  // as a row, the machine-wide tree leaves it out, as rows() does.
  SettingsData data(const QString &section, const QString &name) const;
  SettingsValues values(const QString &section) const;

  bool failed() const { return !error_.isEmpty(); }
  QString error() const { return error_; }

private:
  SettingsSource(SettingsArea area, const QString &app) : area_(area), app_(app) {}
  void fail(const QString &error) const;
  void failRead(const QString &section) const;
  QString keyPath(const QString &section) const;

  SettingsArea area_;
  QString app_;
  mutable QString error_;
};

struct BackupWords {
  QString list;    // section of the installed list; behind `toolkit`, of the Toolkit's
  QString topics;  // last component of every topic key
  QString toolkit; // first component of the Toolkit's list and Products
};

// The lines of a backup of every Product that `source` holds. When the store
// cannot be read the writer is failed with the source's error, so that its
// save() writes nothing. Each listed Product whose blocks are left out for
// its key is named in `leftOut` (describeListedProduct()).
SettingsFileWriter composeSettingsBackup(const SettingsSource &source, const BackupWords &words,
                                         QStringList *leftOut = nullptr);

// What the user is told of the Products a backup left out: empty when there
// are none.
QString leftOutOfBackup(const QStringList &leftOut);

// The same in steps, for a writer that leaves some Products out (the
// carry-over of earlier settings writes only the Products it can carry whole).

// One Product of a product list, however often the list names it (keys
// compare without letter case, as the store compares them).
struct ListedProduct {
  QString key;           // its ProductKey, as its first row gives it
  bool installed = true; // in the installed list, else in the Toolkit's
  QString readPath;      // where its keys are read: <key> or <toolkit word>\<key>
  SettingsValues rows;   // the rows of its list that name it, in list order
};

// Both product lists of a source, row by row, and the Products they name,
// each once.
struct BackupLists {
  struct Row {
    SettingsValue value;
    int product = -1; // its index in `products`
  };
  QList<Row> installed;
  QList<Row> toolkit; // empty when the Toolkit list is not carried into a file
  QList<ListedProduct> products; // installed first, each where its first row stands
};
BackupLists readBackupLists(const SettingsSource &source, const BackupWords &words);

// A listed Product's keys as a backup writes them (read only for a usable key).
ProductSettings readListedProduct(const SettingsSource &source, const BackupWords &words,
                                  const ListedProduct &product);

// Why a listed Product cannot go whole into a settings file: the key rule's
// sentence, or the writer's sentence about a list row or value that no line
// can hold. Empty when it can.
QString unwritableProduct(const ListedProduct &product, const ProductSettings &settings);

// A listed Product and why it was not written, as one line:
// "Coffee and Tea" (product key "Coffee/Tea"): <problem>
QString describeListedProduct(const ListedProduct &product, const QString &problem);

// The lines of the lists' Products: the list rows and blocks of every Product
// `include` accepts (all of them when it is empty); settings[i] holds the keys
// of products[i]. A Product left out has neither rows nor blocks. With
// `keep`, only the values it accepts get a line
// (SettingsFileWriter::keepValuesWhere).
SettingsFileWriter writeSettingsBackup(const BackupLists &lists, const QList<ProductSettings> &settings,
                                       const std::function<bool(int product)> &include = {},
                                       const SettingsFileWriter::ValueFilter &keep = {});
