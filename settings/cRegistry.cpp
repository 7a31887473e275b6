/*
 * Reads, writes, lists and deletes registry keys and values for the root, path, value name and
 * type that the object currently holds, and registers file types on top of that. Each operation
 * checks the root, opens the key through a guard that closes it again, and turns a failing status
 * into a flag, a default or no effect. Reads go through convert, and writes through setValue,
 * which picks the stored type and bytes. The fields are shared state: a successful read replaces
 * the value type, and the file-type methods overwrite root, path, value name and type as they go.
 */
#include "settings/cRegistry.h"

#include "platform/registry/Registry.h"

namespace {

// Guards the casts to reg::Root. A new object has root 0, which fails here, so setClassKey must
// come before any operation that relies on the object's root.
bool validRoot(uint32_t k) {
  return k == cRegistry::HKEY_CLASSES_ROOT || k == cRegistry::HKEY_CURRENT_USER || k == cRegistry::HKEY_LOCAL_MACHINE;
}

// Opens the object's key; false when there is no root or no such key.
bool openExisting(uint32_t classKey, const QString &path, reg::Key &key) {
  return validRoot(classKey) && reg::openKey(static_cast<reg::Root>(classKey), path, key) == reg::Status::Ok;
}

bool openOrCreate(uint32_t classKey, const QString &path, reg::Key &key) {
  return validRoot(classKey) && reg::createKey(static_cast<reg::Root>(classKey), path, key) == reg::Status::Ok;
}

// Releases the key on every path out of an operation.
struct KeyGuard {
  // closeKey also runs when the open failed or was never tried, so it has to accept a key in its
  // initial state.
  reg::Key key;
  ~KeyGuard() { reg::closeKey(key); }
};

// Missing bytes count as zero and bytes past the fourth are ignored: 10 27 (hex) gives 0x2710, or
// 10000. The step through unsigned char keeps a byte such as FF from being sign-extended over the
// higher bytes.
int32_t littleEndian(const QByteArray &b) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && i < b.size(); ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(b[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

} // namespace

bool cRegistry::KeyExists() const {
  KeyGuard g;
  return openExisting(classKey_, sectionKey_, g.key);
}

bool cRegistry::CreateKey() {
  KeyGuard g;
  return openOrCreate(classKey_, sectionKey_, g.key);
}

bool cRegistry::DeleteKey() {
  return validRoot(classKey_) && reg::deleteKey(static_cast<reg::Root>(classKey_), sectionKey_) == reg::Status::Ok;
}

bool cRegistry::DeleteValue() {
  KeyGuard g;
  return openExisting(classKey_, sectionKey_, g.key) && reg::deleteValue(g.key, valueKey_) == reg::Status::Ok;
}

cRegistry::Value cRegistry::value() {
  if (!validRoot(classKey_))
    return default_;
  // Declared before the guard, so it is destroyed after it: the key is closed while the read scope
  // still stands.
  reg::ReadScope snapshot(static_cast<reg::Root>(classKey_));
  KeyGuard g;
  if (!openExisting(classKey_, sectionKey_, g.key))
    return default_;
  uint32_t type = 0;
  QByteArray data;
  if (reg::readValue(g.key, valueKey_, type, data) != reg::Status::Ok)
    return default_;
  // Set only once the read has succeeded, so a failed read keeps the earlier type. A later
  // setValue on this object follows the type found here; after reading a REG_MULTI_SZ it would
  // write nothing.
  valueType_ = type;
  return convert(type, data);
}

cRegistry::Value cRegistry::convert(uint32_t type, const QByteArray &data) {
  switch (type) {
  case REG_SZ:
  case REG_EXPAND_SZ:
  case REG_MULTI_SZ: {
    // The stored text less its terminator; a multi-string keeps the NULs
    // between its strings and the one at its end.
    QString text = data.isEmpty() ? QString() : QString::fromUtf8(data.constData(), data.size() - 1);
    // Only the expandable type is expanded, so a "%" in a REG_SZ text comes back as it was stored.
    return type == REG_EXPAND_SZ ? ExpandEnvStr(text) : text;
  }
  case REG_DWORD:
    return littleEndian(data);
  // The bytes 00 00 00 05 first read as 0x05000000, and the swap turns that into 5.
  case REG_DWORD_BIG_ENDIAN:
    return SwapEndian(littleEndian(data));
  default: {
    QByteArray bytes = data;
    bytes.append('\0'); // one element more than the value, the last one 0
    return bytes;
  }
  }
}

uint32_t cRegistry::textType(const QString &text) {
  // The search for the second "%" starts two places on, so "%%" and "100%" stay REG_SZ, while
  // "%A%" (positions 0 and 2) becomes REG_EXPAND_SZ.
  int first = text.indexOf(QLatin1Char('%'));
  if (first >= 0 && text.indexOf(QLatin1Char('%'), first + 2) >= 0)
    return REG_EXPAND_SZ;
  return REG_SZ;
}

bool cRegistry::asText(const Value &v, QString &text) {
  if (std::holds_alternative<std::monostate>(v))
    text.clear();
  else if (const auto *s = std::get_if<QString>(&v))
    text = *s;
  else if (const auto *n = std::get_if<int32_t>(&v))
    text = QString::number(*n);
  else
    return false;
  return true;
}

// The value is checked and converted before the key is opened, so one that does not fit the type
// leaves no newly created empty key behind.
void cRegistry::setValue(const Value &vValue) {
  QByteArray data;
  uint32_t type;
  switch (valueType_) {
  case REG_SZ:
  case REG_EXPAND_SZ: {
    QString text;
    if (!asText(vValue, text))
      return;
    // The text decides between the two types, whichever of them valueType_ names.
    type = textType(text);
    data = text.toUtf8();
    // convert drops the last byte of a stored text, so this terminator must be written.
    data.append('\0');
    break;
  }
  case REG_BINARY: {
    const auto *bytes = std::get_if<QByteArray>(&vValue);
    if (!bytes)
      return;
    type = REG_BINARY;
    data = *bytes;
    break;
  }
  // Both number types are stored as REG_DWORD, lowest byte first: 10000 becomes 10 27 00 00. A
  // text holding digits is not converted and writes nothing.
  case REG_DWORD:
  case REG_DWORD_BIG_ENDIAN: {
    const auto *n = std::get_if<int32_t>(&vValue);
    if (!n)
      return;
    type = REG_DWORD;
    auto u = static_cast<uint32_t>(*n);
    data.resize(4);
    for (int i = 0; i < 4; ++i)
      data[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
    break;
  }
  // Includes REG_NONE, the type of a new object, so a type must be set or read before the first
  // write.
  default:
    return;
  }
  KeyGuard g;
  if (!openOrCreate(classKey_, sectionKey_, g.key))
    return;
  reg::setValue(g.key, valueKey_, type, data);
}

// Returns true even when the key is missing or cannot be queried; callers have to look at the
// count. EnumerateSections, in contrast, returns false for a key it cannot open.
bool cRegistry::EnumerateValues(QStringList &sKeyNames, int32_t &iKeyCount) {
  iKeyCount = 0;
  sKeyNames.clear();
  KeyGuard g;
  if (!openExisting(classKey_, sectionKey_, g.key))
    return true;
  uint32_t longest = 0;
  if (reg::queryInfo(g.key, longest) != reg::Status::Ok)
    return true;
  QString name;
  // Any status other than Ok ends the list, and the names gathered up to then are kept.
  for (uint32_t pos = 0; reg::enumValue(g.key, pos, name) == reg::Status::Ok; ++pos) {
    sKeyNames.append(name);
    ++iKeyCount;
  }
  return true;
}

bool cRegistry::EnumerateSections(QStringList &sSect, int32_t &iSectCount) {
  iSectCount = 0;
  sSect.clear();
  KeyGuard g;
  if (!openExisting(classKey_, sectionKey_, g.key))
    return false;
  QString name;
  for (uint32_t pos = 0; reg::enumKey(g.key, pos, name) == reg::Status::Ok; ++pos) {
    sSect.append(name);
    ++iSectCount;
  }
  return true;
}

// 0x01020304 becomes 0x04030201. The work is done unsigned so that the right shifts bring in
// zeros, not copies of the sign bit.
int32_t cRegistry::SwapEndian(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  return static_cast<int32_t>(((u & 0xFFu) << 24) | ((u & 0xFF00u) << 8) | ((u >> 8) & 0xFF00u) | (u >> 24));
}

QString cRegistry::ExpandEnvStr(const QString &text) { return reg::expandEnvironment(text); }

// Writes the text twice, under HKEY_CLASSES_ROOT and under SOFTWARE\Classes of the local machine,
// with the value name and type already set. The path is put back afterwards, while the root stays
// HKEY_LOCAL_MACHINE; each call sets its own root first.
void cRegistry::SetClassesValue(const QString &text) {
  classKey_ = HKEY_CLASSES_ROOT;
  setValue(text);
  const QString remembered = sectionKey_;
  classKey_ = HKEY_LOCAL_MACHINE;
  sectionKey_ = QStringLiteral("SOFTWARE\\Classes\\") + remembered;
  setValue(text);
  sectionKey_ = remembered;
}

void cRegistry::CreateEXEAssociation(const QString &sExePath, const QString &sClassName,
                                     const QString &sClassDescription, const QString &sAssociation,
                                     const QString &sOpenMenuText, bool bSupportPrint, const QString &sPrintMenuText,
                                     bool bSupportNew, const QString &sNewMenuText, bool bSupportInstall,
                                     const QString &sInstallMenuText, int32_t lDefaultIconIndex) {
  QString exe = sExePath.trimmed();
  if (!exe.startsWith(QLatin1Char('"')))
    exe.prepend(QLatin1Char('"'));
  // The size test is for an empty path: after the prepend it is a single quote mark, which also
  // ends with one, and still needs its partner.
  if (exe.size() < 2 || !exe.endsWith(QLatin1Char('"')))
    exe.append(QLatin1Char('"'));
  const QString arg = QStringLiteral("\"%1\"");
  auto menu = [](const QString &given, const QString &fallback) { return given.isEmpty() ? fallback : given; };
  auto put = [this](const QString &path, const QString &text) {
    sectionKey_ = path;
    SetClassesValue(text);
  };

  valueType_ = REG_SZ;
  // The empty name addresses a key's default value, which is where the shell looks for class
  // names, menu texts and commands.
  valueKey_.clear();
  put(QStringLiteral(".") + sAssociation, sClassName);
  put(sClassName, sClassDescription);
  put(sClassName + QStringLiteral("\\shell\\open"), menu(sOpenMenuText, QStringLiteral("&Open")));
  // Filling %1 with "%1" leaves the placeholder in the command, as in "C:\App\app.exe" "%1", for
  // the shell to replace with the opened file.
  put(sClassName + QStringLiteral("\\shell\\open\\command"), exe + QStringLiteral(" ") + arg.arg(QStringLiteral("%1")));
  if (bSupportPrint) {
    put(sClassName + QStringLiteral("\\shell\\print"), menu(sPrintMenuText, QStringLiteral("&Print")));
    put(sClassName + QStringLiteral("\\shell\\print\\command"), exe + QStringLiteral(" /p \"%1\""));
  }
  if (bSupportInstall) {
    put(sClassName + QStringLiteral("\\shell\\add"), menu(sInstallMenuText, QStringLiteral("&Install ") + sAssociation));
    put(sClassName + QStringLiteral("\\shell\\add\\command"), exe + QStringLiteral(" /a \"%1\""));
  }
  if (bSupportNew) {
    put(sClassName + QStringLiteral("\\shell\\new"), menu(sNewMenuText, QStringLiteral("&New")));
    put(sClassName + QStringLiteral("\\shell\\new\\command"), exe + QStringLiteral(" /n \"%1\""));
  }
  // Index 0 is a real icon and gets written; only negative values, such as the default -1, leave
  // the key out.
  if (lDefaultIconIndex > -1)
    put(sClassName + QStringLiteral("\\DefaultIcon"), exe + QStringLiteral(",") + QString::number(lDefaultIconIndex));
}

void cRegistry::CreateAdditionalEXEAssociations(const QString &sClassName, const std::vector<Value> &vItems) {
  // An incomplete last triple rejects the whole list before anything is written.
  if (vItems.empty() || vItems.size() % 3 != 0)
    return;
  sectionKey_ = sClassName;
  if (!KeyExists())
    return;
  valueType_ = REG_SZ;
  valueKey_.clear();
  for (size_t i = 0; i + 2 < vItems.size(); i += 3) {
    // A byte array in any of the three places skips that triple alone. Commands are written as
    // given, without the quoting that CreateEXEAssociation adds, so the caller supplies the full
    // command line.
    QString verb, menuText, command;
    if (!asText(vItems[i], verb) || !asText(vItems[i + 1], menuText) || !asText(vItems[i + 2], command))
      continue;
    const QString base = sClassName + QStringLiteral("\\shell\\") + verb;
    sectionKey_ = base;
    SetClassesValue(menuText);
    sectionKey_ = base + QStringLiteral("\\command");
    SetClassesValue(command);
  }
}
