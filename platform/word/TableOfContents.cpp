// Tables of contents: finding, updating and reading them.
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

// Keeps those of the document's indexes that report the ContentIndex service, so an alphabetical
// index or a list of figures is passed over, and returns them by where they start in the text.
// That order is what `tableOfContents` numbers from 1.
static std::vector<Reference<text::XDocumentIndex>> contentIndexes(const DocumentData &d) {
  std::vector<Reference<text::XDocumentIndex>> list;
  Reference<text::XDocumentIndexesSupplier> dis(d.model, UNO_QUERY_THROW);
  Reference<container::XIndexAccess> all = dis->getDocumentIndexes();
  for (sal_Int32 i = 0, n = all->getCount(); i < n; ++i) {
    // The query gives an empty reference when an object lacks the interface, hence the `is()` test
    // before the service is asked for.
    Reference<lang::XServiceInfo> info(all->getByIndex(i), UNO_QUERY);
    if (info.is() && info->supportsService("com.sun.star.text.ContentIndex"))
      list.push_back(Reference<text::XDocumentIndex>(info, UNO_QUERY));
  }
  // Into document order (the office lists them in the order they were made).
  Reference<text::XTextRangeCompare> cmp(d.body(), UNO_QUERY);
  // `compareRegionStarts` answers 1 when the first range starts before the second, 0 for the same
  // start and -1 otherwise, so only a strictly earlier start counts as before.
  auto before = [&](const Reference<text::XDocumentIndex> &a, const Reference<text::XDocumentIndex> &b) {
    try {
      return cmp->compareRegionStarts(a->getAnchor(), b->getAnchor()) > 0;
    } catch (const uno::Exception &) {
      return false; // not both in the main text: keep their order
    }
  };
  // An insertion sort by neighbouring swaps: tables made in the order of places 30, 10, 20 become
  // 10, 30, 20 and then 10, 20, 30. It ends and keeps ties in place even where `before` says false
  // both ways, as it does for a pair that cannot be compared.
  for (size_t i = 1; i < list.size(); ++i)
    for (size_t j = i; j > 0 && before(list[j], list[j - 1]); --j)
      std::swap(list[j], list[j - 1]);
  return list;
}

int Document::tablesOfContentsCount() const {
  Session *s = d_->live();
  return guardedValue<int>(s, QStringLiteral("Could not list the tables of contents of %1").arg(d_->describe()),
                           [&] { return int(contentIndexes(*d_).size()); });
}

TableOfContents Document::tableOfContents(int index) const {
  Session *s = d_->live();
  TableOfContents toc;
  guarded(s, QStringLiteral("Could not find the tables of contents of %1").arg(d_->describe()), [&] {
    auto list = contentIndexes(*d_);
    // Numbers start at 1: with two tables, 1 and 2 are accepted and 0 or 3 throws. The message
    // differs when there are none at all.
    if (index < 1 || index > static_cast<int>(list.size()))
      throw Error(list.empty() ? QStringLiteral("There is no table of contents in %1").arg(d_->describe())
                               : QStringLiteral("There is no table of contents %1 in %2: it has %3")
                                     .arg(index)
                                     .arg(d_->describe())
                                     .arg(list.size()));
    // The handle gets its own session reference and model, since its methods work without the
    // Document it came from.
    toc.d_->sessionRef = d_->sessionRef;
    toc.d_->model = d_->model;
    toc.d_->index = list[index - 1];
    // The session keeps weak pointers, so a handle can die freely. Dead entries are swept on each
    // registration, and the living ones are emptied by `dropReferences`.
    std::erase_if(s->tocs, [](const std::weak_ptr<TocData> &w) { return w.expired(); });
    s->tocs.push_back(toc.d_);
  });
  return toc;
}

// ---------------------------------------------------------------- TableOfContents

TableOfContents::TableOfContents() : d_(std::make_shared<TocData>()) {}
// Copies share one TocData, so emptying it through the session empties every copy.
TableOfContents::~TableOfContents() = default;
TableOfContents::TableOfContents(const TableOfContents &) = default;
TableOfContents &TableOfContents::operator=(const TableOfContents &) = default;

// Needs an index: a default-made handle has none, and neither has one that the session has
// emptied.
void TableOfContents::update() {
  if (!d_->index.is())
    throw Error(QStringLiteral("Could not update a table of contents: there is none"));
  Session *s = liveSession(d_->sessionRef);
  guarded(s, QStringLiteral("Could not update the table of contents"), [&] {
    // A held layout would keep the page numbers from being worked out, so it is let go first.
    s->releaseLayoutOf(d_->model);
    Reference<text::XDocumentIndex> index(d_->index, UNO_QUERY_THROW);
    Reference<util::XRefreshable> refreshable(d_->index, UNO_QUERY_THROW);
    // Page numbers come from the finished layout; the table's own new length
    // moves the pages after it, so it is numbered again until nothing moves
    // (the office lays the pages out for each update).
    rtl::OUString previous;
    // The first pass has nothing to compare with, so there are at least two refreshes. If the
    // second changes no text the loop stops there; otherwise the third is the last, settled or
    // not.
    for (int pass = 0; pass < 3; ++pass) {
      refreshable->refresh();
      const rtl::OUString now = index->getAnchor()->getString();
      if (pass > 0 && now == previous)
        break;
      previous = now;
    }
  });
}

// Reads the table as it stands in the document without refreshing it, so page numbers are those of
// the latest update.
QString TableOfContents::text() const {
  if (!d_->index.is())
    throw Error(QStringLiteral("Could not read a table of contents: there is none"));
  Session *s = liveSession(d_->sessionRef);
  return guardedValue<QString>(s, QStringLiteral("Could not read the table of contents"), [&] {
    Reference<text::XDocumentIndex> index(d_->index, UNO_QUERY_THROW);
    return qs(index->getAnchor()->getString());
  });
}

} // namespace word
