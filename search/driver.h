// search/driver.h: the game driver's state that the board's set-up resets,
// and the clock the engine keeps in the xboard dialect. Written by the
// driver; the clock's time control and readings come from the interpreter's
// "level", "time", "new" and the dialect switches, the ponder hit from the
// input poll.
#pragma once

#include <cstdint>

extern int32_t engine_side;              // the side the engine plays
extern int32_t last_root_score;          // root score of the last search
extern int32_t last_root_side;           // side to move at its root
extern int32_t searches_since_new_game;  // since the last book move or new game

// The engine's clock in the xboard dialect, run as the front end runs its own:
// the control is the last "level" (moves a period, the base time of a period,
// the increment a move; a base of 0 with an increment is a clock of that
// increment a move), else xboard's own default, 40 moves in 5 minutes. A "time"
// reading sets the clock; when none came since the engine's last move, the
// clock is the last reading run on: charged with the time the engine used
// since, credited with the increments and each new period's base. A front end
// that sends no "time" this game ("new"), no move time and no depth still waits
// for a move: the clock then runs from the control's start, and no move takes
// longer than the longest the control allows (OwnClockLongestMove in
// driver.cpp). "st" and "sd" set it aside.
constexpr int32_t DEFAULT_PERIOD_MOVES = 40;
constexpr int32_t DEFAULT_PERIOD_TIME = 30000;  // centiseconds
// "level": moves a period (0: the whole game), the base time of a period and
// the increment a move, in centiseconds. The clock starts full, unless a
// reading came this game.
void SetOwnTimeControl(int32_t moves, int32_t base, int32_t increment);
// A new game (the board's set-up): the own clock starts full from the
// control, and no reading has come.
void ResetOwnClock();
// "new", "xboard", "uci" and "ucinewgame": no clock reading, UCI clock or
// UCI increment of an earlier game or dialect is left (time_left,
// own_increment), and the own clock starts full; "level" keeps its control
// and its increment.
void ForgetClockReadings();
// "time": time_left holds the reading, which sets the engine's clock.
void NoteClockReading();
// The opponent played the predicted move: the ponder search becomes the
// engine's own, its turn begins now, and its time is planned again on the
// latest reading: the planned time counts from the ponder search's start
// (pondering saves time), the hard limit from the hit.
void BeginTurnAtPonderHit();
// The centiseconds of the clock when the engine's turn began: the start of
// its own search, or the ponder hit that made the ponder search its own. The
// clock is charged from there.
extern int32_t turn_start_time;
