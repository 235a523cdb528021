// The xboard edit and analyze modes in real sessions: an edit block sent in
// one write, and the commands the analysis takes during and between its
// searches, each change of position seen in the thinking lines that follow.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

testing::AssertionResult XboardReady(EngineSession& engine) {
  const testing::AssertionResult ready = Ready(engine);
  if (!ready) return ready;
  for (const char* line : {"xboard", "new", "easy", "post"}) {
    const std::vector<std::string> out = engine.Run(line);
    if (!out.empty()) return testing::AssertionFailure() << line << " printed:\n" << Join(out);
  }
  return testing::AssertionSuccess();
}

// The first move of a thinking line ("depth score time nodes move ..."), or
// "" for any other line.
std::string ThinkingMove(const std::string& line) {
  static const std::regex thinking(R"([0-9]+ -?[0-9]+ [0-9]+ [0-9]+ ([a-h][1-8][a-h][1-8][qrbn]?)( .*)?)");
  std::smatch match;
  return std::regex_match(line, match, thinking) ? match[1].str() : "";
}

// Waits for the analysis of the position after moves: the first thinking
// line whose move is legal there. Lines of the position searched before
// (legal after before) may come first, and the result line of a finished
// game searched before; nothing else may.
void WaitAnalysisOf(EngineSession& engine, const std::vector<std::string>& moves,
                    const std::vector<std::string>& before) {
  const WaitResult result = engine.WaitFor([&](const std::string& line) {
    const std::string move = ThinkingMove(line);
    return !move.empty() && IsLegalIn("startpos", moves, move);
  });
  ASSERT_TRUE(result.matched) << "no analysis after " << Join(moves) << ":\n" << engine.TranscriptText();
  for (const std::string& line : result.before()) {
    if (StartsWith(line, "1/2-1/2 {") || StartsWith(line, "1-0 {") || StartsWith(line, "0-1 {")) continue;
    const std::string move = ThinkingMove(line);
    EXPECT_TRUE(!move.empty() && IsLegalIn("startpos", before, move)) << line;
  }
}

// After "exit": "brd" shows the position after moves, behind the last
// thinking lines of the analysis.
void ExpectBoardAfterAnalysis(EngineSession& engine, const std::vector<std::string>& moves) {
  const std::vector<std::string> board = engine.Run("brd");
  const std::vector<std::string> diagram = Diagram(FenAfter("startpos", moves));
  ASSERT_GE(board.size(), diagram.size());
  EXPECT_EQ(Join(std::vector<std::string>(board.end() - long(diagram.size()), board.end())), Join(diagram));
}

TEST(SessionModes, EditBlockInOneWriteThenCommands) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  ASSERT_TRUE(engine.SendRaw("edit\n#\nKe1\nRh1\nRa1\nPe2\nxa1\nc\nKe8\nRa8\nNb8\n.\nmvd\n"));
  ASSERT_TRUE(engine.WaitForLine("castling flags = 9").matched) << engine.TranscriptText();
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("rn2k3/8/8/8/8/8/4P3/4K2R w - - 0 1")));
  // The edited position plays on: white to move, every reply legal.
  const std::vector<std::string> legal = LegalMovesIn("rn2k3/8/8/8/8/8/4P3/4K2R w K q - 0 1");
  EXPECT_EQ(LinesWithPrefix(engine.Run("perft 1"), "total moves = "),
            std::vector<std::string>{"total moves = " + std::to_string(legal.size()) + " time = 0.00"});
}

TEST(SessionModes, AnalysisFollowsMovesUndoAndNewGivenDuringTheSearch) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  ASSERT_TRUE(engine.Send("analyze"));
  WaitAnalysisOf(engine, {}, {});
  ASSERT_TRUE(engine.Send("e2e4"));
  WaitAnalysisOf(engine, {"e2e4"}, {});
  ASSERT_TRUE(engine.Send("e7e5"));
  WaitAnalysisOf(engine, {"e2e4", "e7e5"}, {"e2e4"});
  ASSERT_TRUE(engine.Send("undo"));
  WaitAnalysisOf(engine, {"e2e4"}, {"e2e4", "e7e5"});
  ASSERT_TRUE(engine.Send("new"));
  WaitAnalysisOf(engine, {}, {"e2e4"});
  ASSERT_TRUE(engine.Send("d2d4"));
  WaitAnalysisOf(engine, {"d2d4"}, {});
  // An illegal move is refused and the position stays.
  ASSERT_TRUE(engine.Send("d4d6"));
  ASSERT_TRUE(engine.WaitForLine("Illegal move: d4d6").matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("exit"));
  // Out of the mode the interpreter answers again.
  ExpectBoardAfterAnalysis(engine, {"d2d4"});
}

TEST(SessionModes, BetweenSearchesTheLoopTakesLines) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  // Stalemate: every search ends at once and the loop reads a line.
  EXPECT_TRUE(engine.Run("loadfen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1").empty());
  ASSERT_TRUE(engine.Send("analyze"));
  ASSERT_TRUE(engine.Send("."));
  ASSERT_TRUE(engine.WaitForLine("stat01: 0 0 0 0 0").matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("h8g8"));
  ASSERT_TRUE(engine.WaitForLine("Illegal move: h8g8").matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("new"));
  WaitAnalysisOf(engine, {}, {});
  // "?" stops the search; the loop then waits for a line.
  // No line acknowledges it: xboard would take one beginning with "move"
  // for the engine's move, and WaitAnalysisOf allows no other.
  ASSERT_TRUE(engine.Send("?"));
  ASSERT_TRUE(engine.Send("e2e4"));
  WaitAnalysisOf(engine, {"e2e4"}, {});
  ASSERT_TRUE(engine.Send("?"));
  ASSERT_TRUE(engine.Send("undo"));
  WaitAnalysisOf(engine, {}, {"e2e4"});
  ASSERT_TRUE(engine.Send("?"));
  ASSERT_TRUE(engine.Send("exit"));
  EXPECT_EQ(engine.Run("mvd"), std::vector<std::string>{"castling flags = 15"});
}

// The thinking lines of an analysis, each with its whole principal variation
// legal from the position after moves.
void ExpectAnalysisLegal(const std::vector<std::string>& lines, const std::vector<std::string>& moves) {
  for (const std::string& line : lines) {
    if (ThinkingMove(line).empty()) continue;
    const std::vector<std::string> words = Split(line);
    std::vector<std::string> played = moves;
    for (size_t i = 4; i < words.size(); i++) {
      ASSERT_TRUE(IsLegalIn("startpos", played, words[i])) << words[i] << " in " << line;
      played.push_back(words[i]);
    }
  }
}

// An edit block that describes a position loadfen refuses is refused with
// loadfen's message; the game before it stays, board and history, for the
// analysis and for the engine's own move.
struct RefusedEditCase {
  const char* name;
  const char* block;  // after "edit", up to and including "."
  const char* message;
};

void PrintTo(const RefusedEditCase& c, std::ostream* os) { *os << c.name; }

class SessionModesRefusedEdit : public testing::TestWithParam<RefusedEditCase> {};

TEST_P(SessionModesRefusedEdit, KeepsTheGameBeforeIt) {
  const RefusedEditCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  const std::vector<std::string> game = {"e2e4", "e7e5"};
  for (const char* line : {"force", "e2e4", "e7e5"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;

  ASSERT_TRUE(engine.SendRaw(std::string("edit\n") + c.block));
  const WaitResult refused = engine.WaitForPrefix("Illegal position");
  ASSERT_TRUE(refused.matched) << engine.TranscriptText();
  EXPECT_EQ(refused.match(), c.message);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));

  // The analysis searches the game's position.
  ASSERT_TRUE(engine.Send("analyze"));
  WaitAnalysisOf(engine, game, game);
  ASSERT_TRUE(engine.Send("exit"));
  ExpectAnalysisLegal(engine.Sync().lines, game);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));

  // The history is the game's: "undo" takes back e7e5, and the engine's
  // move for black is legal there.
  EXPECT_EQ(Join(engine.Run("undo")), "");
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", {"e2e4"}))));
  EXPECT_EQ(Join(engine.Run("sd 3")), "");
  ASSERT_TRUE(engine.Send("go"));
  const WaitResult move = engine.WaitForPrefix("move ");
  ASSERT_TRUE(move.matched) << engine.TranscriptText();
  const std::string reply = Split(move.match())[1];
  EXPECT_TRUE(IsLegalIn("startpos", {"e2e4"}, reply)) << move.match();
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", {"e2e4", reply}))));
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
}

const RefusedEditCase kRefusedEditCases[] = {
    {"NoBlackKing", "#\nKe1\nQd1\n.\n", "Illegal position: each side needs exactly one king"},
    {"NoKingAtAll", "#\nQd1\nc\nRa8\n.\n", "Illegal position: each side needs exactly one king"},
    // White to move, as the game left it.
    {"BlackInCheck", "#\nKe1\nRe7\nc\nKe8\n.\n", "Illegal position: the side not to move is in check"},
    {"BlackInDoubleCheck", "#\nKe1\nQe2\nRa8\nc\nKe8\nPd7\n.\n", "Illegal position: the side not to move is in check"},
    {"PawnOnTheLastRank", "#\nKe1\nPa8\nc\nKe8\n.\n", "Illegal position: a pawn stands on the first or last rank"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionModesRefusedEdit, testing::ValuesIn(kRefusedEditCases),
                         [](const testing::TestParamInfo<RefusedEditCase>& info) { return info.param.name; });

// A position set up by "edit" starts a fresh fifty-move count: after a
// hundred quiet plies, the mate in one of the edited position is played,
// not a drawn stalemate, and no draw is claimed for moves made before it.
TEST(SessionModes, AnEditedPositionStartsAFreshFiftyMoveCount) {
  for (const bool long_game : {false, true}) {
    SCOPED_TRACE(long_game ? "after 100 quiet plies" : "from a new game");
    EngineSession engine;
    ASSERT_TRUE(XboardReady(engine));
    EXPECT_EQ(Join(engine.Run("force")), "");
    for (int i = 0; long_game && i < 25; i++)
      for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) ASSERT_TRUE(engine.Send(move));
    EXPECT_EQ(Join(engine.Run("sd 6")), "");
    ASSERT_TRUE(engine.SendRaw("edit\n#\nKb6\nPb7\nQa1\nc\nKb8\n.\n"));
    ASSERT_TRUE(engine.Send("go"));
    const WaitResult move = engine.WaitForPrefix("move ");
    ASSERT_TRUE(move.matched) << engine.TranscriptText();
    EXPECT_EQ(move.match(), "move a1e5");
    EXPECT_TRUE(engine.Sync().matched);
    for (const std::string& line : engine.transcript()) EXPECT_FALSE(StartsWith(line, "1/2-1/2")) << line;
  }
}

// An illegal move typed during the analysis is refused and the analysis
// goes on with the position unchanged: "." shows the running search.
TEST(SessionModes, AnalysisGoesOnAfterAnIllegalMove) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  ASSERT_TRUE(engine.Send("analyze"));
  WaitAnalysisOf(engine, {}, {});
  ASSERT_TRUE(engine.Send("e2e5"));
  ASSERT_TRUE(engine.WaitForLine("Illegal move: e2e5").matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("."));
  const WaitResult status = engine.WaitForPrefix("stat01: ");
  ASSERT_TRUE(status.matched) << engine.TranscriptText();
  EXPECT_TRUE(std::regex_match(status.match(),
                               std::regex(R"(stat01: [0-9]+ [1-9][0-9]* [0-9]+ -?[0-9]+ [0-9]+ [a-h][1-8][a-h][1-8])")))
      << status.match();
  EXPECT_EQ(Split(status.match())[5], std::to_string(LegalMovesIn("startpos").size() + 1)) << status.match();
  // The position is still the start: a move from it is taken.
  ASSERT_TRUE(engine.Send("e2e4"));
  WaitAnalysisOf(engine, {"e2e4"}, {});
  ASSERT_TRUE(engine.Send("exit"));
  ExpectBoardAfterAnalysis(engine, {"e2e4"});
}

// "isready" is answered whether the analysis is searching or has been
// stopped ("?", "stop") and waits for a line between its searches.
TEST(SessionModes, AnalysisAnswersIsreadyStoppedOrSearching) {
  for (const char* stop : {"", "?", "stop"}) {
    SCOPED_TRACE(stop);
    EngineSession engine;
    ASSERT_TRUE(XboardReady(engine));
    ASSERT_TRUE(engine.Send("analyze"));
    WaitAnalysisOf(engine, {}, {});
    if (*stop) ASSERT_TRUE(engine.Send(stop));
    for (int i = 0; i < 2; i++) {
      ASSERT_TRUE(engine.Send("isready"));
      ASSERT_TRUE(engine.WaitForLine("readyok", 5000).matched) << engine.TranscriptText();
    }
    ASSERT_TRUE(engine.Send("exit"));
    ExpectBoardAfterAnalysis(engine, {});
  }
}

TEST(SessionModes, TheModesEndWithTheInput) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"analysis searching", {"analyze"}},
      // A clock does not limit an analysis: only the end of input can.
      {"analysis searching with a clock set", {"time 6000", "otim 6000", "analyze"}},
      {"analysis of a stalemate", {"loadfen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "analyze"}},
      {"analysis stopped", {"analyze", "?"}},
      {"edit", {"edit", "#", "Ke1", "c", "Ke8"}},
      {"quit between searches", {"loadfen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "analyze", "quit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineSession engine;
    ASSERT_TRUE(XboardReady(engine));
    for (const std::string& line : c.lines) ASSERT_TRUE(engine.Send(line));
    engine.CloseInput();
    const ExitResult exit = engine.WaitExit();
    EXPECT_TRUE(exit.exited) << engine.TranscriptText();
    EXPECT_EQ(exit.code, 0);
  }
}

// A move the user makes between the searches of an analysis (here after the
// search found the mate and stopped by itself, or after "?") is taken
// without a line that begins with "move": xboard takes any such line for the
// engine's own move and reports an illegal move from the engine. The console
// keeps its acknowledgement; UCI words it as an "info string".
struct AnalysisMoveCase {
  const char* name;
  std::vector<std::string> setup;  // sent after "isready", each answered
  const char* stop;                // sent before the move ("" for none)
  const char* acknowledgement;     // "" for none
};

void PrintTo(const AnalysisMoveCase& c, std::ostream* os) { *os << c.name; }

class SessionModesAnalysisMove : public testing::TestWithParam<AnalysisMoveCase> {};

constexpr char kMateInOne[] = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 40";

TEST_P(SessionModesAnalysisMove, PrintsNoOtherLineBeginningWithMove) {
  const AnalysisMoveCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const std::string& line : c.setup) engine.Run(line);
  ASSERT_TRUE(engine.Send("analyze"));
  // The mate's line: the search has ended, or waits for "stop" in UCI.
  ASSERT_TRUE(engine.WaitForRegex(R"(.* (32766|mate 1) .*a1a8)").matched) << engine.TranscriptText();
  if (*c.stop) {
    ASSERT_TRUE(engine.Send(c.stop));
  }
  ASSERT_TRUE(engine.Send("a1a8"));
  ASSERT_TRUE(engine.Send("exit"));
  ASSERT_TRUE(engine.Sync().matched) << engine.TranscriptText();
  // The move was made.
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter(kMateInOne, {"a1a8"}))));
  size_t acknowledgements = 0;
  for (const std::string& line : engine.transcript()) {
    if (*c.acknowledgement && line == c.acknowledgement)
      acknowledgements++;
    else
      EXPECT_FALSE(StartsWith(line, "move")) << line;
  }
  EXPECT_EQ(acknowledgements, *c.acknowledgement ? 1u : 0u) << engine.TranscriptText();
}

const AnalysisMoveCase kAnalysisMoveCases[] = {
    {"Xboard", {"xboard", "post", std::string("setboard ") + kMateInOne}, "", ""},
    {"XboardAfterStop", {"xboard", "post", std::string("setboard ") + kMateInOne}, "?", ""},
    {"Console", {std::string("loadfen ") + kMateInOne}, "", "move maked..."},
    {"Uci", {"uci", std::string("loadfen ") + kMateInOne}, "?", "info string move maked..."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionModesAnalysisMove, testing::ValuesIn(kAnalysisMoveCases),
                         [](const testing::TestParamInfo<AnalysisMoveCase>& info) { return info.param.name; });

// "quit" (or "q") ends the engine from the edit mode, as from anywhere, in
// every dialect, with status 0 and at once; before it, it was read as piece
// tokens ("Error") and the engine ran on to the end of its input.
struct EditQuitCase {
  const char* name;
  const char* dialect;  // "" for the console
  const char* quit;
};

void PrintTo(const EditQuitCase& c, std::ostream* os) { *os << c.name; }

class SessionModesEditQuit : public testing::TestWithParam<EditQuitCase> {};

TEST_P(SessionModesEditQuit, EndsTheEngine) {
  const EditQuitCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(std::string(c.dialect) == "uci" ? UciReady(engine) : Ready(engine));
  if (std::string(c.dialect) == "xboard") {
    EXPECT_EQ(Join(engine.Run("xboard")), "");
  }
  const size_t before_edit = engine.transcript().size();
  for (const char* line : {"edit", "#", "Ke1", "Qd1", c.quit}) ASSERT_TRUE(engine.Send(line));
  const ExitResult exit = engine.WaitExit(5000);
  EXPECT_FALSE(exit.timed_out) << "still running 5 s after \"" << c.quit << "\"";
  EXPECT_TRUE(exit.exited && exit.code == 0) << "status " << exit.code << ", signal " << exit.signal;
  const std::vector<std::string>& out = engine.transcript();
  EXPECT_EQ(Join(std::vector<std::string>(out.begin() + long(before_edit), out.end())), "");
}

const EditQuitCase kEditQuitCases[] = {
    {"ConsoleQuit", "", "quit"}, {"XboardQuit", "xboard", "quit"},        {"UciQuit", "uci", "quit"},
    {"ConsoleQ", "", "q"},       {"XboardQAfterBlanks", "xboard", "  Q"}, {"UciCapitals", "uci", "QUIT"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionModesEditQuit, testing::ValuesIn(kEditQuitCases),
                         [](const testing::TestParamInfo<EditQuitCase>& info) { return info.param.name; });

// Queen tokens are pieces, not "quit", whatever their case, after blanks
// and behind other tokens of the line.
TEST(SessionModes, EditQueenTokensArePieces) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const char* line : {"edit", "#", "Ke1", "Qd1", "qa2 Qb1", "c", "Ke8", "Qa6", "  qb7", "."})
    ASSERT_TRUE(engine.Send(line));
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("4k3/1q6/q7/8/8/8/Q7/1Q1QK3 w - - 0 1")));
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

}  // namespace
