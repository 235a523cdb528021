// xboard dialogues: typed moves and the engine's answers, force mode, going
// back, illegal moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

// xboard mode, a new game, no pondering (so that the lines after the
// engine's move reach the interpreter) and short searches.
testing::AssertionResult XboardReady(EngineSession& engine) {
  const testing::AssertionResult ready = Ready(engine);
  if (!ready) return ready;
  for (const char* line : {"xboard", "new", "easy", "sd 3"}) {
    const std::vector<std::string> out = engine.Run(line);
    if (!out.empty()) return testing::AssertionFailure() << line << " printed:\n" << Join(out);
  }
  return testing::AssertionSuccess();
}

// The engine's move after a line that starts its search; the lines before
// it must be thinking lines ("depth score time nodes pv").
std::string WaitMove(EngineSession& engine) {
  const WaitResult result = engine.WaitForPrefix("move ");
  EXPECT_TRUE(result.matched) << engine.TranscriptText();
  if (!result.matched) return "";
  const std::regex thinking(R"([0-9]+ -?[0-9]+ [0-9]+ [0-9]+( .*)?)");
  for (const std::string& line : result.before()) EXPECT_TRUE(std::regex_match(line, thinking)) << line;
  const std::vector<std::string> words = Split(result.match());
  EXPECT_EQ(words.size(), 2u) << result.match();
  return words.size() == 2 ? words[1] : "";
}

// A legal move for the side to move: the first of preferred that is legal,
// else the first legal move.
std::string PickReply(const std::vector<std::string>& moves, std::vector<std::string> preferred) {
  const std::vector<std::string> legal = LegalMovesIn("startpos", moves);
  for (const std::string& move : preferred)
    for (const std::string& candidate : legal)
      if (candidate == move) return move;
  return legal.empty() ? "" : legal[0];
}

TEST(SessionXboard, TypedMovesAreAnsweredWithLegalMoves) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  std::vector<std::string> game;
  const std::vector<std::string> ours = {"e2e4", "d2d4", "g1f3", "f1c4", "b1c3"};
  for (int turn = 0; turn < 3; turn++) {
    const std::string mine = PickReply(game, ours);
    ASSERT_FALSE(mine.empty());
    ASSERT_TRUE(engine.Send(mine));
    game.push_back(mine);
    const std::string reply = WaitMove(engine);
    ASSERT_TRUE(IsLegalIn("startpos", game, reply)) << reply << " after " << Join(game);
    game.push_back(reply);
  }
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));
}

TEST(SessionXboard, GoMovesForTheSideToMove) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  std::vector<std::string> game;
  ASSERT_TRUE(engine.Send("go"));
  const std::string first = WaitMove(engine);
  ASSERT_TRUE(IsLegalIn("startpos", game, first)) << first;
  game.push_back(first);
  // The engine now plays white: a black move is answered by a white one.
  const std::string mine = PickReply(game, {"e7e5", "d7d5", "g8f6"});
  ASSERT_TRUE(engine.Send(mine));
  game.push_back(mine);
  const std::string second = WaitMove(engine);
  ASSERT_TRUE(IsLegalIn("startpos", game, second)) << second << " after " << Join(game);
  game.push_back(second);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));
}

TEST(SessionXboard, ForceModeOnlyPlaysAndUndoRemoveTakeBack) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  // Nothing to take back in a new game.
  EXPECT_EQ(Join(engine.Run("undo")), "");
  EXPECT_EQ(Join(engine.Run("remove")), "");
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));

  EXPECT_EQ(Join(engine.Run("force")), "");
  std::vector<std::string> game = {"e2e4", "e7e5", "g1f3"};
  for (const std::string& move : game) EXPECT_EQ(Join(engine.Run(move)), "") << move;
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));

  // "go" leaves force mode and answers for black.
  ASSERT_TRUE(engine.Send("go"));
  const std::string reply = WaitMove(engine);
  ASSERT_TRUE(IsLegalIn("startpos", game, reply)) << reply;
  game.push_back(reply);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));

  EXPECT_EQ(Join(engine.Run("undo")), "");
  game.pop_back();
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game)))) << "after undo";

  EXPECT_EQ(Join(engine.Run("remove")), "");
  game.resize(1);
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game)))) << "after remove";

  // One ply left: "remove" takes back just that one.
  EXPECT_EQ(Join(engine.Run("remove")), "");
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos"))) << "after the last remove";
}

// Quiet plies that repeat no position: the white rook tours the ranks from
// a1 (on each rank b c d e f d e f c b a, then up a rank) while the black
// king steps between g8 and h8, its first step given.
std::vector<std::string> RookTour(int plies, bool black_first) {
  std::vector<std::string> moves;
  const char* king[2] = {"g8", "h8"};
  int king_at = black_first ? 1 : 0;
  auto black = [&] {
    moves.push_back(std::string(king[king_at]) + king[king_at ^ 1]);
    king_at ^= 1;
  };
  if (black_first) black();
  std::string rook = "a1";
  const char* files = "bcdefdefcba";
  for (char rank = '1'; int(moves.size()) < plies; rank++) {
    for (int i = 0; files[i] != '\0' && int(moves.size()) < plies; i++) {
      const std::string to = std::string(1, files[i]) + rank;
      moves.push_back(rook + to);
      rook = to;
      if (int(moves.size()) < plies) black();
    }
    if (int(moves.size()) >= plies) break;
    const std::string up = std::string("a") + char(rank + 1);
    moves.push_back(rook + up);
    rook = up;
    if (int(moves.size()) < plies) black();
  }
  return moves;
}

// The fifty-move draw is claimed from the count of the position on the
// board: not after a capture that reset it, at once after the hundredth
// quiet ply, and never over a mate.
struct FiftyMoveCase {
  const char* name;
  const char* fen;
  int quiet_plies;
  bool black_first;
  const char* last;  // played after the quiet plies ("" none)
  bool claimed;
  const char* result;  // the game-end line instead of a move ("" none)
};

void PrintTo(const FiftyMoveCase& c, std::ostream* os) { *os << c.name; }

class SessionXboardFiftyMoves : public testing::TestWithParam<FiftyMoveCase> {};

TEST_P(SessionXboardFiftyMoves, ClaimFollowsTheCountOnTheBoard) {
  const FiftyMoveCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  EXPECT_EQ(Join(engine.Run("force")), "");
  EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + c.fen)), "");
  std::vector<std::string> game = RookTour(c.quiet_plies, c.black_first);
  ASSERT_EQ(int(game.size()), c.quiet_plies);
  if (*c.last) game.push_back(c.last);
  for (size_t i = 0; i < game.size(); i++) {
    ASSERT_TRUE(IsLegalIn(c.fen, std::vector<std::string>(game.begin(), game.begin() + long(i)), game[i]))
        << "ply " << i + 1 << ": " << game[i];
    EXPECT_EQ(Join(engine.Run(game[i])), "") << game[i];
  }
  EXPECT_EQ(Join(engine.Run("sd 4")), "");
  ASSERT_TRUE(engine.Send("go"));
  const WaitResult answer = engine.WaitFor(
      [&](const std::string& line) { return StartsWith(line, "move ") || (*c.result && line == c.result); });
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  if (*c.result) {
    EXPECT_EQ(answer.match(), c.result);
  } else {
    EXPECT_TRUE(IsLegalIn(c.fen, game, Split(answer.match())[1])) << answer.match();
  }
  const std::vector<std::string> lines = engine.Sync().lines;
  std::vector<std::string> all = answer.lines;
  all.insert(all.end(), lines.begin(), lines.end());
  const std::string claim = "1/2-1/2 {Draw by the 50-moves rule}";
  EXPECT_EQ(std::count(all.begin(), all.end(), claim), c.claimed ? 1 : 0) << Join(all);
}

const FiftyMoveCase kFiftyMoveCases[] = {
    {"CaptureAfter118QuietPlies", "n5k1/8/8/8/8/8/8/R6K w - - 0 1", 118, false, "a5a8", false, ""},
    {"After99QuietPlies", "n5k1/8/8/8/8/8/8/R6K w - - 0 1", 99, false, "", false, ""},
    {"After100QuietPlies", "n5k1/8/8/8/8/8/8/R6K w - - 0 1", 100, false, "", true, ""},
    {"After101QuietPlies", "n5k1/8/8/8/8/8/8/R6K w - - 0 1", 101, false, "", true, ""},
    // The rook mates on the hundredth quiet ply.
    {"MateOnTheHundredthPly", "7k/8/6K1/8/8/8/8/R7 b - - 0 1", 99, true, "b5b8", false, "1-0 {White mates}"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionXboardFiftyMoves, testing::ValuesIn(kFiftyMoveCases),
                         [](const testing::TestParamInfo<FiftyMoveCase>& info) { return info.param.name; });

// A repetition is claimed only for the same position three times: the same
// men, side to move, castling rights and en-passant capture. An en-passant
// right counts where the capture is legal, as an arbiter judges it; a false
// claim forfeits the game in a tournament.
struct RepetitionCase {
  const char* name;
  const char* fen;  // "" for the start position
  std::vector<std::string> moves;
  bool claimed;
};

void PrintTo(const RepetitionCase& c, std::ostream* os) { *os << c.name; }

class SessionXboardRepetition : public testing::TestWithParam<RepetitionCase> {};

TEST_P(SessionXboardRepetition, ClaimsOnlyTheSamePositionThrice) {
  const RepetitionCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  const std::string fen = *c.fen ? c.fen : "startpos";
  EXPECT_EQ(Join(engine.Run("force")), "");
  if (*c.fen) {
    EXPECT_EQ(Join(engine.Run(std::string("loadfen ") + c.fen)), "");
  }
  for (const std::string& move : c.moves) EXPECT_EQ(Join(engine.Run(move)), "") << move;
  ASSERT_TRUE(engine.Send("go"));
  const WaitResult answer = engine.WaitForPrefix("move ");
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  EXPECT_TRUE(IsLegalIn(fen, c.moves, Split(answer.match())[1])) << answer.match();
  const std::vector<std::string> before = answer.before();
  EXPECT_EQ(std::count(before.begin(), before.end(), "1/2-1/2 {Draw by repetition}"), c.claimed ? 1 : 0)
      << Join(before);
}

const std::vector<std::string> kKnightsOutAndBackTwice = {"g1f3", "g8f6", "f3g1", "f6g8",
                                                          "g1f3", "g8f6", "f3g1", "f6g8"};

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

const RepetitionCase kRepetitionCases[] = {
    // After 2...d5 exd6 was legal: the first occurrence is another position.
    {"EnPassantRightMakesTheFirstOccurrenceDiffer", "", Then({"e2e4", "a7a6", "e4e5", "d7d5"}, kKnightsOutAndBackTwice),
     false},
    {"TrueThreefold", "", Then({"e2e4", "a7a6", "e4e5", "h7h5"}, kKnightsOutAndBackTwice), true},
    // One more round: the third occurrence without the right comes later.
    {"ThreefoldAfterTheEnPassantRightLapsed", "",
     Then(Then({"e2e4", "a7a6", "e4e5", "d7d5"}, kKnightsOutAndBackTwice), {"g1f3", "g8f6", "f3g1", "f6g8"}), true},
    // The pawn that could take is pinned along the rank: no right at all.
    {"PinnedPawnHasNoEnPassantRight", "4k1n1/2p5/8/KP5r/8/8/8/6N1 b - - 0 1", Then({"c7c5"}, kKnightsOutAndBackTwice),
     true},
    {"UnpinnedPawnHasTheRight", "4k1n1/2p5/8/1P5r/8/8/8/K5N1 b - - 0 1", Then({"c7c5"}, kKnightsOutAndBackTwice),
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionXboardRepetition, testing::ValuesIn(kRepetitionCases),
                         [](const testing::TestParamInfo<RepetitionCase>& info) { return info.param.name; });

TEST(SessionXboard, NewGameAfterMovesStartsAgain) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  // A new game forgets the depth limit too, so it is given again.
  for (const char* line : {"force", "d2d4", "d7d5", "new", "sd 3"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));
  // "new" also left force mode: a typed move is answered.
  ASSERT_TRUE(engine.Send("c2c4"));
  EXPECT_TRUE(IsLegalIn("startpos", {"c2c4"}, WaitMove(engine)));
}

// An illegal move is reported with the whole line and changes nothing, in
// force mode and out of it (then no search starts).
TEST(SessionXboard, IllegalMovesAreReportedAndChangeNothing) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  struct Case {
    const char* line;
    bool force;
  };
  const Case cases[] = {
      {"e2e5", true}, {"e1e2", true},  {"e7e5", true},  {"g1g3", true},
      {"E2E5", true}, {"e7e8q", true}, {"e2e5", false}, {"a1a4", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Join(engine.Run(c.force ? "force" : "new")), "");
    EXPECT_EQ(Join(engine.Run(c.line)), std::string("Illegal move: ") + c.line + "\n");
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));
  }
  // The game goes on from the start position ("new" forgot the depth limit).
  EXPECT_EQ(Join(engine.Run("sd 3")), "");
  ASSERT_TRUE(engine.Send("e2e4"));
  EXPECT_TRUE(IsLegalIn("startpos", {"e2e4"}, WaitMove(engine)));
}

// A take-back stops at a set-up position. The double step that a FEN's en
// passant square stands for belongs to the set-up: "remove" and "undo" never
// take it back, and the en passant right stays.
TEST(SessionXboard, TakeBackStopsAtTheSetUpPosition) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  const std::string fen = "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3";
  for (const std::string& line : {std::string("force"), "loadfen " + fen})
    EXPECT_EQ(Join(engine.Run(line)), "") << line;
  struct Step {
    const char* line;
    std::vector<std::string> moves;  // the game after it, from the FEN
  };
  const Step steps[] = {
      {"undo", {}},
      {"remove", {}},
      {"d1g4", {"d1g4"}},
      {"remove", {}},
      {"remove", {}},
      {"e5f6", {"e5f6"}},  // the en passant capture
      {"undo", {}},
      {"undo", {}},
      {"d1g4", {"d1g4"}},
      {"g8f6", {"d1g4", "g8f6"}},
      {"g4f5", {"d1g4", "g8f6", "g4f5"}},
      {"remove", {"d1g4"}},
      {"remove", {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.line);
    EXPECT_EQ(Join(engine.Run(step.line)), "");
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter(fen, step.moves))));
  }
  // Back at the set-up position white is to move, with its legal moves.
  EXPECT_EQ(LinesWithPrefix(engine.Run("perft 1"), "total moves = "),
            std::vector<std::string>{"total moves = " + std::to_string(LegalMovesIn(fen).size()) + " time = 0.00"});
  ASSERT_TRUE(engine.Send("go"));
  const std::string reply = WaitMove(engine);
  EXPECT_TRUE(IsLegalIn(fen, {}, reply)) << reply;
}

// Lines that only look like moves are not moves: a leading blank, or a
// rank outside 1..8.
TEST(SessionXboard, MoveShapeIsTakenFromTheFirstFourCharacters) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  for (const char* line : {" e2e4", "e2e9", "i2i4", "e0e4"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));
}

// "white" and "black" that would leave the side not to move in check are
// refused as loadfen refuses such a position: the message, then the same
// board, side and history (the search would otherwise capture a king).
struct SideSwitchCase {
  const char* name;
  std::string fen;                 // loaded first ("" for the start position)
  std::vector<std::string> moves;  // then played in force mode
  const char* side;                // the refused switch
};

void PrintTo(const SideSwitchCase& c, std::ostream* os) { *os << c.name; }

class SessionXboardSideSwitch : public testing::TestWithParam<SideSwitchCase> {};

TEST_P(SessionXboardSideSwitch, IntoCheckIsRefusedAndKeepsTheGame) {
  const SideSwitchCase& c = GetParam();
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  const std::string fen = c.fen.empty() ? "startpos" : c.fen;
  EXPECT_EQ(Join(engine.Run("force")), "");
  if (!c.fen.empty()) {
    EXPECT_EQ(Join(engine.Run("loadfen " + c.fen)), "");
  }
  for (const std::string& move : c.moves) EXPECT_EQ(Join(engine.Run(move)), "") << move;
  const std::string board = Join(Diagram(FenAfter(fen, c.moves)));

  EXPECT_EQ(Join(engine.Run(c.side)), "Illegal position: the side not to move is in check\n");
  EXPECT_EQ(Join(engine.Run("brd")), board);

  // The side to move is still the one the game left: its move comes back.
  ASSERT_TRUE(engine.Send("go"));
  const std::string reply = WaitMove(engine);
  EXPECT_TRUE(IsLegalIn(fen, c.moves, reply)) << reply;
  // The history is still there: the reply and the last move taken back.
  if (!c.moves.empty()) {
    EXPECT_EQ(Join(engine.Run("remove")), "");
    std::vector<std::string> shorter = c.moves;
    shorter.pop_back();
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter(fen, shorter))));
  }
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
}

const SideSwitchCase kSideSwitchCases[] = {
    {"WhiteWhileTheWhiteRookChecks", "R6k/8/8/8/8/8/8/K6R b - - 0 1", {}, "white"},
    {"BlackWhileTheBlackPawnChecks", "2b1k2r/3pn2q/r7/p1PP2p1/P5Pp/1P2p2P/2K2P2/1R4RN w - - 1 35", {}, "black"},
    {"WhiteAfterAQueenCheckInTheGame", "", {"e2e4", "f7f6", "d1h5"}, "white"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionXboardSideSwitch, testing::ValuesIn(kSideSwitchCases),
                         [](const testing::TestParamInfo<SideSwitchCase>& info) { return info.param.name; });

// A switch that leaves nobody in check still works: the engine then plays
// the other side.
TEST(SessionXboard, SideSwitchOutOfCheckHandsTheMoveOver) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  const std::string fen = "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1";
  for (const std::string& line : std::vector<std::string>{"force", "loadfen " + fen, "black"})
    EXPECT_EQ(Join(engine.Run(line)), "") << line;
  ASSERT_TRUE(engine.Send("go"));
  const std::string reply = WaitMove(engine);
  EXPECT_TRUE(IsLegalIn("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", {}, reply)) << reply;
}

// xboard sends a pair of colour commands around its clock commands before
// "go" in a game it set up by moves; a pair that leaves the side to move as
// it was leaves the game as it was: the en-passant right, the moves a
// take-back reaches and the repetition history.
TEST(SessionXboard, AColourPairLeavesTheGameAsItWas) {
  struct Case {
    std::vector<std::string> moves, pair;
    std::string then;                  // a move that needs the game's history
    std::vector<std::string> removed;  // the moves left after "remove"
  } cases[] = {
      {{"e2e4", "d7d5", "e4e5", "f7f5"}, {"black", "white"}, "e5f6", {"e2e4", "d7d5", "e4e5"}},
      {{"e2e4", "d7d5", "e4e5", "f7f5"},
       {"computer", "black", "time 1000", "otim 1000", "white"},
       "e5f6",
       {"e2e4", "d7d5", "e4e5"}},
      {{"e2e4", "g8f6", "e4e5", "d7d5", "g1f3"},
       {"computer", "white", "time 1000", "otim 1000", "black"},
       "f6g4",
       {"e2e4", "g8f6", "e4e5", "d7d5"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Join(c.pair));
    EngineSession engine;
    ASSERT_TRUE(XboardReady(engine));
    EXPECT_EQ(Join(engine.Run("force")), "");
    for (const std::string& line : c.moves) EXPECT_EQ(Join(engine.Run(line)), "") << line;
    for (const std::string& line : c.pair) EXPECT_EQ(Join(engine.Run(line)), "") << line;
    EXPECT_EQ(Join(engine.Run("force")), "");
    EXPECT_EQ(Join(engine.Run(c.then)), "") << c.then;
    std::vector<std::string> played = c.moves;
    played.push_back(c.then);
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", played))));
    EXPECT_EQ(Join(engine.Run("remove")), "");
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", c.removed))));
  }
  // The start position for the third time, white to move; the pair comes
  // before "go" and the claim stands.
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  EXPECT_EQ(Join(engine.Run("force")), "");
  for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"})
    EXPECT_EQ(Join(engine.Run(move)), "") << move;
  for (const char* line : {"computer", "black", "time 1000", "otim 1000", "white"})
    EXPECT_EQ(Join(engine.Run(line)), "") << line;
  ASSERT_TRUE(engine.Send("go"));
  const WaitResult answer = engine.WaitForPrefix("move ");
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  const std::vector<std::string> before = answer.before();
  EXPECT_EQ(std::count(before.begin(), before.end(), "1/2-1/2 {Draw by repetition}"), 1) << Join(before);
}

// A colour command that really changes the side to move keeps the moves
// before it, but no take-back reaches behind it and the new side moves from
// the board as it stands.
TEST(SessionXboard, AColourChangeIsAsFarAsATakeBackGoes) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  for (const char* line : {"force", "e2e4", "white", "d2d4", "undo", "undo", "undo"})
    EXPECT_EQ(Join(engine.Run(line)), "") << line;
  const std::string after_switch = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1";
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(after_switch)));
  ASSERT_TRUE(engine.Send("go"));
  const std::string reply = WaitMove(engine);
  EXPECT_TRUE(IsLegalIn(after_switch, {}, reply)) << reply;
}

// "force" while the engine searches for its own move: no move, no pondering,
// and typed moves are only played until "go".
TEST(SessionXboard, ForceDuringItsOwnSearchKeepsTheMove) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  // Pondering on, as a front end leaves it with "hard".
  for (const char* line : {"xboard", "new", "hard", "st 2"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  ASSERT_TRUE(engine.Send("e2e4"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(engine.Send("force"));
  const WaitResult quiet = engine.WaitFor(
      [](const std::string& line) { return StartsWith(line, "move ") || StartsWith(line, "Hint:"); }, 1500);
  EXPECT_FALSE(quiet.matched) << quiet.match();
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", {"e2e4"}))));

  // Black's move from the front end is played, not answered.
  std::vector<std::string> game = {"e2e4", "d7d5"};
  EXPECT_EQ(Join(engine.Run("d7d5")), "");
  EXPECT_FALSE(engine.WaitForPrefix("move ", 1200).matched) << engine.TranscriptText();
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));

  // "go" takes the engine back into the game, for white now.
  EXPECT_EQ(Join(engine.Run("st 1")), "");
  ASSERT_TRUE(engine.Send("go"));
  const WaitResult move = engine.WaitForPrefix("move ");
  ASSERT_TRUE(move.matched) << engine.TranscriptText();
  EXPECT_TRUE(IsLegalIn("startpos", game, Split(move.match())[1])) << move.match();
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
}

// xboard with pondering on, as a front end leaves it, after the engine's
// answer to e2e4: the engine now searches on the predicted reply. The game
// so far is returned.
std::vector<std::string> StartPondering(EngineSession& engine) {
  EXPECT_TRUE(Ready(engine));
  for (const char* line : {"xboard", "new", "hard", "st 1"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  EXPECT_TRUE(engine.Send("e2e4"));
  const std::string reply = WaitMove(engine);
  EXPECT_TRUE(engine.WaitForPrefix("Hint: ").matched) << engine.TranscriptText();
  return {"e2e4", reply};
}

// The lines that are no thinking lines: a search on the opponent's time
// prints its first line whenever it starts.
std::vector<std::string> WithoutThinking(const std::vector<std::string>& lines) {
  static const std::regex thinking(R"([0-9]+ -?[0-9]+ [0-9]+ [0-9]+( .*)?)");
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (!std::regex_match(line, thinking)) kept.push_back(line);
  return kept;
}

// To xboard a pondering engine is idle, so it sends whatever it likes: each
// command the engine serves ends the ponder search and then runs as it
// would have with no ponder going on.
TEST(SessionXboardPonder, AColourCommandAndGoAnswerForThatColour) {
  EngineSession engine;
  std::vector<std::string> game = StartPondering(engine);
  ASSERT_EQ(game.size(), 2u);
  for (const char* line : {"black", "force", "go"}) ASSERT_TRUE(engine.Send(line));
  // White was to move; the turn passed, so black moves from the same board.
  std::string fen = FenAfter("startpos", game);
  const std::vector<std::string> fields = Split(fen);
  ASSERT_GE(fields.size(), 4u) << fen;
  fen = fields[0] + " b " + fields[2] + " - 0 1";
  const std::string move = WaitMove(engine);
  EXPECT_TRUE(IsLegalIn(fen, {}, move)) << move << " in " << fen;
}

TEST(SessionXboardPonder, AnEditIsPlayedWhole) {
  EngineSession engine;
  StartPondering(engine);
  for (const char* line : {"edit", "#", "Ke1", "Qd1", "c", "Ke8", "."}) ASSERT_TRUE(engine.Send(line));
  EXPECT_EQ(Join(WithoutThinking(engine.Run("brd"))), Join(Diagram("4k3/8/8/8/8/8/8/3QK3 w - - 0 1")));
  // The "." ended the edit; it was no status request of a search.
  EXPECT_TRUE(LinesWithPrefix(engine.transcript(), "stat01:").empty()) << engine.TranscriptText();
}

TEST(SessionXboardPonder, BrdShowsTheGameNotThePrediction) {
  EngineSession engine;
  const std::vector<std::string> game = StartPondering(engine);
  EXPECT_EQ(Join(WithoutThinking(engine.Run("brd"))), Join(Diagram(FenAfter("startpos", game))));
}

// Lines no command takes (the front end's greetings and notices) leave the
// ponder search running: "." still asks the search for its status.
TEST(SessionXboardPonder, LinesNoCommandTakesKeepItPondering) {
  EngineSession engine;
  StartPondering(engine);
  for (const char* line : {"computer", "name Someone", "rating 2100 1900", "accepted done", "", "."})
    ASSERT_TRUE(engine.Send(line));
  EXPECT_TRUE(engine.WaitForPrefix("stat01: ", 5000).matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

// A ping while the engine ponders is answered at once, and the ponder
// search goes on: "." still asks it for its status.
TEST(SessionXboardPonder, PingIsAnsweredAndThePonderGoesOn) {
  EngineSession engine;
  StartPondering(engine);
  ASSERT_TRUE(engine.Send("ping 9"));
  const WaitResult pong = engine.WaitFor([](const std::string& line) { return StartsWith(line, "pong"); }, 2000);
  ASSERT_TRUE(pong.matched) << engine.TranscriptText();
  EXPECT_EQ(pong.match(), "pong 9");
  EXPECT_EQ(Join(WithoutThinking(pong.before())), "");
  ASSERT_TRUE(engine.Send("."));
  EXPECT_TRUE(engine.WaitForPrefix("stat01: ", 5000).matched) << engine.TranscriptText();
}

// xboard asks for the features after "xboard" and waits 10 s for them;
// python-chess gives up on an engine without "ping".
TEST(SessionXboardFeatures, ProtoverIsAnsweredWithTheFeaturesServed) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  EXPECT_EQ(Join(engine.Run("xboard")), "");
  ASSERT_TRUE(engine.Send("protover 2"));
  const WaitResult features = engine.WaitForLine("feature done=1", 2000);
  ASSERT_TRUE(features.matched) << engine.TranscriptText();
  std::string all;
  for (const std::string& line : features.lines) {
    EXPECT_TRUE(StartsWith(line, "feature ")) << line;
    all += line + " ";
  }
  for (const char* feature : {" ping=1 ", " setboard=1 ", " sigint=0 ", " usermove=0 ", " san=0 ", " done=1 "})
    EXPECT_NE(all.find(feature), std::string::npos) << feature << " missing from: " << all;
  // The front end's replies need no answer; a rejected feature changes
  // nothing the session relies on.
  for (const char* line : {"accepted ping", "accepted setboard", "rejected nps", "rejected bogus"})
    EXPECT_EQ(Join(engine.Run(line)), "") << line;
  EXPECT_EQ(engine.Run("ping 7"), std::vector<std::string>{"pong 7"});
  EXPECT_EQ(engine.Run("ping"), std::vector<std::string>{"pong "});
}

// Only an xboard front end is answered: the console and UCI print nothing.
TEST(SessionXboardFeatures, OtherDialectsStayQuiet) {
  for (const bool uci : {false, true}) {
    EngineSession engine;
    ASSERT_TRUE(uci ? UciReady(engine) : Ready(engine));
    for (const char* line : {"protover 2", "ping 3", "setboard 8/8/8/8/8/8/8/8 w - - 0 1"})
      EXPECT_EQ(Join(engine.Run(line)), "") << line << (uci ? " (UCI)" : " (console)");
    EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(kStartFen)));
  }
}

// Black has just played f7-f5 with check: e5xf6 en passant is White's only
// legal move, which "edit" cannot tell the engine.
constexpr char kEnPassantOnly[] = "k6r/8/4n1p1/4Pp2/6K1/r7/8/8 w - f6 0 2";

testing::AssertionResult XboardSetboard(EngineSession& engine, const std::string& fen) {
  const testing::AssertionResult ready = XboardReady(engine);
  if (!ready) return ready;
  for (const std::string& line : {std::string("force"), "setboard " + fen}) {
    const std::vector<std::string> out = engine.Run(line);
    if (!out.empty()) return testing::AssertionFailure() << line << " printed:\n" << Join(out);
  }
  return testing::AssertionSuccess();
}

TEST(SessionXboardSetboard, TheEnginePlaysTheEnPassantCapture) {
  EngineSession engine;
  ASSERT_TRUE(XboardSetboard(engine, kEnPassantOnly));
  ASSERT_TRUE(engine.Send("go"));
  EXPECT_EQ(WaitMove(engine), "e5f6");
}

TEST(SessionXboardSetboard, TheOpponentsEnPassantCaptureIsAnswered) {
  EngineSession engine;
  ASSERT_TRUE(XboardSetboard(engine, kEnPassantOnly));
  // The engine plays Black from here.
  ASSERT_TRUE(engine.Send("e5f6"));
  ASSERT_TRUE(engine.Send("go"));
  const std::string reply = WaitMove(engine);
  EXPECT_TRUE(IsLegalIn(kEnPassantOnly, {"e5f6"}, reply)) << reply;
  EXPECT_TRUE(LinesWithPrefix(engine.transcript(), "Illegal").empty()) << engine.TranscriptText();
}

// Castling rights come from the FEN: only the king's side is left to White.
TEST(SessionXboardSetboard, CastlingRightsAreThoseOfTheFen) {
  const std::string fen = "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1";
  EngineSession engine;
  ASSERT_TRUE(XboardSetboard(engine, fen));
  EXPECT_EQ(engine.Run("e1c1"), std::vector<std::string>{"Illegal move: e1c1"});
  EXPECT_EQ(Join(engine.Run("e1g1")), "");
  EXPECT_EQ(engine.Run("e8g8"), std::vector<std::string>{"Illegal move: e8g8"});
  EXPECT_EQ(Join(engine.Run("e8c8")), "");
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter(fen, {"e1g1", "e8c8"}))));
}

// A refused position is reported in the form xboard shows its user, and
// the position before stays.
TEST(SessionXboardSetboard, ARefusedFenKeepsThePosition) {
  EngineSession engine;
  ASSERT_TRUE(XboardSetboard(engine, kEnPassantOnly));
  for (const char* fen : {"8/8/8/8/8/8/8/8 w - - 0 1", "k7/8/8/8/8/8/8/K6 w - - 0 1", "k7/8/8/8/8/8/8/K7 x - - 0 1"}) {
    const std::vector<std::string> out = engine.Run(std::string("setboard ") + fen);
    ASSERT_EQ(out.size(), 1u) << fen << "\n" << Join(out);
    EXPECT_TRUE(StartsWith(out[0], "tellusererror Illegal position: ")) << out[0];
  }
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(kEnPassantOnly)));
}

// A new position during an analysis: the analysis goes on from it.
TEST(SessionXboardSetboard, AnAnalysisMovesToTheNewPosition) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  for (const char* line : {"post", "analyze"}) ASSERT_TRUE(engine.Send(line));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(engine.Send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1"));
  EXPECT_TRUE(engine.WaitForRegex(R"([0-9]+ 32766 [0-9]+ [0-9]+ a1a8)", 5000).matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("ping 4"));
  EXPECT_TRUE(engine.WaitForLine("pong 4", 2000).matched) << engine.TranscriptText();
  ASSERT_TRUE(engine.Send("exit"));
  EXPECT_EQ(Join(WithoutThinking(engine.Run("brd"))), Join(Diagram("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1")));
}

// A game of as many plies as the engine keeps: xboard's "go" and a move
// that the engine would answer get a line xboard acts on at once, and no
// move past the limit is played. The knight dance returns to the start
// every four plies.
void PlayKnightDance(EngineSession& engine, int rounds) {
  for (int i = 0; i < rounds; i++)
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8"}) ASSERT_TRUE(engine.Send(move));
}

TEST(SessionXboardGameLength, GoClaimsTheDrawThatARuleGives) {
  EngineSession engine;
  ASSERT_TRUE(XboardReady(engine));
  EXPECT_EQ(Join(engine.Run("force")), "");
  PlayKnightDance(engine, MAX_GAME_PLIES / 4);
  ASSERT_TRUE(engine.Sync().matched);
  ASSERT_TRUE(engine.Send("go"));
  // The start position for the third time and the fiftieth move: the first
  // rule's result, and only that.
  const WaitResult claim = engine.WaitForLine("1/2-1/2 {Draw by repetition}", 5000);
  ASSERT_TRUE(claim.matched) << engine.TranscriptText();
  const WaitResult rest = engine.Sync();
  ASSERT_TRUE(rest.matched);
  for (const std::string& line : rest.before()) {
    EXPECT_FALSE(StartsWith(line, "move ")) << line;
    EXPECT_FALSE(StartsWith(line, "1/2-1/2")) << line;
  }
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram("startpos")));
}

TEST(SessionXboardGameLength, AMoveAtTheLimitIsAnsweredByResigning) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  // Pondering on: the predicted reply would pass the limit.
  for (const char* line : {"xboard", "new", "hard", "sd 2", "force"}) EXPECT_EQ(Join(engine.Run(line)), "") << line;
  PlayKnightDance(engine, MAX_GAME_PLIES / 4 - 1);
  std::vector<std::string> game = {"e2e4", "e7e5"};
  for (const std::string& move : game) ASSERT_TRUE(engine.Send(move));
  ASSERT_TRUE(engine.Sync().matched);
  // The engine's move makes ply 4095; the reply to it makes the last one.
  ASSERT_TRUE(engine.Send("go"));
  game.push_back(WaitMove(engine));
  ASSERT_TRUE(IsLegalIn("startpos", {"e2e4", "e7e5"}, game.back())) << game.back();
  const std::vector<std::string> replies = LegalMovesIn("startpos", game);
  ASSERT_FALSE(replies.empty());
  game.push_back(replies[0]);
  ASSERT_TRUE(engine.Send(replies[0]));
  const WaitResult answer = engine.WaitForLine("resign", 5000);
  ASSERT_TRUE(answer.matched) << engine.TranscriptText();
  for (const std::string& line : answer.before()) EXPECT_FALSE(StartsWith(line, "move ")) << line;
  EXPECT_EQ(Join(engine.Run("brd")), Join(Diagram(FenAfter("startpos", game))));
  // "go" there resigns again; a typed move is refused.
  ASSERT_TRUE(engine.Send("go"));
  EXPECT_TRUE(engine.WaitForLine("resign", 5000).matched) << engine.TranscriptText();
  EXPECT_EQ(Join(engine.Run("force")), "");
  const std::string more = LegalMovesIn("startpos", game)[0];
  EXPECT_EQ(Join(engine.Run(more)), "Illegal move (the game is too long to go on): " + more + "\n");
}

// A resign value whose negation would not exist is held to one that does:
// every score is then below its negation, so with ResignTimes 1 the engine
// resigns before its first move.
TEST(SessionXboard, LowestResignValueResignsAtOnce) {
  SessionOptions options;
  options.files.push_back({"Dravelnor.ini", "ResignValue=-2147483648\nResignTimes=1\n"});
  EngineSession engine(options);
  ASSERT_TRUE(XboardReady(engine));
  ASSERT_TRUE(engine.Send("e2e4"));
  const WaitResult result = engine.WaitForPrefix("move ");
  ASSERT_TRUE(result.matched) << engine.TranscriptText();
  EXPECT_EQ(LinesWithPrefix(result.before(), "resign"), std::vector<std::string>{"resign"});
  EXPECT_TRUE(IsLegalIn("startpos", {"e2e4"}, Split(result.match())[1])) << result.match();
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
}

// xboard ends the session as soon as any line of the engine holds one of
// these words (in any case), whatever the line means. The engine meets every
// file it cannot use here (a damaged ini file, a book that is not a book, a
// learning file that is not one, missing tables, PGN files and books) and
// is asked in each dialect for the messages that name them.
TEST(SessionXboard, NoLineHoldsAWordThatMakesTheGuiDropTheEngine) {
  SessionOptions options;
  options.files = {
      {"Dravelnor.ini",
       "Learning = maybe\nLearning = on\nLogLearningIntoFile = on\nTranspositionSizeMb = 99999\nNoSuchKey = 1\n"
       "OpeningsBook = damaged.vop\nEGTBPath = missing-folder;also-missing\nBookLearningMode = sometimes\n"},
      {"damaged.vop", "this is not a book, only text that looks like one\n"},
      {"Learn.vo1", "neither is this a learning file\n"},
  };
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine)) << engine.TranscriptText();
  for (const char* line : {"xboard", "new", "egtbstat", "bkm", "loadfen not a position", "e2e5", "pgneval", "selftest",
                           "uci", "setoption name OpeningsBook value gone.vop", "setoption name NalimovPath value gone",
                           "position fen 8/8/8/8 w - - 0 1", "position startpos moves e2e5"})
    engine.Run(line);
  ASSERT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0) << engine.StandardError();
  // The session did meet the files: a message for each of them.
  const std::string all = engine.TranscriptText();
  for (const char* expected : {"WARNING", "Invalid book format", "not a learning file", "No EGTB files found",
                               "Illegal move", "Error opening file", "gone.vop"})
    EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
  for (const std::string& line : engine.transcript()) EXPECT_EQ(XboardStartFailureWord(line), "") << line;
}

}  // namespace
