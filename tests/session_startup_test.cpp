// Start-up output, the ini file's effect on it, and the ways the engine ends.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "book_writer.h"
#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

const bool k32Bit = sizeof(void*) == 4;

// The start-up output in a directory with values.txt only, the banner line
// held as "" (its revision and date are checked by pattern).
std::vector<std::string> DefaultStartup() {
  return {
      "",
      "Error opening \"Book.vop\"!",
      "Transposition size is 524288 entries (10485760 bytes)",
      k32Bit ? "Pawn hash size is 262144 entries (6291456 bytes)" : "Pawn hash size is 262144 entries (5767168 bytes)",
      "EGTBHashSize = 1048576 bytes",
      "Aggressivity = 100 (50)%",
      "Cowardice = 100 (50)%",
      "ResignValue = 800",
      "ResignTimes = 3",
      "UseEGTB = on",
      "EGTB path = \"c:\\tablebases\\\"",
      "UseBookWeights = on",
      "UseBookLearning = on",
      "BookLearningMode = KILL",
      "VarietyOfPlay = 10",
      "BookLearningBound = 400",
      "UseLearning = off",
      "UseLearningData = off",
      "LogLearningIntoFile = off",
      "Pondering = on",
      "",
      "No EGTB files found",
  };
}

const char kBannerPattern[] = R"(Dravelnor v1\.60 \[r[0-9]+/[0-3][0-9]\.[01][0-9]\.[0-9]{4}\])";

// The start-up output, up to the first "readyok".
std::vector<std::string> StartupLines(EngineSession& engine) {
  const WaitResult result = engine.Sync();
  EXPECT_TRUE(result.matched) << engine.TranscriptText() << engine.StandardError();
  return result.before();
}

void ExpectStartup(const std::vector<std::string>& expected, std::vector<std::string> seen) {
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::regex_match(seen[0], std::regex(kBannerPattern))) << seen[0];
  seen[0] = "";
  EXPECT_EQ(Join(expected), Join(seen));
}

TEST(SessionStartup, PrintsBannerBookErrorSettingsEchoAndTablebaseMessage) {
  EngineSession engine;
  ASSERT_TRUE(engine.started()) << engine.error();
  ExpectStartup(DefaultStartup(), StartupLines(engine));
  engine.CloseInput();
  const ExitResult exit = engine.WaitExit();
  EXPECT_TRUE(exit.exited);
  EXPECT_EQ(exit.code, 0);
  EXPECT_EQ(engine.StandardError(), "");
}

TEST(SessionStartup, WithoutValuesFileReportsItAfterTheBannerAndStillRuns) {
  SessionOptions options;
  options.copy_values = false;
  EngineSession engine(options);
  ASSERT_TRUE(engine.started()) << engine.error();
  std::vector<std::string> expected = DefaultStartup();
  expected.insert(expected.begin() + 1, "Error loading values.txt");
  ExpectStartup(expected, StartupLines(engine));
  const std::vector<std::string> perft = engine.Run("perft 2");
  ASSERT_EQ(perft.size(), 1u) << Join(perft);
  EXPECT_TRUE(std::regex_match(perft[0], std::regex(R"(total moves = 400 time = [0-9]+\.[0-9]{2})"))) << perft[0];
  EXPECT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

// The echo with an ini file: warnings come right after the banner (the ini
// file is read before the book is tried), then the echo with the changed
// lines.
struct IniCase {
  const char* name;
  std::string ini;
  std::vector<std::string> warnings;
  std::map<std::string, std::string> changed;  // line prefix -> whole line ("" drops the line)
};

void PrintTo(const IniCase& c, std::ostream* os) { *os << c.name; }

class SessionIni : public testing::TestWithParam<IniCase> {};

TEST_P(SessionIni, EchoShowsTheSettings) {
  const IniCase& c = GetParam();
  SessionOptions options;
  options.files.push_back({"Dravelnor.ini", c.ini});
  EngineSession engine(options);
  ASSERT_TRUE(engine.started()) << engine.error();

  std::vector<std::string> expected;
  for (const std::string& line : DefaultStartup()) {
    std::string out = line;
    bool keep = true;
    for (const auto& [prefix, replacement] : c.changed) {
      if (!line.empty() && StartsWith(line, prefix)) {
        out = replacement;
        keep = !replacement.empty();
      }
    }
    if (keep) expected.push_back(out);
  }
  expected.insert(expected.begin() + 1, c.warnings.begin(), c.warnings.end());
  ExpectStartup(expected, StartupLines(engine));
  EXPECT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

const IniCase kIniCases[] = {
    {"TranspositionMegabytes",
     "TranspositionSizeMb 64\n",
     {},
     {{"Transposition size", "Transposition size is 3355443 entries (67108860 bytes)"}}},
    {"TranspositionPowerOutOfRange",
     "; sizes\n\nTranspositionSize 26\n",
     {"Dravelnor.ini(3) WARNING: Incorrect hash size setting in Dravelnor.ini; set to default"},
     {}},
    {"PawnHashMegabytes",
     "PawnHashSizeMb = 10\n",
     {},
     {{"Pawn hash size", k32Bit ? "Pawn hash size is 436906 entries (10485744 bytes)"
                                : "Pawn hash size is 476625 entries (10485750 bytes)"}}},
    {"ClampedPercentages",
     "Aggressivity 301\nCowardice -4\n",
     {"Dravelnor.ini(1) WARNING: Incorrect AGGRESSIVITY setting; set to 300",
      "Dravelnor.ini(2) WARNING: Incorrect COWARDICE setting; set to 0"},
     {{"Aggressivity = ", "Aggressivity = 300 (150)%"}, {"Cowardice = ", "Cowardice = 0 (0)%"}}},
    {"WordsAndUnknownToken",
     "UseEGTB yes\nPondering off\nBookLearningMode discover\nUseBookWeights of\n",
     {"Dravelnor.ini(1) WARNING: Token unknown \"yes\""},
     {{"Pondering = ", "Pondering = off"},
      {"BookLearningMode = ", "BookLearningMode = DISCOVER"},
      {"UseBookWeights = ", "UseBookWeights = off"}}},
    {"TablebasesOffKeepsPathAndIsSilent",
     "UseEGTB off\nEGTBPath = d:\\a, e:\\b\n",
     {},
     {{"UseEGTB = ", "UseEGTB = off"}, {"EGTB path = ", "EGTB path = \"d:\\a, e:\\b\""}, {"No EGTB files found", ""}}},
    {"CrlfLinesAndEmptyValue",
     "EGTBHashSize 27\r\nResignValue=\r\nResignTimes = 5\r\n",
     {},
     {{"EGTBHashSize = ", "EGTBHashSize = 134217728 bytes"},
      {"ResignValue = ", "ResignValue = 0"},
      {"ResignTimes = ", "ResignTimes = 5"}}},
    // A tab reads as a blank, as on the command input.
    {"TabsAroundTheEquals",
     "Aggressivity\t=\t150\t\nResignTimes\t7\r\n\tUseEGTB =\toff\nEGTBPath\t=\td:\\a,\te:\\b\n",
     {},
     {{"Aggressivity = ", "Aggressivity = 150 (75)%"},
      {"ResignTimes = ", "ResignTimes = 7"},
      {"UseEGTB = ", "UseEGTB = off"},
      {"EGTB path = ", "EGTB path = \"d:\\a, e:\\b\""},
      {"No EGTB files found", ""}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionIni, testing::ValuesIn(kIniCases),
                         [](const testing::TestParamInfo<IniCase>& info) { return info.param.name; });

// The paths of the ini file keep letters beyond ASCII, in UTF-8 or an 8-bit
// code, byte for byte: the book and the table in a folder so named are
// found. A path written in quotes keeps its closing quote (the opening one
// is a separator), so the book is not found and the default one is tried.
TEST(SessionStartup, IniPathsKeepLettersBeyondAscii) {
  namespace bw = book_writer;
  const bw::Bytes book = bw::BuildBook({bw::NodeOf("4k3/8/8/8/8/8/8/4K3 w - - 0 1", {{"e1d1", 0}})});
  struct Case {
    const char* what;
    std::string folder;
    bool quoted;
  };
  const Case cases[] = {
      {"utf-8", "Dossi\xC3\xA9 \xE6\x9C\xA8", false},
      {"latin-1", "Dossi\xE9", false},
      {"quoted", "Dossi\xC3\xA9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string quote = c.quoted ? "\"" : "";
    SessionOptions options;
    options.files.push_back({c.folder + "/livre.vop", std::string(book.begin(), book.end())});
    options.files.push_back({c.folder + "/kpk.nbw", std::string(81664, '\0')});
    options.files.push_back({"Dravelnor.ini", "OpeningsBook = " + quote + c.folder + "/livre.vop" + quote +
                                                  "\r\nEGTBPath = " + quote + c.folder + quote + "\r\n"});
    EngineSession engine(options);
    ASSERT_TRUE(engine.started()) << engine.error();
    std::vector<std::string> expected;
    const std::string path = c.folder + quote;
    for (const std::string& line : DefaultStartup()) {
      if (StartsWith(line, "Error opening") && !c.quoted)
        expected.push_back("1 nodes in openings book");
      else if (StartsWith(line, "EGTB path = "))
        expected.push_back("EGTB path = \"" + path + "\"");
      else if (line == "No EGTB files found" && !c.quoted)
        expected.push_back("3 piece EGTB files found");
      else
        expected.push_back(line);
    }
    if (c.quoted) expected.insert(expected.begin() + 1, "Error opening \"" + c.folder + "/livre.vop\"\"!");
    ExpectStartup(expected, StartupLines(engine));
    EXPECT_EQ(engine.Run("egtbstat"),
              (std::vector<std::string>{"UseEGTB = TRUE", "tb_path = " + path,
                                        c.quoted ? "No EGTB files found" : "3 piece EGTB files found"}));
    EXPECT_TRUE(engine.Send("quit"));
    EXPECT_EQ(engine.WaitExit().code, 0);
  }
}

// Every way out at the top level ends with status 0 and prints nothing more.
struct ExitCase {
  const char* name;
  const char* line;  // nullptr: end of input
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class SessionExit : public testing::TestWithParam<ExitCase> {};

TEST_P(SessionExit, EndsWithStatusZeroAndNoFurtherOutput) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  if (GetParam().line) {
    // The line behind the quit must never be handled.
    ASSERT_TRUE(engine.SendRaw(std::string(GetParam().line) + "\nisready\n"));
  } else {
    engine.CloseInput();
  }
  const ExitResult exit = engine.WaitExit();
  EXPECT_TRUE(exit.exited) << "signal " << exit.signal << (exit.timed_out ? " (timed out)" : "");
  EXPECT_EQ(exit.code, 0);
  // The start-up's sync is the last thing the engine answered.
  const std::vector<std::string>& all = engine.transcript();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(all.back(), "readyok");
  EXPECT_EQ(LinesWithPrefix(all, "readyok").size(), 1u) << engine.TranscriptText();
  EXPECT_EQ(engine.StandardError(), "");
}

const ExitCase kExitCases[] = {
    {"Quit", "quit"},           {"Q", "q"},
    {"CapitalQuit", "QUIT"},    {"QuitWithWords", "quit now"},
    {"LeadingBlank", "  quit"}, {"EndOfInput", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, SessionExit, testing::ValuesIn(kExitCases),
                         [](const testing::TestParamInfo<ExitCase>& info) { return info.param.name; });

TEST(SessionStartup, LinesSentTogetherAreHandledInOrderUpToTheQuit) {
  EngineSession engine;
  ASSERT_TRUE(Ready(engine));
  ASSERT_TRUE(engine.SendRaw("isready\nperft 1\nisready\nquit\nisready\nperft 2\n"));
  const ExitResult exit = engine.WaitExit();
  EXPECT_EQ(exit.code, 0);
  const std::vector<std::string>& all = engine.transcript();
  std::vector<std::string> after(all.end() - std::min<size_t>(all.size(), 3), all.end());
  ASSERT_EQ(after.size(), 3u);
  EXPECT_EQ(after[0], "readyok");
  EXPECT_TRUE(std::regex_match(after[1], std::regex(R"(total moves = 20 time = [0-9]+\.[0-9]{2})"))) << after[1];
  EXPECT_EQ(after[2], "readyok");
  // One readyok from the sync, two from the batch: nothing behind "quit" ran.
  size_t readyok = 0;
  for (const std::string& line : all) readyok += line == "readyok";
  EXPECT_EQ(readyok, 3u);
}

}  // namespace

namespace {

constexpr long long kSmallAddressSpace = 512ll << 20;
constexpr char kAllocationMessage[] = "An error occured while memory allocation!";

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// An ini file that is there but cannot be read is reported with the
// reason in the engine's own words (the system's hold words for which
// xboard drops the engine), and the engine starts on its defaults. (A
// missing one is silent: the start-up above.)
std::string IniUnreadable(const std::string& reason) {
  return "Dravelnor.ini WARNING: cannot be read (" + reason + "); skipped, the defaults stand";
}

// Then checks on the engine running, if given.
void ExpectDefaultsWithIniWarning(const SessionOptions& options, const std::string& reason,
                                  const std::function<void(EngineSession&)>& check = {}) {
  EngineSession engine(options);
  ASSERT_TRUE(engine.started()) << engine.error();
  std::vector<std::string> expected = DefaultStartup();
  expected.insert(expected.begin() + 1, IniUnreadable(reason));
  ExpectStartup(expected, StartupLines(engine));
  if (check) check(engine);
  EXPECT_TRUE(engine.Send("quit"));
  EXPECT_EQ(engine.WaitExit().code, 0);
}

// A name that lstat finds is there, even when it leads nowhere.
TEST(SessionStartup, AnIniNameThatCannotBeOpenedIsReportedWithTheReason) {
  struct Case {
    const char* what;
    SpecialFile entry;
    const char* reason;
  } cases[] = {
      {"a link to itself", {SpecialFile::SYMBOLIC_LINK, "Dravelnor.ini", "Dravelnor.ini"}, "a symbolic link loop"},
      {"a link to nothing",
       {SpecialFile::SYMBOLIC_LINK, "Dravelnor.ini", "gone.ini"},
       "a symbolic link that leads nowhere"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options;
    options.special_files.push_back(c.entry);
    ExpectDefaultsWithIniWarning(options, c.reason);
  }
}

// Run as the superuser (as CI runs the tests), the engine runs as an
// ordinary user here, for whom the file is unreadable.
TEST(SessionStartup, AnIniWithoutReadPermissionIsReportedWithTheReason) {
  SessionOptions options;
  if (const std::string why = RunWithoutPrivileges(&options); !why.empty()) GTEST_SKIP() << why;
  options.files.push_back({"Dravelnor.ini", "Aggressivity = 150\n", 0});
  const uid_t user = options.run_as_user.empty() ? geteuid() : getpwnam(options.run_as_user.c_str())->pw_uid;
  ExpectDefaultsWithIniWarning(options, "no permission", [user](EngineSession& engine) {
    // The engine's process is that user's: its /proc entry belongs to it.
    struct stat process;
    ASSERT_EQ(stat(("/proc/" + std::to_string(engine.pid())).c_str(), &process), 0);
    EXPECT_EQ(process.st_uid, user);
  });
}

}  // namespace

// A hash table that cannot be had ends the engine with status 1 after the
// message, at start-up (before the echo) and when an option resizes it.
TEST(SessionStartup, FailedHashAllocationExitsWithStatusOne) {
  if (RunsUnderEmulator()) GTEST_SKIP() << "an address-space limit also limits the emulator";
  if (kBuiltWithAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  {
    SessionOptions options;
    options.address_space_limit = kSmallAddressSpace;
    options.files.push_back({"Dravelnor.ini", "TranspositionSizeMb 1024\n"});
    EngineSession engine(options);
    ASSERT_TRUE(engine.started()) << engine.error();
    const ExitResult result = engine.WaitExit();
    ASSERT_TRUE(result.exited) << engine.TranscriptText();
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(engine.transcript(), kAllocationMessage)) << engine.TranscriptText();
    EXPECT_FALSE(Contains(engine.transcript(), "Transposition size is")) << engine.TranscriptText();
  }
  {
    SessionOptions options;
    options.address_space_limit = kSmallAddressSpace;
    EngineSession engine(options);
    ASSERT_TRUE(engine.started()) << engine.error();
    // The default sizes fit in the limit: the engine answers.
    ASSERT_TRUE(engine.Sync().matched) << engine.TranscriptText();
    engine.Send("setoption name Hash value 1024");
    const ExitResult result = engine.WaitExit();
    ASSERT_TRUE(result.exited) << engine.TranscriptText();
    EXPECT_EQ(result.code, 1);
    EXPECT_TRUE(Contains(engine.transcript(), kAllocationMessage)) << engine.TranscriptText();
  }
}

// Memory that runs out where the engine has no other answer ends it with
// its own message and status 1, as a hash table that cannot be had does,
// never with an abort. Here the pings a front end sends while the engine
// is on move, which wait for its move, outgrow an address space that
// leaves a megabyte beside what the engine uses while it searches.
TEST(SessionStartup, MemoryThatRunsOutEndsTheEngineWithItsMessage) {
  if (RunsUnderEmulator()) GTEST_SKIP() << "an address-space limit also limits the emulator";
  if (kBuiltWithAddressSanitizer) GTEST_SKIP() << "the address sanitizer reserves more address space than the limit";
  const std::vector<std::string> search = {"xboard", "new", "easy", "st 30", "go"};
  const auto start_search = [&](EngineSession& engine) {
    for (const std::string& line : search) ASSERT_TRUE(engine.Send(line));
    // The first thinking line: the search runs.
    ASSERT_TRUE(engine.WaitForRegex(" *[0-9]+ +-?[0-9]+ .*").matched) << engine.TranscriptText();
  };
  long long used = 0;
  {
    EngineSession engine;
    ASSERT_TRUE(Ready(engine));
    start_search(engine);
    std::istringstream status(ReadWholeFile("/proc/" + std::to_string(engine.pid()) + "/status"));
    for (std::string line; std::getline(status, line);)
      if (StartsWith(line, "VmSize:")) used = std::stoll(line.substr(7)) << 10;
    ASSERT_GT(used, 0);
  }
  constexpr long long kRoomLeft = 1ll << 20;
  SessionOptions options;
  options.address_space_limit = used + kRoomLeft;
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine)) << engine.TranscriptText();
  start_search(engine);
  // Far more than the room left holds; the engine may end before it has
  // read them all.
  engine.SendRaw(Repeated("ping 1\n", 300000));
  const ExitResult result = engine.WaitExit();
  ASSERT_TRUE(result.exited) << "signal " << result.signal << "\n" << engine.StandardError();
  EXPECT_EQ(result.code, 1);
  EXPECT_TRUE(Contains(engine.transcript(), kAllocationMessage)) << engine.TranscriptText();
  EXPECT_EQ(engine.StandardError(), "");
}

// A file read at start-up that is no regular file (a FIFO, a device, a
// folder) is never read: the open cannot wait and nothing is read from it.
// It is reported and taken as missing, or refused as its kind of file is,
// and the engine answers as usual.
TEST(SessionStartup, FilesThatAreNotRegularFilesAreReportedAndSkipped) {
  const char* const kIniSkipped = "Dravelnor.ini WARNING: not a regular file; skipped, the defaults stand";
  const char* const kNoLearningFile = "\"Learn.vo1\" is not a learning file: learning is off";
  struct Case {
    const char* what;
    SpecialFile entry;
    bool copy_values;
    std::string ini;
    std::vector<std::string> after_banner;       // inserted after the banner
    std::map<std::string, std::string> changed;  // line prefix -> whole line
    std::vector<std::string> after_echo;         // inserted before the tablebase line
  };
  const Case cases[] = {
      {"ini FIFO", {SpecialFile::FIFO, "Dravelnor.ini", ""}, true, "", {kIniSkipped}, {}, {}},
      {"ini link to /dev/zero",
       {SpecialFile::SYMBOLIC_LINK, "Dravelnor.ini", "/dev/zero"},
       true,
       "",
       {kIniSkipped},
       {},
       {}},
      {"ini folder", {SpecialFile::FOLDER, "Dravelnor.ini", ""}, true, "", {kIniSkipped}, {}, {}},
      {"values.txt FIFO", {SpecialFile::FIFO, "values.txt", ""}, false, "", {"Error loading values.txt"}, {}, {}},
      {"values.txt link to /dev/zero",
       {SpecialFile::SYMBOLIC_LINK, "values.txt", "/dev/zero"},
       false,
       "",
       {"Error loading values.txt"},
       {},
       {}},
      {"book FIFO", {SpecialFile::FIFO, "Book.vop", ""}, true, "", {}, {{"Error opening", "Invalid book format"}}, {}},
      {"learning file FIFO",
       {SpecialFile::FIFO, "Learn.vo1", ""},
       true,
       "Learning = on\n",
       {},
       {{"UseLearning =", "UseLearning = on"}},
       {kNoLearningFile}},
      {"learning file link to /dev/zero",
       {SpecialFile::SYMBOLIC_LINK, "Learn.vo1", "/dev/zero"},
       true,
       "Learning = on\nUseLearningData = on\n",
       {},
       {{"UseLearning =", "UseLearning = on"}, {"UseLearningData =", "UseLearningData = on"}},
       {kNoLearningFile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options;
    options.copy_values = c.copy_values;
    if (!c.ini.empty()) options.files.push_back({"Dravelnor.ini", c.ini});
    options.special_files.push_back(c.entry);
    EngineSession engine(options);
    ASSERT_TRUE(engine.started()) << engine.error();
    std::vector<std::string> expected;
    for (const std::string& line : DefaultStartup()) {
      std::string out = line;
      for (const auto& [prefix, replacement] : c.changed)
        if (!line.empty() && StartsWith(line, prefix)) out = replacement;
      expected.push_back(out);
    }
    expected.insert(expected.end() - 1, c.after_echo.begin(), c.after_echo.end());
    expected.insert(expected.begin() + 1, c.after_banner.begin(), c.after_banner.end());
    const WaitResult start = engine.Sync(10000);
    ASSERT_TRUE(start.matched) << "no readyok after: " << engine.TranscriptText();
    ExpectStartup(expected, start.before());
    const std::vector<std::string> perft = engine.Run("perft 2");
    ASSERT_EQ(perft.size(), 1u) << Join(perft);
    EXPECT_TRUE(StartsWith(perft[0], "total moves = 400 ")) << perft[0];
    EXPECT_TRUE(engine.Send("quit"));
    EXPECT_EQ(engine.WaitExit().code, 0);
  }
}

// A start with standard descriptors closed ("./dravelnor >&-", as some
// service managers and scripts start programs): each is opened on /dev/null
// before any file, so that no file of the engine takes its number. Else the
// learning file would receive the protocol text (on descriptor 1), be read
// as the commands (0), or receive what is written to standard error (2).
// Without input the engine ends as at the end of its input.
TEST(SessionStartup, ClosedStandardDescriptorsAreTakenByNoFile) {
  // A learning file whose one record (unlinked, as a crash may leave one)
  // holds a command among its bytes: read as input, it would run.
  std::string learning(262167, '\0');
  learning.replace(0, 23, "Dravelnor learning file");
  learning += std::string("\nperft 2\n") + std::string(15, '\0');
  const std::string ini = "Learning = on\nUseLearningData = on\nLogLearningIntoFile = on\n";
  auto with_learning = [&](const std::vector<int>& closed) {
    SessionOptions options;
    options.files = {{"Dravelnor.ini", ini}, {"Learn.vo1", learning}};
    options.closed_descriptors = closed;
    return options;
  };
  // What the engine prints when its input ends at once.
  EngineSession reference(with_learning({}));
  ASSERT_TRUE(reference.started()) << reference.error();
  reference.CloseInput();
  ASSERT_TRUE(reference.WaitExit().exited);
  ASSERT_FALSE(reference.transcript().empty());

  for (const std::vector<int>& closed : std::vector<std::vector<int>>{{0}, {1}, {2}, {1, 2}, {0, 1, 2}}) {
    const auto is_closed = [&](int fd) {
      for (const int one : closed)
        if (one == fd) return true;
      return false;
    };
    std::string what = "closed:";
    for (const int fd : closed) what += " " + std::to_string(fd);
    SCOPED_TRACE(what);
    EngineSession engine(with_learning(closed));
    ASSERT_TRUE(engine.started()) << engine.error();
    if (!is_closed(0)) {
      ASSERT_TRUE(engine.Send("uci"));
      if (!is_closed(1)) {
        ASSERT_TRUE(engine.WaitForLine("uciok").matched) << engine.TranscriptText();
        // The closed ones are the engine's /dev/null now.
        for (const int fd : closed) {
          std::error_code ec;
          const std::string place = "/proc/" + std::to_string(engine.pid()) + "/fd/" + std::to_string(fd);
          EXPECT_EQ(std::filesystem::read_symlink(place, ec).string(), "/dev/null") << place;
        }
      }
      ASSERT_TRUE(engine.Send("go depth 3"));
      ASSERT_TRUE(engine.Send("quit"));
    }
    const ExitResult exit = engine.WaitExit();
    EXPECT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();
    EXPECT_TRUE(engine.ReadFile("Learn.vo1") == learning) << "the learning file was changed";
    if (is_closed(0) && !is_closed(1)) EXPECT_EQ(Join(engine.transcript()), Join(reference.transcript()));
  }
}
