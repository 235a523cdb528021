// What xboard-protocol front ends do during a game besides xboard itself: a
// GUI that sends no clock, a ping or a display toggle while the engine
// thinks, a position that several rules end at once, the hint of a
// promotion.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

bool IsThinkingLine(const std::string& line) {
  static const std::regex thinking(R"([0-9]+ -?[0-9]+ [0-9]+ [0-9]+( .*)?)");
  return std::regex_match(line, thinking);
}

// The engine started, then the lines, each of which must print nothing.
testing::AssertionResult ReadyAfter(EngineSession& engine, const std::vector<std::string>& lines) {
  if (const testing::AssertionResult ready = Ready(engine); !ready) return ready;
  for (const std::string& line : lines) {
    const std::vector<std::string> out = engine.Run(line);
    if (!out.empty()) return testing::AssertionFailure() << line << " printed:\n" << Join(out);
  }
  return testing::AssertionSuccess();
}

// The move of a "move X" line; "" when none came in time.
std::string MoveOf(const WaitResult& result) {
  if (!result.matched) return "";
  const std::vector<std::string> words = Split(result.match());
  return words.size() == 2 ? words[1] : "";
}

// ---- a front end that sends no clock ----

// gnome-chess starts its engine with these lines and never sends "level",
// "time", "st" or "sd"; Knights sends "level 40 0 0" and never "time". Both
// wait for a move, and give up on an engine that thinks for ever.
struct NoClockCase {
  const char* name;
  std::vector<std::string> setup;
  std::string first;  // "go", or the user's move
};
void PrintTo(const NoClockCase& c, std::ostream* os) { *os << c.name; }

class SessionXboardNoClock : public testing::TestWithParam<NoClockCase> {};

TEST_P(SessionXboardNoClock, TheEngineKeepsAClockOfItsOwnAndMoves) {
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, GetParam().setup));
  ASSERT_TRUE(engine.Send(GetParam().first));
  const std::vector<std::string> before =
      GetParam().first == "go" ? std::vector<std::string>{} : std::vector<std::string>{GetParam().first};
  // xboard's default control, 40 moves in 5 minutes, plans about 9 seconds
  // for the first move and allows twice that; gnome-chess gives up on an
  // engine after 30.
  const std::string move = MoveOf(engine.WaitForPrefix("move ", 30000));
  ASSERT_FALSE(move.empty()) << engine.TranscriptText();
  EXPECT_TRUE(IsLegalIn("startpos", before, move)) << move;
}

INSTANTIATE_TEST_SUITE_P(FrontEnds, SessionXboardNoClock,
                         testing::Values(NoClockCase{"GnomeChess", {"xboard", "random", "hard"}, "go"},
                                         NoClockCase{
                                             "KnightsWithItsClockOn", {"xboard", "new", "level 40 0 0"}, "e2e4"}),
                         [](const testing::TestParamInfo<NoClockCase>& info) { return info.param.name; });

// The own clock runs as the front end's would: what a move uses is gone for
// the moves after it. With 20 moves in 4 seconds, a clock that started full
// at every move would give the last moves of the period seconds each; the
// engine playing both sides (one "go" a move) stays within the 4 seconds.
TEST(SessionXboardNoClock, TheOwnClockIsChargedForEveryMove) {
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "level 20 0:04 0"}));
  std::vector<std::string> game;
  double thinking = 0;
  // Both sides' 19 moves: the 20th of either side ends the period.
  for (int ply = 0; ply < 38; ply++) {
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(engine.Send("go"));
    const std::string move = MoveOf(engine.WaitForPrefix("move ", 10000));
    thinking += SecondsSince(sent);
    ASSERT_TRUE(IsLegalIn("startpos", game, move)) << move << " after " << Join(game) << engine.TranscriptText();
    game.push_back(move);
  }
  // The clock's 4 seconds, and the pipes' and output's share of each move.
  EXPECT_LT(thinking, 4.0 + 38 * 0.02) << engine.TranscriptText();
}

// A front end that keeps the clock (or sets a move time or depth) gets what
// it asked for; the console, where a person types "?", thinks until told.
TEST(SessionXboardNoClock, AFrontEndsOwnLimitsAndTheConsoleStayAsTheyWere) {
  {
    EngineSession engine;
    // A clock of 100 seconds for 40 moves: about 2 seconds a move, which
    // no own clock of the engine would give.
    ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "level 40 0:02 0", "time 10000", "otim 10000"}));
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(engine.Send("go"));
    ASSERT_FALSE(MoveOf(engine.WaitForPrefix("move ", 20000)).empty()) << engine.TranscriptText();
    EXPECT_GT(SecondsSince(sent), 1.0) << "the front end's clock was not used";
  }
  {
    EngineSession engine;
    // A control of 2 seconds for 40 moves: a clock of the engine's own would
    // answer within a tenth of a second.
    ASSERT_TRUE(ReadyAfter(engine, {"easy", "new", "level 40 0:02 0"}));
    ASSERT_TRUE(engine.Send("go"));
    EXPECT_FALSE(engine.WaitForPrefix("move ", 1500).matched) << engine.TranscriptText();
    ASSERT_TRUE(engine.Send("?"));
    EXPECT_FALSE(MoveOf(engine.WaitForPrefix("move ", 5000)).empty()) << engine.TranscriptText();
  }
}

// gnome-chess resumes a saved game with a fresh engine: "force", the game's
// moves, then "go", and still no clock. What part of the period the game has
// used is unknown, so the engine's own clock starts full; the period's last
// moves must not share it out, and no move takes longer than twice the
// control's average one (here 40 moves in a minute: 1.5 seconds a move).
TEST(SessionXboardNoClock, AResumedGameNeverThinksLongerThanTwiceTheAverageMove) {
  // The first 38 moves of a real game.
  const std::vector<std::string> game = Split(
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 a4c6 d7c6 f1e1 f6d7 d2d4 e5d4 d1d4 e8g8 c1f4 d7c5 "
      "d4e3 c8g4 f3d4 d8d7 b1c3 a8d8 d4f5 c5e6 f5e7 d7e7 f4g3 g4h5 f2f3 f7f6 h2h3 h7h6 g1h2 h5f7 a1d1 b7b6 "
      "a2a3 a6a5 c3e2 d8d1 e1d1 f8d8 d1d3 c6c5 e3d2 c7c6 d3d8 e6d8 d2f4 b6b5 f4b8 g8h7 g3d6 e7d7 e2g3 d8e6 "
      "f3f4 h6h5 c2c3 c5c4 h3h4 d7d8 b8b7 f7e8 g3f5 d8d7 b7b8 d7d8 b8d8 e6d8 f5d4 d8b7");
  for (const size_t plies : {size_t(48), size_t(76)}) {
    SCOPED_TRACE(plies);
    EngineSession engine;
    ASSERT_TRUE(ReadyAfter(engine, {"xboard", "random", "hard", "level 40 1 0", "force"}));
    const std::vector<std::string> played(game.begin(), game.begin() + long(plies));
    for (const std::string& move : played) ASSERT_TRUE(engine.Send(move));
    ASSERT_TRUE(engine.Sync().matched);
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(engine.Send("go"));
    const std::string move = MoveOf(engine.WaitForPrefix("move ", 30000));
    const double seconds = SecondsSince(sent);
    ASSERT_TRUE(IsLegalIn("startpos", played, move)) << move << engine.TranscriptText();
    // Twice 1.5 seconds, and the pipes' share.
    EXPECT_LT(seconds, 3.2) << engine.TranscriptText();
  }
}

// ---- the clock the front end gave ----

// The depth of the last thinking line before a move.
int FinalDepth(const WaitResult& result) {
  for (auto line = result.lines.rbegin(); line != result.lines.rend(); ++line)
    if (IsThinkingLine(*line)) return std::stoi(*line);
  return -1;
}

// The engine plays both sides, one "go" a ply, from where the game stands;
// the seconds from each "go" to its move, summed. Fails the test on a
// missing or illegal move.
double PlayBothSides(EngineSession& engine, std::vector<std::string>* game, int plies, double* longest) {
  double thinking = 0;
  *longest = 0;
  for (int ply = 0; ply < plies; ply++) {
    const Clock::time_point sent = Clock::now();
    EXPECT_TRUE(engine.Send("go"));
    const std::string move = MoveOf(engine.WaitForPrefix("move ", 30000));
    const double seconds = SecondsSince(sent);
    thinking += seconds;
    if (seconds > *longest) *longest = seconds;
    EXPECT_TRUE(IsLegalIn("startpos", *game, move)) << move << " after " << Join(*game) << engine.TranscriptText();
    if (move.empty()) break;
    game->push_back(move);
  }
  return thinking;
}

// The first 60 plies of a real game: White's move 31 is next.
std::vector<std::string> GameToMove31() {
  return Split(
      "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 a4c6 d7c6 f1e1 f6d7 d2d4 e5d4 d1d4 e8g8 c1f4 d7c5 "
      "d4e3 c8g4 f3d4 d8d7 b1c3 a8d8 d4f5 c5e6 f5e7 d7e7 f4g3 g4h5 f2f3 f7f6 h2h3 h7h6 g1h2 h5f7 a1d1 b7b6 "
      "a2a3 a6a5 c3e2 d8d1 e1d1 f8d8 d1d3 c6c5 e3d2 c7c6 d3d8 e6d8 d2f4 b6b5 f4b8 g8h7 g3d6 e7d7 e2g3 d8e6");
}

// A front end that sends "time" once and then no more (its clock switched
// off, or sent now and then): each move runs the last reading on, less what
// the moves since have used. With 40 moves a period and 3 seconds read at
// move 31, the 19 plies up to White's move 40, which ends the period (the
// engine plays both sides on the one clock), stay within the 3 seconds; a
// reading shared out afresh at every move gives them several times that.
TEST(SessionXboardClock, AReadingThatStopsComingRunsOn) {
  EngineSession engine;
  std::vector<std::string> game = GameToMove31();
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "nopost", "level 40 0:03 0", "force"}));
  for (const std::string& move : game) ASSERT_TRUE(engine.Send(move));
  ASSERT_TRUE(engine.Send("time 300"));
  ASSERT_TRUE(engine.Send("otim 300"));
  ASSERT_TRUE(engine.Sync().matched);
  double longest = 0;
  const double thinking = PlayBothSides(engine, &game, 19, &longest);
  // The pipes' and output's share of each move besides.
  EXPECT_LT(thinking, 3.0 + 19 * 0.05) << engine.TranscriptText();
}

// A level with a base of 0 and an increment (Knights sends "level 0 0 1")
// is a clock of the increment a move: no move takes longer than that, give
// or take the last poll.
struct IncrementCase {
  const char* level;
  double increment;  // seconds
};
void PrintTo(const IncrementCase& c, std::ostream* os) { *os << c.level; }

class SessionXboardIncrementOnly : public testing::TestWithParam<IncrementCase> {};

TEST_P(SessionXboardIncrementOnly, NoMoveTakesLongerThanTheIncrement) {
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "nopost", GetParam().level}));
  std::vector<std::string> game;
  double longest = 0;
  PlayBothSides(engine, &game, 4, &longest);
  EXPECT_LT(longest, GetParam().increment + 0.25) << engine.TranscriptText();
}

INSTANTIATE_TEST_SUITE_P(Levels, SessionXboardIncrementOnly,
                         testing::Values(IncrementCase{"level 0 0 1", 1.0}, IncrementCase{"level 0 0:00 2", 2.0}),
                         [](const testing::TestParamInfo<IncrementCase>& info) {
                           return "Seconds" + std::to_string(int(info.param.increment));
                         });

// A ponder hit is planned on the clock the front end sent during the
// ponder search, from the moment of the hit: with half a second left, the
// answer comes within it. The search was planned on the minute the clock
// read before the engine's last move.
TEST(SessionXboardClock, APonderHitIsPlannedOnTheLatestReading) {
  struct Case {
    const char* reading;
    double within;  // seconds: all of half a second, half of a second and a half
  };
  const std::string fen = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP1B1PPP/R2QKB1R w KQ - 0 9";
  for (const Case c : {Case{"time 50", 0.5}, Case{"time 150", 0.75}}) {
    SCOPED_TRACE(c.reading);
    EngineSession engine;
    ASSERT_TRUE(ReadyAfter(
        engine, {"xboard", "new", "hard", "nopost", "level 0 1 0", "setboard " + fen, "time 6000", "otim 6000"}));
    ASSERT_TRUE(engine.Send("go"));
    const std::string move = MoveOf(engine.WaitForPrefix("move ", 30000));
    ASSERT_TRUE(IsLegalIn(fen, {}, move)) << move << engine.TranscriptText();
    const WaitResult hint = engine.WaitForPrefix("Hint: ", 5000);
    ASSERT_TRUE(hint.matched) << engine.TranscriptText();
    const std::string predicted = hint.match().substr(6);
    ASSERT_TRUE(IsLegalIn(fen, {move}, predicted)) << hint.match();
    // The opponent thinks half a second; its clock reading comes first.
    Pause(500);
    ASSERT_TRUE(engine.Send(c.reading));
    ASSERT_TRUE(engine.Send("otim 6000"));
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(engine.Send(predicted));
    const std::string answer = MoveOf(engine.WaitForPrefix("move ", 30000));
    const double seconds = SecondsSince(sent);
    ASSERT_TRUE(IsLegalIn(fen, {move, predicted}, answer)) << answer << engine.TranscriptText();
    EXPECT_LT(seconds, c.within) << engine.TranscriptText();
  }
}

// What a game or a dialect leaves behind does not time the next game: "new"
// forgets the clock readings, and "xboard" a UCI "go"'s clock and increment.
// A front end that sends "sd" and no "time" gets that depth (a fresh engine
// searches depth 7 here at once); python-chess plays a game with a clock and
// then one with a depth limit just so.
struct LeftoverCase {
  const char* name;
  std::vector<std::string> game;  // lines that end in a search, when any
  std::vector<std::string> after;
};
void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class SessionXboardLeftoverClock : public testing::TestWithParam<LeftoverCase> {};

TEST_P(SessionXboardLeftoverClock, DoesNotCutTheNextGamesDepthShort) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const std::string& line : GetParam().game) ASSERT_TRUE(engine.Send(line));
  if (!GetParam().game.empty()) {
    ASSERT_TRUE(engine.WaitForRegex("^(move|bestmove) .*").matched) << engine.TranscriptText();
  }
  for (const std::string& line : GetParam().after) ASSERT_TRUE(engine.Send(line));
  for (const char* line : {"new", "easy", "post", "sd 7"}) ASSERT_TRUE(engine.Send(line));
  ASSERT_TRUE(engine.Sync().matched);
  ASSERT_TRUE(engine.Send("e2e4"));
  const WaitResult move = engine.WaitForPrefix("move ", 30000);
  ASSERT_TRUE(move.matched) << engine.TranscriptText();
  EXPECT_EQ(FinalDepth(move), 7) << engine.TranscriptText();
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, SessionXboardLeftoverClock,
    testing::Values(LeftoverCase{"XboardGame", {"xboard", "new", "easy", "time 20", "otim 20", "e2e4"}, {}},
                    LeftoverCase{"UciGo", {"uci", "position startpos", "go wtime 50"}, {"xboard"}},
                    LeftoverCase{"ConsoleTime", {}, {"time 50", "xboard"}}),
    [](const testing::TestParamInfo<LeftoverCase>& info) { return info.param.name; });

// A UCI increment is no part of an xboard game: after "xboard" and "new", a
// 20-second clock with no increment plans about a second for the first move
// (at most four times that when its score falls), not half of the clock.
TEST(SessionXboardLeftoverClock, AUciIncrementDoesNotOutliveXboard) {
  struct Case {
    std::vector<std::string> before;
  };
  for (const Case& c : {Case{{"uci", "position startpos"}}, Case{{}}}) {
    SCOPED_TRACE(c.before.empty() ? "console" : "uci");
    EngineSession engine;
    ASSERT_TRUE(Ready(engine));
    for (const std::string& line : c.before) ASSERT_TRUE(engine.Send(line));
    ASSERT_TRUE(engine.Send("go wtime 1000 btime 1000 winc 600000 binc 600000"));
    ASSERT_TRUE(engine.WaitForRegex("^(move|bestmove) .*").matched) << engine.TranscriptText();
    for (const char* line : {"xboard", "new", "easy", "nopost", "time 2000", "otim 2000"})
      ASSERT_TRUE(engine.Send(line));
    ASSERT_TRUE(engine.Sync().matched);
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(engine.Send("e2e4"));
    ASSERT_FALSE(MoveOf(engine.WaitForPrefix("move ", 30000)).empty()) << engine.TranscriptText();
    EXPECT_LT(SecondsSince(sent), 6.0) << engine.TranscriptText();
  }
}

// ---- ping during the engine's own search ----

// A front end that pings while the engine is on move learns from the pong
// that no move of that search is still on its way: the pong follows the
// move, and every ping is answered, in order.
struct PingCase {
  const char* name;
  std::vector<std::string> setup;
  std::vector<std::string> during;  // sent 0.3 s into the search
};
void PrintTo(const PingCase& c, std::ostream* os) { *os << c.name; }

class SessionXboardPingOnMove : public testing::TestWithParam<PingCase> {};

TEST_P(SessionXboardPingOnMove, IsAnsweredAfterTheMove) {
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, GetParam().setup));
  ASSERT_TRUE(engine.Send("e2e4"));
  Pause(300);
  for (const std::string& line : GetParam().during) ASSERT_TRUE(engine.Send(line));
  const WaitResult move = engine.WaitForPrefix("move ", 10000);
  ASSERT_TRUE(move.matched) << engine.TranscriptText();
  for (const std::string& line : move.before()) EXPECT_FALSE(StartsWith(line, "pong")) << engine.TranscriptText();
  EXPECT_TRUE(IsLegalIn("startpos", {"e2e4"}, MoveOf(move))) << move.match();
  std::vector<std::string> pongs;
  while (pongs.size() < 2) {
    const WaitResult pong = engine.WaitForPrefix("pong", 2000);
    ASSERT_TRUE(pong.matched) << engine.TranscriptText();
    pongs.push_back(pong.match());
  }
  EXPECT_EQ(pongs, (std::vector<std::string>{"pong 7", "pong 8"}));
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, SessionXboardPingOnMove,
    testing::Values(PingCase{"MoveTime", {"xboard", "new", "easy", "st 2"}, {"ping 7", "ping 8"}},
                    PingCase{"Level", {"xboard", "new", "easy", "level 0 1 0", "time 6000"}, {"ping 7", "ping 8"}},
                    // "?" moves at once; the pings before it wait for that move.
                    PingCase{"MoveNow", {"xboard", "new", "easy", "st 30"}, {"ping 7", "ping 8", "?"}},
                    // With pondering on, the move is followed by the ponder
                    // search, during which a ping is answered at once.
                    PingCase{"ThenPonder", {"xboard", "new", "hard", "st 2"}, {"ping 7", "ping 8"}}),
    [](const testing::TestParamInfo<PingCase>& info) { return info.param.name; });

// ---- lines that change nothing in the game during the engine's search ----

// xboard sends "post" or "nopost" when a user opens or closes its thinking
// window, "easy" or "hard" when the user toggles pondering; other front ends
// send their notices whenever they like. None of them asks for the move.
class SessionXboardToggleOnMove : public testing::TestWithParam<const char*> {};

TEST_P(SessionXboardToggleOnMove, TheSearchGoesOnToItsTime) {
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "st 2"}));
  ASSERT_TRUE(engine.Send("e2e4"));
  Pause(300);
  const Clock::time_point sent = Clock::now();
  ASSERT_TRUE(engine.Send(GetParam()));
  const WaitResult move = engine.WaitForPrefix("move ", 10000);
  ASSERT_TRUE(move.matched) << engine.TranscriptText();
  // The move time ends the search about 1.6 s after the toggle.
  EXPECT_GT(SecondsSince(sent), 1.0) << GetParam() << " ended the search\n" << engine.TranscriptText();
}

INSTANTIATE_TEST_SUITE_P(Lines, SessionXboardToggleOnMove,
                         testing::Values("post", "nopost", "easy", "hard", "computer", "name Someone",
                                         "rating 2100 1900", "random", "accepted ping", "rejected nps"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c && *c != ' '; c++) name += *c;
                           return name;
                         });

// The toggles take effect: "post" shows the thinking of the search it
// arrives in, "hard" and "easy" switch the pondering after the move.
TEST(SessionXboardToggleOnMove, PostShowsTheThinkingAndPonderingFollowsTheLastWord) {
  {
    EngineSession engine;
    ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "nopost", "st 2"}));
    ASSERT_TRUE(engine.Send("e2e4"));
    Pause(300);
    ASSERT_TRUE(engine.Send("post"));
    const WaitResult move = engine.WaitForPrefix("move ", 10000);
    ASSERT_TRUE(move.matched) << engine.TranscriptText();
    // The search's lines from the toggle on, besides the final one that
    // every search prints.
    int thinking = 0;
    for (const std::string& line : move.before()) thinking += IsThinkingLine(line);
    EXPECT_GE(thinking, 2) << engine.TranscriptText();
  }
  for (const bool ponder : {true, false}) {
    EngineSession engine;
    ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", ponder ? "easy" : "hard", "st 1"}));
    ASSERT_TRUE(engine.Send("e2e4"));
    Pause(300);
    ASSERT_TRUE(engine.Send(ponder ? "hard" : "easy"));
    ASSERT_TRUE(engine.WaitForPrefix("move ", 10000).matched) << engine.TranscriptText();
    EXPECT_EQ(engine.WaitForPrefix("Hint: ", 1500).matched, ponder) << engine.TranscriptText();
  }
}

// ---- one game end, one result ----

// Positions that several rules end at once: the front end reads one result,
// the first rule's.
struct GameEndCase {
  const char* name;
  std::string fen;
  std::vector<std::string> moves;
  std::string result;
};
void PrintTo(const GameEndCase& c, std::ostream* os) { *os << c.name; }

// The knights leave and come home: the start position for the third time,
// and the hundredth quiet ply.
std::vector<std::string> KnightDance(int rounds) {
  std::vector<std::string> moves;
  for (int i = 0; i < rounds; i++)
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) moves.push_back(move);
  return moves;
}

class SessionXboardGameEnd : public testing::TestWithParam<GameEndCase> {};

TEST_P(SessionXboardGameEnd, OneResultLine) {
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "st 1", "force", "setboard " + GetParam().fen}));
  for (const std::string& move : GetParam().moves) ASSERT_TRUE(engine.Send(move));
  ASSERT_TRUE(engine.Sync().matched);
  ASSERT_TRUE(engine.Send("go"));
  ASSERT_TRUE(engine.WaitForPrefix(GetParam().result.substr(0, 3), 5000).matched) << engine.TranscriptText();
  ASSERT_TRUE(WaitUntilIdle(engine));
  const std::vector<std::string> results = LinesWithPrefix(engine.transcript(), GetParam().result.substr(0, 3));
  EXPECT_EQ(results, std::vector<std::string>{GetParam().result}) << engine.TranscriptText();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SessionXboardGameEnd,
    testing::Values(
        GameEndCase{"RepetitionAndFiftyMoves", kStartFen, KnightDance(26), "1/2-1/2 {Draw by repetition}"},
        GameEndCase{
            "MaterialAndFiftyMoves", "8/8/8/4k3/8/8/8/4K3 w - - 100 80", {}, "1/2-1/2 {Draw by insufficient material}"},
        GameEndCase{
            "FiftyMovesAndStalemate", "k7/8/1Q6/8/8/8/8/7K b - - 100 80", {}, "1/2-1/2 {Draw by the 50-moves rule}"}),
    [](const testing::TestParamInfo<GameEndCase>& info) { return info.param.name; });

// The move that fills the fifty-move count wins when it mates: it is played,
// and no draw is claimed.
TEST(SessionXboardGameEnd, AMateOnTheHundredthPlyIsPlayed) {
  const std::string fen = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 99 1";
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "easy", "sd 8", "force", "setboard " + fen}));
  ASSERT_TRUE(engine.Send("go"));
  EXPECT_EQ(MoveOf(engine.WaitForPrefix("move ", 10000)), "a1a8") << engine.TranscriptText();
  ASSERT_TRUE(WaitUntilIdle(engine));
  EXPECT_TRUE(LinesWithPrefix(engine.transcript(), "1/2-1/2").empty()) << engine.TranscriptText();
}

// ---- the hint ----

// After its move a pondering engine names the reply it expects, as every
// move is written: a promotion with its piece.
TEST(SessionXboardHint, APromotionCarriesItsPiece) {
  const std::string fen = "8/8/8/8/8/3K1k2/6p1/8 w - - 0 1";
  EngineSession engine;
  ASSERT_TRUE(ReadyAfter(engine, {"xboard", "new", "hard", "sd 4", "force", "setboard " + fen}));
  ASSERT_TRUE(engine.Send("go"));
  const std::string move = MoveOf(engine.WaitForPrefix("move ", 10000));
  ASSERT_TRUE(IsLegalIn(fen, {}, move)) << move << engine.TranscriptText();
  const WaitResult hint = engine.WaitForPrefix("Hint: ", 5000);
  ASSERT_TRUE(hint.matched) << engine.TranscriptText();
  const std::string reply = hint.match().substr(6);
  EXPECT_TRUE(IsLegalIn(fen, {move}, reply)) << hint.match();
  // Black's pawn promotes whatever White does.
  EXPECT_EQ(reply.substr(0, 4), "g2g1") << hint.match();
}

}  // namespace
