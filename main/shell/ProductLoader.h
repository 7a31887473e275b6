#pragma once
// Reading a Product for the main window: its topics and what its options make
// of the window's boxes, lists and texts. The reading is plain data; the
// window applies it (MainWindow::LoadProduct).
//
// Every option has a definite default, so what a Product shows never depends
// on the Product loaded before it:
//  - the Allow, Show and AllowChange flags are set when their text reads as
//    the number 1 or not as a number at all (so a missing flag is set), and
//    not set for any other number;
//  - a Default tick is "1" ticked or "0" unticked; a missing or unreadable one
//    is the box's default (unticked, except the table of contents, which is
//    ticked while the user may change it);
//  - a missing or unreadable section position is 0 (After Cover); any other
//    whole number is kept as stored, so a section whose position names no
//    place (outside 0 to 4) is never inserted.

#include <QString>
#include <QStringList>
#include <array>

#include "common/OptionValues.h"
#include "common/ProductLists.h"

// The loaded Product's document settings, read by the compile and the
// confirmation.
struct ProductOptions {
  std::array<QString, 3> CoverPaths;            // index = position in CoverPageList
  std::array<QString, 11> UserDefinedPaths;     // 1 to 10
  std::array<int, 11> UserDefinedPositions{};   // 1 to 10, position codes 0 to 4 as stored
  QString ProductTOCPath;
  QString ProductContentSummaryPath;
  QString ProductConclusionPath;
  QString ProductTemplatePath;
};

// A check box as the options leave it.
struct BoxState {
  bool checked = false;
  bool enabled = true;
  bool visible = true;
  QString caption; // only for the user-defined section boxes
};

struct LoadedProduct {
  bool isToolkit = false;
  QString productKeyPath;

  // Topics in the Product's order: its own, then (installed Products only)
  // those added with the Toolkit.
  QStringList topicNames;
  QStringList topicPaths;
  int TopicCount = 0;
  int ToolkitTopicCount = 0;
  bool ToolkitTopicsExist = false;

  BoxState CoverPage, TOC, CourseBrief, Conclusion, SmartFieldChk;
  std::array<BoxState, 11> UserDef; // 1 to 10

  QStringList coverPageNames;   // always three entries
  int coverPageSelected = 0;    // -1: no entry selected
  bool coverPageListEnabled = true;

  QString courseName;
  bool courseNameEnabled = true;
  bool courseNameVisible = true;

  QString outputDocument;       // the Product's default output document
  ProductOptions options;
};

namespace loader {

// The flag and tick rules of stored options.
using options::flagSet;
using options::tickValue;
// The output document used when a Product names none: output.doc in the
// user's documents folder.
QString fallbackOutputDocument();

// Reads the Product at a position of the product list.
LoadedProduct readProduct(const ProductLists &lists, int position);

} // namespace loader
