// Text files as Windows editors leave them, through the engine's readers:
// a UTF-8 byte-order mark before the text, UTF-16 ("Unicode") text, EPD
// lines of any length and a last line without its line end, and a values.txt
// that does not give every value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
constexpr char kUtf16Reason[] = "UTF-16 text, save it as UTF-8 or ANSI";

// The ASCII text in UTF-16 with its byte-order mark, as Notepad saves
// "Unicode" (little-endian) or "Unicode big endian", or without one, as
// other programs write it.
std::string Utf16(const std::string& text, bool big_endian = false, bool marked = true) {
  std::string bytes = !marked ? "" : big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    bytes += big_endian ? '\0' : c;
    bytes += big_endian ? c : '\0';
  }
  return bytes;
}

std::string CommittedValues() { return ReadWholeFile(std::string(DRAVELNOR_DATA_DIR) + "/values.txt"); }

// Values 31 and 32 (the knight's corrections, opening and endgame) raised
// by 40: a file whose evaluation differs from the built-in values'.
std::string ChangedValues() {
  std::vector<std::string> lines = Split(CommittedValues(), '\n');
  for (const int index : {30, 31}) lines[index] = std::to_string(std::stoi(lines[index]) + 40);
  return Join(lines);
}

// Black has no king's knight: the knight's value shows in the score.
constexpr char kKnightUp[] = "rnbqkb1r/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
constexpr char kOpenKings[] = "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2Q1RK1 b - - 0 15";

struct ReaderRun {
  std::vector<std::string> startup;  // up to the first readyok, the banner first
  std::vector<std::string> output;   // of the command
};

// Starts the engine with these files (values.txt among them, when given)
// and runs the command.
ReaderRun RunWith(const std::vector<ExtraFile>& files, const std::string& command) {
  SessionOptions options;
  options.files = files;
  EngineSession engine(options);
  ReaderRun run;
  const WaitResult start = engine.Sync();
  EXPECT_TRUE(start.matched) << engine.error() << engine.TranscriptText();
  run.startup = start.before();
  if (!command.empty()) run.output = engine.Run(command);
  return run;
}

// The score of a position whose knight's value shows, with these values:
// every value taken, none reported.
std::string ScoreWithValues(const std::string& values) {
  const ReaderRun run = RunWith({{"pos.epd", std::string(kKnightUp) + "\n"}, {"values.txt", values}}, "epdevl pos.epd");
  EXPECT_TRUE(LinesWithPrefix(run.startup, "Error loading").empty()) << Join(run.startup);
  return Join(run.output);
}

bool Holds(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// The mark is no part of the first line (or value) of any file: the file
// reads as it does without it, also with Windows line ends.
TEST(SessionTextFiles, AByteOrderMarkIsNoPartOfTheText) {
  {
    SCOPED_TRACE("values.txt");
    std::string crlf;
    for (const std::string& line : Split(ChangedValues(), '\n')) crlf += line + "\r\n";
    const std::string changed = ScoreWithValues(ChangedValues());
    EXPECT_NE(changed, ScoreWithValues(CommittedValues())) << "the change shows in the score";
    EXPECT_EQ(ScoreWithValues(kUtf8Mark + ChangedValues()), changed);
    EXPECT_EQ(ScoreWithValues(kUtf8Mark + crlf), changed);
  }
  {
    SCOPED_TRACE("Dravelnor.ini");
    const std::string ini = "Learning = on\r\nAggressivity = 150\r\n";
    const ReaderRun plain = RunWith({{"Dravelnor.ini", ini}}, "");
    const ReaderRun marked = RunWith({{"Dravelnor.ini", kUtf8Mark + ini}}, "");
    ASSERT_FALSE(plain.startup.empty());
    EXPECT_TRUE(Holds(plain.startup, "UseLearning = on")) << Join(plain.startup);
    EXPECT_EQ(Join(std::vector<std::string>(marked.startup.begin() + 1, marked.startup.end())),
              Join(std::vector<std::string>(plain.startup.begin() + 1, plain.startup.end())));
  }
  {
    SCOPED_TRACE("EPD");
    const std::string epd = std::string(kKnightUp) + "\r\n" + kOpenKings + "\r\n";
    const ReaderRun plain = RunWith({{"pos.epd", epd}}, "epdevl pos.epd");
    ASSERT_EQ(plain.output.size(), 2u) << Join(plain.output);
    EXPECT_EQ(Join(RunWith({{"pos.epd", kUtf8Mark + epd}}, "epdevl pos.epd").output), Join(plain.output));
  }
  {
    SCOPED_TRACE("PGN");
    // The escape line would start a game of a move that is no move if its
    // "%" were not the first character of its line.
    const std::string pgn = "%[Event \"escaped\"] 1. d5 *\n[Event \"real\"]\n[Result \"*\"]\n\n1. e4 e4 *\n";
    const std::vector<std::string> expected = {"", "Can't recognize: e4..."};
    EXPECT_EQ(RunWith({{"work/source.pgn", pgn}}, "pgneval").output, expected);
    EXPECT_EQ(RunWith({{"work/source.pgn", kUtf8Mark + pgn}}, "pgneval").output, expected);
  }
}

// Text in UTF-16 is told for what it is, and none of it is taken: the
// settings, the values, the positions and the games stay as they were.
TEST(SessionTextFiles, Utf16TextIsReportedAndNotRead) {
  const std::string ini_warning =
      std::string("Dravelnor.ini WARNING: ") + kUtf16Reason + "; skipped, the defaults stand";
  struct Case {
    const char* what;
    std::vector<ExtraFile> files;
    std::string command;
    std::string startup_report;       // the line after the banner, "" for none
    std::vector<std::string> output;  // of the command
  };
  const Case cases[] = {
      {"ini", {{"Dravelnor.ini", Utf16("Aggressivity = 150\r\n")}}, "", ini_warning, {}},
      {"ini, big-endian", {{"Dravelnor.ini", Utf16("Aggressivity = 150\r\n", true)}}, "", ini_warning, {}},
      {"values.txt",
       {{"values.txt", Utf16(ChangedValues())}},
       "",
       std::string("Error loading values.txt: ") + kUtf16Reason,
       {}},
      {"EPD",
       {{"pos.epd", Utf16(std::string(kKnightUp) + "\r\n")}, {"out.epd", "kept\n"}},
       "epdevl pos.epd",
       "",
       {std::string("Error reading \"pos.epd\": ") + kUtf16Reason}},
      {"PGN",
       {{"work/source.pgn", Utf16("[Event \"x\"]\r\n[Result \"*\"]\r\n\r\n1. e4 e5 *\r\n")}},
       "pgneval",
       "",
       {std::string("Error reading file c:\\work\\source.pgn: ") + kUtf16Reason + "..."}},
      // Without a mark the NUL beside every character tells UTF-16.
      {"ini, no mark", {{"Dravelnor.ini", Utf16("Aggressivity = 150\r\n", false, false)}}, "", ini_warning, {}},
      {"values.txt, no mark, big-endian",
       {{"values.txt", Utf16(ChangedValues(), true, false)}},
       "",
       std::string("Error loading values.txt: ") + kUtf16Reason,
       {}},
      {"EPD, no mark",
       {{"pos.epd", Utf16(std::string(kKnightUp) + "\r\n", false, false)}, {"out.epd", "kept\n"}},
       "epdevl pos.epd",
       "",
       {std::string("Error reading \"pos.epd\": ") + kUtf16Reason}},
      {"PGN, no mark",
       {{"work/source.pgn", Utf16("[Event \"x\"]\n[Result \"*\"]\n\n1. e4 e5 *\n", true, false)}},
       "pgneval",
       "",
       {std::string("Error reading file c:\\work\\source.pgn: ") + kUtf16Reason + "..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options;
    options.files = c.files;
    EngineSession engine(options);
    const WaitResult start = engine.Sync();
    ASSERT_TRUE(start.matched) << engine.error() << engine.TranscriptText();
    const std::vector<std::string> startup = start.before();
    ASSERT_GE(startup.size(), 2u);
    if (c.startup_report.empty())
      EXPECT_TRUE(StartsWith(startup[1], "Error opening \"Book.vop\"")) << Join(startup);
    else
      EXPECT_EQ(startup[1], c.startup_report);
    // Nothing of the ini file was taken.
    EXPECT_TRUE(Holds(startup, "Aggressivity = 100 (50)%")) << Join(startup);
    if (!c.command.empty()) EXPECT_EQ(engine.Run(c.command), c.output);
    // The output file of a refused EPD file stays as it was.
    bool found = false;
    const std::string out = engine.ReadFile("out.epd", &found);
    if (found) EXPECT_EQ(out, "kept\n");
  }
}

// A values.txt from which the engine cannot take every value is reported
// with where the reading stopped; one that gives them all is not.
TEST(SessionTextFiles, AValuesFileThatGivesNotEveryValueIsReported) {
  const std::vector<std::string> values = Split(CommittedValues(), '\n');
  ASSERT_EQ(values.size(), 3280u);
  const auto with_value = [&](int index, const std::string& token) {
    std::vector<std::string> lines = values;
    lines[index] = token;
    return Join(lines);
  };
  const std::vector<std::string> first_100(values.begin(), values.begin() + 100);
  struct Case {
    const char* what;
    std::string text;
    std::string report;  // "" for none
  };
  const Case cases[] = {
      {"empty", "", "Error loading values.txt: it holds 0 of the 3280 values; the rest are not loaded"},
      {"short", Join(first_100), "Error loading values.txt: it holds 100 of the 3280 values; the rest are not loaded"},
      {"a word", with_value(50, "twelve"),
       "Error loading values.txt: value 51 of 3280, \"twelve\", is no number; it and the rest are not loaded"},
      {"junk after the digits", with_value(50, "12x"),
       "Error loading values.txt: value 51 of 3280, \"12x\", is no number (read as 12); the rest are not loaded"},
      // A NUL byte is no end of the text: the value that holds one is no
      // number, as with any other byte.
      {"a NUL among the digits", with_value(50, std::string("5\0 5", 4)),
       "Error loading values.txt: value 51 of 3280, \"5?\", is no number (read as 5); the rest are not loaded"},
      {"a NUL inside a number",
       with_value(50, std::string("5\0"
                                  "5",
                                  3)),
       "Error loading values.txt: value 51 of 3280, \"5?5\", is no number (read as 5); the rest are not loaded"},
      {"bytes no message shows", with_value(3279, "\x01\xFF" + std::string(30, 'z')),
       "Error loading values.txt: value 3280 of 3280, \"??zzzzzzzzzzzzzzzzzzzzzz...\", is no number; it and the rest "
       "are not loaded"},
      {"every value", CommittedValues(), ""},
      {"more than every value", CommittedValues() + "7\n8\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReaderRun run = RunWith({{"values.txt", c.text}}, "");
    ASSERT_GE(run.startup.size(), 2u);
    if (c.report.empty())
      EXPECT_TRUE(LinesWithPrefix(run.startup, "Error loading").empty()) << Join(run.startup);
    else
      EXPECT_EQ(run.startup[1], c.report);
  }
}

// An EPD line of any length is one line, scored whole or refused once with
// its reason, and a last line without its line end is a line: the file
// prints what the same positions on short lines print, and out.epd gets
// every tenth line whole, the last one as it is in the file. A Ctrl-Z ends
// the text, as DOS left it.
TEST(SessionTextFiles, EpdLinesOfAnyLengthAndTheLastLineWithoutItsEnd) {
  const std::string comment = " c0 \"" + std::string(300, 'x') + "\";";
  const std::string illegal = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq -";
  std::vector<std::string> positions, long_lines;
  for (int i = 0; i < 30; i++) {
    positions.push_back(i == 13 ? illegal : i % 2 ? kKnightUp : kOpenKings);
    long_lines.push_back(positions.back() + (i == 9 || i == 13 || i == 29 ? comment : ""));
  }
  const std::string file = Join(long_lines).substr(0, Join(long_lines).size() - 1);  // the last line unended
  SessionOptions options;
  options.files = {{"long.epd", file}, {"short.epd", Join(positions)}, {"dos.epd", Join(positions) + "\x1A"}};
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));

  const std::vector<std::string> expected = engine.Run("epdevl short.epd");
  ASSERT_EQ(expected.size(), 30u) << Join(expected);
  EXPECT_EQ(LinesWithPrefix(expected, "Illegal position").size(), 1u) << Join(expected);
  EXPECT_EQ(engine.Run("epdevl dos.epd"), expected);
  EXPECT_EQ(engine.Run("epdevl long.epd"), expected);
  EXPECT_EQ(engine.ReadFile("out.epd"), long_lines[9] + "\n" + long_lines[19] + "\n" + long_lines[29]);
  // The board holds the last position.
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(positions[29])));
}

// Only the first 4096 bytes of a line are read for its position: one that
// begins further on is refused, and the message says why. A bad position
// at the start of a long line gets its own reason alone.
TEST(SessionTextFiles, EpdPositionPastTheFirstBytesOfItsLineIsRefusedWithWhy) {
  const std::string far_comment = " c0 \"" + std::string(5000, 'x') + "\";";
  const std::string lines[] = {
      std::string(5000, ' ') + kOpenKings,
      "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNZ w KQkq -" + far_comment,
      kOpenKings + far_comment,
  };
  SessionOptions options;
  options.files = {{"far.epd", lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n"}};
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  const std::vector<std::string> out = engine.Run("epdevl far.epd");
  ASSERT_EQ(out.size(), 3u) << Join(out);
  EXPECT_EQ(out[0], "Illegal position: missing fields (a line's position is read from its first 4096 bytes)");
  EXPECT_EQ(out[1], "Illegal position: the placement holds a character that is no piece letter or digit 1-8");
  EXPECT_EQ(out[2].rfind("Illegal", 0), std::string::npos) << out[2];
}

// The text with its line ends replaced in turn by those given.
std::string WithLineEnds(const std::string& text, const std::vector<std::string>& ends) {
  std::string out;
  size_t count = 0;
  for (const char c : text) out += c == '\n' ? ends[count++ % ends.size()] : std::string(1, c);
  return out;
}

// A lone CR ends a line as LF and CR LF do, in every text file the engine
// reads: a file from an old Mac reads as the same text with LF ends, and so
// does one that mixes the three (CR LF is one line end, no empty line).
TEST(SessionTextFiles, OldMacLineEndsEndLinesInEveryReader) {
  const std::vector<std::vector<std::string>> line_ends = {{"\r"}, {"\r", "\r\n", "\n"}};
  {
    SCOPED_TRACE("Dravelnor.ini");
    const std::string ini = "; the engine's settings\nAggressivity = 150\nLearning = on\n";
    for (const auto& ends : line_ends) {
      const ReaderRun run = RunWith({{"Dravelnor.ini", WithLineEnds(ini, ends)}}, "");
      EXPECT_TRUE(Holds(run.startup, "Aggressivity = 150 (75)%")) << Join(run.startup);
      EXPECT_TRUE(Holds(run.startup, "UseLearning = on")) << Join(run.startup);
    }
  }
  {
    SCOPED_TRACE("EPD");
    std::string epd;
    for (int i = 0; i < 12; i++)
      epd += std::string(i % 2 ? kKnightUp : kOpenKings) + " c0 \"" + std::to_string(i) + "\";\n";
    const ReaderRun plain = RunWith({{"pos.epd", epd}}, "epdevl pos.epd");
    ASSERT_EQ(plain.output.size(), 12u) << Join(plain.output);
    for (const auto& ends : line_ends) {
      SessionOptions options;
      options.files = {{"pos.epd", WithLineEnds(epd, ends)}};
      EngineSession engine(options);
      ASSERT_TRUE(Ready(engine));
      EXPECT_EQ(engine.Run("epdevl pos.epd"), plain.output);
      // The tenth line as it was read, its own line end too.
      EXPECT_EQ(engine.ReadFile("out.epd"), Split(epd, '\n')[9] + ends[9 % ends.size()]);
    }
  }
  {
    SCOPED_TRACE("values.txt");
    const std::string changed = ScoreWithValues(ChangedValues());
    for (const auto& ends : line_ends) EXPECT_EQ(ScoreWithValues(WithLineEnds(ChangedValues(), ends)), changed);
  }
  {
    SCOPED_TRACE("PGN");
    // The comment runs to the end of its line: the move after it is read.
    const std::string pgn = "[Event \"x\"]\n[Result \"*\"]\n\n1. e4 ; to the line's end\ne5 2. Qh4 *\n";
    const std::vector<std::string> expected = {"", "Can't recognize: Qh4..."};
    EXPECT_EQ(RunWith({{"work/source.pgn", pgn}}, "pgneval").output, expected);
    for (const auto& ends : line_ends)
      EXPECT_EQ(RunWith({{"work/source.pgn", WithLineEnds(pgn, ends)}}, "pgneval").output, expected);
  }
}

// A NUL byte is a byte of its line like any other: an EPD line holding one
// (in its c0 comment) is scored as its position and goes to out.epd whole,
// with its line end. A NUL or two at the start of a file is no UTF-16.
TEST(SessionTextFiles, ANulByteIsAByteOfItsLine) {
  const std::string nul(1, '\0');
  std::vector<std::string> plain, with_nul;
  for (int i = 0; i < 20; i++) {
    const std::string position = i % 2 ? kKnightUp : kOpenKings;
    plain.push_back(position + " c0 \"ab\";");
    with_nul.push_back(i == 0 || i == 9 || i == 19 ? position + " c0 \"a" + nul + "b\";" : plain.back());
  }
  SessionOptions options;
  options.files = {{"plain.epd", Join(plain)}, {"nul.epd", Join(with_nul)}};
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  const std::vector<std::string> expected = engine.Run("epdevl plain.epd");
  ASSERT_EQ(expected.size(), 20u) << Join(expected);
  EXPECT_EQ(engine.Run("epdevl nul.epd"), expected);
  EXPECT_EQ(engine.ReadFile("out.epd"), with_nul[9] + "\n" + with_nul[19] + "\n");
}

}  // namespace
