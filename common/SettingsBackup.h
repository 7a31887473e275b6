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
// (optionsWithPathsLast()); three empty lines end the file.
//
// The three words (list, topics, toolkit) shape only where the settings are
// read; every key header carries today's names, so an earlier version's
// store is read with its own words and written under today's.

#include <QString>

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

  bool failed() const { return !error_.isEmpty(); }
  QString error() const { return error_; }

private:
  SettingsSource(SettingsArea area, const QString &app) : area_(area), app_(app) {}
  void fail(const QString &error) const;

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
// save() writes nothing.
SettingsFileWriter composeSettingsBackup(const SettingsSource &source, const BackupWords &words);

// True when a Toolkit product list is carried into a file: it has a row and
// its first row has a name.
bool toolkitListIsWritten(const SettingsTable &toolkitList);
