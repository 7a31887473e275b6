// Compound files and zip packages, read from their bytes.
#include "platform/word/Containers.h"

#include <zlib.h>

namespace word::detail {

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
  const int shift = int(le16(bytes, 0x1E));
  return shift == 9 || shift == 12 ? shift : 0;
}

ZipEnd zipEnd(const QByteArray &zip) {
  ZipEnd end;
  const qsizetype at = zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
  if (at < 0 || at + 22 > zip.size())
    return end;
  end.at = at;
  end.entries = le16(zip, at + 10);
  end.size = le32(zip, at + 12);
  end.offset = le32(zip, at + 16);
  return end;
}

std::vector<ZipEntry> zipDirectory(const QByteArray &zip) {
  std::vector<ZipEntry> entries;
  const ZipEnd end = zipEnd(zip);
  if (end.at < 0)
    return entries;
  qsizetype at = end.offset;
  for (quint32 n = end.entries; n > 0 && at + 46 <= zip.size() && zip.mid(at, 4) == "PK\x01\x02"; --n) {
    const quint32 nameLength = le16(zip, at + 28);
    entries.push_back({zip.mid(at + 46, nameLength), le16(zip, at + 10), le32(zip, at + 20), le32(zip, at + 24),
                       le32(zip, at + 42)});
    at += 46 + nameLength + le16(zip, at + 30) + le16(zip, at + 32);
  }
  return entries;
}

QByteArray unpack(const QByteArray &zip, const ZipEntry &e) {
  if (qsizetype(e.local) + 30 > zip.size() || e.size > 64u * 1024 * 1024)
    return {};
  const qsizetype data = qsizetype(e.local) + 30 + le16(zip, e.local + 26) + le16(zip, e.local + 28);
  if (data + qsizetype(e.packed) > zip.size())
    return {};
  if (e.method == 0)
    return zip.mid(data, e.packed);
  if (e.method != 8)
    return {};
  QByteArray out(qsizetype(e.size), '\0');
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
    return {};
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
  z.avail_in = e.packed;
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = e.size;
  const int r = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  return r == Z_STREAM_END ? out : QByteArray();
}

QByteArray zipMember(const QByteArray &zip, const QByteArray &name) {
  for (const ZipEntry &e : zipDirectory(zip))
    if (e.name == name)
      return unpack(zip, e);
  return {};
}

} // namespace word::detail
