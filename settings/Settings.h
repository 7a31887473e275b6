#pragma once
// The settings procedures: the whole settings interface of the programs.
//
// The machine-wide procedures address HKEY_LOCAL_MACHINE\Software\<app>\<section>,
// the per-user ones HKEY_CURRENT_USER\Software\<UserSettingsStore>\<app>\<section>.
// None of them fails towards its caller: a missing key, value or empty value
// reads as the default, and a write or delete that the store refuses has no
// effect.

#include <QList>
#include <QPair>
#include <QString>

#include "platform/registry/Registry.h"

// The name of the per-user settings area below HKEY_CURRENT_USER\Software,
// where earlier versions kept their settings, one key per application name.
inline const QString kUserSettingsStore = QStringLiteral("Program Settings");

// Rows of (value name, data) in the key's enumeration order. An empty table
// stands for "no rows" (the key is missing or holds no value that counts).
using SettingsTable = QList<QPair<QString, QString>>;

// A text is stored as an expandable text when it holds a "%" and another "%"
// at least two places after it, and read back expanded; an identifier of the
// tree (tree::holdsPlainText: ProductKeys in the product lists, SmartField
// tokens, section and cover page names) is stored and read as plain text
// whatever it holds.
QString GetMachineSetting(const QString &app, const QString &section, const QString &name, const QString &defaultText);
SettingsTable GetAllMachineSettings(const QString &app, const QString &section);
void SaveMachineSetting(const QString &app, const QString &section, const QString &name, const QString &text);
void DeleteMachineSetting(const QString &app, const QString &section, const QString &name);

QString GetUserSetting(const QString &app, const QString &section, const QString &name, const QString &defaultText);
SettingsTable GetAllUserSettings(const QString &app, const QString &section);
void DeleteUserSetting(const QString &app, const QString &section, const QString &name);

// A machine-wide value as it is stored: its text before any expansion of
// environment references, and whether it is stored as an expandable text.
// Edit pages show and write back what is stored, so that a path kept as
// "%USERPROFILE%\\Manuals" stays so.
struct StoredSetting {
  bool exists = false;
  QString text;
  bool expandable = false;
};
StoredSetting GetStoredMachineSetting(const QString &app, const QString &section, const QString &name);
// Every value of a key as stored, in enumeration order (an empty list for a
// missing key or one without values); values with an empty name are left out.
using StoredSettingsTable = QList<QPair<QString, StoredSetting>>;
StoredSettingsTable GetAllStoredMachineSettings(const QString &app, const QString &section);
// Writes `text`: when it is the text `stored` holds, with the stored value's
// type; otherwise as SaveMachineSetting writes any text.
void SaveStoredMachineSetting(const QString &app, const QString &section, const QString &name, const QString &text,
                              const StoredSetting &stored);

// Checked reads, for the writers of settings files, which must not take a
// store they cannot read for an empty one. They read as GetMachineSetting
// (with the empty text as default) and GetAllMachineSettings, or their
// per-user counterparts, but a read that fails in the store, as opposed to a
// missing key or value, returns false with `error`, a sentence naming the
// store and the cause. SettingsStoreReadable checks the whole store once,
// before a writer starts; it creates nothing.
enum class SettingsArea { Machine, User };

// The root and the key of a settings call: Software\<app>\<section> below
// HKEY_LOCAL_MACHINE for the machine-wide tree,
// Software\<UserSettingsStore>\<app>\<section> below HKEY_CURRENT_USER per
// user; an empty section names the key of <app> itself.
reg::Root SettingsRoot(SettingsArea area);
QString SettingsKeyPath(SettingsArea area, const QString &app, const QString &section);
// Whether the machine-wide key of app and section exists.
bool MachineKeyExists(const QString &app, const QString &section);
bool SettingsStoreReadable(SettingsArea area, QString &error);
bool ReadSetting(SettingsArea area, const QString &app, const QString &section, const QString &name, QString &text,
                 QString &error);
bool ReadAllSettings(SettingsArea area, const QString &app, const QString &section, SettingsTable &table,
                     QString &error);

// The title of the message that tells a store's problem (reg::storeProblem)
// with `status`: busy, not accessible to this user (or out of its reach), on
// a full disk, or damaged.
QString StoreProblemTitle(reg::Status status);

// Groups the machine-wide writes made while it lives into one transaction:
// they are stored together by commit(), or not at all.
class MachineSettingsBatch {
public:
  MachineSettingsBatch() : batch_(reg::Root::LocalMachine) {}
  // False when the transaction could not be started: writes made meanwhile
  // would each be stored on their own.
  bool ok() const { return batch_.ok(); }
  bool commit() { return batch_.commit(); }

private:
  reg::Batch batch_;
};
