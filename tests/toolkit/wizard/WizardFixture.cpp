/*
 * Turns the whole machine-wide settings tree into one text, each key followed by its subkeys, so
 * that tests can compare the store before and after a save.
 */
#include "tests/toolkit/wizard/WizardFixture.h"

#include "platform/registry/Registry.h"

namespace {

void dumpKey(const QString &path, QString &out) {
  reg::Key key;
  if (reg::openKey(reg::Root::LocalMachine, path, key) != reg::Status::Ok)
    return;
  QList<reg::ValueEntry> values;
  reg::readAllValues(key, values);
  out += path + QLatin1Char('\n');
  for (const auto &v : values)
    out += path + QLatin1Char('|') + v.name + QLatin1Char('|') + QString::number(v.type) + QLatin1Char('|') +
           QString::fromUtf8(v.data) + QLatin1Char('\n');
  QStringList subkeys;
  QString name;
  for (uint32_t i = 0; reg::enumKey(key, i, name) == reg::Status::Ok; ++i)
    subkeys << name;
  // Subkey names are collected first, so this key can be closed before the recursion opens others.
  reg::closeKey(key);
  for (const QString &s : subkeys)
    dumpKey(path.isEmpty() ? s : path + QLatin1Char('\\') + s, out);
}

} // namespace

QString storeDump() {
  QString out;
  dumpKey(QString(), out);
  return out;
}
