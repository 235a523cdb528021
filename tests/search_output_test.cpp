// Thinking output: exact UCI and xboard lines, mate scores, silences and the
// principal variation walked out of the transposition table.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

#include "board/notation.h"
#include "interface/input.h"
#include "interface/options.h"
#include "interface/poll.h"
#include "platform/clock.h"
#include "search/output.h"
#include "search/search.h"
#include "search/tables.h"
#include "search/transposition.h"
#include "test_util.h"

namespace {

// Start position for every test; SetUp finds the root moves e2e4, d2d4 and g1f3 in it, and the
// stored lines below are played from it.
const char* const kStart = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Capture's time and nps checks are built around this value: each printed time must fall between
// it and it plus the centiseconds the printing itself took.
constexpr int32_t kElapsed = 250;  // centiseconds the fixture backdates the search start by

// SetUp builds a small root of three moves, all scored 0, with every counter and switch the
// printers read set to a known value, so each test changes only what it checks. With
// iteration_depth 4 the printed lines show depth 5.
class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBoardForTests();
    // A one-unit table so StoreLine's entries can be stored and walked; HashfullIsZeroWithoutTable
    // sets it to zero instead.
    ASSERT_TRUE(SetHashSize(1));
    SetPosition(kStart);
    search_id = 1;
    ply = 0;
    // Recorded so tests can check that walking a variation leaves game_ply where it started.
    root_game_ply = game_ply;
    const char* roots[] = {"e2e4", "d2d4", "g1f3"};
    for (int i = 0; i < 3; i++) {
      // FindLegal gives 0 for a text that is no legal move, so the assertion catches a misspelled
      // root move.
      move_list[i].move = FindLegal(roots[i]);
      ASSERT_NE(move_list[i].move, 0u);
      root_scores[i] = 0;
    }
    move_list_end = 3;
    root_move_index = 0;
    iteration_depth = 4;
    seldepth = 9;
    nodes = 0;
    hash_writes = 0;
    tbhits = 0;
    last_info_nodes = 0;
    mate_goal = 0;
    multi_pv = 1;
    silent_search = 0;
    post_thinking = 1;
    poll_interval = 20000;
    // Starts at -1 so tests can see which printers set it to 5.
    nps_report_interval = -1;
    ponder_move = 0;
  }

  // Stores a principal variation below the root move: each text is the
  // stored best move of the position reached so far.
  void StoreLine(Move root, std::initializer_list<const char*> moves) {
    // The root move is made first so the entries are stored for positions below it. Each entry is
    // stored before its move is made, so it belongs to the position that move is played from. made
    // counts the root move too, so the loop unmakes every move made here.
    MakeMove(root, 1);
    int made = 1;
    for (const char* text : moves) {
      const Move m = FindLegal(text);
      ASSERT_NE(m, 0u) << text;
      StoreTranspositionTable(8, m, 0, HASH_EXACT, 0, 0);
      MakeMove(m, 1);
      made++;
    }
    while (made--) UnmakeMove();
  }

  // Yields the move a stored line plays after the root move, for comparing with ponder_move.
  Move ReplyTo(Move root, const char* text) {
    MakeMove(root, 1);
    const Move reply = FindLegal(text);
    UnmakeMove();
    return reply;
  }

  // Whatever PrintPrincipalVariation writes to stdout for that root move, as a string.
  std::string Variation(int root_index) {
    testing::internal::CaptureStdout();
    PrintPrincipalVariation(root_index);
    return testing::internal::GetCapturedStdout();
  }

  // Runs a printer with the search started kElapsed centiseconds ago and
  // returns its output with the clock-dependent fields checked and replaced:
  // "time" by <t> (xboard: the third number by <t>) and "nps" by <n>.
  template <typename F>
  std::string Capture(F print) {
    // Taken before the start time is backdated, so hi below also covers the time spent printing.
    // Example: if printing takes 1 centisecond, lo is 250 and hi is 251.
    const int32_t before = ClockCentiseconds();
    search_start_time = before - kElapsed;
    testing::internal::CaptureStdout();
    print();
    std::string out = testing::internal::GetCapturedStdout();
    const int64_t lo = kElapsed, hi = kElapsed + (ClockCentiseconds() - before);
    std::smatch m;
    std::string result;
    // Three alternatives: UCI " time N ", UCI " nps N ", and the start of an xboard line, "depth
    // score time". Their spaces are consumed, so each replacement puts them back.
    static const std::regex field(" time (\\d+) | nps (\\d+) |^(\\d+ -?\\d+) (\\d+) ");
    std::string rest = out;
    while (std::regex_search(rest, m, field)) {
      result += m.prefix();
      if (m[1].matched) {
        const int64_t t = std::stoll(m[1]);
        // The printed time is in milliseconds, derived from centiseconds, so it ends in 0 and
        // divided by 10 must lie within [lo, hi].
        EXPECT_EQ(t % 10, 0) << out;
        EXPECT_TRUE(t / 10 >= lo && t / 10 <= hi) << out;
        result += " time <t> ";
      } else if (m[2].matched) {
        const uint64_t n = std::stoull(m[2]);
        // nps is nodes per second, so it falls between nodes*100/hi and nodes*100/lo. Example:
        // 3000000000 nodes over 250 centiseconds gives 1200000000.
        EXPECT_TRUE(n >= uint64_t(nodes) * 100 / hi && n <= uint64_t(nodes) * 100 / lo) << out;
        result += " nps <n> ";
      } else {
        // In the xboard head the third number is the time in centiseconds; the depth and score are
        // kept.
        const int64_t t = std::stoll(m[4]);
        EXPECT_TRUE(t >= lo && t <= hi) << out;
        result += m[3].str() + " <t> ";
      }
      // Scanning continues after the match, so every field on every line is checked.
      rest = m.suffix();
    }
    return result + rest;
  }
};

TEST_F(OutputTest, UciLineWithVariationAndCounters) {
  StoreLine(move_list[0].move, {"e7e5", "g1f3"});
  root_scores[0] = 31;
  nodes = 3000000000u;  // beyond 2^31: printed unsigned, nps computed in 64 bits
  last_info_nodes = 0;
  hash_writes = 5000000;  // 5000000 * 1000 overflows 32 bits
  tbhits = 7;
  EXPECT_EQ(Capture([] { PrintUciInfo(0, 3, 1); }),
            "info depth 5 seldepth 9 score cp 31 nodes 3000000000 time <t> hashfull 95368 nps <n> tbhits 7 pv e2e4 "
            "e7e5 g1f3\n");
  // A printed line records the node count it reported.
  EXPECT_EQ(last_info_nodes, 3000000000u);
  EXPECT_EQ(nps_report_interval, 5);
  // The second move of the printed variation becomes the move to ponder on.
  EXPECT_EQ(ponder_move, ReplyTo(move_list[0].move, "e7e5"));
}

// Bound 1 prints "upperbound", 2 prints "lowerbound" and 3 prints neither. Mate scores turn plies
// into moves: MATE_SCORE - 3 is mate 2, and -(MATE_SCORE - 4) is mate -2. With goal 3, MATE_SCORE
// - 7 would be mate 4, beyond the goal, so it prints cp 0.
TEST_F(OutputTest, UciScoresBoundsAndMateGoal) {
  struct Case {
    int32_t score, bound, goal;
    const char* text;
  };
  const Case cases[] = {
      {150, 3, 0, "score cp 150 nodes"},
      {-7, 1, 0, "score cp -7 upperbound nodes"},
      {-7, 2, 0, "score cp -7 lowerbound nodes"},
      {31000, 3, 0, "score cp 31000 nodes"},
      {MATE_SCORE - 1, 3, 0, "score mate 1 nodes"},
      {MATE_SCORE - 3, 2, 0, "score mate 2 lowerbound nodes"},
      {-(MATE_SCORE - 2), 3, 0, "score mate -1 nodes"},
      {-(MATE_SCORE - 4), 1, 0, "score mate -2 upperbound nodes"},
      // A mate search shows the mates within its goal and 0 for its bound
      // when there is none.
      {MATE_SCORE - 5, 3, 3, "score mate 3 nodes"},
      {MATE_SCORE - 3, 3, 3, "score mate 2 nodes"},
      {MATE_SCORE - 6, 3, 3, "score mate 3 nodes"},
      {MATE_SCORE - 7, 3, 3, "score cp 0 nodes"},
      {100, 3, 3, "score cp 0 nodes"},
      {-(MATE_SCORE - 6), 3, 3, "score cp 0 nodes"},
  };
  for (const Case& c : cases) {
    root_scores[0] = c.score;
    mate_goal = c.goal;
    const std::string line = Capture([&] { PrintUciInfo(1, c.bound, 1); });
    // " 0 time" is the node count, still 0 from SetUp.
    EXPECT_EQ(line,
              std::string("info depth 5 seldepth 9 ") + c.text + " 0 time <t> hashfull 0 nps <n> tbhits 0 pv e2e4\n");
  }
}

// With its last argument 0 the line names the current root move instead of a variation;
// root_move_index 1 is d2d4, printed as move number 2.
TEST_F(OutputTest, CurrentMoveLine) {
  root_move_index = 1;
  nodes = 250000;
  EXPECT_EQ(Capture([] { PrintUciInfo(0, 3, 0); }),
            "info depth 5 seldepth 9 score cp 0 nodes 250000 time <t> hashfull 0 nps <n> tbhits 0 currmove d2d4 "
            "currmovenumber 2\n");
}

// Each printer stays silent below its own node gap unless forced: 30000 since the last UCI line,
// 100000 for xboard, 50000 for multipv and 200000 for statistics. A count of 0 always prints. In
// the case 10000 after 50000 the unsigned difference wraps to a huge gap, so the line prints.
TEST_F(OutputTest, SilencesByNodeCount) {
  struct Case {
    const char* printer;
    uint32_t nodes, last;
    int force;
    bool prints;
  };
  const Case cases[] = {
      {"uci", 0, 0, 0, true},         {"uci", 31000, 1000, 0, false}, {"uci", 31001, 1000, 0, true},
      {"uci", 31000, 1000, 1, true},  {"uci", 10000, 50000, 0, true},  // the difference is taken unsigned
      {"xboard", 0, 0, 0, true},      {"xboard", 1, 0, 0, false},     {"xboard", 100000, 0, 0, false},
      {"xboard", 100001, 0, 0, true}, {"xboard", 50, 0, 1, true},     {"multipv", 50000, 0, 0, false},
      {"multipv", 50001, 0, 0, true}, {"multipv", 0, 0, 0, true},     {"stats", 200000, 0, 0, false},
      {"stats", 200001, 0, 0, true},  {"stats", 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.printer << " nodes " << c.nodes << " force " << c.force);
    nodes = c.nodes;
    last_info_nodes = c.last;
    nps_report_interval = -1;
    const std::string p = c.printer;
    testing::internal::CaptureStdout();
    if (p == "uci")
      PrintUciInfo(c.force, 3, 1);
    else if (p == "xboard")
      PrintThinkingLine(c.force);
    else if (p == "multipv")
      PrintUciMultiPvInfo(0, 3);
    else
      PrintUciStatistics();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(!out.empty(), c.prints) << out;
    if (p == "uci") {
      // The recorded count changes only when a line is printed.
      EXPECT_EQ(last_info_nodes, c.prints ? c.nodes : c.last);
    }
    // The statistics printer resets the report interval even when silent.
    if (p == "stats" || c.prints) {
      EXPECT_EQ(nps_report_interval, p == "xboard" ? -1 : 5);
    }
  }
}

// silent_search silences both printers; post_thinking 0 silences the xboard line on its own.
TEST_F(OutputTest, SilentSearchAndNopostPrintNothing) {
  silent_search = 1;
  testing::internal::CaptureStdout();
  PrintUciInfo(1, 3, 1);
  PrintThinkingLine(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  silent_search = 0;
  post_thinking = 0;
  testing::internal::CaptureStdout();
  PrintThinkingLine(1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(OutputTest, StatisticsLine) {
  nodes = 400000;
  hash_writes = 2621;
  tbhits = 12;
  // Set after SetUp's SetHashSize, so hashfull is taken against this entry count.
  tt_entries = 52428;
  EXPECT_EQ(Capture([] { PrintUciStatistics(); }), "info nps <n> nodes 400000 tbhits 12 hashfull 49\n");
}

// With no table, hashfull prints 0 even though hash_writes is 10.
TEST_F(OutputTest, HashfullIsZeroWithoutTable) {
  ASSERT_TRUE(SetHashSize(0));
  hash_writes = 10;
  nodes = 0;
  EXPECT_EQ(Capture([] { PrintUciStatistics(); }), "info nps <n> nodes 0 tbhits 0 hashfull 0\n");
  EXPECT_EQ(Capture([] { PrintUciInfo(1, 3, 1); }),
            "info depth 5 seldepth 9 score cp 0 nodes 0 time <t> hashfull 0 nps <n> tbhits 0 pv e2e4\n");
}

// Scores up to 31000 print as they are; mate scores and scores above 31000 print as the mapped
// numbers listed.
TEST_F(OutputTest, XboardLineAndScores) {
  StoreLine(move_list[0].move, {"c7c5"});
  struct Case {
    int32_t score;
    const char* head;
  } cases[] = {
      {MATE_SCORE - 1, "5 32766"},
      {-(MATE_SCORE - 2), "5 -32765"},
      {31000, "5 31000"},
      {31001, "5 31068"},
      {-25, "5 -25"},
  };
  nodes = 123456;
  for (const Case& c : cases) {
    root_scores[0] = c.score;
    EXPECT_EQ(Capture([] { PrintThinkingLine(0); }), std::string(c.head) + " <t> 123456 e2e4 c7c5\n");
  }
}

TEST_F(OutputTest, MultiPvLines) {
  StoreLine(move_list[0].move, {"e7e5", "g1f3"});
  multi_pv = 2;
  root_scores[0] = 40;
  root_scores[1] = MATE_SCORE - 1;
  root_move_index = 1;
  mate_goal = 3;  // a line that proves no mate within it shows 0
  nodes = 60000;
  EXPECT_EQ(Capture([] { PrintUciMultiPvInfo(1, 2); }),
            "info multipv 1 depth 5 seldepth 9 score cp 0 nodes 60000 time <t> hashfull 0 nps <n> tbhits 0 "
            "currmove d2d4 currmovenumber 2 pv e2e4 e7e5 g1f3\n"
            "info multipv 2 depth 5 seldepth 9 score mate 1 lowerbound nodes 60000 time <t> hashfull 0 nps <n> "
            "tbhits 0 currmove d2d4 currmovenumber 2 pv d2d4\n");
  // Never more lines than root moves.
  multi_pv = 5;
  // Only one root move remains, so five requested lines shrink to one.
  move_list_end = 1;
  const std::string out = Capture([] { PrintUciMultiPvInfo(0, 3); });
  EXPECT_EQ(out.find("multipv 2"), std::string::npos) << out;
  EXPECT_NE(out.find("multipv 1"), std::string::npos) << out;
}

// An analysis left running for a day: the node and tablebase counters are far
// past 2^32, and every line prints them, and the speed from them, as they are.
TEST_F(OutputTest, CountersOfAnAnalysisOfADay) {
  StoreLine(move_list[0].move, {"e7e5"});
  constexpr uint64_t kNodes = 605000000123ull;  // a day at 7 M nodes a second
  nodes = kNodes;
  tbhits = 5000000007ull;
  multi_pv = 2;
  const std::string counters = " nodes 605000000123 time <t> hashfull 0 nps <n> tbhits 5000000007 ";
  EXPECT_EQ(Capture([] { PrintUciInfo(0, 3, 1); }), "info depth 5 seldepth 9 score cp 0" + counters + "pv e2e4 e7e5\n");
  EXPECT_EQ(last_info_nodes, kNodes);
  EXPECT_EQ(Capture([] { PrintUciStatistics(); }), "info nps <n> nodes 605000000123 tbhits 5000000007 hashfull 0\n");
  EXPECT_EQ(Capture([] { PrintUciMultiPvInfo(0, 3); }), "info multipv 1 depth 5 seldepth 9 score cp 0" + counters +
                                                            "currmove e2e4 currmovenumber 1 pv e2e4 e7e5\n" +
                                                            "info multipv 2 depth 5 seldepth 9 score cp 0" + counters +
                                                            "currmove e2e4 currmovenumber 1 pv d2d4\n");
  // The running and the final xboard lines print the same counters and variation.
  EXPECT_EQ(Capture([] { PrintThinkingLine(0); }), "5 0 <t> 605000000123 e2e4 e7e5\n");
  EXPECT_EQ(Capture([] { PrintFinalThinkingLine(); }), "5 0 <t> 605000000123 e2e4 e7e5\n");

  // The "." status line, asked for while the search is inside root move 1.
  root_move_count = 3;
  // Made so the status is asked for from inside root move 1, as during a search.
  MakeMove(move_list[0].move, 1);
  ResetInput();
  // The poll reads this as if a "." had been typed.
  std::strcpy(pending_input, ".\n");
  testing::internal::CaptureStdout();
  PollInputDuringSearch();
  const std::string status = testing::internal::GetCapturedStdout();
  UnmakeMove();
  EXPECT_TRUE(std::regex_match(status, std::regex("stat01: [0-9]+ 605000000123 5 3 4 e2e4\n"))) << status;
}

// Four weeks of analysis: the time in milliseconds is past 2^31.
TEST_F(OutputTest, TimeOfAnAnalysisOfWeeks) {
  // 241920000 centiseconds fits in int32, but as milliseconds, 2419200000, it passes 2^31
  // (2147483648).
  constexpr int32_t kFourWeeks = 28 * 24 * 3600 * 100;  // centiseconds
  const int32_t before = ClockCentiseconds();
  search_start_time = before - kFourWeeks;
  testing::internal::CaptureStdout();
  PrintUciInfo(1, 3, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const int64_t late = ClockCentiseconds() - before;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(" time ([0-9]+) "))) << out;
  const int64_t ms = std::stoll(m[1]);
  EXPECT_GE(ms, int64_t(kFourWeeks) * 10) << out;
  EXPECT_LE(ms, (int64_t(kFourWeeks) + late) * 10) << out;
}

// The stored line gives the walk e7e5 and g1f3; the position after g1f3 then holds an entry with
// move 0.
TEST_F(OutputTest, VariationStopsAtAMissingEntryOrAnEntryWithoutMove) {
  StoreLine(move_list[0].move, {"e7e5", "g1f3"});
  // The position after e2e4 e7e5 g1f3 holds a bound without a move.
  MakeMove(move_list[0].move, 1);
  PlayMove("e7e5");
  PlayMove("g1f3");
  StoreTranspositionTable(8, 0, -20, HASH_UPPER, 0, 0);
  // Comma operator: three unmakes in order, back to the root.
  UnmakeMove(), UnmakeMove(), UnmakeMove();
  const uint64_t key = thread_board.Key;
  const int32_t castling = thread_board.Castling;
  // The walk ends at the entry without a move and restores the board, key, castling rights and ply
  // it started from.
  EXPECT_EQ(Variation(0), " e2e4 e7e5 g1f3");
  EXPECT_EQ(ponder_move, ReplyTo(move_list[0].move, "e7e5"));
  EXPECT_EQ(thread_board.Key, key);
  EXPECT_EQ(int32_t(thread_board.Castling), castling);
  EXPECT_EQ(game_ply, root_game_ply);
  EXPECT_TRUE(VerifyBoard());

  // No entry after d2d4: the root move alone, and no reply to offer.
  ponder_move = 0;
  // No entry after d2d4, so only the root move prints and ponder_move stays 0.
  EXPECT_EQ(Variation(1), " d2d4");
  EXPECT_EQ(ponder_move, 0u);
}

TEST_F(OutputTest, VariationIsAtMostTwentyMoves) {
  // A knight dance that returns to the root position: the table alone would
  // walk it for ever.
  StoreTranspositionTable(8, move_list[2].move, 0, HASH_EXACT, 0, 0);
  StoreLine(move_list[2].move, {"g8f6", "f3g1", "f6g8"});
  std::string expected;
  for (int n = 0; n < 5; n++) expected += " g1f3 g8f6 f3g1 f6g8";
  // Five rounds of four moves: the walk stops at twenty.
  EXPECT_EQ(Variation(2), expected);
  EXPECT_EQ(game_ply, root_game_ply);
  EXPECT_TRUE(VerifyBoard());
}

TEST_F(OutputTest, VariationFromInsideARootMoveKeepsThatMoveMade) {
  StoreLine(move_list[0].move, {"e7e5", "g1f3"});
  // The variation of e2e4 is printed while d2d4 is still made; the walk must undo only its own
  // moves.
  MakeMove(move_list[1].move, 1);  // the search is inside root move d2d4
  const uint64_t key = thread_board.Key;
  EXPECT_EQ(Variation(0), " e2e4 e7e5 g1f3");
  EXPECT_EQ(game_ply, root_game_ply + 1);
  EXPECT_EQ(thread_board.Key, key);
  // The last history record is still d2d4, so the walk's own moves were all taken back.
  EXPECT_EQ(game_history[game_ply - 1].Move, move_list[1].move);
  EXPECT_TRUE(VerifyBoard());
  UnmakeMove();
}

}  // namespace
