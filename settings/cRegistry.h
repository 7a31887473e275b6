#pragma once
// cRegistry: the one class through which the programs touch the registry.
//
// An object holds a root, a key path, a value name, a value type and a
// fallback result. Every operation opens the key it needs and releases it
// before returning, and none raises towards its caller: flag results report
// success, a read that cannot read its value gives Default().

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <variant>
#include <vector>

class cRegistry {
public:
  // The roots.
  enum ERegistryClassConstants : uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
  };

  // Value types.
  enum ERegistryValueTypes : uint32_t {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_DWORD_BIG_ENDIAN = 5,
    REG_LINK = 6,
    REG_MULTI_SZ = 7,
  };

  // A read's result, or a value to write: nothing, a text, a 32-bit signed
  // whole number or a byte array.
  using Value = std::variant<std::monostate, QString, int32_t, QByteArray>;

  // Key existence, creation and deletion.
  bool KeyExists() const;
  bool CreateKey();
  bool DeleteKey();
  bool DeleteValue();

  // Reads ValueKey(), converted by its stored type; Default() when it cannot
  // be read. A successful read sets ValueType() to the type found.
  Value value();
  // Writes ValueKey() as ValueType() says; a value that does not fit the type,
  // or a key that cannot be created, writes nothing.
  void setValue(const Value &vValue);

  // Names of the key's values (or direct subkeys) in enumeration order. The
  // list holds the names at positions 0 to count - 1; its previous contents
  // are discarded first.
  bool EnumerateValues(QStringList &sKeyNames, int32_t &iKeyCount);
  bool EnumerateSections(QStringList &sSect, int32_t &iSectCount);

  // File-type registration.
  void CreateEXEAssociation(const QString &sExePath, const QString &sClassName, const QString &sClassDescription,
                            const QString &sAssociation, const QString &sOpenMenuText = QString(),
                            bool bSupportPrint = false, const QString &sPrintMenuText = QString(),
                            bool bSupportNew = false, const QString &sNewMenuText = QString(),
                            bool bSupportInstall = false, const QString &sInstallMenuText = QString(),
                            int32_t lDefaultIconIndex = -1);
  // vItems: a flat list of triples (verb key name, menu text, command line).
  void CreateAdditionalEXEAssociations(const QString &sClassName, const std::vector<Value> &vItems);

  // Fields.
  uint32_t ValueType() const { return valueType_; }
  void setValueType(uint32_t eValueType) { valueType_ = eValueType; }
  uint32_t ClassKey() const { return classKey_; }
  void setClassKey(uint32_t eKey) { classKey_ = eKey; }
  QString SectionKey() const { return sectionKey_; }
  void setSectionKey(const QString &sSectionKey) { sectionKey_ = sSectionKey; }
  QString ValueKey() const { return valueKey_; }
  void setValueKey(const QString &sValueKey) { valueKey_ = sValueKey; }
  Value Default() const { return default_; }
  void setDefault(const Value &vDefault) { default_ = vDefault; }

  // A stored value converted as a read converts it (see value()).
  static Value convert(uint32_t type, const QByteArray &data);

  // The stored type a text is written with: REG_EXPAND_SZ when it holds a "%"
  // and another "%" at least two places after it, else REG_SZ.
  static uint32_t textType(const QString &text);

  // A value taken as text: nothing is the empty text, a number its decimal
  // text, a text itself; a byte array gives nothing (false).
  static bool asText(const Value &v, QString &text);

private:
  void SetClassesValue(const QString &text);
  static int32_t SwapEndian(int32_t v);
  static QString ExpandEnvStr(const QString &text);

  uint32_t classKey_ = 0;
  QString sectionKey_;
  QString valueKey_;
  Value default_;
  uint32_t valueType_ = 0;
};
