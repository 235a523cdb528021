// A search that stops deepening on its own (a found mate, a single legal
// move) and then waits for "stop" or for the analysis to be left: what it
// shows first, and what the wait costs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

constexpr char kMateInOne[] = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";
// One rook closes a file, the other mates on the a-file.
constexpr char kMateInTwo[] = "k7/7p/8/8/8/8/2R5/3R2K1 w - - 0 1";
// Kxg2 is the only move.
constexpr char kSingleMove[] = "k7/8/8/8/8/8/6q1/7K w - - 0 1";
// Ke8-d7 is the only move, and the short search that scores it runs out of
// its node budget: that ends the short search, not the wait for "stop".
constexpr char kSingleMoveOverBudget[] = "r1bqkbnr/pp2pB2/n2p2pp/2p1P3/5Q1P/6P1/PPPP1P2/RNB1K1NR b KQkq - 0 8";

struct HeldLineCase {
  const char* name;
  bool uci;
  const char* fen;
  // The line the engine must show while it waits.
  const char* line_pattern;
};

void PrintTo(const HeldLineCase& c, std::ostream* os) { *os << c.name; }

class SessionHeldLine : public testing::TestWithParam<HeldLineCase> {};

// Shown before the wait, not only after "stop": a front end analysing the
// position shows it at once.
TEST_P(SessionHeldLine, IsShownBeforeTheSearchWaits) {
  const HeldLineCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(c.uci ? UciReady(engine) : Ready(engine));
  if (c.uci) {
    EXPECT_EQ(Join(engine.Run(std::string("position fen ") + c.fen)), "");
    ASSERT_TRUE(engine.Send("go infinite"));
  } else {
    for (const std::string& line : std::vector<std::string>{"xboard", "post", "force", std::string("loadfen ") + c.fen})
      EXPECT_EQ(Join(engine.Run(line)), "") << line;
    ASSERT_TRUE(engine.Send("analyze"));
  }
  const WaitResult shown = engine.WaitForRegex(c.line_pattern, 3000);
  EXPECT_TRUE(shown.matched) << "nothing shown while waiting:\n" << engine.TranscriptText();
  if (c.uci) {
    EXPECT_FALSE(engine.WaitForPrefix("bestmove", 300).matched) << "answered before stop";
    ASSERT_TRUE(engine.Send("stop"));
    EXPECT_TRUE(engine.WaitForPrefix("bestmove").matched) << engine.TranscriptText();
  } else {
    ASSERT_TRUE(engine.Send("exit"));
  }
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SessionHeldLine,
    testing::Values(HeldLineCase{"UciMateInOne", true, kMateInOne, R"(info depth \d+ .*score mate 1 .* pv a1a8)"},
                    HeldLineCase{"UciMateInTwo", true, kMateInTwo,
                                 R"(info depth \d+ .*score mate 2 .* pv [a-h][1-8][a-h][1-8].*)"},
                    HeldLineCase{"UciSingleMove", true, kSingleMove, R"(info depth \d+ .*score cp 0 .* pv h1g2)"},
                    HeldLineCase{"UciSingleMoveOverBudget", true, kSingleMoveOverBudget,
                                 R"(info depth \d+ .*score cp -?\d+ .* pv e8d7.*)"},
                    HeldLineCase{"XboardMateInOne", false, kMateInOne, R"(\d+ 32766 \d+ \d+ a1a8)"},
                    HeldLineCase{"XboardSingleMove", false, kSingleMove, R"(\d+ 0 \d+ \d+ h1g2)"}),
    [](const testing::TestParamInfo<HeldLineCase>& info) { return std::string(info.param.name); });

// The processor time of a process so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name, which may hold blanks, in brackets.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long user = 0, system = 0;
  // utime and stime are fields 14 and 15; the state (field 3) comes first.
  for (int n = 3; n <= 15 && fields >> field; n++) {
    if (n == 14) user = std::stol(field);
    if (n == 15) system = std::stol(field);
  }
  return user + system;
}

// A GUI may leave an engine waiting for "stop" for hours: the wait sleeps
// on the input, as the prompt does.
TEST(SessionWaitForStop, UsesNoProcessorTime) {
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  EXPECT_EQ(Join(engine.Run(std::string("position fen ") + kMateInOne)), "");
  ASSERT_TRUE(engine.Send("go infinite"));
  // The search itself is over within milliseconds.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long before = CpuTicks(engine.pid());
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long after = CpuTicks(engine.pid());
  ASSERT_GE(before, 0);
  const long used_ms = (after - before) * 1000 / sysconf(_SC_CLK_TCK);
  EXPECT_LE(used_ms, 40) << "processor time spent waiting for stop over 2 s";
  ASSERT_TRUE(engine.Send("stop"));
  EXPECT_TRUE(engine.WaitForLine("bestmove a1a8").matched) << engine.TranscriptText();
}

}  // namespace
