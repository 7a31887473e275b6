#pragma once
// The two containers word-processor files come in, read from their bytes:
// the compound file (Word 97 and earlier) and the zip package (Word 2007,
// OpenDocument). Every field read is bounds-checked: one that lies past the
// end of the bytes reads as 0.
#include <QByteArray>
#include <QtGlobal>
#include <vector>

namespace word::detail {

// Little-endian fields.
quint32 le16(const QByteArray &bytes, qsizetype at);
quint32 le32(const QByteArray &bytes, qsizetype at);

// Whether the bytes begin as a compound file.
bool isCompoundFile(const QByteArray &bytes);
// The sector size of a compound file as the power of two its header gives
// (9 or 12), or 0 when the header gives neither.
int compoundSectorShift(const QByteArray &bytes);

// The last end record of a zip package's directory: where it is, and the
// size and offset of the directory it closes. `at` is -1 when there is none
// or it is cut short.
struct ZipEnd {
  qsizetype at = -1;
  quint32 entries = 0, size = 0, offset = 0;
};
ZipEnd zipEnd(const QByteArray &zip);

// One member of a zip package, as its directory describes it.
struct ZipEntry {
  QByteArray name;
  quint32 method = 0, packed = 0, size = 0, local = 0;
};
// The members of a zip package in the order of its directory.
std::vector<ZipEntry> zipDirectory(const QByteArray &zip);
// A member's bytes, empty when they cannot be read. Never more than the size
// the directory gives, and nothing for a member of over 64 MB.
QByteArray unpack(const QByteArray &zip, const ZipEntry &entry);
// The member `name` of a zip package, unpacked; empty when there is none or
// it cannot be read.
QByteArray zipMember(const QByteArray &zip, const QByteArray &name);

} // namespace word::detail
