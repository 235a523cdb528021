// The search's limits and final reports in real sessions: a fixed time per
// move in both dialects, a node limit wherever the nodes are searched, the
// scores of mates and of mate searches, and the variation lines a MultiPV
// search leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "search/search.h"
#include "session_harness.h"

using namespace session;

namespace {

using Clock = std::chrono::steady_clock;

const char kKiwipete[] = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// ---- a fixed time per move ----

// A front end that gives a fixed time per move forfeits an engine whose move
// arrives after it.
struct FixedTimeCase {
  const char* name;
  bool uci;
  std::vector<std::string> setup;  // after "uci", or after "xboard", "new", "easy"
  std::string go;                  // the line that starts the search
  int fixed_ms;
};

void PrintTo(const FixedTimeCase& c, std::ostream* os) { *os << c.name; }

class SessionFixedTime : public testing::TestWithParam<FixedTimeCase> {};

// The search time the engine itself reports last before its move, in
// milliseconds (-1 when none): the "time" of the UCI info line, or the
// centiseconds of the xboard thinking line.
long long LastReportedTime(bool uci, const std::vector<std::string>& lines) {
  static const std::regex uci_time(R"(info depth .* time ([0-9]+) .*)");
  static const std::regex xboard_time(R"([0-9]+ -?[0-9]+ ([0-9]+) [0-9]+( .*)?)");
  long long ms = -1;
  std::smatch m;
  for (const std::string& line : lines) {
    if (uci && std::regex_match(line, m, uci_time)) ms = std::stoll(m[1]);
    if (!uci && std::regex_match(line, m, xboard_time)) ms = 10 * std::stoll(m[1]);
  }
  return ms;
}

TEST_P(SessionFixedTime, MoveArrivesWithinTheTime) {
  const FixedTimeCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  std::vector<std::string> setup = c.setup;
  if (c.uci) {
    ASSERT_TRUE(engine.Send("uci"));
    ASSERT_TRUE(engine.WaitForLine("uciok").matched) << engine.TranscriptText();
  } else {
    setup.insert(setup.begin(), {"xboard", "new", "easy"});
  }
  for (const std::string& line : setup) EXPECT_EQ(Join(engine.Run(line)), "") << line;

  // Twice, so that the second search starts from a filled table.
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    if (!c.uci && round == 1) {
      for (const char* line : {"new", "easy"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
      for (const std::string& line : c.setup) EXPECT_EQ(Join(engine.Run(line)), "") << line;
    }
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(engine.Send(c.go));
    const WaitResult result = engine.WaitForPrefix(c.uci ? "bestmove " : "move ");
    const long long reply_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    ASSERT_TRUE(result.matched) << engine.TranscriptText();
    // The engine's own clock: it stopped with room to print and send the
    // move, and it used most of the time.
    const long long reported = LastReportedTime(c.uci, result.before());
    EXPECT_LT(reported, c.fixed_ms) << engine.TranscriptText();
    EXPECT_GE(reported, c.fixed_ms * 3 / 4) << engine.TranscriptText();
    // The front end's clock; an emulator's start-up and scheduling are no
    // part of the engine's time.
    if (!RunsUnderEmulator()) {
      EXPECT_LT(reply_ms, c.fixed_ms) << engine.TranscriptText();
    }
    if (c.uci) {
      EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
      for (const std::string& line : c.setup) EXPECT_EQ(Join(engine.Run(line)), "") << line;
    }
  }
}

const FixedTimeCase kFixedTimeCases[] = {
    {"UciMovetimeStartPosition", true, {"position startpos"}, "go movetime 1000", 1000},
    {"UciMovetimeMiddlegame", true, {std::string("position fen ") + kKiwipete}, "go movetime 1000", 1000},
    {"XboardStThenGo", false, {"st 1"}, "go", 1000},
    // As a match front end sends it: the time, the clocks, the opponent's move.
    {"XboardStThenTheOpponentsMove", false, {"st 1", "time 100", "otim 100"}, "e2e4", 1000},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionFixedTime, testing::ValuesIn(kFixedTimeCases),
                         [](const testing::TestParamInfo<FixedTimeCase>& info) { return info.param.name; });

// ---- MultiPV ----

// One "info multipv" line, parsed.
struct PvLine {
  int number = 0, depth = 0;
  long long score = 0;  // mates far beyond any centipawn score
  bool bound = false;
  std::string current;  // currmove, "" when the line has none
  std::vector<std::string> pv;
};

// The line as the engine must print it, or nullopt when it is malformed.
std::optional<PvLine> ParsePvLine(const std::string& line) {
  static const std::regex form(
      R"(info multipv ([0-9]+) depth ([0-9]+) seldepth [0-9]+ score (cp|mate) (-?[0-9]+)( lowerbound| upperbound)? )"
      R"(nodes [0-9]+ time [0-9]+ hashfull [0-9]+ nps [0-9]+ tbhits [0-9]+)"
      R"(( currmove ([a-h][1-8][a-h][1-8][qrbn]?) currmovenumber [0-9]+)? pv((?: [a-h][1-8][a-h][1-8][qrbn]?)+))");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return std::nullopt;
  PvLine pv;
  pv.number = std::stoi(m[1]);
  pv.depth = std::stoi(m[2]);
  const long long value = std::stoll(m[4]);
  pv.score = m[3] == "cp" ? value : value > 0 ? 1000000 - value : -1000000 - value;
  pv.bound = m[5].matched;
  pv.current = m[7];
  pv.pv = Split(m[8].str().substr(1));
  return pv;
}

struct MultiPvCase {
  std::string position;  // "startpos" or a FEN
  int lines;             // the MultiPV option
  std::string go;
  int depth;  // of the last lines: the "go depth" asked for; 0 when another limit stops the search
};

// Kings and a pawn each, both a move from promoting.
const char kPromotions[] = "7k/P7/8/8/8/8/1p6/7K w - - 0 1";

// The last lines of lines, for failure messages.
std::string Tail(const std::vector<std::string>& lines, size_t count = 12) {
  return Join(std::vector<std::string>(lines.end() - std::min(count, lines.size()), lines.end()));
}

// One search of the case, judged: its lines well formed and legal, and the
// last lines before the answer those of its last depth.
void RunMultiPvCase(EngineSession& engine, const MultiPvCase& c) {
  EXPECT_EQ(Join(engine.Run("setoption name MultiPV value " + std::to_string(c.lines))), "");
  const std::string fen = c.position == "startpos" ? kStartFen : c.position;
  EXPECT_EQ(Join(engine.Run("position fen " + fen)), "");
  const std::vector<std::string> legal = LegalMovesIn(fen);
  ASSERT_TRUE(engine.Send(c.go));
  const WaitResult answer = engine.WaitForPrefix("bestmove ");
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  const std::vector<std::string> words = Split(answer.match());
  ASSERT_GE(words.size(), 2u) << answer.match();
  const std::string best = words[1];
  EXPECT_TRUE(IsLegalIn(fen, {}, best)) << answer.match();
  if (c.lines < 2) return;

  const std::vector<std::string> before = answer.before();
  for (const std::string& text : before) {
    if (!StartsWith(text, "info multipv ")) continue;
    const std::optional<PvLine> line = ParsePvLine(text);
    ASSERT_TRUE(line.has_value()) << "malformed: " << text;
    if (!line->current.empty()) {
      EXPECT_TRUE(IsLegalIn(fen, {}, line->current)) << text;
    }
    std::vector<std::string> played;
    for (const std::string& move : line->pv) {
      ASSERT_TRUE(IsLegalIn(fen, played, move)) << "illegal " << move << " in " << text;
      played.push_back(move);
    }
  }
  // The last lines before the answer: multipv 1 to k of one depth.
  size_t first = before.size();
  for (size_t i = before.size(); i > 0 && StartsWith(before[i - 1], "info multipv "); i--) {
    if (ParsePvLine(before[i - 1])->number == 1) {
      first = i - 1;
      break;
    }
  }
  ASSERT_LT(first, before.size()) << "no variation lines at the end:\n" << Tail(before);
  std::vector<PvLine> last;
  for (size_t i = first; i < before.size(); i++) last.push_back(*ParsePvLine(before[i]));
  const size_t expected = std::min<size_t>(size_t(c.lines), legal.size());
  if (c.depth > 0) {
    EXPECT_EQ(last.size(), expected);
  }
  EXPECT_LE(last.size(), expected);
  EXPECT_EQ(last[0].pv[0], best) << Tail(before, last.size() + 1);
  // The move to ponder on is line 1's reply.
  const std::string ponder = words.size() == 4 ? words[3] : "";
  EXPECT_EQ(ponder, last[0].pv.size() >= 2 ? last[0].pv[1] : "") << answer.match() << "\n" << before[first];
  for (size_t i = 0; i < last.size(); i++) {
    EXPECT_EQ(last[i].number, int(i + 1)) << before[first + i];
    EXPECT_EQ(last[i].depth, last[0].depth) << before[first + i];
    EXPECT_FALSE(last[i].bound) << before[first + i];
    if (c.depth > 0) {
      EXPECT_EQ(last[i].depth, c.depth) << before[first + i];
    }
    if (i > 0) {
      EXPECT_LE(last[i].score, last[i - 1].score) << before[first + i];
      for (size_t j = 0; j < i; j++) EXPECT_NE(last[i].pv[0], last[j].pv[0]) << before[first + i];
    }
  }
}

// In one engine, as a front end uses it: each search leaves the lines of its
// last completed depth as its last output, line 1 with the move it plays,
// and every line it printed is well formed and legal.
TEST(SessionMultiPv, EachSearchEndsWithTheLinesOfItsLastDepth) {
  // A single-line search in between leaves its root move in the table, which
  // the next search shows first before its own.
  const MultiPvCase cases[] = {
      {"startpos", 2, "go depth 7", 7},
      {"startpos", 3, "go depth 7", 7},
      {"startpos", 1, "go depth 6", 0},
      {"startpos", 64, "go depth 4", 4},
      {"startpos", 64, "go depth 7", 7},
      {kPromotions, 1, "go depth 8", 0},
      {kPromotions, 20, "go depth 3", 3},
      {kPromotions, 20, "go depth 8", 8},
      {kKiwipete, 3, "go nodes 20000", 0},
      {kKiwipete, 3, "go movetime 300", 0},
      {"startpos", 3, "go depth 2", 2},
      // A clock far from its end: the depth still ends the search.
      {"startpos", 2, "go depth 4 wtime 60000 btime 60000", 4},
      // Stopped inside the first depth: the lines searched so far, at least
      // the move played.
      {kKiwipete, 5, "go nodes 1", 0},
  };
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.WaitForLine("uciok").matched) << engine.TranscriptText();
  for (const MultiPvCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position << ", MultiPV " << c.lines << ", " << c.go);
    RunMultiPvCase(engine, c);
  }
}

// ---- a node limit ----

// The nodes of the last UCI info line with a score, -1 when none.
long long LastReportedNodes(const std::vector<std::string>& lines) {
  static const std::regex form(R"(info depth .* nodes ([0-9]+) .*)");
  long long nodes = -1;
  std::smatch m;
  for (const std::string& line : lines)
    if (std::regex_match(line, m, form)) nodes = std::stoll(m[1]);
  return nodes;
}

// Positions where the search spends its nodes in long capture and promotion
// sequences below the full-width search: the limit, read where the input is
// polled, must reach them there too.
TEST(SessionNodeLimit, HoldsInsideLongCaptureSequences) {
  const char* const positions[] = {
      "k7/2PPPPPP/8/8/8/8/2pppppp/K7 w - - 0 1",            // promotion race
      "4k3/7Q/1P2p1pP/3p1pP1/3q1P2/8/2K5/8 b - - 14 115",  // queen ending
      kKiwipete,
  };
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.WaitForLine("uciok").matched) << engine.TranscriptText();
  for (const char* fen : positions) {
    for (const long long limit : {1000LL, 5000LL, 30000LL}) {
      SCOPED_TRACE(testing::Message() << fen << ", go nodes " << limit);
      EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
      EXPECT_EQ(Join(engine.Run(std::string("position fen ") + fen)), "");
      ASSERT_TRUE(engine.Send("go nodes " + std::to_string(limit)));
      const WaitResult answer = engine.WaitForPrefix("bestmove ");
      ASSERT_TRUE(answer.matched) << engine.TranscriptText();
      EXPECT_TRUE(IsLegalIn(fen, {}, Split(answer.match())[1])) << answer.match();
      // The limit is read every limit / 16 nodes, at least every 100.
      const long long nodes = LastReportedNodes(answer.before());
      EXPECT_GT(nodes, 0) << Tail(answer.before());
      EXPECT_LE(nodes, limit + std::max(limit / 16, 100LL) + 1) << Tail(answer.before());
    }
  }
}

// ---- mate scores ----

// A UCI score: centipawns, or a mate as +-(1000000 - moves); nullopt when
// the line has none.
std::optional<long long> UciScore(const std::string& line) {
  static const std::regex form(R"(info .*score (cp|mate) (-?[0-9]+) .*)");
  std::smatch m;
  if (!std::regex_match(line, m, form)) return std::nullopt;
  const long long value = std::stoll(m[2]);
  if (m[1] == "cp") return value;
  return value > 0 ? 1000000 - value : -1000000 - value;
}

// Runs one UCI search and returns its lines up to the answer.
std::vector<std::string> UciSearch(EngineSession& engine, const std::string& position, const std::string& go) {
  EXPECT_EQ(Join(engine.Run(position)), "");
  EXPECT_TRUE(engine.Send(go));
  const WaitResult answer = engine.WaitForPrefix("bestmove ");
  EXPECT_TRUE(answer.matched) << engine.TranscriptText();
  return answer.lines;
}

// A mate search looks only at a window around a mate in N: what it stores
// must not make a later search of the position see a mate that is not
// there, nor play the poor move that such a mate seemed to justify.
TEST(SessionMateScores, AMateSearchLeavesNoMateForTheNextSearch) {
  const std::string position = std::string("position fen ") + kKiwipete;
  const std::string search = "go depth 8";
  long long fresh = 0;
  {
    EngineSession engine;
    ASSERT_TRUE(Ready(engine));
    ASSERT_TRUE(engine.Send("uci"));
    ASSERT_TRUE(engine.WaitForLine("uciok").matched);
    const std::vector<std::string> lines = UciSearch(engine, position, search);
    ASSERT_GE(lines.size(), 2u);
    const std::optional<long long> score = UciScore(lines[lines.size() - 2]);
    ASSERT_TRUE(score.has_value()) << Tail(lines);
    fresh = *score;
  }
  // Completed and cut-off mate searches; kiwipete has no mate.
  const char* const mate_searches[] = {"go mate 2 depth 8", "go mate 1 nodes 30000", "go mate 2 nodes 60000",
                                       "go mate 5 nodes 100000"};
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.WaitForLine("uciok").matched);
  for (const char* mate_search : mate_searches) {
    SCOPED_TRACE(mate_search);
    for (const std::string& line : UciSearch(engine, position, mate_search)) {
      EXPECT_EQ(line.find("score mate"), std::string::npos) << line;
    }
    EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
    const std::vector<std::string> lines = UciSearch(engine, position, search);
    for (const std::string& line : lines) {
      const std::optional<long long> score = UciScore(line);
      if (score) EXPECT_LT(std::abs(*score), 31000) << line;
    }
    ASSERT_GE(lines.size(), 2u);
    const std::optional<long long> score = UciScore(lines[lines.size() - 2]);
    ASSERT_TRUE(score.has_value()) << Tail(lines);
    EXPECT_LE(std::abs(*score - fresh), 100) << "a fresh engine scores " << fresh << "\n" << Tail(lines);
  }
}

// A mate the search has found is shown as a mate: after a deep search the
// table holds the mate, and shallow searches of the position read it back
// through bounds as well as exact entries. A score at the mate threshold is
// neither a mate nor a centipawn value, in either dialect; the xboard line
// shows a mate beyond the threshold by 67.
TEST(SessionMateScores, NoLineShowsTheMateThresholdAsCentipawns) {
  const std::string fen = "7k/8/8/8/8/8/8/K5rr w - - 0 1";  // mated in 3
  {
    EngineSession engine;
    ASSERT_TRUE(Ready(engine));
    ASSERT_TRUE(engine.Send("uci"));
    ASSERT_TRUE(engine.WaitForLine("uciok").matched);
    for (const char* go : {"go depth 8", "go depth 2", "go nodes 100", "go depth 3"}) {
      SCOPED_TRACE(go);
      const std::vector<std::string> lines = UciSearch(engine, "position fen " + fen, go);
      for (const std::string& line : lines) {
        const std::optional<long long> score = UciScore(line);
        if (score) EXPECT_TRUE(std::abs(*score) < 31000 || std::abs(*score) > 999000) << line;
      }
      ASSERT_GE(lines.size(), 2u);
      EXPECT_NE(lines[lines.size() - 2].find(" score mate -3 "), std::string::npos) << Tail(lines);
    }
  }
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  for (const char* line : {"xboard", "easy", "post"}) EXPECT_EQ(Join(engine.Run(line)), "");
  static const std::regex thinking(R"(([0-9]+) (-?[0-9]+) [0-9]+ [0-9]+ .*)");
  for (const char* depth : {"sd 8", "sd 2", "sd 3"}) {
    SCOPED_TRACE(depth);
    EXPECT_EQ(Join(engine.Run("loadfen " + fen)), "");
    EXPECT_EQ(Join(engine.Run(depth)), "");
    ASSERT_TRUE(engine.Send("go"));
    const WaitResult answer = engine.WaitForPrefix("move ");
    ASSERT_TRUE(answer.matched) << engine.TranscriptText();
    long long last = 0;
    std::smatch m;
    for (const std::string& line : answer.before()) {
      if (!std::regex_match(line, m, thinking)) continue;
      last = std::stoll(m[2]);
      EXPECT_TRUE(std::abs(last) < 31000 || std::abs(last) > 31067) << line;
    }
    EXPECT_EQ(last, -(32700 - 6) - 67) << Tail(answer.before());
  }
}

// "go mate N" shows a mate it finds within N moves as that mate, however
// short, and a score of 0 while it has none.
TEST(SessionMateScores, AMateSearchShowsTheMateItFinds) {
  const std::string mate_in_one = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4";
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.Send("uci"));
  ASSERT_TRUE(engine.WaitForLine("uciok").matched);
  for (const char* go : {"go mate 1", "go mate 2", "go mate 3"}) {
    SCOPED_TRACE(go);
    EXPECT_EQ(Join(engine.Run("ucinewgame")), "");
    const std::vector<std::string> lines = UciSearch(engine, "position fen " + mate_in_one, go);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "bestmove h5f7");
    EXPECT_NE(lines[lines.size() - 2].find(" score mate 1 "), std::string::npos) << Tail(lines);
  }
  // No mate in kiwipete: the goal's window shows nothing of itself, on one
  // line or on several.
  const std::vector<std::string> lines = UciSearch(engine, std::string("position fen ") + kKiwipete, "go mate 2 depth 5");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[lines.size() - 2].find(" score cp 0 "), std::string::npos) << Tail(lines);
  EXPECT_EQ(Join(engine.Run("setoption name MultiPV value 3")), "");
  for (const std::string& line : UciSearch(engine, std::string("position fen ") + kKiwipete, "go mate 2 depth 5")) {
    EXPECT_EQ(line.find("score mate"), std::string::npos) << line;
  }
}

// ---- a single legal move ----

// Black's king has one move, and white mates soon: a single legal move is
// answered at once, but with a score of the position's own (a short search
// of the move within a fixed budget), never one carried over from the
// search before or the 0 of a new game.
const char kOnlyMove[] = "3K4/8/8/8/8/5Q2/8/6k1 b - - 0 1";
// The budget of that short search, with the step of its polls.
constexpr long long kSingleReplyNodes = SINGLE_REPLY_NODES + SINGLE_REPLY_POLL_INTERVAL;

long long LastNodes(const std::string& line) {
  static const std::regex form(R"(info .* nodes ([0-9]+) .*)");
  std::smatch m;
  return std::regex_match(line, m, form) ? std::stoll(m[1]) : -1;
}

TEST(SessionSingleReply, ShowsTheScoreOfItsOwnPosition) {
  EngineSession engine;
  ASSERT_TRUE(UciReady(engine));
  const char* const searches[] = {"go depth 6", "go wtime 300000 btime 300000", "go movetime 5000", "go depth 1",
                                  "go nodes 500", "go infinite"};
  for (const char* go : searches) {
    SCOPED_TRACE(go);
    // A search of another position first: its score must not reappear.
    UciSearch(engine, "position startpos", "go depth 4");
    EXPECT_EQ(Join(engine.Run(std::string("position fen ") + kOnlyMove)), "");
    ASSERT_TRUE(engine.Send(go));
    if (std::string(go) == "go infinite") ASSERT_TRUE(engine.Send("stop"));
    const WaitResult answer = engine.WaitForPrefix("bestmove ");
    ASSERT_TRUE(answer.matched) << engine.TranscriptText();
    EXPECT_EQ(answer.match(), "bestmove g1h2");
    const std::vector<std::string>& lines = answer.lines;
    ASSERT_GE(lines.size(), 2u);
    const std::optional<long long> score = UciScore(lines[lines.size() - 2]);
    ASSERT_TRUE(score.has_value()) << Tail(lines);
    EXPECT_LT(*score, -500) << Tail(lines);
    EXPECT_LE(LastNodes(lines[lines.size() - 2]), kSingleReplyNodes) << Tail(lines);
  }
  // The same in a new game and with several lines asked for.
  for (const char* setup : {"ucinewgame", "setoption name MultiPV value 3"}) {
    SCOPED_TRACE(setup);
    EXPECT_EQ(Join(engine.Run(setup)), "");
    const std::vector<std::string> lines = UciSearch(engine, std::string("position fen ") + kOnlyMove, "go depth 8");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "bestmove g1h2");
    const std::optional<long long> score = UciScore(lines[lines.size() - 2]);
    ASSERT_TRUE(score.has_value()) << Tail(lines);
    EXPECT_LT(*score, -500) << Tail(lines);
  }
}

// xboard's thinking line shows that score too, and the resign rule reads
// it: one move scored below the resign value is enough here.
TEST(SessionSingleReply, XboardShowsItAndResignsByIt) {
  SessionOptions options;
  options.files.push_back({"Dravelnor.ini", "ResignValue = 500\nResignTimes = 1\n"});
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  for (const char* line : {"xboard", "new", "easy", "force"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + kOnlyMove)), "");
  ASSERT_TRUE(engine.Send("go"));
  const WaitResult answer = engine.WaitForPrefix("move ");
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  EXPECT_EQ(answer.match(), "move g1h2");
  static const std::regex thinking(R"([0-9]+ (-?[0-9]+) [0-9]+ [0-9]+ .*)");
  std::smatch m;
  long long last = 0;
  int thinking_lines = 0;
  for (const std::string& line : answer.before()) {
    if (!std::regex_match(line, m, thinking)) continue;
    last = std::stoll(m[1]);
    thinking_lines++;
  }
  ASSERT_GT(thinking_lines, 0) << Tail(answer.before());
  EXPECT_LT(last, -500) << Tail(answer.before());
  EXPECT_EQ(LinesWithPrefix(answer.before(), "resign"), std::vector<std::string>{"resign"}) << Tail(answer.before());
}

}  // namespace
