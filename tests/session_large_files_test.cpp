// Files larger than the memory the engine may have, through the tools that
// read them: game databases for the PGN scans and EPD lines of any length
// are read as the tools go, so the engine neither holds them nor ends for
// want of memory, and the run goes on past them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

// The engine answers in about 80 MB of address space with its default
// tables; a file of the stretch below, held once, does not fit beside them.
constexpr long long kAddressSpace = 256ll << 20;
constexpr long long kStretch = 192ll << 20;

bool LimitCanApply(std::string* why) {
  if (RunsUnderEmulator()) *why = "an address-space limit also limits the emulator";
  if (kBuiltWithAddressSanitizer) *why = "the address sanitizer reserves more address space than the limit";
  return why->empty();
}

// Writes head, a stretch of NUL bytes that takes no room on the disk (a
// hole, as a file system keeps it), then tail: a file far larger than its
// cost to the test.
void WriteWithHole(const std::string& path, const std::string& head, const std::string& tail) {
  { std::ofstream(path, std::ios::binary) << head; }
  std::filesystem::resize_file(path, head.size() + kStretch);
  std::ofstream(path, std::ios::binary | std::ios::app) << tail;
}

// A PGN file larger than memory, padded with NUL bytes between its games,
// which the scans take as blanks: each scan reads it whole and gets to the
// game after the padding, whose move it cannot resolve, and the engine
// answers on. A game too large for the memory of the scans is never held:
// the move text is played as it is read.
TEST(SessionLargeFiles, APgnFileLargerThanMemoryIsScannedAsItIsRead) {
  if (std::string why; !LimitCanApply(&why)) GTEST_SKIP() << why;
  const std::string first = "[Event \"before\"]\n[Result \"*\"]\n\n1. e4 e5 *\n";
  const std::string after = "\n[Event \"after\"]\n[Result \"*\"]\n\n1. e4 e5 2. Qh4 *\n";
  struct Case {
    const char* command;
    const char* place;
    std::vector<std::string> output;
  };
  const std::string training = "c:\\work\\chess\\dravelnor\\release\\source.pgn";
  const std::string nothing_to_score =
      "No position to score in " + training + ": no game with a result reaches ply 12...";
  const Case cases[] = {
      {"pgneval", "work/source.pgn", {"", "Can't recognize: Qh4..."}},
      {"selftest", "work/chess/dravelnor/release/source.pgn", {"", "Can't recognize: Qh4...", nothing_to_score}},
      {"tunenew", "work/chess/dravelnor/release/source.pgn", {"", "Can't recognize: Qh4...", nothing_to_score}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    SessionOptions options;
    options.address_space_limit = kAddressSpace;
    options.files = {{c.place, ""}};
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine)) << engine.TranscriptText();
    WriteWithHole(engine.directory() + "/" + c.place, first, after);
    EXPECT_EQ(engine.Run(c.command), c.output) << engine.TranscriptText() << engine.StandardError();
    EXPECT_TRUE(engine.Send("quit"));
    EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
  }
}

// An EPD line larger than memory (its c0 comment padded with NUL bytes) is
// one line, scored like the same position on a short line and never held;
// the lines after it are scored as ever, and out.epd gets the tenth.
TEST(SessionLargeFiles, AnEpdLineLargerThanMemoryIsOneLine) {
  if (std::string why; !LimitCanApply(&why)) GTEST_SKIP() << why;
  const std::vector<std::string> positions = {
      "rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
      "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2Q1RK1 b - -",
  };
  std::string rest;
  for (int i = 1; i < 10; i++) rest += positions[i % 2] + " c0 \"line " + std::to_string(i + 1) + "\";\n";
  SessionOptions options;
  options.address_space_limit = kAddressSpace;
  options.files = {{"short.epd", positions[0] + "\n" + rest}};
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine)) << engine.TranscriptText();
  const std::vector<std::string> expected = engine.Run("epdevl short.epd");
  ASSERT_EQ(expected.size(), 10u) << Join(expected);
  WriteWithHole(engine.directory() + "/long.epd", positions[0] + " c0 \"", "\";\n" + rest);
  EXPECT_EQ(engine.Run("epdevl long.epd"), expected) << engine.TranscriptText() << engine.StandardError();
  EXPECT_EQ(engine.ReadFile("out.epd"), Split(rest, '\n')[8] + "\n");
  EXPECT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
}

}  // namespace
