// Loading a 2 MB rich-text document into the viewer: a user guide of headings
// and paragraphs with bold, italic, underlined and coloured words, code-page
// and Unicode characters, fields, tabs and line breaks, and a picture that the
// reader skips. Goal: the load under 300 ms; the load with the first paint of
// the viewer is reported beside it.
//
// Then documents made to keep a layout busy: a 1 MB run without a blank, much
// text at 400 pt, and a 400 pt heading. Goal: each shown or refused, with its
// first paint, within a second.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/richtext/RichTextViewer.h"

namespace {

// A lower bound for the generated text: the loops stop at the first heading or paragraph that
// reaches it.
constexpr qsizetype kTargetBytes = 2 * 1024 * 1024;
constexpr int kRuns = 9;

QByteArray buildDocument() {
  QByteArray d;
  // The extra 4096 bytes hold the last paragraph, which may run past the target, and the closing
  // brace, so the array need not grow while it is filled.
  d.reserve(kTargetBytes + 4096);
  d += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033"
       "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}"
       "{\\f2\\fmodern\\fcharset0 Courier New;}}\r\n"
       "{\\colortbl ;\\red31\\green58\\blue102;\\red192\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
       "{\\stylesheet{\\s0 Normal;}{\\s1\\b\\fs32 heading 1;}{\\s2\\b\\fs26 heading 2;}}\r\n"
       "{\\info{\\title Tovu User Guide}{\\author Tovu}}\r\n"
       "{\\*\\generator bench}\\viewkind4\\uc1\r\n";
  // A picture near the start, as help documents often have: about 100 KB of hex.
  d += "{\\pict\\pngblip\\picw400\\pich300 ";
  // Each pass adds two hex digits, which make one byte: 100,000 characters for a picture of 50,000
  // bytes. They count towards the target size.
  for (int i = 0; i < 50000; ++i)
    d += "0f";
  d += "}\r\n";

  int section = 0;
  while (d.size() < kTargetBytes) {
    ++section;
    // \pard resets paragraph settings only, so colour, bold and size are set back by hand before
    // \par; otherwise the body text would look like the heading.
    d += "\\pard\\sb240\\sa120\\cf1\\b\\fs32 " + QByteArray::number(section) + ". Building a manual\\cf0\\b0\\fs20\\par\r\n";
    for (int para = 0; para < 12 && d.size() < kTargetBytes; ++para) {
      // A left indent of 360 twips (a quarter inch) with the first line pulled back by as much
      // gives a hanging indent.
      d += "\\pard\\li360\\fi-360\\sa120 ";
      d += "Choose a Product in the list, tick the {\\b topics} that the manual needs and press "
           "{\\i Build}. The {\\ul dependency check} lists every topic that a ticked topic needs; "
           "{\\cf2 topics that are missing} are offered for adding. Caf\\'e9 r\\'e9sum\\'e9 \\u8212? "
           "the order window lets you move topics up and down\\tab (10 to a page)\\line and the "
           "{\\field{\\*\\fldinst HYPERLINK \"https://example.invalid/help\"}{\\fldrslt {\\cf3\\ul help page}}} "
           "explains SmartFields such as <!Company!> in detail. ";
      d += "\\par\r\n";
    }
  }
  // Closes the group opened by {\rtf1.
  d += "}\r\n";
  return d;
}

// Takes a copy, so sorting leaves the caller's run order alone. The list must not be empty; 9
// values give v[4].
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
  // Must come before QApplication, which picks its platform when constructed. A platform already
  // chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("UserGuide.rtf"));
  const QByteArray doc = buildDocument();
  {
    // The block closes the file at its end, which flushes buffered bytes before the viewer reads
    // it.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(doc) != doc.size()) {
      std::fprintf(stderr, "bench_richtext: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }

  richtext::RichTextViewer viewer;
  viewer.resize(600, 400);
  // Showing the window and handling its events here keeps that work out of the first timed run.
  viewer.show();
  QApplication::processEvents();

  std::vector<double> load, loadAndPaint;
  int characters = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Puts the same short text back before each run, outside the timing, so that every load
    // replaces the same content.
    viewer.showText(QStringLiteral("Please Wait: Loading..."));
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    const richtext::LoadResult r = viewer.loadFile(path);
    // Read before the repaint. The timer runs on, so the second figure includes this one.
    const double loaded = t.nsecsElapsed() / 1e6;
    // repaint() paints at once; processEvents() then handles what the load left queued.
    viewer.repaint();
    QApplication::processEvents();
    const double painted = t.nsecsElapsed() / 1e6;
    if (r.status != richtext::LoadStatus::Loaded) {
      std::fprintf(stderr, "bench_richtext: load failed: %s\n", qPrintable(r.message));
      return 1;
    }
    characters = viewer.document()->characterCount();
    load.push_back(loaded);
    loadAndPaint.push_back(painted);
  }

  std::printf("bench_richtext: %.2f MB rtf, %d characters shown, %d runs\n", doc.size() / (1024.0 * 1024.0),
              characters, kRuns);
  std::printf("  load into the viewer:   median %.1f ms, best %.1f ms (goal < 300 ms)\n", median(load),
              *std::min_element(load.begin(), load.end()));
  std::printf("  load and first paint:   median %.1f ms, best %.1f ms\n", median(loadAndPaint),
              *std::min_element(loadAndPaint.begin(), loadAndPaint.end()));

  // \fs counts half points, so \fs800 is 400 pt. "word " is 5 bytes: 20,000 copies make 100,000
  // bytes and 19,800 make 99,000.
  const struct {
    const char *what;
    QByteArray rtf;
  } hostile[] = {
      {"1 MB run without a blank", "{\\rtf1 " + QByteArray(1 << 20, 'x') + "\\par}"},
      {"100 KB of text at 400 pt", "{\\rtf1\\fs800 " + QByteArray("word ").repeated(20000) + "\\par}"},
      {"50 KB without a blank, 400 pt", "{\\rtf1\\fs800 " + QByteArray(50000, 'x') + "}"},
      {"a heading at 400 pt", "{\\rtf1\\fs800 Tovu User Guide\\par}"},
      {"99,000 characters without a blank", "{\\rtf1 " + QByteArray(99000, 'x') + "\\par}"},
      {"99,000 characters of words", "{\\rtf1 " + QByteArray("word ").repeated(19800) + "\\par}"},
      {"5,000 characters at 400 pt", "{\\rtf1\\fs800 " + QByteArray("word ").repeated(1000) + "\\par}"},
      {"49,000 short paragraphs", "{\\rtf1 " + QByteArray("a\\par ").repeated(49000) + "}"},
  };
  for (const auto &h : hostile) {
    const QString file = dir.filePath(QStringLiteral("hostile.rtf"));
    QFile f(file);
    // One file name serves all the cases, so the old content must go: the 1 MB case is followed by
    // one of about 100 KB.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(h.rtf) != h.rtf.size())
      return 1;
    // Closed by hand because f lives to the end of the pass, and the load needs the bytes on disk.
    f.close();
    viewer.showText(QStringLiteral("Please Wait: Loading..."));
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    const richtext::LoadResult r = viewer.loadFile(file);
    viewer.repaint();
    QApplication::processEvents();
    // One figure for load and paint together, from a single run, so there is no median.
    const double ms = t.nsecsElapsed() / 1e6;
    // A refusal is an accepted result and is printed like a shown document. The time is set beside
    // the goal but not compared with it.
    std::printf("  %-34s %s in %.1f ms (goal < 1000 ms)\n", h.what, r.shown() ? "shown  " : "refused", ms);
  }
  return 0;
}
