#include "interface/epd.h"

#include <cstdio>
#include <cstring>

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

// What a line's position is read from: a FEN takes about 90 bytes, an EPD
// line's operations after it are no part of the position. The rest of a
// longer line is read in pieces of this size and never held whole, so that
// a line of any length, longer than memory too, costs no more than this.
constexpr size_t EPD_POSITION_ROOM = 4096;

// The fields a FEN needs before its optional counters: placement, side to
// move, castling and en passant.
constexpr int FEN_NEEDED_FIELDS = 4;

// 1 when the first piece of a line that goes on does not hold the needed
// fields whole: the position, if any, lies past the room.
int PositionCutOff(const char* piece, size_t length) {
  int whole_fields = 0;
  bool in_field = false;
  for (size_t i = 0; i < length; i++) {
    const bool blank = piece[i] == ' ' || piece[i] == '\t';
    if (in_field && blank) whole_fields++;
    in_field = !blank;
  }
  return whole_fields < FEN_NEEDED_FIELDS;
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
    PrintMessage("Error opening \"%s\"!%s\n", EPD_OUTPUT_FILE, RefusedLinkNote().c_str());
    std::fclose(input);
    return;
  }
  // Unbuffered, so that a write that fails (a full disk, the file-size
  // limit) leaves nothing in a buffer: the line it cut short is cut back
  // off, and out.epd ends with the last whole line.
  std::setvbuf(output, nullptr, _IONBF, 0);
  int64_t whole_lines_length = 0;
  // A line of any length is one line, and so is a last line without its
  // line end, as Windows editors leave it; a NUL byte is a byte of its line.
  char line[EPD_POSITION_ROOM + 1];
  int count = 0;
  bool written = true;
  BeginToolRun();
  for (;;) {
    TextLineEnd end;
    const size_t length = ReadLinePiece(input, line, EPD_POSITION_ROOM, &end);
    if (length == 0 && end == LINE_END_OF_TEXT) break;
    line[length] = '\0';
    ToolWorkDone();
    const FenError error = LoadFen(line);
    if (error == FEN_OK) {
      root_side = int(thread_board.SideToMove);
      int32_t score = NO_SCORE;
      EvaluatePosition(&score, MATE_SCORE);
      std::printf("%d\n", score);
    } else if (end == LINE_GOES_ON && PositionCutOff(line, length)) {
      // The position is read from the line's first bytes only: one that
      // begins further on (behind blanks) is no position there, and the
      // user learns why.
      PrintMessage("Illegal position: %s (a line's position is read from its first %zu bytes)\n", FenErrorText(error),
                   EPD_POSITION_ROOM);
    } else {
      // The previous position's score would pass for this line's.
      PrintMessage("Illegal position: %s\n", FenErrorText(error));
    }
    count++;
    // Every tenth line goes to out.epd as it was read, its line end too; a
    // full disk is told once, when it is met, and the scores go on.
    const bool copy = count % EPD_OUTPUT_EVERY == 0 && written;
    int64_t copied = 0;
    const auto write = [&](const char* bytes, size_t size) {
      if (copy && written && std::fwrite(bytes, 1, size, output) != size) written = false;
      copied += int64_t(size);
    };
    write(line, length);
    // The rest of a longer line, piece by piece in the same room.
    while (end == LINE_GOES_ON) {
      const size_t rest = ReadLinePiece(input, line, EPD_POSITION_ROOM, &end);
      write(line, rest);
      ToolWorkDone();
    }
    const char* line_end = LineEndText(end);
    write(line_end, std::strlen(line_end));
    if (copy && written) whole_lines_length += copied;
    if (copy && !written) {
      CutFile(output, whole_lines_length);
      ReportWriteFailure();
    }
  }
  EndToolRun();
  std::fflush(stdout);
  if (std::fclose(output) != 0 && written) ReportWriteFailure();
  std::fclose(input);
}
