/*
 * Defines the option and search-control globals with their start-up defaults, which the ini file
 * and commands may then overwrite; ResetGameSettings clears the part each occasion resets, calling
 * into the search driver for the engine side and its own clock.
 */
#include "interface/options.h"

#include "search/driver.h"

int32_t max_depth;
int32_t fixed_move_time;
int32_t mate_goal;
int32_t force_mode;
int32_t uci_mode;
int32_t xboard_mode;
int32_t fritz_mode;
int32_t aggressivity_half = 50;
int32_t cowardice_half = 50;
uint32_t tt_entries = 524288;
uint32_t pawn_hash_entries = 262144;
uint32_t eval_cache_entries = 524288;
int32_t time_left = -1;
int32_t own_increment;
int32_t moves_to_go;
int32_t node_limit;
int32_t search_moves_count;
Move search_moves[256];
int32_t go_ponder;
int32_t ponder_on = 1;
int32_t pondering_allowed = 1;
int32_t post_thinking = 1;
int32_t multi_pv = 1;
int32_t own_book = 1;
int32_t silent_search;
int32_t use_learning;
int32_t use_learning_data;
int32_t use_book_learning = 1;
int32_t book_learning_bound = 400;
int32_t resign_value = 800;
int32_t resign_times = 3;
int32_t aggressivity = 100;
int32_t cowardice = 100;
int32_t tb_cache_size = 1048576;
int32_t book_learning_mode;
int32_t use_book_weights = 1;
int32_t variety_of_play = 10;
int32_t log_learning_into_file;
int32_t use_egtb = 1;
char tb_path[TB_PATH_SIZE] = "c:\\tablebases\\";

void ResetGameSettings(SettingsReset occasion) {
  search_moves_count = 0;
  mate_goal = 0;
  node_limit = 0;
  if (occasion != RESET_NEW_GAME) go_ponder = 0;
  if (!uci_mode) multi_pv = 1;
  // RESET_GO_REQUESTS stops here, so the depth limit, fixed move time, force mode and clocks
  // survive the start of an analysis.
  if (occasion == RESET_GO_REQUESTS) return;
  max_depth = NO_DEPTH_LIMIT;
  fixed_move_time = 0;
  // A new game puts the engine on Black and refills its clock; a dialect change instead drops the
  // period's moves, the time control and the clock readings, keeping the side and force mode.
  if (occasion == RESET_NEW_GAME) {
    engine_side = BLACK;
    force_mode = 0;
    ResetOwnClock();
  } else {
    moves_to_go = 0;
    SetOwnTimeControl(0, 0, 0);
    ForgetClockReadings();
  }
}
