// The selection: inserting parts, places, section breaks and page styles.
//
// Every call to the office is a round trip through its pipe, and the
// compiler makes four selection calls per topic, so these are written to ask
// the office as little as they can: handles are kept in DocumentData, and
// what can be worked out here is not asked for.
#include "platform/word/WordPrivate.h"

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
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/BreakType.hpp>
#include <com/sun/star/style/PageStyleLayout.hpp>
#include <com/sun/star/style/XStyle.hpp>
#include <com/sun/star/text/ControlCharacter.hpp>
#include <com/sun/star/text/XPageCursor.hpp>
#include <com/sun/star/text/XParagraphAppend.hpp>
#include <com/sun/star/text/XParagraphCursor.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/SizeType.hpp>
#include <com/sun/star/text/XTextCopy.hpp>
#include <com/sun/star/text/XTextFrame.hpp>
#include <com/sun/star/text/XTextFramesSupplier.hpp>
#include <com/sun/star/text/XTextRangeCompare.hpp>
#include <com/sun/star/text/XTextViewCursor.hpp>
#include <com/sun/star/text/XTextViewCursorSupplier.hpp>
#include <com/sun/star/util/XPropertyReplace.hpp>
#include <com/sun/star/util/XSearchable.hpp>

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/util/XCloseable.hpp>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <set>

#include <zlib.h>


namespace word {
namespace detail {
namespace {

Reference<text::XTextRange> range(const Reference<text::XTextCursor> &c) { return Reference<text::XTextRange>(c.get()); }

std::set<rtl::OUString> bookmarkSet(const DocumentData &d) {
  std::set<rtl::OUString> names;
  for (const auto &n : d.bookmarks()->getElementNames())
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
// Returns the names there are now; `brought` gets the names of the places
// the part brought, as they are now.
std::set<rtl::OUString> takeOverPlaces(Session &s, DocumentData &d, const std::set<rtl::OUString> &before,
                                       QStringList &brought) {
  std::set<rtl::OUString> now;
  std::vector<rtl::OUString> added;
  for (const auto &n : d.bookmarks()->getElementNames()) {
    now.insert(n);
    if (!before.count(n))
      added.push_back(n);
  }
  brought.clear();
  for (const auto &n : added)
    brought << qs(n);
  for (size_t i = 0; i < added.size(); ++i) {
    const rtl::OUString &n = added[i];
    if (n.isEmpty() || n[n.getLength() - 1] < '0' || n[n.getLength() - 1] > '9')
      continue; // a renamed copy always ends in a number
    if (!s.copyPattern.known) {
      learnCopyPattern(s, d);
      if (!s.copyPattern.known)
        return now;
    }
    const rtl::OUString original = copiedFrom(s.copyPattern, n);
    if (original.isEmpty() || !before.count(original))
      continue;
    brought[qsizetype(i)] = qs(original);
    Reference<container::XNameAccess> marks = d.bookmarks();
    const auto remove = [&](const Reference<text::XTextContent> &old) {
      try {
        d.body()->removeTextContent(old);
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
        old->getAnchor()->getText()->removeTextContent(old); // a place outside the main text
      }
    };
    bool removed = false;
    if (auto known = d.placeHandles.find(original); known != d.placeHandles.end()) {
      try {
        remove(known->second);
        removed = true;
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
        // gone since: looked up below
      }
    }
    if (!removed) {
      Reference<text::XTextContent> old;
      marks->getByName(original) >>= old;
      remove(old);
    }
    Reference<text::XTextContent> mark;
    marks->getByName(n) >>= mark;
    Reference<container::XNamed>(mark, UNO_QUERY_THROW)->setName(original);
    d.placeHandles[original] = mark;
    now.erase(n);
  }
  return now;
}

// ---- page styles

Reference<beans::XPropertySet> pageStyle(DocumentData &d, const rtl::OUString &name) {
  return Reference<beans::XPropertySet>(d.pageStyle(name), UNO_QUERY_THROW);
}

rtl::OUString followOf(DocumentData &d, const rtl::OUString &name) {
  rtl::OUString follow;
  pageStyle(d, name)->getPropertyValue("FollowStyle") >>= follow;
  return follow.isEmpty() ? name : follow;
}

// Whether a page style is for left or right pages only. Styles are not
// changed after they are made, so the answer is kept.
bool singleSided(DocumentData &d, const rtl::OUString &name) {
  if (auto it = d.singleSidedStyle.find(name); it != d.singleSidedStyle.end())
    return it->second;
  style::PageStyleLayout layout = style::PageStyleLayout_ALL;
  pageStyle(d, name)->getPropertyValue("PageStyleLayout") >>= layout;
  const bool single = layout == style::PageStyleLayout_LEFT || layout == style::PageStyleLayout_RIGHT;
  d.singleSidedStyle[name] = single;
  return single;
}

// A page style name not yet taken; `taken`, where given, holds every name
// there is (so the office need not be asked).
rtl::OUString newStyleName(DocumentData &d, const rtl::OUString &base, const char *what,
                           const std::set<rtl::OUString> *taken = nullptr) {
  auto styles = d.pageStyles();
  for (;;) {
    const rtl::OUString name =
        base + " (" + rtl::OUString::createFromAscii(what) + " " + rtl::OUString::number(++d.styleSerial) + ")";
    if (taken ? !taken->count(name) : !styles->hasByName(name))
      return name;
  }
}

// The office's import of Word 97 documents names the page styles it makes for
// a document's sections "Convert 0", "Convert 1", ... A part inserted while
// the document already holds a style of such a name gets a page style that
// the office does not list: its headers and footers are saved with the
// document, but no search and no look-up by name reaches them. So the styles
// of parts inserted earlier are given names of their own before each insert.
bool convertedStyleName(const rtl::OUString &name) {
  static const rtl::OUString prefix("Convert ");
  if (!name.startsWith(prefix) || name.getLength() == prefix.getLength())
    return false;
  for (sal_Int32 i = prefix.getLength(); i < name.getLength(); ++i)
    if (name[i] < '0' || name[i] > '9')
      return false;
  return true;
}

void renameConvertedStyles(DocumentData &d) {
  Reference<container::XNameContainer> styles = d.pageStyles();
  const uno::Sequence<rtl::OUString> names = styles->getElementNames();
  std::set<rtl::OUString> taken;
  for (const auto &name : names) {
    if (!convertedStyleName(name))
      continue;
    if (taken.empty())
      taken.insert(names.begin(), names.end());
    const rtl::OUString to = newStyleName(d, name, "part", &taken);
    taken.insert(to);
    // (A page style's handle is its XStyle, which is also its name.)
    const Reference<style::XStyle> style = d.pageStyle(name);
    style->setName(to);
    d.styleHandles.erase(name);
    d.styleHandles[to] = style;
    // What is known here of the style goes with it.
    auto renamed = [&](const rtl::OUString &n) { return n == name ? to : n; };
    for (auto *m : {&d.baseOf, &d.oddStartOf}) {
      std::map<rtl::OUString, rtl::OUString> next;
      for (const auto &[k, v] : *m)
        next[renamed(k)] = renamed(v);
      *m = std::move(next);
    }
    if (auto it = d.singleSidedStyle.find(name); it != d.singleSidedStyle.end()) {
      d.singleSidedStyle[to] = it->second;
      d.singleSidedStyle.erase(it);
    }
  }
}

// Settings a copied page style takes in place of its original's.
using StyleChanges = std::vector<std::pair<const char *, Any>>;

// A new page style `to` with every setting of `from`, except the `changes`
// (its follow style is left to the caller, its header and footer texts to
// copyHeadersAndFooters()). The changes go in with the copied settings, in
// one call: changing a setting of the new style on its own afterwards now and
// then ends the office.
Reference<beans::XPropertySet> copyPageStyle(DocumentData &d, const rtl::OUString &from, const rtl::OUString &to,
                                             const StyleChanges &changes = {}) {
  Reference<beans::XPropertySet> src = pageStyle(d, from);
  Reference<lang::XMultiServiceFactory> factory(d.model, UNO_QUERY_THROW);
  Reference<style::XStyle> made(factory->createInstance("com.sun.star.style.PageStyle"), UNO_QUERY_THROW);
  d.pageStyles()->insertByName(to, Any(made));
  d.styleHandles[to] = made;
  Reference<beans::XPropertySet> dst(made, UNO_QUERY_THROW);

  // Which settings a page style has, asked once for the office.
  auto session = d.sessionRef.lock();
  std::vector<rtl::OUString> names = session ? session->pageStyleSettings : std::vector<rtl::OUString>();
  if (names.empty()) {
    for (const auto &p : src->getPropertySetInfo()->getProperties()) {
      if (p.Attributes & beans::PropertyAttribute::READONLY)
        continue;
      if (p.Name == "FollowStyle" || p.Name == "DisplayName")
        continue;
      names.push_back(p.Name);
    }
    if (session)
      session->pageStyleSettings = names;
  }
  Reference<beans::XMultiPropertySet> msrc(src, UNO_QUERY_THROW);
  Reference<beans::XMultiPropertySet> mdst(dst, UNO_QUERY_THROW);
  const uno::Sequence<rtl::OUString> asked(names.data(), static_cast<sal_Int32>(names.size()));
  const uno::Sequence<Any> copied = msrc->getPropertyValues(asked);
  std::vector<Any> all(copied.begin(), copied.end());
  std::vector<bool> changed(names.size());
  for (const auto &[name, v] : changes) {
    const auto at = std::find_if(names.begin(), names.end(), [&](const rtl::OUString &n) { return n.equalsAscii(name); });
    if (at != names.end()) {
      all[at - names.begin()] = v;
      changed[at - names.begin()] = true;
    } else {
      names.push_back(rtl::OUString::createFromAscii(name));
      all.push_back(v);
      changed.push_back(true);
    }
  }
  auto value = [&](const char *name) -> Any {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].equalsAscii(name))
        return all[i];
    return Any();
  };
  // Headers and footers are switched on (and shared or not) first: their
  // other settings need that.
  {
    static const char *const first[] = {"HeaderIsOn", "FooterIsOn", "HeaderIsShared", "FooterIsShared", "FirstIsShared"};
    std::vector<rtl::OUString> n;
    std::vector<Any> v;
    for (const char *f : first)
      if (value(f).hasValue()) {
        n.push_back(rtl::OUString::createFromAscii(f));
        v.push_back(value(f));
      }
    mdst->setPropertyValues(uno::Sequence<rtl::OUString>(n.data(), static_cast<sal_Int32>(n.size())),
                            uno::Sequence<Any>(v.data(), static_cast<sal_Int32>(v.size())));
  }
  // Each setting the office takes costs it a round of work on the style:
  // only those that differ from what the new style has (its headers and
  // footers now on as the original's) are given.
  const uno::Sequence<Any> own = mdst->getPropertyValues(asked);
  std::vector<rtl::OUString> setNames;
  std::vector<Any> setValues;
  for (size_t i = 0; i < names.size(); ++i)
    if (changed[i] || sal_Int32(i) >= own.getLength() || !(all[i] == own[sal_Int32(i)])) {
      setNames.push_back(names[i]);
      setValues.push_back(all[i]);
    }
  const uno::Sequence<rtl::OUString> seq(setNames.data(), static_cast<sal_Int32>(setNames.size()));
  const uno::Sequence<Any> values(setValues.data(), static_cast<sal_Int32>(setValues.size()));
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
  return dst;
}

// The header and footer texts of `from` into the page style `to` made by
// copyPageStyle(). Called once every setting of the new styles is made:
// changing a page style's settings after its texts were copied now and then
// ends the office. A left or first-page text shared with the main one is the
// same text, copied once.
void copyHeadersAndFooters(DocumentData &d, const rtl::OUString &from, const rtl::OUString &to) {
  const Reference<beans::XMultiPropertySet> src(d.pageStyle(from), UNO_QUERY_THROW),
      dst(d.pageStyle(to), UNO_QUERY_THROW);
  // The switches, then the texts to copy, each asked of the office in one
  // call.
  static const rtl::OUString switches[] = {"HeaderIsOn", "FooterIsOn", "HeaderIsShared", "FooterIsShared",
                                           "FirstIsShared"};
  const uno::Sequence<Any> on = propertyValues(src, uno::Sequence<rtl::OUString>(switches, 5));
  auto flag = [&](int i, bool otherwise) {
    bool v = otherwise;
    on[i] >>= v;
    return v;
  };
  static const struct {
    int on;
    const char *text;
    int shared; // -1: never shared
  } texts[] = {{0, "HeaderText", -1}, {0, "HeaderTextLeft", 2}, {0, "HeaderTextFirst", 4},
               {1, "FooterText", -1}, {1, "FooterTextLeft", 3}, {1, "FooterTextFirst", 4}};
  std::vector<rtl::OUString> names;
  for (const auto &t : texts)
    if (flag(t.on, false) && !(t.shared >= 0 && flag(t.shared, true)))
      names.push_back(rtl::OUString::createFromAscii(t.text));
  if (names.empty())
    return;
  const uno::Sequence<rtl::OUString> asked(names.data(), static_cast<sal_Int32>(names.size()));
  const uno::Sequence<Any> srcTexts = propertyValues(src, asked), dstTexts = propertyValues(dst, asked);
  for (sal_Int32 i = 0; i < asked.getLength(); ++i) {
    Reference<text::XTextCopy> a(srcTexts[i], UNO_QUERY);
    Reference<text::XText> b(dstTexts[i], UNO_QUERY);
    if (!a.is() || !b.is())
      continue;
    // The copy goes in front of what is there: empty it first.
    b->setString(rtl::OUString());
    Reference<text::XTextCopy>(b, UNO_QUERY_THROW)->copyText(a);
  }
}

// The paragraph that starts the section holding `at`, and its page style:
// the nearest paragraph at or before `at` that names a page style (found by
// the office's search for the attribute, in one call), else the first
// paragraph of the main text, whose page style is the default one when it
// names none.
struct SectionStart {
  rtl::OUString style;
  Reference<beans::XPropertySet> paragraph;
  rtl::OUString paragraphStyle; // of the paragraph holding `at` (asked in the same call)
};

// `at` is collapsed.
SectionStart sectionAt(const DocumentData &d, const Reference<text::XTextCursor> &at) {
  rtl::OUString pageDesc, paragraphStyle;
  const Reference<beans::XPropertySet> own(at, UNO_QUERY_THROW);
  static const rtl::OUString asked[] = {"PageDescName", "ParaStyleName"};
  const uno::Sequence<Any> v =
      Reference<beans::XMultiPropertySet>(at, UNO_QUERY_THROW)->getPropertyValues(uno::Sequence<rtl::OUString>(asked, 2));
  v[0] >>= pageDesc;
  v[1] >>= paragraphStyle;
  if (!pageDesc.isEmpty())
    return {pageDesc, own, paragraphStyle};
  if (!d.searchable.is())
    d.searchable.set(d.model, UNO_QUERY_THROW);
  if (!d.sectionSearch.is()) {
    Reference<util::XSearchDescriptor> desc = d.searchable->createSearchDescriptor();
    Reference<util::XPropertyReplace> attributes(desc, UNO_QUERY_THROW);
    attributes->setSearchAttributes(props({prop("PageDescName", Any(rtl::OUString()))}));
    attributes->setValueSearch(false); // any page style at all
    Reference<beans::XPropertySet>(desc, UNO_QUERY_THROW)->setPropertyValue("SearchBackwards", Any(true));
    d.sectionSearch = desc;
  }
  const Reference<beans::XPropertySet> found(d.searchable->findNext(at, d.sectionSearch), UNO_QUERY);
  if (found.is()) {
    found->getPropertyValue("PageDescName") >>= pageDesc;
    if (!pageDesc.isEmpty())
      return {pageDesc, found, paragraphStyle};
  }
  // The first section (an empty paragraph that names a style is not found by
  // the search: the first one is looked at here).
  Reference<text::XTextCursor> first = d.body()->createTextCursor();
  first->gotoStart(false);
  const Reference<beans::XPropertySet> firstProps(first, UNO_QUERY_THROW);
  firstProps->getPropertyValue("PageDescName") >>= pageDesc;
  return {pageDesc.isEmpty() ? rtl::OUString("Standard") : pageDesc, firstProps, paragraphStyle};
}

// The two-sided page style a section in `style` is based on: what a new page
// section split from it uses.
rtl::OUString baseStyle(DocumentData &d, const rtl::OUString &style) {
  if (auto it = d.baseOf.find(style); it != d.baseOf.end())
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
  copyPageStyle(d, style, both, {{"PageStyleLayout", Any(style::PageStyleLayout_ALL)}})
      ->setPropertyValue("FollowStyle", Any(both));
  copyHeadersAndFooters(d, style, both);
  d.singleSidedStyle[both] = false;
  d.baseOf[style] = both;
  return both;
}

// The page style that starts a section based on `base` on an odd page: a
// right-page copy of it that follows into a left-page copy and back.
rtl::OUString oddStartStyle(DocumentData &d, const rtl::OUString &base) {
  if (auto it = d.oddStartOf.find(base); it != d.oddStartOf.end())
    return it->second;
  const rtl::OUString right = newStyleName(d, base, "odd start");
  const rtl::OUString left = newStyleName(d, base, "odd start, even pages");
  const auto r = copyPageStyle(d, base, right, {{"PageStyleLayout", Any(style::PageStyleLayout_RIGHT)}});
  const auto l = copyPageStyle(d, base, left, {{"PageStyleLayout", Any(style::PageStyleLayout_LEFT)}});
  r->setPropertyValue("FollowStyle", Any(left));
  l->setPropertyValue("FollowStyle", Any(right));
  copyHeadersAndFooters(d, base, right);
  copyHeadersAndFooters(d, base, left);
  d.singleSidedStyle[right] = d.singleSidedStyle[left] = true;
  d.baseOf[right] = base;
  d.baseOf[left] = base;
  d.oddStartOf[base] = right;
  return right;
}

// After a Word 97 part went in (`part` spans it; the styles of parts inserted
// before it renamed, so that every "Convert <n>" page style is the part's
// own), its sections are set up as a word processor inserts a document: the
// office's import gave each section after the first its own page style
// ("Convert 1", ...) and made one for the first ("Convert 0") without giving
// it to the part; every section but the last keeps its own, and the last one
// takes the page style of the place the part went into, so that what follows
// the part goes on with the manual's own. A part of one section is left as it
// went in: in the section of the place.
//
// A part whose first section has a first page of its own may come as a copy
// one section longer than the part: the copy's office could not write that
// first page as part of its section, so it made it a section of its own,
// ending where that page ended in its own layout. With the manual's styles
// the text flows otherwise, so that section is made what the part says: a
// page style for the first page alone, which then goes on into the next.
void keepOwnSections(DocumentData &d, const Reference<text::XTextCursor> &part, const PartFirstPage &origin) {
  // (Asked first, in one small call, of every Word 97 part.)
  if (!d.pageStyles()->hasByName("Convert 1"))
    return;
  const Reference<text::XTextCursor> partStart = d.body()->createTextCursorByRange(part->getStart());
  int last = -1;
  bool first = false;
  for (const auto &name : d.pageStyles()->getElementNames())
    if (convertedStyleName(name)) {
      const int n = name.copy(8).toInt32();
      first = first || n == 0;
      last = std::max(last, n);
    }
  if (last < 1)
    return;
  const rtl::OUString lastStyle = "Convert " + rtl::OUString::number(last);
  // A part that is of one section by its own bytes (an OpenDocument text
  // whose one page style a paragraph starts again, which the copy made a
  // section of its own) goes in in the section of the place, as a part of
  // one section does: a page starts where the copy's sections did.
  const bool oneSection = first && origin.sections == 1 && !origin.ownFirstPage;
  std::vector<Reference<beans::XPropertySet>> starts; // of the copy's sections after the first, as found
  if (!d.searchable.is())
    d.searchable.set(d.model, UNO_QUERY_THROW);
  // The part's section starts, from its first on (the office's search for a
  // paragraph that names any page style; one call for each).
  Reference<util::XSearchDescriptor> find = d.searchable->createSearchDescriptor();
  Reference<util::XPropertyReplace> attributes(find, UNO_QUERY_THROW);
  attributes->setSearchAttributes(props({prop("PageDescName", Any(rtl::OUString()))}));
  attributes->setValueSearch(false);
  Reference<beans::XPropertySet> lastStart, secondStart;
  Reference<uno::XInterface> at(partStart, UNO_QUERY);
  for (int n = 0; n <= last + 1 && !lastStart.is(); ++n) {
    const Reference<uno::XInterface> found = d.searchable->findNext(at, find);
    const Reference<beans::XPropertySet> paragraph(found, UNO_QUERY);
    if (!paragraph.is())
      break;
    if (!secondStart.is() && origin.ownFirstPage) {
      // (The paragraph the part went into may name a page style itself.)
      const Reference<text::XTextRange> r(found, UNO_QUERY);
      if (r.is() && Reference<text::XTextRangeCompare>(d.body(), UNO_QUERY_THROW)
                            ->compareRegionStarts(partStart->getStart(), r->getStart()) == 1)
        secondStart = paragraph;
    }
    rtl::OUString style;
    paragraph->getPropertyValue("PageDescName") >>= style;
    if (style == lastStyle)
      lastStart = paragraph;
    else if (oneSection && convertedStyleName(style) && style != "Convert 0")
      starts.push_back(paragraph);
    at = found;
  }
  // The office's search for an attribute passes empty paragraphs by: a last
  // section that starts with one (a part whose last paragraph, empty, starts
  // its page style again) is found at the part's end, else among the empty
  // paragraphs behind the last start found (a search that in turn passes by
  // the last paragraph of the text). "Convert <last>" is this part's alone,
  // so the first paragraph that names it is the one.
  if (!lastStart.is()) {
    const Reference<beans::XPropertySet> end(d.body()->createTextCursorByRange(part->getEnd()), UNO_QUERY_THROW);
    rtl::OUString style;
    end->getPropertyValue("PageDescName") >>= style;
    if (style == lastStyle)
      lastStart = end;
  }
  if (!lastStart.is()) {
    if (!d.emptyParagraphSearch.is()) {
      Reference<util::XSearchDescriptor> empty = d.searchable->createSearchDescriptor();
      empty->setSearchString("^$");
      Reference<beans::XPropertySet>(empty, UNO_QUERY_THROW)->setPropertyValue("SearchRegularExpression", Any(true));
      d.emptyParagraphSearch = empty;
    }
    const Reference<text::XTextRangeCompare> order(d.body(), UNO_QUERY_THROW);
    Reference<text::XTextRange> previous;
    for (Reference<uno::XInterface> from = at;;) {
      const Reference<uno::XInterface> found = d.searchable->findNext(from, d.emptyParagraphSearch);
      const Reference<beans::XPropertySet> paragraph(found, UNO_QUERY);
      const Reference<text::XTextRange> here(found, UNO_QUERY);
      if (!paragraph.is() || !here.is())
        break; // nothing further on
      bool stays = false; // the search stays where it was
      try {
        stays = previous.is() && order->compareRegionStarts(previous->getStart(), here->getStart()) != 1;
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
        // in a text of its own (a table's cell): moved on
      }
      if (stays)
        break;
      rtl::OUString style;
      paragraph->getPropertyValue("PageDescName") >>= style;
      if (style == lastStyle) {
        lastStart = paragraph;
        break;
      }
      from = found;
      previous = here;
    }
  }
  if (!lastStart.is())
    return;
  if (oneSection) {
    starts.push_back(lastStart);
    for (const auto &start : starts) {
      // (No page style, and with it no restart of the page numbering: a
      // reset to default would leave both.)
      start->setPropertyValue("PageDescName", Any(rtl::OUString()));
      start->setPropertyValue("BreakType", Any(style::BreakType_PAGE_BEFORE));
    }
    return;
  }
  const SectionStart place = sectionAt(d, partStart);
  lastStart->setPropertyValue("PageDescName", Any(place.style));
  // Nor does the page numbering start again there: that too is the place's.
  // (A paragraph's page style and its restart are one setting, which a reset
  // to default leaves alone while the paragraph names a page style: the
  // restart is set to none.)
  lastStart->setPropertyValue("PageNumberOffset", Any());
  // (In the middle of a paragraph, the part's first section takes in the text
  // in front of it, as it does in a word processor.)
  if (first)
    Reference<beans::XPropertySet>(partStart, UNO_QUERY_THROW)
        ->setPropertyValue("PageDescName", Any(rtl::OUString("Convert 0")));

  // A first page made a section of its own: one section more than the part
  // has, and no first page of its own in the copy's first section.
  if (first && origin.ownFirstPage && last == origin.sections && secondStart.is()) {
    const Reference<beans::XPropertySet> firstStyle(d.pageStyles()->getByName("Convert 0"), UNO_QUERY_THROW);
    bool firstShared = true;
    firstStyle->getPropertyValue("FirstIsShared") >>= firstShared;
    if (!firstShared)
      return;
    rtl::OUString next;
    secondStart->getPropertyValue("PageDescName") >>= next;
    firstStyle->setPropertyValue("FollowStyle", Any(next));
    // No page style there: no break, and no restart of the page numbering
    // (both go with the page style; a reset to default would leave them).
    secondStart->setPropertyValue("PageDescName", Any(rtl::OUString()));
  }
}

// The frames in headers and footers that a Word 97 copy brought, holding a
// field (a page number, mostly), grow with their text again: the copy's
// office gives such a frame the width its field had on its own pages (one
// digit on page 1), so a page number of two digits would show its first
// alone. `before` names the frames there were before the copy went in.
void letFieldFramesGrow(DocumentData &d, const uno::Sequence<rtl::OUString> &before) {
  const Reference<container::XNameAccess> frames =
      Reference<text::XTextFramesSupplier>(d.model, UNO_QUERY_THROW)->getTextFrames();
  const uno::Sequence<rtl::OUString> now = frames->getElementNames();
  if (now.getLength() == before.getLength())
    return;
  const std::set<rtl::OUString> had(before.begin(), before.end());
  for (const auto &name : now) {
    if (had.count(name))
      continue;
    const Reference<text::XTextFrame> frame(frames->getByName(name), UNO_QUERY);
    if (!frame.is())
      continue;
    const Reference<lang::XServiceInfo> anchoredIn(frame->getAnchor()->getText(), UNO_QUERY);
    if (!anchoredIn.is() || anchoredIn->getImplementationName() != "SwXHeadFootText")
      continue;
    bool holdsField = false;
    const Reference<container::XEnumeration> paragraphs =
        Reference<container::XEnumerationAccess>(frame->getText(), UNO_QUERY_THROW)->createEnumeration();
    while (!holdsField && paragraphs->hasMoreElements()) {
      const Reference<container::XEnumerationAccess> paragraph(paragraphs->nextElement(), UNO_QUERY);
      if (!paragraph.is())
        continue;
      const Reference<container::XEnumeration> portions = paragraph->createEnumeration();
      while (!holdsField && portions->hasMoreElements()) {
        rtl::OUString type;
        Reference<beans::XPropertySet>(portions->nextElement(), UNO_QUERY_THROW)->getPropertyValue("TextPortionType") >>=
            type;
        holdsField = type == "TextField";
      }
    }
    if (holdsField)
      Reference<beans::XPropertySet>(frame, UNO_QUERY_THROW)->setPropertyValue("WidthType", Any(text::SizeType::MIN));
  }
}

// A point place where a section break went in stays in front of the break,
// at the end of the section it closes ("End" of the part before the break);
// the office moves such places into the new paragraph, so they are put back.
void keepPlacesBeforeBreak(DocumentData &d, const Reference<text::XTextCursor> &newParagraph) {
  Reference<container::XEnumeration> pe =
      Reference<container::XEnumerationAccess>(newParagraph, UNO_QUERY_THROW)->createEnumeration();
  Reference<container::XEnumerationAccess> paragraph;
  try {
    paragraph.set(pe->nextElement(), UNO_QUERY);
  } catch (const container::NoSuchElementException &) {
  }
  if (!paragraph.is())
    return;
  static const rtl::OUString asked[] = {"TextPortionType", "IsCollapsed", "Bookmark"};
  const uno::Sequence<rtl::OUString> names(asked, 3);
  std::vector<Reference<text::XTextContent>> moved;
  Reference<container::XEnumeration> portions = paragraph->createEnumeration();
  for (;;) {
    Reference<beans::XMultiPropertySet> portion;
    try {
      portion.set(portions->nextElement(), UNO_QUERY);
    } catch (const container::NoSuchElementException &) {
      break;
    }
    if (!portion.is())
      break;
    const uno::Sequence<Any> v = portion->getPropertyValues(names);
    rtl::OUString type;
    bool collapsed = false;
    v[0] >>= type;
    v[1] >>= collapsed;
    if (type != "Bookmark")
      break;
    Reference<text::XTextContent> mark(v[2], UNO_QUERY);
    if (collapsed && mark.is())
      moved.push_back(mark);
  }
  if (moved.empty())
    return;
  Reference<text::XText> t = d.body();
  Reference<text::XTextCursor> back = t->createTextCursorByRange(newParagraph->getStart());
  back->goLeft(1, false); // over the paragraph break, to the end of the one before
  Reference<lang::XMultiServiceFactory> factory(d.model, UNO_QUERY_THROW);
  d.placeHandles.clear(); // remade below
  for (const auto &old : moved) {
    const rtl::OUString name = Reference<container::XNamed>(old, UNO_QUERY_THROW)->getName();
    t->removeTextContent(old);
    Reference<container::XNamed> mark(factory->createInstance("com.sun.star.text.Bookmark"), UNO_QUERY_THROW);
    mark->setName(name);
    t->insertTextContent(range(back), Reference<text::XTextContent>(mark, UNO_QUERY_THROW), false);
  }
}

// A section break at the end of a paragraph, made so that nothing at that
// end (its places, "End") moves into the new section, as the office's own
// split would do: after the last paragraph a new one is appended; before
// another paragraph that one is split at its start. The new, empty paragraph
// has the paragraph style of the one the break closes (`paragraphStyle`, as
// the caller read it) and the new section's page style; a following
// paragraph keeps its own page style and break. `w` ends up in the new
// paragraph. False, with nothing changed, where the break
// is not at a paragraph's end or a table follows.
bool breakAtParagraphEnd(DocumentData &d, Reference<text::XTextCursor> &w, const rtl::OUString &style,
                         const rtl::OUString &paragraphStyle) {
  Reference<text::XParagraphCursor> wp(w, UNO_QUERY_THROW);
  if (!wp->isEndOfParagraph())
    return false;
  Reference<text::XText> t = d.body();
  // The spare cursor, where there is one, serves as the new paragraph's; the
  // one it replaces becomes the spare.
  Reference<text::XTextCursor> next = d.spareCursor;
  if (next.is() && next != w)
    next->gotoRange(range(w), false);
  else
    next = t->createTextCursorByRange(range(w));
  const auto handOver = [&] {
    d.spareCursor = w;
    w = next;
  };
  static const rtl::OUString names[] = {"BreakType", "PageDescName", "ParaStyleName"};
  if (!Reference<text::XParagraphCursor>(next, UNO_QUERY_THROW)->gotoNextParagraph(false)) {
    // The last paragraph: one more after it, in its paragraph style.
    Reference<text::XParagraphAppend>(t, UNO_QUERY_THROW)->finishParagraph(uno::Sequence<beans::PropertyValue>());
    next->gotoEnd(false);
    const Any values[] = {Any(style::BreakType_NONE), Any(style)};
    Reference<beans::XMultiPropertySet>(next, UNO_QUERY_THROW)
        ->setPropertyValues(uno::Sequence<rtl::OUString>(names, 2), uno::Sequence<Any>(values, 2));
    handOver();
    return true;
  }
  static const rtl::OUString asked[] = {"TextTable", "PageDescName", "BreakType", "PageNumberOffset"};
  Reference<beans::XMultiPropertySet> nextProps(next, UNO_QUERY_THROW);
  const uno::Sequence<Any> was = nextProps->getPropertyValues(uno::Sequence<rtl::OUString>(asked, 4));
  Reference<uno::XInterface> table;
  was[0] >>= table;
  if (table.is())
    return false; // a table follows
  t->insertControlCharacter(range(next), text::ControlCharacter::PARAGRAPH_BREAK, false);
  rtl::OUString pageDesc;
  style::BreakType breakType = style::BreakType_NONE;
  was[1] >>= pageDesc;
  was[2] >>= breakType;
  if (!pageDesc.isEmpty() || breakType != style::BreakType_NONE || was[3].hasValue()) {
    // The split handed them to the new paragraph: back to their own.
    static const rtl::OUString own[] = {"PageDescName", "BreakType", "PageNumberOffset"};
    const Any values[] = {was[1], was[2], was[3]};
    const sal_Int32 n = was[3].hasValue() ? 3 : 2;
    nextProps->setPropertyValues(uno::Sequence<rtl::OUString>(own, n), uno::Sequence<Any>(values, n));
  }
  next->goLeft(1, false); // into the new paragraph
  const Any values[] = {Any(style::BreakType_NONE), Any(style), Any(paragraphStyle)};
  Reference<beans::XMultiPropertySet>(next, UNO_QUERY_THROW)
      ->setPropertyValues(uno::Sequence<rtl::OUString>(names, 3), uno::Sequence<Any>(values, 3));
  handOver();
  return true;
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

} // namespace
} // namespace detail

using namespace detail;

Selection::~Selection() = default;

QStringList Selection::insertFile(const QString &path) {
  Session *s = d_->live();
  const QString what = QStringLiteral("Could not insert %1").arg(path);
  const QFileInfo fi(path);
  if (path.isEmpty())
    throw Error(QStringLiteral("Could not insert a document: no file name given"));
  if (const QString why = unreadableReason(path); !why.isEmpty())
    throw Error(QStringLiteral("%1: the file %2").arg(what, why));
  if (fi.size() == 0)
    throw Error(QStringLiteral("%1: the file is empty").arg(what));
  if (const QString fault = brokenXmlIn(fi.absoluteFilePath()); !fault.isEmpty())
    throw Error(QStringLiteral("%1: the file is damaged: %2").arg(what, fault));
  // A part of any other kind than Word 97 goes in as a Word 97 copy, made
  // by an office of its own (outside this office's time limit, which is not
  // to end this office for that one's sake).
  QString source = fi.absoluteFilePath();
  bool copied = false;
  if (!compoundDocument(source)) {
    const PartCopy copy = word97CopyOf(*s, source, what);
    if (!copy.refused.isEmpty())
      throw Error(QStringLiteral("%1: %2").arg(what, copy.refused));
    copied = !copy.path.isEmpty();
    if (copied)
      source = copy.path;
  }
  QStringList brought;
  guarded(s, what, [&] {
    rtl::OUString filter = copied ? rtl::OUString() : checkInsertable(*s, fi, what);
    // Without a copy from the other office, a part whose sections this
    // office's insert would drop, and a flat OpenDocument text (which its
    // insert does not read at all), go in as a Word 97 copy this office
    // makes.
    std::optional<QTemporaryDir> scratch;
    PartSections sections = copied ? PartSections::Word97 : partSections(source);
    // What the part itself says of its first section, for a copy to be set
    // up by.
    PartFirstPage origin = copied ? partFirstPage(fi.absoluteFilePath()) : PartFirstPage();
    if (sections == PartSections::Lost || (!copied && flatXmlDocument(source))) {
      scratch.emplace();
      const QString copy = scratch->path() + QStringLiteral("/part.doc");
      try {
        if (scratch->isValid()) {
          makeWord97Copy(*s, source, copy, filter);
          source = copy;
          filter = rtl::OUString();
          sections = PartSections::Word97;
          origin = partFirstPage(fi.absoluteFilePath());
        }
      } catch (const Error &) {
        // no copy: the part goes in as it is
      }
    }
    d_->holdLayout();
    // Into the selection itself, which spans what was inserted afterwards (a
    // selection that spans text is left as it was should the insert fail).
    Reference<text::XTextCursor> at = d_->cursor;
    if (!d_->knownCollapsed.value_or(false) && !at->isCollapsed()) {
      at = at->getText()->createTextCursorByRange(at->getStart());
      d_->knownAtParagraphStart.reset();
    }
    const bool atParagraphStart = d_->knownAtParagraphStart.has_value()
                                      ? *d_->knownAtParagraphStart
                                      : bool(Reference<text::XParagraphCursor>(at, UNO_QUERY_THROW)->isStartOfParagraph());
    // A part of one section goes in in the section of the place: a page style
    // its first paragraph brings is given back to the place's.
    std::optional<Any> placeStyle;
    if (sections == PartSections::OneOwnStyle && atParagraphStart && d_->cursorInBody)
      placeStyle = Reference<beans::XPropertySet>(at, UNO_QUERY_THROW)->getPropertyValue("PageDescName");
    const std::set<rtl::OUString> before = d_->knownBookmarks ? *d_->knownBookmarks : bookmarkSet(*d_);
    d_->knownBookmarks.reset(); // known again once the insert is through
    // A part may bring page styles of its own, with their headers and
    // footers, and shapes.
    d_->partsChanged();
    renameConvertedStyles(*d_);
    // The frames there are before a copy goes in, to tell the ones it brings.
    const bool aCopy = source != fi.absoluteFilePath();
    std::optional<uno::Sequence<rtl::OUString>> framesBefore;
    if (aCopy)
      framesBefore = Reference<text::XTextFramesSupplier>(d_->model, UNO_QUERY_THROW)->getTextFrames()->getElementNames();

    const Any never(document::MacroExecMode::NEVER_EXECUTE);
    const uno::Sequence<beans::PropertyValue> how =
        filter.isEmpty() ? props({prop("MacroExecutionMode", never)})
                         : props({prop("MacroExecutionMode", never), prop("FilterName", Any(filter))});
    Reference<document::XDocumentInsertable>(at, UNO_QUERY_THROW)
        ->insertDocumentFromURL(fileUrl(source), how);
    if (at->isCollapsed()) {
      if (protectedByPassword(*s, fi.absoluteFilePath()))
        throw Error(QStringLiteral("%1: the file is protected by a password").arg(what));
      throw Error(QStringLiteral("%1: nothing in it could be inserted (empty, or not a document the office can "
                                 "insert)")
                      .arg(what));
    }

    // The Word filters begin an insert with a paragraph break of their own,
    // which leaves an empty paragraph in front of the part when it went in at
    // the start of a paragraph. Merged into the part's first paragraph, that
    // one keeps its own style and takes over the empty one's page style, so a
    // part that starts a section starts at the top of its first page.
    // (It went in at a paragraph's start and begins with a paragraph end: the
    // paragraph in front is empty. Whether it begins so is asked of the
    // office once, by the character itself.)
    if (atParagraphStart) {
      Reference<text::XTextCursor> x = d_->cursorInBody ? d_->spareCursor : Reference<text::XTextCursor>();
      if (x.is() && x != at)
        x->gotoRange(range(at), false);
      else
        x = (d_->cursorInBody ? d_->body() : at->getText())->createTextCursorByRange(range(at));
      x->collapseToStart();
      if (x->goRight(1, true) && x->getString() == "\n") // not a table the part begins with
        x->setString(rtl::OUString());
    }
    d_->knownBookmarks = takeOverPlaces(*s, *d_, before, brought);
    if (sections == PartSections::Word97 && d_->cursorInBody)
      keepOwnSections(*d_, at, origin);
    if (framesBefore)
      letFieldFramesGrow(*d_, *framesBefore);
    if (placeStyle) {
      // (None where the place names none: a reset to default would leave the
      // part's page style there.)
      const Reference<text::XTextCursor> first = d_->body()->createTextCursorByRange(at->getStart());
      rtl::OUString style;
      *placeStyle >>= style;
      Reference<beans::XPropertySet>(first, UNO_QUERY_THROW)->setPropertyValue("PageDescName", Any(style));
    }
    d_->cursor = at;
    d_->selectionMoved();
    d_->knownCollapsed = false;
    d_->partsChanged();
  });
  return brought;
}

void Selection::collapse(CollapseDirection direction) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not collapse the selection"), [&] {
    if (direction == CollapseDirection::End)
      d_->cursor->collapseToEnd();
    else
      d_->cursor->collapseToStart();
    d_->selectionMoved();
    d_->knownCollapsed = true;
  });
}

void Selection::goTo(const QString &bookmark) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not go to the place \"%1\"").arg(bookmark), [&] {
    const rtl::OUString name = ou(bookmark);
    Reference<text::XTextRange> anchor;
    if (auto known = d_->placeHandles.find(name); known != d_->placeHandles.end()) {
      try {
        anchor = known->second->getAnchor();
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
        d_->placeHandles.erase(known); // gone since: looked up below
      }
    }
    if (!anchor.is()) {
      Reference<text::XTextContent> mark;
      try {
        d_->bookmarks()->getByName(name) >>= mark;
      } catch (const container::NoSuchElementException &) {
      }
      if (!mark.is())
        throw Error(QStringLiteral("There is no place named \"%1\" in %2").arg(bookmark, d_->describe()));
      anchor = mark->getAnchor();
      d_->placeHandles[name] = mark;
    }
    // The selection's own cursor moves there when both are in the main text.
    bool moved = false;
    if (d_->cursorInBody) {
      try {
        d_->cursor->gotoRange(anchor, false);
        moved = true;
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
      }
    }
    if (!moved) {
      try {
        d_->cursor = d_->body()->createTextCursorByRange(anchor);
        d_->cursorInBody = true;
      } catch (const lang::DisposedException &) {
        throw;
      } catch (const uno::Exception &) {
        d_->cursor = anchor->getText()->createTextCursorByRange(anchor); // a place outside the main text
        d_->cursorInBody = false;
      }
    }
    d_->selectionMoved();
  });
}

void Selection::goToFirstSection() {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not go to the first section"), [&] {
    Reference<text::XTextCursor> c = d_->body()->createTextCursor();
    c->gotoStart(false);
    d_->cursor = c;
    d_->cursorInBody = true;
    d_->selectionMoved();
    d_->knownCollapsed = d_->knownAtParagraphStart = true;
  });
}

void Selection::insertBreak(BreakType type) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not insert a section break"), [&] {
    d_->holdLayout();
    if (!d_->cursorInBody)
      throw Error(QStringLiteral("A section break can only go into the main text"));
    Reference<text::XText> t = d_->body();
    Reference<text::XTextCursor> w = d_->cursor;
    if (!d_->knownCollapsed.value_or(false))
      w->collapseToEnd();
    const SectionStart section = sectionAt(*d_, w);
    const rtl::OUString base = baseStyle(*d_, section.style);
    const rtl::OUString style = type == BreakType::SectionOddPage ? oddStartStyle(*d_, base) : base;
    if (breakAtParagraphEnd(*d_, w, style, section.paragraphStyle)) {
      d_->cursor = w;
    } else {
      t->insertControlCharacter(range(w), text::ControlCharacter::PARAGRAPH_BREAK, false);
      static const rtl::OUString names[] = {"BreakType", "PageDescName"};
      const Any values[] = {Any(style::BreakType_NONE), Any(style)};
      Reference<beans::XMultiPropertySet>(w, UNO_QUERY_THROW)
          ->setPropertyValues(uno::Sequence<rtl::OUString>(names, 2), uno::Sequence<Any>(values, 2));
      keepPlacesBeforeBreak(*d_, w);
    }
    d_->partsChanged();
    d_->selectionMoved();
    d_->knownCollapsed = d_->knownAtParagraphStart = true;
  });
}

void Selection::setVerticalAlignment(VerticalAlignment alignment) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not set the vertical alignment of the section"), [&] {
    d_->holdLayout();
    if (!d_->cursorInBody)
      throw Error(QStringLiteral("The selection is not in the main text"));
    Reference<text::XTextCursor> at = d_->body()->createTextCursorByRange(d_->cursor->getStart());
    const SectionStart section = sectionAt(*d_, at);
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
      copyPageStyle(*d_, st, copy, {{"TextVerticalAdjust", Any(toAdjust(alignment))}});
      copies.push_back(copy);
      d_->singleSidedStyle.erase(copy);
      if (auto it = d_->baseOf.find(st); it != d_->baseOf.end())
        d_->baseOf[copy] = it->second;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
      const rtl::OUString f = followOf(*d_, chain[i]);
      const size_t k = std::find(chain.begin(), chain.end(), f) - chain.begin();
      pageStyle(*d_, copies[i])->setPropertyValue("FollowStyle", Any(k < chain.size() ? copies[k] : f));
    }
    for (size_t i = 0; i < chain.size(); ++i)
      copyHeadersAndFooters(*d_, chain[i], copies[i]);
    section.paragraph->setPropertyValue("PageDescName", Any(copies.front()));
    d_->partsChanged();
  });
}

void Selection::insertAfter(const QString &text) {
  Session *s = d_->live();
  guarded(s, QStringLiteral("Could not write %1").arg(quoted(text)), [&] {
    d_->holdLayout();
    Reference<text::XText> t = d_->cursorInBody ? d_->body() : d_->cursor->getText();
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
    d_->selectionMoved();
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
    d_->releaseLayout();
    Reference<text::XTextViewCursorSupplier> vcs(d_->model->getCurrentController(), UNO_QUERY_THROW);
    Reference<text::XTextViewCursor> vc = vcs->getViewCursor();
    vc->gotoRange(d_->cursor->getStart(), false);
    return int(Reference<text::XPageCursor>(vc, UNO_QUERY_THROW)->getPage());
  });
}

} // namespace word
