#pragma once
// Helpers of the wizard tests: a fresh settings store, and the contents of a
// key as rows in enumeration order.
#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>
#include <utility>

#include "settings/Settings.h"
#include "settings/SettingsTree.h"
#include "tests/support/TempRegistry.h"

inline SettingsTable rows(std::initializer_list<std::pair<const char *, const char *>> list) {
  SettingsTable t;
  for (const auto &p : list)
    t.append({QString::fromUtf8(p.first), QString::fromUtf8(p.second)});
  return t;
}

inline SettingsTable keyRows(const QString &section) { return GetAllMachineSettings(tree::kApp, section); }

inline void put(const QString &section, const QString &name, const QString &text) {
  SaveMachineSetting(tree::kApp, section, name, text);
}

inline void putRows(const QString &section, const SettingsTable &table) {
  for (const auto &row : table)
    put(section, row.first, row.second);
}

// Every key and value of the machine-wide settings tree, in enumeration
// order, as one text: "key|name|type|data" lines.
QString storeDump();

// The values of a key as stored, in enumeration order, as "name=text" lines
// with "(expandable)" after an expandable text.
inline QStringList storedLines(const QString &section) {
  QStringList out;
  for (const auto &[name, stored] : GetAllStoredMachineSettings(tree::kApp, section))
    out << name + QLatin1Char('=') + stored.text + (stored.expandable ? QStringLiteral("(expandable)") : QString());
  return out;
}

class WizardTest : public ::testing::Test {
protected:
  TempRegistry store;
};
