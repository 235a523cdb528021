// The ini file: every key, its bounds and warnings, line numbering and
// overlong lines, on files written to a temporary directory.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "book/book.h"
#include "eval/pawns.h"
#include "interface/ini.h"
#include "interface/options.h"
#include "test_util.h"

namespace fs = std::filesystem;

namespace {

// Every global the ini file sets.
struct Settings {
  // These defaults are the baseline for every case. SetUp and Run apply Settings{} before reading,
  // and each expectation starts from a default Settings, so a case's lambda names only the fields
  // the file should change. A key that is rejected and falls back must land back on these exact
  // values.
  uint32_t tt = 524288, pawn = 262144;
  int32_t cache = 1048576, aggr = 100, aggr_half = 50, cow = 100, cow_half = 50;
  int32_t rv = 800, rt = 3, variety = 10, bound = 400;
  int32_t learning = 0, book_learning = 1, allowed = 1, ponder = 1, egtb = 1;
  int32_t mode = 0, learning_data = 0, weights = 1, log = 0;
  std::string path = "c:\\tablebases\\";

  // std::tie gives a tuple of references in this order, so operator== compares all 21 fields in
  // one step. A new global left out of Tie, Now, Apply or operator<< would pass unchecked or print
  // nothing when it differs.
  auto Tie() const {
    return std::tie(tt, pawn, cache, aggr, aggr_half, cow, cow_half, rv, rt, variety, bound, learning, book_learning,
                    allowed, ponder, egtb, mode, learning_data, weights, log, path);
  }
  bool operator==(const Settings& o) const { return Tie() == o.Tie(); }

  // The braced list fills the fields by position, so its order must follow the declaration order
  // above. A swapped pair of globals of the same type would still compile but compare the wrong
  // fields.
  static Settings Now() {
    return {tt_entries,        pawn_hash_entries,      tb_cache_size,
            aggressivity,      aggressivity_half,      cowardice,
            cowardice_half,    resign_value,           resign_times,
            variety_of_play,   book_learning_bound,    use_learning,
            use_book_learning, pondering_allowed,      ponder_on,
            use_egtb,          book_learning_mode,     use_learning_data,
            use_book_weights,  log_learning_into_file, tb_path};
  }
  // Comma expressions assign every global from the struct, so Now() right after Apply() returns an
  // equal Settings.
  void Apply() const {
    tt_entries = tt, pawn_hash_entries = pawn, tb_cache_size = cache, aggressivity = aggr;
    aggressivity_half = aggr_half, cowardice = cow, cowardice_half = cow_half, resign_value = rv;
    resign_times = rt, variety_of_play = variety, book_learning_bound = bound;
    use_learning = learning, use_book_learning = book_learning, pondering_allowed = allowed, ponder_on = ponder;
    use_egtb = egtb, book_learning_mode = mode, use_learning_data = learning_data, use_book_weights = weights;
    log_learning_into_file = log;
    // snprintf cuts a path longer than tb_path to fit and ends it with a terminator, so an
    // overlong test value cannot run past the array.
    std::snprintf(tb_path, sizeof tb_path, "%s", path.c_str());
  }
};

// gtest uses this to print both Settings when EXPECT_EQ fails, so a mismatch shows which field
// differs.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
  return os << "tt " << s.tt << " pawn " << s.pawn << " cache " << s.cache << " aggr " << s.aggr << "/" << s.aggr_half
            << " cow " << s.cow << "/" << s.cow_half << " resign " << s.rv << "/" << s.rt << " variety " << s.variety
            << " bound " << s.bound << " learning " << s.learning << " book_learning " << s.book_learning
            << " pondering " << s.allowed << "/" << s.ponder << " egtb " << s.egtb << " mode " << s.mode << " data "
            << s.learning_data << " weights " << s.weights << " log " << s.log << " path \"" << s.path << "\"";
}

// Builds one expected warning line with its 1-based line number. For example, W(2, kHash) gives
// "Dravelnor.ini(2) WARNING: Incorrect hash size setting in Dravelnor.ini; set to default" and a
// newline.
std::string W(int line, const std::string& text) {
  return "Dravelnor.ini(" + std::to_string(line) + ") WARNING: " + text + "\n";
}
const std::string kHash = "Incorrect hash size setting in Dravelnor.ini; set to default";
const std::string kPawn = "Incorrect pawn hash size setting in Dravelnor.ini; set to default";
const std::string kCache = "Incorrect EGTB cache size setting in Dravelnor.ini; set to default";
std::string Token(const std::string& t) { return "Token unknown \"" + t + "\""; }

// 10 MB is 10485760 bytes. Divided by 22 that truncates to 476625, and 436906 is the same quotient
// for 24-byte entries. This lets "PawnHashSizeMb 10" be checked whichever entry size the build
// has.
const uint32_t kTenMbPawn = PAWN_HASH_ENTRY_SIZE == 22 ? 476625 : 436906;

// The name labels failures, the text becomes the whole file, and output is the exact stdout
// expected (empty when no warning is due). The expect callback edits a default Settings into the
// state the file should leave.
struct Case {
  const char* name;
  std::string text;
  std::string output;
  std::function<void(Settings&)> expect;
};

class IniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitBoardForTests();  // the keyword match folds case through the board's table
    // An empty folder path would make Write put files relative to the working directory;
    // ASSERT_FALSE stops the test before its body runs.
    dir_ = MakeTestFolder("ini");
    ASSERT_FALSE(dir_.empty());
    // The table sizes of the process are given back at the end: tables that
    // an earlier test allocated keep the entry counts they were made with.
    before_ = Settings::Now();
    // The process values are saved first, then all globals go back to defaults, so no test depends
    // on what ran before it.
    Settings{}.Apply();
  }
  void TearDown() override {
    // The book file lives in dir_; it is closed before its folder is removed and before the saved
    // globals come back.
    CloseOpeningBook();
    before_.Apply();
    fs::remove_all(dir_);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    // Binary mode keeps "\r\n" and bytes above 127 exactly as written. The temporary stream is
    // closed at the end of the statement, so the file is complete before ReadIniFile opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string Read(const std::string& text) {
    // Every case rewrites the same file name, and everything ReadIniFile prints is captured and
    // returned for a byte-for-byte comparison.
    const std::string path = Write("Dravelnor.ini", text);
    testing::internal::CaptureStdout();
    ReadIniFile(path.c_str());
    return testing::internal::GetCapturedStdout();
  }
  void Run(const Case& c) {
    // Resetting again here keeps one case's values from leaking into the next case of the same
    // table.
    Settings{}.Apply();
    Settings expected;
    c.expect(expected);
    // Output and resulting state are both checked, and c.name tags whichever of the two fails.
    EXPECT_EQ(Read(c.text), c.output) << c.name;
    EXPECT_EQ(Settings::Now(), expected) << c.name;
  }
  fs::path dir_;
  Settings before_;
};

}  // namespace

TEST_F(IniTest, SizeKeys) {
  const Case cases[] = {
      {"tt mb", "TranspositionSizeMb 64\n", "", [](Settings& s) { s.tt = 3355443; }},
      {"tt mb 0 turns the table off", "TranspositionSizeMb = 0\n", "", [](Settings& s) { s.tt = 0; }},
      {"tt mb top", "TranspositionSizeMb=1024", "", [](Settings& s) { s.tt = 53687091; }},
      {"tt mb over falls back", "TranspositionSize 10\nTranspositionSizeMb 2000\n", W(2, kHash), [](Settings&) {}},
      {"tt mb negative", "TranspositionSizeMb -1\n", W(1, kHash), [](Settings&) {}},
      {"tt mb wraps no more", "TranspositionSizeMb 4294967360\n", W(1, kHash), [](Settings&) {}},
      {"tt power", "TranspositionSize 25\n", "", [](Settings& s) { s.tt = 33554432; }},
      {"tt power 0", "TranspositionSize 0\n", "", [](Settings& s) { s.tt = 1; }},
      {"tt power over", "TranspositionSize 26\n", W(1, kHash), [](Settings&) {}},
      {"pawn mb", "PawnHashSizeMb = 10\n", "", [](Settings& s) { s.pawn = kTenMbPawn; }},
      {"pawn mb over", "PawnHashSizeMb 1025\n", W(1, kPawn), [](Settings&) {}},
      {"pawn power low", "PawnHashSize 12\n", "", [](Settings& s) { s.pawn = 4096; }},
      {"pawn power high", "PawnHashSize 23\n", "", [](Settings& s) { s.pawn = 8388608; }},
      {"pawn power under", "PawnHashSize 14\nPawnHashSize 11\n", W(2, kPawn), [](Settings&) {}},
      {"pawn power over", "PawnHashSize 24\n", W(1, kPawn), [](Settings&) {}},
      {"cache mb 0", "EGTBCacheSizeMb 0\n", W(1, kCache), [](Settings&) {}},
      {"cache mb top", "EGTBCacheSizeMb 128\n", "", [](Settings& s) { s.cache = 134217728; }},
      {"cache mb over", "EGTBHashSizeMb 64\nEGTBHashSizeMb 129\n", W(2, kCache), [](Settings&) {}},
      {"hash mb 3", "EGTBHashSizeMb 3\n", "", [](Settings& s) { s.cache = 3145728; }},
      {"cache power", "EGTBHashSize 27\n", "", [](Settings& s) { s.cache = 134217728; }},
      {"cache power low", "EGTBCacheSize 21\nEGTBCacheSize 20\n", "", [](Settings&) {}},
      {"cache power under", "EGTBCacheSize 19\n", W(1, kCache), [](Settings&) {}},
      {"cache power over", "EGTBHashSize 28\n", W(1, kCache), [](Settings&) {}},
      {"number with a unit", "TranspositionSizeMb 64MB\n", "", [](Settings& s) { s.tt = 3355443; }},
      {"no digits read as 0", "TranspositionSizeMb lots\n", "", [](Settings& s) { s.tt = 0; }},
  };
  for (const Case& c : cases) Run(c);
}

// Aggressivity and Cowardice are clamped to 0–300 with a warning naming the bound, and their half
// is the value divided by 2, truncated: 151 gives 75. Values far beyond int range also clamp
// instead of wrapping. VarietyOfPlay clamps to 0–100. ResignValue, ResignTimes and
// BookLearningBound take any value, negatives included. Keys match case-insensitively and as a
// prefix, so "ResignValueX" still sets rv. A repeated key keeps its last line.
TEST_F(IniTest, ClampedAndFreeNumbers) {
  const Case cases[] = {
      {"aggr in range", "Aggressivity 151\n", "", [](Settings& s) { s.aggr = 151, s.aggr_half = 75; }},
      {"aggr over", "Aggressivity 301\n", W(1, "Incorrect AGGRESSIVITY setting; set to 300"),
       [](Settings& s) { s.aggr = 300, s.aggr_half = 150; }},
      {"aggr under", "Aggressivity -5\n", W(1, "Incorrect AGGRESSIVITY setting; set to 0"),
       [](Settings& s) { s.aggr = 0, s.aggr_half = 0; }},
      {"aggr huge", "Aggressivity 99999999999999999999\n", W(1, "Incorrect AGGRESSIVITY setting; set to 300"),
       [](Settings& s) { s.aggr = 300, s.aggr_half = 150; }},
      {"aggr huge negative", "Aggressivity -99999999999\n", W(1, "Incorrect AGGRESSIVITY setting; set to 0"),
       [](Settings& s) { s.aggr = 0, s.aggr_half = 0; }},
      {"cow in range", "Cowardice 0\n", "", [](Settings& s) { s.cow = 0, s.cow_half = 0; }},
      {"cow over", "Cowardice 1000\n", W(1, "Incorrect COWARDICE setting; set to 300"),
       [](Settings& s) { s.cow = 300, s.cow_half = 150; }},
      {"cow under", "Cowardice -1\n", W(1, "Incorrect COWARDICE setting; set to 0"),
       [](Settings& s) { s.cow = 0, s.cow_half = 0; }},
      {"variety", "VarietyOfPlay 100\n", "", [](Settings& s) { s.variety = 100; }},
      {"variety over", "VarietyOfPlay 101\n", W(1, "Incorrect VarietyOfPlay setting; set to 100"),
       [](Settings& s) { s.variety = 100; }},
      {"variety under", "VarietyOfPlay -1\n", W(1, "Incorrect VarietyOfPlay setting; set to 0"),
       [](Settings& s) { s.variety = 0; }},
      {"resign values", "ResignValue -300\nResignTimes 7\nBookLearningBound -3\n", "",
       [](Settings& s) { s.rv = -300, s.rt = 7, s.bound = -3; }},
      {"empty value reads 0", "ResignValue=\n", "", [](Settings& s) { s.rv = 0; }},
      {"key runs on", "ResignValueX 5\n", "", [](Settings& s) { s.rv = 5; }},
      {"plus sign", "ResignTimes +4\n", "", [](Settings& s) { s.rt = 4; }},
      {"case of the key", "aggressivity 120\nRESIGNTIMES 9\n", "",
       [](Settings& s) { s.aggr = 120, s.aggr_half = 60, s.rt = 9; }},
      {"last line wins", "ResignTimes 4\nResignTimes 5\n", "", [](Settings& s) { s.rt = 5; }},
  };
  for (const Case& c : cases) Run(c);
}

// A boolean word matches on a prefix of on, off, true or false, in any case. "o" and "onwards"
// read as on, while "of" and "f" read as off. Any other word, an empty one included, prints Token
// and leaves the previous value, as "1" after "on" shows. Pondering off clears both allowed and
// ponder, but Pondering true afterwards restores only allowed. BookLearningMode takes "discover"
// (1) or "kill" (0), and an unknown word keeps the earlier mode.
TEST_F(IniTest, BooleansAndWords) {
  const Case cases[] = {
      {"learning o", "Learning o\n", "", [](Settings& s) { s.learning = 1; }},
      {"weights of", "UseBookWeights of\n", "", [](Settings& s) { s.weights = 0; }},
      {"egtb yes", "UseEGTB yes\n", W(1, Token("yes")), [](Settings&) {}},
      {"egtb false", "UseEGTB = FALSE\n", "", [](Settings& s) { s.egtb = 0; }},
      {"book learning f", "UseBookLearning f\n", "", [](Settings& s) { s.book_learning = 0; }},
      {"data t", "UseLearningData t\n", "", [](Settings& s) { s.learning_data = 1; }},
      {"log onwards", "LogLearningIntoFile onwards\n", "", [](Settings& s) { s.log = 1; }},
      {"empty boolean", "Learning =\n", W(1, Token("")), [](Settings&) {}},
      {"bad keeps the old value", "UseLearningData on\nUseLearningData 1\n", W(2, Token("1")),
       [](Settings& s) { s.learning_data = 1; }},
      {"pondering off", "Pondering off\n", "", [](Settings& s) { s.allowed = 0, s.ponder = 0; }},
      {"pondering back on", "Pondering false\nPondering true\n", "", [](Settings& s) { s.ponder = 0; }},
      {"pondering bad", "Pondering maybe\n", W(1, Token("maybe")), [](Settings&) {}},
      {"mode discover", "BookLearningMode discover\n", "", [](Settings& s) { s.mode = 1; }},
      {"mode kill", "BookLearningMode d\nBookLearningMode KILL\n", "", [](Settings& s) { s.mode = 0; }},
      {"mode bad", "BookLearningMode discover\nBookLearningMode learn\n", W(2, Token("learn")),
       [](Settings& s) { s.mode = 1; }},
  };
  for (const Case& c : cases) Run(c);
}

// A path is the rest of the line after the blanks and '=' that follow the key. Trailing blanks and
// a closing quote stay, a tab inside becomes a blank, and an empty value keeps the default.
// "Learn" is too short to match "Learning", and a key must come first on the line after blanks
// only, so "=ResignTimes" is ignored. A number stops at its first non-digit: "4\xC3\xA9" gives 4
// and half 2. "Cowardice\xC3" still matches by prefix and clamps 999. In the 8-bit case the CR
// ends the line, and \x01 or \x1b ends a line early.
TEST_F(IniTest, PathAndIgnoredLines) {
  const Case cases[] = {
      {"path list", "EGTBPath = d:\\a, e:\\b\n", "", [](Settings& s) { s.path = "d:\\a, e:\\b"; }},
      {"path quoted keeps the closing quote", "EGTBPath = \"c:\\tb\"\n", "", [](Settings& s) { s.path = "c:\\tb\""; }},
      {"path trailing blanks", "EGTBPath /tb/x  \n", "", [](Settings& s) { s.path = "/tb/x  "; }},
      {"tab in a path is a blank", "EGTBPath /tb/x\tmore\n", "", [](Settings& s) { s.path = "/tb/x more"; }},
      {"path without value", "EGTBPath =  \n", "", [](Settings&) {}},
      {"abbreviated key", "Learn on\n", "", [](Settings&) {}},
      {"longer key", "LearningRate on\n", "", [](Settings& s) { s.learning = 1; }},
      {"tab after the key", "Learning\ton\n", "", [](Settings& s) { s.learning = 1; }},
      {"tabs around the equals", "\tResignTimes\t=\t6\t\n", "", [](Settings& s) { s.rt = 6; }},
      {"key alone", "Learning\n", "", [](Settings&) {}},
      {"comment", "; Learning on\n", "", [](Settings&) {}},
      {"unknown key", "Threads 4\nHash 64\n", "", [](Settings&) {}},
      // Bytes above 127 belong to the line; a control byte ends it.
      {"high-bit bytes do not end the line",
       "Aggressivity 4\xC3\xA9"
       "0\nCowardice\xC3 999\n",
       W(2, "Incorrect COWARDICE setting; set to 300"),
       [](Settings& s) { s.aggr = 4, s.aggr_half = 2, s.cow = 300, s.cow_half = 150; }},
      {"utf-8 path kept byte for byte", "EGTBPath = tabl\xC3\xA9/\xE6\x9C\xA8\n", "",
       [](Settings& s) { s.path = "tabl\xC3\xA9/\xE6\x9C\xA8"; }},
      {"8-bit path kept byte for byte", "EGTBPath /tb/Dossi\xE9 2;\xC9t\xE9\r\n", "",
       [](Settings& s) { s.path = "/tb/Dossi\xE9 2;\xC9t\xE9"; }},
      {"a control byte ends the line",
       "EGTBPath /tb/a\x01rest\nResignTimes 6\x1b"
       "7\n",
       "", [](Settings& s) { s.path = "/tb/a", s.rt = 6; }},
      {"key after leading blanks", "   ResignTimes 6\n", "", [](Settings& s) { s.rt = 6; }},
      {"key after a separator", "=ResignTimes 6\n", "", [](Settings&) {}},
  };
  for (const Case& c : cases) Run(c);
}

TEST_F(IniTest, LineNumbersCountEveryLineAndPiece) {
  const std::string pad249(249, ' ');
  // "ResignTimes 5" is 13 bytes, so the padding brings the line to exactly 249 bytes.
  const std::string exact = "ResignTimes 5" + std::string(249 - 13, ' ');
  std::string accented;
  for (int i = 0; i < 300; i++) accented += "\xC3\xA9";
  const Case cases[] = {
      {"comments and empty lines count", "\n; note\n\nAggressivity 400\nCowardice -2",
       W(4, "Incorrect AGGRESSIVITY setting; set to 300") + W(5, "Incorrect COWARDICE setting; set to 0"),
       [](Settings& s) { s.aggr = 300, s.aggr_half = 150, s.cow = 0, s.cow_half = 0; }},
      {"crlf lines", "VarietyOfPlay 500\r\nVarietyOfPlay -5\r\n",
       W(1, "Incorrect VarietyOfPlay setting; set to 100") + W(2, "Incorrect VarietyOfPlay setting; set to 0"),
       [](Settings& s) { s.variety = 0; }},
      {"long line in pieces", pad249 + pad249 + "Aggressivity 400\nCowardice 400\n",
       W(3, "Incorrect AGGRESSIVITY setting; set to 300") + W(4, "Incorrect COWARDICE setting; set to 300"),
       [](Settings& s) { s.aggr = s.cow = 300, s.aggr_half = s.cow_half = 150; }},
      {"a line of exactly the limit is one line", exact + "\nAggressivity 400\n",
       W(2, "Incorrect AGGRESSIVITY setting; set to 300"),
       [](Settings& s) { s.rt = 5, s.aggr = 300, s.aggr_half = 150; }},
      {"the same with crlf", exact + "\r\nAggressivity 400\n", W(2, "Incorrect AGGRESSIVITY setting; set to 300"),
       [](Settings& s) { s.rt = 5, s.aggr = 300, s.aggr_half = 150; }},
      {"a piece's end is no key", "ResignTimes 5" + std::string(236, ' ') + "ResignValue 7\n", "",
       [](Settings& s) { s.rt = 5, s.rv = 7; }},
      {"overlong path cut to its piece", "EGTBPath " + std::string(300, 'p') + "\n", "",
       [](Settings& s) { s.path = std::string(240, 'p'); }},
      // Pieces count bytes: 300 two-byte letters and the key fill three.
      {"overlong accented path cut to its piece", "EGTBPath " + accented + "\nAggressivity 400\n",
       W(4, "Incorrect AGGRESSIVITY setting; set to 300"),
       [&](Settings& s) { s.path = accented.substr(0, 240), s.aggr = 300, s.aggr_half = 150; }},
  };
  for (const Case& c : cases) Run(c);
}

// SetUp already applied the defaults, so an unopenable file must print nothing and leave every
// global at Settings{}.
TEST_F(IniTest, MissingFileChangesNothing) {
  testing::internal::CaptureStdout();
  ReadIniFile((dir_ / "none.ini").string().c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Settings::Now(), Settings{});
}

TEST_F(IniTest, OpeningsBookOpensAtOnceAndLaterLinesOverride) {
  std::string book = "~Dravelnor openings book";
  // The explicit length keeps the 12 zero bytes. Built from the literal alone, the string would
  // stop at the first NUL.
  book += std::string(
      "\0\0\0\0"
      "\0\0\0\0"
      "\0\0\0\0",
      12);  // version 0, no nodes
  // The space in the file name checks that the book path keeps its inner blanks.
  const std::string path = Write("My Book.vop", book);
  const std::string missing = (dir_ / "gone.vop").string();
  // Version 0 switches weights and learning off; a later line turns
  // weights back on. A second book line closes the first book.
  EXPECT_EQ(Read("OpeningsBook = " + path + "\nUseBookWeights on\n"),
            "NG: Book learning not supported for book version 0\n0 nodes in openings book\n");
  // The book opens while its line is read. Its version-0 switches apply at once, and the later
  // UseBookWeights line then overrides one of them.
  EXPECT_EQ(book_loaded, 1);
  EXPECT_EQ(use_book_learning, 0);
  EXPECT_EQ(use_book_weights, 1);
  // A failed open still closes the book opened before, so book_loaded drops to 0.
  EXPECT_EQ(Read("OpeningsBook " + missing + "\n"), "Error opening \"" + missing + "\"!\n");
  EXPECT_EQ(book_loaded, 0);
  // A key with no value leaves the open book alone.
  Read("OpeningsBook " + path + "\n");
  ASSERT_EQ(book_loaded, 1);
  // A key with no value prints nothing and does not touch the open book.
  EXPECT_EQ(Read("OpeningsBook =\n"), "");
  EXPECT_EQ(book_loaded, 1);
}
