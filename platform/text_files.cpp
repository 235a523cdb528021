#include "platform/text_files.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char UTF8_MARK[] = "\xEF\xBB\xBF";
constexpr size_t UTF8_MARK_SIZE = sizeof UTF8_MARK - 1;
// Little-endian (Windows' own) and big-endian.
constexpr char UTF16_MARKS[][3] = {"\xFF\xFE", "\xFE\xFF"};
constexpr size_t UTF16_MARK_SIZE = 2;
// Fewer characters tell too little: "5", NUL, "5", NUL may be two values.
constexpr size_t UTF16_SAMPLE_CHARACTERS = 4;
constexpr int ASCII_LIMIT = 0x80;

// Ends the text of a file as DOS wrote it, and as Windows reads text files.
constexpr int DOS_END_OF_TEXT = 0x1A;

// Every two-byte character of the start is an ASCII byte beside a NUL, the
// NUL on the side given (1: second, little-endian; 0: first, big-endian).
bool IsAsciiInUtf16(const char* bytes, size_t size, int nul_side) {
  const size_t characters = size / 2;
  if (characters < UTF16_SAMPLE_CHARACTERS) return false;
  for (size_t i = 0; i < characters; i++) {
    const auto nul = uint8_t(bytes[2 * i + nul_side]), ascii = uint8_t(bytes[2 * i + 1 - nul_side]);
    if (nul != 0 || ascii == 0 || ascii >= ASCII_LIMIT) return false;
  }
  return true;
}

}  // namespace

int ByteOrderMarkLength(const char* bytes, size_t size) {
  for (const char* mark : UTF16_MARKS)
    if (size >= UTF16_MARK_SIZE && std::memcmp(bytes, mark, UTF16_MARK_SIZE) == 0) return TEXT_IS_UTF16;
  if (size >= UTF8_MARK_SIZE && std::memcmp(bytes, UTF8_MARK, UTF8_MARK_SIZE) == 0) return int(UTF8_MARK_SIZE);
  const size_t sample = size < TEXT_START_SIZE ? size : TEXT_START_SIZE;
  if (IsAsciiInUtf16(bytes, sample, 1) || IsAsciiInUtf16(bytes, sample, 0)) return TEXT_IS_UTF16;
  return 0;
}

bool SkipByteOrderMark(FILE* file) {
  char start[TEXT_START_SIZE];
  const size_t size = std::fread(start, 1, sizeof start, file);
  const int length = ByteOrderMarkLength(start, size);
  if (length == TEXT_IS_UTF16) return false;
  // The engine reads only regular files by name: they can seek.
  std::fseek(file, length, SEEK_SET);
  return true;
}

const char* LineEndText(TextLineEnd end) {
  switch (end) {
    case LINE_END_LF:
      return "\n";
    case LINE_END_CR_LF:
      return "\r\n";
    case LINE_END_CR:
      return "\r";
    default:
      return "";
  }
}

namespace {

// The line end that the byte just read begins, or LINE_GOES_ON for a byte
// of the line. A CR takes the LF after it.
TextLineEnd LineEndAt(FILE* file, int c) {
  switch (c) {
    case EOF:
      return LINE_END_OF_TEXT;
    case DOS_END_OF_TEXT:
      // Nothing after it is text.
      std::fseek(file, 0, SEEK_END);
      return LINE_END_OF_TEXT;
    case '\n':
      return LINE_END_LF;
    case '\r': {
      const int next = std::getc(file);
      if (next == '\n') return LINE_END_CR_LF;
      if (next != EOF) std::ungetc(next, file);
      return LINE_END_CR;
    }
    default:
      return LINE_GOES_ON;
  }
}

}  // namespace

size_t ReadLinePiece(FILE* file, char* piece, size_t room, TextLineEnd* end) {
  size_t length = 0;
  for (;;) {
    const int c = std::getc(file);
    // Every line end and the end of the file lie at or below CR: with
    // Ctrl-Z, that is all LineEndAt needs to see.
    if ((c <= '\r' || c == DOS_END_OF_TEXT) && (*end = LineEndAt(file, c)) != LINE_GOES_ON) return length;
    if (length == room) {
      // The line goes on with this byte.
      *end = LINE_GOES_ON;
      std::ungetc(c, file);
      return length;
    }
    piece[length++] = char(c);
  }
}
