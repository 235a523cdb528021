// interface/options.h: option and search-control globals, set by start-up,
// the ini file and the commands; read by the board, search, book and
// tablebases. ResetGameSettings says what a new game, a change of dialect
// and the start of an analysis reset of them (and of the driver's engine
// side and own clock), and what they keep.
#pragma once

#include <cstdint>

#include "board/board.h"

extern int32_t max_depth;  // iteration limit without a clock
// max_depth when nothing limits the depth ("sd" or "go depth" set less).
constexpr int32_t NO_DEPTH_LIMIT = 998;
extern int32_t fixed_move_time;      // centiseconds per move, 0 = none
extern int32_t mate_goal;            // moves of "go mate", 0 = none
extern int32_t force_mode;           // typed moves are only played
extern int32_t uci_mode;             // 1 after "uci", 0 after "xboard"
extern int32_t xboard_mode;          // 1 after "xboard", 0 after "uci"
extern int32_t fritz_mode;           // set by "fritz", never cleared
extern int32_t aggressivity_half;    // half the "Aggressivity" percent: weight of the opponent's king shelter
extern int32_t cowardice_half;       // half the "Cowardice" percent: weight of the own king shelter
extern uint32_t tt_entries;          // transposition-table entries
extern uint32_t pawn_hash_entries;   // pawn-hash records; 0 = no pawn hash
extern uint32_t eval_cache_entries;  // evaluation-cache records
extern int32_t time_left;            // own clock in centiseconds; -1 no clock; INFINITE_CLOCK infinite
// The clock of a search that only "stop" ends.
constexpr int32_t INFINITE_CLOCK = 999999999;
extern int32_t own_increment;  // centiseconds per move
extern int32_t moves_to_go;    // 0 = none
extern int32_t node_limit;     // 0 = none
extern int32_t search_moves_count;
extern Move search_moves[256];
extern int32_t go_ponder;  // UCI "go ponder" until "ponderhit" or "stop"
extern int32_t ponder_on;  // pondering allowed now
extern int32_t pondering_allowed;
extern int32_t post_thinking;
extern int32_t multi_pv;
extern int32_t own_book;
extern int32_t silent_search;
extern int32_t use_learning;
extern int32_t use_learning_data;
extern int32_t use_book_learning;
extern int32_t book_learning_bound;
extern int32_t resign_value;
extern int32_t resign_times;
extern int32_t aggressivity;        // "Aggressivity" percent, 0 to 300
extern int32_t cowardice;           // "Cowardice" percent, 0 to 300
extern int32_t tb_cache_size;       // bytes of the tablebase block cache
extern int32_t book_learning_mode;  // 0 kill, 1 discover
extern int32_t use_book_weights;
extern int32_t variety_of_play;         // percent, 0 to 100
extern int32_t log_learning_into_file;  // write learn.log lines
extern int32_t use_egtb;
constexpr int TB_PATH_SIZE = 1024;
extern char tb_path[TB_PATH_SIZE];  // tablebase directory list

// What one game or dialect leaves to the next, in one place: a setting added
// later is reset here too, or kept on purpose and named below.
//
// Every occasion resets what a "go" asked of its own search: "searchmoves",
// "mate" and "nodes"; all but a new game also "ponder", dropping a held "go
// ponder" result (the callers that may hold one give it first, as "stop"
// does; a new game keeps it for its "ponderhit" or "stop", as "position"
// does: every "go" gets its one answer), and,
// outside UCI, the MultiPV count: xboard and the console have no such
// option and show one line, and a UCI session after them starts from the
// default that "uci" announces.
//  - RESET_GO_REQUESTS: only that. The start of an analysis, and
//    "ucinewgame" outside UCI, which sets up no new game there.
//  - RESET_NEW_GAME: a new game ("new", "ucinewgame" in UCI, the board's
//    NewGame wherever it runs). Also "sd" and "st", which xboard's "new"
//    takes back by its protocol (front ends send them again after it);
//    force mode off, the engine plays Black; the own clock starts full.
//    The front end's clock readings and a UCI increment are forgotten by
//    "new" and "ucinewgame" themselves (ForgetClockReadings, search/
//    driver.h), not by every new game on the board: "demo" and "position
//    startpos" set one up, and "demo" plays by a "time" typed before it.
//  - RESET_DIALECT: "xboard" and "uci", a new front end. Also "sd", "st"
//    and "level" (the moves of a period and the own clock's time control),
//    the clock readings and a UCI increment. The game, force mode and the
//    side the engine plays stay.
// Kept on every occasion, as the user set them last: Hash and PawnHash, the
// book, learning and tablebase options, Aggressivity and Defensivity,
// pondering ("easy", "hard") and the thinking output ("post", "nopost"),
// MultiPV inside UCI ("ucinewgame", a repeated "uci" and "new" typed in UCI
// keep it), and "level" across xboard's new games.
enum SettingsReset { RESET_GO_REQUESTS, RESET_NEW_GAME, RESET_DIALECT };
void ResetGameSettings(SettingsReset occasion);
