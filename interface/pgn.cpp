#include "interface/pgn.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "board/tables.h"
#include "interface/input.h"
#include "interface/messages.h"
#include "interface/options.h"
#include "interface/startup.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/text_files.h"
#include "search/driver.h"
#include "search/search.h"

char san_text[SAN_TEXT_SIZE];
int32_t pgn_game_result;
int32_t pgn_skip_game;
int32_t tuning_hits;
int32_t tuning_positions;

namespace {

constexpr int END_OF_FILE = -1;
constexpr int TAG_NAME_SIZE = 32;
// The longest string PGN allows; a FEN takes about 90.
constexpr int TAG_VALUE_SIZE = 255;
constexpr int SAN_TOKEN_LIMIT = SAN_TEXT_SIZE - 1;
constexpr int HIT_TEST_DEPTH = 2;
constexpr int32_t HIT_TEST_TIME = 9999999;
constexpr int32_t HIT_TEST_POLL_INTERVAL = 50000;
constexpr int PROGRESS_GAMES = 100;
constexpr int SCAN_GAME_LIMIT = 10000;

// Set when the skipped move text held a game termination marker ("1-0",
// "0-1", "1/2-1/2", "*"): a game that ends at the end of the file after
// one is complete.
int termination_seen;

// The current game's start, from its tags: a FEN tag, or a SetUp "1" tag
// that promises one.
char game_fen[TAG_VALUE_SIZE + 1];
bool fen_tag_seen;
bool set_up_tag_seen;

// What the readers may still step back over or look back at once the next
// chunk is read: two characters (after a "0-0" seen as "0-") and the one
// before them (the start of a line).
constexpr size_t PGN_KEPT_BEHIND = 4;

// Reads the next chunk of the file behind what was read; false at its end.
bool ReadPgnChunk(PgnStream* s) {
  if (!s->file) return false;
  const size_t kept = std::min(s->pos, PGN_KEPT_BEHIND);
  s->data.erase(0, s->pos - kept);
  s->dropped += s->pos - kept;
  s->pos = kept;
  s->data.resize(kept + s->chunk_size);
  const size_t count = std::fread(&s->data[kept], 1, s->chunk_size, s->file);
  s->data.resize(kept + count);
  // A chunk is a long unit: a stretch without a move (a comment, padding)
  // may run for many of them.
  CheckDuringToolRun();
  return count > 0;
}

int ReadPgnChar(PgnStream* s) {
  if (s->pos >= s->data.size() && !ReadPgnChunk(s)) return END_OF_FILE;
  return uint8_t(s->data[s->pos++]);
}
void StepBack(PgnStream* s, size_t count) { s->pos = s->pos >= count ? s->pos - count : 0; }
// Where the readers stand in the text, whatever has been dropped before it.
size_t TextOffset(const PgnStream* s) { return s->dropped + s->pos; }

int Fold(int c) { return case_fold_table[uint8_t(c)]; }

void ReportBadTag(const char* what, const char* text) { PrintMessage("\nBad tag (%s): %s...\n", what, text); }

// Skips the rest of an over-long tag name: 0 at white space, 4 at "]".
int SkipTagName(PgnStream* s) {
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c == ']') return 4;
    if (c <= ' ') return 0;
  }
}

// Skips the blanks before a tag value: 4 when it meets "]".
int SkipTagSpace(PgnStream* s) {
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c == ']') return 4;
    if (c > ' ') {
      StepBack(s, 1);
      return 0;
    }
  }
}

bool IsLineEnd(int c) { return c == '\n' || c == '\r'; }

// A "%" escapes its line only as the line's first character.
bool AtLineStart(const PgnStream* s) { return TextOffset(s) == 0 || IsLineEnd(uint8_t(s->data[s->pos - 1])); }

// Skips to the end of the line and past its line end; the end of the file
// ends a line as well.
void SkipRestOfLine(PgnStream* s) {
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE || IsLineEnd(c)) return;
  }
}

// Skips the comment or escape line that the next character opens (a "{",
// a ";", a "%" first on its line) and, in move text, the variation: 1 when
// the end of the file cut a comment or variation short, else 0, also when
// nothing was there to skip.
int SkipAside(PgnStream* s, bool in_moves) {
  const int c = PeekPgnChar(s);
  if (c == '{') return SkipPgnComment(s);
  if (c == '(' && in_moves) return SkipPgnVariation(s);
  if (c == ';' || (c == '%' && AtLineStart(s))) SkipRestOfLine(s);
  return 0;
}

// Skips blanks, comments and escape lines: 1 at the end of the file.
int SkipPgnGap(PgnStream* s) {
  for (;;) {
    if (SkipPgnSpace(s)) return 1;
    const size_t before = TextOffset(s);
    if (SkipAside(s, false)) return 1;
    if (TextOffset(s) == before) return 0;
  }
}

// After a tag, also one that ended early: 2 when another tag follows, 3
// when the move text does (so that a bad tag never swallows the moves).
int EndTag(PgnStream* s) {
  if (SkipPgnGap(s)) return 1;
  return PeekPgnChar(s) == '[' ? 2 : 3;
}

// Reads a tag value into value (cut at TAG_VALUE_SIZE characters): a quoted
// string with its \" and \\ escapes, or, from a careless writer, bare text
// up to the "]". Neither runs past its line, so that a value left open
// never swallows the tags and moves after it. The rest of the tag up to
// its "]" goes too. 1 at the end of the file.
int ReadTagValue(PgnStream* s, char* value) {
  int length = 0;
  const auto keep = [&](int c) {
    if (length < TAG_VALUE_SIZE) value[length++] = char(c);
  };
  const bool quoted = PeekPgnChar(s) == '"';
  if (quoted) {
    ReadPgnChar(s);
    for (;;) {
      int c = ReadPgnChar(s);
      if (c == END_OF_FILE) return 1;
      if (c == '"') break;
      if (IsLineEnd(c)) return 0;
      if (c == '\\' && (PeekPgnChar(s) == '"' || PeekPgnChar(s) == '\\')) c = ReadPgnChar(s);
      keep(c);
    }
  }
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c == ']' || IsLineEnd(c)) return 0;
    if (!quoted) keep(c);
  }
}

bool TagNameIs(const char* name, const char* wanted) {
  for (; *wanted; name++, wanted++)
    if (Fold(*name) != *wanted) return false;
  return *name == '\0';
}

// A NUL (strchr finds the terminator for it) ends a token like any other
// byte outside the set: a file padded with zeros after its last move.
bool IsSanChar(int c) {
  return (c >= 'a' && c <= 'h') || (c >= '0' && c <= '8') || (c != 0 && std::strchr("KQNBR=-O:x", c) != nullptr);
}

int PieceOfLetter(int c) {
  switch (c) {
    case 'K':
      return KING;
    case 'Q':
      return QUEEN;
    case 'R':
      return ROOK;
    case 'B':
      return BISHOP;
    case 'N':
      return KNIGHT;
    case 'P':
      return PAWN;
    default:
      return 0;
  }
}

void ReportUnrecognised(const char* token) {
  PrintMessage("\nCan't recognize: %s...\n", token);
  pgn_skip_game = 1;
}

// What a SAN token says of its move; 0 (or -1 for squares) where it says
// nothing.
struct SanMove {
  int piece = 0, promotion = 0;
  int from_file = -1, from_rank = -1, to_file = -1, to_rank = -1;
  bool capture = false;
};

bool Matches(const SanMove& san, Move move) {
  const int from = MoveFrom(move), to = MoveTo(move);
  if (san.from_file >= 0 && (from & 7) != san.from_file) return false;
  if (san.to_file >= 0 && (to & 7) != san.to_file) return false;
  if (san.to_rank >= 0 && (to >> 3) != san.to_rank) return false;
  if (san.from_rank >= 0 && (from >> 3) != san.from_rank) return false;
  if (san.piece && MovePiece(move) != san.piece) return false;
  if (san.promotion && MovePromotion(move) != san.promotion) return false;
  if (san.capture && !MoveCaptured(move)) {
    // En passant: a pawn capture onto an empty square.
    if (MovePiece(move) != PAWN || (from & 7) == (to & 7)) return false;
  }
  return true;
}

bool HasTwoQueens() { return thread_board.PieceCount[QUEEN][WHITE] >= 2 || thread_board.PieceCount[QUEEN][BLACK] >= 2; }

// Does a 2-ply silent search of the position choose the game's move?
void RunHitTest(Move move) {
  engine_side = int32_t(thread_board.SideToMove);
  search_start_time = ClockCentiseconds();
  stop_search = 0;
  ponder_reply = 0;
  new_game_pending = 0;
  nodes = 0;
  target_time = hard_time_limit = HIT_TEST_TIME;
  poll_interval = HIT_TEST_POLL_INTERVAL;
  multi_pv = 0;
  silent_search = 1;
  move_list_end = 0;
  SearchRoot(HIT_TEST_DEPTH, 0);
  silent_search = 0;
  // The searches are the long units of a scan.
  CheckDuringToolRun();
  tuning_positions++;
  if (move_list[0].move == move) tuning_hits++;
}

}  // namespace

int SkipToChar(PgnStream* s, int c) {
  for (;;) {
    const int read = ReadPgnChar(s);
    if (read == END_OF_FILE) return 1;
    if (read == c) return 0;
  }
}

int SkipToMoveText(PgnStream* s) {
  for (;;) {
    if (SkipPgnGap(s)) return 1;
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    // A game of no moves may hold only its termination marker.
    if ((c >= '0' && c <= '9') || c == '*' || c == '[') return 0;
  }
}

int StartPgnGame(PgnStream* s) {
  // A "[" in a comment or an escape line between games starts none.
  for (;;) {
    if (SkipPgnGap(s)) return 1;
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c == '[') return 0;
  }
}

int PeekPgnChar(PgnStream* s) {
  const int c = ReadPgnChar(s);
  if (c != END_OF_FILE) StepBack(s, 1);
  return c;
}

int SkipPgnSpace(PgnStream* s) {
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c > ' ') {
      StepBack(s, 1);
      return 0;
    }
  }
}

int ReadPgnTag(PgnStream* s) {
  if (PeekPgnChar(s) == '[') ReadPgnChar(s);
  char name[TAG_NAME_SIZE + 1] = {}, value[TAG_VALUE_SIZE + 1] = {};
  int length = 0;
  bool dropped = false;
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c <= ' ') break;
    if (c == ']') {
      ReportBadTag("no value", name);
      return EndTag(s);
    }
    if (length == TAG_NAME_SIZE) {
      // The tag is dropped whole, its value too.
      ReportBadTag("name too long", name);
      dropped = true;
      StepBack(s, 1);
      const int skipped = SkipTagName(s);
      if (skipped == 1) return 1;
      if (skipped == 4) return EndTag(s);
      break;
    }
    name[length++] = char(c);
  }
  const int space = SkipTagSpace(s);
  if (space == 1) return 1;
  if (space == 4) {
    if (!dropped) ReportBadTag("no value", name);
    return EndTag(s);
  }
  if (ReadTagValue(s, value)) return 1;
  if (dropped) return EndTag(s);
  static constexpr char kResult[] = "result";
  bool is_result = true;
  for (int i = 0; i < 6; i++)
    if (Fold(name[i]) != kResult[i]) is_result = false;
  if (is_result) {
    if (value[0] == '*')
      pgn_game_result = 0;
    else if (value[0] == '1' && value[1] == '-')
      pgn_game_result = 1;
    else if (value[0] == '1' && value[1] == '/')
      pgn_game_result = 3;
    else if (value[0] == '0' && value[1] == '-')
      pgn_game_result = 2;
  } else if (TagNameIs(name, "fen")) {
    fen_tag_seen = true;
    std::memcpy(game_fen, value, sizeof game_fen);
  } else if (TagNameIs(name, "setup")) {
    set_up_tag_seen = value[0] == '1';
  }
  return EndTag(s);
}

int SkipPgnComment(PgnStream* s) {
  // A comment ends at its first "}": braces, brackets and parentheses in
  // it mean nothing.
  ReadPgnChar(s);
  return SkipToChar(s, '}');
}

int SkipPgnVariation(PgnStream* s) {
  int depth = 0;
  for (;;) {
    const size_t before = TextOffset(s);
    if (SkipAside(s, false)) return 1;
    if (TextOffset(s) != before) continue;
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c == '(') depth++;
    if (c == ')' && --depth == 0) return 0;
  }
}

int SkipMoveNumber(PgnStream* s) {
  int previous = 0;
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (c == '-' && previous == '0' && PeekPgnChar(s) == '0') {
      // Castling written with zeros: leave "0-0" for the move reader.
      StepBack(s, 2);
      return 0;
    }
    if (c < 34 || std::strchr(".0123456789-$#*+/?\\", c)) {
      if (c == '-' || c == '/' || c == '*') termination_seen = 1;
      previous = c;
      continue;
    }
    StepBack(s, 1);
    return 0;
  }
}

int ReadSanToken(PgnStream* s) {
  int length = 0;
  std::memset(san_text, 0, sizeof san_text);
  for (;;) {
    const int c = ReadPgnChar(s);
    if (c == END_OF_FILE) return 1;
    if (!IsSanChar(c)) {
      // What opens a comment or variation is left for its reader.
      if (c == '{' || c == ';' || c == '(') StepBack(s, 1);
      return 0;
    }
    san_text[length++] = char(c);
    if (length == SAN_TOKEN_LIMIT) {
      PrintMessage("Error parsing move (move too long): %s...\n", san_text);
      ExitProgram(2);
    }
  }
}

void DropSanFirstChar() {
  const size_t length = std::strlen(san_text);
  if (length) std::memmove(san_text, san_text + 1, length);
}

void PlaySanMove() {
  char token[SAN_TEXT_SIZE];
  std::memcpy(token, san_text, sizeof token);
  // "x" and ":" mark a capture; "=" may stand before a promotion letter.
  SanMove san;
  {
    char* out = san_text;
    for (const char* in = san_text; *in; in++) {
      if (*in == 'x' || *in == ':') san.capture = true;
      if (*in != 'x' && *in != ':' && *in != '=') *out++ = *in;
    }
    *out = '\0';
  }
  const char* t = san_text;
  const int home_rank = thread_board.SideToMove == WHITE ? 0 : 7;
  if ((t[0] == 'O' || t[0] == '0') && t[1] == '-' && (t[2] == 'O' || t[2] == '0')) {
    san.from_file = 4;
    san.to_file = t[3] == '-' ? 2 : 6;
    san.from_rank = san.to_rank = home_rank;
  } else {
    if (const int piece = PieceOfLetter(san_text[0]); piece && piece != PAWN) {
      san.piece = piece;
      DropSanFirstChar();
    } else {
      san.piece = PAWN;
      if (san_text[0] == 'P') DropSanFirstChar();
    }
    int first_file = -1, first_rank = -1;
    if (san_text[0] >= 'a' && san_text[0] <= 'h') {
      first_file = san_text[0] - 'a';
      DropSanFirstChar();
    }
    if (san_text[0] >= '1' && san_text[0] <= '8') {
      first_rank = san_text[0] - '1';
      DropSanFirstChar();
    }
    if (san_text[0] >= 'a' && san_text[0] <= 'h') {
      san.to_file = san_text[0] - 'a';
      DropSanFirstChar();
      if (san_text[0] >= '1' && san_text[0] <= '8') {
        san.to_rank = san_text[0] - '1';
        DropSanFirstChar();
      }
      san.from_file = first_file;
      san.from_rank = first_rank;
    } else {
      san.to_file = first_file;
      san.to_rank = first_rank;
    }
    if (san_text[0] && std::strchr("BRKQNP", san_text[0])) san.promotion = PieceOfLetter(san_text[0]);
  }
  if (pgn_skip_game) return;
  // A token without a destination names no move, since every move of its
  // kind would match it: an empty one (ended by a character no move begins
  // with, such as ";" or a stray brace), marks or a piece letter alone.
  if (san.to_file < 0 && san.to_rank < 0) {
    ReportUnrecognised(token);
    return;
  }
  // A game longer than the history can hold is not played on.
  if (!GameHasRoomForMove()) {
    pgn_skip_game = 1;
    return;
  }

  GenerateLegalMoves(LEGALITY_LIST_START);
  const int end = move_list_end;
  move_list_end = 0;
  if (end == LEGALITY_LIST_START) {
    ReportUnrecognised(token);
    return;
  }
  Move chosen = 0;
  for (int i = LEGALITY_LIST_START; i < end; i++) {
    const Move move = move_list[i].move;
    if (!Matches(san, move)) continue;
    if (chosen) {
      PrintMessage("\nAmbigous move: %s...\n", token);
      pgn_skip_game = 1;
    }
    chosen = move;
  }
  if (!chosen) {
    ReportUnrecognised(token);
    return;
  }
  if (pgn_game_result != 0 && game_ply >= HIT_TEST_FIRST_PLY && !HasTwoQueens()) RunHitTest(chosen);
  MakeMove(chosen, 1);
}

namespace {

// The end of the file in the middle of a game: reported, since its last
// moves may be missing.
void ReportCutOff(int game) { PrintMessage("\nGame %d cut off at the end of the file...\n", game); }

// The end of the file after a game's moves: complete when a termination
// marker came last.
void EndOfFileInMoves(int game) {
  if (!termination_seen) ReportCutOff(game);
}

// Skips move numbers, marks, results, comments, escape lines and
// variations up to the next move token: 1 at the end of the file, 2 when it
// cut a comment or variation short.
int SkipBetweenMoves(PgnStream* s) {
  for (;;) {
    if (SkipMoveNumber(s)) return 1;
    const size_t before = TextOffset(s);
    if (SkipAside(s, true)) return 2;
    if (TextOffset(s) == before) return 0;
  }
}

// Sets up where the game starts: the initial position, or the FEN of a
// set-up game. A set-up game that cannot be set up is read but not played,
// since its moves would be played in a position it never had.
void StartGamePosition(int game) {
  pgn_skip_game = 0;
  NewGame();
  if (fen_tag_seen) {
    const FenError error = LoadFen(game_fen);
    if (error == FEN_OK) return;
    PrintMessage("\nGame %d skipped (FEN refused: %s): %s...\n", game, FenErrorText(error), game_fen);
  } else if (set_up_tag_seen) {
    PrintMessage("\nGame %d skipped (SetUp without a FEN tag)...\n", game);
  } else {
    return;
  }
  pgn_skip_game = 1;
}

// Reads and plays the move text up to the next game's "[": 1 when the file
// ended in it.
int PlayMoveText(PgnStream* s, int game) {
  for (;;) {
    ToolWorkDone();
    const int skipped = SkipBetweenMoves(s);
    if (skipped == 1) {
      EndOfFileInMoves(game);
      return 1;
    }
    if (skipped == 2) {
      ReportCutOff(game);
      return 1;
    }
    if (PeekPgnChar(s) == '[') return 0;
    termination_seen = 0;
    if (ReadSanToken(s)) {
      ReportCutOff(game);
      return 1;
    }
    PlaySanMove();
  }
}

void Scan(PgnStream* s) {
  for (int games = 0;;) {
    ToolWorkDone();
    // Nothing but text without a tag is left: the file is done.
    if (StartPgnGame(s)) return;
    pgn_game_result = 0;
    termination_seen = 0;
    fen_tag_seen = set_up_tag_seen = false;
    int tag;
    do {
      tag = ReadPgnTag(s);
    } while (tag == 2);
    if (tag == 1 || SkipToMoveText(s)) return ReportCutOff(games + 1);
    StepBack(s, 1);
    StartGamePosition(games + 1);
    const int file_ended = PlayMoveText(s, games + 1);
    // A game whose moves were read counts, the file's last one too: its
    // hits are in the count.
    games++;
    if (games % PROGRESS_GAMES == 0) {
      std::printf("Processed %d games, hit/game = %1.3f...              \r", games,
                  double(float(tuning_hits) / float(games)));
      std::fflush(stdout);
      if (games > SCAN_GAME_LIMIT) return;
    }
    if (file_ended) return;
  }
}

}  // namespace

void ScanPgnStream(PgnStream* stream) {
  // Each scan's figure is its own.
  tuning_hits = 0;
  tuning_positions = 0;
  // The scan's searches must not change what the front end set.
  const int32_t saved_multi_pv = multi_pv;
  BeginToolRun();
  Scan(stream);
  EndToolRun();
  multi_pv = saved_multi_pv;
  move_list_end = 0;
}

void ScanPgnText(const std::string& text) {
  PgnStream stream;
  // The byte-order mark before the first line is no part of it.
  stream.data = text.substr(std::max(ByteOrderMarkLength(text.data(), text.size()), 0));
  ScanPgnStream(&stream);
}

bool ScanPgnFile(const char* name) {
  // Anything but a regular file counts as missing: a FIFO would wait for
  // a writer, a device would never end.
  FILE* file = OpenRegularFile(name, "rb");
  if (!file) {
    PrintMessage("Error opening file %s...\n", name);
    return false;
  }
  // UTF-16 would read as games of no moves.
  if (!SkipByteOrderMark(file)) {
    PrintMessage("Error reading file %s: %s...\n", name, UTF16_TEXT_REASON);
    std::fclose(file);
    return false;
  }
  // The file is read as the scan goes: a database larger than memory is
  // scanned as a small one is, up to the games the scan takes.
  PgnStream stream;
  stream.file = file;
  ScanPgnStream(&stream);
  std::fclose(file);
  return true;
}
