#pragma once
// A document protected by a password, as the office writes one: the test
// connects to an office of its own on its pipe and has it store a document
// with the password among the store properties.
#include <cstdio>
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
#include <rtl/ustring.hxx>

#include <stdexcept>
#include <vector>

#include "platform/word/Word.h"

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

// Has the office listening on `pipe` write the document `source` to `target`
// with the export filter `filter` ("MS Word 97", "MS Word 2007 XML"),
// protected by `password` (none when it is empty). The office layer must have been used in this
// process first (it sets the runtime up).
inline void saveOrThrow(const QString &pipe, const QString &source, const QString &target, const char *filter,
                        const QString &password) {
  using css::uno::Any;
  using css::uno::Reference;
  using css::uno::UNO_QUERY_THROW;
  static const Reference<css::uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
  const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
  const Reference<css::uno::XComponentContext> remote(
      resolver->resolve(ou(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(pipe))),
      UNO_QUERY_THROW);
  const Reference<css::frame::XDesktop2> desktop = css::frame::Desktop::create(remote);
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

// The same; an error of the office as a std::runtime_error.
inline void save(const QString &pipe, const QString &source, const QString &target, const char *filter,
                 const QString &password) {
  try {
    saveOrThrow(pipe, source, target, filter, password);
  } catch (const css::uno::Exception &e) {
    throw std::runtime_error("the office could not write " + target.toStdString() + ": " +
                             rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
  }
}

// A document for the office to write: `source` stored as `target` with
// `filter`, under `password` when one is given.
struct Wanted {
  QString source, target;
  const char *filter;
  QString password;
};

// Has an office of its own (started from `options`, ended afterwards) write
// the documents. An office that closes under it, as one now and then does
// while many start at once on a loaded machine, is started once more.
inline void saveAll(const word::OfficeOptions &options, const std::vector<Wanted> &files) {
  for (int attempt = 1;; ++attempt) {
    auto app = word::Application::attachOrStart(options);
    const auto end = [&] {
      try {
        if (app->isConnected())
          app->quit();
      } catch (const std::exception &) {
      }
    };
    try {
      for (const Wanted &f : files)
        save(app->pipeName(), f.source, f.target, f.filter, f.password);
      end();
      return;
    } catch (const std::runtime_error &e) {
      end();
      if (attempt == 2)
        throw;
      std::fprintf(stderr, "Writing the protected test documents failed once; trying again. The error: %s\n", e.what());
    }
  }
}

} // namespace protectedDocument
