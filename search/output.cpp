/*
 * Prints the search reports: UCI "info" lines (one line, MultiPV lines or bare statistics) and the
 * xboard thinking line, each with node, time and hash counters and a principal variation walked
 * out of transposition table entries. Early in a search, prints that are not forced are held back:
 * the function sets root_line_held, and PrintHeldRootLine later prints the line in the dialect in
 * force. Walking the variation makes and unmakes moves on the board, then restores the position it
 * started from, and records the reply to the root move as ponder_move.
 */
#include "search/output.h"

#include <cinttypes>
#include <cstdio>

#include "board/makemove.h"
#include "board/notation.h"
#include "interface/options.h"
#include "platform/clock.h"
#include "search/search.h"
#include "search/transposition.h"

// Node count at the last UCI info line. Lines that are not forced wait until 30001 more nodes have
// passed.
uint64_t last_info_nodes;
int32_t root_line_held;

namespace {

int32_t ElapsedCentiseconds() { return ClockCentiseconds() - search_start_time; }

// nodes * 100 stays within 64 bits for centuries of search.
uint64_t NodesPerSecond(int32_t elapsed) {
  // With no elapsed time, 0 is reported instead of dividing by zero.
  if (elapsed < 1) return 0;
  return nodes * 100 / uint64_t(elapsed);
}

unsigned long long HashFull() {
  if (tt_entries == 0) return 0;
  // Table writes per thousand entries: 250 writes in 1000 entries gives 250. An empty table
  // reports 0.
  return (unsigned long long)hash_writes * 1000 / tt_entries;
}

// With poll_interval 1000 the interval is 100. A non-positive poll_interval counts as 1.
void ResetNpsReportInterval() { nps_report_interval = 100000 / (poll_interval > 0 ? poll_interval : 1); }

void PrintUciScore(int32_t score) {
  // Mate distance in moves, rounded up from plies: MATE_SCORE - 1 gives (2 >> 1) = 1, and
  // MATE_SCORE - 3 gives 2.
  if (score > MATE_BOUND)
    printf("mate %d ", (MATE_SCORE + 1 - score) >> 1);
  else if (score < -MATE_BOUND)
    printf("mate -%d ", (score + MATE_SCORE + 1) >> 1);
  else
    printf("cp %d ", score);
}

// A mate search shows the mate it proved, however short, and nothing of the
// bound it has while there is none.
int32_t ShownScore(int32_t score) { return RootScoreIsValue(score) ? score : 0; }

void PrintBoundWord(int bound) {
  if (bound == HASH_UPPER)
    printf("upperbound ");
  else if (bound == HASH_LOWER)
    printf("lowerbound ");
}

// "nodes .. tbhits .." shared by the PV, current-move and MultiPV lines. The
// time in milliseconds passes 2^31 after 25 days.
void PrintCounters() {
  const int32_t elapsed = ElapsedCentiseconds();
  printf("nodes %" PRIu64 " time %" PRId64 " hashfull %llu nps %" PRIu64 " tbhits %" PRIu64, nodes,
         int64_t(elapsed) * 10, HashFull(), NodesPerSecond(elapsed), tbhits);
}

// Lines 1 to count of the MultiPV report, the bound word on the line being
// searched, and while the search runs the move it is at. The move to ponder
// on is the reply of line 1, the line played.
void PrintMultiPvLines(int count, int line, int bound, int with_current_move) {
  char text[8];
  Move reply = ponder_move;
  // The loop stops at the MultiPV count and also at the number of root moves in the list.
  for (int i = 0; i < count && i < multi_pv && i < move_list_end; i++) {
    printf("info multipv %d depth %d seldepth %d score ", i + 1, iteration_depth + 1, seldepth);
    PrintUciScore(ShownScore(root_scores[i]));
    if (i == line) PrintBoundWord(bound);
    PrintCounters();
    if (with_current_move)
      printf(" currmove %s currmovenumber %d", MoveToText(text, move_list[root_move_index].move), root_move_index + 1);
    printf(" pv");
    if (i == 0) ponder_move = 0;
    PrintPrincipalVariation(i);
    if (i == 0) reply = ponder_move;
    printf("\n");
  }
  ponder_move = reply;
  ResetNpsReportInterval();
  fflush(stdout);
}

}  // namespace

int32_t XboardScore(int32_t score) {
  if (score > MATE_BOUND) return score + 67;
  if (score < -MATE_BOUND) return score - 67;
  return score;
}

void PrintPrincipalVariation(int root_index) {
  char text[8];
  const Move root_move = move_list[root_index].move;
  printf(" %s", MoveToText(text, root_move));
  // Called from inside a root move: step back to the root first.
  const bool inside_root_move = game_ply > root_game_ply && game_ply > 0;
  Move inner_move = 0;
  if (inside_root_move) {
    inner_move = game_history[game_ply - 1].Move;
    UnmakeMove();
  }
  MakeMove(root_move, 1);
  int made = 1;
  // At most 19 table moves follow the root move, which also bounds the walk if the table entries
  // lead back into a cycle.
  for (int n = 0; n < 19; n++) {
    const HashEntry* e = FindHashEntry();
    if (!e) break;
    const Move move = HashEntryMove(*e);
    if (!move) break;
    // The table move just after the root move becomes the reply to ponder on.
    if (game_ply == root_game_ply + 1) ponder_move = move;
    MakeMove(move, 1);
    made++;
    printf(" %s", MoveToText(text, move));
  }
  while (made-- > 0) UnmakeMove();
  if (inside_root_move) MakeMove(inner_move, 1);
}

void PrintFinalThinkingLine() {
  // xboard order: depth, score, centiseconds, nodes, then the variation.
  printf("%d %d %d %" PRIu64, iteration_depth + 1, XboardScore(root_scores[0]), ElapsedCentiseconds(), nodes);
  PrintPrincipalVariation(0);
  printf("\n");
  fflush(stdout);
}

void PrintThinkingLine(int force) {
  if (silent_search || !post_thinking) return;
  // During nodes 1 to 100000 an unforced line is only marked as held.
  if (!force && nodes >= 1 && nodes <= 100000) {
    root_line_held = 1;
    return;
  }
  root_line_held = 0;
  PrintFinalThinkingLine();
}

void PrintUciInfo(int force, int bound, int with_pv) {
  if (silent_search) return;
  // Only a PV line is marked as held. A current-move line skipped here is simply dropped.
  if (!force && nodes != 0 && nodes - last_info_nodes < 30001) {
    if (with_pv) root_line_held = 1;
    return;
  }
  if (with_pv) root_line_held = 0;
  last_info_nodes = nodes;
  printf("info depth %d seldepth %d score ", iteration_depth + 1, seldepth);
  PrintUciScore(ShownScore(root_scores[0]));
  PrintBoundWord(bound);
  PrintCounters();
  if (with_pv) {
    printf(" pv");
    PrintPrincipalVariation(0);
  } else {
    char text[8];
    printf(" currmove %s currmovenumber %d", MoveToText(text, move_list[root_move_index].move), root_move_index + 1);
  }
  printf("\n");
  ResetNpsReportInterval();
  fflush(stdout);
}

void PrintUciStatistics() {
  // Early in the search no statistics line is printed, but the interval is still reset.
  if (nodes >= 1 && nodes <= 200000) {
    ResetNpsReportInterval();
    return;
  }
  printf("info nps %" PRIu64 " nodes %" PRIu64 " tbhits %" PRIu64 " hashfull %llu\n",
         NodesPerSecond(ElapsedCentiseconds()), nodes, tbhits, HashFull());
  fflush(stdout);
  ResetNpsReportInterval();
}

void PrintUciMultiPvInfo(int line, int bound) {
  if (nodes >= 1 && nodes <= 50000) {
    root_line_held = 1;
    return;
  }
  root_line_held = 0;
  PrintMultiPvLines(multi_pv, line, bound, 1);
}

// A line index of -1 puts no bound word on any line.
void PrintFinalUciMultiPvInfo() { PrintMultiPvLines(multi_pv_final_lines, -1, HASH_EXACT, 0); }

void PrintHeldRootLine() {
  if (!root_line_held || silent_search) return;
  if (!uci_mode)
    PrintThinkingLine(1);
  else if (multi_pv > 1)
    PrintFinalUciMultiPvInfo();
  else
    PrintUciInfo(1, HASH_EXACT, 1);
  // Cleared here as well, because the final MultiPV print does not clear it itself.
  root_line_held = 0;
}
