// Every report of a file the engine cannot read or write, provoked through
// the engine: none holds a word for which xboard takes the engine for one
// that failed to start and drops it ("No such file", "Permission denied",
// ...). The fixed texts are checked in the sources (message_words); these
// reports are composed at run time, with the reason the system gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

struct Provocation {
  const char* what;
  std::vector<ExtraFile> files;
  std::vector<SpecialFile> entries;
  bool copy_values;
  long long file_size_limit;
  std::string command;  // "" for a report of the start-up
  std::string report;   // the beginning of the line it must print
};

constexpr char kIniUnreadable[] = "Dravelnor.ini WARNING: cannot be read (";
constexpr char kTrainingFile[] = "work/chess/dravelnor/release/source.pgn";
// A published game: tuning on it soon keeps a try, which goes to tune.log.
std::string TrainingGame() {
  return ReadWholeFile(std::string(DRAVELNOR_SOURCE_DIR) + "/tests/pgn_scan/world-championship-2023-game1.pgn");
}
const std::string kTrainingGame = TrainingGame();

// Ten positions: the tenth goes to out.epd.
std::string TenPositions() {
  std::string text;
  for (int i = 0; i < 10; i++) text += "8/8/8/8/8/8/8/K6k w - - 0 1\n";
  return text;
}

// Runs the engine until the report comes, then reads all it printed to
// the end.
// The options given say who runs the engine (and which binary).
void ExpectReportWithoutXboardWords(const Provocation& p, SessionOptions options = {}) {
  SCOPED_TRACE(p.what);
  options.files = p.files;
  options.special_files = p.entries;
  options.copy_values = p.copy_values;
  options.file_size_limit = p.file_size_limit;
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  if (LinesWithPrefix(engine.transcript(), p.report).empty()) {
    ASSERT_FALSE(p.command.empty()) << "no report at start-up:\n" << engine.TranscriptText();
    ASSERT_TRUE(engine.Send(p.command));
    ASSERT_TRUE(engine.WaitForPrefix(p.report).matched) << engine.TranscriptText();
  }
  // A tool still running ends at the quit too: what it printed up to the
  // end is read all the same.
  engine.Send("quit");
  engine.WaitExit(2000);
  for (const std::string& line : engine.transcript()) EXPECT_EQ(XboardStartFailureWord(line), "") << line;
  EXPECT_EQ(XboardStartFailureWord(engine.partial() + engine.StandardError()), "") << engine.StandardError();
}

// Small, so that a tool's file passes it soon.
constexpr long long kFileSizeLimit = 1000;

std::string Utf16Text() { return std::string("\xFF\xFEU\0s\0", 6); }

TEST(SessionFileReports, FilesThatCannotBeReadOrWrittenAreToldInTheEnginesWords) {
  const SpecialFile::Kind link = SpecialFile::SYMBOLIC_LINK;
  const Provocation provocations[] = {
      {"ini, a link to nothing", {}, {{link, "Dravelnor.ini", "gone.ini"}}, true, 0, "", kIniUnreadable},
      {"ini, a link loop", {}, {{link, "Dravelnor.ini", "Dravelnor.ini"}}, true, 0, "", kIniUnreadable},
      {"ini, a folder", {}, {{SpecialFile::FOLDER, "Dravelnor.ini", ""}}, true, 0, "", "Dravelnor.ini WARNING"},
      {"ini, UTF-16", {{"Dravelnor.ini", Utf16Text()}}, {}, true, 0, "", "Dravelnor.ini WARNING"},
      {"no values.txt", {}, {}, false, 0, "", "Error loading values.txt"},
      {"values.txt, a link to nothing", {}, {{link, "values.txt", "gone"}}, false, 0, "", "Error loading values.txt"},
      {"values.txt, short", {{"values.txt", "1\n2\n"}}, {}, false, 0, "", "Error loading values.txt"},
      {"book, a link to nothing",
       {{"Dravelnor.ini", "OpeningsBook = gone.vop\n"}},
       {{link, "gone.vop", "nowhere.vop"}},
       true,
       0,
       "",
       "Error opening \"gone.vop\""},
      // A link to nothing is followed to make the file; not into a folder
      // that is not there.
      {"learning file, a link into no folder",
       {{"Dravelnor.ini", "Learning = on\n"}},
       {{link, "Learn.vo1", "gone/Learn.vo1"}},
       true,
       0,
       "",
       "Error creating \"Learn.vo1\""},
      {"learning file, a full disk", {{"Dravelnor.ini", "Learning = on\n"}}, {}, true, 1000, "", "Error creating"},
      {"tablebases, a folder that is not there",
       {{"Dravelnor.ini", "EGTBPath = gone\n"}},
       {},
       true,
       0,
       "",
       "No EGTB files found"},
      {"EPD, missing", {}, {}, true, 0, "epdevl gone.epd", "Error opening \"gone.epd\""},
      {"EPD, UTF-16", {{"pos.epd", Utf16Text()}}, {}, true, 0, "epdevl pos.epd", "Error reading \"pos.epd\""},
      {"out.epd, a full disk",
       {{"pos.epd", TenPositions()}},
       {{link, "out.epd", "/dev/full"}},
       true,
       0,
       "epdevl pos.epd",
       "Error writing \"out.epd\""},
      {"out.epd, a folder",
       {{"pos.epd", TenPositions()}},
       {{SpecialFile::FOLDER, "out.epd", ""}},
       true,
       0,
       "epdevl pos.epd",
       "Error opening \"out.epd\""},
      {"PGN, missing", {}, {}, true, 0, "pgneval", "Error opening file"},
      {"PGN, a link loop", {}, {{link, "work/source.pgn", "source.pgn"}}, true, 0, "pgneval", "Error opening file"},
      {"PGN, UTF-16", {{"work/source.pgn", Utf16Text()}}, {}, true, 0, "pgneval", "Error reading file"},
      {"tune.log, a folder",
       {{kTrainingFile, kTrainingGame}},
       {{SpecialFile::FOLDER, "tune.log", ""}},
       true,
       0,
       "tunenew",
       "Error writing \"tune.log\""},
      {"tune.log, a full disk",
       {{kTrainingFile, kTrainingGame}},
       {{link, "tune.log", "/dev/full"}},
       true,
       0,
       "tunenew",
       "Error writing \"tune.log\""},
      // A limit on the size of the engine's files (ulimit -f) is met like a
      // full disk.
      {"out.epd, past the file-size limit",
       {{"pos.epd", Repeated(TenPositions(), 50)}},
       {},
       true,
       kFileSizeLimit,
       "epdevl pos.epd",
       "Error writing \"out.epd\""},
      {"tune.log, past the file-size limit",
       {{kTrainingFile, kTrainingGame}, {"tune.log", std::string(kFileSizeLimit, 'x')}},
       {},
       true,
       kFileSizeLimit,
       "tunenew",
       "Error writing \"tune.log\""},
  };
  for (const Provocation& p : provocations) ExpectReportWithoutXboardWords(p);
}

// A write that the file-size limit cuts short leaves no half line behind:
// out.epd ends with its last whole line, tune.log is as it was.
TEST(SessionFileReports, AWritePastTheFileSizeLimitLeavesNoLineCutShort) {
  const std::string positions = Repeated(TenPositions(), 50);
  const std::string full_log = std::string(kFileSizeLimit - 11, 'x') + "\n";
  struct Case {
    const char* file;
    std::vector<ExtraFile> files;
    const char* command;
  } cases[] = {
      {"out.epd", {{"pos.epd", positions}}, "epdevl pos.epd"},
      {"tune.log", {{kTrainingFile, kTrainingGame}, {"tune.log", full_log}}, "tunenew"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    SessionOptions options;
    options.files = c.files;
    options.file_size_limit = kFileSizeLimit;
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine));
    ASSERT_TRUE(engine.Send(c.command));
    ASSERT_TRUE(engine.WaitForPrefix(std::string("Error writing \"") + c.file).matched) << engine.TranscriptText();
    engine.Send("quit");
    engine.WaitExit(2000);
    const std::string written = engine.ReadFile(c.file);
    if (std::string(c.file) == "tune.log") {
      // Sizes first: the texts are long.
      EXPECT_EQ(written.size(), full_log.size());
      EXPECT_TRUE(written == full_log);
    } else {
      // Every tenth position, whole lines only, as many as the limit holds.
      const size_t line = TenPositions().size() / 10;
      EXPECT_EQ(written, positions.substr(0, kFileSizeLimit / line * line));
    }
  }
}

// What only permissions keep from the engine: run as the superuser (as CI
// runs the tests), the engine runs as an ordinary user here.
TEST(SessionFileReports, FilesWithoutPermissionAreToldInTheEnginesWords) {
  SessionOptions unprivileged;
  if (const std::string why = RunWithoutPrivileges(&unprivileged); !why.empty()) GTEST_SKIP() << why;
  constexpr int kNoAccess = 0, kReadOnly = 0444;
  const Provocation provocations[] = {
      {"ini", {{"Dravelnor.ini", "Aggressivity = 150\n", kNoAccess}}, {}, true, 0, "", kIniUnreadable},
      {"values.txt", {{"values.txt", "0\n", kNoAccess}}, {}, false, 0, "", "Error loading values.txt"},
      {"book",
       {{"Dravelnor.ini", "OpeningsBook = closed.vop\n"}, {"closed.vop", "", kNoAccess}},
       {},
       true,
       0,
       "",
       "Error opening \"closed.vop\""},
      {"learning file",
       {{"Dravelnor.ini", "Learning = on\n"}, {"Learn.vo1", "", kNoAccess}},
       {},
       true,
       0,
       "",
       "Error opening \"Learn.vo1\""},
      {"EPD", {{"pos.epd", TenPositions(), kNoAccess}}, {}, true, 0, "epdevl pos.epd", "Error opening"},
      {"out.epd",
       {{"pos.epd", TenPositions()}, {"out.epd", "", kReadOnly}},
       {},
       true,
       0,
       "epdevl pos.epd",
       "Error opening \"out.epd\""},
      {"PGN", {{"work/source.pgn", "", kNoAccess}}, {}, true, 0, "pgneval", "Error opening file"},
      {"tune.log",
       {{kTrainingFile, kTrainingGame}, {"tune.log", "", kReadOnly}},
       {},
       true,
       0,
       "tunenew",
       "Error writing \"tune.log\""},
  };
  for (const Provocation& p : provocations) ExpectReportWithoutXboardWords(p, unprivileged);
}

}  // namespace
