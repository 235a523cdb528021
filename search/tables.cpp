/*
 * Holds the search's per-ply killers, history, check replies and capture statistics, and manages
 * the memory of the hashed tables: the transposition table, the pawn hash, the evaluation cache
 * and the move-key table. The allocators for the first three free the old block before taking a
 * new one. A failed allocation prints the error, returns 0 and leaves that table's pointer null.
 * The two size setters clamp megabytes to 0..1024 and turn them into an entry count before
 * reallocating, and AllocateHashTables builds all four tables at once.
 */
#include "search/tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "interface/messages.h"
#include "interface/options.h"
#include "platform/memory.h"
#include "search/driver.h"
#include "search/transposition.h"

PlyRecord ply_records[PLY_RECORDS];
int32_t ply;
int32_t history_table[HISTORY_SIZE];
Move check_reply_table[64][64][2];
int32_t capture_stat_age[CAPTURE_STAT_SLOTS];
int32_t capture_stat_successes[CAPTURE_STAT_SLOTS];
int32_t capture_stat_tries[CAPTURE_STAT_SLOTS];
int32_t capture_stat_other_tries;
int32_t capture_stat_other_successes;
MoveKeyBucket* move_key_table;

// Sets both killer moves of both slots to 0 in each of the first KILLER_PLIES ply records.
void ClearKillers() {
  for (int n = 0; n < KILLER_PLIES; n++) {
    ply_records[n].killer1[0] = ply_records[n].killer1[1] = 0;
    ply_records[n].killer2[0] = ply_records[n].killer2[1] = 0;
  }
}

// Drops every slot's age, success and try counts, along with the two counters kept outside the
// slots.
void ClearCaptureStatistics() {
  memset(capture_stat_age, 0, sizeof capture_stat_age);
  memset(capture_stat_successes, 0, sizeof capture_stat_successes);
  memset(capture_stat_tries, 0, sizeof capture_stat_tries);
  capture_stat_other_tries = capture_stat_other_successes = 0;
}

// Returns 1 on success and 0 after printing the error. The buckets are left as malloc gives them,
// because no clear follows here or in AllocateHashTables.
int AllocateMoveKeyTable() {
  move_key_table = static_cast<MoveKeyBucket*>(malloc(sizeof(MoveKeyBucket) * MOVE_KEY_BUCKETS));
  if (!move_key_table) {
    PrintAllocationError();
    return 0;
  }
  return 1;
}

void FreeMoveKeyTable() {
  free(move_key_table);
  move_key_table = nullptr;
}

// The held pawn entry is invalidated together with the old table. A count of zero entries counts
// as success with no table, so pawn_hash stays null and users test it, as ClearPawnHash does.
int AllocatePawnHash() {
  FreeTableMemory(pawn_hash);
  pawn_hash = nullptr;
  InvalidatePawnEntry();
  if (!pawn_hash_entries) return 1;
  // Two entries past the count are allocated, and ClearPawnHash zeroes the same span.
  pawn_hash = static_cast<PawnHashEntry*>(AllocateTableMemory((size_t(pawn_hash_entries) + 2) * sizeof(PawnHashEntry)));
  if (!pawn_hash) {
    PrintAllocationError();
    return 0;
  }
  ClearPawnHash();
  return 1;
}

// Unlike the pawn hash, a count of zero still allocates, because the two extra entries keep the
// block nonempty.
int AllocateEvalCache() {
  FreeTableMemory(eval_cache);
  eval_cache =
      static_cast<EvalCacheEntry*>(AllocateTableMemory((size_t(eval_cache_entries) + 2) * sizeof(EvalCacheEntry)));
  if (!eval_cache) {
    PrintAllocationError();
    return 0;
  }
  ClearEvalCache();
  return 1;
}

void ClearPawnHash() {
  // With no table, only the held pawn entry is invalidated.
  if (pawn_hash) memset(static_cast<void*>(pawn_hash), 0, (size_t(pawn_hash_entries) + 2) * sizeof(PawnHashEntry));
  InvalidatePawnEntry();
}

void ClearEvalCache() {
  if (eval_cache) memset(static_cast<void*>(eval_cache), 0, (size_t(eval_cache_entries) + 2) * sizeof(EvalCacheEntry));
}

void FreePawnHash() {
  FreeTableMemory(pawn_hash);
  pawn_hash = nullptr;
  InvalidatePawnEntry();
}

void FreeEvalCache() {
  FreeTableMemory(eval_cache);
  eval_cache = nullptr;
}

// Sizes are clamped to 0..1024 megabytes. With 0 the entry count is 0, so AllocatePawnHash frees
// the table and reports success with none.
int SetPawnHashSize(int megabytes) {
  if (megabytes < 0) megabytes = 0;
  if (megabytes > 1024) megabytes = 1024;
  pawn_hash_entries = uint32_t((uint64_t(megabytes) * 1048576) / sizeof(PawnHashEntry));
  return AllocatePawnHash();
}

int AllocateTranspositionTable() {
  FreeTableMemory(transposition_table);
  transposition_table = nullptr;
  // Ten spare entries behind the table so that a bucket that begins at the
  // last index stays inside the allocation.
  transposition_table =
      static_cast<HashEntry*>(AllocateTableMemory((size_t(tt_entries) + HASH_SPARE_ENTRIES) * sizeof(HashEntry)));
  if (!transposition_table) {
    PrintAllocationError();
    return 0;
  }
  return 1;
}

// Zeroed entries have data 0, which the probe and the store read as empty. search_id restarts at
// 0, so ages compare from a fresh start.
void ClearTranspositionTable() {
  if (transposition_table)
    memset(static_cast<void*>(transposition_table), 0, (size_t(tt_entries) + HASH_SPARE_ENTRIES) * sizeof(HashEntry));
  search_id = 0;
}

void FreeTranspositionTable() {
  FreeTableMemory(transposition_table);
  transposition_table = nullptr;
}

int SetHashSize(int megabytes) {
  if (megabytes < 0) megabytes = 0;
  if (megabytes > 1024) megabytes = 1024;
  FreeTranspositionTable();
  // For example, 64 MB gives 67108864 / 20 = 3355443 entries, and 10 MB gives exactly 524288, the
  // one count that TableIndex masks instead of dividing.
  tt_entries = uint32_t((uint64_t(megabytes) * 1048576) / sizeof(HashEntry));
  if (!AllocateTranspositionTable()) return 0;
  ClearTranspositionTable();
  return 1;
}

// Record n takes the killers of record n + 2 for n from 0 to 191, and records 192 and up keep
// their own.
void ShiftKillers() {
  for (int n = 0; n < 192; n++) {
    ply_records[n].killer1[0] = ply_records[n + 2].killer1[0];
    ply_records[n].killer1[1] = ply_records[n + 2].killer1[1];
    ply_records[n].killer2[0] = ply_records[n + 2].killer2[0];
    ply_records[n].killer2[1] = ply_records[n + 2].killer2[1];
  }
}

// Clears every table here except the move-key table, and forgets the last root score and side.
void ClearSearchTables() {
  ClearTranspositionTable();
  ClearKillers();
  ClearPawnHash();
  ClearEvalCache();
  memset(history_table, 0, sizeof history_table);
  memset(check_reply_table, 0, sizeof check_reply_table);
  ClearCaptureStatistics();
  last_root_score = 0;
  last_root_side = 0;
}

int AllocateHashTables() {
  // Allocation stops at the first failure, which has already printed its error, and tables
  // allocated before it stay allocated.
  if (!AllocateTranspositionTable() || !AllocatePawnHash() || !AllocateEvalCache() || !AllocateMoveKeyTable()) return 0;
  // The transposition table is cleared only here, which also leaves search_id at 0.
  ClearTranspositionTable();
  ClearPawnHash();
  ClearEvalCache();
  return 1;
}
