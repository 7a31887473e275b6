// Stories: the kinds of text of a document, and literal find and replace in them.
#include "platform/word/WordPrivate.h"

#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XUndoManager.hpp>
#include <com/sun/star/document/XUndoManagerSupplier.hpp>
#include <com/sun/star/drawing/XDrawPageSupplier.hpp>
#include <com/sun/star/drawing/XShapes.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFrames.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/frame/XTitle.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XDocumentIndex.hpp>
#include <com/sun/star/text/XDocumentIndexesSupplier.hpp>
#include <com/sun/star/text/XEndnotesSupplier.hpp>
#include <com/sun/star/text/XFootnotesSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextFieldsSupplier.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XTextTable.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <com/sun/star/util/XRefreshable.hpp>
#include <com/sun/star/util/XReplaceable.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QSysInfo>
#include <QUrl>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <set>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>


namespace word {
using namespace detail;

namespace {

struct HeaderFooterKind {
  StoryType type;
  const char *on;     // switched on
  const char *text;   // its text
  const char *shared; // when this is true the kind does not exist apart
};

const HeaderFooterKind headerFooterKinds[] = {
    {StoryType::PrimaryHeader, "HeaderIsOn", "HeaderText", nullptr},
    {StoryType::EvenPagesHeader, "HeaderIsOn", "HeaderTextLeft", "HeaderIsShared"},
    {StoryType::FirstPageHeader, "HeaderIsOn", "HeaderTextFirst", "FirstIsShared"},
    {StoryType::PrimaryFooter, "FooterIsOn", "FooterText", nullptr},
    {StoryType::EvenPagesFooter, "FooterIsOn", "FooterTextLeft", "FooterIsShared"},
    {StoryType::FirstPageFooter, "FooterIsOn", "FooterTextFirst", "FirstIsShared"},
};

bool isHeaderFooter(StoryType t) { return static_cast<int>(t) >= 6 && static_cast<int>(t) <= 11; }

// The header and footer texts of the document, by kind: those of the page
// styles in use and of the styles they follow into (the even pages of an
// odd-page section that so far has one page, for example).
// `everyStyle` takes the headers and footers of every page style, in use or
// not: what is in use follows a layout that the office may still be
// finishing, and a replacement must miss none.
DocumentData::HeaderFooterTexts collectHeadersAndFooters(DocumentData &d, bool everyStyle) {
  Reference<container::XNameContainer> styles = d.pageStyles();
  // Asked of each style in one call (each call is a round trip): its follow
  // style, its switches and its header and footer texts.
  constexpr sal_Int32 kSwitches = 6;
  static const uno::Sequence<rtl::OUString> askedSeq = [] {
    std::vector<rtl::OUString> names{"FollowStyle",    "HeaderIsOn",     "HeaderIsShared",
                                     "FooterIsOn",     "FooterIsShared", "FirstIsShared"};
    for (const auto &kind : headerFooterKinds)
      names.push_back(rtl::OUString::createFromAscii(kind.text));
    return uno::Sequence<rtl::OUString>(names.data(), static_cast<sal_Int32>(names.size()));
  }();
  struct Found {
    rtl::OUString name;
    uno::Sequence<Any> values; // as askedSeq
  };
  std::vector<Found> found;
  auto add = [&](const rtl::OUString &name, const Reference<style::XStyle> &style) {
    Reference<beans::XMultiPropertySet> p(style, UNO_QUERY);
    if (p.is())
      found.push_back({name, propertyValues(p, askedSeq)});
  };
  for (const auto &name : styles->getElementNames()) {
    const Reference<style::XStyle> style = d.pageStyle(name);
    if (!everyStyle && !style->isInUse())
      continue;
    add(name, style);
  }
  for (size_t i = 0; i < found.size(); ++i) {
    rtl::OUString follow;
    found[i].values[0] >>= follow;
    if (!follow.isEmpty() && styles->hasByName(follow) &&
        std::none_of(found.begin(), found.end(), [&](const Found &f) { return f.name == follow; }))
      add(follow, d.pageStyle(follow));
  }
  DocumentData::HeaderFooterTexts kinds;
  for (const auto &kind : headerFooterKinds)
    kinds.push_back({kind.type, {}});
  auto flag = [](const Found &f, const char *name, bool fallback) {
    for (sal_Int32 i = 0; i < kSwitches; ++i)
      if (askedSeq[i].equalsAscii(name)) {
        bool v = fallback;
        f.values[i] >>= v;
        return v;
      }
    return fallback;
  };
  for (const auto &f : found)
    for (size_t k = 0; k < std::size(headerFooterKinds); ++k) {
      const auto &kind = headerFooterKinds[k];
      if (!flag(f, kind.on, false) || (kind.shared && flag(f, kind.shared, true)))
        continue;
      Reference<text::XText> t(f.values[kSwitches + sal_Int32(k)], UNO_QUERY);
      if (t.is())
        kinds[k].second.push_back(t);
    }
  return kinds;
}

const DocumentData::HeaderFooterTexts &headersAndFooters(DocumentData &d) {
  if (!d.headersAndFooters)
    d.headersAndFooters = collectHeadersAndFooters(d, false);
  return *d.headersAndFooters;
}

const DocumentData::HeaderFooterTexts &everyHeaderAndFooter(DocumentData &d) {
  if (!d.everyHeaderAndFooter)
    d.everyHeaderAndFooter = collectHeadersAndFooters(d, true);
  return *d.everyHeaderAndFooter;
}

Reference<uno::XInterface> identity(const Reference<text::XText> &t) { return Reference<uno::XInterface>(t, UNO_QUERY); }

// The texts of a list of notes.
std::vector<Reference<text::XText>> noteTexts(const Reference<container::XIndexAccess> &list) {
  std::vector<Reference<text::XText>> texts;
  for (sal_Int32 i = 0, n = list.is() ? list->getCount() : 0; i < n; ++i) {
    Reference<text::XText> t(list->getByIndex(i), UNO_QUERY);
    if (t.is())
      texts.push_back(t);
  }
  return texts;
}

std::vector<Reference<text::XText>> footnotesOf(const DocumentData &d) {
  Reference<text::XFootnotesSupplier> fs(d.model, UNO_QUERY);
  return fs.is() ? noteTexts(fs->getFootnotes()) : std::vector<Reference<text::XText>>();
}

std::vector<Reference<text::XText>> endnotesOf(const DocumentData &d) {
  Reference<text::XEndnotesSupplier> es(d.model, UNO_QUERY);
  return es.is() ? noteTexts(es->getEndnotes()) : std::vector<Reference<text::XText>>();
}

// The texts of the drawing shapes that hold text, shapes in groups included,
// in the body and in headers and footers alike (one draw page holds them
// all). Text frames are left out: the office's search reaches them. A
// document with no shape costs one call.
void shapeTextsIn(const Reference<container::XIndexAccess> &shapes, std::vector<Reference<text::XText>> &texts) {
  for (sal_Int32 i = 0, n = shapes->getCount(); i < n; ++i) {
    const Any shape = shapes->getByIndex(i);
    if (Reference<text::XTextFrame>(shape, UNO_QUERY).is())
      continue;
    if (Reference<container::XIndexAccess> group(shape, UNO_QUERY); group.is() &&
                                                                    Reference<drawing::XShapes>(shape, UNO_QUERY).is())
      shapeTextsIn(group, texts);
    else if (Reference<text::XText> t(shape, UNO_QUERY); t.is())
      texts.push_back(t);
  }
}

const std::vector<Reference<text::XText>> &shapeTexts(DocumentData &d) {
  if (!d.shapeTexts) {
    if (!d.drawPage.is())
      if (Reference<drawing::XDrawPageSupplier> supplier(d.model, UNO_QUERY); supplier.is())
        d.drawPage.set(supplier->getDrawPage(), UNO_QUERY);
    std::vector<Reference<text::XText>> texts;
    if (d.drawPage.is())
      shapeTextsIn(d.drawPage, texts);
    d.shapeTexts = std::move(texts);
  }
  return *d.shapeTexts;
}

// Literal replace in the laid-out texts of the document (main text, tables,
// frames, notes) whose text `accept` admits, through the office's search.
int replaceFound(const DocumentData &d, const QString &findText, const QString &replacement, MatchCase matchCase,
                 const std::function<bool(const Reference<uno::XInterface> &)> &accept) {
  Reference<util::XSearchable> searchable(d.model, UNO_QUERY_THROW);
  Reference<util::XReplaceDescriptor> rd = literalSearch(d, findText, replacement, matchCase);
  Reference<container::XIndexAccess> found = searchable->findAll(Reference<util::XSearchDescriptor>(rd.get()));
  const rtl::OUString with = ou(replacement);
  int count = 0;
  for (sal_Int32 i = 0, n = found.is() ? found->getCount() : 0; i < n; ++i) {
    Reference<text::XTextRange> r(found->getByIndex(i), UNO_QUERY);
    if (!r.is() || !accept(identity(r->getText())))
      continue;
    r->setString(with);
    ++count;
  }
  return count;
}

// Text portions that take up no character of the text.
bool zeroWidthPortion(const rtl::OUString &type) {
  return type == "Bookmark" || type == "ReferenceMark" || type == "DocumentIndexMark" || type == "Redline" ||
         type == "SoftPageBreak" || type == "Annotation" || type == "AnnotationEnd" || type == "InContentMetadata";
}

// Literal replace in one paragraph, portion by portion: a match may run over
// several text portions (changes of formatting) but not over a field, note
// anchor or anything else that is not text.
int replaceInParagraph(const Reference<text::XText> &text, const Reference<container::XEnumerationAccess> &paragraph,
                       const QString &findText, const rtl::OUString &replacement, Qt::CaseSensitivity cs) {
  struct Portion {
    Reference<text::XTextRange> range;
    int from = 0; // where it starts in `joined`
  };
  std::vector<Portion> portions;
  QString joined;
  std::vector<int> owner; // the portion of each character of `joined`, -1 for a barrier
  Reference<container::XEnumeration> e = paragraph->createEnumeration();
  while (e->hasMoreElements()) {
    Reference<text::XTextRange> r(e->nextElement(), UNO_QUERY);
    Reference<beans::XPropertySet> p(r, UNO_QUERY);
    if (!r.is() || !p.is())
      continue;
    rtl::OUString type;
    p->getPropertyValue("TextPortionType") >>= type;
    if (type == "Text") {
      const QString t = qs(r->getString());
      portions.push_back({r, static_cast<int>(joined.size())});
      joined += t;
      owner.insert(owner.end(), t.size(), static_cast<int>(portions.size()) - 1);
    } else if (!zeroWidthPortion(type)) {
      joined += QChar(0xFFFC);
      owner.push_back(-1);
    }
  }
  std::vector<std::pair<int, int>> matches;
  for (int at = joined.indexOf(findText, 0, cs); at >= 0; at = joined.indexOf(findText, at + findText.size(), cs)) {
    bool clean = true;
    for (int k = at; k < at + findText.size(); ++k)
      clean = clean && owner[k] >= 0;
    if (clean)
      matches.push_back({at, at + static_cast<int>(findText.size())});
  }
  // From the last to the first, so that the earlier ones stay in place.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    const Portion &first = portions[owner[it->first]];
    const Portion &last = portions[owner[it->second - 1]];
    Reference<text::XTextCursor> end = text->createTextCursorByRange(last.range->getStart());
    end->goRight(static_cast<sal_Int16>(it->second - last.from), false);
    Reference<text::XTextCursor> c = text->createTextCursorByRange(first.range->getStart());
    c->goRight(static_cast<sal_Int16>(it->first - first.from), false);
    c->gotoRange(end->getStart(), true);
    c->setString(replacement);
  }
  return static_cast<int>(matches.size());
}

// The whole text of a header, footer or other text, tables included (the
// office's own string of a text leaves out what its tables hold): paragraphs
// and table cells separated by "\n".
} // namespace

QString detail::wholeText(const Reference<text::XText> &text) {
  QStringList parts;
  Reference<container::XEnumeration> e = Reference<container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
  while (e->hasMoreElements()) {
    const Reference<uno::XInterface> element(e->nextElement(), UNO_QUERY);
    if (Reference<text::XTextTable> table(element, UNO_QUERY); table.is()) {
      for (const auto &cellName : table->getCellNames())
        if (Reference<text::XText> cell(table->getCellByName(cellName), UNO_QUERY); cell.is())
          parts << wholeText(cell);
    } else if (Reference<text::XTextRange> paragraph(element, UNO_QUERY); paragraph.is()) {
      parts << qs(paragraph->getString());
    }
  }
  return parts.join(QLatin1Char('\n'));
}

namespace {

// A drawing shape's text (never a table) is read whole and replaced through
// a cursor of its own: the paragraph and portion objects the office makes
// for such a text may not be let go of once the text has changed under them
// (the office fails on that, now and then, and closes).
QString shapeText(const Reference<text::XText> &text) { return qs(text->getString()); }

// `whole` is the shape's text as just read.
int replaceInShapeText(const Reference<text::XText> &text, const QString &whole, const QString &findText,
                       const QString &replacement, MatchCase matchCase) {
  const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
  std::vector<int> found;
  for (int at = whole.indexOf(findText, 0, cs); at >= 0; at = whole.indexOf(findText, at + findText.size(), cs))
    found.push_back(at);
  const rtl::OUString with = ou(replacement);
  const auto goRight = [](const Reference<text::XTextCursor> &c, int steps, bool expand) {
    for (; steps > 0; steps -= SAL_MAX_INT16)
      c->goRight(static_cast<sal_Int16>(std::min<int>(steps, SAL_MAX_INT16)), expand);
  };
  int count = 0;
  // From the last to the first, so that the earlier ones stay in place; a
  // place whose text is not the search text (the text counts some character
  // otherwise than the cursor) is left for the look for what is left.
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    Reference<text::XTextCursor> c = text->createTextCursor();
    c->gotoStart(false);
    goRight(c, *it, false);
    goRight(c, int(findText.size()), true);
    if (qs(c->getString()).compare(findText, cs) != 0)
      continue;
    c->setString(with);
    ++count;
  }
  return count;
}

// Literal replace in a text the office's search may not reach (a header or
// footer not on any page yet), its tables included.
int replaceInText(const Reference<text::XText> &text, const QString &findText, const QString &replacement,
                  MatchCase matchCase) {
  const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
  const rtl::OUString with = ou(replacement);
  std::vector<Reference<uno::XInterface>> elements;
  Reference<container::XEnumeration> e = Reference<container::XEnumerationAccess>(text, UNO_QUERY_THROW)->createEnumeration();
  while (e->hasMoreElements())
    elements.emplace_back(e->nextElement(), UNO_QUERY);
  int count = 0;
  for (const auto &element : elements) {
    if (Reference<text::XTextTable> table(element, UNO_QUERY); table.is()) {
      for (const auto &cellName : table->getCellNames())
        if (Reference<text::XText> cell(table->getCellByName(cellName), UNO_QUERY); cell.is())
          count += replaceInText(cell, findText, replacement, matchCase);
    } else if (Reference<container::XEnumerationAccess> paragraph(element, UNO_QUERY); paragraph.is()) {
      count += replaceInParagraph(text, paragraph, findText, with, cs);
    }
  }
  return count;
}

// The comments of a document: each one's field, its text and what it says.
// The office's search does not reach them.
std::vector<DocumentData::Comment> commentsOf(const DocumentData &d) {
  std::vector<DocumentData::Comment> comments;
  Reference<text::XTextFieldsSupplier> supplier(d.model, UNO_QUERY);
  if (!supplier.is())
    return comments;
  Reference<container::XEnumeration> e = supplier->getTextFields()->createEnumeration();
  while (e->hasMoreElements()) {
    Reference<lang::XServiceInfo> info(e->nextElement(), UNO_QUERY);
    if (!info.is() || !info->supportsService("com.sun.star.text.textfield.Annotation"))
      continue;
    DocumentData::Comment c{Reference<beans::XPropertySet>(info, UNO_QUERY), {}, {}};
    if (!c.field.is())
      continue;
    rtl::OUString content;
    c.field->getPropertyValue("Content") >>= content;
    c.content = qs(content);
    comments.push_back(c);
  }
  return comments;
}

// The comment's own text, where the office gives one.
Reference<text::XText> commentText(DocumentData::Comment &c) {
  if (!c.text.is()) {
    try {
      c.field->getPropertyValue("TextRange") >>= c.text;
    } catch (const lang::DisposedException &) {
      throw;
    } catch (const uno::Exception &) {
      // an office whose comments have no text of their own: their content
    }
  }
  return c.text;
}

// Literal replace in the comments of a document. What they say is read once
// for a run of replacements (as the headers' and footers' texts are).
int replaceInComments(DocumentData &d, Session &s, const QString &findText, const QString &replacement,
                      MatchCase matchCase) {
  const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
  if (d.commentsAtCall == 0 || d.commentsAtCall + 1 != s.calls)
    d.comments = commentsOf(d);
  d.commentsAtCall = 0;
  int count = 0;
  for (DocumentData::Comment &c : d.comments) {
    if (!c.content.contains(findText, cs))
      continue;
    // The comment's own text keeps its formatting; where that text is a
    // copy that the office does not write back, the content is replaced
    // as a whole.
    count += int(c.content.count(findText, cs));
    if (const Reference<text::XText> t = commentText(c); t.is())
      replaceInText(t, findText, replacement, matchCase);
    rtl::OUString now;
    c.field->getPropertyValue("Content") >>= now;
    if (qs(now) == c.content) {
      c.content.replace(findText, replacement, cs);
      c.field->setPropertyValue("Content", Any(ou(c.content)));
      // The comment's text is made anew with its content: the one held
      // is gone, and is asked for again when needed.
      c.text.clear();
    } else {
      c.content = qs(now);
    }
  }
  d.commentsAtCall = s.calls;
  return count;
}

// The headers, footers, notes and shapes of a document, each with its whole text:
// as a replacement or look directly before left them, else read now. A text
// shared by two kinds or styles is there once.
std::vector<DocumentData::WatchedText> watchedTexts(DocumentData &d, const Session &s) {
  // (`previous` holds the identities, so that none is let go and its
  // address taken by another meanwhile.)
  const auto previous = std::exchange(d.replacedTexts, {});
  std::map<const uno::XInterface *, QString> known;
  if (d.replacedTextsAtCall != 0 && d.replacedTextsAtCall + 1 == s.calls)
    for (const auto &t : previous)
      if (t.id.is())
        known.emplace(t.id.get(), t.now);
  d.replacedTextsAtCall = 0;
  std::vector<DocumentData::WatchedText> texts;
  const auto watch = [&](StoryType type, const std::vector<Reference<text::XText>> &list) {
    for (const auto &t : list) {
      const Reference<uno::XInterface> id = identity(t);
      if (std::any_of(texts.begin(), texts.end(), [&](const auto &w) { return w.id == id; }))
        continue;
      const auto k = known.find(id.get());
      texts.push_back({id, t, type,
                       k != known.end()                  ? k->second
                       : type == StoryType::TextFrame ? shapeText(t)
                                                         : wholeText(t)});
    }
  };
  for (const auto &[type, list] : everyHeaderAndFooter(d))
    watch(type, list);
  watch(StoryType::Footnotes, footnotesOf(d));
  watch(StoryType::Endnotes, endnotesOf(d));
  // The office's search does not reach a shape's text: in the manual's
  // stories it is among the text frames.
  watch(StoryType::TextFrame, shapeTexts(d));
  return texts;
}

} // namespace

std::vector<Story> Document::stories() const {
  Session *s = d_->live();
  return guardedValue<std::vector<Story>>(s, QStringLiteral("Could not list the stories of %1").arg(d_->describe()), [&] {
    d_->releaseLayout(); // which page styles are in use follows the layout
    std::vector<Story> result;
    auto add = [&](StoryType type, std::vector<Reference<text::XText>> texts, size_t searched = SIZE_MAX) {
      if (texts.empty())
        return;
      Story story;
      story.d_->sessionRef = d_->sessionRef;
      story.d_->model = d_->model;
      story.d_->type = type;
      story.d_->texts = std::move(texts);
      story.d_->searched = searched;
      std::erase_if(s->stories, [](const std::weak_ptr<StoryData> &w) { return w.expired(); });
      s->stories.push_back(story.d_);
      result.push_back(story);
    };
    add(StoryType::MainText, {d_->body()});

    add(StoryType::Footnotes, footnotesOf(*d_));
    add(StoryType::Endnotes, endnotesOf(*d_));

    if (Reference<text::XTextFramesSupplier> tfs(d_->model, UNO_QUERY); tfs.is()) {
      std::vector<Reference<text::XText>> texts;
      Reference<container::XNameAccess> frames = tfs->getTextFrames();
      for (const auto &name : frames->getElementNames()) {
        Reference<text::XTextFrame> f(frames->getByName(name), UNO_QUERY);
        if (f.is())
          texts.push_back(f->getText());
      }
      // and the texts of the drawing shapes, which the office's search
      // does not reach
      const size_t searched = texts.size();
      for (const auto &t : shapeTexts(*d_))
        texts.push_back(t);
      add(StoryType::TextFrame, texts, searched);
    }
    std::vector<Reference<text::XText>> comments;
    for (DocumentData::Comment &c : commentsOf(*d_))
      if (const Reference<text::XText> t = commentText(c); t.is())
        comments.push_back(t);
    add(StoryType::Comments, comments);
    for (const auto &[type, texts] : headersAndFooters(*d_))
      add(type, texts);
    return result;
  });
}

int Document::replaceAll(const QString &findText, const QString &replacement, MatchCase matchCase) {
  checkFindText(findText);
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not replace %1 in %2").arg(quoted(findText), d_->describe()), [&] {
    // Which headers and footers are on a page, and what the office's search
    // reaches, follow the page layout: it is brought up to date first.
    d_->releaseLayout();
    const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // The office's search reaches only the text that is laid out on some
    // page: a header or footer not on any page, a footnote or endnote whose
    // page the office has not laid out yet (a long part just inserted) are
    // written with the document all the same. The headers, footers and notes
    // that hold the text are looked at before and after: one the search did
    // not change is done here.
    // The texts as a replacement directly before this one left them are not
    // read again: a series of replacements reads each text once, and then
    // only those it changed.
    std::vector<DocumentData::WatchedText> texts = watchedTexts(*d_, *s); // as this replacement leaves them
    struct Pending {
      Reference<text::XText> text;
      QString before;
      size_t at; // in `texts`
    };
    std::vector<Pending> pending;
    for (size_t i = 0; i < texts.size(); ++i)
      if (texts[i].now.contains(findText, cs))
        pending.push_back({texts[i].text, texts[i].now, i});
    Reference<util::XReplaceable> r(d_->model, UNO_QUERY_THROW);
    Reference<util::XReplaceDescriptor> desc = literalSearch(*d_, findText, replacement, matchCase);
    int count = int(r->replaceAll(Reference<util::XSearchDescriptor>(desc.get())));
    // A text that did not hold the search text is as it was.
    if (findText != replacement) {
      // A text that still holds the search text was not reached (or not
      // wholly) by the office's search. Where the replacement itself holds
      // the search text, only a text the search left untouched can be told
      // apart.
      const bool selfContaining = replacement.contains(findText, cs);
      for (const auto &p : pending) {
        const bool shape = texts[p.at].type == StoryType::TextFrame;
        const QString now = shape ? shapeText(p.text) : wholeText(p.text);
        if (selfContaining ? now == p.before : now.contains(findText, cs)) {
          count += shape ? replaceInShapeText(p.text, now, findText, replacement, matchCase)
                         : replaceInText(p.text, findText, replacement, matchCase);
          texts[p.at].id.clear(); // read again next time
        } else {
          texts[p.at].now = now;
        }
      }
    }
    count += replaceInComments(*d_, *s, findText, replacement, matchCase);
    d_->replacedTexts = std::move(texts);
    d_->replacedTextsAtCall = s->calls;
    return count;
  });
}

std::vector<StoryType> Document::storiesHolding(const QString &findText, MatchCase matchCase) {
  checkFindText(findText);
  Session *s = d_->live();
  return guardedValue<std::vector<StoryType>>(
      s, QStringLiteral("Could not look for %1 in %2").arg(quoted(findText), d_->describe()), [&] {
        d_->releaseLayout();
        const Qt::CaseSensitivity cs = matchCase == MatchCase::Exact ? Qt::CaseSensitive : Qt::CaseInsensitive;
        std::vector<StoryType> kinds;
        const auto add = [&](StoryType t) {
          if (std::find(kinds.begin(), kinds.end(), t) == kinds.end())
            kinds.push_back(t);
        };
        std::vector<DocumentData::WatchedText> texts = watchedTexts(*d_, *s);
        for (const auto &t : texts)
          if (t.now.contains(findText, cs))
            add(t.type);
        // The rest, as far as the office's search reaches: the main text, its
        // tables and the text frames.
        Reference<util::XSearchable> searchable(d_->model, UNO_QUERY_THROW);
        Reference<util::XReplaceDescriptor> rd = literalSearch(*d_, findText, findText, matchCase);
        Reference<container::XIndexAccess> found = searchable->findAll(Reference<util::XSearchDescriptor>(rd.get()));
        for (sal_Int32 i = 0, n = found.is() ? found->getCount() : 0; i < n; ++i) {
          Reference<text::XTextRange> r(found->getByIndex(i), UNO_QUERY);
          if (!r.is())
            continue;
          const Reference<uno::XInterface> owner = identity(r->getText());
          if (std::any_of(texts.begin(), texts.end(), [&](const auto &t) { return t.id == owner; }))
            continue;
          Reference<lang::XServiceInfo> info(owner, UNO_QUERY);
          add(info.is() && info->supportsService("com.sun.star.text.TextFrame") ? StoryType::TextFrame
                                                                                  : StoryType::MainText);
        }
        const bool commentsKnown = d_->commentsAtCall != 0 && d_->commentsAtCall + 1 == s->calls;
        if (!commentsKnown)
          d_->comments = commentsOf(*d_);
        for (const auto &c : d_->comments)
          if (c.content.contains(findText, cs))
            add(StoryType::Comments);
        // What was read stays good for a replacement or look that follows.
        d_->replacedTexts = std::move(texts);
        d_->replacedTextsAtCall = s->calls;
        d_->commentsAtCall = s->calls;
        return kinds;
      });
}

// -- tables of contents

// ---------------------------------------------------------------- Story

Story::Story() : d_(std::make_shared<StoryData>()) {}
Story::~Story() = default;
Story::Story(const Story &) = default;
Story &Story::operator=(const Story &) = default;

StoryType Story::type() const { return d_->type; }

QString Story::text() const {
  Session *s = liveSession(d_->sessionRef);
  return guardedValue<QString>(s, QStringLiteral("Could not read a story"), [&] {
    QStringList parts;
    for (size_t i = 0; i < d_->texts.size(); ++i) {
      const Reference<text::XText> &t = d_->texts[i];
      parts << (d_->type == StoryType::MainText || i >= d_->searched ? qs(t->getString()) : wholeText(t));
    }
    return parts.join(QLatin1Char('\n'));
  });
}

int Story::replaceAll(const QString &findText, const QString &replacement, MatchCase matchCase) {
  checkFindText(findText);
  Session *s = liveSession(d_->sessionRef);
  return guardedValue<int>(s, QStringLiteral("Could not replace %1").arg(quoted(findText)), [&] {
    s->releaseLayoutOf(d_->model);
    int count = 0;
    // Beyond the office's search, or (notes) beyond it until their page is
    // laid out.
    if (isHeaderFooter(d_->type) || d_->type == StoryType::Comments || d_->type == StoryType::Footnotes ||
        d_->type == StoryType::Endnotes) {
      for (const auto &t : d_->texts)
        count += replaceInText(t, findText, replacement, matchCase);
      return count;
    }
    std::vector<Reference<uno::XInterface>> mine;
    for (size_t i = 0; i < d_->texts.size(); ++i) {
      if (i < d_->searched)
        mine.push_back(identity(d_->texts[i]));
      else
        count += replaceInShapeText(d_->texts[i], shapeText(d_->texts[i]), findText, replacement, matchCase);
    }
    DocumentData d;
    d.model = d_->model;
    return count + replaceFound(d, findText, replacement, matchCase, [&](const Reference<uno::XInterface> &owner) {
             return std::find(mine.begin(), mine.end(), owner) != mine.end();
           });
  });
}

} // namespace word
