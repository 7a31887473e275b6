#pragma once
// Comparison with a golden file of tests/toolkit/save/data. On a difference
// the actual bytes are left beside the test program as <name>.actual, to be
// read (and, once checked, copied over the golden file).
#include <QDir>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include "tests/support/Files.h"

namespace fixture {

inline QByteArray golden(const char *name) {
  return readFile(QStringLiteral(TOVU_SOURCE_DIR "/tests/toolkit/save/data/") + QLatin1String(name));
}

inline void expectGolden(const char *name, const QByteArray &actual) {
  const QByteArray expected = golden(name);
  if (expected == actual)
    return;
  const QString out = QDir::current().filePath(QLatin1String(name) + QStringLiteral(".actual"));
  QFile f(out);
  if (f.open(QIODevice::WriteOnly))
    f.write(actual);
  ADD_FAILURE() << name << " differs from its golden file; the actual bytes are in " << out.toStdString();
}

} // namespace fixture
