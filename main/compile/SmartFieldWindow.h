#pragma once
// The SmartField step of a Build ("SmartFields"): the Product's SmartFields
// ten to a page, each with a box for the text that replaces it in the
// manual. Next goes on to the confirmation; Cancel abandons the Build.
//
// The SmartField list is read once, when the step starts; the texts typed
// are kept in SmartFieldModule (Replacements, and Fields beside each token).
//
// One instance for the whole run (instance()), shown and hidden.

#include <QWidget>
#include <array>

class ImageButton;
class QFrame;
class QLabel;
class QLineEdit;

class SmartFieldWindow : public QWidget {
  Q_OBJECT
  template <typename W> friend W &singleWindow();

public:
  // The one instance, made on first use.
  static SmartFieldWindow &instance();

  // Entry point of the step, run right after the window was shown: reads the
  // loaded Product's SmartField list and shows page 1.
  void InitSmartFieldWindow();

  // Shows page `page` (1-based) of the SmartFields read at the step's start,
  // each row's box filled from Replacements.
  void ShowSmartFieldPage(int page);
  // Copies the boxes of the page shown into Replacements and Fields.
  void SaveSmartFieldPage();

  // Actions.
  void PreviousSmartFieldPage();
  void NextSmartFieldPage();
  void AcceptSmartFields(); // Next
  void CancelSmartFields(); // Cancel
  void BtnReset();

  int SmartFieldPageSize = 10; // rows a page
  int SmartFieldPage = 1;      // the page shown
  int SmartFieldPages = 0;     // number of pages

  std::array<QLabel *, 10> SmartFieldLbl{};
  std::array<QLineEdit *, 10> ReplacementTxt{};
  QLabel *PageNum;
  ImageButton *PageDownBtn, *PageUpBtn, *NextBtn, *CancelBtn;
  QFrame *Line1;

protected:
  explicit SmartFieldWindow(QWidget *parent = nullptr);
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  bool loaded_ = false;
};
