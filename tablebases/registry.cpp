/*
 * Finds endgame table files on disk and records, in one descriptor per table row, the name, block
 * index and cache chains of each file found. The descriptors are filled from the row tables during
 * static initialisation. InitTablebases then frees everything a previous call registered, splits
 * the path list into folders, and calls RegisterTablebaseFile for every row and side in each
 * folder. RegisterTablebaseFile tries several file names per extent and checks each size against
 * the row's entry count. After the search, one decoder state is allocated if any compressed file
 * was found, and the result is the largest number of men covered. Every error other than an absent
 * or unrecognised file ends the process.
 */
#include "tablebases/registry.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interface/messages.h"
#include "platform/files.h"
#include "tablebases/cache.h"
#include "tablebases/descriptor_rows.h"
#include "tablebases/material_keys.h"
#include "tablebases/tablebases.h"

static TbDescriptor BuildDescriptor(int id) {
  // Zero-initialised, so every field not set here starts as zero or null. Since strncpy copies at
  // most sizeof signature - 1 characters, the signature always keeps a terminating null.
  TbDescriptor d{};
  d.id = id;
  d.flags = tb_descriptor_flags[id];
  d.index_function[0] = tb_index_functions[id][0];
  d.index_function[1] = tb_index_functions[id][1];
  // Row 0 stands for the bare kings; the index list has no table for it.
  std::strncpy(d.signature, id == 0 ? "kk" : tb_index_signatures[id], sizeof d.signature - 1);
  for (int side = 0; side < 2; side++) d.entries[side] = int64_t(tb_index_entries[id][side]);
  return d;
}

TbDescriptor tb_descriptors[TB_TABLE_ROWS];
// Runs during static initialisation, so every row is filled before any function here is called;
// the flag itself is never read.
[[maybe_unused]] static const bool descriptors_built = [] {
  for (int id = 0; id < TB_TABLE_ROWS; id++) tb_descriptors[id] = BuildDescriptor(id);
  return true;
}();

// Counts the compressed files registered. InitTablebases allocates the shared decoder state only
// when this is nonzero.
int32_t tb_compressed_files;
DecoderState* tb_decoder_state;

// Largest table numbers of the classes by men: 3, 4, 5 and 6 men start at
// these rows.
constexpr int FIRST_FOUR_MAN_ROW = 6;
constexpr int FIRST_FIVE_MAN_ROW = 36;
constexpr int FIRST_SIX_MAN_ROW = 146;
// Rows up to this one may also use the extra file-name form tried in RegisterTablebaseFile.
constexpr int LAST_FIVE_MAN_ROW = FIRST_SIX_MAN_ROW - 1;

// A table that is not split is a single extent. A split one takes entries times bytes per entry,
// shifted right by 31, plus one: 3,000,000,000 bytes gives 1 + 1 = 2 extents.
int ExtentCount(const TbDescriptor& table, int side) {
  if (!(table.flags & TB_FLAG_SPLIT)) return 1;
  return int((uint64_t(table.entries[side]) * uint64_t(EntryBytes(table))) >> 31) + 1;
}

// Extents 0 to 9 are named by their digit and later ones by letters, so extent 11 is 'b'.
char ExtentCharacter(int extent) { return extent < 10 ? char('0' + extent) : char('a' + extent - 10); }

// Every registration error ends the process with status 1 after flushing stdout.
[[noreturn]] static void FailRegistration() {
  std::fflush(stdout);
  std::exit(1);
}

// Never returns null: a failed allocation prints the request and exits.
void* AllocateTablebaseMemory(size_t bytes) {
  void* memory = std::malloc(bytes);
  if (memory == nullptr) {
    PrintMessage("*** Cannot allocate %d bytes of memory\n", int(bytes));
    FailRegistration();
  }
  return memory;
}

void CloseTablebaseFiles() {
  // Every stream that is open is closed, also while the cache is idle, so
  // that no stream outlives the registry that named it.
  for (int id = 1; id < TB_TABLE_ROWS; id++)
    for (int side = 0; side < 2; side++)
      for (int e = 0; e < TB_MAX_EXTENTS; e++) {
        // The pointer is taken by reference so it is reset to null, and a second call finds
        // nothing left to close.
        FILE*& file = tb_descriptors[id].file[side][e];
        if (file) std::fclose(file);
        file = nullptr;
      }
}

// The size is counted in entries, so callers pass a byte length only when an entry is one byte. A
// side with no entries accepts any size. In a split table each extent holds full entries and the
// last holds the remainder: with full 1000 and n 2500, sizes 1000 and 500 pass.
void CheckTablebaseSize(int id, int side, uint64_t size, const char* name) {
  const TbDescriptor& table = tb_descriptors[id];
  const uint64_t n = uint64_t(table.entries[side]);
  if (n == 0) return;
  uint64_t full = n, rest = n;
  if (table.flags & TB_FLAG_SPLIT) {
    full = uint64_t(TB_EXTENT_BYTES) / uint64_t(EntryBytes(table));
    rest = n % full;
    if (size == full || size == rest) return;
  } else if (size == n) {
    return;
  }
  PrintMessage("*** %s corrupted %" PRIu64 " %" PRIu64 " %" PRIu64 "\n", name, full, rest, size);
  FailRegistration();
}

[[noreturn]] static void ReportUnreadableFile(const char* name, int code) {
  // One message, so that a UCI front end gets it as one line.
  const int kind = code & 255;
  const char* reason = kind == TB_KIND_READ     ? "read error"
                       : kind == TB_KIND_MEMORY ? "out of memory"
                       : kind == TB_KIND_BROKEN ? "file broken"
                                                : nullptr;
  if (reason)
    PrintMessage("*** Unable to read %s - %s\n", name, reason);
  else
    PrintMessage("*** Unable to read %s - error %d\n", name, code);
  FailRegistration();
}

int RegisterTablebaseFile(const char* directory, int id, int side) {
  TbDescriptor& table = tb_descriptors[id];
  // From here on only s, the side the file is stored for, is used.
  const int s = FileSide(table, side);
  const bool split = table.flags & TB_FLAG_SPLIT;
  const int extents = ExtentCount(table, s);
  const size_t length = std::strlen(directory);
  std::string base = directory;
  // A separator is added unless the folder already ends in one. An empty folder leaves the bare
  // signature, a name relative to the working directory.
  if (length > 0 && directory[length - 1] != '/' && directory[length - 1] != '\\') base += '/';
  base += table.signature;
  const char* extension = s ? "nbb" : "nbw";
  int e = 0;
  for (; e < extents; e++) {
    // An extent named from an earlier folder is kept, so the first folder that holds a file wins;
    // it still counts toward the result.
    if (table.file_name[s][e]) continue;
    std::string stem = base;
    if (split) {
      stem += '.';
      stem += ExtentCharacter(e);
    }
    // Form 0 is the plain file and every later form is a compressed one. There are at most five
    // forms, in the order they are tried.
    std::string names[5];
    int forms = 0;
    names[forms++] = stem + "." + extension;
    names[forms++] = stem + "." + extension + ".emd";
    if (!split) {
      names[forms++] = stem + "_" + extension + ".emd";
      names[forms++] = stem + "_" + extension + "_emd";
    }
    if (id <= LAST_FIVE_MAN_ROW) names[forms++] = stem + extension + ".emd";
    FILE* file = nullptr;
    BlockIndex* index = nullptr;
    int form = 0;
    for (; form < forms; form++) {
      // Only a regular file is a table file: anything else is as if absent.
      file = OpenRegularFile(names[form].c_str());
      if (!file) continue;
      // A plain file is taken as it is; only the compressed forms are opened through the block
      // index.
      if (form == 0) break;
      const int rc = OpenCompressedFile(&index, file);
      if (rc == 0) break;
      // Any error other than an unknown banner is fatal.
      if (rc != TB_ERR_BANNER) ReportUnreadableFile(names[form].c_str(), rc);
      // A sound file of another compressor is one this engine cannot read,
      // not a broken one: it is passed over as if it were not there.
      PrintMessage("%s: compressed format not recognised, skipped\n", names[form].c_str());
      std::fclose(file);
      file = nullptr;
    }
    // The first extent without a file ends the search, and later extents are not tried.
    if (!file) break;
    const char* name = names[form].c_str();
    if (form == 0) {
      // Only here does the file length in bytes equal the entry count of one extent, so only here
      // can it be compared.
      if (EntryBytes(table) == 1 && table.entries[s] < TB_EXTENT_BYTES) {
        const int64_t size = FileLength(file);
        if (size < 0) {
          PrintMessage("*** Seek in %s failed\n", name);
          FailRegistration();
        }
        CheckTablebaseSize(id, s, uint64_t(size), name);
      }
    } else {
      tb_compressed_files++;
      // The single decoder state is allocated for TB_MAX_BLOCK_SIZE, so a file with any other
      // block size cannot be decoded.
      if (index->block_size != TB_MAX_BLOCK_SIZE) {
        PrintMessage("*** %s: Unsupported block size %d\n", name, index->block_size);
        FailRegistration();
      }
      // All blocks but the last are full, and two-byte entries halve each block. With 3 one-byte
      // blocks and a last block of 100 bytes, this gives 2 * TB_MAX_BLOCK_SIZE + 100 entries.
      const uint64_t whole_blocks = uint64_t(index->block_count - 1);
      const uint64_t decoded = EntryBytes(table) == 1
                                   ? whole_blocks * TB_MAX_BLOCK_SIZE + uint64_t(index->last_block_size)
                                   : whole_blocks * (TB_MAX_BLOCK_SIZE / 2) + uint64_t(index->last_block_size / 2);
      CheckTablebaseSize(id, s, decoded, name);
    }
    // Only the name and the block index are kept; the stream itself is closed here.
    std::fclose(file);
    if (!RegisterMaterialSignature(&table)) {
      PrintMessage("*** Unable to register %s\n", name);
      FailRegistration();
    }
    // The names array dies with this iteration, so the chosen name is copied to the heap. The
    // descriptor owns the copy until InitTablebases frees it.
    char* copy = static_cast<char*>(AllocateTablebaseMemory(names[form].size() + 1));
    std::memcpy(copy, name, names[form].size() + 1);
    std::free(table.file_name[s][e]);
    table.file_name[s][e] = copy;
    std::free(table.block_index[s][e]);
    // For a plain file this stores null.
    table.block_index[s][e] = index;
    // Each side gets its chains once, zeroed, however many extents it has.
    if (!table.cache_chains[s]) {
      const size_t bytes = TB_CACHE_CHAINS * sizeof(TbCacheEntry*);
      table.cache_chains[s] = static_cast<TbCacheEntry**>(AllocateTablebaseMemory(bytes));
      std::memset(table.cache_chains[s], 0, bytes);
    }
  }
  // Returns 1 once the loop got past the first extent, whether that extent was registered now or
  // by an earlier folder.
  return e > 0 ? 1 : 0;
}

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Returns the number of men of the largest table found, 3 to 6, or 0 when none is found or path is
// null. The order of these resets matters: files are closed before the names that go with them are
// freed.
int InitTablebases(const char* path) {
  tb_decoder_memory = 0;
  CloseTablebaseFiles();
  InitEnumerationTables();
  InitMaterialKeyTree();
  for (int id = 1; id < TB_TABLE_ROWS; id++) {
    TbDescriptor& table = tb_descriptors[id];
    for (int side = 0; side < 2; side++) {
      // free(nullptr) does nothing, so rows that were never registered go through the same loop.
      std::free(table.cache_chains[side]);
      table.cache_chains[side] = nullptr;
      for (int e = 0; e < TB_MAX_EXTENTS; e++) {
        std::free(table.file_name[side][e]);
        table.file_name[side][e] = nullptr;
        std::free(table.block_index[side][e]);
        table.block_index[side][e] = nullptr;
      }
    }
  }
  std::free(tb_decoder_state);
  tb_decoder_state = nullptr;
  // The cache's chains lived in the arrays just freed: it starts empty.
  ResetTablebaseCache();
  if (path == nullptr) return 0;

  int largest = 0;
  // Pieces are split at commas and semicolons. In "a;;b" the empty middle piece searches the
  // working directory.
  const char* piece = path;
  while (true) {
    const size_t length = std::strcspn(piece, ",;");
    // Blanks around a piece are no part of the folder's name: the front end's
    // CRLF, or "t3; tb" typed in the ini file, leaves them.
    size_t first = 0, end = length;
    while (first < end && IsBlank(piece[first])) first++;
    while (end > first && IsBlank(piece[end - 1])) end--;
    const std::string directory(piece + first, end - first);
    // Directories that are not there are skipped, as absent drives are.
    if (directory.empty() || IsDirectory(directory.c_str())) {
      for (int id = 1; id < TB_TABLE_ROWS; id++) {
        int found = RegisterTablebaseFile(directory.c_str(), id, 0);
        // A symmetric table has only the side-0 file.
        if (!(tb_descriptors[id].flags & TB_FLAG_SYMMETRIC)) found |= RegisterTablebaseFile(directory.c_str(), id, 1);
        if (found && id > largest) largest = id;
      }
    }
    // The separator is skipped only when one was found; the terminating null ends the list.
    if (piece[length] == '\0') break;
    piece += length + 1;
  }
  // The state survives later folders and is freed only by the next call.
  if (tb_compressed_files != 0 && tb_decoder_state == nullptr) {
    const int rc = AllocateDecoderState(&tb_decoder_state, TB_MAX_BLOCK_SIZE);
    if (rc != 0) {
      PrintMessage("*** Cannot allocate decode block: error code %d\n", rc);
      FailRegistration();
    }
  }
  // The row thresholds map the largest table to men: row 40 is at least 36 and below 146, so the
  // result is 5.
  if (largest >= FIRST_SIX_MAN_ROW) return 6;
  if (largest >= FIRST_FIVE_MAN_ROW) return 5;
  if (largest >= FIRST_FOUR_MAN_ROW) return 4;
  return largest > 0 ? 3 : 0;
}
