// Compound files, zip packages and RTF groups, read from their bytes.
#include "platform/word/Containers.h"

#include <cctype>
#include <zlib.h>

namespace word::detail {

// Reads document containers straight from a byte array, keeping no state between calls. The zip
// functions build on each other: zipEnd finds the end record, zipDirectory walks the entries it
// points to, and unpackMember follows one entry to its local header and unpacks the data behind
// it. zipMember runs that whole path for one name, reading the directory anew each time. The
// compound file checks look only at the header, and the RTF scan stands apart.
quint32 le16(const QByteArray &bytes, qsizetype at) {
  return at >= 0 && at + 2 <= bytes.size() ? quint32(quint8(bytes[at]) | quint8(bytes[at + 1]) << 8) : 0u;
}

quint32 le32(const QByteArray &bytes, qsizetype at) {
  return at >= 0 && at + 4 <= bytes.size() ? le16(bytes, at) | le16(bytes, at + 2) << 16 : 0u;
}

bool isCompoundFile(const QByteArray &bytes) {
  return bytes.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

int compoundSectorShift(const QByteArray &bytes) {
  // The shift is an exponent: 9 means sectors of 512 bytes, 12 means 4096. Bytes too short to hold
  // the field read as 0 and so give 0.
  const int shift = int(le16(bytes, 0x1E));
  return shift == 9 || shift == 12 ? shift : 0;
}

namespace {

constexpr qsizetype kEndRecord = 22;
constexpr qsizetype kDirectoryEntry = 46;
constexpr qsizetype kLocalHeader = 30;

} // namespace

ZipEnd zipEnd(const QByteArray &zip) {
  static const QByteArray mark = QByteArrayLiteral("PK\x05\x06");
  ZipEnd end;
  // The record and its comment (at most 65535 bytes) close the package.
  const qsizetype earliest = std::max<qsizetype>(0, zip.size() - kEndRecord - 0xFFFF);
  qsizetype lastWhole = -1;
  // Searches backwards from the last place a whole record fits. A match at 0 ends the loop,
  // because lastIndexOf would take a start of -1 as the last byte.
  for (qsizetype at = zip.lastIndexOf(mark, zip.size() - kEndRecord); at >= earliest;
       at = at > 0 ? zip.lastIndexOf(mark, at - 1) : -1) {
    if (lastWhole < 0)
      lastWhole = at;
    // With 150 bytes, a mark at 100 is accepted when its comment length is 28: 100 + 22 + 28 =
    // 150.
    if (at + kEndRecord + qsizetype(le16(zip, at + 20)) == zip.size()) {
      end.at = at;
      break;
    }
  }
  if (end.at < 0)
    end.at = lastWhole;
  if (end.at < 0)
    return end;
  end.entries = le16(zip, end.at + 10);
  end.size = le32(zip, end.at + 12);
  end.offset = le32(zip, end.at + 16);
  return end;
}

bool zipDirectoryFits(const QByteArray &zip, const ZipEnd &end) {
  // Added in 64 bits, since the sum of two 32-bit fields could wrap and pass the test.
  return end.at >= 0 && qint64(end.offset) + qint64(end.size) <= qint64(end.at) &&
         zip.mid(end.offset, 4) == QByteArrayLiteral("PK\x01\x02");
}

std::vector<ZipEntry> zipDirectory(const QByteArray &zip, bool *damaged) {
  std::vector<ZipEntry> entries;
  if (damaged)
    *damaged = false;
  const ZipEnd end = zipEnd(zip);
  if (end.at < 0)
    return entries;
  // The directory lies in front of its end record; an entry that would run
  // into the record is none.
  const qsizetype limit = end.at;
  qsizetype at = end.offset;
  quint32 n = end.entries;
  for (; n > 0; --n) {
    if (at + kDirectoryEntry > limit || zip.mid(at, 4) != QByteArrayLiteral("PK\x01\x02"))
      break;
    const quint32 nameLength = le16(zip, at + 28);
    // Name, extra field and comment follow the fixed 46 bytes, so an entry with an 8-byte name and
    // neither of the others takes 54.
    const qsizetype next = at + kDirectoryEntry + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
    if (next > limit)
      break;
    entries.push_back({zip.mid(at + kDirectoryEntry, nameLength), le16(zip, at + 10), le32(zip, at + 20),
                       le32(zip, at + 24), le32(zip, at + 42)});
    at = next;
  }
  // A count left above 0 means the walk stopped early; the entries read before that are still
  // returned.
  if (damaged)
    *damaged = n > 0 || !zipDirectoryFits(zip, end);
  return entries;
}

Unpacked unpackMember(const QByteArray &zip, const ZipEntry &e) {
  Unpacked out;
  // Tested before anything is allocated, so the size a directory claims cannot ask for more than
  // 64 MB.
  if (e.size > 64u * 1024 * 1024 || (e.method != 0 && e.method != 8))
    return out;
  out.status = Unpacked::Damaged;
  const qsizetype local = qsizetype(e.local);
  if (local + kLocalHeader > zip.size() || zip.mid(local, 4) != QByteArrayLiteral("PK\x03\x04"))
    return out;
  // The lengths come from the local header, whose extra field can differ in length from the
  // directory's.
  const qsizetype data = local + kLocalHeader + le16(zip, local + 26) + le16(zip, local + 28);
  if (data + qsizetype(e.packed) > zip.size())
    return out;
  if (e.method == 0) {
    if (e.packed != e.size)
      return out;
    out.bytes = zip.mid(data, e.packed);
    out.status = Unpacked::Whole;
    return out;
  }
  // One byte more than the directory gives, to tell a member that unpacks
  // to more than that.
  QByteArray bytes(qsizetype(e.size) + 1, '\0');
  z_stream z{};
  // Negative window bits select raw deflate, as zip members carry no zlib header.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
    out.status = Unpacked::NotRead;
    return out;
  }
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
  z.avail_in = e.packed;
  z.next_out = reinterpret_cast<Bytef *>(bytes.data());
  z.avail_out = e.size + 1;
  const int r = inflate(&z, Z_FINISH);
  const qsizetype made = qsizetype(z.total_out);
  inflateEnd(&z);
  // For a size of 100 the buffer holds 101: a member of 101 bytes fails on the count, a longer one
  // never reaches the stream's end.
  if (r != Z_STREAM_END || made != qsizetype(e.size))
    return out;
  bytes.truncate(made);
  out.bytes = bytes;
  out.status = Unpacked::Whole;
  return out;
}

// Drops the status, so a member of no bytes looks the same as one that failed.
QByteArray unpack(const QByteArray &zip, const ZipEntry &e) { return unpackMember(zip, e).bytes; }

QByteArray zipMember(const QByteArray &zip, const QByteArray &name) {
  // Of several members with the same name the first decides, even if it cannot be unpacked.
  for (const ZipEntry &e : zipDirectory(zip))
    if (e.name == name)
      return unpack(zip, e);
  return {};
}

qsizetype rtfGroupEnd(const QByteArray &bytes) {
  // A length of binary data is a signed 32-bit number: ten digits at most.
  constexpr int kMostDigits = 10;
  qint64 depth = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      if (--depth == 0)
        return i;
    } else if (c == '\\' && i + 1 < bytes.size()) {
      // A letter after "bin" makes it a longer control word, which has no binary data to skip.
      if (bytes.mid(i + 1, 3) != "bin" || (i + 4 < bytes.size() && std::isalpha(uchar(bytes[i + 4])))) {
        ++i; // an escaped character, or the first letter of a control word
        continue;
      }
      qsizetype j = i + 4;
      qint64 n = 0;
      int digits = 0;
      while (j < bytes.size() && std::isdigit(uchar(bytes[j]))) {
        if (++digits > kMostDigits)
          return -1;
        n = n * 10 + (bytes[j++] - '0');
      }
      if (j < bytes.size() && bytes[j] == ' ')
        ++j;
      // The loop's own increment makes up for the -1. In "\bin3 abc}" from 0, j is 6, i becomes 8,
      // and the scan resumes at the brace at 9.
      i = j + n - 1; // data that runs past the end ends the loop: the group stays open
    }
  }
  return -1;
}

} // namespace word::detail
