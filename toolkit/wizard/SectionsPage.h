#pragma once
// The four "User Defined Fields" pages (Create10 to Create13): one page of
// two or three user-defined sections, each with a name box UserDef<N>, a path
// box UserDef<N>Path with its Browse button and a position list
// UserDef<N>Pos. The pages differ only in their sections and where Next and
// Back lead; Create10 to Create13 are thin subclasses.
//
// Create mode: the init empties the page's sections. Edit mode (the flag of
// the UserDefinedFields group, held by Create10): the init loads the
// sections' stored texts as stored and their positions. The pages write
// nothing; Create16's Next saves the group.

#include <QHash>
#include <QList>

#include "toolkit/shell/WizardPage.h"
#include "toolkit/wizard/UserDefinedSections.h"

class ImageButton;
class QComboBox;
class QLineEdit;

namespace dialogs {
class FileDialog;
}

class SectionsPage : public WizardPage {
  Q_OBJECT

public:
  // The page's init (initThis10 to initThis13).
  void init() override;

  int firstSection() const { return first_; }
  int lastSection() const { return last_; }

  // The controls of section n (1 to 10), found on whichever page holds it.
  static SectionsPage &pageOf(int n);
  static QLineEdit *nameBox(int n);
  static QLineEdit *pathBox(int n);
  static QComboBox *positionBox(int n);
  // Name, path and position of all ten sections as the pages hold them (the
  // flags are left unset), and the texts the pages loaded in edit mode.
  static userdef::Sections sections();
  static userdef::LoadedTexts loadedTexts();

  dialogs::FileDialog *CommonDialog1 = nullptr;

protected:
  // Sections first to last, headed "Field <N>".
  SectionsPage(const QString &name, int first, int last, bool opensGroup);

private:
  struct Block {
    QLineEdit *name = nullptr;
    QLineEdit *path = nullptr;
    QComboBox *position = nullptr;
    ImageButton *browse = nullptr;
  };
  Block &block(int n) { return blocks_[n - first_]; }

  int first_, last_;
  QList<Block> blocks_;
  userdef::LoadedTexts loaded_;
};
