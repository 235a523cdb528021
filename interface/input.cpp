#include "interface/input.h"

#include <cstdio>
#include <cstring>

#include "interface/messages.h"
#include "interface/startup.h"
#include "interface/tokens.h"
#include "platform/clock.h"
#include "platform/stdin.h"

char pending_input[PENDING_INPUT_SIZE];
int32_t tool_work_countdown = TOOL_WORK_PER_CLOCK_READING;

namespace {

char input_chunk[INPUT_CHUNK_SIZE];
int input_closed = 0;
// Set while the bytes read belong to a line too long for the buffer.
int dropping_line = 0;

// Tool runs under way (they nest), the clock of the last check, and where
// the pending text that no check has looked at begins. No line is taken
// during a run, so the text before that point stays put.
int tool_runs = 0;
int64_t last_tool_check;
int tool_scan_from;
// The prompt's keyword for quitting: "q", "quit" and "Quit" select it.
constexpr char QUIT_KEYWORD[] = "q";
char tool_line[PENDING_INPUT_SIZE];

// The length is measured, not remembered, so that a consumer that cuts
// pending_input itself cannot leave it stale.
int PendingLength() { return int(std::strlen(pending_input)); }

void AppendChunk(const char* bytes, int count) {
  int pending_length = PendingLength();
  int start = 0;
  if (dropping_line) {
    const void* end_of_line = std::memchr(bytes, '\n', size_t(count));
    if (!end_of_line) return;
    start = int(static_cast<const char*>(end_of_line) - bytes) + 1;
    dropping_line = 0;
  }
  for (int i = start; i < count; i++) {
    // A NUL would end the buffered text early and hide what follows it.
    if (bytes[i] == '\0') continue;
    // Any white space may separate tokens: a tab is stored as a blank, so
    // that every reader of the input (lines, the peek during a search, the
    // edit mode's characters) sees one kind of separator.
    pending_input[pending_length++] = bytes[i] == '\t' ? ' ' : bytes[i];
  }
  pending_input[pending_length] = '\0';
}

// The buffer holds one line, without its line end, too long to hand out:
// cutting it would run a different command (a shorter move list, say), so
// none of it runs, and the front end is told.
void RefuseBufferedLine() {
  constexpr int SHOWN = 40;
  PrintMessage("Line too long (over %d characters), ignored: %.*s...\n", MAX_INPUT_LINE, SHOWN, pending_input);
  std::memset(pending_input, 0, size_t(PendingLength()));
  tool_scan_from = 0;
}

// Nothing more can come: text after the last line end is one more line, as
// if its '\n' had arrived (a script's printf often leaves the last one
// out). 1 when that made a line. The end is found by a read, which only
// reads into free room, or by the availability test with no complete line
// buffered: the line end fits unless the buffer is one line longer than any
// line may be, and that is refused as any other. Part of a refused overlong
// line stays dropped.
int CloseInput() {
  input_closed = 1;
  const int pending_length = PendingLength();
  if (dropping_line || pending_length == 0 || pending_input[pending_length - 1] == '\n') return 0;
  if (pending_length > MAX_INPUT_LINE) {
    RefuseBufferedLine();
    return 0;
  }
  pending_input[pending_length] = '\n';
  pending_input[pending_length + 1] = '\0';
  return 1;
}

// A front end that has gone reads nothing more: whatever the engine could
// say would reach nobody, and a search left running would hold a processor
// for as long as its limit allows. The engine ends as "quit" ends it, its
// files closed whole. Tested wherever the engine waits for input or polls
// it, so a search, a wait for "stop" and the prompt all see it.
void EndIfOutputLost() {
  if (StdoutLost()) ExitProgram(0);
}

// A "quit" among the lines that came during a tool run ends the engine now.
// Text that was waiting when the run began keeps its turn, the end of a
// line begun then too: a script's "perft 6", "quit" prints the count first.
void EndIfQuitCame() {
  if (tool_scan_from > PendingLength()) tool_scan_from = 0;
  for (;;) {
    const char* end = std::strchr(pending_input + tool_scan_from, '\n');
    if (!end) return;
    const bool line_start = tool_scan_from == 0 || pending_input[tool_scan_from - 1] == '\n';
    const int length = int(end - pending_input) - tool_scan_from;
    if (line_start) {
      std::memcpy(tool_line, pending_input + tool_scan_from, size_t(length));
      tool_line[length] = '\0';
      if (MatchKeyword(QUIT_KEYWORD, tool_line)) ExitProgram(0);
    }
    tool_scan_from += length + 1;
  }
}

}  // namespace

void WaitForInputToArrive() {
  WaitForStdin();
  EndIfOutputLost();
}

int ReadInputChunk() {
  if (input_closed) return 0;
  int pending_length = PendingLength();
  if (pending_length == PENDING_INPUT_SIZE - 1) {
    if (std::memchr(pending_input, '\n', size_t(pending_length))) return 1;
    // Full without a line end: the line cannot be handed out.
    RefuseBufferedLine();
    pending_length = 0;
    dropping_line = 1;
  }
  int room = PENDING_INPUT_SIZE - 1 - pending_length;
  if (room > INPUT_CHUNK_SIZE) room = INPUT_CHUNK_SIZE;
  WaitForInputToArrive();
  const int count = ReadStdin(input_chunk, room);
  if (count <= 0) {
    // The last line, if the end of input cut it, counts as read now.
    return CloseInput();
  }
  AppendChunk(input_chunk, count);
  return 1;
}

int InputAvailable() {
  if (tool_runs) {
    CheckDuringToolRun();
    return 0;
  }
  EndIfOutputLost();
  if (std::strchr(pending_input, '\n')) return 1;
  if (input_closed) return 1;
  const int state = StdinReadable();
  // Nothing is left and nothing can come: the waiting loops may end now.
  if (state == STDIN_ENDED) CloseInput();
  return state != STDIN_EMPTY;
}

int TakePendingLine(char* line, int size) {
  char* end = std::strchr(pending_input, '\n');
  if (!end) return 0;
  const int length = int(end - pending_input);
  if (size > 0) {
    const int kept = length < size - 1 ? length : size - 1;
    std::memcpy(line, pending_input, size_t(kept));
    line[kept] = '\0';
    char* carriage_return = static_cast<char*>(std::memchr(line, '\r', size_t(kept)));
    if (carriage_return) *carriage_return = ' ';
  }
  const int rest = int(std::strlen(end + 1));
  std::memmove(pending_input, end + 1, size_t(rest) + 1);
  // Keep the bytes behind the NUL zero: stale line ends must not be found.
  std::memset(pending_input + rest + 1, 0, size_t(length) + 1);
  return 1;
}

void ReturnPendingLine(const char* line) {
  const int length = int(std::strlen(line));
  const int rest = PendingLength();
  // Nothing is read between taking a line and returning it: it fits back.
  if (rest + length + 1 > MAX_INPUT_LINE + 1) return;
  std::memmove(pending_input + length + 1, pending_input, size_t(rest) + 1);
  std::memcpy(pending_input, line, size_t(length));
  pending_input[length] = '\n';
}

int ReadInputLine(char* line, int size) {
  if (size > 0) line[0] = '\0';
  while (!TakePendingLine(line, size)) {
    if (!ReadInputChunk()) return -1;
  }
  return 1;
}

int ReadInputChar() {
  while (pending_input[0] == '\0') {
    if (!ReadInputChunk()) return -1;
  }
  const int c = uint8_t(pending_input[0]);
  const int rest = int(std::strlen(pending_input + 1));
  std::memmove(pending_input, pending_input + 1, size_t(rest) + 1);
  pending_input[rest + 1] = '\0';
  return c;
}

int InputClosed() { return input_closed; }

void ResetInput() {
  std::memset(pending_input, 0, sizeof pending_input);
  input_closed = 0;
  dropping_line = 0;
  tool_scan_from = 0;
}

void BeginToolRun() {
  if (tool_runs++ > 0) return;
  last_tool_check = ClockMilliseconds();
  tool_work_countdown = TOOL_WORK_PER_CLOCK_READING;
  tool_scan_from = PendingLength();
}

void EndToolRun() {
  if (tool_runs > 0) tool_runs--;
}

void CheckDuringToolRun() {
  tool_work_countdown = TOOL_WORK_PER_CLOCK_READING;
  if (!tool_runs) return;
  const int64_t now = ClockMilliseconds();
  if (now - last_tool_check < TOOL_CHECK_INTERVAL_MS) return;
  last_tool_check = now;
  EndIfOutputLost();
  // What has come is read without waiting, a buffer's worth at a time; the
  // end of the input ends no run (the input loop quits after it).
  if (!input_closed && StdinReadable() != STDIN_EMPTY) ReadInputChunk();
  EndIfQuitCame();
}
