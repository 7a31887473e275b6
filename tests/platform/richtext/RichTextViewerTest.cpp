/*
 * Opens RTF files in a RichTextViewer and checks what it shows for a good document, a refused one
 * and a damaged one. The tests put a waiting text in with showText before they call loadFile, so
 * the text read back tells whether the load replaced it. A refusal must keep that text and carry a
 * message with the path, while a damaged document replaces it and still counts as shown.
 */
#include "platform/richtext/RichTextViewer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/support/Files.h"

using namespace richtext;

namespace {
const QString kWait = QStringLiteral("Please Wait: Loading...");
const QString kFixture = QStringLiteral(TOVU_SOURCE_DIR "/tests/platform/richtext/fixtures/sample.rtf");
} // namespace

TEST(RichTextViewer, LoadsADocumentReadOnly) {
  RichTextViewer viewer;
  EXPECT_TRUE(viewer.isReadOnly());
  viewer.showText(kWait);
  EXPECT_EQ(viewer.toPlainText(), kWait);
  const LoadResult r = viewer.loadFile(kFixture);
  EXPECT_EQ(r.status, LoadStatus::Loaded) << r.message.toStdString();
  EXPECT_TRUE(r.shown());
  EXPECT_TRUE(viewer.toPlainText().startsWith(QStringLiteral("User Guide\nPlain text, bold,")));

  // Loading again replaces the document; a plain text replaces it too.
  EXPECT_EQ(viewer.loadFile(kFixture).status, LoadStatus::Loaded);
  EXPECT_TRUE(viewer.toPlainText().startsWith(QStringLiteral("User Guide\n")));
  viewer.clearText();
  EXPECT_TRUE(viewer.toPlainText().isEmpty());
}

TEST(RichTextViewer, AFailedLoadLeavesTheViewerAsItWasAndSaysWhy) {
  QTemporaryDir dir;
  const QString notRtf = dir.filePath(QStringLiteral("notes.rtf"));
  writeFile(notRtf, "just some text");
  const QString huge = dir.filePath(QStringLiteral("huge.rtf"));
  {
    QFile f(huge);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 ");
    // One byte past the limit. The RTF opening written above makes the size, and not a missing
    // start, the reason for the refusal.
    ASSERT_TRUE(f.resize(RichTextViewer::kMaxFileBytes + 1)); // sparse: no real data
  }
  // A named pipe nobody writes to would hold an ordinary open for ever.
  const QString pipe = dir.filePath(QStringLiteral("pipe.rtf"));
  // Mode 0600 lets the owner open the pipe, so its permissions are not what gets it refused.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  // Documents the viewer could not lay out at once.
  const QString longRun = dir.filePath(QStringLiteral("run.rtf"));
  writeFile(longRun, "{\\rtf1 " + QByteArray(1 << 20, 'x') + "\\par}");
  const QString bigText = dir.filePath(QStringLiteral("big.rtf"));
  // \fs counts half points, so this is text at 400 pt. 20000 times five characters make 100000,
  // which is not over the reader's limit for one paragraph; it is the height that gets the file
  // refused.
  writeFile(bigText, "{\\rtf1\\fs800 " + QByteArray("word ").repeated(20000) + "\\par}");
  const struct {
    QString path;
    LoadStatus status;
  } cases[] = {
      {dir.filePath(QStringLiteral("missing.rtf")), LoadStatus::Unreadable},
      {QStringLiteral("/UserGuide.rtf"), LoadStatus::Unreadable}, // an empty documents folder
      {QString(), LoadStatus::Unreadable},
      {dir.path(), LoadStatus::Unreadable},
      {notRtf, LoadStatus::NotRtf},
      {huge, LoadStatus::TooLarge},
      {pipe, LoadStatus::Unreadable},
      {QStringLiteral("/dev/zero"), LoadStatus::Unreadable},
      {longRun, LoadStatus::TooLarge},
      {bigText, LoadStatus::TooLarge},
  };
  for (const auto &c : cases) {
    RichTextViewer viewer;
    viewer.showText(kWait);
    const LoadResult r = viewer.loadFile(c.path);
    EXPECT_EQ(r.status, c.status) << c.path.toStdString();
    EXPECT_FALSE(r.shown());
    EXPECT_TRUE(r.message.contains(c.path)) << r.message.toStdString();
    EXPECT_EQ(viewer.toPlainText(), kWait) << c.path.toStdString();
  }
}

TEST(RichTextViewer, ADamagedDocumentShowsWhatCouldBeRead) {
  QTemporaryDir dir;
  const QString cut = dir.filePath(QStringLiteral("cut.rtf"));
  // Ends inside the outermost group, in the middle of a word. What came before the cut is kept:
  // \par still becomes a line end and the half word is shown.
  writeFile(cut, "{\\rtf1\\ansi {\\b Title}\\par The text goes o");
  RichTextViewer viewer;
  viewer.showText(kWait);
  const LoadResult r = viewer.loadFile(cut);
  EXPECT_EQ(r.status, LoadStatus::Damaged);
  EXPECT_TRUE(r.shown());
  EXPECT_FALSE(r.message.isEmpty());
  EXPECT_EQ(viewer.toPlainText(), QStringLiteral("Title\nThe text goes o"));
}
