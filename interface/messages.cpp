#include "interface/messages.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "interface/options.h"

namespace {

// A UCI front end shows the text after it and parses none of it.
constexpr char UCI_MESSAGE_PREFIX[] = "info string ";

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
  std::vector<char> text(length > 0 ? size_t(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  if (uci_mode)
    PrintUciLines(text.data());
  else
    std::fputs(text.data(), stdout);
  std::fflush(stdout);
}
