#include "platform/text_files.h"

#include <cstring>

namespace {

constexpr char UTF8_MARK[] = "\xEF\xBB\xBF";
constexpr size_t UTF8_MARK_SIZE = sizeof UTF8_MARK - 1;
// Little-endian (Windows' own) and big-endian.
constexpr char UTF16_MARKS[][3] = {"\xFF\xFE", "\xFE\xFF"};
constexpr size_t UTF16_MARK_SIZE = 2;

}  // namespace

int ByteOrderMarkLength(const char* bytes, size_t size) {
  for (const char* mark : UTF16_MARKS)
    if (size >= UTF16_MARK_SIZE && std::memcmp(bytes, mark, UTF16_MARK_SIZE) == 0) return TEXT_IS_UTF16;
  if (size >= UTF8_MARK_SIZE && std::memcmp(bytes, UTF8_MARK, UTF8_MARK_SIZE) == 0) return int(UTF8_MARK_SIZE);
  return 0;
}

bool SkipByteOrderMark(FILE* file) {
  char start[UTF8_MARK_SIZE];
  const size_t size = std::fread(start, 1, sizeof start, file);
  const int length = ByteOrderMarkLength(start, size);
  if (length == TEXT_IS_UTF16) return false;
  // The engine reads only regular files by name: they can seek.
  std::fseek(file, length, SEEK_SET);
  return true;
}
