// search/driver.cpp: the game driver: the time allocation, the root search
// of each cycle, the result output in the dialect in force, the resign
// window and rule, learning after the move and the xboard pondering loop.
#include "search/driver.h"

#include <cstdio>
#include <cstdlib>

#include "board/board.h"
#include "board/makemove.h"
#include "board/movegen.h"
#include "board/notation.h"
#include "book/book.h"
#include "book/learning.h"
#include "eval/material.h"
#include "interface/input.h"
#include "interface/options.h"
#include "platform/clock.h"
#include "search/output.h"
#include "search/root.h"
#include "search/search.h"
#include "search/transposition.h"

int32_t engine_side = BLACK;
int32_t last_root_score;
int32_t last_root_side;
int32_t searches_since_new_game;
int32_t turn_start_time;

namespace {

// The engine's clock in the xboard dialect (driver.h).
struct OwnClock {
  // The base and increment of the last "level" as given.
  int32_t level_base = 0;
  int32_t level_increment = 0;
  // The control the clock runs by when the front end sends no "time".
  int32_t period_moves = DEFAULT_PERIOD_MOVES;  // 0: the whole game
  int32_t period_time = DEFAULT_PERIOD_TIME;    // centiseconds; 0: the increment a move
  int32_t increment = 0;                        // centiseconds a move
  int32_t left = DEFAULT_PERIOD_TIME;           // centiseconds
  int32_t read_this_game = 0;                   // "time" came since the game began
  int32_t fresh_reading = 0;                    // ... since the engine's last move
  int32_t read_at = 0;                          // the clock's centiseconds then
};
OwnClock own_clock;
// No move on the own clock takes longer than twice the control's average
// move less half a second, or on a control of an increment alone longer than
// the increment: nothing on the front end's side shows how long the engine
// may think, and gnome-chess gives it up after 30 seconds. A game it resumes
// has used an unknown part of the period, and time saved early must not pile
// up on the last moves. The search stops short of that by what the last
// poll, the output and the front end's reading take after its limit: it
// polls every 5000 nodes (50 ms even at 100,000 nodes a second), and moves
// were seen to arrive up to 0.13 s after the limit on a machine loaded two
// to four times over.
constexpr int32_t OWN_CLOCK_HARD_FACTOR = 2;
constexpr int32_t OWN_CLOCK_MARGIN = 50;           // centiseconds
constexpr int32_t OWN_CLOCK_LATENESS = 20;         // centiseconds
constexpr int32_t OWN_CLOCK_POLL_INTERVAL = 5000;  // nodes

// The part of a clock reading the allocation shares out, and a move's share
// of it when the rest of the game must be played on it (with the increment).
int64_t UsableClock(int64_t clock) { return 95 * clock / 100 - 1; }
int64_t SuddenDeathShare(int64_t usable, int64_t increment) { return (29 * increment + usable) / 30; }

int OwnClockHasIncrementOnly() { return own_clock.period_time == 0; }

// The clock at the control's start: a period's base, or the increment of a
// control that has nothing else.
int32_t OwnClockStart() { return OwnClockHasIncrementOnly() ? own_clock.increment : own_clock.period_time; }

// The longest move the own clock allows: the increment of a control that has
// nothing else, else twice the control's average move (a period's base over
// its moves, with the increment; for a game in one period, what the
// allocation gives a move on a full clock) less half a second.
int64_t OwnClockLongestMove() {
  if (OwnClockHasIncrementOnly()) return own_clock.increment;
  const int64_t average = own_clock.period_moves > 0
                              ? own_clock.period_time / own_clock.period_moves + own_clock.increment
                              : SuddenDeathShare(UsableClock(own_clock.period_time), own_clock.increment);
  return OWN_CLOCK_HARD_FACTOR * average - OWN_CLOCK_MARGIN;
}

int XboardDialect() { return xboard_mode && !uci_mode; }

// The front end leaves the engine to time itself: nothing else would end
// its search. The console, where a person types "?", keeps thinking.
int OwnClockRuns() {
  return XboardDialect() && !own_clock.read_this_game && fixed_move_time == 0 && max_depth >= NO_DEPTH_LIMIT;
}

// The control the clock runs by: the front end's readings are shared out by
// "level"'s moves and increment as the interpreter keeps them.
struct Control {
  int32_t period_moves, period_time, increment;
};
Control ClockControl() {
  if (own_clock.read_this_game) return {moves_to_go, own_clock.level_base, own_increment};
  return {own_clock.period_moves, own_clock.period_time, own_clock.increment};
}

// The engine's move went out: its clock is charged from the start of the
// turn (or from a reading that came during it) and gets its increment, and
// a new period its base time, as the front end's clock would. A reading
// from before the move is no longer new.
void ChargeOwnClock(int32_t move_number) {
  const Control control = ClockControl();
  const int32_t from =
      own_clock.fresh_reading && own_clock.read_at > turn_start_time ? own_clock.read_at : turn_start_time;
  const int64_t used = int64_t(ClockCentiseconds()) - from;
  int64_t left = int64_t(own_clock.left) - used + control.increment;
  if (control.period_moves > 0 && move_number % control.period_moves == 0) left += control.period_time;
  own_clock.left = int32_t(left < 0 ? 0 : left > INT32_MAX ? INT32_MAX : left);
  own_clock.fresh_reading = 0;
}

// Huge clocks ("go infinite", "time 2147483647") must not overflow the
// limits: the arithmetic runs in 64 bits and the results are clamped.
inline int32_t ClampTime(int64_t t) { return t > INT32_MAX ? INT32_MAX : t < INT32_MIN ? INT32_MIN : int32_t(t); }
inline int64_t Min(int64_t a, int64_t b) { return a < b ? a : b; }
inline int64_t Max(int64_t a, int64_t b) { return a > b ? a : b; }

void ShiftResignWindow(uint64_t key, int32_t score, int32_t from_book) {
  for (int i = 0; i < 9; i++) {
    resign_keys[i] = resign_keys[i + 1];
    resign_scores[i] = resign_scores[i + 1];
    resign_book_flags[i] = resign_book_flags[i + 1];
  }
  resign_keys[9] = key;
  resign_scores[9] = score;
  resign_book_flags[9] = from_book;
}

// The engine's last moves, newest first, each scored below -resign_value and
// each still the position of this game after that move.
int ShouldResign() {
  int count = 0;
  for (int j = 0; j < 10; j++) {
    const int slot = 9 - j;
    uint64_t key;
    if (j == 0) {
      key = thread_board.Key;
    } else {
      const int index = game_ply - 2 * j;
      if (index < 0) break;
      key = game_history[index].Key;
    }
    if (!(resign_scores[slot] < -resign_value && resign_keys[slot] == key)) break;
    if (++count >= resign_times) return 1;
  }
  return count >= resign_times;
}

// The predicted move only when the opponent can really play it here.
int IsInTypedMoveList(Move move) {
  for (int i = TYPED_MOVE_LIST_START; i < root_move_end; i++)
    if (move_list[i].move == move) return 1;
  return 0;
}

// Nodes between input polls, and so between readings of the clock, for the
// planned time of a move.
int32_t PollIntervalFor(int32_t target) { return target >= 301 ? 50000 : target < 101 ? 5000 : 20000; }

// A fixed time per move is a limit the front end enforces on the move's
// arrival, so the search stops early enough for the move to be printed and
// read within it. The clock is read only at the polls, and the search stops
// at the first reading past its limit, so a fixed time polls often: every
// 1000 nodes is 10 ms even at 100,000 nodes a second (the sanitizer build or
// an emulator on a loaded machine; a reading of the clock costs far less
// than the nodes between). The limit leaves room for that interval at that
// speed and 50 ms more for the clock's centisecond steps, the output and the
// front end's reading on a busy machine. A time too short for that keeps
// half of it.
constexpr int32_t FIXED_TIME_POLL_INTERVAL = 1000;  // nodes
constexpr int32_t FIXED_TIME_OVERHEAD = 5;          // centiseconds
constexpr int32_t SLOWEST_NODES_PER_CS = 1000;      // 100,000 nodes a second

int32_t FixedTimeLimit(int32_t fixed) {
  const int32_t poll_time = (FIXED_TIME_POLL_INTERVAL + SLOWEST_NODES_PER_CS - 1) / SLOWEST_NODES_PER_CS;
  const int32_t limit = fixed - FIXED_TIME_OVERHEAD - poll_time;
  return limit >= fixed / 2 ? limit : Max(fixed / 2, 1);
}

// The node limit is checked where the input is polled: under a limit the
// checks come often enough that the search stops close to it.
int32_t NodeLimitedPollInterval(int32_t interval) {
  if (node_limit <= 0) return interval;
  const int32_t step = node_limit / 16 > 100 ? node_limit / 16 : 100;
  return step < interval ? step : interval;
}

// A UCI ponder search's result, held until "ponderhit" makes it the
// engine's move: what playing it needs besides the move, kept apart from the
// search globals that commands in between may change.
struct HeldResult {
  int32_t score;
  int32_t depth;  // iteration_depth
  int32_t from_book;
  uint32_t board_changes;  // the count when the search ended
};
HeldResult held_result;

// The chosen move played as the engine's own: the book learns from a
// decided score, the move is made and enters the resign window, the answer
// is printed in the dialect in force, and the position learning follows.
void PlaySearchedMove(Move best, int32_t s) {
  char text[8], reply_text[8];
  // A mate search that proved no mate has no score to learn from or to
  // judge resigning by: the window keeps the one before. A single legal
  // move has the score of its short search.
  const int known = RootScoreIsValue(s);
  if (!book_move_played && known && BookLearningDue() && std::abs(s) > book_learning_bound)
    LearnBookFromGame(s >= 0 ? 1 : 0);
  const int32_t previous_score = resign_scores[9];
  const int charge_own_clock = XboardDialect();
  const int32_t move_number = game_ply / 2 + 1;
  // In UCI the front end's position comes back at its next search.
  if (uci_mode) LendBoardForAnswer(best);
  MakeMove(best, 1);
  ShiftResignWindow(thread_board.Key, known ? s : previous_score, book_move_played);
  if (uci_mode) {
    pending_best_move = best;
    std::printf("bestmove %s", MoveToText(text, best));
    if (ponder_move != 0 && IsLegalMove(ponder_move)) std::printf(" ponder %s", MoveToText(reply_text, ponder_move));
    std::printf("\n");
  } else {
    if (ShouldResign()) std::printf("resign\n");
    std::printf("move %s\n", MoveToText(text, best));
  }
  // The move goes out now: the learning after it reads and writes a file.
  std::fflush(stdout);
  if (charge_own_clock) ChargeOwnClock(move_number);
  if (use_learning) LearnAfterSearch();
}

void PrintNoMove() {
  pending_best_move = 0;
  std::printf("bestmove 0000\n");
  std::fflush(stdout);
}

// The game has as many plies as the engine keeps: it cannot play on, and
// says so in a line the front end acts on at once. UCI has the null move
// for it. In the xboard dialect a game that a rule ends (a long game is
// often drawn by the fifty-move rule) is claimed as such; any other is
// resigned, since a draw claim that no rule gives is a false claim, which
// xboard by default punishes with the loss of the game.
void AnswerGameTooLong() {
  if (uci_mode) {
    // As for a game that is over: "go infinite" and "go ponder" answer
    // only when "stop" or "ponderhit" comes.
    WaitForInput();
    PrintNoMove();
  } else if (!AnnounceGameEnd()) {
    std::printf("resign\n");
    std::fflush(stdout);
  }
}

}  // namespace

void ResetResignWindow() {
  for (int i = 0; i < 10; i++) {
    resign_keys[i] = 0;
    resign_scores[i] = 100;
    resign_book_flags[i] = 1;
  }
  resign_scores[9] = 0;
  resign_book_flags[9] = 0;
}

void SetOwnTimeControl(int32_t moves, int32_t base, int32_t increment) {
  own_clock.level_base = base;
  own_clock.level_increment = increment;
  if (base > 0 || increment > 0) {
    own_clock.period_moves = base > 0 ? moves : 0;
    own_clock.period_time = base;
    own_clock.increment = increment;
  } else {
    own_clock.period_moves = DEFAULT_PERIOD_MOVES;
    own_clock.period_time = DEFAULT_PERIOD_TIME;
    own_clock.increment = 0;
  }
  // A clock the front end has read out this game stays as read.
  if (!own_clock.read_this_game) own_clock.left = OwnClockStart();
}

void ResetOwnClock() {
  own_clock.left = OwnClockStart();
  own_clock.read_this_game = own_clock.fresh_reading = 0;
}

void ForgetClockReadings() {
  time_left = -1;
  own_increment = own_clock.level_increment;
  ResetOwnClock();
}

void NoteClockReading() {
  own_clock.left = time_left;
  own_clock.read_this_game = own_clock.fresh_reading = 1;
  own_clock.read_at = ClockCentiseconds();
}

int32_t MoveClock() {
  if (!XboardDialect()) return time_left;
  if (own_clock.read_this_game || OwnClockRuns()) return own_clock.left;
  return -1;
}

int MoveIsUntimed() { return MoveClock() == -1 && fixed_move_time == 0; }

namespace {

// What a move's time is planned for, kept from the start of its search: a
// ponder hit plans again while the board is deep inside the search.
struct PlannedMove {
  int32_t material_index;
  int32_t move_number;
};
PlannedMove planned_move;

void PlanMoveTime() {
  if (MoveIsUntimed()) {
    target_time = hard_time_limit = 9999999;
    poll_interval = NodeLimitedPollInterval(50000);
    return;
  }
  if (fixed_move_time != 0) {
    // Honoured with or without a clock.
    target_time = hard_time_limit = FixedTimeLimit(fixed_move_time);
    poll_interval = NodeLimitedPollInterval(FIXED_TIME_POLL_INTERVAL);
    return;
  }
  const int own = OwnClockRuns();
  const Control control = XboardDialect() ? ClockControl() : Control{moves_to_go, 0, own_increment};
  const int32_t period_moves = control.period_moves;
  const int64_t r = UsableClock(MoveClock());
  const int64_t m = planned_move.move_number;
  const int64_t inc = control.increment;
  int64_t t, h;
  if (period_moves != 0) {
    int64_t k;
    if (uci_mode) {
      k = Min(period_moves, 30);
    } else {
      // xboard: the period length; count to the end of the period the game
      // is in.
      int64_t n = period_moves;
      if (n < m) n = n * ((m - 1) / n + 1);
      k = Min(n - m + 1, 30);
    }
    if (k < 1) k = 1;
    t = (r - inc + inc * k) / k;
    h = 7 * t;
  } else {
    t = SuddenDeathShare(r, inc);
    if (planned_move.material_index != NO_MATERIAL_INDEX) {
      const int64_t half = t >> 1;
      t = half + ((material_table[planned_move.material_index].time_factor * half) >> 8);
    }
    h = Min(7 * t, r >> 1);
  }
  if (searches_since_new_game < 2) t += t / 5;
  t = Max(t, 5);
  hard_time_limit = ClampTime(Min(Min(r >> 1, 7 * t), h));
  target_time = ClampTime(Max(3 * t / 4, 1));
  // On its own clock the engine also stays within twice its planned time.
  if (own) {
    const int64_t longest = Max(OwnClockLongestMove() - OWN_CLOCK_LATENESS, 1);
    hard_time_limit = ClampTime(Min(Min(hard_time_limit, int64_t(OWN_CLOCK_HARD_FACTOR) * target_time), longest));
  }
  const int32_t interval = PollIntervalFor(target_time);
  poll_interval = NodeLimitedPollInterval(own ? int32_t(Min(interval, OWN_CLOCK_POLL_INTERVAL)) : interval);
}

}  // namespace

void AllocateTime() {
  planned_move = {int32_t(thread_board.MaterialIndex), game_ply / 2 + 1};
  PlanMoveTime();
}

void BeginTurnAtPonderHit() {
  turn_start_time = ClockCentiseconds();
  PlanMoveTime();
  // The planned time counts from the ponder search's start, so what it
  // searched on the opponent's time is saved on the engine's; the limit that
  // the clock sets counts from the hit, where the engine's clock starts.
  hard_time_limit = ClampTime(int64_t(hard_time_limit) + (turn_start_time - search_start_time));
}

int HeldPonderMoveFits(Move move) {
  return move && held_result.board_changes == board_changes && IsLegalMove(move) && GameHasRoomForMove();
}

void PlayHeldPonderMove(Move move) {
  // Learning reads these as the search left them.
  root_scores[0] = held_result.score;
  iteration_depth = held_result.depth;
  book_move_played = held_result.from_book;
  PlaySearchedMove(move, held_result.score);
}

namespace {

// Think's cycles: the engine's search and move, and the ponder searches
// after it.
void PlayAndPonder() {
  char text[8];
  ponder_move = 0;
  ponder_move_search = 0;
  for (;;) {
    engine_side = int32_t(thread_board.SideToMove);
    // "force" typed during this search means: no move and no pondering.
    const int32_t forced_before = force_mode;
    search_start_time = ClockCentiseconds();
    if (!pondering_now) turn_start_time = search_start_time;
    stop_search = ponder_reply = new_game_pending = 0;

    // A game this long would overrun the history the search builds on. A
    // predicted move past the limit leaves nothing to ponder on: the engine
    // has made its move.
    if (!GameHasRoomForMove()) {
      if (pondering_now) {
        UnmakeMove();
        pondering_now = 0;
        return;
      }
      if (!silent_search) AnswerGameTooLong();
      break;
    }

    AllocateTime();
    const int depth = MoveIsUntimed() ? max_depth : 999;
    if (SearchRoot(depth, 1)) {
      if (pondering_now) {
        // The predicted move ends the game: take it back and let the
        // opponent's real move arrive at the top level.
        UnmakeMove();
        pondering_now = 0;
        return;
      }
      pondering_now = 0;
      // One "bestmove" per "go", even with nothing to play; a ponder or
      // infinite search still waits for its "stop" or "ponderhit". A "new"
      // read in that wait still starts the new game at the end.
      if (uci_mode && !silent_search) {
        WaitForInput();
        PrintNoMove();
      }
      break;
    }
    if (uci_mode && !silent_search && SearchIsInfinite()) WaitForInput();

    const int32_t s = root_scores[0];

    if (pondering_now) {
      // No ponder hit turned this search into the engine's own.
      pondering_now = 0;
      UnmakeMove();
      if (!ponder_done || ponder_reply == 0) break;
      NoteBoardChange();
      MakeMove(ponder_reply, 1);
      if (force_mode) break;
      continue;
    }

    // xboard's "force" during the engine's own search: the front end plays
    // both sides from now on, so the engine keeps its move until "go".
    if (!uci_mode && force_mode && !forced_before) break;

    // The next search centres its window and judges its time by this score.
    if (RootScoreIsValue(s)) {
      last_root_score = s;
      last_root_side = root_side;
    }
    const Move best = move_list[0].move;

    if (silent_search) {
      if (!new_game_pending && !go_ponder) MakeMove(best, 1);
      break;
    }

    if (!book_move_played) {
      if (!uci_mode) {
        PrintFinalThinkingLine();
      } else if (multi_pv < 2) {
        PrintUciInfo(1, 3, 1);
      } else {
        PrintFinalUciMultiPvInfo();
      }
      std::fflush(stdout);
    }

    if (new_game_pending) {
      // A UCI "go" ends with its one "bestmove" whatever line stopped it; a
      // held ponder result goes with it, so that no later "stop" repeats it.
      if (uci_mode) {
        go_ponder = 0;
        pending_best_move = 0;
        std::printf("bestmove %s\n", MoveToText(text, best));
        std::fflush(stdout);
      }
      break;
    }

    // Outside UCI "go ponder" has no meaning: the move is played as usual.
    if (uci_mode && go_ponder) {
      // Held for "ponderhit", which plays it as this search would have.
      pending_best_move = best;
      held_result = {s, iteration_depth, book_move_played, board_changes};
      break;
    }
    PlaySearchedMove(best, s);
    AnswerHeldPings();
    if (silent_search || !ponder_on) break;

    // Pondering: the opponent's legal moves first, against which the input
    // poll checks a move typed during the ponder search.
    GenerateLegalMoves(TYPED_MOVE_LIST_START);
    root_move_end = move_list_end;
    move_list_end = 0;
    predicted_move = GetHashMove();
    if (predicted_move && !IsInTypedMoveList(predicted_move)) predicted_move = 0;
    pondering_now = 1;
    ponder_done = 0;

    if (!predicted_move) {
      // A short search finds a move to ponder on.
      const int32_t saved_post = post_thinking;
      ponder_move_search = 1;
      post_thinking = 0;
      const int over = SearchRoot(999, 1);
      post_thinking = saved_post;
      if (over || new_game_pending) break;
      if (ponder_move_search == 1 || ponder_done) {
        // Ended by the opponent's move or a command, not by its own time.
        ponder_move_search = 0;
        if (!ponder_done || ponder_reply == 0) break;
        pondering_now = 0;
        NoteBoardChange();
        MakeMove(ponder_reply, 1);
        if (force_mode) return;
        continue;
      }
      predicted_move = move_list[0].move;
      if (!predicted_move || !IsInTypedMoveList(predicted_move)) break;
    }

    std::printf("Hint: %s\n", MoveToText(text, predicted_move));
    std::fflush(stdout);
    MakeMove(predicted_move, 1);
  }
  pondering_now = 0;
  if (new_game_pending) {
    NewGame();
    ForgetClockReadings();
  }
}

}  // namespace

void Think() {
  PlayAndPonder();
  // Whatever ended the engine's turn (its move, a result, "force", "new"),
  // it is over: pings read during it are answered now.
  AnswerHeldPings();
}
