#include "interface/modes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/tables.h"
#include "interface/commands.h"
#include "interface/input.h"
#include "interface/messages.h"
#include "interface/options.h"
#include "interface/poll.h"
#include "interface/startup.h"
#include "interface/tokens.h"
#include "platform/clock.h"
#include "search/output.h"
#include "search/search.h"
#include "search/tables.h"
#include "search/transposition.h"

namespace {

// The analysis runs until a command ends it: no clock ever does.
constexpr int32_t ANALYSIS_TIME = 9999999;
constexpr int32_t ANALYSIS_POLL_INTERVAL = 50000;
constexpr int ANALYSIS_DEPTH = 100;
// Transposition entries of the edited position's predecessors must look old.
constexpr int EDIT_SEARCH_ID_STEP = 3;

void PrintError() { PrintMessage("Error\n"); }

// Piece code of an edit letter, 0 for "x" (empty the square), -1 for none.
int EditPieceCode(int c) {
  switch (c) {
    case 'b':
      return BISHOP;
    case 'k':
      return KING;
    case 'n':
      return KNIGHT;
    case 'p':
      return PAWN;
    case 'q':
      return QUEEN;
    case 'r':
      return ROOK;
    case 'x':
      return 0;
    default:
      return -1;
  }
}

int Fold(int c) { return case_fold_table[uint8_t(c)]; }

// A line of the edit whose first word is "quit" or abbreviates it ("q",
// "Quit") ends the engine, as it does everywhere else. No piece token reads
// so: its letter is followed by a file, and "u" is none ("Qd1" is a queen).
// Only as much of the line is waited for as decides: a token cut off by the
// end of the input ends the edit, and an end of line added for it would
// make it a bad token.
int EditLineQuits() {
  constexpr char QUIT[] = "quit";
  constexpr size_t QUIT_LENGTH = sizeof QUIT - 1;
  for (;;) {
    const char* word = pending_input + std::strspn(pending_input, " ");
    const size_t length = std::strcspn(word, " \r\n");
    const bool whole = word[length] != '\0';
    char start[QUIT_LENGTH + 1] = {};
    std::memcpy(start, word, std::min(length, QUIT_LENGTH));
    if (length > 0 && !MatchKeyword(QUIT, start)) return 0;
    if (whole || length >= QUIT_LENGTH) return length > 0;
    if (!ReadInputChunk()) return length > 0;
  }
}

// The edit's next character; the line it begins is looked at first.
int edit_at_line_start;
int ReadEditChar() {
  if (edit_at_line_start && EditLineQuits()) ExitProgram(0);
  const int c = ReadInputChar();
  edit_at_line_start = c == '\n';
  return c;
}

// The move of a coordinate line typed between searches ("e2e4", "e7e8q"),
// or 0 when the line does not begin with one.
Move MoveOfLine(const char* line) {
  if (std::strlen(line) < 4) return 0;
  const int from_file = Fold(line[0]), to_file = Fold(line[2]);
  if (from_file < 'a' || from_file > 'h' || line[1] < '1' || line[1] > '8') return 0;
  if (to_file < 'a' || to_file > 'h' || line[3] < '1' || line[3] > '8') return 0;
  // A fifth character below 'a' is not a promotion letter.
  const int promotion = uint8_t(line[4]) < 'a' ? 0 : line[4];
  return BuildMoveFromSquares(from_file, line[1], to_file, line[3], promotion);
}

bool BeginsWith(const char* line, const char* word) { return std::strncmp(line, word, std::strlen(word)) == 0; }

void PrintIllegal(const char* text) { PrintMessage("Illegal move: %s\n", text); }

}  // namespace

FenError EditPosition() {
  // A working copy of the men: the board is set up from it at the end, so a
  // removed or replaced man leaves nothing behind in any board field, and a
  // position the engine cannot play from never reaches the board.
  PositionSetUp edited;
  for (int square = 0; square < 64; square++) {
    edited.piece[square] = int(thread_board.Square[square]);
    edited.colour[square] = (thread_board.Occupied[BLACK] >> square & 1) ? BLACK : WHITE;
  }
  int colour = WHITE;
  // The "edit" line has been taken whole.
  edit_at_line_start = 1;
  for (;;) {
    // The end of input ends the edit as "." does.
    const int raw = ReadEditChar();
    if (raw < 0) break;
    const int c = Fold(raw);
    if (c == '.') break;
    if (c == ' ' || c == '\r' || c == '\n') continue;
    if (c == 'c') {
      colour ^= 1;
      continue;
    }
    if (c == '#') {
      std::memset(edited.piece, 0, sizeof edited.piece);
      continue;
    }
    const int piece = EditPieceCode(c);
    if (piece < 0) {
      PrintError();
      continue;
    }
    const int file_char = ReadEditChar();
    if (file_char < 0) break;
    const int file = Fold(file_char);
    if (file < 'a' || file > 'h') {
      PrintError();
      continue;
    }
    const int rank = ReadEditChar();
    if (rank < 0) break;
    if (rank < '1' || rank > '8') {
      PrintError();
      continue;
    }
    const int square = (file - 'a') + 8 * (rank - '1');
    edited.piece[square] = 0;
    if (piece == 0) continue;
    // One king a side: a new one replaces the old.
    if (piece == KING)
      for (int s = 0; s < 64; s++)
        if (edited.piece[s] == KING && edited.colour[s] == colour) edited.piece[s] = 0;
    edited.piece[square] = piece;
    edited.colour[square] = colour;
  }

  // Castling rights where the kings and rooks stand at home; no en passant.
  // A fresh fifty-move count, as the front end's own: no move of the new
  // position made the old one, and a draw claim on it would score every
  // node of the search as a draw.
  edited.side = int(thread_board.SideToMove);
  edited.castling = WHITE_SHORT | WHITE_LONG | BLACK_SHORT | BLACK_LONG;
  edited.ep_file = edited.ep_rank = -1;
  edited.fifty_count = 0;
  const FenError error = SetUpPosition(edited);
  if (error != FEN_OK) return error;
  std::memset(history_table, 0, sizeof history_table);
  ClearKillers();
  search_id = uint16_t(search_id + EDIT_SEARCH_ID_STEP);
  return FEN_OK;
}

void RunAnalyzeMode() {
  // Every move of the position is analysed, whatever the last "go" asked.
  ResetGameSettings(RESET_GO_REQUESTS);
  analyze_mode_active = 1;
  for (;;) {
    // Nothing can come any more: no command could end another search.
    if (InputClosed() && !std::strchr(pending_input, '\n')) break;
    stop_search = 0;
    search_start_time = ClockCentiseconds();
    target_time = hard_time_limit = ANALYSIS_TIME;
    poll_interval = ANALYSIS_POLL_INTERVAL;
    new_game_pending = analyze_exit_requested = analyze_undo_requested = 0;
    ponder_reply = 0;
    // The moves a move typed during the search is looked up in.
    GenerateLegalMoves(TYPED_MOVE_LIST_START);
    root_move_end = move_list_end;
    move_list_end = 0;
    SearchRoot(ANALYSIS_DEPTH, 0);

    if (ponder_reply) {
      char text[8];
      if (!IsLegalMove(ponder_reply))
        PrintIllegal(MoveToText(text, ponder_reply));
      else
        PlayTypedMove(ponder_reply);
      continue;
    }
    if (new_game_pending) {
      NewGame();
      continue;
    }
    if (analyze_exit_requested) break;
    if (analyze_undo_requested && TakeBackMove()) {
      continue;
    }

    // Between searches: the search was stopped or had nothing to search.
    // One that stopped on its own (a found mate, a single move) waits here,
    // and shows its line first.
    if (!stop_search) PrintHeldRootLine();
    if (ReadInputLine(command_line, COMMAND_LINE_SIZE) < 0) break;
    const char* line = command_line;
    // The words may stand after blanks, as during the search; ".", "q" and
    // a typed move begin their line, as there.
    const char* word = line + std::strspn(line, " ");
    if (line[0] == '.') {
      std::printf("stat01: 0 0 0 0 0\n");
      std::fflush(stdout);
    } else if (BeginsWith(word, "exit")) {
      break;
    } else if (BeginsWith(word, "new")) {
      NewGame();
    } else if (BeginsWith(word, "undo")) {
      TakeBackMove();
    } else if (xboard_mode && BeginsWithWord("setboard", word)) {
      SetBoard(word);
    } else if (xboard_mode && BeginsWithWord("ping", word)) {
      AnswerPing(word);
    } else if (BeginsWith(word, "isready")) {
      // Answered here too: a front end waits for it, and the analysis that
      // stopped before it (a "stop" or "?") would otherwise swallow it.
      AnswerIsready();
    } else if (line[0] == 'q') {
      analyze_mode_active = 0;
      ExitProgram(0);
    } else if (const Move move = MoveOfLine(line)) {
      if (IsLegalMove(move)) {
        // xboard takes every line that begins with "move" for the engine's
        // own move; there the thinking lines of the next search show that
        // the move was taken. The console keeps its words.
        if (!xboard_mode) PrintMessage("move maked...\n");
        PlayTypedMove(move);
      } else {
        PrintIllegal(line);
      }
    }
  }
  analyze_mode_active = 0;
}
