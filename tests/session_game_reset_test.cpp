// What one game or dialect leaves to the next: a new game, a change of
// dialect and the start of an analysis leave nothing of an earlier "go"
// behind (its "searchmoves", a MultiPV count the dialect has no option for),
// and keep what the user set (Hash, MultiPV inside UCI).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

// The xboard and console thinking line: depth, score, time, nodes and the
// variation.
const std::regex kThinkingLine(R"(([0-9]+) -?[0-9]+ [0-9]+ [0-9]+((?: [a-h][1-8][a-h][1-8][qrbn]?)*))");

// Sends each line and waits until the engine has taken it.
void RunAll(EngineSession& engine, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) engine.Run(line);
}

// A UCI search that only "stop" ends, stopped: its "bestmove" is read.
void GoInfiniteAndStop(EngineSession& engine) {
  ASSERT_TRUE(engine.Send("go infinite"));
  ASSERT_TRUE(engine.Send("stop"));
  ASSERT_TRUE(engine.WaitForPrefix("bestmove ").matched) << engine.TranscriptText();
}

// ---- a MultiPV count outside UCI ----

// A search after a UCI session (or a console search) that had MultiPV above
// 1 and a clock only "stop" or "?" ends. The xboard or console search that
// follows is limited by "sd" or "st": it must end by itself, with the
// thinking lines of its dialect, and the engine must go on answering.
struct LeftoverCase {
  const char* name;
  std::vector<std::string> before;  // run one by one, the engine idle after each
  bool go_infinite_in_uci;          // a UCI "go infinite" and "stop" come after them
  std::vector<std::string> after;
  const char* move;  // the typed move that starts the search
  int depth_limit;   // the deepest thinking line allowed (0: none checked)
  bool xboard;       // "ping" is answered
};

void PrintTo(const LeftoverCase& c, std::ostream* os) { *os << c.name; }

class SessionLeftoverMultiPv : public testing::TestWithParam<LeftoverCase> {};

TEST_P(SessionLeftoverMultiPv, SearchEndsByItsLimitAndAnswers) {
  const LeftoverCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  RunAll(engine, c.before);
  if (c.go_infinite_in_uci) GoInfiniteAndStop(engine);
  RunAll(engine, c.after);
  ASSERT_TRUE(engine.Send(c.move));
  const WaitResult answer = engine.WaitForPrefix("move ");
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  const std::vector<std::string> words = Split(answer.match());
  ASSERT_EQ(words.size(), 2u) << answer.match();
  EXPECT_TRUE(IsLegalIn("startpos", {c.move}, words[1])) << answer.match();
  // Every line of the search is in the dialect's own form.
  int deepest = 0;
  for (const std::string& line : answer.before()) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, kThinkingLine)) << line;
    deepest = std::max(deepest, std::stoi(m[1]));
  }
  if (c.depth_limit > 0) {
    EXPECT_LE(deepest, c.depth_limit) << engine.TranscriptText();
  }
  if (c.xboard) {
    ASSERT_TRUE(engine.Send("ping 7"));
    EXPECT_TRUE(engine.WaitForLine("pong 7").matched) << engine.TranscriptText();
  } else {
    EXPECT_TRUE(engine.Sync().matched) << engine.TranscriptText();
  }
}

const std::vector<std::string> kUciMultiPv2 = {"uci", "setoption name MultiPV value 2", "position startpos"};
const std::vector<std::string> kUciMultiPv5 = {"uci", "setoption name MultiPV value 5", "position startpos"};

const LeftoverCase kLeftoverCases[] = {
    {"XboardDepth", kUciMultiPv2, true, {"xboard", "protover 2", "new", "sd 2"}, "g2g4", 2, true},
    {"XboardMoveTime", kUciMultiPv2, true, {"xboard", "protover 2", "new", "st 1"}, "g2g4", 0, true},
    {"XboardDepthFiveLines", kUciMultiPv5, true, {"xboard", "protover 2", "new", "sd 2"}, "g2g4", 2, true},
    // The option set in the xboard dialect itself, and a clock far from its
    // end: "sd" still ends the search, with one line.
    {"XboardOwnSetting",
     {"xboard", "protover 2", "new", "easy", "setoption name MultiPV value 3", "sd 2", "time 100000", "otim 100000"},
     false,
     {},
     "e2e4",
     2,
     true},
    // At the console: a "go infinite" ended by "?", then a new game.
    {"ConsoleDepth",
     {"easy", "setoption name MultiPV value 3", "go infinite", "?"},
     false,
     {"new", "sd 2"},
     "e2e4",
     2,
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionLeftoverMultiPv, testing::ValuesIn(kLeftoverCases),
                         [](const testing::TestParamInfo<LeftoverCase>& info) { return info.param.name; });

// ---- "searchmoves" ----

// White takes the black queen: an analysis of every move soon shows that
// move; the king's step is the move a UCI search was restricted to.
const char kQueenHangs[] = "4k3/8/8/3q4/8/8/8/3QK3 w - - 0 1";

// The first move of the variation of a thinking line (xboard, console) or
// of an "info ... pv" line (UCI); "" for other lines.
std::string FirstPvMove(const std::string& line) {
  std::smatch m;
  if (std::regex_match(line, m, kThinkingLine)) return m[2].length() > 0 ? Split(m[2].str().substr(1))[0] : "";
  const size_t at = line.find(" pv ");
  if (!StartsWith(line, "info ") || at == std::string::npos) return "";
  return Split(line.substr(at + 4))[0];
}

// A UCI search restricted to one move; the analysis that follows, in the
// xboard dialect or still in UCI, looks at every move of its position.
struct AnalysisCase {
  const char* name;
  std::vector<std::string> between;  // after the restricted search
};

void PrintTo(const AnalysisCase& c, std::ostream* os) { *os << c.name; }

class SessionSearchMovesThenAnalysis : public testing::TestWithParam<AnalysisCase> {};

TEST_P(SessionSearchMovesThenAnalysis, AnalysisLooksAtEveryMove) {
  const AnalysisCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  engine.Run(std::string("position fen ") + kQueenHangs);
  ASSERT_TRUE(engine.Send("go depth 3 searchmoves e1e2"));
  const WaitResult restricted = engine.WaitForPrefix("bestmove ");
  ASSERT_TRUE(restricted.matched) << engine.TranscriptText();
  ASSERT_EQ(Split(restricted.match())[1], "e1e2") << "the restriction held for its own search";
  RunAll(engine, c.between);
  ASSERT_TRUE(engine.Send("analyze"));
  const WaitResult capture = engine.WaitFor([](const std::string& line) { return FirstPvMove(line) == "d1d5"; });
  EXPECT_TRUE(capture.matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("exit"));
  EXPECT_TRUE(engine.Sync().matched) << engine.TranscriptText();
}

const AnalysisCase kAnalysisCases[] = {
    {"Xboard", {"xboard", "new", "post", std::string("setboard ") + kQueenHangs}},
    // No new game and no change of dialect: the analysis alone starts
    // afresh (of the front end's position, not the engine's answer).
    {"StillUci", {std::string("position fen ") + kQueenHangs}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionSearchMovesThenAnalysis, testing::ValuesIn(kAnalysisCases),
                         [](const testing::TestParamInfo<AnalysisCase>& info) { return info.param.name; });

// A restriction to a move of another position once made the analysis find
// no move to search after the user's move, and claim a stalemate.
TEST(SessionGameReset, AnalysisAfterSearchMovesClaimsNoStalemate) {
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  engine.Run("position startpos");
  ASSERT_TRUE(engine.Send("go depth 3 searchmoves a2a3"));
  const WaitResult restricted = engine.WaitForPrefix("bestmove ");
  ASSERT_TRUE(restricted.matched) << engine.TranscriptText();
  ASSERT_EQ(Split(restricted.match())[1], "a2a3");
  RunAll(engine, {"xboard", "new", "post"});
  ASSERT_TRUE(engine.Send("analyze"));
  ASSERT_TRUE(engine.WaitForRegex(R"([0-9]+ -?[0-9]+ [0-9]+ [0-9]+ .*)").matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("e2e4"));
  // The analysis goes on in the new position: a line for Black.
  const std::vector<std::string> replies = LegalMovesIn("startpos", {"e2e4"});
  const WaitResult black = engine.WaitFor([&](const std::string& line) {
    const std::string first = FirstPvMove(line);
    return std::find(replies.begin(), replies.end(), first) != replies.end();
  });
  EXPECT_TRUE(black.matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("exit"));
  EXPECT_TRUE(engine.Sync().matched);
  for (const std::string& line : engine.transcript()) EXPECT_EQ(line.find("1/2-1/2"), std::string::npos) << line;
}

// ---- what the user set ----

// UCI options set, then new games, analyses and dialect changes; the UCI
// search after them shows what stayed: the number of variation lines and
// whether the transposition table is on.
struct SettingCase {
  const char* name;
  std::vector<std::string> lines;  // after "uci"
  int multipv_lines;               // highest "info multipv" number (0: none)
  bool no_table;                   // Hash 0 stayed: the table is off
};

void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }

class SessionSettingsAcrossGames : public testing::TestWithParam<SettingCase> {};

TEST_P(SessionSettingsAcrossGames, SearchShowsWhatStayed) {
  const SettingCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  RunAll(engine, c.lines);
  engine.Run("position startpos");
  // Deep enough that the default table shows as filled.
  ASSERT_TRUE(engine.Send("go depth 8"));
  const WaitResult answer = engine.WaitForPrefix("bestmove ");
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  int highest = 0;
  std::vector<long> filled;
  const std::regex multipv(R"(info multipv ([0-9]+) .*)");
  const std::regex hashfull(R"(info (?:depth|multipv) .* hashfull ([0-9]+) .*)");
  for (const std::string& line : answer.before()) {
    std::smatch m;
    if (std::regex_match(line, m, multipv)) highest = std::max(highest, std::stoi(m[1]));
    if (std::regex_match(line, m, hashfull)) filled.push_back(std::stol(m[1]));
  }
  EXPECT_EQ(highest, c.multipv_lines) << engine.TranscriptText();
  ASSERT_FALSE(filled.empty()) << engine.TranscriptText();
  if (c.no_table) {
    for (long value : filled) EXPECT_EQ(value, 0);
  } else {
    EXPECT_GT(filled.back(), 0);
  }
}

const SettingCase kSettingCases[] = {
    // MultiPV is the UCI dialect's own option: its new games and analyses
    // keep it, and so does a console "new" typed in UCI.
    {"UcinewgameKeepsMultiPv", {"setoption name MultiPV value 3", "ucinewgame"}, 3, false},
    {"NewInUciKeepsMultiPv", {"setoption name MultiPV value 3", "new"}, 3, false},
    {"AnalysisInUciKeepsMultiPv", {"setoption name MultiPV value 3", "analyze", "exit"}, 3, false},
    {"RepeatedUciKeepsMultiPv", {"setoption name MultiPV value 3", "uci"}, 3, false},
    // xboard has no such option: back in UCI the count is the default that
    // "uci" announces.
    {"XboardDropsMultiPv", {"setoption name MultiPV value 3", "xboard", "new", "uci"}, 0, false},
    // The table's size stays through everything.
    {"HashStays",
     {"setoption name Hash value 0", "ucinewgame", "new", "analyze", "exit", "xboard", "new", "analyze", "exit", "uci",
      "ucinewgame"},
     0,
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionSettingsAcrossGames, testing::ValuesIn(kSettingCases),
                         [](const testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

}  // namespace
