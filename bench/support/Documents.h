#pragma once
// What the office benchmarks share: the documents they build their fixtures
// from (a flat OpenDocument text, written and then saved by the office in the
// kind a benchmark needs), and the end of the office they started.
#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>

#include "platform/word/Word.h"

namespace bench {

// A SmartField token.
inline QString smartField(int i) { return QStringLiteral("<!Field%1!>").arg(i); }

// A flat OpenDocument text of `body`, with `header` as its page header
// (none when empty).
inline QByteArray fodt(const QString &body, const QString &header = QString()) {
  return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                        "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
                        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                        "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
                        "<office:master-styles><style:master-page style:name=\"Standard\">%2</style:master-page>"
                        "</office:master-styles><office:body><office:text>%1</office:text></office:body>"
                        "</office:document>\n")
      .arg(body, header.isEmpty() ? QString()
                                  : QStringLiteral("<style:header><text:p>%1</text:p></style:header>").arg(header))
      .toUtf8();
}

// A place (bookmark) named `name`, as flat OpenDocument text.
inline QString place(const QString &name) { return QStringLiteral("<text:bookmark text:name=\"%1\"/>").arg(name); }

// Writes `text` as dir/name.fodt and has the office save it as dir/name.ext.
inline QString convert(word::Application &app, const QString &dir, const QString &name, const QByteArray &text,
                       const QString &ext) {
  const QString src = dir + QLatin1Char('/') + name + QStringLiteral(".fodt");
  const QString dst = dir + QLatin1Char('/') + name + QLatin1Char('.') + ext;
  QFile f(src);
  if (!f.open(QIODevice::WriteOnly))
    throw word::Error(QStringLiteral("cannot write ") + src);
  f.write(text);
  f.close();
  auto doc = app.documents().open(src, true);
  doc->saveAs(dst);
  doc->close();
  return dst;
}

// Quits the office of `app` however a benchmark's run ends.
struct QuitAtExit {
  std::unique_ptr<word::Application> &app;
  const char *program;
  ~QuitAtExit() {
    try {
      if (app && app->isConnected())
        app->quit();
    } catch (const word::Error &e) {
      std::fprintf(stderr, "%s: %s\n", program, qPrintable(e.message()));
    }
  }
};

} // namespace bench
