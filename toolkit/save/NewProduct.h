#pragma once
// Everything the Create A Product Wizard collects for a new Product, as plain
// data. WizardProduct fills it from the pages' controls when Finish is
// pressed; the save into the settings tree and the export of the new Product
// both work on it alone.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include "settings/Settings.h"
#include "settings/SettingsTree.h"

struct NewProductTopic {
  QString name;
  QString path;
  // The positions of the topics it needs first, ascending, in decimal joined
  // by single blanks; empty when it needs none.
  QString depends;
};

// A content summary, table of contents or conclusion.
struct NewProductPart {
  bool show = false;
  bool selectedByDefault = false;
  bool allowNo = false;
  QString path;
};

struct NewProductSection {
  QString name;
  QString path;
  int position = tree::AfterCover; // index of the position list, -1 when none is chosen
  bool allowNo = false;
  bool selectedByDefault = false;
  bool show = false;
};

struct NewProduct {
  // Product setup.
  QString productKey;
  QString productName;
  QString defaultCourseName;

  // Cover pages.
  std::array<QString, tree::kCoverPageCount> coverPage;
  std::array<QString, tree::kCoverPageCount> coverPageName;
  bool defaultCover = false;
  bool allowNoCoverPage = false;
  bool allowUseAlternateCoverPage = false;
  int defaultCoverPage = -1; // number of the default cover page counted from 0, -1 when none

  NewProductPart contentSummary;
  NewProductPart toc;
  NewProductPart conclusion;

  // Topics in their final order.
  QList<NewProductTopic> topics;

  std::array<NewProductSection, tree::kUserDefinedCount> sections;

  // Document control.
  QString templatePath;
  QString defaultOutputFile;
  bool showCourseName = false;
  bool allowChangeCourseName = false;

  // SmartField tokens ("<!text!>") in list order.
  QStringList smartFields;
  bool smartFieldsDefault = false;
};

// The 88 options of the Product, in the order in which the save writes them.
SettingsTable newProductOptions(const NewProduct &product);

// The rows of the Product's Dependencies\Matrix: one per topic, named by its
// position; a Product of one topic has the single row "0" with no data.
SettingsTable newProductMatrix(const NewProduct &product);

// A creation time as the Product stores it: the locale's short date and its
// time of day with seconds, the date alone at midnight.
QString creationTimeText(const QDateTime &when);
