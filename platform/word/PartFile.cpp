// What a part file is, read from its own bytes: its kind, its sections, a
// Word 2007 package's members; and the checks made before the office reads it.
//
// Every call to the office is a round trip through its pipe, and the
// compiler makes four selection calls per topic, so these are written to ask
// the office as little as they can: handles are kept in DocumentData, and
// what can be worked out here is not asked for.
#include "platform/word/WordPrivate.h"
#include "platform/word/Containers.h"

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertyState.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/document/XTypeDetection.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/drawing/TextVerticalAdjust.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/PageStyleLayout.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphAppend.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCopy.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XPropertyReplace.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <set>



namespace word {

const QStringList &documentNameEndings() {
  static const QStringList endings = {"doc", "dot",  "docx", "dotx", "docm", "dotm", "rtf", "odt", "ott",
                                      "fodt", "sxw", "stw", "wpd",  "wps",  "lwp",  "abw", "pdb"};
  return endings;
}

namespace detail {

namespace {

// ---- what a part is

bool namedAsDocument(const QFileInfo &fi) { return documentNameEndings().contains(fi.suffix().toLower()); }

// Whether a file holds a NUL byte near its start, which no text does.
bool holdsBinary(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && f.read(64 * 1024).contains('\0');
}

// Whether a file is, by its own bytes, a word-processor document of a kind the
// office reads as such: a Word 97 document (its compound file holds a
// "WordDocument" stream, and a stream begins with the Word mark), an
// OpenDocument text package (with the end of its directory), an RTF or a flat
// OpenDocument text. Asking the office's type detection takes a round trip and
// a read of the file in the office; these are told locally. A file this does
// not recognise is left to the office, and so is a Word 2007 package: which
// of the office's imports reads it follows from its detection.
bool recognisedDocument(const QString &path) {
  constexpr qint64 kMostRead = 8 * 1024 * 1024;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMostRead || f.size() < 64)
    return false;
  const QByteArray bytes = f.readAll();
  if (isCompoundFile(bytes)) {
    static const QByteArray stream = [] {
      QByteArray name;
      for (char c : QByteArrayLiteral("WordDocument"))
        if (c)
          name.append(c).append('\0');
      return name;
    }();
    if (!bytes.contains(stream))
      return false;
    const int shift = compoundSectorShift(bytes);
    if (shift == 0)
      return false;
    // A stream begins a sector of the file, or one of 64 bytes in it when
    // the stream is small; Word 97 and later mark theirs 0xA5EC, Word 6 and
    // 95 0xA5DC.
    for (qsizetype at = qsizetype(1) << shift; at + 2 <= bytes.size(); at += 64)
      if ((quint8(bytes[at]) == 0xEC || quint8(bytes[at]) == 0xDC) && quint8(bytes[at + 1]) == 0xA5)
        return true;
    return false;
  }
  if (bytes.startsWith(QByteArrayLiteral("PK\x03\x04"))) {
    // The end of the package's directory is in its last 64 KiB: a package
    // cut short has none.
    if (bytes.indexOf(QByteArrayLiteral("PK\x05\x06"), std::max<qsizetype>(0, bytes.size() - 65536 - 22)) < 0)
      return false;
    return bytes.mid(30, 8) == "mimetype" && le16(bytes, 26) == 8 &&
           bytes.mid(38 + le16(bytes, 28), 39) == "application/vnd.oasis.opendocument.text";
  }
  if (bytes.startsWith("{\\rtf"))
    return true;
  const QByteArray head = bytes.left(4096);
  return (head.startsWith("<?xml") || head.startsWith("\xEF\xBB\xBF<?xml")) && head.contains("<office:document") &&
         head.contains("office:mimetype=\"application/vnd.oasis.opendocument.text\"");
}

// The sections of an OpenDocument text, told from its body: each starts at
// a paragraph, heading or table of the body whose style names a page style
// (styles that no such element uses start nothing), and a body whose first
// one names none begins in the default page style. `content` holds the body
// and its automatic styles, `styles` the common styles and the page styles
// (empty for a flat file, which holds them all).
struct OdfSections {
  QStringList pageStyles; // of each section, in order
  bool firstNamed = false; // the body's first paragraph (or table) names the first one
  QHash<QString, QString> nextOf; // each page style's next one, where it names one
};

OdfSections odfSections(const QByteArray &content, const QByteArray &styles) {
  OdfSections result;
  // The paragraph and table styles that name a page style, by family and name.
  QHash<QString, QString> startsPage;
  QString defaultStyle;
  const auto in = [](const QXmlStreamReader &r, const char *space) {
    return r.namespaceUri().endsWith(QLatin1String(space));
  };
  // `withBody`: the file that holds the body (the other one's automatic
  // styles are its headers' and footers' own).
  const auto read = [&](const QByteArray &xml, bool withBody) {
    QXmlStreamReader r(xml);
    int outsideFlow = 0; // depth inside what starts no section: a paragraph's or table's content, frames, notes
    bool inBody = false, seenFirst = false, headersOwn = false;
    while (!r.atEnd()) {
      const QXmlStreamReader::TokenType token = r.readNext();
      if (token == QXmlStreamReader::EndElement) {
        if (outsideFlow > 0) {
          --outsideFlow;
        } else if (in(r, ":office:1.0")) {
          if (r.name() == QLatin1String("text"))
            inBody = false;
          else if (r.name() == QLatin1String("automatic-styles"))
            headersOwn = false;
        }
        continue;
      }
      if (token != QXmlStreamReader::StartElement)
        continue;
      const QStringView name = r.name();
      const QXmlStreamAttributes a = r.attributes();
      if (!inBody) {
        if (in(r, ":office:1.0")) {
          inBody = withBody && name == QLatin1String("text");
          headersOwn = !withBody && name == QLatin1String("automatic-styles");
        } else if (name == QLatin1String("style") && in(r, ":style:1.0") && !headersOwn) {
          const QString page = a.value(QLatin1String("style:master-page-name")).toString();
          if (!page.isEmpty())
            startsPage.insert(a.value(QLatin1String("style:family")).toString() + QLatin1Char('/') +
                                  a.value(QLatin1String("style:name")).toString(),
                              page);
        } else if (name == QLatin1String("master-page") && in(r, ":style:1.0")) {
          const QString page = a.value(QLatin1String("style:name")).toString();
          if (defaultStyle.isEmpty() || page == QLatin1String("Standard"))
            defaultStyle = page;
          const QString next = a.value(QLatin1String("style:next-style-name")).toString();
          if (!next.isEmpty())
            result.nextOf.insert(page, next);
        }
        continue;
      }
      if (outsideFlow > 0) {
        ++outsideFlow;
        continue;
      }
      const bool paragraph = (name == QLatin1String("p") || name == QLatin1String("h")) && in(r, ":text:1.0");
      const bool table = name == QLatin1String("table") && in(r, ":table:1.0");
      if (paragraph || table) {
        const QString page =
            paragraph ? startsPage.value(QStringLiteral("paragraph/") + a.value(QLatin1String("text:style-name")).toString())
                      : startsPage.value(QStringLiteral("table/") + a.value(QLatin1String("table:style-name")).toString());
        if (!seenFirst)
          result.firstNamed = !page.isEmpty();
        seenFirst = true;
        if (!page.isEmpty())
          result.pageStyles << page;
      }
      if (paragraph || table || in(r, ":drawing:1.0") || name == QLatin1String("note") ||
          name == QLatin1String("annotation") || name == QLatin1String("tracked-changes"))
        outsideFlow = 1;
    }
  };
  if (!styles.isEmpty())
    read(styles, false);
  read(content, true);
  if (!result.firstNamed)
    result.pageStyles.prepend(defaultStyle.isEmpty() ? QStringLiteral("Standard") : defaultStyle);
  return result;
}

} // namespace

// What in a Word 2007 package is not well-formed XML, or damaged (a member
// cut short, a table of contents that is not whole), empty when nothing is
// (or the file is no such package). The office's import of such a package
// stops at the fault and, with the office on a display, asks its user on the
// screen whether to go on loading, and waits; neither the insert nor a load
// takes an answer from us for that question. So such a part is refused before
// the office reads it. What the import reads is looked at: the list of
// content types, the package's relationships and, from them on, every XML
// part that a part read refers to (the document, styles, numbering, notes,
// comments, headers and footers) with its own relationships; members that
// nothing refers to are not. What is unpacked has a budget: past it, the rest
// is left to the office, under its time limit.
QString brokenXmlIn(const QString &path) {
  constexpr qint64 kMostRead = 64 * 1024 * 1024;
  constexpr qint64 kMostUnpacked = 24 * 1024 * 1024;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMostRead || !f.peek(4).startsWith("PK\x03\x04"))
    return QString();
  const QByteArray zip = f.readAll();
  bool directoryDamaged = false;
  const std::vector<ZipEntry> entries = zipDirectory(zip, &directoryDamaged);
  if (directoryDamaged)
    return QStringLiteral("the package's table of contents is damaged");
  QHash<QByteArray, const ZipEntry *> byName;
  for (const ZipEntry &e : entries)
    byName.insert(e.name, &e);
  if (!byName.contains("[Content_Types].xml"))
    return QString(); // not an Office Open XML package
  // The relationships of a part: "word/document.xml" has them in
  // "word/_rels/document.xml.rels", the package in "_rels/.rels".
  const auto relationshipsOf = [](const QByteArray &part) {
    const qsizetype slash = part.lastIndexOf('/');
    return part.left(slash + 1) + "_rels/" + part.mid(slash + 1) + ".rels";
  };
  QList<QByteArray> toRead = {"[Content_Types].xml", "_rels/.rels"};
  QSet<QByteArray> queued(toRead.begin(), toRead.end());
  qint64 budget = kMostUnpacked;
  for (qsizetype next = 0; next < toRead.size(); ++next) {
    const QByteArray member = toRead[next];
    const ZipEntry *entry = byName.value(member);
    if (!entry)
      continue;
    if (qint64(entry->size) > budget)
      return QString(); // left to the office
    budget -= entry->size;
    const Unpacked unpacked = unpackMember(zip, *entry);
    if (unpacked.status == Unpacked::Damaged)
      return QStringLiteral("its part %1 is cut short or does not match the package's table of contents")
          .arg(QString::fromUtf8(member));
    const QByteArray &xml = unpacked.bytes;
    if (xml.isEmpty())
      continue;
    // The folder the part's relationships' targets are relative to.
    const bool relationships = member.endsWith(".rels");
    QByteArray base;
    if (relationships) {
      base = member.left(member.lastIndexOf("_rels/"));
    }
    // A name with an undeclared prefix stops the import too.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
      if (reader.readNext() != QXmlStreamReader::StartElement || !relationships ||
          reader.name() != QLatin1String("Relationship"))
        continue;
      const QXmlStreamAttributes a = reader.attributes();
      if (a.value(QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0)
        continue;
      const QByteArray target = a.value(QLatin1String("Target")).toUtf8();
      QByteArray part = target.startsWith('/') ? target.mid(1) : base + target;
      part = QDir::cleanPath(QString::fromUtf8(part)).toUtf8();
      if (!part.toLower().endsWith(".xml"))
        continue;
      for (const QByteArray &m : {part, relationshipsOf(part)})
        if (!queued.contains(m)) {
          queued.insert(m);
          toRead << m;
        }
    }
    if (!reader.hasError())
      continue;
    QString why = reader.errorString();
    if (why.endsWith(QLatin1Char('.')))
      why.chop(1);
    return QStringLiteral("its part %1 is not well-formed XML (line %2: %3)")
        .arg(QString::fromUtf8(member))
        .arg(reader.lineNumber())
        .arg(why);
  }
  return QString();
}

// How a part's sections go in, told by its own bytes. The office's insert of
// a part of more than one section drops the page styles of its sections, and
// with them their headers and footers and the breaks between them, unless
// the part is a Word 97 document. A Word 2007 document
// has a section's settings at the end of each section; an RTF document ends
// each section but the last with \sect; an OpenDocument text starts each
// section with a paragraph style that names a page style.
PartSections partSections(const QString &path) {
  constexpr qint64 kMostRead = 64 * 1024 * 1024;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMostRead)
    return PartSections::One;
  if (isCompoundFile(f.peek(8)))
    return PartSections::Word97;
  const QByteArray bytes = f.readAll();
  const auto lost = [](bool more) { return more ? PartSections::Lost : PartSections::One; };
  if (bytes.startsWith("{\\rtf")) {
    static const QRegularExpression sectionEnd(QStringLiteral("\\\\sect(?![a-z])"));
    return lost(QString::fromLatin1(bytes).contains(sectionEnd));
  }
  OdfSections sections;
  if (bytes.startsWith("PK\x03\x04")) {
    const QByteArray xml = zipMember(bytes, "word/document.xml");
    if (!xml.isEmpty())
      return lost(xml.count("<w:sectPr") > 1);
    sections = odfSections(zipMember(bytes, "content.xml"), zipMember(bytes, "styles.xml"));
  } else if (bytes.left(4096).contains("<office:document")) {
    sections = odfSections(bytes, QByteArray());
  } else {
    return PartSections::One;
  }
  // OpenDocument: the sections its body starts.
  return sections.pageStyles.size() == 1 && sections.firstNamed ? PartSections::OneOwnStyle
                                                                : lost(sections.pageStyles.size() > 1);
}

PartFirstPage partFirstPage(const QString &path) {
  constexpr qint64 kMostRead = 64 * 1024 * 1024;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly) || f.size() > kMostRead)
    return {};
  const QByteArray bytes = f.readAll();
  if (bytes.startsWith("{\\rtf")) {
    // Section settings run from the start (or a \sect) to the next \sect.
    static const QRegularExpression sectionEnd(QStringLiteral("\\\\sect(?![a-z])"));
    static const QRegularExpression titlePage(QStringLiteral("\\\\titlepg(?![a-z])"));
    const QString text = QString::fromLatin1(bytes);
    const QRegularExpressionMatch end = sectionEnd.match(text);
    const qsizetype firstEnd = end.hasMatch() ? end.capturedStart() : text.size();
    const QRegularExpressionMatch title = titlePage.match(text);
    return {int(text.count(sectionEnd)) + 1, title.hasMatch() && title.capturedStart() < firstEnd};
  }
  QByteArray xml, content, styles;
  if (bytes.startsWith("PK\x03\x04")) {
    xml = zipMember(bytes, "word/document.xml");
    if (xml.isEmpty()) {
      content = zipMember(bytes, "content.xml");
      styles = zipMember(bytes, "styles.xml");
    }
  } else if (bytes.left(4096).contains("<office:document")) {
    content = bytes; // and its styles
  }
  if (!content.isEmpty()) {
    // OpenDocument: the first section has a first page of its own when its
    // page style goes on into another.
    const OdfSections sections = odfSections(content, styles);
    const QString first = sections.pageStyles.first(), next = sections.nextOf.value(first);
    // A paragraph that names the page style its section is in, one whose
    // pages go on in it, starts a page, not a section.
    int count = 1;
    for (qsizetype i = 1; i < sections.pageStyles.size(); ++i) {
      const QString &style = sections.pageStyles[i];
      const QString goesOn = sections.nextOf.value(style, style);
      count += style != sections.pageStyles[i - 1] || goesOn != style;
    }
    return {count, !next.isEmpty() && next != first};
  }
  const qsizetype at = xml.indexOf("<w:sectPr");
  if (at < 0)
    return {};
  // The first section's settings: up to their end (none when its element is
  // empty).
  const qsizetype tagEnd = xml.indexOf('>', at);
  const qsizetype end = tagEnd > 0 && xml[tagEnd - 1] == '/' ? tagEnd : xml.indexOf("</w:sectPr>", at);
  const QByteArray first = xml.mid(at, end < 0 ? -1 : end - at);
  static const QRegularExpression titlePage(QStringLiteral("<w:titlePg(?:\\s*/>|>|\\s+w:val=\"(?:1|true|on)\")"));
  return {int(xml.count("<w:sectPr")), titlePage.match(QString::fromUtf8(first)).hasMatch()};
}

bool compoundDocument(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) && isCompoundFile(f.peek(8));
}

bool flatXmlDocument(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray head = f.peek(4096);
  return (head.startsWith("<?xml") || head.startsWith("\xEF\xBB\xBF<?xml")) && head.contains("<office:document");
}

void makeWord97Copy(Session &s, const QString &path, const QString &copy, const rtl::OUString &filter) {
  Questions questions;
  std::vector<beans::PropertyValue> load = {
      prop("Hidden", Any(true)), prop("ReadOnly", Any(true)),
      prop("MacroExecutionMode", Any(document::MacroExecMode::NEVER_EXECUTE)),
      prop("InteractionHandler", questions.handler())};
  if (!filter.isEmpty())
    load.push_back(prop("FilterName", Any(filter)));
  Reference<lang::XComponent> part;
  try {
    part = s.desktop->loadComponentFromURL(fileUrl(path), "_blank", 0,
                                           uno::Sequence<beans::PropertyValue>(load.data(), sal_Int32(load.size())));
  } catch (const lang::DisposedException &) {
    throw;
  } catch (const uno::Exception &) {
  }
  if (questions.askedForPassword())
    throw NotReadable(QStringLiteral("the file is protected by a password"));
  if (!part.is()) {
    if (questions.couldNotRead())
      throw NotReadable(QStringLiteral("the office could not read the file"), true);
    throw NotReadable(questions.askedAnything()
                          ? QStringLiteral("the file is damaged: the office cannot open it without asking about it")
                          : QStringLiteral("the file is damaged: the office cannot open it"));
  }
  struct CloseAtEnd {
    Reference<lang::XComponent> part;
    ~CloseAtEnd() {
      try {
        if (Reference<util::XCloseable> c(part, UNO_QUERY); c.is())
          c->close(true);
        else
          part->dispose();
      } catch (const uno::Exception &) {
      }
    }
  } closeAtEnd{part};
  try {
    markAsOurs(part);
    const beans::PropertyValue store[] = {prop("FilterName", Any(rtl::OUString("MS Word 97"))),
                                          prop("Overwrite", Any(true))};
    Reference<frame::XStorable>(part, UNO_QUERY_THROW)
        ->storeToURL(fileUrl(copy), uno::Sequence<beans::PropertyValue>(store, 2));
  } catch (const lang::DisposedException &) {
    throw;
  } catch (const uno::Exception &e) {
    throw NotWritten(qs(e.Message).trimmed());
  }
  QFile written(copy);
  if (!written.open(QIODevice::ReadOnly) || !isCompoundFile(written.read(8)))
    throw NotWritten(QStringLiteral("what the office wrote is no Word 97 document"));
}

// Refuses a part the office would not insert as the document it is: one of a
// kind it does not know, and one that it would take only as plain text while
// its name says a document (a document cut short, say: the office cannot
// open it as one) or it holds bytes no text does (a damaged file).
// Taken as text, such bytes become characters that the office cannot pass
// back through its connection: the next call that reads the text loses the
// connection.
// Returns the import filter to insert the part with, empty for the one the
// office picks itself: a Word 2007 document that the office takes for its
// "Office Open XML" kind (as it does the ones it wrote itself) is read by the
// same import under its Word name, as the other one inserts nothing.
rtl::OUString checkInsertable(Session &s, const QFileInfo &fi, const QString &what) {
  if (recognisedDocument(fi.absoluteFilePath()))
    return rtl::OUString();
  if (!s.typeDetection.is())
    s.typeDetection = s.context->getServiceManager()->createInstanceWithContext(
        "com.sun.star.document.TypeDetection", s.context);
  Reference<document::XTypeDetection> detection(s.typeDetection, UNO_QUERY_THROW);
  const Questions questions; // a protected Word 2007 document asks for its password here
  uno::Sequence<beans::PropertyValue> descriptor =
      props({prop("URL", Any(fileUrl(fi.absoluteFilePath()))), prop("InteractionHandler", questions.handler())});
  const rtl::OUString type = detection->queryTypeByDescriptor(descriptor, true);
  if (questions.askedForPassword())
    throw Error(QStringLiteral("%1: the file is protected by a password").arg(what));
  if (type.isEmpty())
    throw Error(QStringLiteral("%1: it is not a document the office can read (damaged, or of a kind it does not "
                               "know)")
                    .arg(what));
  rtl::OUString filter;
  for (const auto &p : descriptor)
    if (p.Name == "FilterName")
      p.Value >>= filter;
  const bool plainText = type == "generic_Text" || filter.startsWith("Text");
  if (plainText && namedAsDocument(fi))
    throw Error(QStringLiteral("%1: the file is damaged: the office cannot open it as a .%2 document")
                    .arg(what, fi.suffix()));
  if (plainText && holdsBinary(fi.absoluteFilePath()))
    throw Error(QStringLiteral("%1: the file is damaged: it holds no readable text").arg(what));
  if (filter == "Office Open XML Text")
    return "MS Word 2007 XML";
  if (filter == "Office Open XML Text Template")
    return "MS Word 2007 XML Template";
  return rtl::OUString();
}

} // namespace detail
} // namespace word
