// A manual compiled through the word-processor layer, beside the same work
// done straight through UNO with no layer: a template, a table of contents
// part, N topics each followed by a next-page section break at its "End", five
// SmartFields replaced, the table of contents updated and the manual saved as
// a Word document, on a warm office. Sizes 10, 100 and 400 topics.
// Goals: the layer within 1.3 times the baseline at every size, and its time
// growing linearly with the number of topics (400 topics at most 4.4 times
// 100 topics).
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <cstring>
#include <vector>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextDocument.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>

#include "bench/support/Documents.h"
#include "platform/word/Word.h"

using namespace css;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace {

using bench::convert;
using bench::fodt;
using bench::place;
using bench::smartField;

// Fields 0 to 4. Each topic mentions all five, and the template's page header holds field 0 once
// more.
constexpr int kSmartFields = 5;
constexpr int kDistinctTopics = 20; // topic files, used over and over
// Odd, so that median() returns a time that was really measured: the second of three.
constexpr int kRuns = 3;

// With BENCH_WORD_STEPS set in the environment, the time of each step of the
// last run of each size is printed, for the layer and for the raw path.
struct Steps {
  // Read once, when the two global objects are built. The variable counts as set even when its
  // value is empty.
  bool on = qEnvironmentVariableIsSet("BENCH_WORD_STEPS");
  // In the order in which the steps first occurred. The names are kept as bare pointers, so lap()
  // must be given strings that outlive the object, such as literals.
  std::vector<std::pair<const char *, double>> ms;
  QElapsedTimer t;
  // Dropping the old totals here is what leaves only the last run of a size for print().
  void start() {
    ms.clear();
    t.start();
  }
  // Charges the time since the previous lap, or since start(), to `step`. A step met again adds to
  // its entry: with 10 topics the part lambda runs 11 times, and "insert" is still one total.
  void lap(const char *step) {
    if (!on)
      return;
    const double d = t.nsecsElapsed() / 1e6;
    t.restart();
    // Compared by content, since equal literals in different functions need not share an address.
    for (auto &[name, total] : ms)
      if (std::strcmp(name, step) == 0) {
        total += d;
        return;
      }
    ms.push_back({step, d});
  }
  void print(const char *path) const {
    if (!on)
      return;
    std::printf("  %-6s", path);
    for (const auto &[name, total] : ms)
      std::printf(" %s %.0f", name, total);
    std::printf("\n");
  }
};
Steps layerSteps, rawSteps;

// Both string types hold UTF-16, so the code units are copied as they are, with no conversion.
rtl::OUString ou(const QString &s) { return rtl::OUString(reinterpret_cast<const sal_Unicode *>(s.utf16()), s.size()); }

// The conversion to a file URL needs an absolute system path, so a relative one is first resolved
// against the current directory.
rtl::OUString url(const QString &path) {
  rtl::OUString u;
  osl::FileBase::getFileURLFromSystemPath(ou(QDir(path).absolutePath()), u);
  return u;
}

beans::PropertyValue prop(const char *name, const Any &value) {
  beans::PropertyValue p;
  p.Name = rtl::OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

// Paths of the saved documents. `topics` holds kDistinctTopics entries, and both compile functions
// index it modulo that number.
struct Fixture {
  QString templ, toc;
  std::vector<QString> topics;
};

// Builds the inputs that both paths share. Each document carries an "End" bookmark, because that
// is where the compile puts its break and goes on. The tokens are escaped since they contain angle
// brackets: "<!Field0!>" has to stand in the XML as "&lt;!Field0!&gt;".
Fixture makeFixture(word::Application &app, const QString &dir) {
  Fixture f;
  f.templ = convert(app, dir, QStringLiteral("template"), fodt(QStringLiteral("<text:p>%1</text:p>").arg(place("End")),
                                                               QStringLiteral("Manual for ") + smartField(0).toHtmlEscaped()),
                    QStringLiteral("dot"));
  // The index starts with placeholder text, so its entries have to come from the update step.
  // "TOC" and "End" sit together in the paragraph after the index, outside the text that an update
  // rebuilds.
  f.toc = convert(app, dir, QStringLiteral("toc"),
                  fodt(QStringLiteral("<text:p>Contents</text:p>"
                                      "<text:table-of-content text:name=\"Contents1\">"
                                      "<text:table-of-content-source text:outline-level=\"3\">"
                                      "<text:index-title-template>Contents</text:index-title-template>"
                                      "<text:table-of-content-entry-template text:outline-level=\"1\">"
                                      "<text:index-entry-text/><text:index-entry-tab-stop style:type=\"right\" "
                                      "style:leader-char=\".\"/><text:index-entry-page-number/>"
                                      "</text:table-of-content-entry-template></text:table-of-content-source>"
                                      "<text:index-body><text:index-title text:name=\"Contents1_Head\"><text:p>Contents"
                                      "</text:p></text:index-title><text:p>(not yet updated)</text:p></text:index-body>"
                                      "</text:table-of-content><text:p>%1%2</text:p>")
                           .arg(place("TOC"), place("End"))),
                  QStringLiteral("doc"));
  for (int t = 0; t < kDistinctTopics; ++t) {
    // The outline level makes this heading an entry of the table of contents, so the update step
    // has more to do as topics are added.
    QString body = QStringLiteral("<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">Topic %1</text:h>").arg(t);
    // Two tokens in each of eight paragraphs make 16 replacements a topic. Paragraph 4, for
    // instance, mentions field 4 and field (4 + 2) % 5 = 1.
    for (int p = 0; p < 8; ++p)
      body += QStringLiteral("<text:p>Paragraph %1 of topic %2 mentions %3 and %4 in passing, as topics do.</text:p>")
                  .arg(p)
                  .arg(t)
                  .arg(smartField(p % kSmartFields).toHtmlEscaped(), smartField((p + 2) % kSmartFields).toHtmlEscaped());
    body += QStringLiteral("<text:p>End of topic %1%2</text:p>").arg(t).arg(place("End"));
    f.topics.push_back(convert(app, dir, QStringLiteral("topic%1").arg(t), fodt(body), QStringLiteral("doc")));
  }
  return f;
}

// The compile through the layer.
void compileWithLayer(word::Application &app, const Fixture &f, int topics, const QString &out) {
  // The laps cut the work into the same steps as compileRaw where the two match. Keep the work of
  // both functions in step, or the ratio printed by main stops comparing like with like.
  Steps &st = layerSteps;
  st.start();
  auto doc = app.documents().add(f.templ);
  st.lap("open");
  word::Selection &sel = doc->selection();
  // Adds one document and leaves the selection behind a break after its "End", which is where the
  // next call inserts. The calls therefore have to run in document order.
  auto part = [&](const QString &path, word::BreakType brk) {
    sel.insertFile(path);
    st.lap("insert");
    sel.collapse();
    st.lap("collapse");
    sel.goTo(QStringLiteral("End"));
    st.lap("goto");
    sel.insertBreak(brk);
    st.lap("break");
  };
  part(f.toc, word::BreakType::SectionOddPage);
  // Files repeat after 20 topics: topic 25 inserts file 5 again, and 100 topics use each file five
  // times.
  for (int i = 0; i < topics; ++i)
    part(f.topics[i % kDistinctTopics], word::BreakType::SectionNextPage);
  // Done after the last insert, so that one call for each field covers the whole manual.
  for (int i = 0; i < kSmartFields; ++i)
    doc->replaceAll(smartField(i), QStringLiteral("Value %1").arg(i));
  st.lap("replace");
  // The table is updated only now, when all headings are in and the replaced text has its final
  // length, since both decide the page numbers.
  sel.goTo(QStringLiteral("TOC"));
  doc->tableOfContents(1).update();
  st.lap("toc");
  sel.goToFirstSection();
  doc->saveAs(out);
  st.lap("save");
  doc->close();
  st.lap("close");
}

// The same work straight through UNO: the obvious code, no layer.
void compileRaw(const Reference<frame::XDesktop2> &desktop, const Fixture &f, int topics, const QString &out) {
  Steps &st = rawSteps;
  st.start();
  // Hidden loads the document without a visible window. AsTemplate makes a new untitled document
  // from the file, so the template itself stays unchanged for the next run.
  const beans::PropertyValue load[] = {prop("Hidden", Any(true)), prop("AsTemplate", Any(true))};
  Reference<lang::XComponent> component =
      desktop->loadComponentFromURL(url(f.templ), "_blank", 0, uno::Sequence<beans::PropertyValue>(load, 2));
  // A failed load gives a null component. The throwing query turns that into an exception here,
  // which main reports, instead of a null call later.
  Reference<text::XTextDocument> doc(component, UNO_QUERY_THROW);
  Reference<text::XText> body = doc->getText();
  // Fetched once and asked again after each insert, so the lookups below rely on it showing the
  // document's current bookmarks.
  Reference<container::XNameAccess> marks = Reference<text::XBookmarksSupplier>(doc, UNO_QUERY_THROW)->getBookmarks();
  Reference<text::XTextCursor> cursor = body->createTextCursor();
  st.lap("open");
  // `cursor` is captured by reference and carries the insertion point from one part to the next.
  // It starts at the beginning of the template's body.
  auto part = [&](const QString &path) {
    // The part's "End" must be the one found: the old one goes first.
    if (marks->hasByName("End")) {
      Reference<text::XTextContent> old(marks->getByName("End"), UNO_QUERY_THROW);
      body->removeTextContent(old);
    }
    st.lap("drop-end");
    Reference<document::XDocumentInsertable>(cursor, UNO_QUERY_THROW)
        ->insertDocumentFromURL(url(path), uno::Sequence<beans::PropertyValue>());
    st.lap("insert");
    cursor->collapseToEnd();
    // Throws when the inserted part has no "End", which ends the run through main's handler.
    Reference<text::XTextContent> end(marks->getByName("End"), UNO_QUERY_THROW);
    cursor = body->createTextCursorByRange(end->getAnchor());
    // The last argument is false so that the break is inserted at the cursor and does not replace
    // a selected range.
    body->insertControlCharacter(Reference<text::XTextRange>(cursor.get()), text::ControlCharacter::PARAGRAPH_BREAK,
                                 false);
    // Giving a paragraph a page style makes Writer start a new page there, which serves as the
    // next-page section break. Without it the parts would run on in the same page flow.
    Reference<beans::XPropertySet>(cursor, UNO_QUERY_THROW)->setPropertyValue("PageDescName", Any(rtl::OUString("Standard")));
    st.lap("break");
  };
  part(f.toc);
  for (int i = 0; i < topics; ++i)
    part(f.topics[i % kDistinctTopics]);
  Reference<util::XReplaceable> replaceable(doc, UNO_QUERY_THROW);
  // A new descriptor searches for plain text, not a regular expression, so the token's characters
  // stand for themselves.
  for (int i = 0; i < kSmartFields; ++i) {
    Reference<util::XReplaceDescriptor> d = replaceable->createReplaceDescriptor();
    d->setSearchString(ou(smartField(i)));
    d->setReplaceString(ou(QStringLiteral("Value %1").arg(i)));
    replaceable->replaceAll(Reference<util::XSearchDescriptor>(d.get()));
  }
  st.lap("replace");
  Reference<container::XIndexAccess> indexes =
      Reference<text::XDocumentIndexesSupplier>(doc, UNO_QUERY_THROW)->getDocumentIndexes();
  // The contents part brings the document's one index, so it is at position 0. The layer asks for
  // the same table as number 1.
  Reference<util::XRefreshable>(indexes->getByIndex(0), UNO_QUERY_THROW)->refresh();
  st.lap("toc");
  // The filter is named so that the file is written in the Word format. Overwrite is needed
  // because the runs of all sizes store to the same file name.
  const beans::PropertyValue store[] = {prop("FilterName", Any(rtl::OUString("MS Word 97"))), prop("Overwrite", Any(true))};
  Reference<frame::XStorable>(doc, UNO_QUERY_THROW)->storeToURL(url(out), uno::Sequence<beans::PropertyValue>(store, 2));
  st.lap("save");
  // True hands the duty to close to whoever objects to closing now, so the document is not left
  // without an owner.
  Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
  st.lap("close");
}

// Takes a copy because it sorts. `v` must not be empty. With an even count the upper of the two
// middle values is returned.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

// The exit code is 1 only when an exception ends the run. Missed goals are printed and still exit
// with 0, as does a machine without the office.
int main(int argc, char **argv) {
  QCoreApplication qapp(argc, argv);
  if (word::OfficeOptions::findProgram().isEmpty()) {
    std::printf("bench_word: LibreOffice (soffice) is not installed; nothing measured\n");
    return 0;
  }
  // Declared before `app` and `quitAtExit`, so destroyed after them: the office is told to quit
  // before its profile and documents are removed.
  QTemporaryDir dir, profile;
  word::OfficeOptions options;
  // The process id keeps two benchmarks running at once on separate pipes. The baseline connects
  // through this same name below.
  options.pipeName = QStringLiteral("tovu-bench-%1").arg(QCoreApplication::applicationPid());
  options.profileDir = profile.path();
  options.display = word::OfficeOptions::Display::Headless;

  // Still empty here. The guard holds a reference to this pointer, so it sees the application once
  // it is assigned and does nothing if starting fails.
  std::unique_ptr<word::Application> app;
  // An office this program started is ended however the run ends.
  bench::QuitAtExit quitAtExit{app, "bench_word"};
  try {
    app = word::Application::attachOrStart(options);
    const Fixture f = makeFixture(*app, dir.path());

    // The baseline's own connection to the same office.
    rtl::Bootstrap::set("URE_BOOTSTRAP", "vnd.sun.star.pathname:" TOVU_OFFICE_PROGRAM_DIR "/fundamentalrc");
    // Supplies the services that build the connection on this side. The bootstrap variable has to
    // be set before this call, which reads it.
    Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
    // Speaks UNO's remote protocol over the office's pipe. The null argument means that this side
    // offers no objects of its own.
    Reference<bridge::XBridge> bridge = bridge::BridgeFactory::create(local)->createBridge(
        "", "urp", connection::Connector::create(local)->connect(ou(QStringLiteral("pipe,name=") + options.pipeName)),
        nullptr);
    Reference<uno::XComponentContext> remote(bridge->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
    // Created from the remote context, so this is the running office's desktop and not an object
    // in this process.
    Reference<frame::XDesktop2> desktop = frame::Desktop::create(remote);

    // Warm both paths.
    compileWithLayer(*app, f, 5, dir.filePath(QStringLiteral("warm1.doc")));
    compileRaw(desktop, f, 5, dir.filePath(QStringLiteral("warm2.doc")));

    std::printf("%8s %12s %12s %8s\n", "topics", "layer ms", "raw UNO ms", "ratio");
    std::vector<double> layerTimes;
    bool ok = true;
    // BENCH_WORD_SIZES="10 100" measures those sizes alone (no growth goal).
    std::vector<int> sizes{10, 100, 400};
    // Entries are separated by spaces, and repeated spaces are skipped. Text that is not a number
    // becomes 0, which measures a manual without topics.
    if (const QString only = qEnvironmentVariable("BENCH_WORD_SIZES"); !only.isEmpty()) {
      sizes.clear();
      for (const QString &n : only.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        sizes.push_back(n.toInt());
    }
    for (int n : sizes) {
      std::vector<double> layer, raw;
      // The two paths take turns within each run, so a gradual change in the office's speed
      // affects both and not just the one measured last.
      for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        t.start();
        compileWithLayer(*app, f, n, dir.filePath(QStringLiteral("layer.doc")));
        layer.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        compileRaw(desktop, f, n, dir.filePath(QStringLiteral("raw.doc")));
        raw.push_back(t.nsecsElapsed() / 1e6);
      }
      const double l = median(layer), b = median(raw);
      layerTimes.push_back(l);
      // With medians of 1200 and 1000 ms the ratio is 1.20 and passes. 1400 and 1000 ms give 1.40,
      // which prints the goal beside it and fails the whole run.
      std::printf("%8d %12.0f %12.0f %8.2f%s\n", n, l, b, l / b, l / b <= 1.3 ? "" : "  (goal 1.3)");
      ok = ok && l / b <= 1.3;
      layerSteps.print("layer");
      rawSteps.print("raw");
    }
    // The indexes below mean 400 and 100 topics only for exactly this list. For example, 2000 ms
    // and 8600 ms give a growth of 4.30, within the goal.
    if (sizes == std::vector<int>{10, 100, 400}) {
      const double growth = layerTimes[2] / layerTimes[1];
      std::printf("layer time 400 / 100 topics: %.2f (linear: 4, goal at most 4.4)\n", growth);
      ok = ok && growth <= 4.4;
    }

    // Closes the baseline's connection while the office is still running. The guard ends the
    // office later, when main returns.
    Reference<lang::XComponent>(bridge, UNO_QUERY_THROW)->dispose();
    std::printf("bench_word: %s\n", ok ? "goals met" : "goals NOT met");
  } catch (const word::Error &e) {
    // Errors of the layer arrive here and those of the raw path in the next handler. The guard was
    // built outside the try block, so it still quits the office after either.
    std::fprintf(stderr, "bench_word: %s\n", qPrintable(e.message()));
    return 1;
  } catch (const uno::Exception &e) {
    std::fprintf(stderr, "bench_word: %s\n", rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
    return 1;
  }
  return 0;
}
