/*
 * Builds the main window's four tabs in code and keeps the topic ticks, page position and loaded
 * Product in step with what the user clicks. Load runs once the window exists: it checks the
 * settings store, carries over older settings, fills the list and loads the first Product.
 * Changing the Product takes a fixed order, LoadProduct, then CountTopics, then ShowTopicPage,
 * because each step reads what the one before it stored. Ticks live in the shared TopicData, and
 * the eighteen check boxes are a view onto one page of it. Mouse events on the tab strip arrive
 * through eventFilter, which passes positions to TabStrip and then shows the matching ready-drawn
 * picture.
 */
#include "main/shell/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadioButton>
#include <QStandardPaths>

#include <cstdio>

#include "common/Captions.h"
#include "common/CentreOnScreen.h"
#include "common/ImageButton.h"
#include "common/PagedList.h"
#include "common/Pictures.h"
#include "common/Twips.h"
#include "main/backup/Backup.h"
#include "main/backup/Upgrade.h"
#include "main/compile/SmartFieldModule.h"
#include "main/compile/StartBuild.h"
#include "main/shell/TopicData.h"
#include "platform/registry/Import.h"
#include "platform/registry/Registry.h"
#include "platform/richtext/RichTextViewer.h"
#include "settings/Settings.h"
#include "settings/SettingsTree.h"

namespace RegistryModule {
// Replaced whole by ReadProductListsAndFill. A position in ProductList is an index into these
// lists, so the two have to be refilled together.
ProductLists Lists;
// Overwritten by each LoadProduct with the options of the Product being loaded.
ProductOptions Options;
} // namespace RegistryModule

using namespace MainWindowViewModule;

namespace {

// Set by the constructor and cleared by the destructor; EndProgram is static and reaches the
// window through it.
MainWindow *gInstance = nullptr;
// While this is empty, EndProgram quits the application itself.
std::function<void()> gEnder;

const QString kCaption = QStringLiteral("Tovu 3.0");
const QString kWaitText = QStringLiteral("Please Wait: Loading...");

// Places a widget in twips of its parent.
template <typename W> W *place(W *w, int left, int top, int width, int height) {
  // The rectangle is relative to the widget's parent, so the parent has to be set before the call.
  // Returning the widget lets creation and placing stand in one expression.
  w->setGeometry(twipsRect(left, top, width, height));
  return w;
}

QLabel *label(QWidget *parent, const char *name, const QString &text, int left, int top, int width, int height) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(QLatin1String(name));
  // Plain text keeps a caption containing angle brackets from being taken for rich text.
  l->setTextFormat(Qt::PlainText);
  return place(l, left, top, width, height);
}

// The height is fixed at 285 twips, so callers that stack boxes need a row step larger than that;
// the tabs here use 320 or more.
QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, int left, int top, int width) {
  auto *c = new QCheckBox(text, parent);
  c->setObjectName(name);
  return place(c, left, top, width, 285);
}

ImageButton *button(QWidget *parent, const QString &name, const QString &caption, int left, int top, int width,
                    int height) {
  auto *b = new ImageButton(ImageButton::Variant::Plain, name, parent);
  b->setCaption(caption);
  b->setTwipsGeometry(left, top, width, height);
  return b;
}

// One picture of the tab strip: `active` drawn as the front tab, `highlighted`
// lit under the pointer.
QPixmap stripPicture(QSize size, int active, int highlighted, const TabStrip &geometry, qreal dpr) {
  // The pixmap is allocated in device pixels and then told its ratio, so all the drawing below
  // works in logical pixels and stays sharp on a scaled display.
  QPixmap pm(size * dpr);
  pm.setDevicePixelRatio(dpr);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const int baseline = size.height() - 1;
  p.setPen(QColor(120, 130, 150));
  p.drawLine(0, baseline, size.width(), baseline);
  for (int k = 1; k <= TabStrip::kTabs; ++k) {
    // The TabStrip edges count from 1, hence the loop from 1 to kTabs. Each tab is drawn 15 twips
    // wider on both sides than the edges TabStrip holds.
    const int left = twipsToPixels(geometry.TabLeftEdge[k] - 15);
    const int right = twipsToPixels(geometry.TabRightEdge[k] + 15);
    const bool front = k == active;
    // The front tab starts 3 pixels higher and reaches one pixel lower than the others. With a
    // baseline of 33, the front rectangle covers rows 1 to 33, the baseline included, while a back
    // tab covers 4 to 32 and stops just above it.
    QRect r(left, front ? 1 : 4, right - left, baseline - (front ? 1 : 4) + (front ? 1 : 0));
    QColor fill = front ? QColor(250, 250, 252) : QColor(214, 220, 232);
    // The front tab keeps its own colours even when the pointer is over it, so the pictures where
    // active and highlighted are equal show no lit tab.
    if (k == highlighted && !front)
      fill = QColor(236, 242, 255);
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    p.fillPath(path, fill);
    p.setPen(k == highlighted && !front ? QColor(70, 110, 190) : QColor(120, 130, 150));
    p.drawPath(path);
    // Paints over the baseline beneath the front tab in its fill colour, leaving out the two side
    // borders, so that the tab looks joined to the page below. It has to come after drawPath,
    // which has just drawn a border there.
    if (front) {
      p.setPen(fill);
      p.drawLine(r.left() + 1, baseline, r.right() - 1, baseline);
    }
  }
  return pm;
}

} // namespace

MainWindow *MainWindow::instance() { return gInstance; }

void MainWindow::setProgramEnder(std::function<void()> ender) { gEnder = std::move(ender); }

// Every widget made here or in the build methods has a parent, so Qt deletes it with the window.
// The order of creation also sets the stacking: background, frames, tab pictures, then tab labels
// on top.
MainWindow::MainWindow(QWidget *parent) : QWidget(parent) {
  gInstance = this;
  setObjectName(QStringLiteral("MainWindow"));
  setWindowTitle(kCaption);
  setFixedSize(twipsToPixels(QSize(9465, 6705)));
  // Without tracking, Qt sends move events only while a button is held, and the tab highlight
  // would not follow a free pointer.
  setMouseTracking(true);

  auto *background = new QLabel(this);
  background->setObjectName(QStringLiteral("Image3"));
  place(background, 60, 500, 9375, 6195);
  background->setStyleSheet(QStringLiteral("background: #eef1f6; border: 1px solid #b4bccb;"));
  // The background covers most of the window; letting mouse events through it means mouseMoveEvent
  // of the window still gets them.
  background->setAttribute(Qt::WA_TransparentForMouseEvents);

  for (int i = 0; i < 4; ++i) {
    auto *f = new QFrame(this);
    f->setObjectName(QStringLiteral("Frame(%1)").arg(i));
    // The top comes to 540 twips, which clears the 510-twip tab strip. The 180 added to the top is
    // taken off the height, so the bottom edge stays at 6615.
    place(f, 120, 360 + 180, 9255, 6255 - 180);
    f->setMouseTracking(true);
    f->installEventFilter(this);
    f->setVisible(i == 0);
    Frame[i] = f;
  }
  buildTabStrip();
  buildProductsTab();
  buildOptionsTab();
  buildUserGuideTab();
  buildAboutTab();
  connect(this, &MainWindow::buildRequested, this, [] { StartBuild(); });
}

MainWindow::~MainWindow() {
  // The check keeps the destruction of one window from clearing the pointer to another that has
  // since been registered.
  if (gInstance == this)
    gInstance = nullptr;
}

// ---------------------------------------------------------------------------
// Building the window.

void MainWindow::buildTabStrip() {
  // All sixteen pictures share this rectangle. It starts 75 twips in from the window's left edge,
  // an offset that the labels and the mouse handlers have to take into account as well.
  const QRect strip = twipsRect(75, 0, 9345, 510);
  const qreal dpr = devicePixelRatioF();
  for (int p = 0; p < 16; ++p) {
    auto *pic = new QLabel(this);
    pic->setObjectName(QStringLiteral("TabBar(%1)").arg(p));
    pic->setGeometry(strip);
    // One picture for each pairing of active and highlighted tab: p / 4 + 1 is the active one and
    // p % 4 + 1 the highlighted one. Picture 6, for example, has tab 2 in front and tab 3 lit.
    // Drawing them all now means a highlight change costs no more than a change of visibility.
    pic->setPixmap(stripPicture(strip.size(), p / 4 + 1, p % 4 + 1, tabs_, dpr));
    pic->setMouseTracking(true);
    pic->installEventFilter(this);
    pic->setVisible(p == 0);
    TabBar[p] = pic;
  }
  const struct {
    QLabel **slot;
    const char *name;
    const char *text;
    int left, top, width;
  } labels[] = {{&Label18, "Label18", "Products", 120, 100, 1335},
                {&Label19, "Label19", "Options", 1500, 105, 1335},
                {&Label20, "Label20", "User Guide", 2880, 100, 1335},
                {&Label21, "Label21", "About", 4200, 100, 1455}};
  for (const auto &l : labels) {
    // The table gives positions within the strip, and adding 75 turns them into window positions:
    // "Products" at 120 lands at 195.
    QLabel *w = label(this, l.name, QString::fromLatin1(l.text), l.left + 75, l.top, l.width, 255);
    w->setAlignment(Qt::AlignCenter);
    w->setMouseTracking(true);
    // The labels lie over the pictures and would otherwise swallow the mouse; eventFilter treats
    // them as part of the strip.
    w->installEventFilter(this);
    w->setAttribute(Qt::WA_TranslucentBackground);
    *l.slot = w;
  }
}

void MainWindow::buildProductsTab() {
  QFrame *f = Frame[0];
  label(f, "Label1", QStringLiteral("Available Products:"), 120, 150, 1700, 255);
  ProductList = new QComboBox(f);
  ProductList->setObjectName(QStringLiteral("ProductList"));
  place(ProductList, 1860, 90, 5400, 360);
  // The activated signal comes from a choice by the user and not from setCurrentIndex, so code
  // that moves the selection has to load the Product itself.
  connect(ProductList, &QComboBox::activated, this, [this] { ProductListClick(); });

  label(f, "Label22", QStringLiteral("Topics:"), 120, 600, 1500, 255);
  for (int i = 0; i < 18; ++i) {
    // Fills the left column from top to bottom before the right one. Box 13 gets column 1, row 4,
    // and so stands at left 4800, top 2220.
    const int col = i / 9, row = i % 9;
    QCheckBox *c = checkBox(f, QStringLiteral("Check(%1)").arg(i), QString(), 240 + col * 4560, 900 + row * 330, 4200);
    // The clicked signal is not sent by setChecked. Code that changes a box therefore calls
    // CheckClick itself when the stored flag has to follow.
    connect(c, &QCheckBox::clicked, this, [this, i] { CheckClick(i); });
    Check[i] = c;
  }
  auto *line = new QFrame(f);
  line->setObjectName(QStringLiteral("Frame4"));
  line->setFrameShape(QFrame::VLine);
  place(line, 4560, 900, 25, 2970);

  SelectAll = checkBox(f, QStringLiteral("SelectAll"), QStringLiteral("Select All"), 240, 4000, 2000);
  connect(SelectAll, &QCheckBox::clicked, this, [this] { SelectAllClick(); });

  label(f, "Label16", QStringLiteral("Navigation:"), 4800, 4030, 1100, 255);
  // Mind the names: PageDownBtn carries the left arrow and goes to the previous page, while
  // PageUpBtn carries the right arrow and goes to the next.
  PageDownBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageDown"), f, ImageButton::Caption::None);
  PageDownBtn->setArrow(pictures::Arrow::Left);
  PageDownBtn->setTwipsGeometry(6000, 3960, 450, 390);
  connect(PageDownBtn, &ImageButton::activated, this, &MainWindow::PreviousTopicView);
  PageNum = label(f, "PageNum", QStringLiteral(" 1/1"), 6480, 4030, 900, 255);
  PageNum->setAlignment(Qt::AlignCenter);
  PageUpBtn = new ImageButton(ImageButton::Variant::PageArrow, QStringLiteral("PageUp"), f, ImageButton::Caption::None);
  PageUpBtn->setArrow(pictures::Arrow::Right);
  PageUpBtn->setTwipsGeometry(7410, 3960, 450, 390);
  connect(PageUpBtn, &ImageButton::activated, this, &MainWindow::NextTopicView);
  // Both arrows stay off until ShowTopicPage knows how many pages there are.
  PageDownBtn->disable();
  PageUpBtn->disable();

  UserDefined = new QFrame(f);
  UserDefined->setObjectName(QStringLiteral("UserDefined"));
  UserDefined->setFrameShape(QFrame::StyledPanel);
  place(UserDefined, 120, 4500, 4200, 1560);
  UserDefined->setMouseTracking(true);
  UserDefined->installEventFilter(this);
  CoverPage = checkBox(UserDefined, QStringLiteral("CoverPage"), QStringLiteral("Cover Page"), 120, 90, 3900);
  CourseBrief = checkBox(UserDefined, QStringLiteral("CourseBrief"), QStringLiteral("Content Summary"), 120, 450, 3900);
  TOC = checkBox(UserDefined, QStringLiteral("TOC"), QStringLiteral("Table of Contents"), 120, 810, 3900);
  Conclusion = checkBox(UserDefined, QStringLiteral("Conclusion"), QStringLiteral("Conclusion"), 120, 1170, 3900);

  label(f, "Label9", QStringLiteral("Product Title:"), 4800, 4620, 2000, 255);
  CourseNameTxt = new QLineEdit(f);
  CourseNameTxt->setObjectName(QStringLiteral("CourseNameTxt"));
  place(CourseNameTxt, 4800, 4920, 3240, 330);

  BuildBtn = new ImageButton(ImageButton::Variant::Plain, QStringLiteral("Build"), f, ImageButton::Caption::None);
  BuildBtn->setFaceText(QStringLiteral("Build"));
  BuildBtn->setTwipsGeometry(8280, 4920, 810, 810);
  connect(BuildBtn, &ImageButton::activated, this, &MainWindow::buildRequested);
}

void MainWindow::buildOptionsTab() {
  QFrame *f = Frame[1];
  label(f, "Label17", QStringLiteral("Options:"), 120, 120, 1500, 255);
  CheckDependsChk = checkBox(f, QStringLiteral("CheckDependsChk"), QStringLiteral("Check For Dependencies"), 240, 480, 4000);
  DisplayConf = checkBox(f, QStringLiteral("DisplayConf"), QStringLiteral("Display Confirmation Before Compiling"), 240, 800, 4000);
  DispModuleOrder = checkBox(f, QStringLiteral("DispModuleOrder"), QStringLiteral("Display Order Screen"), 240, 1120, 4000);
  SmartFieldChk = checkBox(f, QStringLiteral("SmartFieldChk"), QStringLiteral("Use Document SmartFields"), 240, 1440, 4000);
  CheckDependsChk->setChecked(true);
  DisplayConf->setChecked(true);
  DispModuleOrder->setChecked(true);
  SmartFieldChk->setChecked(true);
  // Ticked but locked until LoadProduct applies the state that the Product gives for this box.
  SmartFieldChk->setEnabled(false);

  label(f, "Label8", QStringLiteral("Selected Cover Page:"), 240, 1920, 3000, 255);
  CoverPageList = new QComboBox(f);
  CoverPageList->setObjectName(QStringLiteral("CoverPageList"));
  place(CoverPageList, 240, 2220, 3900, 360);

  Option1 = new QRadioButton(QStringLiteral("Save As Default"), f);
  Option1->setObjectName(QStringLiteral("Option1"));
  place(Option1, 240, 2760, 3000, 285);
  Option2 = new QRadioButton(QStringLiteral("Save As..."), f);
  Option2->setObjectName(QStringLiteral("Option2"));
  place(Option2, 240, 3080, 3000, 285);
  // This starting choice matches the disabled path field and the grey Browse caption set below.
  // Option1Click and Option2Click keep the three in step from then on.
  Option1->setChecked(true);
  connect(Option1, &QRadioButton::clicked, this, &MainWindow::Option1Click);
  connect(Option2, &QRadioButton::clicked, this, &MainWindow::Option2Click);
  OutputDocument = new QLineEdit(f);
  OutputDocument->setObjectName(QStringLiteral("OutputDocument"));
  setOutputDocument(loader::fallbackOutputDocument());
  place(OutputDocument, 240, 3440, 2880, 330);
  OutputDocument->setEnabled(false);
  BrowseBtn = new ImageButton(ImageButton::Variant::OptionBound, QStringLiteral("Browse"), f);
  BrowseBtn->setCaption(QStringLiteral("Browse"));
  BrowseBtn->setTwipsGeometry(3240, 3400, 1080, 420);
  BrowseBtn->bindToOption(Option2);
  BrowseBtn->setCaptionColor(QColor(192, 192, 192));
  connect(BrowseBtn, &ImageButton::activated, this, &MainWindow::BrowseOutputDocument);

  Frame7 = new QFrame(f);
  Frame7->setObjectName(QStringLiteral("Frame7"));
  Frame7->setFrameShape(QFrame::StyledPanel);
  place(Frame7, 4320, 120, 4800, 3660);
  Frame7->setMouseTracking(true);
  Frame7->installEventFilter(this);
  label(Frame7, "Frame7Caption", QStringLiteral("User Defined Fields"), 120, 60, 3000, 255);
  for (int n = 1; n <= 10; ++n) {
    auto *c = new PlainCheckBox(QStringLiteral("User Defined %1").arg(n), Frame7);
    c->setObjectName(QStringLiteral("UserDef%1").arg(n));
    // Slot 0 of UserDef stays null, so loops over the array have to start at 1. The tenth box ends
    // at 360 + 9 * 325 + 285 = 3570 twips, just inside the 3660-twip frame; an eleventh would not
    // fit.
    UserDef[n] = place(c, 240, 360 + (n - 1) * 325, 4200, 285);
  }

  Frame8 = new QFrame(f);
  Frame8->setObjectName(QStringLiteral("Frame8"));
  Frame8->setFrameShape(QFrame::StyledPanel);
  place(Frame8, 4320, 3900, 4800, 2100);
  Frame8->setMouseTracking(true);
  Frame8->installEventFilter(this);
  label(Frame8, "Frame8Caption", QStringLiteral("Update Tovu 3.0"), 120, 60, 3000, 255);
  ImportBtn = button(Frame8, QStringLiteral("Import"), QStringLiteral("Import Product"), 180, 420, 1560, 420);
  Label11 = label(Frame8, "Label11", QStringLiteral("Import A Single Product"), 1860, 500, 2880, 255);
  BackupBtn = button(Frame8, QStringLiteral("Backup"), QStringLiteral("Backup"), 180, 960, 1560, 420);
  Label13 = label(Frame8, "Label13", QStringLiteral("Backup All Products"), 1860, 1040, 2880, 255);
  RestoreBtn = button(Frame8, QStringLiteral("Restore"), QStringLiteral("Restore"), 180, 1500, 1560, 420);
  Label14 = label(Frame8, "Label14", QStringLiteral("Restore Settings From Backup"), 1860, 1580, 2880, 255);
  for (QLabel *l : {Label11, Label13, Label14}) {
    l->setMouseTracking(true);
    // These labels cover part of Frame8, so they pass on pointer moves too, and the tab's buttons
    // are reset when the pointer slides from a button onto its description.
    l->installEventFilter(this);
  }
  connect(ImportBtn, &ImageButton::activated, this, &MainWindow::ImportSingleProduct);
  connect(BackupBtn, &ImageButton::activated, this, &MainWindow::BackupAllProducts);
  connect(RestoreBtn, &ImageButton::activated, this, &MainWindow::RestoreFromBackup);

  // The three file dialogs of the tab.
  CommonDialog1.setTitle(QStringLiteral("Output Document"));
  // The filter text is a description and a pattern parted by a bar.
  CommonDialog1.setFilter(QStringLiteral("Word Documents (*.doc)|*.doc"));
  CommonDialog1.setDefaultExtension(QStringLiteral(".doc"));
  CommonDialog1.setFileName(QStringLiteral("output.doc"));
  CommonDialog1.setInitialFolder(QFileInfo(loader::fallbackOutputDocument()).absolutePath());
  CommonDialog2.setTitle(QStringLiteral("Import Manual"));
  CommonDialog2.setFilter(QStringLiteral("Gorvamet Settings (*.gvs)|*.gvs"));
  CommonDialog2.setDefaultExtension(QStringLiteral(".gvs"));
  CommonDialog2.setFileMustExist(true);
  CommonDialog3.setTitle(QStringLiteral("Export Settings"));
  CommonDialog3.setFilter(QStringLiteral("Gorvamet Settings File (*.gvs)|*.gvs"));
  CommonDialog3.setDefaultExtension(QStringLiteral(".gvs"));
  CommonDialog3.setFileName(QStringLiteral("export.gvs"));
  CommonDialog3.setFileMustExist(true); // restored from an existing file; saving takes any name
}

void MainWindow::buildUserGuideTab() {
  QFrame *f = Frame[2];
  label(f, "Label10", QStringLiteral("User Guide:"), 120, 120, 1500, 255);
  RichTextBox1 = new richtext::RichTextViewer(f);
  RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
  place(RichTextBox1, 120, 420, 9015, 5655 - 240);
}

void MainWindow::buildAboutTab() {
  QFrame *f = Frame[3];
  // The heading stands clear above the viewer, which takes its whole place.
  label(f, "Label24", QStringLiteral("About:"), 120, 60, 1500, 255);
  AboutPageTovuLogo = new QLabel(f);
  AboutPageTovuLogo->setObjectName(QStringLiteral("AboutPageTovuLogo"));
  place(AboutPageTovuLogo, 3240, 240, 2715, 2820);
  AboutPageTovuLogo->setPixmap(pictures::logo(twipsToPixels(QSize(2715, 2820)), devicePixelRatioF()));
  RichTextBox2 = new richtext::RichTextViewer(f);
  RichTextBox2->setObjectName(QStringLiteral("RichTextBox2"));
  place(RichTextBox2, 120, 360, 9015, 2655);
  // The viewer and the logo overlap, so one is hidden while the other shows. The tab opens with
  // the logo.
  RichTextBox2->hide();
  QLabel *version = label(f, "Label15", QStringLiteral("Tovu 3.0 v.1.2"), 120, 3300, 9015, 300);
  version->setAlignment(Qt::AlignCenter);
  QFont bold = version->font();
  bold.setBold(true);
  version->setFont(bold);
  SupportBtn = button(f, QStringLiteral("Support"), QStringLiteral("Support And Training"), 2400, 4080, 2040, 420);
  UserGuideBtn = button(f, QStringLiteral("UserGuide"), QStringLiteral("User Guide"), 4800, 4080, 2040, 420);
  connect(SupportBtn, &ImageButton::activated, this, &MainWindow::ShowSupportDocument);
  connect(UserGuideBtn, &ImageButton::activated, this, &MainWindow::ShowUserGuideDocument);
}

// ---------------------------------------------------------------------------
// Start-up and end.

bool MainWindow::Load() {
  // A store that cannot be read is not an empty one: say so and change
  // nothing, before anything reads or writes it.
  for (const reg::Root root : {reg::Root::LocalMachine, reg::Root::CurrentUser}) {
    // Both roots are checked before the migration below, since that step may write settings. The
    // first problem found ends start-up.
    reg::Status status = reg::Status::Ok;
    const QString problem = reg::storeProblem(root, &status);
    if (problem.isEmpty())
      continue;
    dialogs::message(StoreProblemTitle(status),
                     problem + QStringLiteral("\r\n\r\nTovu cannot run without its settings. Nothing has been "
                                              "changed."),
                     dialogs::Buttons::Ok, this);
    EndProgram();
    // QCoreApplication::exit does nothing before the event loop runs, so during start-up the false
    // result is what tells the caller to stop.
    return false;
  }

  // Earlier versions' settings first, so that their Products are listed.
  // The silent carry-over tells what it could not carry on standard error;
  // the one the user agreed to, in a message.
  if (OwnOlderSettingsExist()) {
    if (const QString told = MigrateUserSettings().message(); !told.isEmpty())
      std::fprintf(stderr, "Tovu: %s\n", qPrintable(told));
  }
  // The question is asked only when such settings exist, because the right side of the && is not
  // evaluated otherwise. Any answer but Yes goes on with start-up and leaves the upgrade undone.
  if (PreviousVersionSettingsExist() &&
      dialogs::message(QStringLiteral("Upgrade Settings"),
                       QStringLiteral("Tovu has detected settings a previous version. Do you wish to upgrade these "
                                      "settings to work with Tovu?"),
                       dialogs::Buttons::YesNo, this) == dialogs::Answer::Yes) {
    if (const QString told = UpgradePreviousVersion().message(); !told.isEmpty())
      dialogs::message(QStringLiteral("Upgrade Settings"), told, dialogs::Buttons::Ok, this);
  }

  CentreOnScreen(this);
  show();

  // Comes after both upgrades so that the list includes what they brought in, and after show so
  // that the message about missing Products has a visible window behind it.
  ReadProductListsAndFill();
  if (ProductList->count() == 0) {
    dialogs::message(QStringLiteral("No Products Found!"),
                     QStringLiteral("Tovu is unable to run without any installed Products.\r\n\r\n"
                                    "Please ensure that you have either installed a Product, or created a\r\n"
                                    "custom Product with the Administrative Toolkit before running the Tovu engine."),
                     dialogs::Buttons::Ok, this);
    EndProgram();
    return false;
  }
  ProductList->setCurrentIndex(0);
  // Set along with the list position because ProductListClick compares against it; a stale value
  // would make it ignore a real change or reload the Product already shown.
  CurProduct = 0;
  LoadProduct(0);
  TopicDataCount = 0;
  // Has to follow LoadProduct and come before ShowTopicPage, which works out the number of pages
  // from TopicDataCount.
  CountTopics();
  CurrentView = 1;
  ShowTopicPage(1);
  CurrentTab = 1;
  ShowNext = false;
  DoSelectAll = true;
  DoingSelectAll = false;
  // A fresh TabStrip puts the strip's state back to its defaults, and the picture is then chosen
  // to match.
  tabs_ = TabStrip();
  showStripPicture();
  return true;
}

void MainWindow::EndProgram() {
  // Static, so it can be called when no window exists. The window is hidden before the ender runs
  // and is not deleted here.
  if (gInstance)
    gInstance->hide();
  if (gEnder)
    gEnder();
  else
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent *event) {
  // While ShowNext is set, closing is refused and the program carries on.
  if (ShowNext) {
    event->ignore();
    return;
  }
  event->accept();
  EndProgram();
}

// ---------------------------------------------------------------------------
// Product lists, loader, topic pages.

void MainWindow::ReadProductListsAndFill() {
  RegistryModule::Lists = ReadProductLists();
  // Clearing and refilling move the current index; the blocker keeps those signals from listeners.
  // CurProduct is left alone here, so the caller has to set it to fit the new list.
  const QSignalBlocker block(ProductList);
  ProductList->clear();
  ProductList->addItems(RegistryModule::Lists.displayNames());
}

void MainWindow::LoadProduct(int index) {
  const LoadedProduct p = loader::readProduct(RegistryModule::Lists, index);

  TopicData.names = p.topicNames;
  TopicData.paths = p.topicPaths;
  // One flag for each topic, all 0. ShowTopicPage and CheckClick check the size of this list
  // before they index it.
  TopicData.ticked = QList<int>(p.TopicCount, 0);
  SmartFieldModule::ResetReplacements();
  RegistryModule::Options = p.options;

  // Visibility is applied on request: the cover page, the user-defined boxes and the SmartField
  // box are loaded without their stored visible value.
  auto apply = [](QCheckBox *box, const BoxState &s, bool setVisibility) {
    box->setChecked(s.checked);
    box->setEnabled(s.enabled);
    if (setVisibility)
      box->setVisible(s.visible);
  };
  apply(CoverPage, p.CoverPage, false);
  {
    // The blocker covers the whole refill, so listeners do not see the passing state in which the
    // list is empty or has the wrong entry selected.
    const QSignalBlocker block(CoverPageList);
    CoverPageList->clear();
    CoverPageList->addItems(p.coverPageNames);
    CoverPageList->setCurrentIndex(p.coverPageSelected);
    CoverPageList->setEnabled(p.coverPageListEnabled);
  }
  apply(TOC, p.TOC, true);
  apply(CourseBrief, p.CourseBrief, true);
  apply(Conclusion, p.Conclusion, true);
  for (int n = 1; n <= 10; ++n) {
    apply(UserDef[n], p.UserDef[n], false);
    // The cast holds because buildOptionsTab puts nothing but PlainCheckBox objects into slots 1
    // to 10. Storing another kind of box there would make this undefined behaviour.
    static_cast<PlainCheckBox *>(UserDef[n])->setCaption(p.UserDef[n].caption);
    UserDef[n]->setVisible(true);
  }
  CourseNameTxt->setText(p.courseName);
  CourseNameTxt->setCursorPosition(0);
  CourseNameTxt->setEnabled(p.courseNameEnabled);
  CourseNameTxt->setReadOnly(!p.courseNameEnabled);
  CourseNameTxt->setVisible(p.courseNameVisible);
  setOutputDocument(p.outputDocument);
  // Read back from the field just filled, so that Option1Click can put exactly this text back
  // after the user has tried another path.
  thisDefaultOutputDocument = OutputDocument->text();
  apply(SmartFieldChk, p.SmartFieldChk, false);
}

void MainWindow::setTopicRow(int row, bool checked) {
  // Stops the box's signals while its tick is set. ShowTopicPage calls CheckClick afterwards, once
  // the box holds its final value.
  const QSignalBlocker block(Check[row]);
  Check[row]->setChecked(checked);
}

void MainWindow::ShowTopicPage(int page) {
  // Works out the page from the number of topics and the rows on a page. CurrentView takes the
  // page number that comes back, which need not be the one asked for.
  const PageView v = pageView(TopicDataCount, page, kTopicRows);
  topicPageCount_ = v.pageCount;
  // Has to be set before the loop, because CheckClick adds it to the row number to find the topic.
  topicPageStart_ = v.first;
  CurrentView = v.page;
  for (QCheckBox *c : Check)
    c->hide();
  // Ends at the first row that has no topic; the rows after it stay hidden from the loop above.
  // The last test guards against TopicDataCount being larger than the stored list.
  for (int i = 0; i < kTopicRows && v.rowShown(i) && v.itemIndex(i) < TopicData.size(); ++i) {
    const int t = v.itemIndex(i);
    // A single ampersand in a check box caption marks a shortcut key and would vanish from the
    // topic's name.
    Check[i]->setText(DoubleAmpersands(TopicData.names[t]));
    setTopicRow(i, TopicData.ticked[t] == 1);
    CheckClick(i); // as a change of the box would: the flag and Select All follow
    Check[i]->show();
  }
  if (v.previousEnabled)
    PageDownBtn->enable();
  else
    PageDownBtn->disable();
  if (v.nextEnabled)
    PageUpBtn->enable();
  else
    PageUpBtn->disable();
  PageNum->setText(v.label);
}

void MainWindow::PreviousTopicView() {
  // On the first page the number stays as it is and the page is simply drawn again.
  if (CurrentView > 1)
    --CurrentView;
  ShowTopicPage(CurrentView);
}

void MainWindow::NextTopicView() {
  if (CurrentView < topicPageCount_)
    ++CurrentView;
  ShowTopicPage(CurrentView);
}

void MainWindow::CheckClick(int index) {
  // Turns a row into a position in the whole list: with the page starting at 18, row 2 is topic
  // 20. A row past the last topic is ignored.
  const int t = index + topicPageStart_;
  if (t < 0 || t >= TopicData.ticked.size())
    return;
  const bool ticked = Check[index]->isChecked();
  TopicData.ticked[t] = ticked ? 1 : 0;
  if (!ticked) {
    // DoSelectAll set to false tells SelectAllClick that the box was changed by code. Without it,
    // unticking one topic would clear Select All and then untick every other topic too.
    DoSelectAll = false;
    if (SelectAll->isChecked()) {
      SelectAll->setChecked(false);
      SelectAllClick();
    }
    // While Select All is spreading its flag, the count is skipped. Otherwise a tick is counted
    // across all pages, so with 20 topics the twentieth tick turns Select All on, even if the
    // others are on another page.
    DoSelectAll = true;
  } else if (!DoingSelectAll) {
    int count = 0;
    for (int i = 0; i < TopicDataCount && i < TopicData.ticked.size(); ++i)
      count += TopicData.ticked[i] == 1;
    if (count == TopicDataCount) {
      DoSelectAll = false;
      if (!SelectAll->isChecked()) {
        SelectAll->setChecked(true);
        SelectAllClick();
      }
      DoSelectAll = true;
    }
  }
}

void MainWindow::SelectAllClick() {
  // With the flag down, the call does nothing but raise it again. With it up, the flag of every
  // topic is written, including those on other pages, and the current page is redrawn from them.
  if (DoSelectAll) {
    // Set around ShowTopicPage, which calls CheckClick for each row shown; the mark spares a
    // recount of all topics for every one of them.
    DoingSelectAll = true;
    const int flag = SelectAll->isChecked() ? 1 : 0;
    for (int i = 0; i < TopicDataCount && i < TopicData.ticked.size(); ++i)
      TopicData.ticked[i] = flag;
    ShowTopicPage(CurrentView);
    DoingSelectAll = false;
  }
  DoSelectAll = true;
}

void MainWindow::ProductListClick() {
  const int selected = ProductList->currentIndex();
  // Picking the loaded Product again returns here, so its ticks and edited fields are kept. A
  // negative index means that nothing is selected.
  if (selected == CurProduct || selected < 0)
    return;
  LoadProduct(selected);
  CurrentView = 1;
  TopicDataCount = 0;
  CountTopics();
  // The new Product's topics start unticked, so drawing its first page also clears a Select All
  // left over from the previous one, by way of CheckClick.
  ShowTopicPage(CurrentView);
  CurProduct = selected;
}

// ---------------------------------------------------------------------------
// Tab strip.

void MainWindow::showStripPicture() {
  const int visible = tabs_.visiblePicture();
  for (int p = 0; p < 16; ++p)
    TabBar[p]->setVisible(p == visible);
}

void MainWindow::HighlightTab(double x, double y) {
  // The pictures are touched only when TabStrip reports true, which spares a pass over sixteen
  // widgets on the other mouse moves.
  if (tabs_.HighlightTab(x, y))
    showStripPicture();
}

void MainWindow::SelectTab() {
  // The result is the tab that was in front before, counted from 1, or 0 when there is no page to
  // change. The picture is refreshed in both cases.
  const int old = tabs_.SelectTab();
  showStripPicture();
  if (old == 0)
    return;
  const int active = tabs_.ActiveTab;
  Frame[old - 1]->hide();
  Frame[active - 1]->show();
  // Lets the new page appear before a help document is loaded, which would otherwise hold up the
  // painting. Other events can run here too, so the active tab is read again below.
  QCoreApplication::processEvents();
  if (tabs_.ActiveTab != 3) {
    RichTextBox1->clearText();
  } else {
    RichTextBox1->showText(kWaitText);
    // Gets the waiting text onto the screen, since loadHelpDocument then runs without returning to
    // the event loop.
    QCoreApplication::processEvents();
    loadHelpDocument(RichTextBox1, tree::kUserGuideFile);
  }
  if (tabs_.ActiveTab == 4) {
    // About opens with its logo again, whichever document was shown there last.
    AboutPageTovuLogo->show();
    RichTextBox2->hide();
  }
  RichTextBox2->clearText();
}

// The three resets are called when the pointer moves over the page itself, so that its buttons
// return to their resting look. A new button has to be added to the list for its tab.
void MainWindow::Frame0_BtnReset() { resetButtons({PageDownBtn, PageUpBtn, BuildBtn}); }
void MainWindow::Frame1_BtnReset() { resetButtons({ImportBtn, BackupBtn, RestoreBtn, BrowseBtn}); }
void MainWindow::Frame3_BtnReset() { resetButtons({SupportBtn, UserGuideBtn}); }

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  const auto type = event->type();
  // Everything but these three mouse events goes to the base class. The test also makes the cast
  // to QMouseEvent below valid.
  if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
    return QWidget::eventFilter(watched, event);
  auto *w = qobject_cast<QWidget *>(watched);
  auto *me = static_cast<QMouseEvent *>(event);
  const QPoint local = me->position().toPoint();
  const QPoint strip = twipsToPixels(QPoint(75, 0));
  const bool onStrip = TabBar.end() != std::find(TabBar.begin(), TabBar.end(), w) ||
                       w == Label18 || w == Label19 || w == Label20 || w == Label21;
  if (onStrip) {
    if (type == QEvent::MouseMove) {
      // The position arrives relative to the picture or label under the pointer. It is taken to
      // window coordinates and then to the strip's own, because TabStrip measures its edges from
      // the left of the strip.
      const QPoint inWindow = w->mapTo(this, local) - strip;
      HighlightTab(pixelsToTwips(inWindow.x()), pixelsToTwips(inWindow.y()));
    } else if (type == QEvent::MouseButtonPress) {
      pressedOnTab_ = true;
    } else if (pressedOnTab_) {
      pressedOnTab_ = false;
      SelectTab();
    }
    return true;
  }
  if (type != QEvent::MouseMove)
    return QWidget::eventFilter(watched, event);
  for (int i = 0; i < 4; ++i) {
    if (w == Frame[i]) {
      if (i == 0)
        Frame0_BtnReset();
      else if (i == 1)
        Frame1_BtnReset();
      else if (i == 3)
        Frame3_BtnReset();
      const QPoint inWindow = w->mapTo(this, local) - strip;
      // Positions over a page are reported as well, so TabStrip learns that the pointer has left
      // the strip.
      HighlightTab(pixelsToTwips(inWindow.x()), pixelsToTwips(inWindow.y()));
      return false;
    }
  }
  if (w == UserDefined)
    Frame0_BtnReset();
  else if (w == Frame7 || w == Frame8 || w == Label11 || w == Label13 || w == Label14)
    Frame1_BtnReset();
  return false;
}

void MainWindow::mouseMoveEvent(QMouseEvent *event) {
  // Handles the parts of the window that neither the strip nor a page covers, with the same shift
  // to strip coordinates as in eventFilter.
  const QPoint inStrip = event->position().toPoint() - twipsToPixels(QPoint(75, 0));
  HighlightTab(pixelsToTwips(inStrip.x()), pixelsToTwips(inStrip.y()));
  QWidget::mouseMoveEvent(event);
}

// ---------------------------------------------------------------------------
// Help documents.

QString MainWindow::helpDocumentPath(const QString &fileName, QString *why) {
  const QString folder = GetMachineSetting(tree::kApp, tree::kRegistration, tree::kRegistrationPath, QString());
  if (folder.isEmpty()) {
    if (why)
      *why = QStringLiteral("No documents folder is recorded for Tovu, so %1 cannot be shown.").arg(fileName);
    return {};
  }
  // A relative folder would be resolved against the working directory and could point to a
  // different place on each run.
  if (QDir::isRelativePath(folder)) {
    if (why)
      *why = QStringLiteral("The documents folder \"%1\" is not a full path, so %2 cannot be shown.").arg(folder, fileName);
    return {};
  }
  // Joins the names without looking at the disk; a missing file comes to light when
  // loadHelpDocument tries to read it.
  return QDir(folder).filePath(fileName);
}

void MainWindow::loadHelpDocument(richtext::RichTextViewer *viewer, const QString &fileName) {
  QString why;
  const QString path = helpDocumentPath(fileName, &why);
  if (path.isEmpty()) {
    viewer->showText(why);
    return;
  }
  const richtext::LoadResult r = viewer->loadFile(path);
  // The viewer is given a text on every failure, the reader's own message first and a general one
  // naming the path if that is empty.
  if (!r.shown())
    viewer->showText(r.message.isEmpty() ? QStringLiteral("%1 could not be loaded.").arg(path) : r.message);
}

void MainWindow::ShowSupportDocument() {
  AboutPageTovuLogo->hide();
  RichTextBox2->show();
  loadHelpDocument(RichTextBox2, tree::kSupportFile);
}

void MainWindow::ShowUserGuideDocument() {
  AboutPageTovuLogo->hide();
  RichTextBox2->show();
  RichTextBox2->showText(kWaitText);
  loadHelpDocument(RichTextBox2, tree::kUserGuideFile);
}

// ---------------------------------------------------------------------------
// Options tab.

// A path is shown from its beginning, where the folders are, rather than
// scrolled to its tail.
void MainWindow::setOutputDocument(const QString &path) {
  OutputDocument->setText(path);
  OutputDocument->setCursorPosition(0);
}

void MainWindow::Option1Click() {
  OutputDocument->setEnabled(false);
  BrowseBtn->setCaptionColor(QColor(192, 192, 192));
  // Keeps the user's path before the default replaces it in the field. Swapping these two steps
  // would store the default and lose what was typed.
  thisSelectedOutputDocument = OutputDocument->text();
  setOutputDocument(thisDefaultOutputDocument);
}

void MainWindow::Option2Click() {
  OutputDocument->setEnabled(true);
  BrowseBtn->setCaptionColor(QColor(0, 0, 0));
  // On the first switch nothing has been kept yet, so the default stays in the field as a starting
  // point for editing.
  if (!thisSelectedOutputDocument.isEmpty())
    setOutputDocument(thisSelectedOutputDocument);
}

void MainWindow::BrowseOutputDocument() {
  // A cancelled dialog gives no file and leaves the path unchanged.
  if (auto file = CommonDialog1.showSave(this))
    setOutputDocument(*file);
}

void MainWindow::BackupAllProducts() {
  // The dialog is shared with RestoreFromBackup, so each of the two sets its title before showing
  // it.
  CommonDialog3.setTitle(QStringLiteral("Backup Settings"));
  const auto file = CommonDialog3.showSave(this);
  if (!file)
    return;
  const BackupResult r =
      BackupSettings(*file, tree::kApp, tree::kProducts, tree::kTopics, tree::kToolkit);
  if (r.ok)
    dialogs::message(QStringLiteral("Tovu Backup"), r.message(QStringLiteral("Tovu Backup Successful")),
                     dialogs::Buttons::Ok, this);
  else
    dialogs::message(QStringLiteral("Tovu Backup"), r.error, dialogs::Buttons::Ok, this);
}

void MainWindow::importSettingsFile(const QString &file, const QString &title) {
  const reg::ImportResult r = reg::importSettingsFile(file);
  // How the file was read is said whether it loaded or not.
  const QString said = reg::importReport(r, QStringLiteral("The settings file was imported."),
                                         QStringLiteral("The settings file could not be imported."));
  if (!said.isEmpty())
    dialogs::message(title, said, dialogs::Buttons::Ok, this);
  // After a failed import the lists, the loaded Product and its ticks stay as they were.
  if (!r.ok)
    return;
  // The lists may have changed: read them again and keep the loaded Product
  // where it is still listed.
  const QString loaded = RegistryModule::Lists.productKeyPath(CurProduct);
  ReadProductListsAndFill();
  const int position = RegistryModule::Lists.positionOf(loaded);
  if (position >= 0) {
    // Only the position is updated. LoadProduct is not called, so the ticks and edited fields
    // survive the import, and what is shown for this Product is still what was loaded before.
    CurProduct = position;
    const QSignalBlocker block(ProductList);
    ProductList->setCurrentIndex(position);
  } else if (ProductList->count() > 0) {
    const QSignalBlocker block(ProductList);
    ProductList->setCurrentIndex(0);
    CurProduct = 0;
    LoadProduct(0);
    CurrentView = 1;
    TopicDataCount = 0;
    CountTopics();
    ShowTopicPage(1);
  }
}

void MainWindow::RestoreFromBackup() {
  CommonDialog3.setTitle(QStringLiteral("Restore Settings"));
  const auto file = CommonDialog3.showOpen(this);
  if (file)
    importSettingsFile(*file, QStringLiteral("Restore Settings"));
}

void MainWindow::ImportSingleProduct() {
  // Uses its own dialog but the same import path as RestoreFromBackup; the two differ in the
  // dialog and the message title.
  if (const auto file = CommonDialog2.showOpen(this))
    importSettingsFile(*file, QStringLiteral("Import Manual"));
}
