// search/driver.h: the game driver's state that the board's set-up resets,
// and the clock the engine keeps for itself in the xboard dialect when the
// front end sends none. Written by the driver; the clock's time control and
// readings come from the interpreter's "level", "time" and "new".
#pragma once

#include <cstdint>

extern int32_t engine_side;              // the side the engine plays
extern int32_t last_root_score;          // root score of the last search
extern int32_t last_root_side;           // side to move at its root
extern int32_t searches_since_new_game;  // since the last book move or new game

// An xboard front end that sends no clock (no "time" since the game began),
// no move time and no depth still waits for a move: the engine then times
// its moves by a clock of its own, run as the front end would run it, from
// the last "level" that gives a base time, else from xboard's own default,
// 40 moves in 5 minutes. "time", "st" or "sd" set it aside.
constexpr int32_t DEFAULT_PERIOD_MOVES = 40;
constexpr int32_t DEFAULT_PERIOD_TIME = 30000;  // centiseconds
// "level": moves a period (0: the whole game), the base time of a period and
// the increment a move, in centiseconds. A base of 0 leaves the default
// control. The own clock starts full.
void SetOwnTimeControl(int32_t moves, int32_t base, int32_t increment);
// A new game: the own clock starts full, and no reading has come.
void ResetOwnClock();
// "time": the front end keeps the clock for the rest of the game.
void NoteClockReading();
// The centiseconds of the clock when the engine's turn began: the start of
// its own search, or the ponder hit that made the ponder search its own. The
// own clock is charged from there.
extern int32_t turn_start_time;
