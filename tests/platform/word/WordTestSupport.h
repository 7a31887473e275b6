#pragma once
// Shared by the word-processor layer's tests: one office per test program,
// started on first use on a pipe and profile of the program's own and quit at
// the end, and small fixture documents written as flat ODF, RTF or Word 2007
// packages.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <zlib.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <unistd.h>

#include "platform/word/Word.h"
#include "tests/support/TestOffice.h"
#include "tests/support/Files.h"

// Readable QStrings in gtest's failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
  *os << "{";
  for (qsizetype i = 0; i < l.size(); ++i)
    *os << (i ? ", \"" : "\"") << l[i].toStdString() << '"';
  *os << "}";
}

namespace wordtest {


class Office : public ::testing::Environment {
public:
  // Registered with gtest when the program starts (WordTestSupport.cpp).
  static Office &instance() { return *registered; }
  static Office *const registered;

  // The shared office, started on first use.
  word::Application &app() {
    if (!app_)
      app_ = word::Application::attachOrStart(testOptions(QStringLiteral("shared"), profile_.path()));
    return *app_;
  }

  QString profilePath() const { return profile_.path(); }

  void TearDown() override {
    if (app_ && app_->isConnected()) {
      // Anything a test left open goes with the office.
      EXPECT_NO_THROW(app_->quit());
    }
    app_.reset();
    word::endPartConverter();
  }

private:
  QTemporaryDir profile_;
  std::unique_ptr<word::Application> app_;
};

inline bool officeInstalled() { return !word::OfficeOptions::findProgram().isEmpty(); }

#define REQUIRE_OFFICE()                                                                                 \
  do {                                                                                                   \
    if (!::wordtest::officeInstalled())                                                                  \
      GTEST_SKIP() << "LibreOffice (soffice) is not installed: the word-processor layer needs it";       \
  } while (0)

inline QString xmlEscape(const QString &s) { return s.toHtmlEscaped(); }

// Flat ODF body pieces.
inline QString para(const QString &text) { return QStringLiteral("<text:p>%1</text:p>").arg(xmlEscape(text)); }
inline QString heading(const QString &text, const QString &bookmark = QString()) {
  const QString mark = bookmark.isEmpty() ? QString() : QStringLiteral("<text:bookmark text:name=\"%1\"/>").arg(bookmark);
  return QStringLiteral("<text:h text:style-name=\"Heading_20_1\" text:outline-level=\"1\">%1%2</text:h>")
      .arg(mark, xmlEscape(text));
}
// A paragraph with a place (a point) at its end.
inline QString paraWithPlace(const QString &text, const QString &place) {
  return QStringLiteral("<text:p>%1<text:bookmark text:name=\"%2\"/></text:p>").arg(xmlEscape(text), place);
}
inline QString tableOfContents() {
  return QStringLiteral(
      "<text:table-of-content text:name=\"Contents1\">"
      "<text:table-of-content-source text:outline-level=\"3\">"
      "<text:index-title-template>Contents</text:index-title-template>"
      "<text:table-of-content-entry-template text:outline-level=\"1\">"
      "<text:index-entry-text/><text:index-entry-tab-stop style:type=\"right\" style:leader-char=\".\"/>"
      "<text:index-entry-page-number/>"
      "</text:table-of-content-entry-template>"
      "</text:table-of-content-source>"
      "<text:index-body><text:index-title text:name=\"Contents1_Head\"><text:p>Contents</text:p></text:index-title>"
      "<text:p>(not yet updated)</text:p></text:index-body>"
      "</text:table-of-content>");
}

// A whole flat ODF text document from raw XML: body, header and footer
// contents (empty: none), and automatic text styles.
inline QByteArray fodtXml(const QString &body, const QString &headerXml, const QString &footerXml,
                          const QString &textStyles = QString()) {
  const QString hf = (headerXml.isEmpty() ? QString() : QStringLiteral("<style:header>%1</style:header>").arg(headerXml)) +
                     (footerXml.isEmpty() ? QString() : QStringLiteral("<style:footer>%1</style:footer>").arg(footerXml));
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
             "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
             "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
             "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
             "<office:automatic-styles>%3<style:page-layout style:name=\"pm1\">"
             "<style:page-layout-properties fo:page-width=\"21cm\" fo:page-height=\"29.7cm\" fo:margin-top=\"2cm\" "
             "fo:margin-bottom=\"2cm\" fo:margin-left=\"2cm\" fo:margin-right=\"2cm\"/>"
             "</style:page-layout></office:automatic-styles>"
             "<office:master-styles><style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">%2"
             "</style:master-page></office:master-styles>"
             "<office:body><office:text>%1</office:text></office:body></office:document>\n")
      .arg(body, hf, textStyles)
      .toUtf8();
}

// A whole flat ODF text document, with a one-paragraph header and footer
// when given.
inline QByteArray fodt(const QString &body, const QString &header = QString(), const QString &footer = QString()) {
  return fodtXml(body, header.isEmpty() ? QString() : para(header), footer.isEmpty() ? QString() : para(footer));
}

// An RTF document: one heading with a place of its own, a paragraph, and the
// place "End" at its end. Written directly, no office needed.
inline QByteArray rtfTopic(const QString &headingText, const QString &headingPlace, const QString &body) {
  auto esc = [](const QString &s) {
    QString out;
    for (QChar c : s) {
      if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
        out += QLatin1Char('\\');
      out += c;
    }
    return out;
  };
  return QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                        "{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}}"
                        "\\pard\\plain\\s1\\outlinelevel0 {\\*\\bkmkstart %2}{\\*\\bkmkend %2}%1\\par"
                        "\\pard\\plain\\s0 %3{\\*\\bkmkstart End}{\\*\\bkmkend End}\\par}")
      .arg(esc(headingText), headingPlace, esc(body))
      .toLatin1();
}

// Writes `name`.fodt into `dir` and has the office convert it to `name`.`ext`;
// returns the converted file's path.
inline QString convert(word::Application &app, const QString &dir, const QString &name, const QByteArray &fodtText,
                       const QString &ext) {
  const QString source = dir + QLatin1Char('/') + name + QStringLiteral(".fodt");
  const QString target = dir + QLatin1Char('/') + name + QLatin1Char('.') + ext;
  writeFile(source, fodtText);
  auto doc = app.documents().open(source, true);
  doc->saveAs(target);
  doc->close();
  return target;
}

// A zip package of the given members, stored uncompressed or deflated.
inline QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>> &members, bool deflated = false) {
  QByteArray zip, directory;
  const auto u16 = [](QByteArray &to, quint32 v) { to.append(char(v & 0xff)).append(char(v >> 8 & 0xff)); };
  const auto u32 = [&](QByteArray &to, quint32 v) { u16(to, v & 0xffff), u16(to, v >> 16); };
  for (const auto &[name, bytes] : members) {
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
    QByteArray packed = bytes;
    if (deflated) {
      z_stream z{};
      deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      packed.resize(qsizetype(deflateBound(&z, uLong(bytes.size()))));
      z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
      z.avail_in = uInt(bytes.size());
      z.next_out = reinterpret_cast<Bytef *>(packed.data());
      z.avail_out = uInt(packed.size());
      deflate(&z, Z_FINISH);
      packed.resize(qsizetype(z.total_out));
      deflateEnd(&z);
    }
    const quint32 method = deflated ? 8 : 0;
    const quint32 offset = quint32(zip.size());
    zip += "PK\x03\x04";
    u16(zip, 20), u16(zip, 0), u16(zip, method), u16(zip, 0), u16(zip, 0x21);
    u32(zip, crc), u32(zip, quint32(packed.size())), u32(zip, quint32(bytes.size()));
    u16(zip, quint32(name.size())), u16(zip, 0);
    zip += name + packed;
    directory += "PK\x01\x02";
    u16(directory, 20), u16(directory, 20), u16(directory, 0), u16(directory, method), u16(directory, 0),
        u16(directory, 0x21);
    u32(directory, crc), u32(directory, quint32(packed.size())), u32(directory, quint32(bytes.size()));
    u16(directory, quint32(name.size())), u16(directory, 0), u16(directory, 0), u16(directory, 0), u16(directory, 0);
    u32(directory, 0), u32(directory, offset);
    directory += name;
  }
  const quint32 at = quint32(zip.size());
  zip += directory + "PK\x05\x06";
  u16(zip, 0), u16(zip, 0), u16(zip, quint32(members.size())), u16(zip, quint32(members.size()));
  u32(zip, quint32(directory.size())), u32(zip, at), u16(zip, 0);
  return zip;
}

// A part of a Word 2007 package beside its document: `kind` is "header",
// "footer", "footnotes" or "endnotes"; the document refers to it as
// "rId<kind><n>" (rIdheader1, say), and it is stored as <kind><n>.xml.
struct DocxPart {
  QByteArray kind;
  int n = 1;
  QByteArray xml; // the part's contents inside its root element
};

inline const QByteArray kWordNamespaces = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// A Word 2007 document of `body` (the contents of w:body) and `parts`.
inline QByteArray docx(const QByteArray &body, const QList<DocxPart> &parts = {}) {
  const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
  QByteArray types = head + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"rels\" "
                            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                            "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  QByteArray rels = head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  QList<std::pair<QByteArray, QByteArray>> members;
  for (const DocxPart &p : parts) {
    const QByteArray name = p.kind + QByteArray::number(p.n) + ".xml";
    const QByteArray root = p.kind == "header" ? "w:hdr" : p.kind == "footer" ? "w:ftr" : "w:" + p.kind;
    types += "<Override PartName=\"/word/" + name +
             "\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml." + p.kind + "+xml\"/>";
    rels += "<Relationship Id=\"rId" + p.kind + QByteArray::number(p.n) +
            "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + p.kind +
            "\" Target=\"" + name + "\"/>";
    members.append({"word/" + name, head + "<" + root + " " + kWordNamespaces + ">" + p.xml + "</" + root + ">"});
  }
  members.prepend({"word/_rels/document.xml.rels", rels + "</Relationships>"});
  members.prepend({"word/document.xml", head + "<w:document " + kWordNamespaces + "><w:body>" + body +
                                            "</w:body></w:document>"});
  members.prepend({"_rels/.rels", head + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                         "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                                         "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                                         "Target=\"word/document.xml\"/></Relationships>"});
  members.prepend({"[Content_Types].xml", types + "</Types>"});
  return storedZip(members, true);
}

// A Word 2007 paragraph of plain text.
inline QByteArray wParagraph(const QString &text) {
  return "<w:p><w:r><w:t xml:space=\"preserve\">" + text.toHtmlEscaped().toUtf8() + "</w:t></w:r></w:p>";
}

// A new manual from `templatePath` with `parts` inserted one after the
// other, each followed by a new-page section break, saved as `manual`.
inline QString buildManual(word::Application &app, const QString &templatePath, const QStringList &parts,
                           const QString &manual) {
  auto doc = app.documents().add(templatePath);
  word::Selection &sel = doc->selection();
  for (const QString &part : parts) {
    sel.collapse();
    sel.insertFile(part);
    sel.collapse();
    sel.insertBreak(word::BreakType::SectionNextPage);
  }
  doc->saveAs(manual);
  doc->close();
  return manual;
}

// What each page of a document shows, as another office lays it out and
// prints it: words separated by single spaces.
inline QStringList printedPages(const QString &document, const QString &scratch) {
  QProcess office;
  office.start(word::OfficeOptions::findProgram(),
               {QStringLiteral("-env:UserInstallation=file://") + scratch + QStringLiteral("/profile"),
                QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                QStringLiteral("pdf"), QStringLiteral("--outdir"), scratch, document});
  office.waitForFinished(180000);
  const QString pdf = scratch + QLatin1Char('/') + QFileInfo(document).completeBaseName() + QStringLiteral(".pdf");
  QProcess text;
  text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
  text.waitForFinished(60000);
  QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split(QLatin1Char('\f'));
  for (QString &p : pages)
    p = p.simplified();
  while (!pages.isEmpty() && pages.last().isEmpty())
    pages.removeLast();
  return pages;
}

#define REQUIRE_PDFTOTEXT()                                                                              \
  do {                                                                                                   \
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())                           \
      GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";                                      \
  } while (0)

// Lines of a text, without empty ones.
inline QStringList lines(const QString &text) {
  QStringList out;
  for (const QString &l : text.split(QRegularExpression(QStringLiteral("[\r\n]"))))
    if (!l.trimmed().isEmpty())
      out << l.trimmed();
  return out;
}

} // namespace wordtest
