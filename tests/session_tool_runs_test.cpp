// The console tools while they run (perft, the PGN scan, the tuner, the EPD
// evaluation), in real sessions: a lost output and a "quit" typed meanwhile
// end the engine at once, whatever the tool is doing; every other line
// waits for the end of the run and is then read in its order.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

constexpr char kPgnevalPlace[] = "work/source.pgn";
constexpr char kTrainingPlace[] = "work/chess/dravelnor/release/source.pgn";
// Generous for the sanitizer and emulated builds; every run below takes
// far longer in the fastest build.
constexpr int kEndBoundMs = 5000;

// A drawn game of 60 plies of knight moves: every position from ply 12 on
// is scored, and each two-ply search takes a few hundred nodes, far too
// few for the search's own look at the input.
std::string ShortGame() {
  std::string moves;
  for (int i = 0; i < 15; i++)
    moves += std::to_string(2 * i + 1) + ". Nf3 Nf6 " + std::to_string(2 * i + 2) + ". Ng1 Ng8 ";
  return "[Event \"t\"]\n[Result \"1/2-1/2\"]\n\n" + moves + "1/2-1/2\n\n";
}

// A million positions: the whole file takes about a second in the fastest
// build, and writes a hundred thousand lines to "out.epd".
constexpr char kEpdLine[] = "4k3/8/8/8/8/8/8/4K3 w - -\n";
constexpr int kEpdLines = 1000000;

struct ToolRun {
  const char* name;
  const char* command;
  std::vector<ExtraFile> files;
  // Waits until the run is under way; false when it never was.
  std::function<bool(EngineSession&)> under_way;
};

void PrintTo(const ToolRun& run, std::ostream* os) { *os << run.name; }

bool SleepAWhile(EngineSession&) {
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return true;
}

std::vector<ToolRun> ToolRuns() {
  return {
      // 27 s in the fastest build.
      {"Perft", "perft 7", {}, SleepAWhile},
      // 10,100 games of 48 searches each: about 12 s.
      {"Pgneval",
       "pgneval",
       {{kPgnevalPlace, Repeated(ShortGame(), 10100)}},
       [](EngineSession& e) { return e.WaitForPartial("\r"); }},
      // 1000 passes over 165 parameters, each try a scan of the file.
      {"Tunenew",
       "tunenew",
       {{kTrainingPlace, Repeated(ShortGame(), 200)}},
       [](EngineSession& e) { return e.WaitForPrefix("Trying ").matched; }},
      {"Epdevl",
       "epdevl big.epd",
       {{"big.epd", Repeated(kEpdLine, kEpdLines)}},
       [](EngineSession& e) { return e.ReadLine().has_value(); }},
  };
}

// What the run has left in "out.epd": whole lines of the file only, and
// fewer than the whole file gives.
void ExpectOutEpdCutShort(EngineSession& engine, const ToolRun& run) {
  if (std::string(run.name) != "Epdevl") return;
  const std::string out = engine.ReadFile("out.epd");
  size_t lines = 0;
  for (size_t at = 0; at < out.size(); at += sizeof kEpdLine - 1, lines++) {
    ASSERT_EQ(out.compare(at, sizeof kEpdLine - 1, kEpdLine), 0) << "line " << lines + 1 << " of out.epd";
  }
  EXPECT_LT(lines, size_t(kEpdLines / 10)) << "the whole file was evaluated";
}

// How the run is ended: its reader goes away (a front end that died leaves
// nobody to read what the tool prints), or a person who started a long run
// by mistake types "quit" ("Quit" as well, as the prompt takes it).
enum Ending { OUTPUT_LOST, QUIT_TYPED };
using ToolRunEnding = std::tuple<ToolRun, Ending>;

class SessionToolRunEnd : public testing::TestWithParam<ToolRunEnding> {};

// Either way the engine ends at once, as "quit" ends it, its files closed
// whole, whatever the tool is doing; the tool's result is never printed.
TEST_P(SessionToolRunEnd, EndsTheEngineAtOnce) {
  const ToolRun& run = std::get<0>(GetParam());
  const Ending ending = std::get<1>(GetParam());
  SessionOptions options;
  options.files = run.files;
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send(run.command));
  ASSERT_TRUE(run.under_way(engine)) << engine.TranscriptText();
  if (ending == OUTPUT_LOST)
    engine.CloseOutput();
  else
    ASSERT_TRUE(engine.Send("Quit"));
  const ExitResult exit = engine.WaitExit(kEndBoundMs);
  EXPECT_FALSE(exit.timed_out) << "still running " << kEndBoundMs << " ms later";
  EXPECT_TRUE(exit.exited && exit.code == 0) << "signal " << exit.signal << ", status " << exit.code;
  EXPECT_EQ(LinesWithPrefix(engine.transcript(), "total moves").size(), 0u);
  ExpectOutEpdCutShort(engine, run);
}

INSTANTIATE_TEST_SUITE_P(Tools, SessionToolRunEnd,
                         testing::Combine(testing::ValuesIn(ToolRuns()), testing::Values(OUTPUT_LOST, QUIT_TYPED)),
                         [](const testing::TestParamInfo<ToolRunEnding>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == OUTPUT_LOST ? "OutputLost" : "QuitTyped");
                         });

// Lines typed during a scan of real games are no commands to its searches:
// "new" stops none of them (the figure stays that of a scan alone), "perft"
// is not dropped and "isready" is not answered before the scan is done.
// They all run after it, in their order.
TEST(SessionToolRuns, LinesTypedDuringAScanWaitForItsEnd) {
  const std::string games = ReadWholeFile(std::string(DRAVELNOR_SOURCE_DIR) + "/tests/pgn_scan/match_games.pgn");
  ASSERT_FALSE(games.empty());
  SessionOptions options;
  // 224 games of real play: figures after the 100th and the 200th.
  options.files.push_back({kPgnevalPlace, Repeated(games, 16)});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send("pgneval"));
  ASSERT_TRUE(engine.WaitForPartial("\r", 120000)) << engine.TranscriptText();
  for (const char* line : {"new", "perft 2", "isready"}) ASSERT_TRUE(engine.Send(line));
  // A progress line ends in a carriage return: the next line shares it.
  const auto ends_in_readyok = [](const std::string& line) {
    return line.size() >= 7 && line.compare(line.size() - 7, 7, "readyok") == 0;
  };
  const WaitResult typed = engine.WaitFor(ends_in_readyok, 120000);
  ASSERT_TRUE(typed.matched) << engine.TranscriptText();
  // The count and the answer come after the last figure.
  ASSERT_GE(typed.lines.size(), 2u);
  const std::string& count = typed.lines[typed.lines.size() - 2];
  const size_t figure = count.rfind("Processed 200 games, hit/game = ");
  ASSERT_NE(figure, std::string::npos) << engine.TranscriptText();
  EXPECT_EQ(count.substr(count.rfind('\r') + 1, 19), "total moves = 400 t") << count;
  EXPECT_EQ(typed.match(), "readyok");
  const std::string with_lines = count.substr(figure, count.find('\r', figure) - figure);

  // The same scan with nothing typed meanwhile.
  ASSERT_TRUE(engine.Send("pgneval"));
  ASSERT_TRUE(engine.Send("isready"));
  const WaitResult alone = engine.WaitFor(ends_in_readyok, 120000);
  ASSERT_TRUE(alone.matched) << engine.TranscriptText();
  const std::string& last = alone.match();
  const size_t at = last.rfind("Processed 200 games, hit/game = ");
  ASSERT_NE(at, std::string::npos) << last;
  EXPECT_EQ(last.substr(at, last.find('\r', at) - at), with_lines);
}

// A script that sends its "quit" (or ends its input) behind the tool's
// command gets the tool's result first: the lines that were waiting when
// the run began, a last one without its line end too, keep their turn.
TEST(SessionToolRuns, AQuitSentAheadWaitsForTheResult) {
  for (const bool line_end : {true, false}) {
    SCOPED_TRACE(line_end ? "quit with its line end" : "quit without a line end, then the end of input");
    EngineSession engine;
    ASSERT_TRUE(engine.started()) << engine.error();
    ASSERT_TRUE(engine.SendRaw(line_end ? "perft 6\nquit\n" : "perft 6\nquit"));
    if (!line_end) engine.CloseInput();
    const ExitResult exit = engine.WaitExit(120000);
    ASSERT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();
    const std::vector<std::string> counts = LinesWithPrefix(engine.transcript(), "total moves = ");
    ASSERT_EQ(counts.size(), 1u) << engine.TranscriptText();
    EXPECT_TRUE(StartsWith(counts[0], "total moves = 119060324 ")) << counts[0];
  }
}

// In the UCI dialect a search with no limit waits for "stop" once it is
// done (a single legal move, a mate found). The scan's two-ply searches
// are no such searches: a game with a single legal reply at ply 12 is
// scanned to its end, and the lines after the scan are commands.
TEST(SessionToolRuns, AScanInTheUciDialectNeverWaitsForStop) {
  // Black's king has one move from a8 (to a7) while the rook holds b1.
  const std::string moves =
      "1... Ka7 2. Rb2 Ka8 3. Rb1 Ka7 4. Rb2 Ka8 5. Rb1 Ka7 6. Rb2 Ka8 7. Rb1 Ka7 8. Rb2 Ka8 9. Rb1 Ka7";
  const std::string start = "k7/8/8/8/8/8/8/1R5K b - - 0 1";
  SessionOptions options;
  options.files.push_back({kPgnevalPlace, "[Event \"t\"]\n[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n[FEN \"" + start +
                                              "\"]\n\n" + moves + " 1/2-1/2\n"});
  EngineSession engine(options);
  ASSERT_TRUE(UciReady(engine));
  ASSERT_TRUE(engine.Send("pgneval"));
  const std::vector<std::string> board = engine.Run("brd");
  ASSERT_GE(board.size(), 8u) << engine.TranscriptText();
  std::vector<std::string> played;
  for (int move = 1; move <= 9; move++) {
    if (move > 1) played.push_back(move % 2 ? "b2b1" : "b1b2");
    played.push_back(move % 2 ? "a8a7" : "a7a8");
  }
  EXPECT_EQ(std::vector<std::string>(board.end() - 8, board.end()), Diagram(FenAfter(start, played)));
}

}  // namespace
