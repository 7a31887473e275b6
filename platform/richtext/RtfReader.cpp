#include "platform/richtext/RtfReader.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace richtext {

char16_t windows1252(unsigned char byte) {
  static const char16_t high[32] = {
      0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
  };
  if (byte >= 0x80 && byte < 0xA0)
    return high[byte - 0x80];
  return byte;
}

namespace {

// The control words the reader acts on.
enum class Kw {
  // destinations
  Skip,
  ColorTable,
  // text and breaks
  Par,
  Line,
  Tab,
  Char, // a named character (value in the table)
  // character formatting
  Plain,
  Bold,
  Italic,
  Underline,
  UnderlineNone,
  Strike,
  Super,
  Sub,
  NoSuperSub,
  Hidden,
  FontSize,
  Colour,
  Uc,
  U,
  // paragraph formatting
  Pard,
  AlignLeft,
  AlignCenter,
  AlignRight,
  AlignJustify,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  TabStop,     // \tx: a tab stop of the kind set before it
  BarTab,      // \tb: a bar at a place, no stop for the text
  TabRight,
  TabCentre,
  TabDecimal,
  DefaultTab,  // \deftab: the distance of the default stops
  // colour table entries
  Red,
  Green,
  Blue,
  // binary data
  Bin,
};

struct KwInfo {
  Kw kw;
  char16_t ch = 0;
};

const std::unordered_map<std::string_view, KwInfo> &keywords() {
  static const std::unordered_map<std::string_view, KwInfo> table = [] {
    std::unordered_map<std::string_view, KwInfo> t;
    for (const char *d :
         {"fonttbl", "stylesheet", "info", "pict", "object", "objdata", "fldinst", "header", "headerl", "headerr",
          "headerf", "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "listtable",
          "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "generator", "themedata", "colorschememapping",
          "latentstyles", "datastore", "filetbl", "pgdsctbl", "template", "docvar", "bkmkstart", "bkmkend",
          "pn", "pnseclvl", "shp", "shpinst", "nonshppict", "userprops", "xe", "tc", "ftnsep", "ftnsepc",
          "ftncn", "aftnsep", "aftnsepc", "aftncn", "private", "mmathPr", "atnid", "atnauthor", "atrfstart",
          "atrfend", "background", "listpicture", "fchars", "lchars", "txe", "oldcprops", "oldpprops"})
      t[d] = {Kw::Skip};
    t["colortbl"] = {Kw::ColorTable};
    for (const char *p : {"par", "sect", "page", "row", "nestrow"})
      t[p] = {Kw::Par};
    t["line"] = {Kw::Line};
    for (const char *p : {"tab", "cell", "nestcell"})
      t[p] = {Kw::Tab};
    t["emdash"] = {Kw::Char, 0x2014};
    t["endash"] = {Kw::Char, 0x2013};
    t["bullet"] = {Kw::Char, 0x2022};
    t["lquote"] = {Kw::Char, 0x2018};
    t["rquote"] = {Kw::Char, 0x2019};
    t["ldblquote"] = {Kw::Char, 0x201C};
    t["rdblquote"] = {Kw::Char, 0x201D};
    t["emspace"] = {Kw::Char, 0x2003};
    t["enspace"] = {Kw::Char, 0x2002};
    t["qmspace"] = {Kw::Char, 0x2005};
    t["zwj"] = {Kw::Char, 0x200D};
    t["zwnj"] = {Kw::Char, 0x200C};
    t["plain"] = {Kw::Plain};
    t["b"] = {Kw::Bold};
    t["i"] = {Kw::Italic};
    for (const char *u : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulth", "ulw",
                          "ulwave", "ulthd", "ulthdash", "ulldash", "ulthldash", "ulthdashd", "ulthdashdd"})
      t[u] = {Kw::Underline};
    t["ulnone"] = {Kw::UnderlineNone};
    t["strike"] = {Kw::Strike};
    t["striked"] = {Kw::Strike};
    t["super"] = {Kw::Super};
    t["up"] = {Kw::Super};
    t["sub"] = {Kw::Sub};
    t["dn"] = {Kw::Sub};
    t["nosupersub"] = {Kw::NoSuperSub};
    t["v"] = {Kw::Hidden};
    t["fs"] = {Kw::FontSize};
    t["cf"] = {Kw::Colour};
    t["uc"] = {Kw::Uc};
    t["u"] = {Kw::U};
    t["pard"] = {Kw::Pard};
    t["ql"] = {Kw::AlignLeft};
    t["qc"] = {Kw::AlignCenter};
    t["qr"] = {Kw::AlignRight};
    t["qj"] = {Kw::AlignJustify};
    t["li"] = {Kw::LeftIndent};
    t["ri"] = {Kw::RightIndent};
    t["fi"] = {Kw::FirstIndent};
    t["sb"] = {Kw::SpaceBefore};
    t["sa"] = {Kw::SpaceAfter};
    t["tx"] = {Kw::TabStop};
    t["tb"] = {Kw::BarTab};
    t["tqr"] = {Kw::TabRight};
    t["tqc"] = {Kw::TabCentre};
    t["tqdec"] = {Kw::TabDecimal};
    t["deftab"] = {Kw::DefaultTab};
    t["red"] = {Kw::Red};
    t["green"] = {Kw::Green};
    t["blue"] = {Kw::Blue};
    t["bin"] = {Kw::Bin};
    return t;
  }();
  return table;
}

struct CharState {
  bool bold = false, italic = false, underline = false, strike = false, hidden = false;
  int vertical = 0;     // 0 normal, 1 superscript, -1 subscript
  int halfPoints = 24;  // \fs
  int colour = 0;       // \cf: index into the colour table, 0 = automatic
  bool operator==(const CharState &) const = default;
};

struct TabStop {
  int position = 0; // twips from the left edge of the text
  QTextOption::TabType type = QTextOption::LeftTab;
  bool operator==(const TabStop &) const = default;
};

struct ParaState {
  int align = 0; // 0 left, 1 centre, 2 right, 3 justified
  int left = 0, right = 0, first = 0, before = 0, after = 0; // twips
  std::vector<TabStop> tabs;
  QTextOption::TabType nextTabType = QTextOption::LeftTab; // \tqr and the like, for the next \tx
  bool operator==(const ParaState &) const = default;
};

enum class Dest { Text, ColorTable };

struct Group {
  CharState ch;
  ParaState para;
  int uc = 1;
  Dest dest = Dest::Text;
};

constexpr int kMaxDepth = 2000;
constexpr int kTwipsPerPixel = 15;
constexpr int kMaxTabStops = 64;

// What a viewer can lay out at once. Its layout work grows with the length of
// a paragraph (and with the square of a run it cannot break), and it fails
// on a document many millions of pixels high; a document beyond these
// limits is refused rather than shown.
constexpr qint64 kMaxParagraphChars = 100000;
constexpr qint64 kMaxParagraphs = 50000;
constexpr double kMaxHeightPixels = 2000000;
constexpr double kNominalWidthPixels = 600; // the viewers' width, for the estimate
// A run of this many characters without a place to break gets an invisible
// one (a zero-width space), so that the layout wraps it in linear time.
constexpr int kLongestUnbrokenRun = 200;

class Reader {
public:
  Reader(const QByteArray &data, QTextDocument *doc)
      : p_(data.constData()), end_(data.constData() + data.size()), cursor_(doc) {}

  RtfResult run();

private:
  // Problems, the first of which is reported.
  void damaged(const QString &why) {
    if (problem_.isEmpty())
      problem_ = why;
  }

  void openGroup();
  bool closeGroup(); // false when the document's outer group has closed
  void skipGroup();
  void controlWord();
  void controlSymbol(char c);
  void hexChar();
  void textRun();
  void put(char16_t c);
  void flushRun();
  void endParagraph();
  QTextCharFormat charFormat(const CharState &s) const;
  QTextBlockFormat blockFormat(const ParaState &s) const;
  bool consumeFallback(); // true when one fallback character was skipped
  void addColour();       // ends a colour table entry
  void append(QStringView text);
  void measure(QStringView text);
  void endLineMeasure();
  void tooLong(const QString &why);

  const char *p_;
  const char *end_;
  QTextCursor cursor_;
  std::vector<Group> stack_;
  Group cur_;
  int overflow_ = 0; // groups opened beyond kMaxDepth
  int ucPending_ = 0;
  bool finished_ = false;

  QString run_;
  CharState runState_;
  QList<QColor> colours_;
  int red_ = -1, green_ = -1, blue_ = -1;
  QString problem_;

  // The estimate of the layout: the paragraph being written and the document.
  int unbroken_ = 0;
  qint64 paraChars_ = 0;
  double lineWidth_ = 0;   // pixels on the paragraph's current line so far
  double paraLines_ = 0;   // lines of the paragraph before the current one
  double paraLineHeight_ = 0;
  qint64 paragraphs_ = 0;
  double height_ = 0;
  QString tooLong_;
};

RtfResult Reader::run() {
  // The document begins with "{\rtf", after blanks or a byte-order mark at most.
  const char *s = p_;
  if (end_ - s >= 3 && static_cast<unsigned char>(s[0]) == 0xEF && static_cast<unsigned char>(s[1]) == 0xBB &&
      static_cast<unsigned char>(s[2]) == 0xBF)
    s += 3;
  while (s < end_ && (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n'))
    ++s;
  if (end_ - s < 5 || std::string_view(s, 5) != std::string_view("{\\rtf"))
    return {RtfStatus::NotRtf, QStringLiteral("The file is not a rich-text document.")};
  p_ = s + 1;
  stack_.reserve(64);
  stack_.push_back(cur_); // the outer group

  QTextDocument *doc = cursor_.document();
  doc->setUndoRedoEnabled(false);
  // Default tab stops every half inch, unless the document says otherwise.
  QTextOption option = doc->defaultTextOption();
  option.setTabStopDistance(720.0 / kTwipsPerPixel);
  doc->setDefaultTextOption(option);
  cursor_.beginEditBlock();

  while (p_ < end_ && !finished_ && tooLong_.isEmpty()) {
    const char c = *p_;
    switch (c) {
    case '{':
      ++p_;
      if (ucPending_ > 0)
        ucPending_ = 0;
      openGroup();
      break;
    case '}':
      ++p_;
      ucPending_ = 0;
      if (!closeGroup())
        finished_ = true;
      break;
    case '\\':
      ++p_;
      if (p_ >= end_) {
        damaged(QStringLiteral("it ends in the middle of a control word"));
        break;
      }
      if ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z'))
        controlWord();
      else
        controlSymbol(*p_++);
      break;
    case '\r':
    case '\n':
      ++p_;
      break;
    default:
      textRun();
      break;
    }
  }

  flushRun();
  cursor_.setBlockFormat(blockFormat(cur_.para));
  cursor_.endEditBlock();

  if (!tooLong_.isEmpty())
    return {RtfStatus::TooLong, QStringLiteral("It holds more than the viewer can show at once: %1.").arg(tooLong_)};
  if (!finished_)
    damaged(QStringLiteral("it ends before all of its groups are closed; it may be cut off"));
  else {
    // Only blanks and NUL bytes may follow the end of the document.
    for (const char *t = p_; t < end_; ++t) {
      if (*t != ' ' && *t != '\t' && *t != '\r' && *t != '\n' && *t != '\0') {
        damaged(QStringLiteral("it has text after its end, which was left out"));
        break;
      }
    }
  }
  if (problem_.isEmpty())
    return {RtfStatus::Ok, QString()};
  return {RtfStatus::Damaged, QStringLiteral("The document is damaged: %1. What could be read is shown.").arg(problem_)};
}

void Reader::openGroup() {
  if (overflow_ > 0 || stack_.size() >= size_t(kMaxDepth)) {
    ++overflow_;
    damaged(QStringLiteral("its groups are nested too deeply"));
    return;
  }
  stack_.push_back(cur_);
}

bool Reader::closeGroup() {
  if (overflow_ > 0) {
    --overflow_;
    return true;
  }
  if (stack_.empty())
    return false;
  if (cur_.dest == Dest::ColorTable && (red_ >= 0 || green_ >= 0 || blue_ >= 0)) {
    // A last entry without its closing semicolon.
    addColour();
  }
  cur_ = stack_.back();
  stack_.pop_back();
  return !stack_.empty();
}

// Skips the rest of the current group, braces, escapes and binary data
// included, and closes it.
void Reader::skipGroup() {
  int depth = 0;
  while (p_ < end_) {
    const char c = *p_++;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (depth == 0) {
        ucPending_ = 0;
        if (!closeGroup())
          finished_ = true;
        return;
      }
      --depth;
    } else if (c == '\\' && p_ < end_) {
      if (*p_ == 'b' && end_ - p_ >= 3 && p_[1] == 'i' && p_[2] == 'n' &&
          (end_ - p_ == 3 || !((p_[3] >= 'a' && p_[3] <= 'z') || (p_[3] >= 'A' && p_[3] <= 'Z')))) {
        p_ += 3;
        long long n = 0;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
          if (n < (1LL << 40))
            n = n * 10 + (*p_ - '0');
          ++p_;
        }
        if (p_ < end_ && *p_ == ' ')
          ++p_;
        p_ += std::min<long long>(n, end_ - p_);
      } else {
        ++p_; // an escaped brace or backslash stays text
      }
    }
  }
  // Cut off inside the skipped group: the main loop reports it.
}

void Reader::textRun() {
  // A stretch of plain bytes goes in at once.
  if (ucPending_ == 0 && cur_.dest == Dest::Text && !cur_.ch.hidden) {
    const char *start = p_;
    while (p_ < end_) {
      const unsigned char b = static_cast<unsigned char>(*p_);
      if (b < 0x20 || b >= 0x80 || b == '\\' || b == '{' || b == '}')
        break;
      ++p_;
    }
    if (p_ > start) {
      if (!run_.isEmpty() && !(runState_ == cur_.ch))
        flushRun();
      runState_ = cur_.ch;
      append(QString::fromLatin1(start, p_ - start));
      return;
    }
  }
  const unsigned char b = static_cast<unsigned char>(*p_++);
  if (cur_.dest == Dest::ColorTable) {
    if (b == ';')
      addColour();
    return;
  }
  if (consumeFallback())
    return;
  if (b == '\t')
    put(u'\t');
  else if (b >= 0x20)
    put(windows1252(b));
  // other control bytes are no text
}

void Reader::addColour() {
  // An entry without components is the automatic colour.
  if (red_ < 0 && green_ < 0 && blue_ < 0)
    colours_ << QColor();
  else
    colours_ << QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255));
  red_ = green_ = blue_ = -1;
}

bool Reader::consumeFallback() {
  if (ucPending_ <= 0)
    return false;
  --ucPending_;
  return true;
}

void Reader::put(char16_t c) {
  if (c == 0 || cur_.dest != Dest::Text || cur_.ch.hidden)
    return;
  if (!run_.isEmpty() && !(runState_ == cur_.ch))
    flushRun();
  runState_ = cur_.ch;
  const QChar one(c);
  append(QStringView(&one, 1));
}

void Reader::tooLong(const QString &why) {
  if (tooLong_.isEmpty())
    tooLong_ = why;
}

// Appends text to the run, with a break opportunity in every long run that
// has none.
void Reader::append(QStringView text) {
  static const QChar zeroWidthSpace(0x200B);
  qsizetype from = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == u' ' || c == u'\t' || c == 0x2028 || c == 0x200B || (c >= 0x2000 && c <= 0x200A)) {
      unbroken_ = 0;
    } else if (++unbroken_ > kLongestUnbrokenRun) {
      run_.append(text.mid(from, i - from));
      run_.append(zeroWidthSpace);
      from = i;
      unbroken_ = 1;
    }
  }
  run_.append(text.mid(from));
  measure(text);
}

// Adds text in the current character format to the estimate of the layout.
void Reader::measure(QStringView text) {
  paraChars_ += text.size();
  if (paraChars_ > kMaxParagraphChars)
    tooLong(QStringLiteral("a paragraph of more than %1 characters").arg(kMaxParagraphChars));
  const double em = std::clamp(cur_.ch.halfPoints, 2, 800) * 2.0 / 3.0; // pixels: half-points at 96 dpi
  paraLineHeight_ = std::max(paraLineHeight_, em * 1.25);
  for (const QChar ch : text) {
    if (ch.unicode() == 0x2028) {
      endLineMeasure();
      continue;
    }
    lineWidth_ += em * 0.5;
  }
  const double lines = paraLines_ + std::ceil(lineWidth_ / kNominalWidthPixels);
  if (height_ + lines * paraLineHeight_ > kMaxHeightPixels)
    tooLong(QStringLiteral("text more than %1 pixels high").arg(qint64(kMaxHeightPixels)));
}

void Reader::endLineMeasure() {
  paraLines_ += std::max(1.0, std::ceil(lineWidth_ / kNominalWidthPixels));
  lineWidth_ = 0;
}

void Reader::flushRun() {
  if (run_.isEmpty())
    return;
  cursor_.insertText(run_, charFormat(runState_));
  run_.clear();
}

void Reader::endParagraph() {
  flushRun();
  cursor_.setBlockFormat(blockFormat(cur_.para));

  endLineMeasure();
  const double em = std::clamp(cur_.ch.halfPoints, 2, 800) * 2.0 / 3.0;
  const auto px = [](int twips) { return std::clamp(twips, 0, 31680) / double(kTwipsPerPixel); };
  height_ += paraLines_ * std::max(paraLineHeight_, em * 1.25) + px(cur_.para.before) + px(cur_.para.after);
  paraLines_ = 0;
  paraLineHeight_ = 0;
  paraChars_ = 0;
  unbroken_ = 0;
  if (++paragraphs_ > kMaxParagraphs)
    tooLong(QStringLiteral("more than %1 paragraphs").arg(kMaxParagraphs));
  else if (height_ > kMaxHeightPixels)
    tooLong(QStringLiteral("text more than %1 pixels high").arg(qint64(kMaxHeightPixels)));
  if (!tooLong_.isEmpty())
    return;
  cursor_.insertBlock(blockFormat(cur_.para), charFormat(cur_.ch));
}

QTextCharFormat Reader::charFormat(const CharState &s) const {
  QTextCharFormat f;
  if (s.bold)
    f.setFontWeight(QFont::Bold);
  if (s.italic)
    f.setFontItalic(true);
  if (s.underline)
    f.setFontUnderline(true);
  if (s.strike)
    f.setFontStrikeOut(true);
  if (s.vertical > 0)
    f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  else if (s.vertical < 0)
    f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  f.setFontPointSize(std::clamp(s.halfPoints, 2, 800) / 2.0);
  if (s.colour > 0 && s.colour < colours_.size() && colours_[s.colour].isValid())
    f.setForeground(colours_[s.colour]);
  return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState &s) const {
  QTextBlockFormat f;
  static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  f.setAlignment(aligns[std::clamp(s.align, 0, 3)]);
  auto px = [](int twips) { return std::clamp(twips, -31680, 31680) / double(kTwipsPerPixel); };
  if (s.left)
    f.setLeftMargin(std::max(0.0, px(s.left)));
  if (s.right)
    f.setRightMargin(std::max(0.0, px(s.right)));
  if (s.first)
    f.setTextIndent(px(s.first));
  if (s.before)
    f.setTopMargin(std::max(0.0, px(s.before)));
  if (s.after)
    f.setBottomMargin(std::max(0.0, px(s.after)));

  // Tab stops count from the left edge of the text; the layout counts them
  // from where the paragraph's first line begins. A hanging first line has a
  // stop at the left indent as well, where its text lines up with the lines
  // below it.
  std::vector<TabStop> stops = s.tabs;
  if (s.first < 0 && s.left > 0)
    stops.push_back({s.left, QTextOption::LeftTab});
  std::sort(stops.begin(), stops.end(), [](const TabStop &a, const TabStop &b) { return a.position < b.position; });
  const int lineStart = std::max(0, s.left + s.first);
  QList<QTextOption::Tab> tabs;
  for (const TabStop &t : stops) {
    const double at = px(t.position - lineStart);
    if (at <= 0 || (!tabs.isEmpty() && tabs.last().position == at))
      continue;
    tabs.append(QTextOption::Tab(at, t.type, t.type == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar()));
  }
  if (!tabs.isEmpty())
    f.setTabPositions(tabs);
  return f;
}

void Reader::controlWord() {
  const char *name = p_;
  while (p_ < end_ && ((*p_ >= 'a' && *p_ <= 'z') || (*p_ >= 'A' && *p_ <= 'Z')))
    ++p_;
  const std::string_view word(name, size_t(p_ - name));
  bool hasParam = false;
  bool negative = false;
  long long value = 0;
  if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && p_[1] >= '0' && p_[1] <= '9') {
    negative = true;
    ++p_;
  }
  while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
    hasParam = true;
    if (value < 100000000000LL)
      value = value * 10 + (*p_ - '0');
    ++p_;
  }
  if (p_ < end_ && *p_ == ' ')
    ++p_; // the delimiting blank belongs to the word
  const int param = int(std::clamp<long long>(negative ? -value : value, -2147483647LL, 2147483647LL));

  const auto &table = keywords();
  const auto it = table.find(word);
  if (it == table.end()) {
    consumeFallback(); // unknown words change nothing shown
    return;
  }

  const KwInfo info = it->second;
  if (info.kw == Kw::Bin) {
    // Binary data: skipped, wherever it stands.
    const long long n = std::max<long long>(0, negative ? 0 : value);
    if (n > end_ - p_)
      damaged(QStringLiteral("its binary data is cut off"));
    p_ += std::min<long long>(n, end_ - p_);
    consumeFallback();
    return;
  }
  if (info.kw == Kw::Skip) {
    skipGroup();
    return;
  }
  if (info.kw != Kw::U && consumeFallback())
    return;

  const bool on = !hasParam || param != 0;
  switch (info.kw) {
  case Kw::ColorTable:
    cur_.dest = Dest::ColorTable;
    colours_.clear();
    red_ = green_ = blue_ = -1;
    break;
  case Kw::Par:
    if (cur_.dest == Dest::Text)
      endParagraph();
    break;
  case Kw::Line:
    put(u'\u2028');
    break;
  case Kw::Tab:
    put(u'\t');
    break;
  case Kw::Char:
    put(info.ch);
    break;
  case Kw::Plain:
    cur_.ch = CharState();
    break;
  case Kw::Bold:
    cur_.ch.bold = on;
    break;
  case Kw::Italic:
    cur_.ch.italic = on;
    break;
  case Kw::Underline:
    cur_.ch.underline = on;
    break;
  case Kw::UnderlineNone:
    cur_.ch.underline = false;
    break;
  case Kw::Strike:
    cur_.ch.strike = on;
    break;
  case Kw::Super:
    cur_.ch.vertical = on ? 1 : 0;
    break;
  case Kw::Sub:
    cur_.ch.vertical = on ? -1 : 0;
    break;
  case Kw::NoSuperSub:
    cur_.ch.vertical = 0;
    break;
  case Kw::Hidden:
    cur_.ch.hidden = on;
    break;
  case Kw::FontSize:
    cur_.ch.halfPoints = hasParam && param > 0 ? std::min(param, 3276) : 24;
    break;
  case Kw::Colour:
    cur_.ch.colour = hasParam ? std::max(0, param) : 0;
    break;
  case Kw::Uc:
    cur_.uc = hasParam ? std::clamp(param, 0, 16) : 1;
    break;
  case Kw::U: {
    if (!hasParam)
      break;
    long long code = negative ? -value : value;
    if (code < 0)
      code += 65536;
    if (code >= 0 && code <= 0xFFFF) {
      const char16_t ch = char16_t(code);
      if (ch == u'\t' || ch >= 0x20)
        put(ch);
    }
    ucPending_ = cur_.uc;
    break;
  }
  case Kw::Pard:
    cur_.para = ParaState();
    break;
  case Kw::AlignLeft:
    cur_.para.align = 0;
    break;
  case Kw::AlignCenter:
    cur_.para.align = 1;
    break;
  case Kw::AlignRight:
    cur_.para.align = 2;
    break;
  case Kw::AlignJustify:
    cur_.para.align = 3;
    break;
  case Kw::LeftIndent:
    cur_.para.left = param;
    break;
  case Kw::RightIndent:
    cur_.para.right = param;
    break;
  case Kw::FirstIndent:
    cur_.para.first = param;
    break;
  case Kw::SpaceBefore:
    cur_.para.before = param;
    break;
  case Kw::SpaceAfter:
    cur_.para.after = param;
    break;
  case Kw::TabRight:
    cur_.para.nextTabType = QTextOption::RightTab;
    break;
  case Kw::TabCentre:
    cur_.para.nextTabType = QTextOption::CenterTab;
    break;
  case Kw::TabDecimal:
    cur_.para.nextTabType = QTextOption::DelimiterTab;
    break;
  case Kw::TabStop:
    if (hasParam && param > 0 && cur_.para.tabs.size() < size_t(kMaxTabStops))
      cur_.para.tabs.push_back({std::min(param, 31680), cur_.para.nextTabType});
    cur_.para.nextTabType = QTextOption::LeftTab;
    break;
  case Kw::BarTab:
    cur_.para.nextTabType = QTextOption::LeftTab; // a bar only; the text does not stop there
    break;
  case Kw::DefaultTab:
    if (hasParam && param > 0) {
      QTextOption option = cursor_.document()->defaultTextOption();
      option.setTabStopDistance(std::min(param, 31680) / double(kTwipsPerPixel));
      cursor_.document()->setDefaultTextOption(option);
    }
    break;
  case Kw::Red:
    red_ = param;
    break;
  case Kw::Green:
    green_ = param;
    break;
  case Kw::Blue:
    blue_ = param;
    break;
  case Kw::Skip:
  case Kw::Bin:
    break;
  }
}

void Reader::controlSymbol(char c) {
  if (c == '*') {
    // An optional destination: nothing in it is shown.
    skipGroup();
    return;
  }
  if (c == '\'') {
    hexChar();
    return;
  }
  if (consumeFallback())
    return;
  switch (c) {
  case '\\':
  case '{':
  case '}':
    put(char16_t(c));
    break;
  case '~':
    put(0x00A0);
    break;
  case '-':
    put(0x00AD);
    break;
  case '_':
    put(0x2011);
    break;
  case '\r':
  case '\n':
    if (cur_.dest == Dest::Text)
      endParagraph();
    break;
  case '\t':
    put(u'\t');
    break;
  default:
    break; // \| \: and the like show nothing
  }
}

void Reader::hexChar() {
  auto hex = [](char h) -> int {
    if (h >= '0' && h <= '9')
      return h - '0';
    if (h >= 'a' && h <= 'f')
      return h - 'a' + 10;
    if (h >= 'A' && h <= 'F')
      return h - 'A' + 10;
    return -1;
  };
  int value = 0;
  for (int i = 0; i < 2; ++i) {
    if (p_ >= end_) {
      damaged(QStringLiteral("it ends in the middle of a character code"));
      return;
    }
    const int d = hex(*p_);
    if (d < 0)
      return; // not a character code after all; the byte is read as text
    value = value * 16 + d;
    ++p_;
  }
  if (consumeFallback())
    return;
  put(windows1252(static_cast<unsigned char>(value)));
}

} // namespace

RtfResult readRtf(const QByteArray &rtf, QTextDocument *into) {
  if (!into)
    return {RtfStatus::NotRtf, QStringLiteral("There is no document to read into.")};
  Reader reader(rtf, into);
  return reader.run();
}

} // namespace richtext
