/*
 * Gathers what was entered on the wizard's pages into one NewProduct, without judging or storing
 * any of it. Reader looks up the controls by name and turns their state into plain values, while
 * the topics, prerequisites and SmartFields come from lists the pages keep themselves. The pages
 * are reached through their instance methods, so the caller passes none in. The order of reading
 * does not matter, except that the default cover page takes two steps.
 */
#include "toolkit/save/WizardProduct.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>

#include "toolkit/wizard/Create14.h"
#include "toolkit/wizard/Create15.h"
#include "toolkit/wizard/Create16.h"
#include "toolkit/wizard/Create17.h"
#include "toolkit/wizard/Create19.h"
#include "toolkit/wizard/Create2.h"
#include "toolkit/wizard/Create3.h"
#include "toolkit/wizard/Create4.h"
#include "toolkit/wizard/Create5.h"
#include "toolkit/wizard/Create6.h"
#include "toolkit/wizard/Create7.h"
#include "toolkit/wizard/Create8.h"
#include "toolkit/wizard/Create9.h"
#include "toolkit/wizard/SectionsPage.h"

namespace {

// A control that is not found does not stop the reading: its field becomes an empty text, false or
// -1, and its name goes to the missing list. Only that list tells an absent control from an empty
// one.
class Reader {
public:
  explicit Reader(QStringList *missing) : missing_(missing) {}

  QString text(QWidget &page, const QString &name) {
    auto *box = find<QLineEdit>(page, name);
    return box ? box->text() : QString();
  }
  bool ticked(QWidget &page, const QString &name) {
    auto *box = find<QAbstractButton>(page, name);
    return box && box->isChecked();
  }
  // A combo box with nothing selected also gives -1, so the value alone does not tell the two
  // cases apart.
  int index(QWidget &page, const QString &name) {
    auto *box = find<QComboBox>(page, name);
    return box ? box->currentIndex() : -1;
  }
  // Reads the four controls shared by the content summary, the table of contents and the
  // conclusion, whose pages differ in the control names: for the table of contents "DefaultTOC"
  // fills selectedByDefault.
  void part(QWidget &page, NewProductPart &part, const char *show, const char *byDefault, const char *allowNo,
            const char *path) {
    part.show = ticked(page, QLatin1String(show));
    part.selectedByDefault = ticked(page, QLatin1String(byDefault));
    part.allowNo = ticked(page, QLatin1String(allowNo));
    part.path = text(page, QLatin1String(path));
  }

private:
  // findChild searches the page at any depth and matches the type as well as the name, so a
  // control with the right name but another class counts as missing. With a null list the gap goes
  // unrecorded.
  template <typename T> T *find(QWidget &page, const QString &name) {
    T *w = page.findChild<T *>(name);
    if (!w && missing_)
      *missing_ << page.objectName() + QLatin1Char('.') + name;
    return w;
  }

  QStringList *missing_;
};

} // namespace

NewProduct readWizardProduct(QStringList *missing) {
  Reader r(missing);
  NewProduct p;

  Create2 &setup = Create2::instance();
  p.productKey = r.text(setup, QStringLiteral("ProductKey"));
  p.productName = r.text(setup, QStringLiteral("ProductName"));
  p.defaultCourseName = r.text(setup, QStringLiteral("DefaultCourseName"));

  Create3 &covers = Create3::instance();
  // Cover pages count from 1 in the control names and from 0 in the arrays: page 1 goes to
  // coverPage[0].
  for (int n = 1; n <= tree::kCoverPageCount; ++n) {
    p.coverPage[n - 1] = r.text(covers, tree::coverPage(n));
    p.coverPageName[n - 1] = r.text(covers, tree::coverPageName(n));
  }
  Create4 &coverOptions = Create4::instance();
  p.defaultCover = r.ticked(coverOptions, QStringLiteral("DefaultCover"));
  p.allowNoCoverPage = r.ticked(coverOptions, QStringLiteral("AllowNoCoverPage"));
  p.allowUseAlternateCoverPage = r.ticked(coverOptions, QStringLiteral("AllowUseAlternateCoverPage"));
  // The index serves to tell whether anything is selected; from 0 up it is replaced below by the
  // entry's number. If pages 1 and 3 have names, choosing page 3 gives index 1, and 3 is kept.
  p.defaultCoverPage = r.index(coverOptions, QStringLiteral("DefaultCoverPage"));
  // Each entry carries its cover page's number, which is what is stored (a
  // cover page without a name has no entry, so positions can differ).
  if (p.defaultCoverPage >= 0)
    p.defaultCoverPage = coverOptions.defaultCoverPageText().toInt();

  r.part(Create5::instance(), p.contentSummary, "ShowCourseBriefing", "DefaultCourseBrief", "AllowNoCourseBriefing",
         "CourseBriefPath");
  r.part(Create6::instance(), p.toc, "ShowTOC", "DefaultTOC", "AllowNoTOC", "TOCPath");
  r.part(Create7::instance(), p.conclusion, "ShowConclusion", "DefaultConclusion", "AllowNoConclusion",
         "ConclusionPath");

  const Create8 &topics = Create8::instance();
  const QStringList &depends = Create9::instance().Depends;
  // The lists may differ in length, so every bound is tested: with three names and two paths at
  // most two topics are read. A topic past the end of depends gets an empty prerequisite text.
  for (int k = 0; k < topics.i && k < topics.TopicNames.size() && k < topics.TopicPaths.size(); ++k)
    p.topics.append({topics.TopicNames[k], topics.TopicPaths[k], k < depends.size() ? depends[k] : QString()});

  // One section is put together from several pages: name, path and position from the page that
  // holds section n, the three ticks from Create14, Create15 and Create16.
  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    NewProductSection &s = p.sections[n - 1];
    QWidget &page = SectionsPage::pageOf(n);
    s.name = r.text(page, QStringLiteral("UserDef%1").arg(n));
    s.path = r.text(page, QStringLiteral("UserDef%1Path").arg(n));
    s.position = r.index(page, QStringLiteral("UserDef%1Pos").arg(n));
    s.allowNo = r.ticked(Create14::instance(), tree::allowNoUserDefined(n));
    s.selectedByDefault = r.ticked(Create15::instance(), tree::defaultUserDef(n));
    s.show = r.ticked(Create16::instance(), tree::showUserDefined(n));
  }

  Create17 &documents = Create17::instance();
  p.templatePath = r.text(documents, QStringLiteral("TemplatePath"));
  p.defaultOutputFile = r.text(documents, QStringLiteral("DefaultOutputFile"));
  p.showCourseName = r.ticked(documents, QStringLiteral("ShowCourseName"));
  p.allowChangeCourseName = r.ticked(documents, QStringLiteral("AllowChangeCourseName"));

  Create19 &smartFields = Create19::instance();
  const QStringList tokens = smartFields.SmartFieldList();
  // Keeps the first SmartFieldCount tokens; mid stops at the end of the list if the count is
  // larger.
  p.smartFields = tokens.mid(0, smartFields.SmartFieldCount());
  p.smartFieldsDefault = r.ticked(smartFields, QStringLiteral("SmartFieldsDefault"));
  return p;
}
