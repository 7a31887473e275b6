#pragma once
// The base of every Toolkit window after the main menu: the wizard pages
// Create1 to Create20, Delete1, Delete2, Edit1 and Edit2.
//
// Layout (all in twips, built by the base): the window captioned "Tovu 3.0
// Administrative Toolkit", client area 7320 x 5355, background RGB(236, 233,
// 216); the white title band Frame1 with Label1 (the title, bold), Label2 (the
// page's name) and the title picture (TitleImg, or Image1 where the page says
// so); Frame2, the page's own area (-240, 780, 7815 x 3915), where a page puts
// its controls with positions relative to Frame2; and BackBtn/BackBtnLbl
// "< Back", NextBtn/NextBtnLbl "Next >", ExitBtn/ExitBtnLbl "Exit" below it.
// Every control a page adds gets its objectName exactly as the page's design
// names it, so that the save and the tests find it with findChild. Texts from
// settings or typing are shown as plain text (labels: Qt::PlainText).
//
// How a page uses the base:
//
//   class Create5 : public WizardPage {
//   public:
//     static Create5 &instance();          // singleWindow<Create5>()
//     void init() override;                // the page's initThis5
//   protected:
//     Create5();                           // : WizardPage("Create5", "Content Summary Options",
//                                          //              {toolkit::Group::ContentSummary})
//     WizardPage *nextPage() override;     // where Next goes in create mode
//     WizardPage *previousPage() override; // where Back goes
//     bool checkNext() override;           // the page's checks before Next
//     bool saveGroup() override;           // the edit-mode save on Finish
//   };
//
// - Init on Next, none on Back. init() is the page's public init (initThisN,
//   initEdit1, initDelete1). NextPage() runs checkNext() (a failing check shows
//   its box through platform/dialogs and returns false: the page stays), then
//   leaves the page, enters nextPage() and calls that page's init(). Back
//   (PreviousPage()) leaves the page and enters previousPage() with no init,
//   so the previous page shows exactly as it was left. nextPage() or
//   previousPage() may choose the target by the data entered; returning
//   nullptr makes the button do nothing. Pages that call no init on load
//   (or only in one mode) override runsInitOnLoad(); the first showing of
//   every page centres it on the screen and then, by default, runs init().
//
// - Mode flags. Each page is constructed with its role: the edit group whose
//   flag it reads, whether it opens the group (holds the flag: Back in edit
//   mode returns to Edit2) and whether it ends it (Next in edit mode is
//   "Finish": checkNext(), saveGroup(), then back to Edit2):
//
//     group               flag held by  other pages  ends the group
//     ProductSettings     Create2       -            Create2
//     CoverPages          Create3       Create4      Create4
//     ContentSummary      Create5       -            Create5
//     TableOfContents     Create6       -            Create6
//     Conclusion          Create7       -            Create7
//     Topics              Create8       -            Create8
//     Dependencies        Create9       -            Create9
//     UserDefinedFields   Create10      Create11-16  Create16
//     DocumentControl     Create17      -            Create17
//     ExportSettings      Create18      -            Create18
//     SmartFields         Create19      -            Create19
//     TopicOrder          Create20      -            Create20
//
//   edit() reads the page's group flag (Create4.edit() is Create3's flag);
//   setEdit() sets it. Only Edit2 sets a flag True, just before it enters the
//   group's first page and calls its init. The base sets it False on every
//   return to Edit2: Exit from any page of the group, Back from the group's
//   first page, Finish on the page that ends it. Create1, Delete1, Delete2,
//   Edit1 and Edit2 have no group (Group::None) and edit() is always false.
//
// - Title and Next caption by mode: an init calls showMode(), which sets
//   Label1 to "Edit A Product" or "Create A Product Wizard" and, on a page
//   that ends its group, NextBtnLbl to "Finish" or "Next >" (pages that keep
//   one caption in both modes, Create3, Create10 to Create16 and Create18,
//   pass NextCaption::Keep).
//
// - The edited Product: toolkit::state() (toolkit/shell/ToolkitState.h).
//   state().ProductRegKey is the Product's path below the tree ("<key>" or
//   "Toolkit\<key>"), recorded by Edit1's Next; state().ProductKey the key
//   alone; state().isDeveloper; state().ProductName its display name. Pages
//   in edit mode address the Product through ProductRegKey (e.g.
//   ProductRegKey + "\\Options") and never look the key up again by name. A
//   page that renames the Product calls state().renameProduct(newName).
//
// - Finish and Exit. ExitPage(): in edit mode, back to Edit2 and the group's
//   flag False; in create mode (and on pages without a group) back to
//   ToolkitMain, nothing saved, no flag changed. The page that ends the
//   create-mode wizard (Create18) overrides NextPage() and returns with
//   returnToMainMenu(). returnToEditMenu() and returnToMainMenu() are there for
//   pages that leave on their own terms. Closing a page by its title bar runs
//   ExitPage().
//
// Hand-over: leaving hides the page (Visible False, then hide); entering shows
// the other window (show, then Visible True). Nothing passes as call
// arguments; later pages read earlier pages' controls and public members.

#include <QFont>
#include <QWidget>

#include "toolkit/shell/ToolkitState.h"

class ImageButton;
class QFrame;
class QLabel;

// A page's place in the edit groups.
struct PageRole {
  toolkit::Group group = toolkit::Group::None;
  bool opensGroup = true; // holds the flag; Back in edit mode returns to Edit2
  bool endsGroup = true;  // Next in edit mode is Finish
};

class WizardPage : public QWidget {
  Q_OBJECT

public:
  using Role = PageRole;
  enum class NextCaption { ByMode, Keep };
  enum class TitlePicture { TitleImg, Image1 };

  // The page's public init; empty by default (Create1, Delete2, Edit2).
  virtual void init() {}

  // The page's mode: its group's flag.
  bool edit() const { return toolkit::state().edit(role_.group); }
  void setEdit(bool on) { toolkit::state().setEdit(role_.group, on); }
  const Role &role() const { return role_; }

  // The button actions.
  virtual void NextPage();
  virtual void PreviousPage();
  virtual void ExitPage();
  // Normal look on every image button of the page that is not disabled.
  void ResetButtons();

  // Label1 and, when the page ends its group and `next` is ByMode, NextBtnLbl
  // by the page's mode.
  void showMode(NextCaption next = NextCaption::ByMode);

  // Hand-over steps.
  void leave();
  static void enter(QWidget *window);
  // Leave this page for Edit2 and set the group's flag False.
  void returnToEditMenu();
  // Leave this page for ToolkitMain.
  void returnToMainMenu();

  QFrame *Frame1 = nullptr;
  QFrame *Frame2 = nullptr;
  QLabel *Label1 = nullptr;
  QLabel *Label2 = nullptr;
  QLabel *TitleImg = nullptr; // named "Image1" on Delete1 and Delete2
  ImageButton *BackBtn = nullptr;
  ImageButton *NextBtn = nullptr;
  ImageButton *ExitBtn = nullptr;

  // The font the Toolkit's windows are laid out for: MS Sans Serif 8.25 pt,
  // or where it is missing a font of Arial's measure (Liberation Sans), so
  // that every caption fits the place its window gives it. Every Toolkit
  // window after the splash uses it.
  static QFont windowFont();

  static const QString kCaption;     // "Tovu 3.0 Administrative Toolkit"
  static const QString kCreateTitle; // "Create A Product Wizard"
  static const QString kEditTitle;   // "Edit A Product"

protected:
  // `name` is the window's objectName (its class name); `label2` the page's
  // name in the title band.
  WizardPage(const QString &name, const QString &label2, Role role = PageRole(),
             TitlePicture picture = TitlePicture::TitleImg, QWidget *parent = nullptr);

  // Targets of Next (create mode, or edit mode on a page that does not end
  // its group) and of Back. nullptr: the button does nothing.
  virtual WizardPage *nextPage() { return nullptr; }
  virtual WizardPage *previousPage() { return nullptr; }
  // The page's checks before Next; false stops Next with the page unchanged.
  virtual bool checkNext() { return true; }
  // The group's save on Finish in edit mode; false stays on the page.
  virtual bool saveGroup() { return true; }
  // Whether the first showing runs init() after centring.
  virtual bool runsInitOnLoad() const { return true; }

  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

private:
  Role role_;
  bool loaded_ = false;
};
