// interface/pgn.h: the PGN scan and its SAN move reader. Replays every game
// of a PGN file from the initial position or the FEN of a set-up game, and
// counts the positions where a 2-ply silent search picks the move that was
// played. Writes the board, the search state, tuning_hits and
// tuning_positions; never the book or the learning file. A scan is a tool
// run (interface/input.h): it reads the input only for "quit".
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The file the console command "pgneval" scans (a Windows name; see
// ResolveFileName for where it lies on other systems).
constexpr const char* PGN_EVAL_FILE = "c:\\work\\source.pgn";

constexpr int SAN_TEXT_SIZE = 16;
extern char san_text[SAN_TEXT_SIZE];  // the current move token
// Of the current game's Result tag: 0 unknown or "*", 1 white won, 2 black
// won, 3 drawn.
extern int32_t pgn_game_result;
// Set once a move of the current game was not resolved or was ambiguous,
// or the game could not be set up: the rest of the game is read but not
// played.
extern int32_t pgn_skip_game;
// Positions where the engine's move was the game's, in the last scan: each
// scan counts from 0.
extern int32_t tuning_hits;
// Positions the hit test ran on in the last scan, hit or not: with none, a
// hit count of 0 tells nothing about the parameters.
extern int32_t tuning_positions;
// The hit test leaves the opening to the book and skips positions with
// promoted queens, which games rarely reach: it runs from this ply of a
// game with a result on.
constexpr int HIT_TEST_FIRST_PLY = 12;

// The bytes a scan reads from its file at a time.
constexpr size_t PGN_CHUNK_SIZE = 65536;
// The PGN text as the readers go through it: a file is read in chunks as
// they go, so that a scan holds no more of it than a chunk however large the
// file; a text given whole (the tests) is all in data. Readers step back by
// moving pos, never further than the bytes kept before it.
struct PgnStream {
  std::string data;      // the text read and not yet dropped
  size_t pos = 0;        // in data
  size_t dropped = 0;    // the bytes of the text before data
  FILE* file = nullptr;  // where the rest of the text comes from, if any
  size_t chunk_size = PGN_CHUNK_SIZE;
};
// Readers: 1 when they met the end of the file, 0 when done, unless noted.
// Comments ("{" to the first "}", ";" to the end of the line) and escape
// lines (a "%" first on its line) are skipped between games, among the
// tags, before and between the moves and inside variations.
int SkipToChar(PgnStream* stream, int c);
// Up to and past the first digit, "*" or "[" (a set-up game's moves may
// begin with any move number).
int SkipToMoveText(PgnStream* stream);
// Up to and past the "[" of the next tag.
int StartPgnGame(PgnStream* stream);
// The next character without taking it, -1 at the end of the file.
int PeekPgnChar(PgnStream* stream);
int SkipPgnSpace(PgnStream* stream);
// 1 end of file, 2 another tag follows (or the tag ended early), 3 the
// move text follows. A value is a quoted string with \" and \\ escapes.
// Reads the Result, FEN and SetUp tags.
int ReadPgnTag(PgnStream* stream);
// Each is called with its opening character next. A variation's own
// variations nest; its comments are skipped whole.
int SkipPgnComment(PgnStream* stream);
int SkipPgnVariation(PgnStream* stream);
int SkipMoveNumber(PgnStream* stream);
// Fills san_text; a token of 15 characters ends the program with status 2.
// The character after the token goes too, unless it opens a comment or a
// variation.
int ReadSanToken(PgnStream* stream);
void DropSanFirstChar();
// Resolves san_text against the legal moves, runs the hit test when the
// game has a result, and makes the move.
void PlaySanMove();

// Scans the games of the stream from where it stands, each scan's figures
// counted from 0.
void ScanPgnStream(PgnStream* stream);
// Scans the text of a PGN file (the tests give it directly); a UTF-8
// byte-order mark before it is no part of it.
void ScanPgnText(const std::string& text);
// Opens the file (a Windows name is read as ResolveFileName says) and scans
// it, reading it in chunks as the scan goes; false when there was none to scan: a missing file, or anything but a
// regular file, prints "Error opening file <name>...", UTF-16 text "Error
// reading file <name>: " and the reason.
bool ScanPgnFile(const char* name);
