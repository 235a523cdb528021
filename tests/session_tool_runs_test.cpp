// The console tools while they run, in real sessions: the PGN scan's
// searches never wait for input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

constexpr char kPgnevalPlace[] = "work/source.pgn";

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
