// Writing a saved document to disk: the office hands the document's bytes
// to this program, which writes them into a new file beside the file they
// replace (platform/files), makes sure the new file is whole, and only then
// puts it in place.
#include "platform/word/WordPrivate.h"
#include "platform/word/Containers.h"

#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/io/XOutputStream.hpp>
#include <com/sun/star/io/XSeekable.hpp>
#include <com/sun/star/io/XTruncate.hpp>
#include <cppuhelper/implbase3.hxx>
#include <rtl/ref.hxx>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>


namespace word {

namespace {
std::mutex faultsMutex;
SaveFaults &faults() {
  static SaveFaults f;
  return f;
}
} // namespace

void setSaveFaults(const SaveFaults &f) {
  std::lock_guard<std::mutex> lock(faultsMutex);
  faults() = f;
}

namespace detail {

namespace {

// The office writes the document into this: every write is ours, so a
// write that fails (a full disk) is known with its cause, and nothing is
// left unwritten in the middle of the file.
class FileSink : public cppu::WeakImplHelper3<io::XOutputStream, io::XSeekable, io::XTruncate> {
public:
  FileSink(int fd, qint64 failPast, int failWith) : fd_(fd), failPast_(failPast), failWith_(failWith) {}
  int error() const { return error_; }

  void SAL_CALL writeBytes(const uno::Sequence<sal_Int8> &data) override {
    std::lock_guard<std::mutex> lock(m_);
    writeAll(reinterpret_cast<const char *>(data.getConstArray()), size_t(data.getLength()));
  }
  void SAL_CALL flush() override {}
  void SAL_CALL closeOutput() override {}

  void SAL_CALL seek(sal_Int64 position) override {
    std::lock_guard<std::mutex> lock(m_);
    if (position < 0)
      fail(EINVAL);
    const sal_Int64 length = lengthNow();
    if (position > length) {
      // Past the end: the gap is written as zeros, so that the file never
      // has a part that was not written.
      if (::lseek(fd_, 0, SEEK_END) < 0)
        fail(errno);
      const std::vector<char> zeros(size_t(std::min<sal_Int64>(position - length, 65536)), 0);
      for (sal_Int64 left = position - length; left > 0; left -= sal_Int64(zeros.size()))
        writeAll(zeros.data(), size_t(std::min<sal_Int64>(left, sal_Int64(zeros.size()))));
    }
    if (::lseek(fd_, position, SEEK_SET) < 0)
      fail(errno);
  }
  sal_Int64 SAL_CALL getPosition() override {
    std::lock_guard<std::mutex> lock(m_);
    const off_t at = ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0)
      fail(errno);
    return at;
  }
  sal_Int64 SAL_CALL getLength() override {
    std::lock_guard<std::mutex> lock(m_);
    return lengthNow();
  }
  void SAL_CALL truncate() override {
    std::lock_guard<std::mutex> lock(m_);
    if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) < 0)
      fail(errno);
  }

private:
  sal_Int64 lengthNow() {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
      fail(errno);
    return st.st_size;
  }
  void writeAll(const char *p, size_t left) {
    while (left > 0) {
      size_t chunk = left;
      if (failPast_ >= 0) {
        const off_t at = ::lseek(fd_, 0, SEEK_CUR);
        if (at + off_t(chunk) > failPast_) {
          if (at < failPast_)
            chunk = size_t(failPast_ - at);
          else
            fail(failWith_);
        }
      }
      const ssize_t n = ::write(fd_, p, chunk);
      if (n < 0) {
        if (errno == EINTR)
          continue;
        fail(errno);
      }
      p += n;
      left -= size_t(n);
    }
  }
  [[noreturn]] void fail(int error) {
    if (!error_)
      error_ = error;
    throw io::IOException(ou(QString::fromLocal8Bit(std::strerror(error))));
  }

  std::mutex m_;
  int fd_;
  qint64 failPast_;
  int failWith_;
  std::atomic<int> error_{0};
};

// Whether the bytes of a file form the kind of document its format says.
// Checked from the file's own structure, so that a file cut short or with
// parts of zeros where its structure lies is found.
QString formatProblem(const QByteArray &bytes, const rtl::OUString &filter) {
  const QString f = qs(filter);
  if (f.startsWith(QStringLiteral("MS Word 97"))) {
    // A compound file: its header, and every sector its allocation table
    // and its directory begin in lies inside the file and is not all zeros.
    if (!isCompoundFile(bytes) || bytes.size() < 512)
      return QStringLiteral("it is not a Word document");
    const int shift = compoundSectorShift(bytes);
    if (shift == 0)
      return QStringLiteral("its structure is damaged");
    const qint64 sector = qint64(1) << shift;
    const auto sectorIsWhole = [&](quint32 n) {
      const qint64 at = qint64(sector > 512 ? sector : 512) + qint64(n) * sector;
      if (n >= 0xFFFFFFFA || at + sector > bytes.size())
        return false;
      const QByteArray data = QByteArray::fromRawData(bytes.constData() + at, sector);
      return data.count('\0') != sector;
    };
    const quint32 fatSectors = le32(bytes, 44);
    if (fatSectors == 0)
      return QStringLiteral("its structure is damaged");
    for (quint32 i = 0; i < std::min<quint32>(fatSectors, 109); ++i)
      if (!sectorIsWhole(le32(bytes, 76 + 4 * i)))
        return QStringLiteral("parts of it were never written");
    if (!sectorIsWhole(le32(bytes, 48)))
      return QStringLiteral("parts of it were never written");
    return QString();
  }
  if (f.startsWith(QStringLiteral("MS Word 2007")) || f.startsWith(QStringLiteral("writer8"))) {
    // A zip archive: its end record closes the file and its directory lies
    // whole inside it.
    if (!bytes.startsWith("PK\x03\x04"))
      return QStringLiteral("it is not a zip archive");
    const ZipEnd end = zipEnd(bytes);
    if (end.at < 0)
      return QStringLiteral("it ends before its table of contents");
    if (!zipDirectoryFits(bytes, end))
      return QStringLiteral("its table of contents is damaged");
    return QString();
  }
  if (f == QLatin1String("Rich Text Format")) {
    // Its outermost group closes at its end: a file cut anywhere leaves a
    // group open.
    if (!bytes.startsWith("{\\rtf"))
      return QStringLiteral("it is not a whole RTF document");
    const qsizetype closedAt = rtfGroupEnd(bytes);
    if (closedAt < 0 || !bytes.mid(closedAt + 1).trimmed().replace('\0', "").isEmpty())
      return QStringLiteral("it is not a whole RTF document");
    return QString();
  }
  if (f.startsWith(QStringLiteral("OpenDocument Text Flat XML"))) {
    if (!bytes.trimmed().endsWith("</office:document>"))
      return QStringLiteral("it is not a whole flat ODF document");
    return QString();
  }
  return QString();
}

// Why the file open as `fd` is not whole: a part never written (a hole), or
// its structure not that of its format; empty when it is whole.
QString wholeness(int fd, const rtl::OUString &filter) {
  struct stat st {};
  if (::fstat(fd, &st) != 0)
    return QString::fromLocal8Bit(std::strerror(errno));
  if (st.st_size == 0)
    return QStringLiteral("the office wrote nothing");
  const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
  if (hole >= 0 ? hole < st.st_size : qint64(st.st_blocks) * 512 < st.st_size)
    return QStringLiteral("parts of it were never written");
  QByteArray bytes(st.st_size, Qt::Uninitialized);
  qint64 got = 0;
  while (got < st.st_size) {
    const ssize_t n = ::pread(fd, bytes.data() + got, size_t(st.st_size - got), got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return QStringLiteral("it cannot be read back");
    got += n;
  }
  return formatProblem(bytes, filter);
}

} // namespace

void writeDocumentFile(const Reference<frame::XModel> &model, const QString &path, const rtl::OUString &filter,
                       const std::function<void(const std::function<void()> &)> &storeCall) {
  SaveFaults f;
  {
    std::lock_guard<std::mutex> lock(faultsMutex);
    f = faults();
  }
  try {
    files::Replacement file(path);
    rtl::Reference<FileSink> sink(new FileSink(file.fd(), f.failPastBytes, f.error));
    const auto sinkFailed = [&] {
      if (const int error = sink->error())
        throw Error(files::causeOf(error, file.file()));
    };
    try {
      storeCall([&] {
        Reference<frame::XStorable> storable(model, uno::UNO_QUERY_THROW);
        storable->storeToURL("private:stream",
                             props({prop("FilterName", uno::Any(filter)),
                                    prop("OutputStream", uno::Any(Reference<io::XOutputStream>(sink.get())))}));
      });
    } catch (const Error &) {
      sinkFailed();
      throw;
    }
    sinkFailed();
    if (f.beforeReplacing)
      f.beforeReplacing(file.newFile());
    // Checked as it is on the disk: a full disk found only now (a file
    // system that allocates late) is named as such.
    file.commit([&](int fd) {
      if (const QString why = wholeness(fd, filter); !why.isEmpty()) {
        struct statvfs fs {};
        struct stat st {};
        const bool full = ::fstatvfs(fd, &fs) == 0 && ::fstat(fd, &st) == 0 &&
                          qint64(fs.f_bavail) * qint64(fs.f_frsize) < qint64(st.st_size);
        throw Error(full ? files::causeOf(ENOSPC, file.file())
                         : QStringLiteral("the file written is not whole: %1").arg(why));
      }
    });
  } catch (const files::Failure &failure) {
    throw Error(failure.cause());
  }
}

} // namespace detail
} // namespace word
