/*
 * Turns the data collected for a new Product into the text the settings store holds: a table of
 * options, the rows of the dependency matrix and the creation time. Both tables are built from the
 * NewProduct alone, without reading the store, and composeNewProductExport puts each value into
 * its saved form afterwards.
 */
#include "toolkit/save/NewProduct.h"

#include <QHash>
#include <QLocale>

namespace {

QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

} // namespace

// Values are gathered by name in a hash, so the order of the inserts does not matter; the order of
// the result comes from tree::optionNames() alone.
SettingsTable newProductOptions(const NewProduct &p) {
  QHash<QString, QString> v;
  v.insert(QStringLiteral("AllowChangeCourseName"), flag(p.allowChangeCourseName));
  v.insert(QStringLiteral("ShowCourseName"), flag(p.showCourseName));
  v.insert(QStringLiteral("DefaultCourseName"), p.defaultCourseName);

  v.insert(QStringLiteral("AllowNoCoverPage"), flag(p.allowNoCoverPage));
  v.insert(QStringLiteral("AllowUseAlternateCoverPage"), flag(p.allowUseAlternateCoverPage));
  v.insert(QStringLiteral("DefaultCover"), flag(p.defaultCover));
  v.insert(QStringLiteral("DefaultCoverPage"), QString::number(p.defaultCoverPage));
  // Option names count from 1 and the arrays from 0, so n = 1 takes coverPage[0].
  for (int n = 1; n <= tree::kCoverPageCount; ++n) {
    v.insert(tree::coverPage(n), p.coverPage[n - 1]);
    v.insert(tree::coverPageName(n), p.coverPageName[n - 1]);
  }

  const auto part = [&v](const NewProductPart &part, const char *show, const char *byDefault, const char *allowNo,
                         const char *path) {
    v.insert(QLatin1String(show), flag(part.show));
    v.insert(QLatin1String(byDefault), flag(part.selectedByDefault));
    v.insert(QLatin1String(allowNo), flag(part.allowNo));
    v.insert(QLatin1String(path), part.path);
  };
  part(p.contentSummary, "ShowContentSummary", "DefaultContentSummary", "AllowNoContentSummary", "ContentSummaryPath");
  part(p.toc, "ShowTOC", "DefaultTOC", "AllowNoTOC", "TOCPath");
  part(p.conclusion, "ShowConclusion", "DefaultConclusion", "AllowNoConclusion", "ConclusionPath");

  for (int n = 1; n <= tree::kUserDefinedCount; ++n) {
    const NewProductSection &s = p.sections[n - 1];
    v.insert(tree::userDefinedName(n), s.name);
    v.insert(tree::userDefinedPath(n), s.path);
    // A section with no position chosen is stored as "-1".
    v.insert(tree::userDefinedPos(n), QString::number(s.position));
    v.insert(tree::allowNoUserDefined(n), flag(s.allowNo));
    v.insert(tree::defaultUserDef(n), flag(s.selectedByDefault));
    v.insert(tree::showUserDefined(n), flag(s.show));
  }

  v.insert(QStringLiteral("TemplatePath"), p.templatePath);
  v.insert(QStringLiteral("DefaultOutputFile"), p.defaultOutputFile);
  v.insert(QStringLiteral("DefaultSmartFields"), flag(p.smartFieldsDefault));

  SettingsTable out;
  out.reserve(tree::optionNames().size());
  // A listed name that was not inserted above would get an empty value, and an inserted name that
  // is not listed would be left out.
  for (const QString &name : tree::optionNames())
    out.append({name, v.value(name)});
  // Catches an option added on one side only, in builds where Q_ASSERT is active.
  Q_ASSERT(v.size() == out.size());
  return out;
}

SettingsTable newProductMatrix(const NewProduct &p) {
  SettingsTable rows;
  // A Product without topics takes this branch too.
  if (p.topics.size() <= 1) {
    rows.append({QStringLiteral("0"), QString()});
    return rows;
  }
  rows.reserve(p.topics.size());
  for (int k = 0; k < p.topics.size(); ++k)
    rows.append({QString::number(k), p.topics[k].depends});
  return rows;
}

QString creationTimeText(const QDateTime &when) {
  const QLocale locale; // the system's, unless the program set another
  const QString date = locale.toString(when.date(), QLocale::ShortFormat);
  const QTime time = when.time();
  // Milliseconds are not looked at, so 00:00:00.500 still counts as midnight.
  if (time.hour() == 0 && time.minute() == 0 && time.second() == 0)
    return date;
  // The locale's long time format without its time zone (unquoted "t").
  const QString longFormat = locale.timeFormat(QLocale::LongFormat);
  QString format;
  bool quoted = false;
  for (QChar c : longFormat) {
    if (c == QLatin1Char('\''))
      quoted = !quoted;
    // Text between single quotes is literal in a Qt time format, so a "t" there stays. The quotes
    // are copied too, as toString needs them.
    if (quoted || c != QLatin1Char('t'))
      format += c;
  }
  // Trimming removes the blank left by the zone: "HH:mm:ss t" becomes "HH:mm:ss " and then
  // "HH:mm:ss".
  return date + QLatin1Char(' ') + locale.toString(time, format.trimmed());
}
