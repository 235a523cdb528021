// PGN files as game databases and annotators write them, scanned by
// "pgneval" and "selftest" in real sessions: rest-of-line comments, escape
// lines, comments inside variations, brackets and escapes in tag values,
// games set up from a FEN, and the hit figure of each run and of the last
// game of a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "board/notation.h"
#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

constexpr char kPgnevalPlace[] = "work/source.pgn";
constexpr char kTrainingPlace[] = "work/chess/dravelnor/release/source.pgn";

// The opening of a published game, whose positions from ply 12 on give
// hits; short, since the files below hold a hundred copies of it.
constexpr char kOpening[] =
    "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7 6. Bxc6 dxc6\n"
    "7. Re1 Nd7 8. d4 exd4 9. Qxd4 O-O 10. Bf4 Nc5 11. Qe3 Bg4 12. Nd4\n"
    "Qd7 13. Nc3 Rad8 14. Nf5 Ne6 15. Nxe7+ Qxe7 1-0\n";
std::string Copies(const std::string& game, int count) { return Repeated(game + "\n", count); }

// What a scan printed, up to the answer to "isready": the progress lines
// end in a carriage return, so the answer may share its line with one.
std::string RunScan(EngineSession& engine, const std::string& command) {
  engine.Send(command);
  engine.Send("isready");
  const WaitResult answer = engine.WaitFor(
      [](const std::string& line) { return line.size() >= 7 && line.compare(line.size() - 7, 7, "readyok") == 0; });
  EXPECT_TRUE(answer.matched) << "no readyok after " << command << ":\n" << engine.TranscriptText();
  std::string text;
  for (const std::string& line : answer.lines) text += line + "\n";
  if (answer.matched) text.erase(text.size() - 8);
  return text;
}

// The progress lines' "N games, hit/game = F" parts, in order.
std::vector<std::string> Progress(const std::string& printed) {
  std::vector<std::string> found;
  const std::regex line("Processed ([0-9]+ games, hit/game = [0-9.]+)\\.\\.\\. *\r");
  for (auto it = std::sregex_iterator(printed.begin(), printed.end(), line); it != std::sregex_iterator(); ++it)
    found.push_back((*it)[1].str());
  return found;
}

// The last eight lines before a sync: the diagram "brd" printed.
std::vector<std::string> BoardLines(EngineSession& engine) {
  const std::vector<std::string> out = engine.Run("brd");
  if (out.size() < 8) return out;
  return std::vector<std::string>(out.end() - 8, out.end());
}

struct FileCase {
  const char* name;
  std::string text;
  std::string printed;  // everything the scan printed
  std::string fen;      // where the board ends
};

// Each case is one file scanned by "pgneval" in its own engine (a fault may
// end it); the board ends where the file's last game leads.
void ExpectScans(const std::vector<FileCase>& cases) {
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.files.push_back({kPgnevalPlace, c.text});
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine));
    EXPECT_EQ(RunScan(engine, "pgneval"), c.printed) << c.text;
    EXPECT_EQ(BoardLines(engine), Diagram(c.fen)) << c.text;
  }
}

std::string Tagged(const std::string& moves, const char* result = "*") {
  return std::string("[Event \"t\"]\n[Result \"") + result + "\"]\n\n" + moves + "\n";
}

TEST(SessionPgnFiles, RestOfLineCommentsAndEscapeLinesAreNoMoves) {
  const std::string e4_e5_nf3 = FenAfter("startpos", {"e2e4", "e7e5", "g1f3"});
  ExpectScans({
      // Fifteen characters and more would end the engine as a move token.
      {"a long comment", Tagged("1. e4 e5 ;=================\n2. Nf3 *"), "", e4_e5_nf3},
      {"a comment that reads as moves", Tagged("1. e4 ; e5 would be better\ne5 2. Nf3 *"), "", e4_e5_nf3},
      {"a comment right after a move", Tagged("1. e4;e6\ne5 2. Nf3;d6\n*"), "", e4_e5_nf3},
      {"a comment of brackets", Tagged("1. e4 e5 ; {not a comment (nor a variation [x]\n2. Nf3 *"), "", e4_e5_nf3},
      {"CRLF line ends", Tagged("1. e4 e5 ; note\r\n2. Nf3 ; another\r\n*\r"), "", e4_e5_nf3},
      {"a comment at the end of the file", "[Result \"*\"]\n\n1. e4 e5 2. Nf3 * ; no line end after this", "",
       e4_e5_nf3},
      {"an escape line in the moves", Tagged("1. e4 e5\n% 2. d4 exd4 from another program\n2. Nf3 *"), "", e4_e5_nf3},
      // A "%" elsewhere is no escape: it names no move.
      {"a percent sign inside a line", Tagged("1. e4 e5 2. Nf3 % d4 *"), "\nCan't recognize: ...\n", e4_e5_nf3},
      // Read as a game, the escape line would leave d4 on the board.
      {"an escape line after the last game", Tagged("1. e4 e5 2. Nf3 *") + "% [Event \"x\"] 1. d4\n", "", e4_e5_nf3},
      {"comment lines between games",
       "; [Event \"x\"] 1. c4\n% [Result \"1-0\"] 1. b4\n" + Tagged("1. e4 e5 2. Nf3 *") + "; [x] 1. d4\n", "",
       e4_e5_nf3},
      {"comment lines among the tags",
       "[Event \"t\"]\n; [Result \"1-0\"]\n% 1. d4\n[Result \"*\"] ; 1. c4\n\n1. e4 e5 2. Nf3 *\n", "", e4_e5_nf3},
  });
}

TEST(SessionPgnFiles, CommentsEndAtTheirFirstBraceAndCountForNothingInVariations) {
  const std::string second_game = "[Event \"2\"]\n[Result \"*\"]\n\n1. d4 Nf6 *\n";
  const std::string d4_nf6 = FenAfter("startpos", {"d2d4", "g8f6"});
  const std::string berlin = FenAfter("startpos", {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "g8f6", "d2d3"});
  ExpectScans({
      {"a parenthesis in a comment in a variation",
       Tagged("1. e4 e5 (1... c5 {see (a} 2. Nf3) 2. Nf3 Nc6 3. Bb5 *") + second_game, "", d4_nf6},
      {"moves of a comment in a variation",
       Tagged("1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 (3... a6 4. Ba4 Nf6 {Berlin: a) 4. O-O b) 4. d3}) 4. d3 *"), "", berlin},
      {"a closing parenthesis in a rest-of-line comment in a variation",
       Tagged("1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 (3... a6 ; a) 4. O-O\n4. Ba4) 4. d3 *"), "", berlin},
      {"an opening brace in a comment", Tagged("1. e4 {the {strongest move} e5 2. Nf3 *") + second_game, "", d4_nf6},
      {"a brace comment in a variation across lines",
       Tagged("1. e4 e5 2. Nf3 Nc6 3. Bb5 Nf6 (3... a6 {a)\n(b)) ((}) 4. d3 *") + second_game, "", d4_nf6},
      // Still so: variations within variations, and the clock comments of
      // online games.
      {"nested variations and clock comments",
       Tagged("1. e4 { [%clk 0:03:00] } e5 { [%clk 0:03:00] } (1... c5 (1... e6 2. d4) 2. Nf3) "
              "2. Nf3 { [%clk 0:02:58] } Nc6 3. Bb5 Nf6 4. d3 *"),
       "", berlin},
  });
}

// The hit figure of a file of 101 games with a result, when another tag
// holds brackets or escapes, equals the figure with a plain tag.
TEST(SessionPgnFiles, TagValuesAreQuotedStrings) {
  const auto figure = [&](const std::string& tags) {
    SessionOptions options;
    options.files.push_back({kPgnevalPlace, Copies(tags + "\n" + kOpening, 101)});
    EngineSession engine(options);
    EXPECT_TRUE(Ready(engine));
    return Progress(RunScan(engine, "pgneval"));
  };
  // A tag follows each case, so that a tag ended early splits the game.
  const std::vector<std::string> plain =
      figure("[Event \"Match A rapid\"]\n[Result \"1-0\"]\n[Annotator \"Smith\"]\n[Round \"5\"]\n");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_NE(plain[0], "100 games, hit/game = 0.000");
  const char* const tags[] = {
      "[Event \"Match A rapid\"]\n[Result \"1-0\"]\n[Annotator \"Smith [IM]\"]\n[Round \"5\"]\n",
      "[Result \"1-0\"]\n[Event \"Match \\\"A\\\" [rapid]\"]\n[Round \"5\"]\n",
      // A backslash that escapes a backslash escapes no quote.
      "[Result \"1-0\"] [Site \"C:\\\\games\\\\\"] [Round \"1]\"]\n[Round \"5\"]\n",
      "[Result \"1-0\"]\n[White \"]\"]\n[Black \"[\"]\n[Round \"5\"]\n",
  };
  for (const char* t : tags) EXPECT_EQ(figure(t), plain) << t;
}

TEST(SessionPgnFiles, SetUpGamesStartFromTheirFen) {
  constexpr char kQueenOdds[] = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
  constexpr char kAfterE4[] = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";
  const auto set_up = [](const char* fen, const std::string& moves) {
    return std::string("[Event \"t\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n[FEN \"") + fen + "\"]\n\n" + moves + "\n";
  };
  const std::string start = FenAfter("startpos", {});
  ExpectScans({
      {"queen odds", set_up(kQueenOdds, "1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 4. Qxf7# 1-0"), "",
       FenAfter(kQueenOdds, {"e2e4", "e7e5", "d1h5", "b8c6", "f1c4", "g8f6", "h5f7"})},
      {"black to move", set_up(kAfterE4, "1... c5 2. Nf3 d6 1-0"), "", FenAfter(kAfterE4, {"c7c5", "g1f3", "d7d6"})},
      {"a FEN tag without SetUp", "[Result \"*\"]\n[FEN \"" + std::string(kQueenOdds) + "\"]\n\n1. d4 *\n", "",
       FenAfter(kQueenOdds, {"d2d4"})},
      // The set-up is the game's own: the next game starts from the
      // initial position.
      {"a game after a set-up game", set_up(kQueenOdds, "1. e4 1-0") + Tagged("1. d4 d5 *"), "",
       FenAfter("startpos", {"d2d4", "d7d5"})},
      // A game that cannot start where it says is skipped whole.
      {"a refused FEN", set_up("8/8/8/8/8/8/8/8 w - - 0 1", "1. e4 e5 1-0"),
       std::string("\nGame 1 skipped (FEN refused: ") + FenErrorText(FEN_BAD_KINGS) +
           "): 8/8/8/8/8/8/8/8 w - - 0 1...\n",
       start},
      {"a refused FEN between games",
       set_up(kQueenOdds, "1. e4 1-0") +
           set_up("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNQR w KQkq - 0 1", "1. e4 e5 1-0") + Tagged("1. c4 *"),
       std::string("\nGame 2 skipped (FEN refused: ") + FenErrorText(FEN_BAD_PLACEMENT) +
           "): rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNQR w KQkq - 0 1...\n",
       FenAfter("startpos", {"c2c4"})},
      {"SetUp without a FEN", "[Event \"t\"]\n[Result \"1-0\"]\n[SetUp \"1\"]\n\n1. e4 e5 1-0\n",
       "\nGame 1 skipped (SetUp without a FEN tag)...\n", start},
  });
}

// The figure of a run is that run's own: a second "pgneval" prints what the
// first did, and so do "selftest" and a "pgneval" after it. 101 games: the figure comes
// after the 100th.
TEST(SessionPgnFiles, EveryRunHasItsOwnFigure) {
  const std::string file = Copies(std::string("[Event \"t\"]\n[Result \"1-0\"]\n\n") + kOpening, 101);
  SessionOptions options;
  options.files.push_back({kPgnevalPlace, file});
  options.files.push_back({kTrainingPlace, file});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  const std::vector<std::string> first = Progress(RunScan(engine, "pgneval"));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_NE(first[0], "100 games, hit/game = 0.000");
  EXPECT_EQ(Progress(RunScan(engine, "pgneval")), first);
  EXPECT_EQ(Progress(RunScan(engine, "selftest")), first);
  EXPECT_EQ(Progress(RunScan(engine, "pgneval")), first);
}

// The figure does not depend on how the input is given: closed at once,
// held open, or after a clock was set. The hit test's two-ply searches end
// by their depth, never by the end of the input.
TEST(SessionPgnFiles, TheFigureIsTheSameWhateverTheInput) {
  const std::string games = ReadWholeFile(std::string(DRAVELNOR_SOURCE_DIR) + "/tests/pgn_scan/match_games.pgn");
  ASSERT_FALSE(games.empty());
  SessionOptions options;
  // 112 games of real play: the figure comes after the 100th.
  options.files.push_back({kPgnevalPlace, Copies(games, 8)});
  std::vector<std::string> figures;
  for (const char* input : {"pgneval\n", "time 1000\npgneval\n"}) {
    SCOPED_TRACE(input);
    EngineSession engine(options);
    ASSERT_TRUE(engine.SendRaw(input));
    engine.CloseInput();
    const ExitResult exit = engine.WaitExit(120000);
    ASSERT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();
    const std::vector<std::string> found = Progress(engine.TranscriptText());
    ASSERT_EQ(found.size(), 1u) << engine.TranscriptText();
    figures.push_back(found[0]);
  }
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send("pgneval"));
  ASSERT_TRUE(engine.WaitForPartial("\r", 120000)) << engine.TranscriptText();
  const std::vector<std::string> found = Progress(engine.partial());
  ASSERT_EQ(found.size(), 1u) << engine.partial();
  figures.push_back(found[0]);
  EXPECT_EQ(figures[0], figures[1]) << "input closed, and closed after \"time\"";
  EXPECT_EQ(figures[0], figures[2]) << "input closed, and held open";
}

// A file of exactly 100 or 200 games prints the figure after its last game,
// however that game ends. None of its games has a result, so "selftest"
// then says that it found nothing to score.
TEST(SessionPgnFiles, TheLastGameOfAFileCounts) {
  const std::string game = "[Result \"*\"]\n\n1. e4 e5 2. Nf3 *\n\n";
  struct Case {
    const char* name;
    std::string text;
    std::string printed;
  };
  const std::string line = "Processed %d games, hit/game = 0.000...              \r";
  const std::string nothing_to_score =
      "No position to score in c:\\work\\chess\\dravelnor\\release\\source.pgn: no game with a result reaches ply "
      "12...\n";
  const auto progress = [&](int games) {
    char text[80];
    std::snprintf(text, sizeof text, line.c_str(), games);
    return std::string(text);
  };
  const Case cases[] = {
      {"100 games", Copies(game, 100), progress(100)},
      {"200 games", Copies(game, 200), progress(100) + progress(200)},
      {"no line end after the last", Copies(game, 99) + "[Result \"*\"]\n\n1. e4 e5 2. Nf3 *", progress(100)},
      {"a comment after the last", Copies(game, 100) + "{ the end }\n", progress(100)},
      // Its moves were played, and count.
      {"the last cut off", Copies(game, 99) + "[Result \"*\"]\n\n1. e4 e5 2. Nf3 Nc6 ",
       "\nGame 100 cut off at the end of the file...\n" + progress(100)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionOptions options;
    options.files.push_back({kTrainingPlace, c.text});
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine));
    EXPECT_EQ(RunScan(engine, "selftest"), c.printed + nothing_to_score);
  }
}

}  // namespace
