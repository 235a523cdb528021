// How the engine ends when nobody is left to talk to: a front end that died
// (its output gone), and a person at a terminal pressing Ctrl-C. Front ends
// on pipes may send interrupts, which the engine must survive.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

struct LostOutputCase {
  const char* name;
  // Sent after "isready"; the last one starts the search (or nothing).
  std::vector<std::string> lines;
  // The input is closed as well, as when the front end's process is gone.
  bool close_input;
};

void PrintTo(const LostOutputCase& c, std::ostream* os) { *os << c.name; }

class SessionLostOutput : public testing::TestWithParam<LostOutputCase> {};

// Whatever it was doing, an engine whose output nobody reads ends at once
// instead of searching on as an orphan until its limit.
TEST_P(SessionLostOutput, EndsTheEngine) {
  const LostOutputCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const std::string& line : c.lines) ASSERT_TRUE(engine.Send(line));
  // Under way (or idle at the prompt).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  engine.CloseOutput();
  if (c.close_input) engine.CloseInput();
  const ExitResult exit = engine.WaitExit(5000);
  EXPECT_FALSE(exit.timed_out) << "still running 5 s after its output was gone";
  EXPECT_TRUE(exit.exited) << "signal " << exit.signal;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionLostOutput,
    testing::Values(
        LostOutputCase{"UciDepth30", {"uci", "position startpos", "go depth 30"}, true},
        LostOutputCase{"UciMovetime", {"uci", "position startpos", "go movetime 600000"}, true},
        LostOutputCase{"UciInfiniteInputOpen", {"uci", "position startpos", "go infinite"}, false},
        LostOutputCase{
            "UciWaitingForStop", {"uci", "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go infinite"}, false},
        LostOutputCase{"XboardAnalyzeInputOpen", {"xboard", "post", "analyze"}, false},
        LostOutputCase{"XboardOwnMove", {"xboard", "new", "easy", "level 0 60 0", "time 360000", "go"}, false},
        LostOutputCase{"IdleAtThePrompt", {"uci"}, false},
        // The console's self-play: one search after another.
        LostOutputCase{"ConsoleDemo", {"demo"}, false}),
    [](const testing::TestParamInfo<LostOutputCase>& info) { return std::string(info.param.name); });

struct InterruptCase {
  const char* name;
  const char* line;  // running when Ctrl-C comes ("" for the prompt)
};

void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.name; }

class SessionTerminalInterrupt : public testing::TestWithParam<InterruptCase> {};

// At a terminal Ctrl-C ends the engine, as it ends every console program:
// a long perft or tuning run could not be stopped from the keyboard.
TEST_P(SessionTerminalInterrupt, CtrlCEndsTheEngine) {
  SessionOptions options;
  options.terminal = true;
  EngineSession engine(options);
  ASSERT_TRUE(engine.started()) << engine.error();
  ASSERT_TRUE(engine.WaitForPrefix("Dravelnor v").matched) << engine.TranscriptText();
  if (*GetParam().line) {
    ASSERT_TRUE(engine.Send(GetParam().line));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(engine.SendRaw("\x03"));
  const ExitResult exit = engine.WaitExit(5000);
  EXPECT_FALSE(exit.timed_out) << "Ctrl-C did not end the engine";
  EXPECT_EQ(exit.signal, SIGINT);
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionTerminalInterrupt,
                         testing::Values(InterruptCase{"DuringPerft", "perft 8"}, InterruptCase{"AtThePrompt", ""},
                                         InterruptCase{"DuringASearch", "go"}),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                           return std::string(info.param.name);
                         });

// Over pipes an interrupt is what xboard sends before it passes a move on:
// the engine goes on and answers.
TEST(SessionPipeInterrupt, IsSurvived) {
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  ASSERT_TRUE(engine.Send("go infinite"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  for (int i = 0; i < 3; i++) ASSERT_EQ(kill(engine.pid(), SIGINT), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(engine.Send("stop"));
  EXPECT_TRUE(engine.WaitForPrefix("bestmove").matched) << engine.TranscriptText();
  ASSERT_TRUE(Ready(engine));
}

}  // namespace
