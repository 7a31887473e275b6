// The demo installation's settings, as `make run` loads them.
#include <QFile>
#include <gtest/gtest.h>

#include "common/ProductLists.h"
#include "main/shell/ProductLoader.h"
#include "platform/registry/Import.h"
#include "tests/support/HomeAs.h"
#include "tests/support/TempRegistry.h"

// The demo's manuals go to the Documents folder of whoever runs Tovu, not of
// whoever built it, from one installation of its settings.
TEST(DemoSettings, ManualsGoToTheRunningUsersDocuments) {
  const QString demo = QStringLiteral(TOVU_BIN_DIR "/../demo/demo.gvs");
  ASSERT_TRUE(QFile::exists(demo)) << "the demo settings are made by the build";
  TempRegistry store;
  const reg::ImportResult imported = reg::importSettingsFile(demo);
  ASSERT_TRUE(imported.ok) << imported.error.toStdString();

  for (const char *home : {"/home/first", "/srv/users/second user"}) {
    SCOPED_TRACE(home);
    const HomeAs user(home);
    const ProductLists lists = ReadProductLists();
    const QString documents = QString::fromUtf8(home) + QStringLiteral("/Documents/");
    EXPECT_EQ(loader::readProduct(lists, 0).outputDocument,
              documents + QStringLiteral("Brewmaster 3000 Operator Manual.doc"));
    EXPECT_EQ(loader::readProduct(lists, 1).outputDocument, documents + QStringLiteral("Brewmaster Quick Start Card.doc"));
  }
}
