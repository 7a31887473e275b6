// What the layer's messages say about the files and texts they name.
#include "tests/platform/word/WordTestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace wordtest;

// A text a message quotes stays on one readable line: control characters are
// named, never put raw inside the quotes.
TEST(WordMessages, AQuotedTextShowsItsControlCharactersByName) {
  const struct {
    QString text;
    const char *shown;
  } cases[] = {
      {QStringLiteral("Topic 1"), "\"Topic 1\""},
      {QStringLiteral("\r\n"), "a paragraph break"},
      {QStringLiteral("\n"), "a paragraph break"},
      {QStringLiteral("\r"), "a paragraph break"},
      {QStringLiteral("Topic 1\r\nTopic 2"), "\"Topic 1\", a paragraph break, \"Topic 2\""},
      {QStringLiteral("\r\n\r\n"), "a paragraph break, a paragraph break"},
      {QStringLiteral("a\tb"), "\"a\", a tab, \"b\""},
      {QString(QChar(0x2028)) + QStringLiteral("x"), "a line break, \"x\""},
      {QStringLiteral("bell\a"), "\"bell\", the character U+0007"},
      {QString(), "an empty text"},
      {QStringLiteral("Kaffeeröster « O'Brien »"), "\"Kaffeeröster « O'Brien »\""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(word::quoted(c.text), QString::fromUtf8(c.shown));
}

// A document file that is there but is no file says what it is; asking the
// office to read a named pipe or a device would hold it for ever.
TEST(WordMessages, AFileThatIsNoFileSaysWhatItIs) {
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("template.dot"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
  const QString socketPath = dir.filePath(QStringLiteral("socket.doc"));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, QFile::encodeName(socketPath).constData(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
  const QString file = dir.filePath(QStringLiteral("topic.doc"));
  writeFile(file, "text");
  ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.doc")), dir.filePath(QStringLiteral("link.doc"))));

  const struct {
    QString path;
    const char *why;
  } cases[] = {
      {file, ""},
      {fifo, "is a named pipe (FIFO), not a file"},
      {socketPath, "is a socket, not a file"},
      {QStringLiteral("/dev/null"), "is a device, not a file"},
      {dir.path(), "is a folder, not a file"},
      {dir.filePath(QStringLiteral("missing.doc")), "does not exist"},
      {dir.filePath(QStringLiteral("link.doc")), "does not exist"},
      {file + QStringLiteral("/below"), "does not exist"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(word::unreadableReason(c.path), QString::fromUtf8(c.why)) << c.path.toStdString();
  ::close(fd);
}
