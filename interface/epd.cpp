#include "interface/epd.h"

#include <cstdio>
#include <string>

#include "board/board.h"
#include "board/notation.h"
#include "eval/evaluate.h"
#include "interface/input.h"
#include "interface/messages.h"
#include "platform/files.h"
#include "platform/text_files.h"
#include "search/root.h"

namespace {

constexpr const char* EPD_OUTPUT_FILE = "out.epd";
constexpr int EPD_OUTPUT_EVERY = 10;

void ReportWriteFailure() { PrintMessage("Error writing \"%s\"!\n", EPD_OUTPUT_FILE); }

// Ends the text of a file as DOS wrote it, and as Windows reads text files.
constexpr int DOS_END_OF_TEXT = 0x1A;

// The next line, its line end included when it has one; false at the end
// of the text.
bool ReadTextLine(FILE* file, std::string* line) {
  line->clear();
  for (int c; (c = std::getc(file)) != EOF;) {
    if (c == DOS_END_OF_TEXT) {
      std::fseek(file, 0, SEEK_END);
      break;
    }
    *line += char(c);
    if (c == '\n') break;
  }
  return !line->empty();
}

}  // namespace

void EvaluateEpdFile(const char* name) {
  // Only a regular file: a FIFO would wait for a writer, a device would
  // never end, and the engine's own input is no list of positions.
  FILE* input = OpenRegularFile(name, "r");
  if (!input) {
    PrintMessage("Error opening \"%s\"!\n", name);
    return;
  }
  // The output replaces its file before the first line is read: given the
  // output itself, under whatever name, the positions would be lost.
  if (IsSameFile(input, EPD_OUTPUT_FILE)) {
    PrintMessage("Refused: \"%s\" is the output file %s; it is left whole\n", name, EPD_OUTPUT_FILE);
    std::fclose(input);
    return;
  }
  // Positions in UTF-16 would each be refused; out.epd stays as it was.
  if (!SkipByteOrderMark(input)) {
    PrintMessage("Error reading \"%s\": %s\n", name, UTF16_TEXT_REASON);
    std::fclose(input);
    return;
  }
  FILE* output = OpenOutputFile(EPD_OUTPUT_FILE, false);
  if (!output) {
    PrintMessage("Error opening \"%s\"!\n", EPD_OUTPUT_FILE);
    std::fclose(input);
    return;
  }
  // A line of any length is one line, and so is a last line without its
  // line end, as Windows editors leave it.
  std::string line;
  int count = 0;
  bool written = true;
  BeginToolRun();
  while (ReadTextLine(input, &line)) {
    ToolWorkDone();
    const FenError error = LoadFen(line.c_str());
    if (error == FEN_OK) {
      root_side = int(thread_board.SideToMove);
      int32_t score = NO_SCORE;
      EvaluatePosition(&score, MATE_SCORE);
      std::printf("%d\n", score);
    } else {
      // The previous position's score would pass for this line's.
      PrintMessage("Illegal position: %s\n", FenErrorText(error));
    }
    count++;
    // A full disk is told once, when it is met; the scores go on.
    if (count % EPD_OUTPUT_EVERY == 0 && written && std::fputs(line.c_str(), output) < 0) {
      written = false;
      ReportWriteFailure();
    }
  }
  EndToolRun();
  std::fflush(stdout);
  if (std::fclose(output) != 0 && written) ReportWriteFailure();
  std::fclose(input);
}
