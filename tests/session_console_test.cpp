// Console commands: perft, positions from FEN, the board, the evaluation
// dump, the move list, help, EPD evaluation and the small reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "session_harness.h"

using namespace session;

namespace {

const char kKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char kItalian[] = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
const char kRookEnding[] = "8/5pk1/6p1/8/3R4/6P1/r4PK1/8 b - - 0 40";
const char kOpenKings[] = "2kr3r/ppp2ppp/2n5/3q4/3P4/2P2N2/P4PPP/R2Q1RK1 b - - 0 15";

// The colour-flipped twin of a FEN: ranks reversed, colours, side to move,
// castling rights and the en passant rank exchanged; the clocks dropped.
std::string FlipFen(const std::string& fen) {
  const std::vector<std::string> fields = Split(fen);
  std::vector<std::string> ranks = Split(fields[0], '/');
  std::string out;
  for (auto rank = ranks.rbegin(); rank != ranks.rend(); ++rank) {
    if (!out.empty()) out += '/';
    for (char c : *rank) out += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  }
  out += fields[1] == "w" ? " b " : " w ";
  std::string rights;
  for (char c : fields[2]) rights += char(std::isupper(c) ? std::tolower(c) : std::toupper(c));
  std::sort(rights.begin(), rights.end());  // "KQkq" order: upper case first
  out += rights + " ";
  std::string ep = fields[3];
  if (ep != "-") ep[1] = char('1' + '8' - ep[1]);
  return out + ep;
}

// "total moves = N time = S.SS" with N, or -1 when the output is not that.
long PerftCount(const std::vector<std::string>& lines) {
  static const std::regex format(R"(total moves = ([0-9]+) time = [0-9]+\.[0-9]{2})");
  std::smatch m;
  if (lines.size() != 1 || !std::regex_match(lines[0], m, format)) return -1;
  return std::stol(m[1]);
}

TEST(SessionConsole, BoardOfTheStartPosition) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  const std::vector<std::string> expected = {
      "*R*N*B*Q*K*B*N*R", "*P*P*P*P*P*P*P*P", " . . . . . . . .", " . . . . . . . .",
      " . . . . . . . .", " . . . . . . . .", " P P P P P P P P", " R N B Q K B N R",
  };
  EXPECT_EQ(Join(engine.Run("brd")), Join(expected));
}

TEST(SessionConsole, PerftCountsAndIgnoresMissingOrBadDepths) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  struct Case {
    const char* line;
    long count;  // -1: prints nothing
  };
  const Case start[] = {{"perft 1", 20}, {"perft 2", 400}, {"perft 3", 8902}, {"perft 0", -1},
                        {"perft", -1},   {"perft -2", -1}, {"perft x", -1}};
  for (const Case& c : start) {
    const std::vector<std::string> out = engine.Run(c.line);
    if (c.count < 0)
      EXPECT_EQ(Join(out), "") << c.line;
    else
      EXPECT_EQ(PerftCount(out), c.count) << c.line << ": " << Join(out);
  }
  EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + kKiwipete)), "");
  EXPECT_EQ(PerftCount(engine.Run("perft 1")), 48);
  EXPECT_EQ(PerftCount(engine.Run("perft 2")), 2039);
  // Perft leaves the position as it found it.
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(kKiwipete)));
}

// "loadfen" sets a legal position; a text that is not one keeps the
// position before it. Board and move count follow what was loaded.
TEST(SessionConsole, LoadfenSetsLegalPositionsOnly) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  struct Case {
    std::string line;
    std::string expected;  // the position afterwards
  };
  const Case cases[] = {
      {std::string("loadfen ") + kKiwipete, kKiwipete},
      {"loadfen garbage", kKiwipete},
      {"loadfen 8/8/8/8/8/8/8/8 w - - 0 1", kKiwipete},  // no kings
      {"loadfen", kKiwipete},
      {"loadfen 4k3/8/8/8/8/8/8/4K2R w K - 0 1", "4k3/8/8/8/8/8/8/4K2R w K - 0 1"},
      {std::string("loadfen ") + kStartFen, kStartFen},
      {"loadfen 4k3/8/8/8/8/8/4q3/4K3 b - - 0 1", kStartFen},  // the side not to move in check
      {"loadfen 4k2P/8/8/8/8/8/8/4K3 w - - 0 1", kStartFen},   // pawn on the last rank
      {"loadfen rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1",
       "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"},
      {std::string("loadfen ") + kRookEnding, kRookEnding},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    engine.Run(c.line);  // a refused text may be reported: not checked here
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(c.expected)));
    EXPECT_EQ(PerftCount(engine.Run("perft 1")), long(LegalMovesIn(c.expected).size()));
  }
}

// A text that is not a well-formed FEN is refused with what is wrong with
// it, and the position before it stays: the board and its moves.
TEST(SessionConsole, LoadfenRefusesMalformedTextsWithTheirReason) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  struct Case {
    const char* fen;
    const char* reason;
  };
  const char kRanks[] = "the placement does not hold eight ranks";
  const char kShort[] = "a rank holds fewer than eight files";
  const char kLong[] = "a rank holds more than eight files";
  const char kLetter[] = "the placement holds a character that is no piece letter or digit 1-8";
  const char kSide[] = "the side to move is neither w nor b";
  const Case cases[] = {
      {"4k3/8/8/8/8/8/4K3 w - - 0 1", kRanks},
      {"4k3/8/8/8/8/8/8/4K3/8 w - - 0 1", kRanks},
      {"8/5pk1/6p1/8/3R4/6P1/r4PK1 b - - 0 40", kRanks},
      {"4k3/8/8/8/8/8/8/4K2 w - - 0 1", kShort},
      {"4k3/8/8/7/8/8/8/4K3 w - - 0 1", kShort},
      {"4k3/8/8/8/8/8/8/4K3p w - - 0 1", kLong},
      {"4k3/8/8/8/8/8/8/4K2X w - - 0 1", kLetter},
      {"4k3/8/8/3z4/8/8/8/4K3 w - - 0 1", kLetter},
      {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", kSide},
      {"4k3/8/8/8/8/8/8/4K3 W - - 0 1", kSide},
      {"garbage", kLetter},
  };
  EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + kRookEnding)), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fen);
    EXPECT_EQ(engine.Run(std::string("loadfen ") + c.fen),
              std::vector<std::string>{std::string("Illegal position: ") + c.reason});
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(kRookEnding)));
    EXPECT_EQ(PerftCount(engine.Run("perft 1")), long(LegalMovesIn(kRookEnding).size()));
  }
  // What real FENs look like is taken: blanks and tabs between the fields,
  // no clocks, the clocks of a position long without a capture.
  for (const char* fen :
       {"4k3/8/8/8/8/8/8/4K2R\tw\tK\t-", "  4k3/8/8/8/8/8/8/4K2R   w  K  -  ", "4k3/8/8/8/8/8/8/4K2R w K - 57 112"}) {
    SCOPED_TRACE(fen);
    EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + fen)), "");
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("4k3/8/8/8/8/8/8/4K2R w K - 0 1")));
    EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + kRookEnding)), "");
  }
}

// The half-move clock read by "loadfen" is the fifty-move count: at 99 the
// queen ahead wins nothing, since any quiet move reaches the hundredth ply;
// at 100 the draw can be claimed before the search. At 0 the queen wins.
TEST(SessionConsole, LoadfenReadsTheHalfMoveClock) {
  struct Case {
    const char* clock;
    bool drawn, claimed;
  };
  const Case cases[] = {{"99", true, false}, {"100", true, true}, {"0", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    EngineSession engine;
    ASSERT_TRUE(Ready(engine));
    EXPECT_EQ(Join(engine.Run(std::string("loadfen k7/8/8/8/8/8/8/K5Q1 w - - ") + c.clock + " 80")), "");
    EXPECT_EQ(Join(engine.Run("sd 8")), "");
    EXPECT_EQ(Join(engine.Run("easy")), "");  // no pondering after the move
    ASSERT_TRUE(engine.Send("go"));
    const WaitResult move = engine.WaitForPrefix("move ");
    ASSERT_TRUE(move.matched) << engine.TranscriptText();
    // Thinking lines: "depth score time nodes moves".
    std::string score;
    bool claimed = false;
    for (const std::string& line : move.before()) {
      const std::vector<std::string> words = Split(line);
      if (words.size() > 4 && std::isdigit(uint8_t(words[0][0]))) score = words[1];
      claimed |= line == "1/2-1/2 {Draw by the 50-moves rule}";
    }
    ASSERT_FALSE(score.empty()) << engine.TranscriptText();
    if (c.drawn)
      EXPECT_EQ(score, "0");
    else
      EXPECT_GT(std::stoi(score), 1000);
    EXPECT_EQ(claimed, c.claimed) << engine.TranscriptText();
  }
}

// The numbers of the evaluation dump, line by line.
struct EvalDump {
  bool ok = false;
  std::vector<std::vector<std::string>> fields;  // the captured values of each line
};

EvalDump ReadEvl(EngineSession& engine, const std::string& fen) {
  EvalDump dump;
  EXPECT_EQ(Join(engine.Run("loadfen " + fen)), "") << fen;
  const std::vector<std::string> lines = engine.Run("evl");
  const char* n = "(-?[0-9]+)";
  const std::string formats[12] = {
      std::string("Heuristic = ") + n,
      R"(PassedVector\[BLACK\] = ([01]{8}) PassedVector\[WHITE\] = ([01]{8}))",
      std::string("current_phase = ") + n + ", black_phase = " + n + ", white_phase = " + n,
      std::string(R"(Material\[WHITE\] = )") + n + R"( thread_board\.Material\[BLACK\] = )" + n +
          R"( EvaluateMaterial\(\) = )" + n,
      R"(ENDING\(WHITE\) = ([01]) ENDING\(BLACK\) = ([01]))",
      std::string("black_defects_k = ") + n + " black_defects_q = " + n + " white_defects_k = " + n +
          " white_defects_q = " + n,
      std::string(R"(thread_eval_info\.shelter_penalty\[BLACK\] = )") + n +
          R"( thread_eval_info\.shelter_penalty\[WHITE\] = )" + n,
      std::string(R"(thread_eval_info\.danger\[BLACK\] = )") + n + R"( thread_eval_info\.danger\[WHITE\] = )" + n,
      std::string(R"(Attacks\[ChangeSide\(thread_board\.SideToMove\)\] = )") + n,
      std::string(R"(Attacks\[thread_board\.SideToMove\] = )") + n,
      std::string(R"(Shelter\[BLACK\] = )") + n + R"( Shelter\[WHITE\] = )" + n,
      std::string("Dng = ") + n,
  };
  EXPECT_EQ(lines.size(), 12u) << Join(lines);
  if (lines.size() != 12) return dump;
  dump.ok = true;
  for (int i = 0; i < 12; i++) {
    std::smatch m;
    const bool matched = std::regex_match(lines[i], m, std::regex(formats[i]));
    EXPECT_TRUE(matched) << "line " << i + 1 << ": " << lines[i];
    dump.ok = dump.ok && matched;
    std::vector<std::string> values;
    for (size_t g = 1; g < m.size(); g++) values.push_back(m[g]);
    dump.fields.push_back(values);
  }
  return dump;
}

// The dump of a position and of its colour-flipped twin agree: the
// side-relative values are equal, the per-colour values trade places.
TEST(SessionConsole, EvaluationDumpIsTwelveLinesAndColourSymmetric) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const char* fen : {kItalian, kKiwipete, kRookEnding, kOpenKings}) {
    SCOPED_TRACE(fen);
    const EvalDump a = ReadEvl(engine, fen);
    const EvalDump b = ReadEvl(engine, FlipFen(fen));
    ASSERT_TRUE(a.ok && b.ok);
    const auto& x = a.fields;
    const auto& y = b.fields;
    EXPECT_EQ(x[0][0], y[0][0]) << "Heuristic, side to move's view";
    EXPECT_EQ(x[1][0], y[1][1]) << "PassedVector";
    EXPECT_EQ(x[1][1], y[1][0]) << "PassedVector";
    EXPECT_EQ(x[2][0], y[2][0]) << "current_phase";
    EXPECT_EQ(x[2][1], y[2][2]) << "phases";
    EXPECT_EQ(x[2][2], y[2][1]) << "phases";
    EXPECT_EQ(x[3][0], y[3][1]) << "Material";
    EXPECT_EQ(x[3][1], y[3][0]) << "Material";
    EXPECT_EQ(x[4][0], y[4][1]) << "ENDING";
    EXPECT_EQ(x[4][1], y[4][0]) << "ENDING";
    EXPECT_EQ(x[5][0], y[5][2]) << "defects_k";
    EXPECT_EQ(x[5][1], y[5][3]) << "defects_q";
    EXPECT_EQ(x[6][0], y[6][1]) << "shelter_penalty";
    EXPECT_EQ(x[6][1], y[6][0]) << "shelter_penalty";
    EXPECT_EQ(x[7][0], y[7][1]) << "danger";
    EXPECT_EQ(x[7][1], y[7][0]) << "danger";
    EXPECT_EQ(x[8][0], y[8][0]) << "Attacks on the side not to move";
    EXPECT_EQ(x[9][0], y[9][0]) << "Attacks on the side to move";
    EXPECT_EQ(x[10][0], y[10][1]) << "Shelter";
    EXPECT_EQ(x[10][1], y[10][0]) << "Shelter";
    EXPECT_EQ(x[11][0], y[11][0]) << "Dng";
  }
}

// "moves" lists every legal move once, as piece letter and squares with its
// ordering score.
TEST(SessionConsole, MovesListsTheLegalMoves) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const char* fen : {kStartFen, kKiwipete, "8/P7/8/8/8/8/k7/4K3 w - - 0 1", kRookEnding}) {
    SCOPED_TRACE(fen);
    EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + fen)), "");
    const std::vector<std::string> lines = engine.Run("moves");
    ASSERT_EQ(lines.size(), 3u) << Join(lines);
    EXPECT_EQ(lines[0], "-------------- Legal moves: ----------------");
    EXPECT_EQ(lines[1], "");
    const std::regex entry(R"(([KQRBNP])([a-h][1-8][a-h][1-8]) \((-?[0-9]+)\); )");
    std::vector<std::string> listed;
    std::string rest = lines[2];
    std::smatch m;
    while (std::regex_search(rest, m, entry, std::regex_constants::match_continuous)) {
      listed.push_back(m[2]);
      rest = m.suffix();
    }
    EXPECT_EQ(rest, "") << "not in the entry format: " << lines[2];
    std::vector<std::string> legal;
    for (const std::string& move : LegalMovesIn(fen)) legal.push_back(move.substr(0, 4));
    std::sort(listed.begin(), listed.end());
    std::sort(legal.begin(), legal.end());
    EXPECT_EQ(Join(listed), Join(legal));
    // Listing does not change the position.
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(fen)));
  }
}

// Help prints page 1, waits for one line (which it swallows), then page 2.
TEST(SessionConsole, HelpWaitsForEnterBetweenItsPages) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  const std::vector<std::string> page1 = {
      "Dravelnor commands:",
      std::string(78, '-'),
      "",
      "analyze ................... Enters analyze mode",
      "black ..................... Sets black to move and engine side to white",
      "brd ....................... Prints a board",
      "bkm ....................... Prints book moves for current position",
      "easy ...................... Toggles pondering off",
      "edit ...................... Edit board position",
      "egtbstat .................. Displays current EGTB status",
      "epdevl <f> ................ Produces static evaluations for EPD-file <f>",
      "evl ....................... Shows static evaluation for current position",
      "force ..................... Toggles autoplay off",
      "go ........................ Starts search",
      "hard ...................... Toggles pondering on",
      "help ...................... Displays this help",
      "level <m> <t> <i> ......... Sets ICS time controls",
      "loadfen <e> ............... Sets FEN-position <e>",
      "moves ..................... Displays all legal moves with ranking priorities",
      "mvd ....................... Shows position flags",
      "new ....................... Starts a new game",
      "nopost .................... Toggles silent mode on",
      "",
  };
  const std::vector<std::string> page2 = {
      "Press <enter> to continue....",
      "perft <d> ................. Tests the move generator/make_move with depth <d>",
      "post ...................... Toggles silent mode off",
      "q[uit] .................... Exits Dravelnor",
      "remove .................... Un-makes last moves of each side",
      "sd <d> .................... Sets max search depth to <d>",
      "st <t> .................... Sets max search time to <t>",
      "time <t> .................. Sets remaining game time in centiseconds to <t>",
      "uci ....................... UCI mode",
      "undo ...................... Un-makes last move of one side",
      "white ..................... Sets white to move and engine side to black",
      "",
  };
  ASSERT_TRUE(engine.Send("help"));
  ASSERT_TRUE(engine.WaitForPartial("Press <enter> to continue....")) << engine.TranscriptText();
  std::vector<std::string> shown;
  while (auto line = engine.ReadLine(0)) shown.push_back(*line);
  EXPECT_EQ(Join(shown), Join(page1));
  EXPECT_EQ(engine.partial(), "Press <enter> to continue....");
  // This line answers the prompt: it must not be answered with "readyok".
  ASSERT_TRUE(engine.Send("isready"));
  const WaitResult rest = engine.Sync();
  ASSERT_TRUE(rest.matched) << engine.TranscriptText();
  EXPECT_EQ(Join(rest.before()), Join(page2));
  EXPECT_FALSE(engine.ReadLine(300).has_value()) << "a second readyok";
}

// One score per line, equal to the dump's Heuristic of that line's
// position; every tenth line is copied to out.epd as it was read. A last
// line without its line end is a line too.
TEST(SessionConsole, EpdEvaluationScoresEveryLine) {
  const std::vector<std::string> positions = {
      kStartFen,
      kKiwipete,
      kItalian,
      kRookEnding,
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"ruy\";",
  };
  std::string file;
  std::vector<std::string> lines;
  for (int i = 0; i < 25; i++) {
    lines.push_back(positions[(i * 3) % positions.size()]);
    file += lines.back() + "\n";
  }
  file += kOpenKings;  // no line end
  SessionOptions options;
  options.files.push_back({"pos.epd", file});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));

  std::vector<std::string> heuristic;
  for (const std::string& fen : positions) {
    const EvalDump dump = ReadEvl(engine, fen);
    ASSERT_TRUE(dump.ok);
    heuristic.push_back(dump.fields[0][0]);
  }
  const EvalDump open_kings = ReadEvl(engine, kOpenKings);
  ASSERT_TRUE(open_kings.ok);
  std::vector<std::string> expected;
  for (int i = 0; i < 25; i++) expected.push_back(heuristic[(i * 3) % positions.size()]);
  expected.push_back(open_kings.fields[0][0]);

  EXPECT_EQ(Join(engine.Run("epdevl pos.epd")), Join(expected));
  bool found = false;
  EXPECT_EQ(engine.ReadFile("out.epd", &found), lines[9] + "\n" + lines[19] + "\n");
  EXPECT_TRUE(found);
  // The board holds the last position read.
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(kOpenKings)));
}

// A malformed line is refused with its reason and the next line is read;
// no score passes for its. EPD lines carry no clocks: the operations stand
// in their place. A Windows line end is taken as a line end.
TEST(SessionConsole, EpdEvaluationRefusesMalformedLines) {
  const std::string good = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5; id \"ruy\";";
  const std::vector<std::string> lines = {
      good,
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/RNBQKB1R w KQkq - bm Bb5;",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1 w KQkq - bm Bb5;",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -\r",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R v KQkq - bm Bb5;",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - hmvc 0;\r",
      "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5M2/PPPP1PPP/RNBQKB1R w KQkq - bm Bb5;",
      kOpenKings,
  };
  std::string file;
  for (const std::string& line : lines) file += line + "\n";
  SessionOptions options;
  options.files.push_back({"pos.epd", file});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  const EvalDump ruy = ReadEvl(engine, good), open_kings = ReadEvl(engine, kOpenKings);
  ASSERT_TRUE(ruy.ok && open_kings.ok);
  const std::vector<std::string> expected = {
      ruy.fields[0][0],
      "Illegal position: the placement does not hold eight ranks",
      "Illegal position: a rank holds fewer than eight files",
      ruy.fields[0][0],
      "Illegal position: the side to move is neither w nor b",
      ruy.fields[0][0],
      "Illegal position: the placement holds a character that is no piece letter or digit 1-8",
      open_kings.fields[0][0],
  };
  EXPECT_EQ(Join(engine.Run("epdevl pos.epd")), Join(expected));
}

TEST(SessionConsole, EpdEvaluationOfAMissingFileReportsAndGoesOn) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const char* line : {"epdevl nosuch.epd", "epdevl"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(engine.Run(line).empty()) << "no message";
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));
    EXPECT_EQ(PerftCount(engine.Run("perft 1")), 20);
  }
}

// The lines of an EPD file of 25 start positions, by move number.
std::string StartPositions(int count) {
  std::string file;
  for (int i = 1; i <= count; i++)
    file += std::string(kStartFen).substr(0, std::strlen(kStartFen) - 1) + std::to_string(i) + "\n";
  return file;
}

// The output file given as the input, by any name that reaches it, is
// refused before it is replaced, and kept whole; a copy of it is another
// file, read as any other.
TEST(SessionConsole, EpdEvaluationRefusesItsOwnOutputFile) {
  const std::string kept = StartPositions(25);
  SessionOptions options;
  options.files.push_back({"out.epd", kept});
  options.files.push_back({"copy.epd", kept});
  options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, "link.epd", "out.epd"});
  options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, "sub/up.epd", "../out.epd"});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine)) << engine.error();
  ASSERT_TRUE(
      MakeSpecialFile(engine.directory(), {SpecialFile::HARD_LINK, "hard.epd", engine.directory() + "/out.epd"}));
  const std::vector<std::string> names = {"out.epd",  "./out.epd",  "OUT.EPD",  "c:\\out.epd",
                                          "link.epd", "sub/up.epd", "hard.epd", engine.directory() + "/out.epd"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(engine.Run("epdevl " + name),
              std::vector<std::string>{"Refused: \"" + name + "\" is the output file out.epd; it is left whole"});
    EXPECT_EQ(engine.ReadFile("out.epd"), kept);
  }
  EXPECT_EQ(engine.Run("epdevl copy.epd").size(), 25u);
  const std::vector<std::string> lines = Split(kept, '\n');
  EXPECT_EQ(engine.ReadFile("out.epd"), lines[9] + "\n" + lines[19] + "\n");
}

// An output that cannot be written is reported, once, and the scores are
// all printed: a full disk (here a device that always is one) or a FIFO
// that nobody reads, which must not hold the command up either.
TEST(SessionConsole, EpdEvaluationReportsAnOutputItCannotWrite) {
  struct Case {
    const char* what;
    SpecialFile output;
    int lines;
    const char* report;
  };
  const Case cases[] = {
      {"a full disk", {SpecialFile::SYMBOLIC_LINK, "out.epd", "/dev/full"}, 25, "Error writing \"out.epd\"!"},
      {"a full disk met in the middle",
       {SpecialFile::SYMBOLIC_LINK, "out.epd", "/dev/full"},
       3000,
       "Error writing \"out.epd\"!"},
      {"a FIFO without a reader", {SpecialFile::FIFO, "out.epd", ""}, 25, "Error opening \"out.epd\"!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options;
    options.files.push_back({"pos.epd", StartPositions(c.lines)});
    options.special_files.push_back(c.output);
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine)) << engine.error();
    const std::vector<std::string> out = engine.Run("epdevl pos.epd", 10000);
    EXPECT_EQ(LinesWithPrefix(out, "Error "), std::vector<std::string>{c.report}) << Join(out);
    if (StartsWith(c.report, "Error writing")) EXPECT_EQ(out.size(), size_t(c.lines) + 1);
  }
}

// Only a regular file is read: a FIFO, a folder, a device or the engine's
// own input are reported as a missing file is, at once, and the output file
// stays as it was.
TEST(SessionConsole, EpdEvaluationReadsOnlyRegularFiles) {
  const std::string kept = StartPositions(12);
  SessionOptions options;
  options.files.push_back({"out.epd", kept});
  options.special_files = {{SpecialFile::FIFO, "fifo.epd", ""},
                           {SpecialFile::FOLDER, "folder.epd", ""},
                           {SpecialFile::SYMBOLIC_LINK, "null.epd", "/dev/null"}};
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine)) << engine.error();
  for (const char* name : {"fifo.epd", "folder.epd", "null.epd", "/dev/null", "/dev/stdin"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(engine.Send(std::string("epdevl ") + name));
    const WaitResult answer = engine.Sync(5000);
    ASSERT_TRUE(answer.matched) << engine.TranscriptText();
    EXPECT_EQ(answer.before(), std::vector<std::string>{std::string("Error opening \"") + name + "\"!"});
    EXPECT_EQ(engine.ReadFile("out.epd"), kept);
  }
  EXPECT_EQ(PerftCount(engine.Run("perft 1")), 20);
}

// The one-line reports, each with the position it describes.
TEST(SessionConsole, ReportsOfFlagsBookAndTablebases) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  struct Case {
    std::string fen;
    const char* line;
    std::vector<std::string> expected;  // patterns, one per line
  };
  const Case cases[] = {
      {kStartFen, "mvd", {"castling flags = 15"}},
      {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", "mvd", {"castling flags = 1"}},
      {kRookEnding, "mvd", {"castling flags = 0"}},
      {kStartFen, "bkm", {"Current nhash1 = -?[0-9]+, nhash2 = -?[0-9]+", "No book loaded\\.\\.\\."}},
      {kStartFen, "bk", {"Current nhash1 = -?[0-9]+, nhash2 = -?[0-9]+", "No book loaded\\.\\.\\."}},
      {kStartFen, "egtbstat", {"UseEGTB = TRUE", "tb_path = c:\\\\tablebases\\\\", "No EGTB files found"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Join(engine.Run("loadfen " + c.fen)), "");
    const std::vector<std::string> out = engine.Run(c.line);
    ASSERT_EQ(out.size(), c.expected.size()) << Join(out);
    for (size_t i = 0; i < out.size(); i++) EXPECT_TRUE(std::regex_match(out[i], std::regex(c.expected[i]))) << out[i];
  }
  // The hash words differ between positions.
  EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + kKiwipete)), "");
  const std::vector<std::string> other = engine.Run("bkm");
  EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + kStartFen)), "");
  const std::vector<std::string> start = engine.Run("bkm");
  ASSERT_FALSE(other.empty());
  ASSERT_FALSE(start.empty());
  EXPECT_NE(other[0], start[0]);
}

bool IsResultLine(const std::string& line) {
  return StartsWith(line, "1-0 {") || StartsWith(line, "0-1 {") || StartsWith(line, "1/2-1/2 {");
}

// "demo": the engine plays a new game against itself and stops at the first
// rule that ends it, mate or a draw, with one result line; the prompt then
// answers again, with the game as it ended on the board. On a clock of one
// second a move takes a few hundredths and a game a few seconds; about half
// of such games end drawn (repetition, the fifty-move rule, bare kings), the
// ends that self-play once played past, so several games run side by side.
TEST(SessionConsoleDemo, StopsAtTheFirstRuleThatEndsTheGame) {
  constexpr int kGames = 4;
  constexpr int kGameMs = 90000;
  std::vector<std::unique_ptr<EngineSession>> engines;
  for (int i = 0; i < kGames; i++) {
    engines.push_back(std::make_unique<EngineSession>());
    EngineSession& engine = *engines.back();
    ASSERT_TRUE(Ready(engine));
    EXPECT_EQ(Join(engine.Run("nopost")), "");
    EXPECT_EQ(Join(engine.Run("time 100")), "");
    ASSERT_TRUE(engine.Send("demo"));
  }
  for (auto& session : engines) {
    EngineSession& engine = *session;
    const size_t start = engine.transcript().size();
    const WaitResult result = engine.WaitFor(IsResultLine, kGameMs);
    ASSERT_TRUE(result.matched) << engine.TranscriptText();
    std::vector<std::string> moves;
    for (const std::string& line : result.before()) {
      if (!StartsWith(line, "move ")) continue;
      const std::string move = Split(line)[1];
      ASSERT_TRUE(IsLegalIn(kStartFen, moves, move)) << line;
      moves.push_back(move);
    }
    // No search goes on, which would have taken the line, and no second
    // result follows.
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter(kStartFen, moves)))) << result.match();
    size_t results = 0;
    for (size_t i = start; i < engine.transcript().size(); i++) results += IsResultLine(engine.transcript()[i]);
    EXPECT_EQ(results, 1u) << engine.TranscriptText();
  }
}

}  // namespace
