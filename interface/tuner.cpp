/*
 * A random-step tuner for a fixed list of evaluation parameters. The list is built once, before
 * main, as names paired with pointers into evaluation_parameters. RunTuning takes a baseline
 * score, then has TuneParameter step each parameter in turn, scoring every try through
 * parameter_scorer, which by default rebuilds the derived tables, clears the search tables and
 * counts hits over a PGN scan. Successes are appended to the tune log, and a no-score result stops
 * the whole run.
 */
#include "interface/tuner.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "eval/params.h"
#include "eval/pawns.h"
#include "eval/pst.h"
#include "interface/input.h"
#include "interface/messages.h"
#include "interface/pgn.h"
#include "platform/files.h"
#include "platform/random.h"
#include "search/tables.h"

namespace {

// A tune.log line: a parameter's name, its value and the score.
constexpr size_t TUNE_LOG_LINE_SIZE = 128;

// A run of consecutive evaluation parameters: entry i of the run is evaluation_parameters[base +
// i].
struct TunedRun {
  const char* name;
  int base;  // EvaluationParameterIndex of entry 0
};
constexpr TunedRun KNIGHT_OPENING[4] = {{"knight_opening_ah", KNIGHT_OPENING_AH},
                                        {"knight_opening_bg", KNIGHT_OPENING_BG},
                                        {"knight_opening_cf", KNIGHT_OPENING_CF},
                                        {"knight_opening_de", KNIGHT_OPENING_DE}};
constexpr TunedRun KNIGHT_ENDGAME[4] = {{"knight_endgame_ah", KNIGHT_ENDGAME_AH},
                                        {"knight_endgame_bg", KNIGHT_ENDGAME_BG},
                                        {"knight_endgame_cf", KNIGHT_ENDGAME_CF},
                                        {"knight_endgame_de", KNIGHT_ENDGAME_DE}};
constexpr TunedRun KING_OPENING[4] = {{"king_opening_ah", KING_OPENING_AH},
                                      {"king_opening_bg", KING_OPENING_BG},
                                      {"king_opening_cf", KING_OPENING_CF},
                                      {"king_opening_de", KING_OPENING_DE}};
constexpr TunedRun KING_ENDGAME[4] = {{"king_endgame_ah", KING_ENDGAME_AH},
                                      {"king_endgame_bg", KING_ENDGAME_BG},
                                      {"king_endgame_cf", KING_ENDGAME_CF},
                                      {"king_endgame_de", KING_ENDGAME_DE}};
constexpr TunedRun CHAINED_PAWN[4] = {{"chained_pawn_ah", CHAINED_PAWN_AH},
                                      {"chained_pawn_bg", CHAINED_PAWN_BG},
                                      {"chained_pawn_cf", CHAINED_PAWN_CF},
                                      {"chained_pawn_de", CHAINED_PAWN_DE}};
constexpr TunedRun SUPPORTED_PASSED_RUN = {"supported_passed", SUPPORTED_PASSED};
constexpr TunedRun SUPPORTED_OPPONENT_RUN = {"supported_opponent_pieces_coeff", SUPPORTED_OPPONENT_PIECES_COEFF};
constexpr TunedRun SUPPORTED_KING_HOR_RUN = {"supported_king_hor_coeff", SUPPORTED_KING_HOR_COEFF};
constexpr TunedRun SUPPORTED_KING_DIST_RUN = {"supported_king_dist_diff_coeff", SUPPORTED_KING_DIST_DIFF_COEFF};

using TunedList = std::array<TunedParameter, TUNED_PARAMETER_COUNT>;

// The order here is the tuning order. The first knight-opening run gives only entries 6 and 7, and
// the chained-pawn runs go index first (index 1 of all four runs, then index 0, and so on). The
// entries add up to 2+24+96+20+4+9+4+6 = 165; any other total aborts, so changing the list means
// changing TUNED_PARAMETER_COUNT as well.
TunedList BuildTunedList() {
  TunedList list{};
  int n = 0;
  auto add = [&](const TunedRun& run, int index) {
    // Gives names like "chained_pawn_bg[4]"; snprintf cuts a name longer than 39 characters.
    std::snprintf(list[n].name, sizeof list[n].name, "%s[%d]", run.name, index);
    list[n].value = &evaluation_parameters[run.base + index];
    n++;
  };
  add(KNIGHT_OPENING[0], 6);
  add(KNIGHT_OPENING[0], 7);
  for (int r = 1; r < 4; r++)
    for (int i = 0; i < 8; i++) add(KNIGHT_OPENING[r], i);
  for (const TunedRun* runs : {KNIGHT_ENDGAME, KING_OPENING, KING_ENDGAME})
    for (int r = 0; r < 4; r++)
      for (int i = 0; i < 8; i++) add(runs[r], i);
  for (int i : {1, 0, 4, 3, 2})
    for (const TunedRun& run : CHAINED_PAWN) add(run, i);
  for (int i : {6, 5, 4, 3}) add(SUPPORTED_PASSED_RUN, i);
  for (int i : {0, 3, 5, 6, 8, 9, 10, 11, 12}) add(SUPPORTED_OPPONENT_RUN, i);
  for (int i = 0; i <= 3; i++) add(SUPPORTED_KING_HOR_RUN, i);
  for (int i = 4; i <= 9; i++) add(SUPPORTED_KING_DIST_RUN, i);
  if (n != TUNED_PARAMETER_COUNT) std::abort();
  return list;
}

// tuned_parameters, defined further down in this file, points into this array, which is
// initialized before it.
const TunedList tuned_list = BuildTunedList();

// The tables the evaluation reads instead of the parameters themselves.
void RebuildDerivedTables() {
  BuildPieceSquareTables();
  BuildChainedPawnTable();
}

// Static, so false at start and set at most once per process.
bool log_failure_reported;

// A success the log cannot take is reported once: the tuned values are
// only in memory, and the log is what tells them.
void LogSuccess(const char* name, int32_t value, int32_t score) {
  char line[TUNE_LOG_LINE_SIZE];
  const int length = std::snprintf(line, sizeof line, "%s = %d (%d)\n", name, value, score);
  // A length that reached the buffer's size means the text was cut; it counts as a failed write
  // rather than logging a truncated line.
  const bool ok = length > 0 && length < int(sizeof line) && AppendToFileWhole(TUNE_LOG_FILE, line, size_t(length));
  if (!ok && !log_failure_reported) {
    PrintMessage("Error writing \"%s\"!%s\n", TUNE_LOG_FILE, RefusedLinkNote().c_str());
    log_failure_reported = true;
  }
}

}  // namespace

const TunedParameter* const tuned_parameters = tuned_list.data();
ParameterScorer parameter_scorer = ScoreParameterSet;

int32_t ScoreParameterSet(const char* file_name) {
  // The scan must see the current values, so the derived tables come first, and cleared search
  // tables keep one try's stored results out of the next.
  RebuildDerivedTables();
  tuning_hits = 0;
  ClearSearchTables();
  if (!ScanPgnFile(file_name)) return UNREADABLE_TRAINING_FILE;
  // Every set would score 0 and every try pass as a success.
  if (tuning_positions == 0) {
    PrintMessage("No position to score in %s: no game with a result reaches ply %d...\n", file_name,
                 HIT_TEST_FIRST_PLY);
    return NOTHING_TO_SCORE;
  }
  return tuning_hits;
}

int32_t TuneParameter(int32_t* parameter, const char* name, int32_t best) {
  const int64_t magnitude = std::llabs(int64_t(*parameter));
  // For a parameter of 20, magnitude / 4 + 1 is 6, so the step is 1 to 6; a parameter of 0 always
  // steps by 1. The tries number 3 to 5.
  int32_t step = int32_t(Random15() % (magnitude / 4 + 1)) + 1;
  int tries = Random15() % 3 + 3;
  std::printf("Tuning %s [%d], best score = %d\n", name, *parameter, best);
  std::fflush(stdout);
  int32_t keep = *parameter;
  int32_t previous = best;
  bool may_reverse = true;
  while (tries > 0 && step != 0) {
    *parameter += step;
    std::printf("Trying %s = %d\n", name, *parameter);
    std::fflush(stdout);
    const int32_t score = parameter_scorer(TRAINING_FILE);
    // Without the file, or a position in it, no try means anything: the
    // run ends.
    if (IsNoScore(score)) {
      best = score;
      break;
    }
    // Ties are accepted as well, so an equal score also moves the kept value.
    if (score >= best) {
      LogSuccess(name, *parameter, score);
      std::printf("Success, score = %d\n", score);
      best = score;
      keep = *parameter;
    } else {
      // No better than the try before: back, and the other way.
      if (previous >= score) {
        // The first setback undoes the step and turns around at the same size; each later one
        // undoes and turns at half size, so a step of 4 goes to -4 and then to 2. A setback with a
        // step of size 1 ends the tries.
        if (may_reverse) {
          *parameter -= step;
          step = -step;
          may_reverse = false;
        } else if (std::abs(step) < 2) {
          break;
        } else {
          *parameter -= step;
          step = -step / 2;
        }
      }
      std::printf("Fail, score = %d\n", score);
    }
    std::fflush(stdout);
    tries--;
    // Updated after successes too, so each try is compared with the one just before it.
    previous = score;
  }
  *parameter = keep;
  // The tables must follow the value kept, not the last one tried.
  RebuildDerivedTables();
  return best;
}

void RunTuning() {
  // A file that cannot be read, or holds nothing to score, is reported
  // once by the scorer, and no try is made.
  BeginToolRun();
  // The baseline that every try must reach; a no-score result here means the loops below never
  // run.
  int32_t best = parameter_scorer(TRAINING_FILE);
  for (int pass = 0; pass < TUNING_PASSES && !IsNoScore(best); pass++)
    for (int i = 0; i < TUNED_PARAMETER_COUNT && !IsNoScore(best); i++)
      best = TuneParameter(tuned_parameters[i].value, tuned_parameters[i].name, best);
  EndToolRun();
}
