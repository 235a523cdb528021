// The command interpreter in process: which keyword each line selects, in
// the fixed order, and what the console, xboard and UCI handlers change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "interface/commands.h"
#include "interface/options.h"
#include "interface/perft.h"
#include "search/driver.h"
#include "search/search.h"
#include "search/tables.h"
#include "search/transposition.h"
#include "test_util.h"

namespace {

// Each test drives ProcessCommand through Interpret, which copies a line into the global
// command_line buffer and returns whatever the handler printed to stdout. Assertions then read the
// interpreter's global mode, clock, search and game state directly. All of that state is global,
// so the fixture resets it before and after each test, and the table-driven tests reset again
// before every case so that no line leaks into the next. kStart is the start position without move
// counters and is used to build a "position fen" line.
constexpr char kStart[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// These are the defaults the assertions compare against: time_left of -1 stands for no clock set,
// and each half value is its full value divided by two.
void ResetModes() {
  uci_mode = 0;
  xboard_mode = 0;
  fritz_mode = 0;
  force_mode = 0;
  post_thinking = 1;
  ponder_on = 1;
  pondering_allowed = 1;
  go_ponder = 0;
  time_left = -1;
  moves_to_go = own_increment = fixed_move_time = node_limit = mate_goal = 0;
  max_depth = 998;
  multi_pv = 1;
  own_book = 1;
  use_egtb = 1;
  aggressivity = cowardice = 100;
  aggressivity_half = cowardice_half = 50;
  pending_best_move = 0;
  search_moves_count = 0;
}

class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSearchForTests();
    ResetModes();
    NewGame();
  }
  // Resetting here as well leaves the defaults in place for whatever test runs next, even after a
  // failing one.
  void TearDown() override {
    ResetModes();
    NewGame();
  }
};

// Interprets one line and returns what it printed.
std::string Interpret(const std::string& line) {
  // snprintf always terminates the buffer and cuts off any line that would overflow command_line.
  std::snprintf(command_line, sizeof command_line, "%s", line.c_str());
  // Capture starts before the handler runs, so a returned empty string means the line printed
  // nothing at all.
  testing::internal::CaptureStdout();
  ProcessCommand();
  return testing::internal::GetCapturedStdout();
}

std::string Fen() { return BoardToFen(); }

// Pairs a command line with a check run on the globals after that line is interpreted.
struct Case {
  const char* line;
  std::function<void()> check;
};

TEST_F(Commands, ShortLinesSelectTheFirstKeywordTheyAbbreviate) {
  const std::vector<Case> cases = {
      {"b",
       [] {
         // "b" acts as "black": black is to move and the engine takes white.
         EXPECT_EQ(thread_board.SideToMove, uint32_t(BLACK));
         EXPECT_EQ(engine_side, WHITE);
       }},
      {"f", [] { EXPECT_EQ(force_mode, 1); }},
      {"p", [] { EXPECT_EQ(post_thinking, 1); }},
      {"pos", [] { EXPECT_EQ(post_thinking, 1); }},
      {"po", [] { EXPECT_EQ(post_thinking, 1); }},
      {"x",
       [] {
         // "x" leaves depth, the UCI flag and pondering at their defaults.
         EXPECT_EQ(max_depth, 998);
         EXPECT_EQ(uci_mode, 0);
         EXPECT_EQ(ponder_on, 1);
       }},
      {"xboard",
       [] {
         EXPECT_EQ(fixed_move_time, 0);
         EXPECT_EQ(moves_to_go, 0);
       }},
      {"sto", [] { EXPECT_EQ(fixed_move_time, 0); }},  // "st" without a value
      {"st 30", [] { EXPECT_EQ(fixed_move_time, 3000); }},
      {"STOP", [] { EXPECT_EQ(fixed_move_time, 0); }},  // the stop handler, not "st"
      {"sd 7", [] { EXPECT_EQ(max_depth, 7); }},
      {"time 1234", [] { EXPECT_EQ(time_left, 1234); }},
      {"time -50", [] { EXPECT_EQ(time_left, 0); }},  // never the "no clock" value
      {"otime 250", [] { EXPECT_EQ(time_left, -1); }},
      {"otim 250", [] { EXPECT_EQ(time_left, -1); }},
      {"easy", [] { EXPECT_EQ(ponder_on, 0); }},
      {"fritz",
       [] {
         EXPECT_EQ(fritz_mode, 1);
         EXPECT_EQ(uci_mode, 0);
       }},
      {"level 40 5 0",
       [] {
         // Here "level" sets no clock, so time_left keeps its no-clock value of -1.
         EXPECT_EQ(moves_to_go, 40);
         EXPECT_EQ(own_increment, 0);
         EXPECT_EQ(time_left, -1);
       }},
      {"level 0 2 12",
       [] {
         EXPECT_EQ(moves_to_go, 0);
         // Increments are kept in centiseconds, like "st 30" becoming 3000: 12 seconds is stored
         // as 1200.
         EXPECT_EQ(own_increment, 1200);
       }},
      {"level 40 5:30 7",
       [] {
         // The "minutes:seconds" base form parses past the colon, so the increment 7 still becomes
         // 700.
         EXPECT_EQ(moves_to_go, 40);
         EXPECT_EQ(own_increment, 700);
       }},
      {"   nopost", [] { EXPECT_EQ(post_thinking, 0); }},
      {"NOPOST", [] { EXPECT_EQ(post_thinking, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetModes();
    NewGame();
    // Starting from 3 makes the change to 7 visible against a value other than the default.
    if (std::string(c.line) == "sd 7") max_depth = 3;
    Interpret(c.line);
    c.check();
  }
}

// A leading blank before a move keeps it from being read as a move, even though indented keywords
// such as "   nopost" still work.
TEST_F(Commands, LinesThatSelectNothingChangeNothing) {
  for (const char* line : {"j", "k", "v", "y", "z", "", "   ", "protover 2", "accepted", "random", "computer",
                           "name Someone", "rating 2000 1900", "ping 3", " e2e4", "?", "usermove e2e4"}) {
    SCOPED_TRACE(line);
    ResetModes();
    NewGame();
    const std::string before = Fen();
    EXPECT_EQ(Interpret(line), "");
    EXPECT_EQ(Fen(), before);
    EXPECT_EQ(post_thinking, 1);
    EXPECT_EQ(force_mode, 0);
    EXPECT_EQ(game_ply, 0);
  }
}

TEST_F(Commands, PrintingCommands) {
  // first_line is the expected prefix of the output, and lines is the expected number of newline
  // characters.
  struct Printed {
    const char* line;
    const char* first_line;
    int lines;
  };
  const Printed cases[] = {
      {"i", "readyok", 1},
      {"isready", "readyok", 1},
      {"mvd", "castling flags = 15", 1},
      {"bk", "Current nhash1 = ", 2},
      {"bkm", "Current nhash1 = ", 2},
      {"egtbstat", "UseEGTB = TRUE", 3},
      {"evl", "Heuristic = ", 12},
      {"brd", "*R*N*B*Q*K*B*N*R", 8},
      {"uci", "id name Dravelnor 1.60", 14},
      {"uc", "id name Dravelnor 1.60", 14},
      {"ucinew", "id name Dravelnor 1.60", 14},
      {"perft 3", "total moves = 8902 time = ", 1},
      {"m", "-------------- Legal moves: ----------------", 3},
  };
  for (const Printed& c : cases) {
    SCOPED_TRACE(c.line);
    ResetModes();
    NewGame();
    const std::string out = Interpret(c.line);
    // rfind with position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(out.rfind(c.first_line, 0), 0u) << out;
    int lines = 0;
    for (char ch : out) lines += ch == '\n';
    EXPECT_EQ(lines, c.lines) << out;
  }
  // The second line of the "bkm" output reports that no book is loaded.
  EXPECT_NE(Interpret("bkm").find("No book loaded..."), std::string::npos);
  const std::string moves = Interpret("moves");
  EXPECT_NE(moves.find("Ng1f3 ("), std::string::npos) << moves;
  EXPECT_NE(moves.find("Pe2e4 ("), std::string::npos) << moves;
}

TEST_F(Commands, PerftWithoutAUsableDepthPrintsNothing) {
  for (const char* line : {"perft", "perft 0", "perft -3", "perft x", "perft 99"}) {
    SCOPED_TRACE(line);
    // Presetting 17 shows that each rejected depth (missing, zero, negative, not a number or too
    // large) still clears the move list.
    move_list_end = 17;
    EXPECT_EQ(Interpret(line), "");
    EXPECT_EQ(move_list_end, 0);
  }
}

TEST_F(Commands, TypedMoves) {
  // Force mode keeps the engine from replying, so game_ply counts only typed moves.
  force_mode = 1;
  Interpret("e2e4");
  Interpret("E7E5");
  EXPECT_EQ(game_ply, 2);
  EXPECT_EQ(Interpret("e2e5"), "Illegal move: e2e5\n");
  // The trailing '\r' reaches the parser as a blank, and the move is still accepted.
  EXPECT_EQ(Interpret("g1f3 \r"), "");  // a CRLF line: its '\r' arrives as a blank
  EXPECT_EQ(game_ply, 3);
  EXPECT_EQ(Interpret("a1a3"), "Illegal move: a1a3\n");
  EXPECT_EQ(game_ply, 3);
  // Take-backs: "undo" one ply, "remove" two, neither below the start.
  Interpret("undo");
  EXPECT_EQ(game_ply, 2);
  Interpret("remove");
  EXPECT_EQ(game_ply, 0);
  EXPECT_EQ(Fen(), BoardToFen());
  // At ply 0, both take-backs leave the ply at 0.
  Interpret("undo");
  Interpret("remove");
  EXPECT_EQ(game_ply, 0);
  Interpret("e2e4");
  // "remove" with only one ply played stops at the start and does not go below it.
  Interpret("remove");
  EXPECT_EQ(game_ply, 0);
  EXPECT_TRUE(VerifyBoard());
}

TEST_F(Commands, TypedPromotionsNeedTheirLetter) {
  force_mode = 1;
  SetPosition("8/4P3/8/8/8/8/k7/4K3 w - -");
  // Without a promotion letter, the pawn push to the last rank matches no legal move.
  EXPECT_EQ(Interpret("e7e8"), "Illegal move: e7e8\n");
  EXPECT_EQ(Interpret("e7e8n"), "");
  EXPECT_EQ(thread_board.Square[E8], KNIGHT);
}

TEST_F(Commands, SideSwitchPassesTheTurnAndASwitchBackTakesItBack) {
  force_mode = 1;
  Interpret("e2e4");
  Interpret("white");
  EXPECT_EQ(thread_board.SideToMove, uint32_t(WHITE));
  EXPECT_EQ(engine_side, BLACK);
  // The move stays in the game, behind a record of no move that no
  // take-back passes.
  EXPECT_EQ(game_ply, 2);
  // The null record sits at index 1, after e2e4 at index 0, and the fifty-move count restarts.
  EXPECT_EQ(game_history[1].Move, 0u);
  EXPECT_EQ(thread_board.FiftyCount, 0);
  EXPECT_TRUE(VerifyBoard());
  // The take-back stops at the null record, so the ply stays at 2.
  Interpret("undo");
  EXPECT_EQ(game_ply, 2);
  EXPECT_TRUE(VerifyBoard());
  Interpret("d2d4");
  EXPECT_EQ(game_ply, 3);
  Interpret("black");  // already black to move: the history stays
  EXPECT_EQ(game_ply, 3);
  EXPECT_EQ(engine_side, WHITE);
  // A pair leaves the game as it was.
  Interpret("white");
  Interpret("black");
  EXPECT_EQ(game_ply, 3);
  EXPECT_EQ(thread_board.SideToMove, uint32_t(BLACK));
  Interpret("undo");
  // After the white/black pair, one undo removes d2d4 itself.
  EXPECT_EQ(game_ply, 2);
  EXPECT_TRUE(VerifyBoard());
}

TEST_F(Commands, LoadfenKeepsThePositionOnABadText) {
  Interpret("loadfen 4k3/8/8/8/8/8/8/4K2R w K - 0 1");
  EXPECT_EQ(Fen().rfind("4k3/8/8/8/8/8/8/4K2R w K", 0), 0u);
  const std::string before = Fen();
  // The texts are, in order: empty, empty after the space, no kings, not a FEN, and only seven
  // ranks. Each one prints the "Illegal position: " prefix.
  for (const char* line : {"loadfen", "loadfen ", "loadfen 8/8/8/8/8/8/8/8 w - -", "loadfen garbage",
                           "loadfen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq -"}) {
    SCOPED_TRACE(line);
    const std::string out = Interpret(line);
    EXPECT_EQ(out.rfind("Illegal position: ", 0), 0u) << out;
    EXPECT_EQ(Fen(), before);
  }
  // Indented, the text still starts after the keyword.
  Interpret("   loadfen 4k3/8/8/8/8/8/8/R3K3 w Q -");
  EXPECT_EQ(Fen().rfind("4k3/8/8/8/8/8/8/R3K3 w Q", 0), 0u);
}

TEST_F(Commands, UciPosition) {
  uci_mode = 1;
  // A held ponder result stays for its "ponderhit" or "stop", whatever
  // position comes before them.
  go_ponder = 1;
  pending_best_move = 77;
  Interpret("position");
  EXPECT_EQ(pending_best_move, Move(77));
  // Bad tokens are skipped rather than ending the list: xyz and a1a3 are dropped, and g1f3 is
  // still played.
  Interpret("position startpos moves e2e4 e7e5 xyz a1a3 g1f3");
  EXPECT_EQ(pending_best_move, Move(77));
  EXPECT_EQ(go_ponder, 1);
  go_ponder = 0;
  EXPECT_EQ(game_ply, 3);
  EXPECT_EQ(Fen().rfind("rnbqkbnr/pppp1ppp/8/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq", 0), 0u) << Fen();

  Interpret(std::string("position fen ") + kStart + " 0 1 moves d2d4 D7D5");
  EXPECT_EQ(game_ply, 2);
  // Moves apply from the side to move given in the FEN, here black, so the king walk leaves white
  // to move.
  Interpret("position fen 4k3/8/8/8/8/8/4P3/4K3 b - - moves e8d7");
  EXPECT_EQ(Fen().rfind("8/3k4/8/8/8/8/4P3/4K3 w", 0), 0u) << Fen();
  // A refused FEN keeps the position, and its moves are not tried on it.
  const std::string before = Fen();
  // A refused FEN is reported as a UCI "info string" line.
  EXPECT_NE(Interpret("position fen 8/8/8/8/8/8/8/8 w - - moves e2e4").find("info string"), std::string::npos);
  EXPECT_EQ(Fen(), before);
  Interpret("position fen");
  EXPECT_EQ(Fen(), before);
}

TEST_F(Commands, SetOption) {
  Interpret("setoption name Hash value 64");
  // 64 MB is 67108864 bytes, and 67108864 / 20 gives 3355443 entries, so each entry counts as 20
  // bytes.
  EXPECT_EQ(tt_entries, 3355443u);
  Interpret("setoption name Hash value 5000");  // held to the announced maximum
  EXPECT_EQ(tt_entries, uint32_t((1024ull << 20) / 20));
  Interpret("setoption name Hash value 8");
  EXPECT_EQ(tt_entries, uint32_t((8ull << 20) / 20));

  Interpret("setoption name Aggressivity value 301");
  // 301 is held to 300, and the half is 300 / 2 = 150.
  EXPECT_EQ(aggressivity, 300);
  EXPECT_EQ(aggressivity_half, 150);
  Interpret("setoption name Defensivity value 77");
  EXPECT_EQ(cowardice, 77);
  // The half uses integer division: 77 / 2 = 38.
  EXPECT_EQ(cowardice_half, 38);
  Interpret("setoption name Defensivity value -5");
  EXPECT_EQ(cowardice, 0);
  Interpret("setoption name MultiPV value 0");
  EXPECT_EQ(multi_pv, 1);
  Interpret("setoption name MultiPV value 3");
  EXPECT_EQ(multi_pv, 3);
  Interpret("setoption name MultiPV 5");  // no "value": nothing
  EXPECT_EQ(multi_pv, 3);
  Interpret("setoption nam MultiPV value 4");  // "nam" abbreviates "name"
  EXPECT_EQ(multi_pv, 4);
  Interpret("setoption MultiPV value 6");
  EXPECT_EQ(multi_pv, 4);

  Interpret("setoption name OwnBook value false");
  EXPECT_EQ(own_book, 0);
  Interpret("setoption name OwnBook value yes");
  // Only "true" or "false" are read; "yes" keeps the previous value of 0.
  EXPECT_EQ(own_book, 0);
  Interpret("setoption name OwnBook value true");
  EXPECT_EQ(own_book, 1);

  const std::string path = tb_path;
  use_egtb = 0;
  // While use_egtb is 0, the path is not changed.
  Interpret("setoption name NalimovPath value d:\\tb");
  EXPECT_EQ(tb_path, path);
  use_egtb = 1;
  Interpret("setoption name NalimovPath value " + std::string(2000, 'x'));
  EXPECT_EQ(tb_path, path);
  // The value runs to the end of the line, so the comma and the inner space stay in the path.
  Interpret("setoption name NalimovPath value d:\\tb, e:\\more tables");
  EXPECT_STREQ(tb_path, "d:\\tb, e:\\more tables");
  // Restores the saved path so later tests see it unchanged.
  std::snprintf(tb_path, TB_PATH_SIZE, "%s", path.c_str());

  // "Clear Hash" empties the table.
  Interpret("setoption name Hash value 1");
  // Stores an entry for the current start position so that FindHashEntry has something to find
  // before the clear.
  StoreTranspositionTable(20, FindLegal("e2e4"), 12, 1, 0, 0);
  ASSERT_NE(FindHashEntry(), nullptr);
  Interpret("setoption name Clear Hash");
  EXPECT_EQ(FindHashEntry(), nullptr);
  NewGame();
}

TEST_F(Commands, GoLimits) {
  uci_mode = 1;
  post_thinking = 0;
  Interpret("position fen 4k3/8/8/8/8/8/4P3/4K3 b - -");
  // With black to move, only btime and binc count: 30000 ms becomes 3000 and 70 ms becomes 7, both
  // in centiseconds.
  const std::string out = Interpret("go wtime 60000 btime 30000 winc 500 binc 70 depth 2");
  EXPECT_EQ(time_left, 3000);
  EXPECT_EQ(own_increment, 7);
  EXPECT_EQ(max_depth, 2);
  EXPECT_NE(out.find("bestmove "), std::string::npos);

  Interpret("position startpos");
  // searchmoves takes every following token. e7e5 is illegal and the repeated e2e4 counts once,
  // giving 2, and the wtime and depth that follow are never read as limits.
  Interpret("go searchmoves e2e4 e7e5 d2d4 e2e4 wtime 1000 depth 1");
  EXPECT_EQ(search_moves_count, 2);  // e7e5 is not legal here, e2e4 counts once
  EXPECT_EQ(time_left, -1);          // the walk ended at searchmoves
  EXPECT_EQ(max_depth, 998);

  Interpret("position startpos");
  max_depth = 3;
  // "depth" with no number behind it sets the limit to 0.
  Interpret("go depth");
  EXPECT_EQ(max_depth, 0);
  Interpret("position startpos");
  // A movetime of 5 ms becomes 1, not the 0 that plain division by ten would give.
  Interpret("go movetime 5 nodes 500");
  EXPECT_EQ(fixed_move_time, 1);
  EXPECT_EQ(node_limit, 500);
}

}  // namespace
