#pragma once
// A document protected by a password, as the office writes one: the test
// connects to an office of its own on its pipe and has it store a document
// with the password among the store properties.
#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QString>

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <stdexcept>
#include <vector>

#include "platform/word/Word.h"
#include "tests/support/EndsWithParent.h"

namespace protectedDocument {

inline rtl::OUString ou(const QString &s) {
  return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size());
}

inline rtl::OUString url(const QString &path) {
  rtl::OUString out;
  osl::FileBase::getFileURLFromSystemPath(ou(path), out);
  return out;
}

inline css::beans::PropertyValue prop(const char *name, const css::uno::Any &value) {
  css::beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

// This program's side of the office's runtime, set up once: the same
// runtime as the office layer's.
inline css::uno::Reference<css::uno::XComponentContext> localRuntime() {
  static const css::uno::Reference<css::uno::XComponentContext> local = [] {
    const QString program = QFileInfo(word::OfficeOptions::findProgram()).canonicalFilePath();
    rtl::Bootstrap::set("URE_BOOTSTRAP", ou(QStringLiteral("vnd.sun.star.pathname:") +
                                            QFileInfo(program).absolutePath() + QStringLiteral("/fundamentalrc")));
    std::signal(SIGPIPE, SIG_IGN); // an office that went is an error, not the end of this program
    return cppu::defaultBootstrap_InitialComponentContext();
  }();
  return local;
}

// The office listening on `pipe`, reached on a connection of its own.
inline css::uno::Reference<css::frame::XDesktop2> desktopOn(const QString &pipe) {
  const css::uno::Reference<css::uno::XComponentContext> local = localRuntime();
  const css::uno::Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
  const css::uno::Reference<css::uno::XComponentContext> remote(
      resolver->resolve(ou(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe))),
      css::uno::UNO_QUERY_THROW);
  return css::frame::Desktop::create(remote);
}

// Has the office of `desktop` write the document `source` to `target` with
// the export filter `filter` ("MS Word 97", "MS Word 2007 XML"), protected
// by `password` (none when it is empty).
inline void saveOrThrow(const css::uno::Reference<css::frame::XDesktop2> &desktop, const QString &source,
                        const QString &target, const char *filter, const QString &password) {
  using css::uno::Any;
  using css::uno::Reference;
  using css::uno::UNO_QUERY_THROW;
  const css::beans::PropertyValue load[] = {prop("Hidden", Any(true))};
  const Reference<css::lang::XComponent> doc =
      desktop->loadComponentFromURL(url(source), "_blank", 0, css::uno::Sequence<css::beans::PropertyValue>(load, 1));
  // The Word 97 export takes the password as it is; the Word 2007 one as
  // the encryption data the office's own save dialog makes of it.
  css::beans::NamedValue encryption[] = {{"OOXPassword", Any(ou(password))},
                                         {"CryptoType", Any(rtl::OUString("Standard"))}};
  const bool ooxml = rtl::OUString::createFromAscii(filter).indexOf("2007") >= 0;
  const css::beans::PropertyValue store[] = {
      prop("FilterName", Any(rtl::OUString::createFromAscii(filter))),
      ooxml ? prop("EncryptionData", Any(css::uno::Sequence<css::beans::NamedValue>(encryption, 2)))
            : prop("Password", Any(ou(password)))};
  Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)
      ->storeToURL(url(target), css::uno::Sequence<css::beans::PropertyValue>(store, password.isEmpty() ? 1 : 2));
  Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
}

// A document for the office to write: `source` stored as `target` with
// `filter`, under `password` when one is given.
struct Wanted {
  QString source, target;
  const char *filter;
  QString password;
};

// Has an office of its own (on a pipe and in a profile of its own beside
// those of `options`, ended afterwards) write the documents, all on its one
// connection: the office is started here, not
// through the office layer, so that this program holds no second connection
// to it (an office has been seen to drop a call on one connection of a
// program while it closes another of the same program).
inline void saveAll(const word::OfficeOptions &options, const std::vector<Wanted> &files) {
  const QString pipe = options.pipeName + QStringLiteral("-writer");
  QTemporaryDir profile;
  QProcess office;
  // In a group of its own, so that it ends whole, and with nothing of this
  // program's output, which a test runner waits to see closed.
  office.setStandardOutputFile(QProcess::nullDevice());
  office.setStandardErrorFile(QProcess::nullDevice());
  office.setChildProcessModifier([parent = ::getpid()] {
    ::setsid();
    endWithParent(parent);
  });
  office.start(word::OfficeOptions::findProgram(),
               {QStringLiteral("-env:UserInstallation=%1").arg(QUrl::fromLocalFile(profile.path()).toString()),
                QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nologo"),
                QStringLiteral("--nodefault"), QStringLiteral("--accept=pipe,name=%1;urp;").arg(pipe)});
  bool terminated = false;
  const auto end = qScopeGuard([&] {
    const pid_t group = static_cast<pid_t>(office.processId());
    if (terminated)
      office.waitForFinished(30000);
    if (group > 0)
      ::kill(-group, SIGKILL);
    office.waitForFinished();
  });
  css::uno::Reference<css::frame::XDesktop2> desktop;
  QElapsedTimer waited;
  waited.start();
  while (!desktop.is()) {
    try {
      desktop = desktopOn(pipe);
    } catch (const css::uno::Exception &e) {
      if (waited.elapsed() > 120000 || office.state() == QProcess::NotRunning)
        throw std::runtime_error(std::string("the office that writes test documents could not be reached: ") +
                                 rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
      QThread::msleep(500);
    }
  }
  QString writing;
  try {
    for (const Wanted &f : files) {
      writing = f.target;
      saveOrThrow(desktop, f.source, f.target, f.filter, f.password);
    }
    terminated = desktop->terminate();
    desktop.clear();
  } catch (const css::uno::Exception &e) {
    throw std::runtime_error("the office could not write " + writing.toStdString() + ": " +
                             rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
  }
}

} // namespace protectedDocument
