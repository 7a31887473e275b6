// What the pages of a topic show in the manual, read back page by page from
// the saved manual: a first page of its own stays one page, the page numbers
// run on through a topic whose sections start them again, a page number in
// a footer frame shows all its digits, and a page style that a topic's last
// paragraph starts again ends with the topic.
#include "tests/platform/word/WordTestSupport.h"

using namespace wordtest;

namespace {

QByteArray wRun(const QString &text) {
  return "<w:r><w:t xml:space=\"preserve\">" + text.toHtmlEscaped().toUtf8() + "</w:t></w:r>";
}

// A header or footer part of one paragraph.
DocxPart headerFooter(const QByteArray &kind, int n, const QString &text) {
  return {kind, n, wParagraph(text)};
}

QByteArray reference(const QByteArray &kind, const QByteArray &type, int n) {
  return "<w:" + kind + "Reference w:type=\"" + type + "\" r:id=\"rId" + kind + QByteArray::number(n) + "\"/>";
}

// The start of a flat OpenDocument text, up to what it holds.
const QString kFlatOdfStart = QStringLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">");

// A template whose text is larger than the office's default, so that a
// topic's text takes more room in the manual than on its own; with
// `numbered`, a footer "Manual page" and the page's number.
QByteArray largeTextTemplate(bool numbered = false) {
  return (kFlatOdfStart + QStringLiteral(
             "<office:styles><style:default-style style:family=\"paragraph\"><style:paragraph-properties "
             "fo:margin-bottom=\"0.1in\"/><style:text-properties fo:font-size=\"15pt\"/></style:default-style>"
             "<style:style style:name=\"Standard\" style:family=\"paragraph\"><style:text-properties "
             "fo:font-size=\"15pt\"/></style:style></office:styles>%1"
             "<office:body><office:text><text:p text:style-name=\"Standard\">Manual start</text:p></office:text>"
             "</office:body></office:document>\n"))
      .arg(numbered ? QStringLiteral("<office:master-styles><style:master-page style:name=\"Standard\"><style:footer>"
                                     "<text:p>Manual page <text:page-number text:select-page=\"current\">1"
                                     "</text:page-number></text:p></style:footer></style:master-page>"
                                     "</office:master-styles>")
                    : QString())
      .toUtf8();
}

// A topic as a word processor writes one: a Letter page with margins of
// 1418 twips top and bottom and 1701 left and right, a border on the first
// page only measured from the page's edge, a first page with a header and
// footer of its own, more text than the first page holds, then a second
// section with a first page of its own.
QByteArray firstPageTopic() {
  const QByteArray page = "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1418\" w:right=\"1701\" "
                          "w:bottom=\"1418\" w:left=\"1701\" w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>";
  QByteArray border = "<w:pgBorders w:display=\"firstPage\" w:offsetFrom=\"page\">";
  for (const char *side : {"top", "left", "bottom", "right"})
    border += QByteArray("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"31\" w:color=\"auto\"/>";
  border += "</w:pgBorders>";
  QByteArray body;
  for (int k = 1; k < 70; ++k)
    body += wParagraph(QStringLiteral("Short paragraph %1.").arg(k));
  body += "<w:p><w:pPr><w:sectPr>" + reference("header", "default", 1) + reference("header", "first", 2) +
          reference("footer", "default", 1) + reference("footer", "first", 2) + "<w:type w:val=\"nextPage\"/>" + page +
          border + "<w:titlePg/></w:sectPr></w:pPr>" + wRun("Short paragraph 70.") + "</w:p>";
  body += wParagraph(QStringLiteral("Second section text.")) + "<w:sectPr>" + reference("header", "first", 3) +
          reference("footer", "first", 3) + "<w:type w:val=\"nextPage\"/>" + page + "<w:titlePg/></w:sectPr>";
  return docx(body, {headerFooter("header", 1, QStringLiteral("Running header")),
                     headerFooter("header", 2, QStringLiteral("First header")),
                     headerFooter("header", 3, QStringLiteral("Second first header")),
                     headerFooter("footer", 1, QStringLiteral("Running footer")),
                     headerFooter("footer", 2, QStringLiteral("First footer")),
                     headerFooter("footer", 3, QStringLiteral("Second first footer"))});
}

// An OpenDocument topic of two sections, each page showing its number in
// its footer: the first starts on a "First Page" style with margins of its
// own that goes on into the default one, over several pages of short lines;
// the second, on a wide page, starts the page numbering again at 20.
QByteArray firstPageAndRestartTopic() {
  QString lines;
  for (int k = 1; k < 80; ++k)
    lines += QStringLiteral("<text:p%1>Line %2.</text:p>")
                 .arg(k == 1 ? QStringLiteral(" text:style-name=\"P1\"") : QString())
                 .arg(k);
  const auto footer = [](const QString &words) {
    return QStringLiteral("<style:footer><text:p>%1 <text:page-number text:select-page=\"current\">1"
                          "</text:page-number></text:p></style:footer>")
        .arg(words);
  };
  const auto layout = [](const char *name, const char *width, const char *height, const char *top) {
    return QStringLiteral("<style:page-layout style:name=\"%1\"><style:page-layout-properties fo:page-width=\"%2\" "
                          "fo:page-height=\"%3\" fo:margin-top=\"%4\" fo:margin-bottom=\"2cm\" "
                          "fo:margin-left=\"2cm\" fo:margin-right=\"2cm\"/></style:page-layout>")
        .arg(QLatin1String(name), QLatin1String(width), QLatin1String(height), QLatin1String(top));
  };
  return (kFlatOdfStart + QStringLiteral(
             "<office:automatic-styles>%1%2%3"
             "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"First_20_Page\"/>"
             "<style:style style:name=\"P2\" style:family=\"paragraph\" style:master-page-name=\"Wide\">"
             "<style:paragraph-properties style:page-number=\"20\"/></style:style>"
             "</office:automatic-styles><office:master-styles>"
             "<style:master-page style:name=\"Standard\" style:page-layout-name=\"running\">%4</style:master-page>"
             "<style:master-page style:name=\"First_20_Page\" style:display-name=\"First Page\" "
             "style:page-layout-name=\"first\" style:next-style-name=\"Standard\">%5</style:master-page>"
             "<style:master-page style:name=\"Wide\" style:page-layout-name=\"wide\">%6</style:master-page>"
             "</office:master-styles><office:body><office:text>%7"
             "<text:p text:style-name=\"P2\">Wide text.</text:p></office:text></office:body></office:document>\n"))
      .arg(layout("first", "21cm", "29.7cm", "6cm"), layout("running", "21cm", "29.7cm", "2cm"),
           layout("wide", "29.7cm", "21cm", "2cm"), footer(QStringLiteral("Topic page")),
           footer(QStringLiteral("First page")), footer(QStringLiteral("Wide page")), lines)
      .toUtf8();
}

// A topic whose first section, of `pages` pages each saying `label` and its
// number, has a footer with a centred frame in which `inFrame` goes before a
// page number field, its paragraph as `paragraph` sets it, then a paragraph
// `after`; and a second section after it.
QByteArray framedFooterTopic(int pages, const QString &label, const QByteArray &paragraph, const QByteArray &inFrame,
                             const QString &after) {
  QByteArray body;
  for (int k = 1; k < pages; ++k)
    body += "<w:p>" + wRun(QStringLiteral("%1 %2").arg(label).arg(k)) + "<w:r><w:br w:type=\"page\"/></w:r></w:p>";
  body += "<w:p><w:pPr><w:sectPr>" + reference("footer", "default", 1) +
          "<w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:pPr>" +
          wRun(QStringLiteral("%1 %2").arg(label).arg(pages)) + "</w:p>";
  body += wParagraph(QStringLiteral("After the framed section.")) +
          "<w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
  const QByteArray footer =
      "<w:p><w:pPr><w:framePr w:wrap=\"around\" w:vAnchor=\"text\" w:hAnchor=\"margin\" w:xAlign=\"center\" "
      "w:y=\"1\"/>" + paragraph + "</w:pPr>" + inFrame +
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
      "PAGE </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r>"
      "<w:fldChar w:fldCharType=\"end\"/></w:r></w:p>" +
      wParagraph(after);
  return docx(body, {{"footer", 1, footer}});
}

// A topic whose first section, of `pages` pages, has a footer holding its
// page number in a frame as word processors make it (no width given), and
// a second section after it.
QByteArray framedNumberTopic(int pages) {
  return framedFooterTopic(pages, QStringLiteral("Framed page"), QByteArray(), QByteArray(),
                           QStringLiteral("Framed footer"));
}

// A topic whose first section, of `pages` pages, has a footer with a centred
// frame holding words and a page number, its paragraph aligned as its author
// left it (to the left), and a second section after it.
QByteArray wordsAndNumberFrameTopic(int pages) {
  return framedFooterTopic(pages, QStringLiteral("Page"), "<w:jc w:val=\"left\"/>",
                           wRun(QStringLiteral("Operator Manual, page ")), QStringLiteral("Footer words"));
}

// Another office's copy of `document` as a file of the kind `ext`, in
// `scratch`.
QString officeCopy(const QString &document, const QString &ext, const QString &scratch) {
  QProcess office;
  office.start(word::OfficeOptions::findProgram(),
               {QStringLiteral("-env:UserInstallation=file://") + scratch + QStringLiteral("/profile"),
                QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), ext,
                QStringLiteral("--outdir"), scratch, document});
  office.waitForFinished(180000);
  return scratch + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QLatin1Char('.') + ext;
}

// That manual, made in the tests' office and saved in `dir`.
QString savedManual(const QTemporaryDir &dir, const QString &templatePath, const QStringList &parts) {
  return buildManual(Office::instance().app(), templatePath, parts, dir.filePath(QStringLiteral("manual.doc")));
}

// The pages of that manual, as printed.
QStringList manualPages(const QTemporaryDir &dir, const QString &templatePath, const QStringList &parts) {
  return printedPages(savedManual(dir, templatePath, parts), dir.path());
}

// A first page of its own stays one page, however the manual's styles let the
// text flow: its header and footer stand on the topic's first page alone,
// and its running ones on every page after it; as the Word 2007 document and
// as the office's own OpenDocument (packed and flat) and RTF copies of it.
TEST(TopicPages, AFirstPageOfItsOwnStaysOnePage) {
  REQUIRE_OFFICE();
  REQUIRE_PDFTOTEXT();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString templatePath = convert(app, dir.path(), QStringLiteral("template"), largeTextTemplate(),
                                       QStringLiteral("dot"));
  const QString docxTopic = dir.filePath(QStringLiteral("first.docx"));
  writeFile(docxTopic, firstPageTopic());
  for (const QString kind : {QStringLiteral("docx"), QStringLiteral("odt"), QStringLiteral("fodt"), QStringLiteral("rtf")}) {
    SCOPED_TRACE(kind.toStdString());
    const QString topic = kind == QLatin1String("docx") ? docxTopic : officeCopy(docxTopic, kind, dir.path());
    ASSERT_TRUE(QFileInfo(topic).size() > 0) << topic.toStdString();
    QTemporaryDir out;
    const QStringList pages = manualPages(out, templatePath, {topic});
    SCOPED_TRACE(pages.join(QLatin1Char('\n')).toStdString());
    const qsizetype first = pages.indexOf(QRegularExpression(QStringLiteral("^First header .*First footer$")));
    ASSERT_GE(first, 0);
    EXPECT_TRUE(pages[first].contains(QStringLiteral("Short paragraph 1. ")));
    EXPECT_EQ(pages.filter(QStringLiteral("First footer")).size(), 1);
    EXPECT_EQ(pages.filter(QStringLiteral("First header")).size(), 1);
    // The rest of the first section, on pages of its running header and footer.
    const qsizetype last = pages.indexOf(QRegularExpression(QStringLiteral(".*Short paragraph 70\\..*")));
    ASSERT_GT(last, first);
    for (qsizetype p = first + 1; p <= last; ++p) {
      EXPECT_TRUE(pages[p].startsWith(QStringLiteral("Running header "))) << p;
      EXPECT_TRUE(pages[p].endsWith(QStringLiteral(" Running footer"))) << p;
    }
  }
}

// A first page that the topic's Word 97 copy made a section of its own is
// merged back: the rest of the topic's first section runs on from it, with
// no break where the copy's second page began, whatever the manual's styles
// make of the text; and the topic's last section, which starts the page
// numbering again, gives way to the manual's: every page of the manual, the
// topic's and the later topic's, shows its own number.
TEST(TopicPages, PageNumbersRunOnPastAMergedFirstPageAndARestartingLastSection) {
  REQUIRE_OFFICE();
  REQUIRE_PDFTOTEXT();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString templatePath = convert(app, dir.path(), QStringLiteral("template"), largeTextTemplate(true),
                                       QStringLiteral("dot"));
  const QString topic = dir.filePath(QStringLiteral("restart.fodt"));
  writeFile(topic, firstPageAndRestartTopic());
  const QString later = dir.filePath(QStringLiteral("later.rtf"));
  writeFile(later, "{\\rtf1\\ansi Later page 1\\page Later page 2\\par}");
  // The line the topic's second page begins with on its own, where its copy
  // starts a section.
  QTemporaryDir alone;
  const QStringList own = printedPages(topic, alone.path());
  ASSERT_GE(own.size(), 3);
  const QString second = own[1].section(QLatin1Char(' '), 0, 1);
  ASSERT_TRUE(second.startsWith(QStringLiteral("Line "))) << own[1].toStdString();
  QTemporaryDir out;
  const QStringList pages = manualPages(out, templatePath, {topic, later});
  SCOPED_TRACE(pages.join(QLatin1Char('\n')).toStdString());
  ASSERT_GE(pages.size(), 5);
  const QRegularExpression atTop(QStringLiteral("^") + QRegularExpression::escape(second) + QLatin1Char(' '));
  EXPECT_TRUE(pages.filter(atTop).isEmpty()) << second.toStdString();
  for (qsizetype p = 0; p < pages.size(); ++p)
    EXPECT_TRUE(pages[p].endsWith(QStringLiteral(" page %1").arg(p + 1))) << p + 1;
}

// A page number in a footer frame of a section before the topic's last
// shows all its digits past page 9, as it does on the topic's own pages.
TEST(TopicPages, AFramedPageNumberShowsAllItsDigits) {
  REQUIRE_OFFICE();
  REQUIRE_PDFTOTEXT();
  QTemporaryDir dir;
  const QString prior = dir.filePath(QStringLiteral("prior.docx")), topic = dir.filePath(QStringLiteral("framed.docx"));
  QByteArray priorPages;
  for (int k = 1; k <= 7; ++k)
    priorPages += "<w:p>" + wRun(QStringLiteral("Prior page %1").arg(k)) + (k < 7 ? "<w:r><w:br w:type=\"page\"/></w:r>" : "") + "</w:p>";
  writeFile(prior, docx(priorPages));
  writeFile(topic, framedNumberTopic(8));
  const QStringList pages = manualPages(dir, QString(), {prior, topic});
  SCOPED_TRACE(pages.join(QLatin1Char('\n')).toStdString());
  ASSERT_GE(pages.size(), 15);
  for (int k = 1; k <= 8; ++k)
    EXPECT_EQ(pages[6 + k], QStringLiteral("Framed page %1 Framed footer %2").arg(k).arg(7 + k));
}

// A footer frame that holds words and a page number grows at the save by what
// the last page's number needs beyond the first page's, and its paragraph
// keeps the alignment its author gave it: in a manual of two-digit page
// numbers the frame's width as saved is within one more digit's room of its
// width in one of one-digit numbers.
TEST(TopicPages, AFramedPageNumberGrowsByWhatItsDigitsNeed) {
  REQUIRE_OFFICE();
  word::Application &app = Office::instance().app();
  QTemporaryDir dir;
  // The frame as saved in the manual, read back from an OpenDocument copy:
  // its width in mm, and the alignment of the paragraph that holds the words.
  // `alone`: the topic opened and saved as it is (its frame is its own).
  const auto savedFrame = [&](int pages, bool alone = false) {
    const QString topic = dir.filePath(QStringLiteral("framed%1.docx").arg(pages));
    writeFile(topic, wordsAndNumberFrameTopic(pages));
    auto doc = alone ? app.documents().open(topic) : app.documents().add(QString());
    if (!alone)
      doc->selection().insertFile(topic);
    const QString manual = dir.filePath(QStringLiteral("manual%1%2.doc").arg(pages).arg(alone ? "-alone" : ""));
    doc->saveAs(manual);
    doc->close();
    auto back = app.documents().open(manual, true);
    const QString flat = dir.filePath(QStringLiteral("manual%1%2.fodt").arg(pages).arg(alone ? "-alone" : ""));
    back->saveAs(flat);
    back->close();
    QFile f(flat);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  };
  // Its width in mm, and the style of the paragraph of words.
  const auto width = [](const QString &saved) {
    const QRegularExpression frame(QStringLiteral("<draw:frame [^>]*svg:width=\"([0-9.]+)in\"[^>]*>\\s*<draw:text-box>"
                                                  "\\s*<text:p text:style-name=\"([^\"]+)\">Operator Manual"));
    const QRegularExpressionMatch m = frame.match(saved);
    return m.hasMatch() ? m.captured(1).toDouble() * 25.4 : -1;
  };
  const auto alignment = [](const QString &saved) {
    const QRegularExpressionMatch p = QRegularExpression(QStringLiteral("<text:p text:style-name=\"([^\"]+)\">Operator "
                                                                        "Manual")).match(saved);
    const QRegularExpressionMatch style =
        QRegularExpression(QStringLiteral("<style:style style:name=\"%1\"[^>]*>.*?</style:style>")
                               .arg(QRegularExpression::escape(p.captured(1))),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(saved);
    return QRegularExpression(QStringLiteral("fo:text-align=\"([a-z]+)\"")).match(style.captured()).captured(1);
  };
  const QString alone = savedFrame(3, true), shortOne = savedFrame(3), longOne = savedFrame(12);
  const double oneDigit = 12 * 0.6 * 25.4 / 72; // at 12 points
  for (const QString &saved : {alone, shortOne, longOne})
    ASSERT_GT(width(saved), 0) << saved.toStdString();
  // "Operator Manual, page 1" at 12 points takes less than 60 mm in any
  // font; alone, the frame is as wide as it.
  EXPECT_LT(width(alone), 60);
  EXPECT_NEAR(width(shortOne), width(alone), 0.5);
  EXPECT_GT(width(longOne), width(alone));
  EXPECT_LE(width(longOne), width(alone) + oneDigit + 0.1) << width(longOne) << " " << width(alone);
  for (const QString &saved : {alone, shortOne, longOne})
    EXPECT_TRUE(alignment(saved) == "start" || alignment(saved) == "left") << alignment(saved).toStdString();
}

// A flat OpenDocument topic whose default page style is a small page (10 cm
// wide, no header or footer), holding `styles` (automatic styles), `masters`
// (more page styles, of that page) and `body`.
QByteArray smallPageOdf(const QString &styles, const QString &masters, const QString &body) {
  return (kFlatOdfStart + QStringLiteral(
             "<office:automatic-styles>%1"
             "<style:page-layout style:name=\"pm1\"><style:page-layout-properties fo:page-width=\"10cm\" "
             "fo:page-height=\"15cm\" fo:margin-top=\"1cm\" fo:margin-bottom=\"1cm\" fo:margin-left=\"1cm\" "
             "fo:margin-right=\"1cm\"/></style:page-layout>"
             "</office:automatic-styles>"
             "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\"/>%2"
             "</office:master-styles>"
             "<office:body><office:text>%3</office:text></office:body></office:document>\n"))
      .arg(styles, masters, body)
      .toUtf8();
}

// A topic of one page style, the default one, on a small page of its own,
// which an empty paragraph, after an empty one, starts again: the topic's
// last paragraph, or one in front of a last line of text (`lastLine`).
QByteArray smallPageTopic(const QString &lastLine) {
  return smallPageOdf(
      QStringLiteral("<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Standard\"/>"),
      QString(),
      QStringLiteral("<text:p>Small topic</text:p><text:p/><text:p text:style-name=\"P1\"/>") +
          (lastLine.isEmpty() ? QString() : para(lastLine)));
}

// What a topic's last section brings ends with the topic: the section break
// behind it and every page of the topic after it keep the manual's page
// size, header and footer, whatever starts that section, as the flat ODF,
// the .odt and the Word 97 document; and a topic whose one page style its
// last paragraph starts again is a topic of one section, whose pages are the
// manual's. Read back page by page from the saved manual.
TEST(TopicPages, APageStyleStartedAgainByTheLastParagraphEndsWithItsTopic) {
  REQUIRE_OFFICE();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString templatePath = convert(app, dir.path(), QStringLiteral("template"),
                                       fodt(QString(), QStringLiteral("Manual header"), QStringLiteral("Manual footer")),
                                       QStringLiteral("dot"));
  const QString later = dir.filePath(QStringLiteral("later.rtf"));
  writeFile(later, "{\\rtf1\\ansi Later page 1\\page Later page 2\\page Later page 3\\par}");
  for (const QString &lastLine : {QString(), QStringLiteral("Last line")}) {
    const QString small = dir.filePath(QStringLiteral("small.fodt"));
    writeFile(small, smallPageTopic(lastLine));
    for (const QString kind : {QStringLiteral("fodt"), QStringLiteral("odt"), QStringLiteral("doc")}) {
      SCOPED_TRACE((kind + QLatin1Char(' ') + lastLine).toStdString());
      const QString topic = kind == QLatin1String("fodt")
                                ? small
                                : convert(app, dir.path(), QStringLiteral("small"), smallPageTopic(lastLine), kind);
      // (Once at the start of the manual, once behind another topic.)
      const QString manual = savedManual(dir, templatePath, {topic, later, topic, later});
      auto back = app.documents().open(manual, true);
      const std::vector<word::Document::Page> pages = back->pages();
      back->close();
      // Each time the topic's two pages, then the later topic's three, and
      // the page behind the last break: all the manual's. The OpenDocument
      // topic is of one section, its page style started again; the Word 97
      // one is of two sections, the first of which keeps its own page, as
      // any topic's first sections do.
      ASSERT_EQ(pages.size(), 11u);
      for (size_t p = 0; p < pages.size(); ++p) {
        if (kind == QLatin1String("doc") && (p == 0 || p == 5))
          continue;
        SCOPED_TRACE(p + 1);
        EXPECT_NEAR(pages[p].width, 21000, 5); // (hundredths of a millimetre)
        EXPECT_NEAR(pages[p].height, 29700, 5);
        EXPECT_EQ(pages[p].header.trimmed(), QStringLiteral("Manual header"));
        EXPECT_EQ(pages[p].footer.trimmed(), QStringLiteral("Manual footer"));
      }
    }
  }
}

// A topic on a small page of its own whose last paragraph, empty, starts the
// page numbering again at 7 with a page style: the one it is in
// (`ownFirst` false: a topic of one page style) or the default one after a
// first paragraph in a page style of its own.
QByteArray restartingTopic(bool ownFirst) {
  return smallPageOdf(
      QStringLiteral("<style:style style:name=\"P0\" style:family=\"paragraph\" style:master-page-name=\"Small\"/>"
                     "<style:style style:name=\"P1\" style:family=\"paragraph\" style:master-page-name=\"Standard\">"
                     "<style:paragraph-properties style:page-number=\"7\"/></style:style>"),
      QStringLiteral("<style:master-page style:name=\"Small\" style:page-layout-name=\"pm1\"/>"),
      QStringLiteral("<text:p%1>Small topic</text:p><text:p/><text:p text:style-name=\"P1\"/>")
          .arg(ownFirst ? QStringLiteral(" text:style-name=\"P0\"") : QString()));
}

// The manual's page numbers run on through a topic whose last section starts
// them again, also where that section starts with an empty paragraph: as a
// topic of one page style started again and of two, flat ODF and Word 97.
TEST(TopicPages, PageNumbersRunOnThroughATopicThatStartsThemAgain) {
  REQUIRE_OFFICE();
  REQUIRE_PDFTOTEXT();
  QTemporaryDir dir;
  word::Application &app = Office::instance().app();
  const QString templatePath =
      convert(app, dir.path(), QStringLiteral("template"),
              fodtXml(para(QStringLiteral("Manual start")), QString(),
                      QStringLiteral("<text:p>Manual page <text:page-number text:select-page=\"current\">1"
                                     "</text:page-number></text:p>")),
              QStringLiteral("dot"));
  const QString later = dir.filePath(QStringLiteral("later.rtf"));
  writeFile(later, "{\\rtf1\\ansi Later page 1\\page Later page 2\\page Later page 3\\par}");
  for (bool ownFirst : {false, true})
    for (const QString kind : {QStringLiteral("fodt"), QStringLiteral("doc")}) {
      SCOPED_TRACE((kind + (ownFirst ? QStringLiteral(", a first page style of its own") : QString())).toStdString());
      QString topic = dir.filePath(QStringLiteral("restarting.fodt"));
      writeFile(topic, restartingTopic(ownFirst));
      if (kind == QLatin1String("doc"))
        topic = convert(app, dir.path(), QStringLiteral("restarting"), restartingTopic(ownFirst), kind);
      QTemporaryDir out;
      const QStringList pages = manualPages(out, templatePath, {topic, later, topic, later});
      SCOPED_TRACE(pages.join(QLatin1Char('\n')).toStdString());
      ASSERT_EQ(pages.size(), 11);
      // (A topic's first section in a page style of its own shows no number.)
      for (int p = 0; p < pages.size(); ++p)
        if (pages[p].contains(QStringLiteral("Manual page")))
          EXPECT_TRUE(pages[p].endsWith(QStringLiteral("Manual page %1").arg(p + 1))) << pages[p].toStdString();
      EXPECT_EQ(pages.filter(QStringLiteral("Manual page")).size(), kind == QLatin1String("fodt") && !ownFirst ? 11 : 9);
    }
}

} // namespace
