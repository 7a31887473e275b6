#pragma once
// A new Product with the cases the save and the exports have to get right:
// names and paths holding double quotes and backslashes, a network path, a
// topic with prerequisites, a used and an unused user-defined section, a
// combo with nothing chosen, and SmartFields.
#include <QDateTime>
#include <QLocale>
#include <QString>

#include "toolkit/save/NewProduct.h"

namespace fixture {

// Creation times read the same on every machine.
struct FixedLocale {
  FixedLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
  ~FixedLocale() { QLocale::setDefault(QLocale::system()); }
};

inline const QDateTime kCreated(QDate(2026, 12, 17), QTime(10, 0, 5));

inline NewProduct sampleProduct() {
  NewProduct p;
  p.productKey = QStringLiteral("CAFE");
  p.productName = QStringLiteral("Say \"Q\" \\ Co");
  p.defaultCourseName = QStringLiteral("Operator \"Guide\"");

  p.coverPage = {QStringLiteral("C:\\Docs\\cover1.doc"), QStringLiteral("\\\\srv\\share\\cover2.doc"), QString()};
  p.coverPageName = {QStringLiteral("Standard"), QStringLiteral("Alternate"), QString()};
  p.defaultCover = true;
  p.allowNoCoverPage = true;
  p.allowUseAlternateCoverPage = true;
  p.defaultCoverPage = 0;

  p.contentSummary = {true, true, true, QStringLiteral("C:\\Docs\\summary.doc")};
  p.toc = {false, false, false, QString()};
  p.conclusion = {true, false, true, QStringLiteral("/srv/end.doc")};

  p.topics = {{QStringLiteral("Intro"), QStringLiteral("C:\\Docs\\intro.doc"), QString()},
              {QStringLiteral("Say \"hi\""), QStringLiteral("C:\\Docs\\a\\\"b\".doc"), QString()},
              {QStringLiteral("Back\\slash"), QStringLiteral("/srv/topics/three.doc"), QStringLiteral("0 1")}};

  p.sections[0] = {QStringLiteral("Appendix"), QStringLiteral("C:\\Docs\\appendix.doc"), tree::AfterTopics, true, true, true};
  p.sections[4] = {QStringLiteral("Notes"), QString(), -1, false, false, false};

  p.templatePath = QStringLiteral("C:\\Templates\\manual.dot");
  p.defaultOutputFile = QStringLiteral("C:\\Out\\manual.doc");
  p.showCourseName = true;
  p.allowChangeCourseName = false;

  p.smartFields = {QStringLiteral("<!Customer!>"), QStringLiteral("<!Say \"when\"!>")};
  p.smartFieldsDefault = true;
  return p;
}

} // namespace fixture
