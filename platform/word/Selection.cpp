// The selection: inserting parts, places, section breaks and page styles.
#include "platform/word/WordPrivate.h"

#include <com/sun/star/beans/PropertyAttribute.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/XDocumentInsertable.hpp>
#include <com/sun/star/drawing/TextVerticalAdjust.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/PageStyleLayout.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextCopy.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>

#include <QFileInfo>

#include <set>

using namespace css;
using css::uno::Any;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace word {
namespace detail {
namespace {

Reference<text::XTextRange> range(const Reference<text::XTextCursor> &c) { return Reference<text::XTextRange>(c.get()); }

Reference<container::XNameAccess> bookmarks(const DocumentData &d) {
  Reference<text::XBookmarksSupplier> bs(d.model, UNO_QUERY_THROW);
  return bs->getBookmarks();
}

std::set<rtl::OUString> bookmarkSet(const DocumentData &d) {
  std::set<rtl::OUString> names;
  for (const auto &n : bookmarks(d)->getElementNames())
    names.insert(n);
  return names;
}

// Learns how the office renames a bookmark whose name is taken, by making
// two of the same name at the start of the document and removing both.
void learnCopyPattern(Session &s, const DocumentData &d) {
  Reference<lang::XMultiServiceFactory> factory(d.model, UNO_QUERY_THROW);
  Reference<text::XText> body = d.body();
  const rtl::OUString probe = "tovu-place-probe";
  Reference<text::XTextContent> marks[2];
  for (auto &m : marks) {
    m.set(factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
    Reference<container::XNamed>(m, UNO_QUERY_THROW)->setName(probe);
    body->insertTextContent(body->getStart(), m, false);
  }
  rtl::OUString renamed;
  for (auto &m : marks) {
    const rtl::OUString n = Reference<container::XNamed>(m, UNO_QUERY_THROW)->getName();
    if (n != probe)
      renamed = n;
    body->removeTextContent(m);
  }
  const sal_Int32 at = renamed.indexOf(probe);
  if (at < 0)
    return; // the office kept both names: nothing will need undoing
  rtl::OUString rest = renamed.copy(at + probe.getLength());
  sal_Int32 end = rest.getLength();
  while (end > 0 && rest[end - 1] >= '0' && rest[end - 1] <= '9')
    --end;
  s.copyPattern.prefix = renamed.copy(0, at);
  s.copyPattern.suffix = rest.copy(0, end);
  s.copyPattern.known = true;
}

// The name `renamed` was made from, when it has the form of a renamed copy.
rtl::OUString copiedFrom(const CopyNamePattern &p, const rtl::OUString &renamed) {
  if (!renamed.startsWith(p.prefix))
    return rtl::OUString();
  sal_Int32 end = renamed.getLength();
  const sal_Int32 digitsEnd = end;
  while (end > 0 && renamed[end - 1] >= '0' && renamed[end - 1] <= '9')
    --end;
  if (end == digitsEnd)
    return rtl::OUString();
  const rtl::OUString stem = renamed.copy(0, end);
  if (!stem.endsWith(p.suffix))
    return rtl::OUString();
  const sal_Int32 len = stem.getLength() - p.prefix.getLength() - p.suffix.getLength();
  return len > 0 ? stem.copy(p.prefix.getLength(), len) : rtl::OUString();
}

// After a part went in: every place it brought whose name was taken, and so
// was renamed by the office, takes the name over from the old place.
void takeOverPlaces(Session &s, const DocumentData &d, const std::set<rtl::OUString> &before) {
  std::vector<rtl::OUString> added;
  for (const auto &n : bookmarks(d)->getElementNames())
    if (!before.count(n))
      added.push_back(n);
  for (const auto &n : added) {
    if (n.isEmpty() || n[n.getLength() - 1] < '0' || n[n.getLength() - 1] > '9')
      continue; // a renamed copy always ends in a number
    if (!s.copyPattern.known) {
      learnCopyPattern(s, d);
      if (!s.copyPattern.known)
        return;
    }
    const rtl::OUString original = copiedFrom(s.copyPattern, n);
    if (original.isEmpty() || !before.count(original))
      continue;
    Reference<container::XNameAccess> marks = bookmarks(d);
    Reference<text::XTextContent> old(marks->getByName(original), UNO_QUERY_THROW);
    old->getAnchor()->getText()->removeTextContent(old);
    Reference<container::XNamed>(marks->getByName(n), UNO_QUERY_THROW)->setName(original);
  }
}

// ---- page styles

Reference<beans::XPropertySet> pageStyle(const DocumentData &d, const rtl::OUString &name) {
  return Reference<beans::XPropertySet>(d.pageStyles()->getByName(name), UNO_QUERY_THROW);
}

rtl::OUString followOf(const DocumentData &d, const rtl::OUString &name) {
  rtl::OUString follow;
  pageStyle(d, name)->getPropertyValue("FollowStyle") >>= follow;
  return follow.isEmpty() ? name : follow;
}

bool singleSided(const DocumentData &d, const rtl::OUString &name) {
  style::PageStyleLayout layout = style::PageStyleLayout_ALL;
  pageStyle(d, name)->getPropertyValue("PageStyleLayout") >>= layout;
  return layout == style::PageStyleLayout_LEFT || layout == style::PageStyleLayout_RIGHT;
}

rtl::OUString newStyleName(DocumentData &d, const rtl::OUString &base, const char *what) {
  auto styles = d.pageStyles();
  for (;;) {
    const rtl::OUString name =
        base + " (" + rtl::OUString::createFromAscii(what) + " " + rtl::OUString::number(++d.styleSerial) + ")";
    if (!styles->hasByName(name))
      return name;
  }
}

// A new page style `to` with every setting, header and footer of `from`
// (its follow style is left to the caller).
void copyPageStyle(DocumentData &d, const rtl::OUString &from, const rtl::OUString &to) {
  Reference<beans::XPropertySet> src = pageStyle(d, from);
  Reference<lang::XMultiServiceFactory> factory(d.model, UNO_QUERY_THROW);
  Reference<beans::XPropertySet> dst(factory->createInstance("com.sun.star.style.PageStyle"), UNO_QUERY_THROW);
  d.pageStyles()->insertByName(to, Any(dst));

  Reference<beans::XPropertySetInfo> info = src->getPropertySetInfo();
  // Headers and footers are switched on first: their settings need them.
  static const char *const first[] = {"HeaderIsOn", "FooterIsOn", "HeaderIsShared", "FooterIsShared", "FirstIsShared"};
  for (const char *n : first) {
    const rtl::OUString name = rtl::OUString::createFromAscii(n);
    if (info->hasPropertyByName(name))
      dst->setPropertyValue(name, src->getPropertyValue(name));
  }
  std::vector<rtl::OUString> names;
  for (const auto &p : info->getProperties()) {
    if (p.Attributes & beans::PropertyAttribute::READONLY)
      continue;
    if (p.Name == "FollowStyle" || p.Name == "DisplayName")
      continue;
    names.push_back(p.Name);
  }
  const uno::Sequence<rtl::OUString> seq(names.data(), static_cast<sal_Int32>(names.size()));
  Reference<beans::XMultiPropertySet> msrc(src, UNO_QUERY_THROW);
  Reference<beans::XMultiPropertySet> mdst(dst, UNO_QUERY_THROW);
  const uno::Sequence<Any> values = msrc->getPropertyValues(seq);
  try {
    mdst->setPropertyValues(seq, values);
  } catch (const uno::Exception &) {
    // One setting the office will not take back as it gave it: the rest one
    // by one.
    for (sal_Int32 i = 0; i < seq.getLength(); ++i) {
      try {
        dst->setPropertyValue(seq[i], values[i]);
      } catch (const uno::Exception &) {
      }
    }
  }
  // Header and footer texts. A left or first-page text shared with the
  // main one is the same text, copied once.
  static const struct {
    const char *text, *sharedFlag;
  } texts[] = {{"HeaderText", nullptr},      {"HeaderTextLeft", "HeaderIsShared"}, {"HeaderTextFirst", "FirstIsShared"},
               {"FooterText", nullptr},      {"FooterTextLeft", "FooterIsShared"}, {"FooterTextFirst", "FirstIsShared"}};
  for (const auto &t : texts) {
    const rtl::OUString name = rtl::OUString::createFromAscii(t.text);
    if (!info->hasPropertyByName(name))
      continue;
    if (t.sharedFlag) {
      const rtl::OUString flag = rtl::OUString::createFromAscii(t.sharedFlag);
      bool shared = true;
      if (info->hasPropertyByName(flag))
        src->getPropertyValue(flag) >>= shared;
      if (shared)
        continue;
    }
    Reference<text::XTextCopy> a(src->getPropertyValue(name), UNO_QUERY);
    Reference<text::XTextCopy> b(dst->getPropertyValue(name), UNO_QUERY);
    if (!a.is() || !b.is())
      continue;
    // The copy goes in front of what is there: empty it first.
    Reference<text::XText>(b, UNO_QUERY_THROW)->setString(rtl::OUString());
    b->copyText(a);
  }
}

// Where the section that holds `at` starts: the paragraph that names its page
// style, or the first paragraph of the main text.
struct SectionStart {
  rtl::OUString style;
  Reference<text::XTextCursor> paragraph;
};

SectionStart sectionAt(const DocumentData &d, const Reference<text::XTextRange> &at) {
  Reference<text::XTextCursor> c = d.body()->createTextCursorByRange(at);
  Reference<text::XParagraphCursor> pc(c, UNO_QUERY_THROW);
  Reference<beans::XPropertySet> pp(c, UNO_QUERY_THROW);
  c->collapseToStart();
  pc->gotoStartOfParagraph(false);
  for (;;) {
    rtl::OUString pageDesc;
    pp->getPropertyValue("PageDescName") >>= pageDesc;
    if (!pageDesc.isEmpty())
      return {pageDesc, c};
    if (!pc->gotoPreviousParagraph(false))
      break;
  }
  rtl::OUString first;
  pp->getPropertyValue("PageStyleName") >>= first;
  return {first, c};
}

// The two-sided page style a section in `style` is based on: what a new page
// section split from it uses.
rtl::OUString baseStyle(DocumentData &d, const rtl::OUString &style) {
  if (auto it = d.baseOf.find(style); it != d.baseOf.end() && d.pageStyles()->hasByName(it->second))
    return it->second;
  if (!singleSided(d, style))
    return style;
  // A left- or right-only style from elsewhere: a two-sided one it follows
  // into, else a two-sided copy of it.
  rtl::OUString f = style;
  for (int i = 0; i < 4; ++i) {
    f = followOf(d, f);
    if (f == style)
      break;
    if (!singleSided(d, f)) {
      d.baseOf[style] = f;
      return f;
    }
  }
  const rtl::OUString both = newStyleName(d, style, "both sides");
  copyPageStyle(d, style, both);
  Reference<beans::XPropertySet> p = pageStyle(d, both);
  p->setPropertyValue("PageStyleLayout", Any(style::PageStyleLayout_ALL));
  p->setPropertyValue("FollowStyle", Any(both));
  d.baseOf[style] = both;
  return both;
}

// The page style that starts a section based on `base` on an odd page: a
// right-page copy of it that follows into a left-page copy and back.
rtl::OUString oddStartStyle(DocumentData &d, const rtl::OUString &base) {
  if (auto it = d.oddStartOf.find(base); it != d.oddStartOf.end() && d.pageStyles()->hasByName(it->second))
    return it->second;
  const rtl::OUString right = newStyleName(d, base, "odd start");
  const rtl::OUString left = newStyleName(d, base, "odd start, even pages");
  copyPageStyle(d, base, right);
  copyPageStyle(d, base, left);
  Reference<beans::XPropertySet> r = pageStyle(d, right), l = pageStyle(d, left);
  r->setPropertyValue("PageStyleLayout", Any(style::PageStyleLayout_RIGHT));
  l->setPropertyValue("PageStyleLayout", Any(style::PageStyleLayout_LEFT));
  r->setPropertyValue("FollowStyle", Any(left));
  l->setPropertyValue("FollowStyle", Any(right));
  d.baseOf[right] = base;
  d.baseOf[left] = base;
  d.oddStartOf[base] = right;
  return right;
}

// A point place where a section break went in stays in front of the break,
// at the end of the section it closes ("End" of the part before the break);
// the office would have moved it into the new section.
void keepPlacesBeforeBreak(const DocumentData &d, const Reference<text::XTextCursor> &newParagraph) {
  std::vector<rtl::OUString> moved;
  Reference<container::XEnumerationAccess> paragraphs(newParagraph, UNO_QUERY_THROW);
  Reference<container::XEnumeration> pe = paragraphs->createEnumeration();
  if (!pe->hasMoreElements())
    return;
  Reference<container::XEnumerationAccess> paragraph(pe->nextElement(), UNO_QUERY);
  if (!paragraph.is())
    return;
  Reference<container::XEnumeration> portions = paragraph->createEnumeration();
  while (portions->hasMoreElements()) {
    Reference<beans::XPropertySet> portion(portions->nextElement(), UNO_QUERY_THROW);
    rtl::OUString type;
    portion->getPropertyValue("TextPortionType") >>= type;
    if (type != "Bookmark")
      break;
    bool collapsed = false;
    portion->getPropertyValue("IsCollapsed") >>= collapsed;
    Reference<container::XNamed> mark(portion->getPropertyValue("Bookmark"), UNO_QUERY);
    if (collapsed && mark.is())
      moved.push_back(mark->getName());
  }
  if (moved.empty())
    return;
  Reference<text::XText> t = d.body();
  Reference<text::XTextCursor> back = t->createTextCursorByRange(newParagraph->getStart());
  back->goLeft(1, false); // over the paragraph break, to the end of the one before
  Reference<container::XNameAccess> marks = bookmarks(d);
  Reference<lang::XMultiServiceFactory> factory(d.model, UNO_QUERY_THROW);
  for (const auto &name : moved) {
    Reference<text::XTextContent> old(marks->getByName(name), UNO_QUERY_THROW);
    t->removeTextContent(old);
    Reference<text::XTextContent> mark(factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
    Reference<container::XNamed>(mark, UNO_QUERY_THROW)->setName(name);
    t->insertTextContent(range(back), mark, false);
  }
}

drawing::TextVerticalAdjust toAdjust(VerticalAlignment a) {
  switch (a) {
  case VerticalAlignment::Top: return drawing::TextVerticalAdjust_TOP;
  case VerticalAlignment::Center: return drawing::TextVerticalAdjust_CENTER;
  case VerticalAlignment::Justify: return drawing::TextVerticalAdjust_BLOCK;
  case VerticalAlignment::Bottom: return drawing::TextVerticalAdjust_BOTTOM;
  }
  return drawing::TextVerticalAdjust_TOP;
}

bool inMainText(const DocumentData &d, const Reference<text::XTextCursor> &c) {
  return Reference<uno::XInterface>(c->getText(), UNO_QUERY) == Reference<uno::XInterface>(d.body(), UNO_QUERY);
}

} // namespace
} // namespace detail

using namespace detail;

Selection::~Selection() = default;

void Selection::insertFile(const QString &path) {
  Session *s = d_->live();
  const QString what = QStringLiteral("Could not insert %1").arg(path);
  const QFileInfo fi(path);
  if (path.isEmpty())
    throw Error(QStringLiteral("Could not insert a document: no file name given"));
  if (!fi.exists())
    throw Error(QStringLiteral("%1: the file does not exist").arg(what));
  if (!fi.isFile() || !fi.isReadable())
    throw Error(QStringLiteral("%1: the file cannot be read").arg(what));
  guarded(s, what, [&] {
    Reference<text::XText> t = d_->cursor->getText();
    Reference<text::XTextCursor> at = t->createTextCursorByRange(d_->cursor->getStart());
    Reference<text::XParagraphCursor> atPara(at, UNO_QUERY_THROW);
    const bool atParagraphStart = atPara->isStartOfParagraph();
    const std::set<rtl::OUString> before = bookmarkSet(*d_);

    Reference<document::XDocumentInsertable> insertable(at, UNO_QUERY_THROW);
    insertable->insertDocumentFromURL(
        fileUrl(fi.absoluteFilePath()),
        props({prop("MacroExecutionMode", Any(document::MacroExecMode::NEVER_EXECUTE))}));
    if (at->isCollapsed())
      throw Error(QStringLiteral("%1: nothing in it could be inserted (empty, or not a document the office can "
                                 "insert)")
                      .arg(what));

    // The Word filters begin an insert with a paragraph break of their own,
    // which leaves an empty paragraph in front of the part when it went in at
    // the start of a paragraph. Merged into the part's first paragraph, that
    // one keeps its own style and takes over the empty one's page style, so a
    // part that starts a section starts at the top of its first page.
    if (atParagraphStart) {
      Reference<text::XTextCursor> x = t->createTextCursorByRange(at->getStart());
      Reference<text::XParagraphCursor> xp(x, UNO_QUERY_THROW);
      if (xp->isStartOfParagraph() && xp->isEndOfParagraph() && x->goRight(1, true) &&
          x->getString() == "\n")
        x->setString(rtl::OUString());
    }
    takeOverPlaces(*s, *d_, before);
    d_->cursor = at;
  });
}

void Selection::collapse(CollapseDirection direction) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not collapse the selection"), [&] {
    if (direction == CollapseDirection::End)
      d_->cursor->collapseToEnd();
    else
      d_->cursor->collapseToStart();
  });
}

void Selection::goTo(const QString &bookmark) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not go to the place \"%1\"").arg(bookmark), [&] {
    Reference<container::XNameAccess> marks = bookmarks(*d_);
    if (!marks->hasByName(ou(bookmark)))
      throw Error(QStringLiteral("There is no place named \"%1\" in %2").arg(bookmark, d_->describe()));
    Reference<text::XTextContent> mark(marks->getByName(ou(bookmark)), UNO_QUERY_THROW);
    Reference<text::XTextRange> anchor = mark->getAnchor();
    d_->cursor = anchor->getText()->createTextCursorByRange(anchor);
  });
}

void Selection::goToFirstSection() {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not go to the first section"), [&] {
    Reference<text::XTextCursor> c = d_->body()->createTextCursor();
    c->gotoStart(false);
    d_->cursor = c;
  });
}

void Selection::insertBreak(BreakType type) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not insert a section break"), [&] {
    if (!inMainText(*d_, d_->cursor))
      throw Error(QStringLiteral("A section break can only go into the main text"));
    Reference<text::XText> t = d_->body();
    Reference<text::XTextCursor> w = t->createTextCursorByRange(d_->cursor->getEnd());
    const rtl::OUString base = baseStyle(*d_, sectionAt(*d_, range(w)).style);
    const rtl::OUString style = type == BreakType::SectionOddPage ? oddStartStyle(*d_, base) : base;
    t->insertControlCharacter(range(w), text::ControlCharacter::PARAGRAPH_BREAK, false);
    Reference<beans::XPropertySet> p(w, UNO_QUERY_THROW);
    p->setPropertyValue("BreakType", Any(style::BreakType_NONE));
    p->setPropertyValue("PageDescName", Any(style));
    keepPlacesBeforeBreak(*d_, w);
    d_->cursor = w;
  });
}

void Selection::setVerticalAlignment(VerticalAlignment alignment) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not set the vertical alignment of the section"), [&] {
    if (!inMainText(*d_, d_->cursor))
      throw Error(QStringLiteral("The selection is not in the main text"));
    const SectionStart section = sectionAt(*d_, d_->cursor->getStart());
    // The section's own copy of its style and of the styles it follows into.
    std::vector<rtl::OUString> chain{section.style};
    for (int i = 0; i < 4; ++i) {
      const rtl::OUString f = followOf(*d_, chain.back());
      if (std::find(chain.begin(), chain.end(), f) != chain.end())
        break;
      chain.push_back(f);
    }
    std::vector<rtl::OUString> copies;
    for (const auto &st : chain) {
      const rtl::OUString copy = newStyleName(*d_, st, "aligned");
      copyPageStyle(*d_, st, copy);
      pageStyle(*d_, copy)->setPropertyValue("TextVerticalAdjust", Any(toAdjust(alignment)));
      copies.push_back(copy);
      if (auto it = d_->baseOf.find(st); it != d_->baseOf.end())
        d_->baseOf[copy] = it->second;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
      const rtl::OUString f = followOf(*d_, chain[i]);
      const size_t k = std::find(chain.begin(), chain.end(), f) - chain.begin();
      pageStyle(*d_, copies[i])->setPropertyValue("FollowStyle", Any(k < chain.size() ? copies[k] : f));
    }
    Reference<beans::XPropertySet>(section.paragraph, UNO_QUERY_THROW)
        ->setPropertyValue("PageDescName", Any(copies.front()));
  });
}

void Selection::insertAfter(const QString &text) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not write \"%1\"").arg(text), [&] {
    Reference<text::XText> t = d_->cursor->getText();
    const bool wasCollapsed = d_->cursor->isCollapsed();
    // The office starts a new paragraph at a carriage return.
    QString paragraphs = text;
    paragraphs.replace(QStringLiteral("\r\n"), QStringLiteral("\r")).replace(QLatin1Char('\n'), QLatin1Char('\r'));
    Reference<text::XTextCursor> w = t->createTextCursorByRange(d_->cursor->getEnd());
    w->setString(ou(paragraphs)); // w now spans what was written
    if (!wasCollapsed) {
      Reference<text::XTextCursor> c = t->createTextCursorByRange(d_->cursor->getStart());
      c->gotoRange(w->getEnd(), true);
      w = c;
    }
    d_->cursor = w;
  });
}

QString Selection::text() const {
  Session *s = d_->live();
  return guardedValue<QString>(s, QStringLiteral("Could not read the selection"),
                               [&] { return qs(d_->cursor->getString()); });
}

bool Selection::isCollapsed() const {
  Session *s = d_->live();
  return guardedValue<bool>(s, QStringLiteral("Could not read the selection"),
                            [&] { return bool(d_->cursor->isCollapsed()); });
}

int Selection::pageNumber() const {
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not find the selection's page"), [&] {
    Reference<text::XTextViewCursorSupplier> vcs(d_->model->getCurrentController(), UNO_QUERY_THROW);
    Reference<text::XTextViewCursor> vc = vcs->getViewCursor();
    vc->gotoRange(d_->cursor->getStart(), false);
    return int(Reference<text::XPageCursor>(vc, UNO_QUERY_THROW)->getPage());
  });
}

} // namespace word
