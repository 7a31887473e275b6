#pragma once
// Points the settings store at a fresh, empty folder for the life of a test,
// and restores the previous folder afterwards.
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

#include "platform/registry/Registry.h"

class TempRegistry {
public:
  TempRegistry() : old_(qgetenv("TOVU_REGISTRY")), hadOld_(qEnvironmentVariableIsSet("TOVU_REGISTRY")) {
    qputenv("TOVU_REGISTRY", dir_.path().toLocal8Bit());
    reg::resetConnections();
  }
  ~TempRegistry() {
    reg::resetConnections();
    if (hadOld_)
      qputenv("TOVU_REGISTRY", old_);
    else
      qunsetenv("TOVU_REGISTRY");
  }
  QString path() const { return dir_.path(); }

private:
  QTemporaryDir dir_;
  QByteArray old_;
  bool hadOld_;
};
