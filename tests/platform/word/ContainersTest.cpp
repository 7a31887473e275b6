// Zip packages and RTF documents read from their bytes: a package's end
// record found behind a comment or before bytes appended to it, a directory that runs into its end record,
// a member that is not the size its directory says, and binary data in RTF.
#include "platform/word/Containers.h"
#include "platform/word/WordPrivate.h"

#include "tests/platform/word/WordTestSupport.h"

using namespace word::detail;
using namespace wordtest;

namespace {

void putLe16(QByteArray &bytes, qsizetype at, quint32 v) {
  bytes[at] = char(v & 0xff);
  bytes[at + 1] = char(v >> 8 & 0xff);
}
void putLe32(QByteArray &bytes, qsizetype at, quint32 v) {
  putLe16(bytes, at, v & 0xffff);
  putLe16(bytes, at + 2, v >> 16);
}

const QByteArray kXml = "<?xml version=\"1.0\"?><doc>" + QByteArray(300, 'x') + "</doc>";

QList<std::pair<QByteArray, QByteArray>> twoMembers() {
  return {{"a.xml", kXml}, {"b.xml", "<b/>"}};
}

// A package whose comment holds what looks like a second end record, one
// that points nowhere, is read by its real end record.
TEST(Containers, AZipCommentIsNoEndRecord) {
  QByteArray zip = storedZip(twoMembers(), true);
  const QByteArray comment = QByteArray("Made by hand PK\x05\x06", 17) + QByteArray(18, '\xff') + " end";
  putLe16(zip, zip.size() - 2, quint32(comment.size()));
  zip += comment;
  const ZipEnd end = zipEnd(zip);
  EXPECT_EQ(end.at, zip.size() - 22 - comment.size());
  EXPECT_TRUE(zipDirectoryFits(zip, end));
  bool damaged = true;
  ASSERT_EQ(zipDirectory(zip, &damaged).size(), 2u);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(zipMember(zip, "a.xml"), kXml);
}

// Bytes after a package's end record (something appended to the file) do
// not hide the package: it is read by its last end record. A record inside
// a comment whose own comment would end before the file does is none.
TEST(Containers, BytesAfterTheEndRecordLeaveThePackageReadable) {
  const QByteArray zip = storedZip(twoMembers(), true);
  const QByteArray appended = zip + "appended by another program";
  EXPECT_EQ(zipEnd(appended).at, zip.size() - 22);
  bool damaged = true;
  EXPECT_EQ(zipDirectory(appended, &damaged).size(), 2u);
  EXPECT_FALSE(damaged);
  EXPECT_EQ(zipMember(appended, "a.xml"), kXml);

  QByteArray commented = zip;
  const QByteArray comment = "before " + QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0') + " after";
  putLe16(commented, commented.size() - 2, quint32(comment.size()));
  commented += comment;
  EXPECT_EQ(zipEnd(commented).at, zip.size() - 22);
  EXPECT_EQ(zipMember(commented, "a.xml"), kXml);
}

// The directory may end right at its end record, not one byte into it; an
// entry whose name would run into the record is not read.
TEST(Containers, ADirectoryEndsAtItsEndRecord) {
  const QByteArray zip = storedZip(twoMembers());
  const ZipEnd end = zipEnd(zip);
  ASSERT_EQ(qsizetype(end.offset + end.size), end.at);
  EXPECT_TRUE(zipDirectoryFits(zip, end));

  QByteArray over = zip;
  putLe32(over, end.at + 12, end.size + 1);
  EXPECT_FALSE(zipDirectoryFits(over, zipEnd(over)));

  // The last entry's name made one byte longer: it reaches the record.
  QByteArray into = zip;
  const qsizetype last = end.offset + 46 + 5; // behind "a.xml"'s entry
  ASSERT_EQ(into.mid(last, 4), QByteArray("PK\x01\x02"));
  putLe16(into, last + 28, 5 + 1);
  bool damaged = false;
  const auto entries = zipDirectory(into, &damaged);
  EXPECT_TRUE(damaged);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, QByteArray("a.xml"));

  // As made, the last entry ends exactly at the record: read.
  EXPECT_EQ(zipDirectory(zip, &damaged).size(), 2u);
  EXPECT_FALSE(damaged);
}

// A member is whole only when it unpacks to the size its directory gives:
// one that is shorter (or longer) than that, stored or deflated, or whose
// bytes are cut off, is damaged, never padded out.
TEST(Containers, AMemberOfAnotherSizeThanItsDirectorySaysIsDamaged) {
  for (const bool deflated : {false, true}) {
    SCOPED_TRACE(deflated ? "deflated" : "stored");
    const QByteArray zip = storedZip(twoMembers(), deflated);
    const ZipEntry a = zipDirectory(zip).at(0);
    const qsizetype entry = zipEnd(zip).offset;
    const struct {
      const char *what;
      qint64 sizeChange;
      bool cut;
      Unpacked::Status status;
    } cases[] = {
        {"as it is", 0, false, Unpacked::Whole},
        {"said to be longer", 16, false, Unpacked::Damaged},
        {"said to be shorter", -16, false, Unpacked::Damaged},
        {"cut", 0, true, Unpacked::Damaged},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      QByteArray changed = zip;
      ZipEntry e = a;
      e.size = quint32(qint64(a.size) + c.sizeChange);
      putLe32(changed, entry + 24, e.size);
      if (c.cut)
        changed.truncate(qsizetype(a.local) + 30 + 5 + a.packed / 2);
      const Unpacked u = unpackMember(changed, e);
      EXPECT_EQ(u.status, c.status);
      EXPECT_EQ(u.bytes, c.status == Unpacked::Whole ? kXml : QByteArray());
    }
  }
}

// A Word 2007 part whose main part is shorter than its directory says is
// refused as a damaged package, not as XML that is not well-formed.
TEST(Containers, APartWithAMemberCutShortIsADamagedPackage) {
  QTemporaryDir dir;
  const QByteArray types = "<?xml version=\"1.0\"?><Types "
                           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";
  const QByteArray rels = "<?xml version=\"1.0\"?><Relationships "
                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                          "Id=\"rId1\" Type=\"x\" Target=\"word/document.xml\"/></Relationships>";
  QByteArray zip = storedZip({{"[Content_Types].xml", types}, {"_rels/.rels", rels}, {"word/document.xml", kXml}}, true);
  const ZipEnd end = zipEnd(zip);
  qsizetype at = end.offset;
  for (int k = 0; k < 2; ++k)
    at += 46 + le16(zip, at + 28);
  ASSERT_EQ(zip.mid(at + 46, 17), QByteArray("word/document.xml"));
  putLe32(zip, at + 24, le32(zip, at + 24) + 40);
  const QString path = dir.filePath(QStringLiteral("cut.docx"));
  writeFile(path, zip);
  EXPECT_EQ(brokenXmlIn(path),
            QStringLiteral("its part word/document.xml is cut short or does not match the package's table of contents"));
}

// Where an RTF document's outermost group closes: binary data is skipped by
// its length, braces in it included; a length that runs past the end, or
// one too long to be a length, leaves the group open (and is no reason to
// read outside the bytes).
TEST(Containers, RtfBinaryDataIsReadWithinItsBounds) {
  const struct {
    const char *what;
    QByteArray rtf;
    qsizetype closes;
  } cases[] = {
      {"plain", "{\\rtf1 Text\\par}", 15},
      {"cut", "{\\rtf1 Text\\par", -1},
      {"escaped brace", "{\\rtf1 a\\}b}", 11},
      {"binary braces", "{\\rtf1 {\\pict\\bin4 }}}}}x}", 25},
      {"binary without a blank", "{\\rtf1 \\bin2{{}", 14},
      {"a word that begins with bin", "{\\rtf1 \\binfsxn1 x}", 18},
      {"binary past the end", "{\\rtf1 \\bin1000 }}", -1},
      {"a length that overflows", "{\\rtf1 \\bin99999999999999999999 }}", -1},
      {"the largest length of ten digits", "{\\rtf1 \\bin9999999999 }", -1},
      {"a length of ten digits", "{\\rtf1 \\bin0000000003 abc}", 25},
      // 2^64 + 5: twenty digits that a length kept in 64 bits would take for 5.
      {"a length of twenty digits", "{\\rtf1 \\bin18446744073709551621 abcde}", -1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rtfGroupEnd(c.rtf), c.closes);
  }
}

} // namespace
