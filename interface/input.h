// interface/input.h: the command input. Every line from standard input
// passes through the one pending buffer; the input loop, the in-search poll
// and the line reader all take lines from it the same way, so a line is
// handled once, by whichever takes it first. A console tool's check only
// reads into it, looking for "quit".
#pragma once

#include <cstdint>

#include "board/board.h"

// The longest line that is handed out, without its '\n': a front end sends
// the whole game in one "position fen <FEN> moves ..." line, so it holds
// every ply the game history can take, five characters and a blank each,
// behind room for the command and the longest FEN. A longer line is refused
// whole, up to and including its '\n', with a message.
constexpr int MAX_INPUT_LINE = 6 * MAX_GAME_PLIES + 256;
// That line, its '\n' and the NUL.
constexpr int PENDING_INPUT_SIZE = MAX_INPUT_LINE + 2;
// At most one read's worth is appended at a time.
constexpr int INPUT_CHUNK_SIZE = 4096;

// Read but not yet taken: complete lines, then perhaps the start of one.
// NUL-terminated; the bytes behind the NUL are always zero. NUL bytes read
// are dropped and tabs are stored as blanks.
extern char pending_input[PENDING_INPUT_SIZE];

// Appends one read of standard input to pending_input: 1 when input was
// read (even if it all belonged to a refused overlong line) or when the
// buffer is full of complete lines and nothing was read, 0 at the end of
// input. A read error counts as the end of input. At the end, text after
// the last line end becomes a line of its own (1 is returned for it once),
// in every dialect and during a search alike.
int ReadInputChunk();
// Non-zero when a complete line is buffered or standard input can be read
// without blocking (the end of input counts as readable). Never blocks.
// Like every wait for input, it ends the engine when standard output has
// lost its reader. During a tool run it makes the tool's check and gives 0:
// a tool's searches take no commands.
int InputAvailable();
// Sleeps until standard input can be read or has ended, using no processor
// meanwhile.
void WaitForInputToArrive();
// Moves the first complete line into line (at most size - 1 characters are
// kept; the whole line is consumed): the '\n' is dropped and the first '\r'
// becomes a blank. 1 when a line was taken, 0 when none is buffered.
int TakePendingLine(char* line, int size);
// Puts a line that TakePendingLine took back in front of the pending input,
// to be taken again, in its order among the lines after it.
void ReturnPendingLine(const char* line);
// Waits for the next complete line and takes it: 1, or -1 when the input
// ends first (line is then empty).
int ReadInputLine(char* line, int size);
// Takes the next single character of the input (the edit mode reads
// characters, not lines), waiting for input when none is buffered: the
// character, or -1 when the input ends first.
int ReadInputChar();
// Handles the buffered complete lines during a search.
void PollInputDuringSearch();
// Answers the xboard "ping" lines that the poll held during the engine's
// own search; the game driver calls it once the search's move (or result,
// or "resign") is out, and whenever it leaves.
void AnswerHeldPings();
// Non-zero once standard input has reached its end: nothing more can arrive.
int InputClosed();
// Forgets the buffered text and the end of input, for a new input source.
void ResetInput();

// A console tool (perft, the PGN scan and the tuner, the EPD evaluation)
// takes no commands while it runs: the lines that come meanwhile wait for
// its end and are then read in their order, and so does every line that
// was waiting when it began. Two things cannot wait: a lost output and a
// "quit" that comes during the run (a line the prompt takes for "quit")
// end the engine at once. A run lasts from BeginToolRun to its EndToolRun;
// runs may nest (the tuner's scans).
void BeginToolRun();
void EndToolRun();
// The tool's check: at most every TOOL_CHECK_INTERVAL_MS of the clock it
// reads what has come and looks at the output. Called between units of a
// tool's work that take a while (a search); it reads the clock each time.
constexpr int64_t TOOL_CHECK_INTERVAL_MS = 100;
void CheckDuringToolRun();
// For the small units (a perft level that makes its moves, a PGN move or
// game, an EPD line): counts them and reads the clock once in
// TOOL_WORK_PER_CLOCK_READING.
constexpr int32_t TOOL_WORK_PER_CLOCK_READING = 1024;
extern int32_t tool_work_countdown;
inline void ToolWorkDone() {
  if (--tool_work_countdown < 0) CheckDuringToolRun();
}
