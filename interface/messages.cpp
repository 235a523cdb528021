#include "interface/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "interface/options.h"

namespace {

// A UCI front end shows the text after it and parses none of it.
constexpr char UCI_MESSAGE_PREFIX[] = "info string ";
// Most messages are one line.
constexpr size_t SHORT_MESSAGE_SIZE = 512;

void PrintUciLines(const char* text) {
  while (*text) {
    const size_t length = std::strcspn(text, "\n");
    if (length > 0) std::printf("%s%.*s\n", UCI_MESSAGE_PREFIX, int(length), text);
    text += length;
    if (*text == '\n') text++;
  }
}

}  // namespace

void PrintMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  // A message that fits takes no memory from the heap: the one of memory
  // that ran out must get out.
  char short_text[SHORT_MESSAGE_SIZE];
  std::vector<char> long_text;
  char* text = short_text;
  size_t size = sizeof short_text;
  if (length >= int(sizeof short_text)) {
    long_text.resize(size_t(length) + 1);
    text = long_text.data();
    size = long_text.size();
  }
  text[0] = '\0';
  if (length > 0) std::vsnprintf(text, size, format, args);
  va_end(args);
  if (uci_mode)
    PrintUciLines(text);
  else
    std::fputs(text, stdout);
  std::fflush(stdout);
}

void PrintAllocationError() { PrintMessage("An error occured while memory allocation!\n"); }
