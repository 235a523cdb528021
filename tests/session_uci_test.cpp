// UCI dialogues: identification, options, positions, the search limits and
// what arrives while a search runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "interface/input.h"
#include "session_harness.h"

using namespace session;

namespace {

const char kKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

std::vector<std::string> Uci(EngineSession& engine) {
  EXPECT_TRUE(engine.Send("uci"));
  const WaitResult result = engine.WaitForLine("uciok");
  EXPECT_TRUE(result.matched) << engine.TranscriptText();
  return result.lines;
}

std::vector<std::string> UciLines(int aggressivity, int defensivity) {
  return {
      "id name Dravelnor 1.60",
      "id author Tovanesk",
      "option name Hash type spin default 10 min 0 max 1024",
      "option name PawnHash type spin default 7 min 0 max 1024",
      "option name NalimovPath type string default c:\\tablebases\\",
      "option name OpeningsBook type string default .\\book.vop",
      "option name OwnBook type check default true",
      "option name Ponder type check default false",
      "option name NalimovCache type spin default 1 min 1 max 128",
      "option name MultiPV type spin default 1 min 1 max 1024",
      "option name Aggressivity type spin default " + std::to_string(aggressivity) + " min 0 max 300",
      "option name Defensivity type spin default " + std::to_string(defensivity) + " min 0 max 300",
      "option name Clear Hash type button",
      "uciok",
  };
}

// A position as the engine is given it and as the board code replays it.
struct Game {
  std::string fen = "startpos";
  std::vector<std::string> moves;

  std::string Command() const {
    std::string text = fen == "startpos" ? "position startpos" : "position fen " + fen;
    if (!moves.empty()) text += " moves";
    for (const std::string& move : moves) text += " " + move;
    return text;
  }
  std::vector<std::string> With(const std::string& move) const {
    std::vector<std::string> longer = moves;
    longer.push_back(move);
    return longer;
  }
};

struct Answer {
  bool found = false;
  std::string best, ponder;
  std::vector<std::string> before;  // the lines that came before it
};

// Waits for "bestmove" and splits it.
Answer WaitBestmove(EngineSession& engine, int timeout_ms = kDefaultTimeoutMs) {
  Answer answer;
  const WaitResult result = engine.WaitForPrefix("bestmove", timeout_ms);
  answer.found = result.matched;
  answer.before = result.before();
  if (!result.matched) return answer;
  const std::vector<std::string> words = Split(result.match());
  EXPECT_TRUE(words.size() == 2 || (words.size() == 4 && words[2] == "ponder")) << result.match();
  if (words.size() >= 2) answer.best = words[1];
  if (words.size() == 4) answer.ponder = words[3];
  return answer;
}

// The answer's moves are legal where they are played.
void ExpectLegalAnswer(const Game& setup, const Answer& answer) {
  ASSERT_TRUE(answer.found);
  EXPECT_TRUE(IsLegalIn(setup.fen, setup.moves, answer.best)) << answer.best << " after " << setup.Command();
  if (!answer.ponder.empty()) {
    EXPECT_TRUE(IsLegalIn(setup.fen, setup.With(answer.best), answer.ponder))
        << "ponder " << answer.ponder << " after " << answer.best;
  }
}

// A search prints only "info" lines before its "bestmove".
void ExpectOnlyInfo(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) EXPECT_TRUE(StartsWith(line, "info ")) << line;
}

// Nothing more follows a reported answer, not even after a late "stop".
void ExpectNothingMore(EngineSession& engine) {
  EXPECT_EQ(Join(engine.Run("stop")), "") << "a second answer or stray output";
}

TEST(SessionUci, IdentifiesItselfInFourteenLines) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  EXPECT_EQ(Join(Uci(engine)), Join(UciLines(100, 100)));
  // A second handshake is answered the same way.
  EXPECT_EQ(Join(Uci(engine)), Join(UciLines(100, 100)));
}

// The two options whose values "uci" shows, set from the ini file or by
// "setoption", which prints nothing.
struct OptionCase {
  const char* name;
  std::string ini;
  std::vector<std::string> commands;
  int aggressivity, defensivity;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class SessionUciOptions : public testing::TestWithParam<OptionCase> {};

TEST_P(SessionUciOptions, UciShowsTheValueInForce) {
  const OptionCase& c = GetParam();
  SessionOptions options;
  if (!c.ini.empty()) options.files.push_back({"Dravelnor.ini", c.ini});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  for (const std::string& command : c.commands) EXPECT_EQ(Join(engine.Run(command)), "") << command;
  EXPECT_EQ(Join(Uci(engine)), Join(UciLines(c.aggressivity, c.defensivity)));
}

const OptionCase kOptionCases[] = {
    {"FromIniFile", "Aggressivity 250\nCowardice 40\n", {}, 250, 40},
    {"BothSet", "", {"setoption name Aggressivity value 120", "setoption name Defensivity value 80"}, 120, 80},
    {"LastValueWins", "", {"setoption name Aggressivity value 10", "setoption name Aggressivity value 20"}, 20, 100},
    {"ClampedToMaximum", "", {"setoption name Aggressivity value 301"}, 300, 100},
    {"ClampedToMinimum", "", {"setoption name Defensivity value -7"}, 100, 0},
    {"HugeNumberClamped", "", {"setoption name Defensivity value 99999999999"}, 100, 300},
    {"TextReadsAsZero", "", {"setoption name Aggressivity value abc"}, 0, 100},
    {"WithoutValueNothing", "", {"setoption name Aggressivity", "setoption name Defensivity 50"}, 100, 100},
    {"WithoutNameNothing", "", {"setoption Aggressivity value 5", "setoption"}, 100, 100},
    {"NameAbbreviatedAnyCase", "", {"setoption name aggr value 7", "setoption name DEFENSIVITY value 9"}, 7, 9},
    {"UnknownNameNothing", "", {"setoption name Style value 5", "setoption name Clear"}, 100, 100},
    // Ponder, in any case and with a value it does not take, sets no other.
    {"PonderSetsNoOther",
     "",
     {"setoption name Ponder value true", "setoption name ponder value FALSE", "setoption name PONDER value True",
      "setoption name Ponder value maybe", "setoption name Ponder"},
     100,
     100},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciOptions, testing::ValuesIn(kOptionCases),
                         [](const testing::TestParamInfo<OptionCase>& info) { return info.param.name; });

// Table and MultiPV options at and beyond their bounds leave a working
// engine; MultiPV shows as that many principal variations.
struct TableOptionCase {
  const char* name;
  std::vector<std::string> options;
  const char* go;
  int multipv_lines;  // highest "info multipv" number expected (0: none)
};

void PrintTo(const TableOptionCase& c, std::ostream* os) { *os << c.name; }

class SessionUciTableOptions : public testing::TestWithParam<TableOptionCase> {};

TEST_P(SessionUciTableOptions, SearchStillAnswersLegally) {
  const TableOptionCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  for (const std::string& option : c.options) EXPECT_EQ(Join(engine.Run(option)), "") << option;
  const Game setup{kKiwipete, {}};
  EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
  EXPECT_EQ(Join(engine.Run(setup.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(setup, answer);
  ExpectOnlyInfo(answer.before);
  int highest = 0;
  const std::regex multipv(R"(info multipv ([0-9]+) .*)");
  for (const std::string& line : answer.before) {
    std::smatch m;
    if (std::regex_match(line, m, multipv)) highest = std::max(highest, std::stoi(m[1]));
  }
  EXPECT_EQ(highest, c.multipv_lines);
  ExpectNothingMore(engine);
}

// The variation lines show only after 50000 nodes: the last case searches
// deep enough for that.
const TableOptionCase kTableOptionCases[] = {
    {"NoTranspositionTable", {"setoption name Hash value 0"}, "go depth 3", 0},
    {"NegativeHashClamped", {"setoption name Hash value -1", "setoption name PawnHash value -5"}, "go depth 3", 0},
    {"SmallTablesThenCleared",
     {"setoption name Hash value 1", "setoption name PawnHash value 1", "setoption name Clear Hash"},
     "go depth 3",
     0},
    {"ZeroMultiPvClamped", {"setoption name MultiPV value 0", "setoption name NalimovCache value 0"}, "go depth 5", 0},
    {"ThreeVariations", {"setoption name MultiPV value 3"}, "go depth 5", 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciTableOptions, testing::ValuesIn(kTableOptionCases),
                         [](const testing::TestParamInfo<TableOptionCase>& info) { return info.param.name; });

// "position" sets up the board that "brd" shows and the search plays from;
// bad moves are skipped without a message.
struct PositionCase {
  const char* name;
  std::vector<std::string> commands;
  Game expected;
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class SessionUciPosition : public testing::TestWithParam<PositionCase> {};

TEST_P(SessionUciPosition, BoardAndSearchFollowTheMoves) {
  const PositionCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  for (const std::string& command : c.commands) EXPECT_EQ(Join(engine.Run(command)), "") << command;
  const std::string fen = FenAfter(c.expected.fen, c.expected.moves);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(fen))) << fen;
  ASSERT_TRUE(engine.Send("go depth 1"));
  ExpectLegalAnswer(c.expected, WaitBestmove(engine));
}

const PositionCase kPositionCases[] = {
    {"SkipsTextAndIllegalMoves",
     {"position startpos moves e2e4 e7e5 xyz a1a3 g1f3"},
     {"startpos", {"e2e4", "e7e5", "g1f3"}}},
    {"CapitalLettersPlay", {"position startpos moves E2E4 e7E5"}, {"startpos", {"e2e4", "e7e5"}}},
    {"MovesFromTheMovesKeyword", {"position startpos junk e2e4 moves d2d4"}, {"startpos", {"d2d4"}}},
    {"NoMovesWithoutKeyword", {"position startpos e2e4"}, {"startpos", {}}},
    {"FenWithCastlingBothSides",
     {std::string("position fen ") + kKiwipete + " moves e1g1 e8c8"},
     {kKiwipete, {"e1g1", "e8c8"}}},
    {"FenEnPassantCapture",
     {"position fen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1 moves d4e3"},
     {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", {"d4e3"}}},
    {"PromotionNeedsItsLetter",
     {"position fen 8/P7/8/8/8/8/k7/4K3 w - - 0 1 moves a7a8 a7a8n"},
     {"8/P7/8/8/8/8/k7/4K3 w - - 0 1", {"a7a8n"}}},
    {"PositionAloneChangesNothing", {"position startpos moves e2e4", "position"}, {"startpos", {"e2e4"}}},
    {"StartposStartsAgain", {"position startpos moves e2e4", "position startpos"}, {"startpos", {}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciPosition, testing::ValuesIn(kPositionCases),
                         [](const testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

// Every limited "go" ends with one legal "bestmove", preceded only by "info"
// lines; a "stop" afterwards prints nothing.
struct GoCase {
  const char* name;
  Game setup;
  const char* go;
  const char* only_move;  // the one right answer, when there is one
};

void PrintTo(const GoCase& c, std::ostream* os) { *os << c.name; }

class SessionUciGo : public testing::TestWithParam<GoCase> {};

TEST_P(SessionUciGo, AnswersOnceWithALegalMove) {
  const GoCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  EXPECT_EQ(Join(engine.Run(c.setup.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(c.setup, answer);
  ExpectOnlyInfo(answer.before);
  if (c.only_move) {
    EXPECT_EQ(answer.best, c.only_move);
  }
  ExpectNothingMore(engine);
  EXPECT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

const GoCase kGoCases[] = {
    {"Depth", {"startpos", {}}, "go depth 4", nullptr},
    {"Nodes", {"startpos", {"e2e4"}}, "go nodes 20000", nullptr},
    {"Movetime", {kKiwipete, {}}, "go movetime 200", nullptr},
    {"WhiteClock", {"startpos", {"d2d4", "d7d5"}}, "go wtime 3000 btime 3000 winc 100 binc 100 movestogo 30", nullptr},
    {"BlackClock", {"startpos", {"e2e4"}}, "go wtime 100 btime 2000 binc 0 movestogo 10", nullptr},
    {"SuddenDeathClock", {"startpos", {"g1f3"}}, "go wtime 4000 btime 4000", nullptr},
    {"FindsMateInOne", {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}}, "go depth 3", "a1a8"},
    {"SearchMovesOnly", {"startpos", {}}, "go depth 3 searchmoves a2a3", "a2a3"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciGo, testing::ValuesIn(kGoCases),
                         [](const testing::TestParamInfo<GoCase>& info) { return info.param.name; });

// A position without a legal move answers "bestmove 0000".
struct GameOverCase {
  const char* name;
  Game setup;
  const char* go;
};

void PrintTo(const GameOverCase& c, std::ostream* os) { *os << c.name; }

class SessionUciGameOver : public testing::TestWithParam<GameOverCase> {};

TEST_P(SessionUciGameOver, AnswersNullMove) {
  const GameOverCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  EXPECT_EQ(Join(engine.Run(c.setup.Command())), "");
  ASSERT_TRUE(LegalMovesIn(c.setup.fen, c.setup.moves).empty());
  ASSERT_TRUE(engine.Send(c.go));
  const Answer answer = WaitBestmove(engine);
  ASSERT_TRUE(answer.found) << engine.TranscriptText();
  EXPECT_EQ(answer.best, "0000");
  EXPECT_EQ(answer.ponder, "");
  ExpectNothingMore(engine);
}

const GameOverCase kGameOverCases[] = {
    {"Checkmate", {"startpos", {"f2f3", "e7e5", "g2g4", "d8h4"}}, "go depth 3"},
    {"Stalemate", {"7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", {}}, "go depth 3"},
    {"CheckmateOnTheClock", {"startpos", {"f2f3", "e7e5", "g2g4", "d8h4"}}, "go wtime 1000 btime 1000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciGameOver, testing::ValuesIn(kGameOverCases),
                         [](const testing::TestParamInfo<GameOverCase>& info) { return info.param.name; });

// A search with no move waits for its "stop" when it was "go infinite" or
// "go ponder". A "new" in that wait gives the one "bestmove 0000" and sets
// up the new game, which the next search then searches.
class SessionUciNewDuringGameOverWait : public testing::TestWithParam<const char*> {};

TEST_P(SessionUciNewDuringGameOverWait, NextSearchSearchesTheNewGame) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const Game mated{"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {"a1a8"}};
  ASSERT_TRUE(LegalMovesIn(mated.fen, mated.moves).empty());
  EXPECT_EQ(Join(engine.Run(mated.Command())), "");

  ASSERT_TRUE(engine.Send(GetParam()));
  EXPECT_FALSE(engine.WaitForPrefix("bestmove", 400).matched) << "answered before new";
  ASSERT_TRUE(engine.Send("new"));
  const Answer none = WaitBestmove(engine);
  ASSERT_TRUE(none.found) << engine.TranscriptText();
  EXPECT_EQ(none.best, "0000");
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));

  ASSERT_TRUE(engine.Send("go depth 4"));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(Game{}, answer);
  ExpectNothingMore(engine);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciNewDuringGameOverWait, testing::Values("go infinite", "go ponder"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "go infinite" ? "Infinite" : "Ponder";
                         });

// "go infinite" goes on through "isready" and "." and answers only "stop".
TEST(SessionUciInfinite, AnswersOnlyAfterStop) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const Game setup{"startpos", {"e2e4", "c7c5"}};
  EXPECT_EQ(Join(engine.Run(setup.Command())), "");
  ASSERT_TRUE(engine.Send("go infinite"));
  EXPECT_FALSE(engine.WaitForPrefix("bestmove", 500).matched) << "answered before stop";

  ASSERT_TRUE(engine.Send("isready"));
  const WaitResult ready = engine.WaitForLine("readyok");
  ASSERT_TRUE(ready.matched) << engine.TranscriptText();
  ExpectOnlyInfo(ready.before());

  ASSERT_TRUE(engine.Send("."));
  const WaitResult status = engine.WaitForPrefix("stat01: ");
  ASSERT_TRUE(status.matched) << engine.TranscriptText();
  ExpectOnlyInfo(status.before());
  EXPECT_TRUE(std::regex_match(
      status.match(), std::regex(R"(stat01: [0-9]+ [0-9]+ [0-9]+ -?[0-9]+ [0-9]+ ([a-h][1-8][a-h][1-8][qrbn]?|0000))")))
      << status.match();
  EXPECT_EQ(Split(status.match())[5], std::to_string(LegalMovesIn(setup.fen, setup.moves).size() + 1));

  EXPECT_FALSE(engine.WaitForPrefix("bestmove", 300).matched) << "answered before stop";
  ASSERT_TRUE(engine.Send("stop"));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(setup, answer);
  ExpectOnlyInfo(answer.before);
  ExpectNothingMore(engine);
}

// Every "go" ends with exactly one "bestmove", also when a line that is
// not "stop" ends the search ("new" starts a new game after it).
struct EndingLineCase {
  const char* name;
  const char* go;
  const char* line;
};

void PrintTo(const EndingLineCase& c, std::ostream* os) { *os << c.name; }

class SessionUciEndingLine : public testing::TestWithParam<EndingLineCase> {};

TEST_P(SessionUciEndingLine, AnswersOnce) {
  const EndingLineCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const Game setup{"startpos", {"d2d4", "g8f6"}};
  EXPECT_EQ(Join(engine.Run(setup.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  EXPECT_FALSE(engine.WaitForPrefix("bestmove", 400).matched) << "answered before " << c.line;
  ASSERT_TRUE(engine.Send(c.line));
  if (std::string(c.line) != "new") {
    ASSERT_TRUE(engine.Send("stop"));
  }
  const Answer answer = WaitBestmove(engine, 5000);
  ExpectLegalAnswer(setup, answer);
  ExpectOnlyInfo(answer.before);
  ExpectNothingMore(engine);
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
}

const EndingLineCase kEndingLineCases[] = {
    {"NewDuringInfinite", "go infinite", "new"},
    {"NewDuringBareGo", "go", "new"},
    {"NewDuringPonder", "go ponder", "new"},
    // The search is over, its result held for "ponderhit" or "stop".
    {"NewAfterAFinishedPonderSearch", "go ponder depth 1", "new"},
    {"ForceThenStopDuringInfinite", "go infinite", "force"},
    {"ResultThenStopDuringPonder", "go ponder", "result"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciEndingLine, testing::ValuesIn(kEndingLineCases),
                         [](const testing::TestParamInfo<EndingLineCase>& info) { return info.param.name; });

// "go ponder" holds its answer until "ponderhit" or "stop", which each give
// exactly one.
struct PonderCase {
  const char* name;
  const char* go;
  const char* release;
  std::vector<std::string> options = {};  // set before the position
};

void PrintTo(const PonderCase& c, std::ostream* os) { *os << c.name; }

class SessionUciPonder : public testing::TestWithParam<PonderCase> {};

TEST_P(SessionUciPonder, ReleasedOnce) {
  const PonderCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  for (const std::string& option : c.options) EXPECT_EQ(Join(engine.Run(option)), "") << option;
  const Game setup{"startpos", {"e2e4", "e7e5", "g1f3"}};
  EXPECT_EQ(Join(engine.Run(setup.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  EXPECT_FALSE(engine.WaitForPrefix("bestmove", 500).matched) << "answered while pondering";
  ASSERT_TRUE(engine.Send(c.release));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(setup, answer);
  ExpectOnlyInfo(answer.before);
  ExpectNothingMore(engine);
  // The engine takes the next position and searches as usual.
  const Game next{"startpos", setup.With(answer.best)};
  EXPECT_EQ(Join(engine.Run(next.Command())), "");
  ASSERT_TRUE(engine.Send("go depth 2"));
  ExpectLegalAnswer(next, WaitBestmove(engine));
  ExpectNothingMore(engine);
}

const PonderCase kPonderCases[] = {
    {"DepthThenPonderhit", "go ponder depth 3", "ponderhit"},
    {"DepthThenStop", "go ponder depth 3", "stop"},
    {"ClockThenPonderhit", "go ponder wtime 2000 btime 2000", "ponderhit"},
    {"ClockThenStop", "go ponder wtime 2000 btime 2000", "stop"},
    {"UnlimitedThenStop", "go ponder", "stop"},
    // As a front end does with an engine that declares the option.
    {"PonderOptionOnThenPonderhit", "go ponder depth 3", "ponderhit", {"setoption name Ponder value true"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciPonder, testing::ValuesIn(kPonderCases),
                         [](const testing::TestParamInfo<PonderCase>& info) { return info.param.name; });

// The Ponder option only tells that "go ponder" may come: with it on, the
// engine still searches only when told to.
TEST(SessionUci, PonderOnStartsNoSearchOfItsOwn) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  EXPECT_EQ(Join(engine.Run("setoption name Ponder value true")), "");
  const Game setup{"startpos", {"e2e4", "e7e5"}};
  EXPECT_EQ(Join(engine.Run(setup.Command())), "");
  ASSERT_TRUE(engine.Send("go depth 4"));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(setup, answer);
  ASSERT_FALSE(answer.ponder.empty()) << engine.TranscriptText();
  // Nothing runs on the opponent's time: a "." gets no status line.
  ASSERT_TRUE(engine.Send("."));
  const WaitResult idle = engine.Sync();
  ASSERT_TRUE(idle.matched) << engine.TranscriptText();
  EXPECT_EQ(Join(idle.before()), "");
}

// During a search a line that starts with a lower-case 'q' ends the engine
// without an answer; other spellings are dropped and the search goes on.
struct QuitCase {
  const char* name;
  const char* line;
  bool quits;
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class SessionUciQuitDuringSearch : public testing::TestWithParam<QuitCase> {};

TEST_P(SessionUciQuitDuringSearch, QuitsOrIgnores) {
  const QuitCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  EXPECT_EQ(Join(engine.Run("position startpos")), "");
  // readyok without bestmove: the search is running when the line comes.
  ASSERT_TRUE(engine.SendRaw("go infinite\nisready\n"));
  const WaitResult ready = engine.WaitForLine("readyok");
  ASSERT_TRUE(ready.matched) << engine.TranscriptText();
  ExpectOnlyInfo(ready.before());
  ASSERT_TRUE(engine.Send(c.line));
  if (c.quits) {
    const ExitResult exit = engine.WaitExit();
    EXPECT_TRUE(exit.exited);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(Join(LinesWithPrefix(engine.transcript(), "bestmove")), "");
    return;
  }
  ASSERT_TRUE(engine.Send("isready"));
  const WaitResult still = engine.WaitForLine("readyok");
  ASSERT_TRUE(still.matched) << "gone after: " << c.line;
  ExpectOnlyInfo(still.before());
  ASSERT_TRUE(engine.Send("stop"));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(Game{}, answer);
  ExpectNothingMore(engine);
}

const QuitCase kQuitCases[] = {
    {"Quit", "quit", true},
    {"Q", "q", true},
    {"AnyWordWithQ", "queen", true},
    {"CapitalQDropped", "Quit", false},
    {"BlankFirstDropped", " quit", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciQuitDuringSearch, testing::ValuesIn(kQuitCases),
                         [](const testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

// The end of input releases a waiting search like "stop"; a limited search
// finishes first. Either way: one answer, then status 0.
struct EndOfInputCase {
  const char* name;
  const char* go;
  // The input ends after this pause: long enough for a depth-2 search to be
  // over and only wait for its release, even under an emulator.
  int pause_ms;
};

void PrintTo(const EndOfInputCase& c, std::ostream* os) { *os << c.name; }

class SessionUciEndOfInput : public testing::TestWithParam<EndOfInputCase> {};

TEST_P(SessionUciEndOfInput, AnswersThenExits) {
  const EndOfInputCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const Game setup{"startpos", {"d2d4"}};
  EXPECT_EQ(Join(engine.Run(setup.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  if (c.pause_ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(c.pause_ms));
    EXPECT_FALSE(engine.WaitForPrefix("bestmove", 0).matched) << "answered before its release";
  }
  engine.CloseInput();
  const ExitResult exit = engine.WaitExit();
  EXPECT_TRUE(exit.exited) << (exit.timed_out ? "still running at the deadline" : "killed by a signal");
  EXPECT_EQ(exit.code, 0);
  const std::vector<std::string> answers = LinesWithPrefix(engine.transcript(), "bestmove");
  ASSERT_EQ(answers.size(), 1u) << engine.TranscriptText();
  const std::vector<std::string> words = Split(answers[0]);
  ASSERT_GE(words.size(), 2u);
  EXPECT_TRUE(IsLegalIn(setup.fen, setup.moves, words[1])) << answers[0];
}

const EndOfInputCase kEndOfInputCases[] = {
    {"Infinite", "go infinite", 0},
    // There is no mate in one here: only "stop" or the end of input can end
    // it. With a depth it still runs to that depth.
    {"MateWithoutLimit", "go mate 1", 0},
    {"MateWithoutLimitAfterAWhile", "go mate 1", 500},
    {"MateWithDepth", "go mate 1 depth 4", 0},
    {"Ponder", "go ponder", 0},
    {"PonderWithDepth", "go ponder depth 2", 0},
    {"PonderAfterItsDepth", "go ponder depth 2", 500},
    {"InfiniteAfterItsDepth", "go infinite depth 2", 500},
    {"DepthLimited", "go depth 3", 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciEndOfInput, testing::ValuesIn(kEndOfInputCases),
                         [](const testing::TestParamInfo<EndOfInputCase>& info) { return info.param.name; });

// "go mate N" looks for that mate only; a later "go" without "mate" searches
// as usual, in a set-up position too (which starts no new game).
struct MateGoalCase {
  const char* name;
  const char* between;  // sent between the mate search and the next position
  const char* go;
};

void PrintTo(const MateGoalCase& c, std::ostream* os) { *os << c.name; }

class SessionUciMateGoal : public testing::TestWithParam<MateGoalCase> {};

// The score in centipawns of the last "info" line that gives one, or nullopt.
std::optional<int> LastCentipawns(const std::vector<std::string>& lines) {
  std::optional<int> score;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Split(line);
    for (size_t i = 0; i + 2 < words.size(); i++)
      if (words[i] == "score" && words[i + 1] == "cp") score = std::stoi(words[i + 2]);
  }
  return score;
}

TEST_P(SessionUciMateGoal, LaterSearchesHaveNone) {
  const MateGoalCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  // The goal itself still works: the mate in one is found and shown.
  const Game mate{"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}};
  EXPECT_EQ(Join(engine.Run(mate.Command())), "");
  ASSERT_TRUE(engine.Send("go mate 1 movetime 200"));
  Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(mate, answer);
  EXPECT_EQ(answer.best, "a1a8");
  EXPECT_FALSE(LinesWithPrefix(answer.before, "info").empty());
  bool shows_mate = false;
  for (const std::string& line : answer.before) shows_mate |= line.find("score mate 1 ") != std::string::npos;
  EXPECT_TRUE(shows_mate) << engine.TranscriptText();

  if (*c.between) {
    EXPECT_EQ(Join(engine.Run(c.between)), "");
  }
  // The rook takes the queen for nothing.
  const Game queen{"4k3/8/8/3q4/8/8/3R4/4K3 w - - 0 1", {}};
  EXPECT_EQ(Join(engine.Run(queen.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  answer = WaitBestmove(engine);
  ExpectLegalAnswer(queen, answer);
  EXPECT_EQ(answer.best, "d2d5") << engine.TranscriptText();
  const std::optional<int> score = LastCentipawns(answer.before);
  ASSERT_TRUE(score.has_value()) << engine.TranscriptText();
  EXPECT_GT(*score, 500) << engine.TranscriptText();
}

const MateGoalCase kMateGoalCases[] = {
    {"Clock", "", "go wtime 10000 btime 10000"},
    {"ClockAfterNewGame", "ucinewgame", "go wtime 10000 btime 10000"},
    {"Depth", "ucinewgame", "go depth 6"},
    {"MoveTime", "", "go movetime 300"},
    {"Nodes", "", "go nodes 30000"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciMateGoal, testing::ValuesIn(kMateGoalCases),
                         [](const testing::TestParamInfo<MateGoalCase>& info) { return info.param.name; });

// Commands that have nothing to say print nothing: no "pong", no "feature",
// no error texts.
TEST(SessionUci, SilentCommandsPrintNothing) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const char* silent[] = {
      "ucinewgame",
      "debug on",
      "debug",
      "position",
      "setoption name Style value 5",
      "stop",
      "ponderhit",
      "protover 2",
      "accepted ping",
      "ping 7",
      "random",
      "computer",
      "result 1-0",
      "name someone",
      "rating 2000 1900",
      "hint",
      "draw",
      "usermove e2e4",
      "playother",
      "exit",
      "otim 250",
      "otime 250",
      "",
      "   ",
      "\t",
      "j",
      "k",
      "v",
      "y",
      "z",
      "#comment",
      "1234",
  };
  for (const char* line : silent) EXPECT_EQ(Join(engine.Run(line)), "") << "line: \"" << line << "\"";
  // The position was left alone throughout.
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));
}

}  // namespace

namespace {

// The nodes of the last "info" line that reports them, or -1.
long long LastReportedNodes(const std::vector<std::string>& lines) {
  long long nodes = -1;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Split(line);
    for (size_t i = 0; i + 1 < words.size(); i++)
      if (words[i] == "nodes") nodes = std::stoll(words[i + 1]);
  }
  return nodes;
}

}  // namespace

// After "uciok" a front end takes every line for one of the protocol's: the
// engine's messages (a book it cannot open, a refused move, FEN or
// overlong line, a file a tool cannot read) go out as "info string" lines,
// a line each, and the blank line that leads a PGN message at the console
// is dropped. The start-up lines before "uci" stay as they are, and so do
// the messages of the xboard dialect.
TEST(SessionUci, EveryLineAfterUciokIsAUciLine) {
  SessionOptions options;
  options.copy_values = false;  // for "reload" to miss
  options.files = {{"notabook.vop", "no book, only text\n"},
                   {"work/source.pgn", "[Event \"x\"]\n[Result \"1-0\"]\n\n1. e4 Qxh8 1-0\n"}};
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  EXPECT_EQ(LinesWithPrefix(engine.transcript(), "Error loading values.txt").size(), 1u) << engine.TranscriptText();
  Uci(engine);
  const std::string too_long(size_t(MAX_INPUT_LINE) + 1, 'x');
  struct Case {
    std::string line;
    std::vector<std::string> answer;
  };
  const Case cases[] = {
      {"setoption name OpeningsBook value /nonexistent.vop", {"info string Error opening \"/nonexistent.vop\"!"}},
      {"setoption name OpeningsBook value notabook.vop", {"info string Invalid book format"}},
      {"setoption name NalimovPath value /nonexistent", {}},
      {"no such command", {}},
      {"e2e5", {"info string Illegal move: e2e5"}},
      {too_long,
       {"info string Line too long (over " + std::to_string(MAX_INPUT_LINE) +
        " characters), ignored: " + std::string(40, 'x') + "..."}},
      {"position fen 8/8/8/8 w - - 0 1", {"info string Illegal position: the placement does not hold eight ranks"}},
      {"reload", {"info string Error loading values.txt"}},
      {"epdevl missing.epd", {"info string Error opening \"missing.epd\"!"}},
      {"pgneval", {"info string Can't recognize: Qxh8..."}},
  };
  for (const Case& c : cases) EXPECT_EQ(engine.Run(c.line), c.answer) << c.line.substr(0, 60);
  EXPECT_EQ(Join(engine.Run("position startpos")), "");
  ASSERT_TRUE(engine.Send("go depth 3"));
  ExpectLegalAnswer(Game{}, WaitBestmove(engine));

  const std::set<std::string> uci_words = {"id",       "option", "uciok",          "readyok",
                                           "bestmove", "info",   "copyprotection", "registration"};
  const std::vector<std::string>& lines = engine.transcript();
  const auto uciok = std::find(lines.begin(), lines.end(), "uciok");
  ASSERT_NE(uciok, lines.end());
  for (auto line = uciok; line != lines.end(); ++line) {
    const std::vector<std::string> words = Split(*line);
    EXPECT_TRUE(!words.empty() && uci_words.count(words[0])) << "not a UCI line: \"" << line->substr(0, 80) << "\"";
  }

  EXPECT_EQ(Join(engine.Run("xboard")), "");
  EXPECT_EQ(engine.Run("e2e5"), std::vector<std::string>{"Illegal move: e2e5"});
}

// A malformed FEN is refused with its reason, and the position before it
// stays for the search: it still plays that position's mate in one.
TEST(SessionUci, MalformedFenKeepsThePositionBefore) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const Game mate{"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", {}};
  struct Case {
    const char* fen;
    const char* reason;
  };
  const char kRanks[] = "the placement does not hold eight ranks";
  const char kShort[] = "a rank holds fewer than eight files";
  const char kLetter[] = "the placement holds a character that is no piece letter or digit 1-8";
  const char kSide[] = "the side to move is neither w nor b";
  const Case cases[] = {
      {"6k1/5ppp/8/8/8/5PPP/R5K1 w - - 0 1", kRanks},     {"6k1/5ppp/8/8/8/8/8/5PPP/R5K1 w - - 0 1", kRanks},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K w - - 0 1", kShort},    {"6k1/5ppp/8/8/8/8/5PP/R5K1 w - - 0 1", kShort},
      {"6k1/5ppp/8/8/8/8/5PPP/RX4K1 w - - 0 1", kLetter}, {"6k1/5ppp/8/8/8/8/5PPP/0R5K1 w - - 0 1", kLetter},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 x - - 0 1", kSide},    {"6k1/5ppp/8/8/8/8/5PPP/R5K1 B - - 0 1", kSide},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 - - 0 1", kSide},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(Join(engine.Run(mate.Command())), "");
    EXPECT_EQ(engine.Run(std::string("position fen ") + c.fen + " moves a1b1"),
              std::vector<std::string>{std::string("info string Illegal position: ") + c.reason});
    ASSERT_TRUE(engine.Send("go depth 3"));
    const Answer answer = WaitBestmove(engine);
    ExpectLegalAnswer(mate, answer);
    EXPECT_EQ(answer.best, "a1a8");
  }
}

// The half-move clock of a FEN is the position's fifty-move count. At 99
// any quiet move reaches the hundredth ply: the queen ahead wins nothing.
// A larger count is capped, a missing, negative or non-numeric one reads
// as 0.
TEST(SessionUci, TheHalfMoveClockIsTheFiftyMoveCount) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  struct Case {
    const char* clocks;
    bool drawn;
  };
  const Case cases[] = {
      {"99 80", true},   {"150 80", true}, {"99999999999999999999 80", true},
      {"99", true},      {"0 80", false},  {"", false},
      {"-99 80", false}, {"x 80", false},  {"98x 80", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clocks);
    const Game game{std::string("k7/8/8/8/8/8/8/K5Q1 w - - ") + c.clocks, {}};
    EXPECT_EQ(Join(engine.Run(game.Command())), "");
    ASSERT_TRUE(engine.Send("go depth 12"));
    const Answer answer = WaitBestmove(engine);
    ExpectLegalAnswer(game, answer);
    const std::optional<int> score = LastCentipawns(answer.before);
    ASSERT_TRUE(score.has_value()) << engine.TranscriptText();
    if (c.drawn)
      EXPECT_EQ(*score, 0);
    else
      EXPECT_GT(*score, 1000);
  }
}

// A node limit holds to within a small overshoot: the search checks it far
// more often than its input poll of quiet positions would.
TEST(SessionUci, NodeLimitHolds) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  Uci(engine);
  const Game setup{"startpos", {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6"}};
  for (const int limit : {3000, 5000, 20000}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
    EXPECT_EQ(Join(engine.Run(setup.Command())), "");
    ASSERT_TRUE(engine.Send("go nodes " + std::to_string(limit)));
    const Answer answer = WaitBestmove(engine);
    ExpectLegalAnswer(setup, answer);
    const long long nodes = LastReportedNodes(answer.before);
    ASSERT_GT(nodes, 0) << engine.TranscriptText();
    EXPECT_LE(nodes, limit + limit / 2) << engine.TranscriptText();
  }
}

namespace {

// ---- the position a "go" searches ----

// Every "go" searches the position that the last "position" set, whatever
// used the board since: the engine's own answer, which it plays on its
// board, or a console tool, which sets up positions of its own. A front end
// that sends "go" again without "position" (ChessX does, to change its
// number of lines) still means its own position.
struct SamePositionCase {
  const char* name;
  std::vector<ExtraFile> files;
  std::vector<std::string> between;  // after the first answer
  const char* go;
};

void PrintTo(const SamePositionCase& c, std::ostream* os) { *os << c.name; }

class SessionUciSamePosition : public testing::TestWithParam<SamePositionCase> {};

// Black is to move here; the engine's answer and the tools' last positions
// (an EPD position and a game's, White to move in both) give White the move.
const Game kBlackToMove{"startpos", {"e2e4"}};
const ExtraFile kToolEpd{"t.epd", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - bm O-O-O;\n"};
// The scan searches the game's positions from ply 12 on.
const ExtraFile kToolPgn{"work/source.pgn",
                         "[Result \"1-0\"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 Nbd7 7. Rc1 c6 "
                         "8. Bd3 dxc4 9. Bxc4 Nd5 1-0\n"};

// The first move of every principal variation in the lines.
std::vector<std::string> FirstPvMoves(const std::vector<std::string>& lines) {
  std::vector<std::string> moves;
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Split(line);
    for (size_t i = 0; i + 1 < words.size(); i++)
      if (words[i] == "pv") moves.push_back(words[i + 1]);
  }
  return moves;
}

TEST_P(SessionUciSamePosition, GoSearchesThePositionThatPositionSet) {
  const SamePositionCase& c = GetParam();
  EngineSession engine(SessionOptions{.files = c.files});
  ASSERT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(kBlackToMove.Command())), "");
  ASSERT_TRUE(engine.Send("go depth 3"));
  ExpectLegalAnswer(kBlackToMove, WaitBestmove(engine));
  for (const std::string& line : c.between) engine.Run(line, 60000);
  ASSERT_TRUE(engine.Send(c.go));
  const Answer answer = WaitBestmove(engine);
  ExpectLegalAnswer(kBlackToMove, answer);
  const std::vector<std::string> lines = FirstPvMoves(answer.before);
  ASSERT_FALSE(lines.empty()) << engine.TranscriptText();
  for (const std::string& move : lines) EXPECT_TRUE(IsLegalIn("startpos", kBlackToMove.moves, move)) << move;
  ExpectNothingMore(engine);
}

const SamePositionCase kSamePositionCases[] = {
    {"GoAgain", {}, {}, "go depth 4"},
    {"ChessXChangesItsLines", {}, {"setoption name MultiPV value 2"}, "go movetime 300"},
    {"AfterEpdevl", {kToolEpd}, {"epdevl t.epd"}, "go depth 3"},
    {"AfterPgneval", {kToolPgn}, {"pgneval"}, "go depth 3"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciSamePosition, testing::ValuesIn(kSamePositionCases),
                         [](const testing::TestParamInfo<SamePositionCase>& info) { return info.param.name; });

// "ucinewgame" without a "position" after it leaves the initial position.
TEST(SessionUci, AfterUcinewgameGoSearchesTheInitialPosition) {
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(kBlackToMove.Command())), "");
  ASSERT_TRUE(engine.Send("go depth 3"));
  ExpectLegalAnswer(kBlackToMove, WaitBestmove(engine));
  EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
  ASSERT_TRUE(engine.Send("go depth 3"));
  ExpectLegalAnswer(Game{}, WaitBestmove(engine));
}

// A position that other commands set up in UCI mode stands: only the
// engine's own answer is taken back.
TEST(SessionUci, APositionSetByAnotherCommandStands) {
  struct Case {
    std::string line;
    Game searched;
  };
  const Case cases[] = {{"new", Game{}}, {std::string("loadfen ") + kKiwipete, Game{kKiwipete, {}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EngineSession engine;
    ASSERT_TRUE(UciReady(engine));
    EXPECT_EQ(Join(engine.Run(kBlackToMove.Command())), "");
    ASSERT_TRUE(engine.Send("go depth 3"));
    ExpectLegalAnswer(kBlackToMove, WaitBestmove(engine));
    EXPECT_EQ(Join(engine.Run(c.line)), "");
    ASSERT_TRUE(engine.Send("go depth 3"));
    ExpectLegalAnswer(c.searched, WaitBestmove(engine));
  }
}

// A ponder search that has ended holds its move for "ponderhit" or "stop",
// also when a console tool ran in between.
struct HeldPonderCase {
  const char* name;
  const char* tool;
  const char* release;
};

void PrintTo(const HeldPonderCase& c, std::ostream* os) { *os << c.name; }

class SessionUciHeldPonder : public testing::TestWithParam<HeldPonderCase> {};

TEST_P(SessionUciHeldPonder, ReleasedAfterATool) {
  const HeldPonderCase& c = GetParam();
  EngineSession engine(SessionOptions{.files = {kToolEpd, kToolPgn}});
  ASSERT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(kBlackToMove.Command())), "");
  ASSERT_TRUE(engine.Send("go ponder depth 3"));
  // The search ends at its depth and holds its move.
  ASSERT_TRUE(WaitUntilIdle(engine));
  engine.Run(c.tool, 60000);
  ASSERT_TRUE(engine.Send(c.release));
  const Answer answer = WaitBestmove(engine, 5000);
  ExpectLegalAnswer(kBlackToMove, answer);
  ExpectNothingMore(engine);
  // The next search is the front end's as usual.
  const Game next{"startpos", kBlackToMove.With(answer.best)};
  EXPECT_EQ(Join(engine.Run(next.Command())), "");
  ASSERT_TRUE(engine.Send("go depth 2"));
  ExpectLegalAnswer(next, WaitBestmove(engine));
}

const HeldPonderCase kHeldPonderCases[] = {
    {"PgnevalThenPonderhit", "pgneval", "ponderhit"},
    {"PgnevalThenStop", "pgneval", "stop"},
    {"EpdevlThenPonderhit", "epdevl t.epd", "ponderhit"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciHeldPonder, testing::ValuesIn(kHeldPonderCases),
                         [](const testing::TestParamInfo<HeldPonderCase>& info) { return info.param.name; });

// The first move of the last principal variation in the lines: the move a
// search that ended holds.
std::string LastPvMove(const std::vector<std::string>& lines) {
  const std::vector<std::string> moves = FirstPvMoves(lines);
  return moves.empty() ? "" : moves.back();
}

// A held ponder move is answered once, by "ponderhit" or "stop", whatever
// ran in between. Where a command changed the position since the search
// ended, the move is answered but not played: the board and the next "go"
// have the position the commands set, also when the move would be legal in
// it.
struct HeldAfterChangeCase {
  const char* name;
  const char* go;
  bool while_running;  // the change comes during the search, which it ends
  std::vector<std::string> between;
  const char* release;
  Game board;  // what the board holds afterwards
};

void PrintTo(const HeldAfterChangeCase& c, std::ostream* os) { *os << c.name; }

class SessionUciHeldPonderAfterAChange : public testing::TestWithParam<HeldAfterChangeCase> {};

const Game kPonderGame{"startpos", {"e2e4", "e7e5"}};
const char kQueenEnding[] = "8/8/8/4k3/8/8/4K3/7Q w - - 0 1";

TEST_P(SessionUciHeldPonderAfterAChange, AnsweredOnceWithTheHeldMove) {
  const HeldAfterChangeCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(kPonderGame.Command())), "");
  ASSERT_TRUE(engine.Send(c.go));
  if (c.while_running) {
    ASSERT_TRUE(engine.WaitForRegex("info depth [3-9] .* pv .*").matched) << engine.TranscriptText();
    for (const std::string& line : c.between) ASSERT_TRUE(engine.Send(line));
    ASSERT_TRUE(WaitUntilIdle(engine));
  } else {
    ASSERT_TRUE(WaitUntilIdle(engine));
    for (const std::string& line : c.between) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  }
  const std::string held = LastPvMove(engine.transcript());
  ASSERT_TRUE(IsLegalIn(kPonderGame.fen, kPonderGame.moves, held)) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send(c.release));
  const Answer answer = WaitBestmove(engine, 5000);
  ASSERT_TRUE(answer.found) << engine.TranscriptText();
  EXPECT_EQ(answer.best, held);
  ExpectNothingMore(engine);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter(c.board.fen, c.board.moves))));
  ASSERT_TRUE(engine.Send("go depth 2"));
  ExpectLegalAnswer(c.board, WaitBestmove(engine));
  ExpectNothingMore(engine);
}

const HeldAfterChangeCase kHeldAfterChangeCases[] = {
    {"LoadfenThenPonderhit",
     "go ponder depth 5",
     false,
     {std::string("loadfen ") + kQueenEnding},
     "ponderhit",
     Game{kQueenEnding, {}}},
    // The same men set up again: a new position all the same.
    {"TheSamePositionLoadedThenPonderhit",
     "go ponder depth 5",
     false,
     {"loadfen " + FenAfter(kPonderGame.fen, kPonderGame.moves)},
     "ponderhit",
     Game{FenAfter(kPonderGame.fen, kPonderGame.moves), {}}},
    {"UndoThenPonderhit", "go ponder depth 5", false, {"undo"}, "ponderhit", Game{"startpos", {"e2e4"}}},
    {"PositionThenPonderhit",
     "go ponder depth 5",
     false,
     {"position startpos moves d2d4"},
     "ponderhit",
     Game{"startpos", {"d2d4"}}},
    {"PositionThenStop",
     "go ponder depth 5",
     false,
     {"position startpos moves d2d4"},
     "stop",
     Game{"startpos", {"d2d4"}}},
    {"UcinewgameThenPonderhit", "go ponder depth 5", false, {"ucinewgame"}, "ponderhit", Game{}},
    {"UcinewgameThenStop", "go ponder depth 5", false, {"ucinewgame"}, "stop", Game{}},
    {"UndoDuringTheSearchThenPonderhit", "go ponder", true, {"undo"}, "ponderhit", Game{"startpos", {"e2e4"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciHeldPonderAfterAChange, testing::ValuesIn(kHeldAfterChangeCases),
                         [](const testing::TestParamInfo<HeldAfterChangeCase>& info) { return info.param.name; });

// A UCI session whose "go ponder" of kPonderGame ended by its depth and
// holds its move (returned) for "ponderhit" or "stop".
std::string HoldPonderResult(EngineSession& engine) {
  EXPECT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(kPonderGame.Command())), "");
  EXPECT_TRUE(engine.Send("go ponder depth 5"));
  EXPECT_TRUE(WaitUntilIdle(engine));
  return LastPvMove(engine.transcript());
}

// A "go" that comes while a ponder result is held gives that answer first,
// then its own: each "go" gets one "bestmove".
TEST(SessionUci, AGoGivesTheHeldPonderAnswerFirst) {
  EngineSession engine;
  const std::string held = HoldPonderResult(engine);
  ASSERT_FALSE(held.empty()) << engine.TranscriptText();
  const Game next{"startpos", {"d2d4"}};
  EXPECT_EQ(Join(engine.Run(next.Command())), "");
  ASSERT_TRUE(engine.Send("go depth 3"));
  const Answer first = WaitBestmove(engine);
  ASSERT_TRUE(first.found) << engine.TranscriptText();
  EXPECT_EQ(first.best, held);
  const Answer second = WaitBestmove(engine);
  ExpectLegalAnswer(next, second);
  ExpectNothingMore(engine);
}

// A switch of dialect ends the UCI session: a ponder result still held is
// its "go"'s answer and comes at the switch, before anything of the new
// session; a "ponderhit" or "stop" after it has nothing left to answer.
class SessionUciHeldPonderAtASwitch : public testing::TestWithParam<const char*> {};

TEST_P(SessionUciHeldPonderAtASwitch, AnswersTheHeldMoveFirst) {
  EngineSession engine;
  const std::string held = HoldPonderResult(engine);
  ASSERT_FALSE(held.empty()) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send(GetParam()));
  const Answer answer = WaitBestmove(engine, 5000);
  ASSERT_TRUE(answer.found) << engine.TranscriptText();
  EXPECT_EQ(answer.best, held);
  EXPECT_EQ(Join(answer.before), "") << "the answer comes before the new session's lines";
  EXPECT_TRUE(WaitUntilIdle(engine));
  EXPECT_EQ(Join(LinesWithPrefix(engine.Run("ponderhit"), "bestmove")), "");
  EXPECT_EQ(Join(LinesWithPrefix(engine.Run("stop"), "bestmove")), "");
}

INSTANTIATE_TEST_SUITE_P(Dialects, SessionUciHeldPonderAtASwitch, testing::Values("xboard", "uci"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// A change that a command makes to the board stands at the next "go", however
// the board then looks: like the last position a tool looked at, or like the
// board after the engine's own answer. "$1" stands for the first answer.
struct ChangeStandsCase {
  const char* name;
  std::vector<ExtraFile> files;
  struct Step {
    std::string line;
    bool answered = false;  // the line starts a search, which answers
  };
  std::vector<Step> steps;  // after "position startpos moves e2e4"
  Game searched;
};

void PrintTo(const ChangeStandsCase& c, std::ostream* os) { *os << c.name; }

class SessionUciChangeStands : public testing::TestWithParam<ChangeStandsCase> {};

std::string WithFirstAnswer(std::string text, const std::vector<std::string>& answers) {
  const size_t at = text.find("$1");
  if (at != std::string::npos && !answers.empty()) text.replace(at, 2, answers[0]);
  return text;
}

TEST_P(SessionUciChangeStands, TheNextGoSearchesTheChangedPosition) {
  const ChangeStandsCase& c = GetParam();
  EngineSession engine(SessionOptions{.files = c.files});
  ASSERT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(kBlackToMove.Command())), "");
  std::vector<std::string> answers;
  for (const ChangeStandsCase::Step& step : c.steps) {
    const std::string line = WithFirstAnswer(step.line, answers);
    if (!step.answered) {
      engine.Run(line, 60000);
      continue;
    }
    ASSERT_TRUE(engine.Send(line));
    const Answer answer = WaitBestmove(engine);
    ASSERT_TRUE(answer.found) << engine.TranscriptText();
    answers.push_back(answer.best);
  }
  Game searched = c.searched;
  for (std::string& move : searched.moves) move = WithFirstAnswer(move, answers);
  ASSERT_TRUE(engine.Send("go depth 1"));
  ExpectLegalAnswer(searched, WaitBestmove(engine));
  ExpectNothingMore(engine);
}

const ChangeStandsCase kChangeStandsCases[] = {
    // The tool's last position is the initial one, as after "new".
    {"NewAfterEpdevl",
     {{"t.epd", "8/8/8/4k3/8/8/4K3/7Q w - - 0 1\n" + std::string(kStartFen) + "\n"}},
     {{"epdevl t.epd"}, {"new"}},
     Game{}},
    {"LoadfenOfTheToolsLastPosition",
     {{"t.epd", std::string(kStartFen) + "\n" + kQueenEnding + "\n"}},
     {{"epdevl t.epd"}, {std::string("loadfen ") + kQueenEnding}},
     Game{kQueenEnding, {}}},
    // Taken back and typed again, the engine's answer is the front end's
    // move; the engine answers that in turn.
    {"TheAnswerTakenBackAndTyped",
     {},
     {{"go depth 3", true}, {"undo"}, {"$1", true}},
     Game{"startpos", {"e2e4", "$1"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionUciChangeStands, testing::ValuesIn(kChangeStandsCases),
                         [](const testing::TestParamInfo<ChangeStandsCase>& info) { return info.param.name; });

// ---- the limits of a "go" line ----

// Each "go" line gives all its limits: a bare "go" (or one that gives no
// limit of its own) is an analysis that only "stop" ends, whatever the "go"
// before it limited.
TEST(SessionUci, ABareGoKeepsNoLimitOfTheGoBefore) {
  struct Case {
    const char* before;
    const char* go;
  };
  const Case cases[] = {
      {"go nodes 3000", "go"},
      {"go wtime 1000 btime 1000 movestogo 1", "go"},
      {"go wtime 1000 btime 1000", "go winc 100"},
      {"go depth 2", "go movestogo 5"},
  };
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + ", then " + c.go);
    EXPECT_EQ(Join(engine.Run("position startpos")), "");
    ASSERT_TRUE(engine.Send(c.before));
    ExpectLegalAnswer(Game{}, WaitBestmove(engine));
    const Game next{"startpos", {"e2e4"}};
    EXPECT_EQ(Join(engine.Run(next.Command())), "");
    ASSERT_TRUE(engine.Send(c.go));
    EXPECT_FALSE(engine.WaitForPrefix("bestmove", 1000).matched) << engine.TranscriptText();
    ASSERT_TRUE(engine.Send("stop"));
    ExpectLegalAnswer(next, WaitBestmove(engine));
  }
}

// A clock given for the side not to move only is still a clock: the side to
// move has nothing left and answers by itself (python-chess sends such a
// line for a limit on the other side's clock).
TEST(SessionUci, AClockForTheOtherSideOnlyIsAnEmptyClock) {
  struct Case {
    Game setup;
    const char* go;
  };
  const Case cases[] = {
      {Game{}, "go btime 10000"},
      {Game{}, "go btime 10000 binc 100 movestogo 20"},
      {Game{"startpos", {"e2e4"}}, "go wtime 5000"},
      {Game{}, "go wtime 0"},
  };
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.go);
    EXPECT_EQ(Join(engine.Run(c.setup.Command())), "");
    ASSERT_TRUE(engine.Send(c.go));
    ExpectLegalAnswer(c.setup, WaitBestmove(engine, 5000));
    ExpectNothingMore(engine);
  }
}

// ---- a mate that fills the fifty-move count ----

// The move that fills the count to a hundred plies wins when it mates: the
// rule draws only a side that is not mated.
TEST(SessionUci, AMateOnTheHundredthPlyIsPlayed) {
  struct Case {
    const char* fen;
    const char* mate;
  };
  const Case cases[] = {
      {"7k/8/6K1/8/8/8/Q7/8 w - - 99 80", "a2a8"},
      {"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 99 1", "a1a8"},
      {"r5k1/8/8/8/8/8/5PPP/6K1 b - - 99 1", "a8a1"},
  };
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    const Game game{c.fen, {}};
    EXPECT_EQ(Join(engine.Run(game.Command())), "");
    ASSERT_TRUE(engine.Send("go depth 8"));
    const Answer answer = WaitBestmove(engine);
    ExpectLegalAnswer(game, answer);
    EXPECT_EQ(answer.best, c.mate) << engine.TranscriptText();
  }
}

// A mate found a few plies of the count earlier comes back when the sides
// shuffle: the same position, a higher count. Where the moves to that mate
// would now fill the count first, the table's mate is no mate: the engine
// that found it plays as a fresh one does, the move that starts the count
// again where there is one, and shows no mate that its own line reaches
// only past the limit (for the side to mate, nor for the side mated).
TEST(SessionUci, AMateTheFiftyMoveCountNoLongerAllowsIsNotPromised) {
  struct Case {
    const char* position;  // placement, side, castling and en passant
    int found_at, later;   // counts of the two searches
    bool resets;           // the answer later starts the count again
  };
  const Case cases[] = {
      {"8/8/8/8/5R2/1K6/7P/2k5 w - -", 94, 98, true},
      {"8/8/8/8/5R2/1K6/8/2k5 w - -", 94, 98, false},
      {"2K5/7p/1k6/5r2/8/8/8/8 b - -", 94, 98, true},
      {"8/8/8/8/4K3/8/1Q5P/6k1 w - -", 94, 98, true},
      {"8/8/8/8/4K3/8/1Q6/6k1 w - -", 94, 98, false},
      {"8/8/8/8/7Q/4K3/7P/6k1 w - -", 94, 98, true},
      {"8/8/8/8/7Q/4K3/8/6k1 w - -", 94, 98, false},
      {"8/8/8/8/8/8/7P/k3KQ2 w - -", 90, 98, true},
      // The side to move is mated in two at the first count.
      {"8/8/8/8/5R2/1K6/7P/1k6 b - -", 94, 97, false},
      {"8/8/8/8/5R2/1K6/8/1k6 b - -", 94, 97, false},
      {"1K6/8/1k6/5r2/8/8/8/8 w - -", 94, 97, false},
  };
  auto fen = [](const Case& c, int count) { return std::string(c.position) + " " + std::to_string(count) + " 60"; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EngineSession engine;
    ASSERT_TRUE(UciReady(engine));
    const Game first{fen(c, c.found_at), {}};
    EXPECT_EQ(Join(engine.Run(first.Command())), "");
    ASSERT_TRUE(engine.Send("go depth 12"));
    const Answer found = WaitBestmove(engine);
    ExpectLegalAnswer(first, found);
    ASSERT_FALSE(found.before.empty());
    EXPECT_NE(found.before.back().find(" score mate "), std::string::npos) << "no mate to remember\n"
                                                                           << Join(found.before);
    EXPECT_EQ(MateBeyondFiftyMoves(first.fen, {}, found.before), "");

    // The same engine, its table holding that mate, and a fresh one.
    const Game later{fen(c, c.later), {}};
    EngineSession fresh;
    ASSERT_TRUE(UciReady(fresh));
    for (EngineSession* e : {&engine, &fresh}) {
      SCOPED_TRACE(e == &engine ? "the engine that found the mate" : "a fresh engine");
      EXPECT_EQ(Join(e->Run(later.Command())), "");
      ASSERT_TRUE(e->Send("go depth 12"));
      const Answer answer = WaitBestmove(*e);
      ExpectLegalAnswer(later, answer);
      EXPECT_EQ(MateBeyondFiftyMoves(later.fen, {}, answer.before), "") << Join(answer.before);
      if (c.resets) EXPECT_EQ(FiftyCountAfter(later.fen, {answer.best}), 0) << answer.best;
    }
  }
}

}  // namespace
