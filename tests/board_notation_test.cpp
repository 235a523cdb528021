// Move text, FEN set-up and its refusals, the board diagram, table keys and
// the move-key table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/movekeys.h"
#include "board/notation.h"
#include "board/tables.h"
#include "search/tables.h"
#include "test_util.h"

namespace {

// Squares count a1 as 0 along each rank, so e2 is 4 + 8 * 1 = 12 and h8 is 63.
constexpr int Sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }
// Compares every byte of the Board, so any field that differs fails the check.
bool SameBoard(const Board& a, const Board& b) { return memcmp(&a, &b, sizeof(Board)) == 0; }

TEST(MoveText, WritingAndReading) {
  InitBoardForTests();
  char buffer[8];
  // A zero move word is written as four zeros.
  EXPECT_STREQ(MoveToText(buffer, 0), "0000");
  EXPECT_STREQ(MoveToText(buffer, MakeMoveWord(Sq("e2"), Sq("e4"), PAWN)), "e2e4");
  EXPECT_STREQ(MoveToText(buffer, MakeMoveWord(Sq("e7"), Sq("e8"), PAWN, 0, QUEEN)), "e7e8q");
  // A capturing promotion names only the promoted piece; the captured rook does not appear in the
  // text.
  EXPECT_STREQ(MoveToText(buffer, MakeMoveWord(Sq("b2"), Sq("a1"), PAWN, ROOK, KNIGHT)), "b2a1n");
  // The squares-only form drops the promotion letter.
  EXPECT_STREQ(MoveToSquaresText(buffer, MakeMoveWord(Sq("e7"), Sq("e8"), PAWN, 0, QUEEN)), "e7e8");

  // Upper-case letters are accepted and give the same word as lower case.
  EXPECT_TRUE(IsCoordinateMoveText("E2E4"));
  EXPECT_EQ(ParseCoordinateMove("E2E4"), ParseCoordinateMove("e2e4"));
  EXPECT_EQ(ParseCoordinateMove("e2e4"), FindLegal("e2e4"));
  // Parsing checks only the text; legality is a separate test on the current board, so g1g3 parses
  // but is not legal.
  EXPECT_TRUE(IsLegalMove(ParseCoordinateMove("g1f3")));
  EXPECT_FALSE(IsLegalMove(ParseCoordinateMove("g1g3")));
  // Characters outside the board give no move, and short texts are not read past their end.
  for (const char* bad : {"i2e4", "e9e4", "e2e0", "`2e4", "e2", "", "e2e", "a0a1"}) {
    EXPECT_FALSE(IsCoordinateMoveText(bad)) << bad;
    EXPECT_EQ(ParseCoordinateMove(bad), 0u) << bad;
  }
  // A file letter past h, a rank character past '8' and a byte far outside the letters all give no
  // move.
  EXPECT_EQ(BuildMoveFromSquares('e', '2', 'z', '4', 0), 0u);
  EXPECT_EQ(BuildMoveFromSquares('e', '2', 'e', '4' + 10, 0), 0u);
  EXPECT_EQ(BuildMoveFromSquares(200, '2', 'e', '4', 0), 0u);

  SetPosition("4k3/1P6/8/8/8/8/8/4K3 w - - 0 1");
  EXPECT_TRUE(IsLegalMove(ParseCoordinateMove("b7b8q")));
  EXPECT_TRUE(IsLegalMove(ParseCoordinateMove("b7b8n")));
  // On the promotion squares, only a lower-case queen, rook, bishop or knight letter gives a legal
  // move.
  EXPECT_FALSE(IsLegalMove(ParseCoordinateMove("b7b8"))) << "a promotion needs its letter";
  EXPECT_FALSE(IsLegalMove(ParseCoordinateMove("b7b8Q"))) << "in lower case";
  EXPECT_FALSE(IsLegalMove(ParseCoordinateMove("b7b8k")));
}

TEST(MoveText, TypedMoveListLookup) {
  InitBoardForTests();
  // A list whose end equals its start is empty.
  root_move_end = TYPED_MOVE_LIST_START;
  EXPECT_EQ(FindRootMove(ParseCoordinateMove("e2e4")), 0u) << "empty list";
  SetPosition("4k3/1P6/8/8/8/8/4P3/4K3 w - - 0 1");
  // The legal moves are generated into the typed list, whose end becomes the root list's end.
  // move_list_end is cleared so the generator's list no longer holds them.
  GenerateLegalMoves(TYPED_MOVE_LIST_START);
  root_move_end = move_list_end;
  move_list_end = 0;
  EXPECT_EQ(FindRootMove(ParseCoordinateMove("e2e4")), MakeMoveWord(Sq("e2"), Sq("e4"), PAWN));
  EXPECT_EQ(FindRootMove(ParseCoordinateMove("b7b8r")), MakeMoveWord(Sq("b7"), Sq("b8"), PAWN, 0, ROOK));
  // A promotion typed without its letter matches none of the four generated promotions.
  EXPECT_EQ(FindRootMove(ParseCoordinateMove("b7b8")), 0u);
  EXPECT_EQ(FindRootMove(ParseCoordinateMove("e2e5")), 0u);
  // The empty root list is restored for the tests that follow.
  root_move_end = TYPED_MOVE_LIST_START;
}

TEST(PrintBoard, Diagram) {
  InitBoardForTests();
  testing::internal::CaptureStdout();
  PrintBoard();
  // Rank 8 is printed first. Black men are upper case behind a '*', white men behind a blank, and
  // empty squares are dots.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "*R*N*B*Q*K*B*N*R\n"
            "*P*P*P*P*P*P*P*P\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " . . . . . . . .\n"
            " P P P P P P P P\n"
            " R N B Q K B N R\n");
}

TEST(LoadFen, FieldsAndCastlingRightsThatTheBoardSupports) {
  InitBoardForTests();
  SetPosition("r3k3/8/8/8/8/8/8/R2K3R w KQkq - 0 1");
  // The rights kept are only those the board supports. With the king on d1, K and Q go, and the
  // missing h8 rook removes k, which leaves q as 8.
  EXPECT_EQ(thread_board.Castling, 8u) << "white king off e1, no black rook on h8";
  SetPosition("r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 40");
  // Kq gives 9, so K is 1.
  EXPECT_EQ(thread_board.Castling, 9u);
  EXPECT_EQ(thread_board.SideToMove, uint32_t(BLACK));
  EXPECT_EQ(thread_board.FiftyCount, 12) << "the half-move clock is the fifty-move count";
  // A FEN without an en passant square leaves no history.
  EXPECT_EQ(game_ply, 0);
  // Blanks before and between the fields are skipped, and the clocks may be missing.
  SetPosition("  4k3/8/8/8/8/8/8/4K3   w   -   -");  // blanks around the fields; four fields suffice
  EXPECT_EQ(thread_board.MenCount, 2u);
  EXPECT_EQ(VerifyBoard(), 1);
}

TEST(LoadFen, EnPassantSquareRecordedAsTheDoubleStep) {
  InitBoardForTests();
  // The en passant square is kept as the double step that made it: d7d5 becomes history entry 0,
  // so game_ply is 1.
  SetPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1");
  EXPECT_EQ(game_ply, 1);
  EXPECT_EQ(game_history[0].Move, MakeMoveWord(Sq("d7"), Sq("d5"), PAWN));
  EXPECT_NE(FindLegal("e5d6"), 0u);
  EXPECT_EQ(VerifyBoard(), 1);
  // Each text here is accepted, but its en passant square is ignored, so no history entry is made
  // and e5d6 is not legal.
  for (const char* fen : {"4k3/8/8/4P3/8/8/8/4K3 w - d6 0 1",     // no pawn that stepped
                          "4k3/3p4/8/3pP3/8/8/8/4K3 w - d6 0 1",  // its start square is taken
                          "4k3/8/8/3pP3/8/8/8/4K3 b - d6 0 1",    // the wrong side to move
                          "4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1"}) {
    SetPosition(fen);
    EXPECT_EQ(game_ply, 0) << fen;
    EXPECT_EQ(FindLegal("e5d6"), 0u) << fen;
  }
  // With black to move, the step is recorded from rank 2 to rank 4.
  SetPosition("4k3/8/8/8/2Pp4/8/8/4K3 b - c3 0 1");
  EXPECT_EQ(game_ply, 1);
  EXPECT_NE(FindLegal("d4c3"), 0u);
}

// A count beyond the history: the moves count on from it, a take-back
// restores it, and the history still begins at the set-up position.
TEST(LoadFen, ALargeClockWithAnEnPassantSquare) {
  InitBoardForTests();
  SetPosition("4k3/8/8/3pP3/8/8/8/4K3 w - d6 90 1");
  EXPECT_EQ(thread_board.FiftyCount, 90);
  EXPECT_EQ(game_ply, 1);
  // setup_ply marks the recorded double step as part of the set-up, so it cannot be taken back.
  EXPECT_EQ(setup_ply, 1);
  EXPECT_FALSE(CanTakeBack());
  EXPECT_NE(FindLegal("e5d6"), 0u);
  PlayMove("e1e2");
  PlayMove("e8e7");
  // Each move after the set-up adds one to the clock from the FEN, and undoing the two moves
  // brings it back to 90.
  EXPECT_EQ(thread_board.FiftyCount, 92);
  UnmakeMove();
  UnmakeMove();
  EXPECT_EQ(thread_board.FiftyCount, 90);
  EXPECT_FALSE(CanTakeBack());
  PlayMove("e5d6");
  // The en passant capture is a pawn move and resets the clock.
  EXPECT_EQ(thread_board.FiftyCount, 0);
  EXPECT_EQ(VerifyBoard(), 1);
}

TEST(LoadFen, TakingBackTheRecordedDoubleStepIsExact) {
  InitBoardForTests();
  // Leave a stale record 0 from an earlier game.
  PlayMove("g1f3");
  PlayMove("g8f6");
  // This overwrites the stale entry 0 left by the two moves above.
  SetPosition("r3k2r/8/8/3pP3/8/8/8/R3K2R w KQkq d6 0 1");
  const Board with_ep = thread_board;
  // The recorded double step is undone directly, without CanTakeBack.
  UnmakeMove();
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(VerifyBoard(), 1);
  const Board taken_back = thread_board;
  // Castling rights have to survive the undo, and the board must then match this position set up
  // directly.
  SetPosition("r3k2r/3p4/8/4P3/8/8/8/R3K2R b KQkq - 0 1");
  EXPECT_TRUE(SameBoard(taken_back, thread_board)) << "the position before the double step, rights included";
  // Replaying the step must give back the set-up board byte for byte.
  MakeMove(MakeMoveWord(Sq("d7"), Sq("d5"), PAWN), 1);
  EXPECT_TRUE(SameBoard(with_ep, thread_board));
}

TEST(LoadFen, RefusedTextsKeepThePreviousPosition) {
  InitBoardForTests();
  struct Case {
    const char* fen;
    FenError error;
  };
  // Each text must be refused with exactly this error. A text that breaks several rules shows
  // which check comes first.
  const Case cases[] = {
      {"rnbqkbnr/ppppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", FEN_BAD_PLACEMENT},
      {"4k4/8/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
      {"4k3/8/8/8/8/8/8/4K3P w - - 0 1", FEN_BAD_PLACEMENT},
      {"44k3/8/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_PLACEMENT},
      {"", FEN_MISSING_FIELDS},
      {"4k3/8/8/8/8/8/8/4K3", FEN_MISSING_FIELDS},
      {"4k3/8/8/8/8/8/8/4K3 w", FEN_MISSING_FIELDS},
      {"4k3/8/8/8/8/8/8/4K3 w KQ", FEN_MISSING_FIELDS},
      // Placements the reader would have to guess at.
      {"4k3/8/8/8/8/8/4K3 w - - 0 1", FEN_RANK_COUNT},
      {"4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", FEN_RANK_COUNT},
      {"4k3/8/8/8/8/8/8/4K3/ w - - 0 1", FEN_RANK_COUNT},  // an empty ninth rank
      {"4k3/8/8/8/8/8/8/ 4K3 w - - 0 1", FEN_SHORT_RANK},  // the placement ends at a blank
      {"4k3 w - - 0 1", FEN_RANK_COUNT},
      {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", FEN_SHORT_RANK},
      {"4k3/8/8/7/8/8/8/4K3 w - - 0 1", FEN_SHORT_RANK},
      {"4k3/8/8//8/8/8/4K3 w - - 0 1", FEN_SHORT_RANK},
      {"3k/8/8/8/8/8/8/4K3 w - - 0 1", FEN_SHORT_RANK},
      {"4k3/8/8/8/8/8/8/4K2X w - - 0 1", FEN_BAD_PIECE_LETTER},
      {"4k3/8/8/8/3x4/8/8/4K3 w - - 0 1", FEN_BAD_PIECE_LETTER},
      {"4k3/8/8/8/08/8/8/4K3 w - - 0 1", FEN_BAD_PIECE_LETTER},
      {"4k3/8/8/8/9/8/8/4K3 w - - 0 1", FEN_BAD_PIECE_LETTER},
      {"4k3/8/8/8/8/8/8/4K3,w - - 0 1", FEN_BAD_PIECE_LETTER},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", FEN_BAD_SIDE},
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", FEN_BAD_SIDE},
      {"4k3/8/8/8/8/8/8/4K3 white - - 0 1", FEN_BAD_SIDE},
      {"4k3/8/8/8/8/8/8/4K3 - - 0 1", FEN_BAD_SIDE},
      {"8/8/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_KINGS},
      {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", FEN_BAD_KINGS},
      {"4k2k/8/8/8/8/8/8/4K3 w - - 0 1", FEN_BAD_KINGS},
      {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", FEN_PAWN_ON_END_RANK},
      {"4k3/8/8/8/8/8/8/p3K3 w - - 0 1", FEN_PAWN_ON_END_RANK},
      {"4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1", FEN_TOO_MANY_MEN},
      {"4k3/8/8/8/8/NNNNNNNN/NNNNNNNN/4K3 w - - 0 1", FEN_TOO_MANY_MEN},
      {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", FEN_OPPONENT_IN_CHECK},
      {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", FEN_OPPONENT_IN_CHECK},
  };
  // A move is played first so that a changed board and a history of one ply can be checked after
  // each refusal.
  PlayMove("e2e4");
  const Board before = thread_board;
  for (const Case& c : cases) {
    EXPECT_EQ(LoadFen(c.fen), c.error) << c.fen;
    EXPECT_TRUE(SameBoard(before, thread_board)) << c.fen;
    EXPECT_EQ(game_ply, 1) << c.fen;
    // No refusal uses the text of success.
    EXPECT_NE(std::string(FenErrorText(c.error)), "ok");
  }
  // The history still holds the move, so it can be undone after every refusal.
  UnmakeMove();
  EXPECT_EQ(VerifyBoard(), 1);
  EXPECT_EQ(thread_board.Square[Sq("e2")], uint32_t(PAWN));
}

// Each refusal says what is wrong in words of its own.
TEST(LoadFen, EveryRefusalHasItsOwnReason) {
  const FenError errors[] = {FEN_BAD_PLACEMENT,     FEN_MISSING_FIELDS, FEN_BAD_KINGS,
                             FEN_PAWN_ON_END_RANK,  FEN_TOO_MANY_MEN,   FEN_OPPONENT_IN_CHECK,
                             FEN_SHORT_RANK,        FEN_RANK_COUNT,     FEN_BAD_PIECE_LETTER,
                             FEN_BAD_SIDE};
  // The success text is entered first, so a refusal that reused it would fail too; insert gives
  // false on any repeated text.
  std::set<std::string> texts = {FenErrorText(FEN_OK)};
  for (FenError error : errors) EXPECT_TRUE(texts.insert(FenErrorText(error)).second) << FenErrorText(error);
  EXPECT_EQ(std::string(FenErrorText(FEN_SHORT_RANK)), "a rank holds fewer than eight files");
}

// FENs as people and programs write them: blanks and tabs between fields,
// a line end, EPD operations where the clocks stand, clocks missing. Each
// gives the position of its placement with the count of its clock.
TEST(LoadFen, TextsAsTheyAreWrittenAndTheirClocks) {
  InitBoardForTests();
  struct Case {
    const char* fen;
    int32_t fifty;
  };
  const char kPlain[] = "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 0 1";
  const Case cases[] = {
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 99 80", 99},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 7", 7},
      {"r3k2r/8/8/8/8/8/8/R3K2R\tb\tKq\t-\t12\t30", 12},
      {"  r3k2r/8/8/8/8/8/8/R3K2R   b  Kq   -   12    30  ", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12 30\r\n", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12\r\n", 12},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq -\n", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - bm O-O; id \"x\";", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - -5 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - +5 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 12abc 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - x 1", 0},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 4096 1", MAX_SET_UP_FIFTY_COUNT},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 4097 1", MAX_SET_UP_FIFTY_COUNT},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 2147483648 1", MAX_SET_UP_FIFTY_COUNT},
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq - 99999999999999999999999 1", MAX_SET_UP_FIFTY_COUNT},
      {"r3k2r/8/8/8/8/8/8/R3K2R b KqXY - 3 1", 3},  // other castling letters are ignored
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3 3 1", 3},    // no pawn for the en passant square
      {"r3k2r/8/8/8/8/8/8/R3K2R b Kq e3x 3 1", 3},
  };
  // The board every case must match, with the clock set aside.
  SetPosition(kPlain);
  const Board plain = thread_board;
  for (const Case& c : cases) {
    // Each case starts from a clock of 50, so a 0 afterwards was set by the loader and not carried
    // over.
    SetPosition("4k3/8/8/8/8/8/8/4K3 w - - 50 60");
    const FenError error = LoadFen(c.fen);
    ASSERT_EQ(error, FEN_OK) << c.fen << ": " << FenErrorText(error);
    EXPECT_EQ(thread_board.FiftyCount, c.fifty) << c.fen;
    Board board = thread_board;
    // Only the clock may differ from the plain position.
    board.FiftyCount = 0;
    EXPECT_TRUE(SameBoard(board, plain)) << c.fen;
    EXPECT_EQ(game_ply, 0) << c.fen;
  }
}

TEST(LoadFen, MangledTextsNeverCorruptTheBoard) {
  InitBoardForTests();
  const char* seeds[] = {
      "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e3 0 1",
      "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
  };
  const char alphabet[] = "rnbqkpRNBQKP12345678/ -wbKQkqa-h36e\t9x";
  // A fixed seed makes every run mangle the same texts.
  uint64_t seed = 99;
  int accepted = 0;
  for (int trial = 0; trial < 20000; trial++) {
    std::string text = seeds[trial % 3];
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    // Each trial makes one to four edits: one letter replaced by a letter from the alphabet, one
    // letter erased, or the text cut short.
    const int edits = 1 + int((seed >> 33) % 4);
    for (int e = 0; e < edits && !text.empty(); e++) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      const size_t at = size_t(seed >> 33) % text.size();
      switch ((seed >> 20) % 3) {
        case 0:
          // sizeof alphabet - 1 leaves the terminating null out of the draw.
          text[at] = alphabet[(seed >> 40) % (sizeof alphabet - 1)];
          break;
        case 1:
          text.erase(at, 1);
          break;
        case 2:
          text.resize(at);
          break;
      }
    }
    // The board carries on from trial to trial, so an accepted text becomes the position that
    // later refusals must keep.
    const Board before = thread_board;
    const int ply_before = game_ply;
    if (LoadFen(text.c_str()) == FEN_OK) {
      accepted++;
      ASSERT_EQ(VerifyBoard(), 1) << text;
      // The mover must not already attack the opponent's king, the case refused as
      // FEN_OPPONENT_IN_CHECK.
      ASSERT_FALSE(
          IsSquareAttacked(int(thread_board.SideToMove), int(thread_board.KingSquare[thread_board.SideToMove ^ 1])));
      // Generating the legal moves must not trip over any accepted position. The list is emptied
      // again afterwards.
      GenerateLegalMoves(LEGALITY_LIST_START);
      move_list_end = 0;
    } else {
      ASSERT_TRUE(SameBoard(before, thread_board)) << text;
      ASSERT_EQ(game_ply, ply_before);
    }
  }
  // Enough mangled texts must be accepted that the accepting path is really exercised.
  EXPECT_GT(accepted, 1000);
}

TEST(PositionKey, CastlingAndCapturableEnPassant) {
  InitBoardForTests();
  // The position key adds the castling key of the rights held to the board key. At the start all
  // four rights give index 15.
  EXPECT_EQ(GetPositionKey(), thread_board.Key ^ castle_keys[15]);
  // A fixed value, which changes with any change to the key tables.
  EXPECT_EQ(GetPositionKey(), 0x90e444c1f6245655ULL);
  PlayMove("e2e4");
  // An en passant key is added only when a pawn can actually take.
  EXPECT_EQ(GetPositionKey(), thread_board.Key ^ castle_keys[15]) << "no black pawn beside e4";
  SetPosition("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
  PlayMove("e2e4");
  // ep_keys is indexed by file, 4 for e. With no castling rights the castling index is 0.
  EXPECT_EQ(GetPositionKey(), thread_board.Key ^ ep_keys[4] ^ castle_keys[0]);
  PlayMove("e8e7");
  EXPECT_EQ(GetPositionKey(), thread_board.Key ^ castle_keys[0]) << "the chance has passed";
  // The FEN's en passant square gives the same key as the double step played.
  SetPosition("4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1");
  // The set-up text and the played double step give the same key.
  EXPECT_EQ(GetPositionKey(), thread_board.Key ^ ep_keys[4] ^ castle_keys[0]);
}

TEST(MoveKeyTable, ContentsAndLookup) {
  InitBoardForTests();
  testing::internal::CaptureStdout();
  BuildMoveKeyTable();
  // Building prints only when a bucket overflows.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no bucket overflows";
  int entries = 0, full = 0;
  for (int i = 0; i < MOVE_KEY_BUCKETS; i++) {
    int used = 0;
    // Each bucket has four slots, and an empty slot holds 0.
    for (int slot = 0; slot < 4; slot++) used += move_key_table[i].move[slot] != 0;
    entries += used;
    full += used == 4;
  }
  EXPECT_EQ(entries, 3668);
  EXPECT_EQ(full, 13);

  const uint64_t king_step = zobrist_keys[WHITE][KING][Sq("e1")] ^ zobrist_keys[WHITE][KING][Sq("e2")];
  // The two directions of a step share one key difference. The word of the later insertion is the
  // one kept, with e2 in the low six bits, e1 in the next six and the piece from bit 12.
  EXPECT_EQ(LookUpMoveKey(king_step), uint32_t(Sq("e2") | Sq("e1") << 6 | KING << 12)) << "the later insertion";
  const uint64_t knight = zobrist_keys[BLACK][KNIGHT][Sq("g8")] ^ zobrist_keys[BLACK][KNIGHT][Sq("f6")];
  EXPECT_EQ(LookUpMoveKey(knight), uint32_t(Sq("g8") | Sq("f6") << 6 | KNIGHT << 12));
  const uint64_t pawn = zobrist_keys[WHITE][PAWN][Sq("e2")] ^ zobrist_keys[WHITE][PAWN][Sq("e3")];
  EXPECT_EQ(LookUpMoveKey(pawn), 0u) << "pawn moves have no entry";
  // Entries exist only for moves the piece can make.
  const uint64_t jump = zobrist_keys[WHITE][ROOK][Sq("a1")] ^ zobrist_keys[WHITE][ROOK][Sq("b2")];
  EXPECT_EQ(LookUpMoveKey(jump), 0u) << "a rook does not move diagonally";
  // The full key is compared, not just the bucket it falls in.
  EXPECT_EQ(LookUpMoveKey(king_step ^ 1), 0u);

  char buffer[8];
  // A zero move is written as a dash, and other moves as the piece letter followed by both
  // squares.
  EXPECT_STREQ(MoveToPieceText(buffer, 0), "-");
  EXPECT_STREQ(MoveToPieceText(buffer, MakeMoveWord(Sq("g1"), Sq("f3"), KNIGHT)), "Ng1f3");
  EXPECT_STREQ(MoveToPieceText(buffer, MakeMoveWord(Sq("e1"), Sq("e2"), KING)), "Ke1e2");
}

}  // namespace
