#pragma once
// The main program's main window ("Tovu 3.0"): the product list, the topic
// pages, the optional parts, the output document, the settings-file buttons
// and the two help documents, on four tabs under a picture tab strip.
//
// One instance for the whole run, shown and hidden, never destroyed while the
// program runs. Other windows of the main program read its public members and
// controls directly.

#include <QList>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "common/Captions.h"
#include "common/ProductLists.h"
#include "main/shell/ProductLoader.h"
#include "main/shell/TabStrip.h"
#include "platform/dialogs/Dialogs.h"

class ImageButton;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
namespace richtext {
class RichTextViewer;
}

// The product catalogue and the loaded Product's documents, shared by the
// main window and the Build steps.
namespace RegistryModule {
extern ProductLists Lists;
extern ProductOptions Options;
} // namespace RegistryModule

class MainWindow : public QWidget {
  Q_OBJECT

public:
  explicit MainWindow(QWidget *parent = nullptr);
  ~MainWindow() override;

  // The one instance of the program (null before it exists).
  static MainWindow *instance();

  // Start-up: carries earlier settings over, centres and shows the window,
  // fills the product list and loads the first Product. Returns false when
  // there is no Product; the program has then been ended.
  bool Load();

  // How the program ends (closing the window, "No Products Found!"). By
  // default the application quits; tests put their own step here.
  static void setProgramEnder(std::function<void()> ender);
  // Ends the program at once.
  static void EndProgram();

  // --- public variables -------------------------------------------------
  int CurrentTab = 1;
  int CurrentView = 1;
  int CurProduct = 0;
  bool ShowNext = false;
  bool DoSelectAll = true;
  bool DoingSelectAll = false;
  QString thisDefaultOutputDocument;
  QString thisSelectedOutputDocument;

  // --- product lists, loader and topic pages -----------------------------
  // Reads the product tables again and refills ProductList from them.
  void ReadProductListsAndFill();
  // Makes the Product at that list position the loaded one (nothing ticked).
  void LoadProduct(int index);
  void ShowTopicPage(int page);
  void PreviousTopicView();
  void NextTopicView();
  // Handlers, also called where code changes the control.
  void ProductListClick();
  void CheckClick(int index);
  void SelectAllClick();
  int TopicPageCount() const { return topicPageCount_; }
  int TopicPageStart() const { return topicPageStart_; }

  // --- tab strip ---------------------------------------------------------
  void HighlightTab(double x, double y);
  void SelectTab();
  const TabStrip &tabStrip() const { return tabs_; }
  void Frame0_BtnReset();
  void Frame1_BtnReset();
  void Frame3_BtnReset();

  // --- About tab, Options tab -------------------------------------------
  void ShowSupportDocument();
  void ShowUserGuideDocument();
  void BackupAllProducts();
  void RestoreFromBackup();
  void ImportSingleProduct();
  void BrowseOutputDocument();
  void Option1Click();
  void Option2Click();

  // The help document of that name in the documents folder, or an empty
  // text (with `why` set) when no usable folder is recorded.
  static QString helpDocumentPath(const QString &fileName, QString *why = nullptr);

  // --- controls ----------------------------------------------------------
  std::array<QLabel *, 16> TabBar{};
  QLabel *Label18, *Label19, *Label20, *Label21;
  std::array<QFrame *, 4> Frame{};
  // Products tab.
  std::array<QCheckBox *, 18> Check{};
  QCheckBox *SelectAll;
  QLabel *PageNum;
  QComboBox *ProductList;
  QFrame *UserDefined;
  QCheckBox *CoverPage, *CourseBrief, *TOC, *Conclusion;
  QLineEdit *CourseNameTxt;
  ImageButton *PageDownBtn, *PageUpBtn, *BuildBtn;
  // Options tab.
  QCheckBox *CheckDependsChk, *DisplayConf, *DispModuleOrder, *SmartFieldChk;
  QComboBox *CoverPageList;
  QRadioButton *Option1, *Option2;
  QLineEdit *OutputDocument;
  ImageButton *BrowseBtn, *ImportBtn, *BackupBtn, *RestoreBtn;
  QFrame *Frame7, *Frame8;
  std::array<QCheckBox *, 11> UserDef{}; // 1 to 10; PlainCheckBox: captions are the sections' stored names
  QLabel *Label11, *Label13, *Label14;
  dialogs::FileDialog CommonDialog1, CommonDialog2, CommonDialog3;
  // User Guide and About tabs.
  richtext::RichTextViewer *RichTextBox1, *RichTextBox2;
  QLabel *AboutPageTovuLogo;
  ImageButton *SupportBtn, *UserGuideBtn;

signals:
  // Build was pressed (the Build steps connect here).
  void buildRequested();

protected:
  void closeEvent(QCloseEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;

private:
  void buildTabStrip();
  void buildProductsTab();
  void buildOptionsTab();
  void buildUserGuideTab();
  void buildAboutTab();
  void showStripPicture();
  void loadHelpDocument(richtext::RichTextViewer *viewer, const QString &fileName);
  void importSettingsFile(const QString &file, const QString &title);
  void setTopicRow(int row, bool checked);
  void setOutputDocument(const QString &path);

  TabStrip tabs_;
  int topicPageCount_ = 0;
  int topicPageStart_ = 0;
  bool pressedOnTab_ = false;
};
