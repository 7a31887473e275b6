// A manual of topics of mixed kinds (Word 2007, RTF and OpenDocument, each
// with a footnote, a comment and a header), compiled through the
// word-processor layer as the compiler does: template, each topic followed
// by a next-page section break at its "End", five SmartFields replaced, the
// manual saved as a Word document. Prints the time per topic of a first
// Build (nothing of these topics known yet) and of a repeated one, each with
// the office already running, and of a first Build on an office that has
// yet to start.
// Goal: a repeated Build costs no more per topic than the first.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/Documents.h"
#include "platform/word/Word.h"

namespace {

using bench::convert;
using bench::fodt;
using bench::place;
using bench::smartField;

constexpr int kSmartFields = 5;
constexpr int kTopicsPerKind = 10;

struct Fixture {
  QString templ;
  std::vector<QString> topics;
};

Fixture makeFixture(word::Application &app, const QString &dir) {
  Fixture f;
  f.templ = convert(app, dir, QStringLiteral("template"),
                    fodt(QStringLiteral("<text:p>%1</text:p>").arg(place("End")), smartField(0).toHtmlEscaped()),
                    QStringLiteral("dot"));
  const QString kinds[] = {QStringLiteral("docx"), QStringLiteral("rtf"), QStringLiteral("odt")};
  for (int t = 0; t < 3 * kTopicsPerKind; ++t) {
    QString body =
        QStringLiteral("<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Topic %1</text:h>").arg(t);
    for (int p = 0; p < 8; ++p)
      body += QStringLiteral("<text:p>Paragraph %1 of topic %2 mentions %3 and %4 in passing, as topics do.%5</text:p>")
                  .arg(p)
                  .arg(t)
                  .arg(smartField(p % kSmartFields).toHtmlEscaped(), smartField((p + 2) % kSmartFields).toHtmlEscaped(),
                       p == 3 ? QStringLiteral("<text:note text:id=\"n%1\" text:note-class=\"footnote\">"
                                               "<text:note-citation>1</text:note-citation><text:note-body><text:p>A "
                                               "note of topic %1.</text:p></text:note-body></text:note>")
                                    .arg(t)
                              : QString());
    body += QStringLiteral("<text:p>A comment<office:annotation><dc:creator>Reviewer</dc:creator><text:p>Check %1 "
                           "here.</text:p></office:annotation> on topic %2.</text:p>")
                .arg(smartField(1).toHtmlEscaped())
                .arg(t);
    body += QStringLiteral("<text:p>End of topic %1%2</text:p>").arg(t).arg(place("End"));
    f.topics.push_back(convert(app, dir, QStringLiteral("topic%1").arg(t),
                               fodt(body, QStringLiteral("Topic %1 header").arg(t)), kinds[t % 3]));
  }
  return f;
}

void compile(word::Application &app, const Fixture &f, const QString &out) {
  auto doc = app.documents().add(f.templ);
  word::Selection &sel = doc->selection();
  for (const QString &topic : f.topics) {
    sel.insertFile(topic);
    sel.collapse();
    sel.goTo(QStringLiteral("End"));
    sel.insertBreak(word::BreakType::SectionNextPage);
  }
  for (int i = 0; i < kSmartFields; ++i)
    doc->replaceAll(smartField(i), QStringLiteral("Value %1").arg(i));
  sel.goToFirstSection();
  doc->saveAs(out);
  doc->close();
  word::endPartConverter(); // as a Build ends
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication qapp(argc, argv);
  if (word::OfficeOptions::findProgram().isEmpty()) {
    std::printf("bench_mixed: LibreOffice (soffice) is not installed; nothing measured\n");
    return 0;
  }
  QTemporaryDir dir, maker, profile;
  word::OfficeOptions options;
  options.pipeName = QStringLiteral("tovu-bench-mixed-%1").arg(QCoreApplication::applicationPid());
  options.profileDir = profile.path();
  options.display = word::OfficeOptions::Display::Headless;
  word::OfficeOptions makerOptions = options;
  makerOptions.pipeName += QStringLiteral("-maker");
  makerOptions.profileDir = maker.path();

  std::unique_ptr<word::Application> app;
  bench::QuitAtExit quitAtExit{app, "bench_mixed"};
  try {
    // The topics are written by an office of their own, so that the
    // compiling one has read none of them.
    Fixture f;
    {
      auto writer = word::Application::attachOrStart(makerOptions);
      f = makeFixture(*writer, dir.path());
      writer->quit();
    }
    const int n = int(f.topics.size());
    QElapsedTimer t;
    t.start();
    app = word::Application::attachOrStart(options);
    const double start = t.nsecsElapsed() / 1e6;
    compile(*app, f, dir.filePath(QStringLiteral("first.doc")));
    const double first = t.nsecsElapsed() / 1e6 - start;
    std::vector<double> repeated;
    for (int r = 0; r < 3; ++r) {
      t.restart();
      compile(*app, f, dir.filePath(QStringLiteral("again.doc")));
      repeated.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(repeated.begin(), repeated.end());
    const double again = repeated[1];
    std::printf("%d topics (.docx, .rtf, .odt), office already running\n", n);
    std::printf("  office start        %8.0f ms\n", start);
    std::printf("  first Build         %8.1f ms a topic\n", first / n);
    std::printf("  repeated Build      %8.1f ms a topic (median of 3)\n", again / n);
    const bool ok = again <= first * 1.05;
    std::printf("bench_mixed: %s\n", ok ? "goal met" : "goal NOT met (a repeated Build costs more)");
  } catch (const word::Error &e) {
    std::fprintf(stderr, "bench_mixed: %s\n", qPrintable(e.message()));
    return 1;
  }
  return 0;
}
