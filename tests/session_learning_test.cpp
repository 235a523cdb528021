// Position learning in real sessions: the learning file made at start-up
// when the ini file asks for learning, a lost position learnt and logged in
// a UCI game, a stored score taken by the search, and damaged or unusable
// files that the engine reports and plays on with. Every file is checked
// byte by byte after the engine quit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"
#include "board/notation.h"
#include "book/learning.h"
#include "session_harness.h"
#include "test_util.h"

using namespace session;

namespace {

constexpr uint32_t kHeader = 262167;

std::string EmptyFile() {
  std::string bytes(kHeader, '\0');
  bytes.replace(0, 23, "Dravelnor learning file");
  return bytes;
}
void Put(std::string& bytes, size_t at, uint32_t value) {
  if (bytes.size() < at + 4) bytes.resize(at + 4, '\0');
  for (int i = 0; i < 4; i++) bytes[at + i] = char(uint8_t(value >> (8 * i)));
}
size_t Head(uint32_t key0) { return 23 + 4 * size_t(key0 & 0xFFFF); }
// Appends a record {depth, eval, move, key0, key1, next} and links it as the
// only one of its bucket (the keys' buckets differ in these fixtures).
void AppendRecord(std::string& bytes, int32_t depth, int32_t eval, uint32_t move, uint32_t key0, uint32_t key1,
                  uint32_t next = 0) {
  const size_t at = bytes.size();
  for (uint32_t v : {uint32_t(depth), uint32_t(eval), move, key0, key1, next}) Put(bytes, bytes.size(), v);
  Put(bytes, Head(key0), uint32_t(at));
}

// The position's keys and the move word, from the board code.
struct Position {
  uint32_t key0, key1;
};
Position KeysOf(const std::string& fen, const std::vector<std::string>& moves = {}) {
  InitBoardForTests();
  SetPosition(fen.c_str());
  for (const std::string& m : moves) PlayMove(m.c_str());
  return {LearnKey0(thread_board.Key), LearnKey1(thread_board.Key)};
}
Move MoveWord(const std::string& fen, const std::string& move) {
  InitBoardForTests();
  SetPosition(fen.c_str());
  return FindLegal(move.c_str());
}

SessionOptions WithIni(const std::string& ini, const std::string* learn_file = nullptr) {
  SessionOptions options;
  options.files.push_back({"Dravelnor.ini", ini});
  if (learn_file) options.files.push_back({"Learn.vo1", *learn_file});
  return options;
}

void StartUci(EngineSession& engine) { ASSERT_TRUE(UciReady(engine)); }

struct SearchResult {
  std::string move;
  std::string score;  // "cp N" or "mate N" of the last thinking line
  int depth = 0;      // its depth
  std::vector<std::string> lines;
};
SearchResult Go(EngineSession& engine, const std::string& position, int depth, int timeout_ms = 120000) {
  SearchResult r;
  EXPECT_TRUE(engine.Send(position));
  EXPECT_TRUE(engine.Send("go depth " + std::to_string(depth)));
  const WaitResult result = engine.WaitForPrefix("bestmove", timeout_ms);
  EXPECT_TRUE(result.matched) << engine.TranscriptText();
  r.lines = result.before();
  const std::vector<std::string> words = Split(result.match());
  if (words.size() >= 2) r.move = words[1];
  for (const std::string& line : LinesWithPrefix(r.lines, "info depth")) {
    const std::vector<std::string> w = Split(line);
    for (size_t i = 0; i + 2 < w.size(); i++)
      if (w[i] == "score") r.score = w[i + 1] + " " + w[i + 2];
    r.depth = std::stoi(w[2]);
  }
  return r;
}
// The centipawns of a "cp N" score; fails the test for a mate score.
int Cp(const SearchResult& r) {
  EXPECT_EQ(r.score.rfind("cp ", 0), 0u) << r.score;
  return r.score.rfind("cp ", 0) == 0 ? std::stoi(r.score.substr(3)) : 0;
}

std::string Quit(EngineSession& engine, const std::string& file) {
  EXPECT_TRUE(engine.Send("quit"));
  const ExitResult exit = engine.WaitExit();
  EXPECT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();
  bool found = false;
  const std::string bytes = engine.ReadFile(file, &found);
  return found ? bytes : "(missing)";
}

TEST(SessionLearning, StartUpMakesTheFileWhenLearningOrItsDataIsOnAndLeavesAnOldOneAlone) {
  struct Case {
    const char* ini;
    bool made;
  } cases[] = {
      {"", false},
      {"Learning = on\n", true},
      {"UseLearningData = on\n", true},
      {"Learning = off\nUseLearningData = off\nLogLearningIntoFile = on\n", false},
  };
  for (const Case& c : cases) {
    EngineSession engine(WithIni(c.ini));
    ASSERT_TRUE(Ready(engine)) << c.ini;
    const std::string file = Quit(engine, "Learn.vo1");
    EXPECT_EQ(file, c.made ? EmptyFile() : "(missing)") << c.ini;
    EXPECT_TRUE(LinesWithPrefix(engine.transcript(), "\"Learn.vo1\"").empty()) << engine.TranscriptText();
  }

  std::string old = EmptyFile();
  AppendRecord(old, 50, 33, 0x1234, 0xAAAA0001, 0xBBBBAAAA);
  EngineSession engine(WithIni("Learning = on\nUseLearningData = on\n", &old));
  StartUci(engine);
  Go(engine, "position startpos", 3);
  EXPECT_EQ(Quit(engine, "Learn.vo1"), old);
}

// How many lines are exactly the text.
long Count(const std::vector<std::string>& lines, const std::string& text) {
  return long(std::count(lines.begin(), lines.end(), text));
}

// A creation that the disk cuts short (here a limit on the size of the
// files the engine writes) is reported and leaves nothing behind, neither
// the file nor any of its own: so the next start, with room again, makes
// the file as if none had been tried, and learning is on.
TEST(SessionLearning, ACreationCutShortLeavesNoFileAndTheNextStartMakesIt) {
  const std::string ini = "Learning = on\nUseLearningData = on\n";
  SessionOptions cut = WithIni(ini);
  cut.file_size_limit = 100000;
  EngineSession first(cut);
  StartUci(first);
  EXPECT_FALSE(Go(first, "position startpos moves e2e4", 5).move.empty());
  EXPECT_EQ(Quit(first, "Learn.vo1"), "(missing)");
  EXPECT_EQ(LinesWithPrefix(first.transcript(), "Error creating \"Learn.vo1\"!").size(), 1u) << first.TranscriptText();
  EXPECT_EQ(FolderEntries(first.directory()), (std::vector<std::string>{"Dravelnor.ini", "values.txt"}));

  SessionOptions again;
  again.directory = first.directory();
  EngineSession second(again);
  StartUci(second);
  EXPECT_EQ(Quit(second, "Learn.vo1"), EmptyFile());
  EXPECT_TRUE(LinesWithPrefix(second.transcript(), "\"Learn.vo1\"").empty()) << second.TranscriptText();
  EXPECT_TRUE(LinesWithPrefix(second.transcript(), "Error creating").empty()) << second.TranscriptText();
}

// The number of a process that has ended: a child that exits at once and
// is reaped.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  EXPECT_GT(child, 0);
  EXPECT_EQ(waitpid(child, &status, 0), child);
  return child;
}

// A lock held on the named file by this process until the object goes, as
// the engine making a temporary holds one.
struct HeldLock {
  int fd = -1;
  explicit HeldLock(const std::string& path) {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_TRUE(fd >= 0 && flock(fd, LOCK_EX) == 0) << path << ": " << std::strerror(errno);
  }
  ~HeldLock() {
    if (fd >= 0) close(fd);
  }
};

// A start killed while it made the learning file leaves the temporary it
// wrote the file under, "Learn.vo1.<process>-<attempt>.new". A later start
// removes such a one when nobody writes it: its lock is free, whatever its
// number says (a dead engine's, or one that a live process has taken
// since). One that a live engine holds locked stays, though its number is
// none that this start sees run (an engine in another PID namespace or on
// another machine); so does every other name, however like, and anything
// but a regular file.
TEST(SessionLearning, StartUpRemovesOnlyTheTemporariesThatNoEngineIsWriting) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  const std::string folder = MakeTestFolder("temporaries");
  ASSERT_FALSE(folder.empty());
  const std::vector<std::string> removed = {"Learn.vo1." + dead + "-0.new", "Learn.vo1." + dead + "-7.new",
                                            "Learn.vo1." + alive + "-0.new"};
  const std::vector<std::string> locked = {"Learn.vo1." + dead + "-4.new", "Learn.vo1." + alive + "-5.new"};
  const std::vector<std::string> kept = {
      "Learn.vo1." + dead + ".new",   "Learn.vo1." + dead + "-0.new.old", "Learn.vo1.0" + dead + "-0.new",
      "Learn.vo1." + dead + "-x.new", "Learn.vo1." + dead + "-0.newer",   "learn.vo1." + dead + "-0.new",
      "Book.vop." + dead + "-0.new",  "Learn.vo1." + dead + "-100.new",   "Learn.vo1.x" + dead + "-0.new"};
  for (const std::vector<std::string>* names : {&removed, &locked, &kept})
    for (const std::string& name : *names) std::ofstream(folder + "/" + name, std::ios::binary) << EmptyFile();
  // Not files this engine makes: a folder, and a link to a file.
  const std::vector<std::string> others = {"Learn.vo1." + dead + "-1.new", "Learn.vo1." + dead + "-2.new"};
  ASSERT_TRUE(MakeSpecialFile(folder, {SpecialFile::FOLDER, others[0], ""}));
  ASSERT_TRUE(MakeSpecialFile(folder, {SpecialFile::SYMBOLIC_LINK, others[1], "Book.vop." + dead + "-0.new"}));
  std::vector<std::unique_ptr<HeldLock>> locks;
  for (const std::string& name : locked) locks.push_back(std::make_unique<HeldLock>(folder + "/" + name));

  SessionOptions options = WithIni("Learning = on\n");
  options.directory = folder;
  EngineSession engine(options);
  ASSERT_TRUE(Ready(engine));
  EXPECT_EQ(Quit(engine, "Learn.vo1"), EmptyFile());
  EXPECT_TRUE(LinesWithPrefix(engine.transcript(), "\"Learn.vo1\"").empty()) << engine.TranscriptText();

  std::vector<std::string> expected = kept;
  for (const std::vector<std::string>* names : {&locked, &others})
    expected.insert(expected.end(), names->begin(), names->end());
  for (const char* name : {"Dravelnor.ini", "Learn.vo1", "values.txt"}) expected.push_back(name);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Join(FolderEntries(folder)), Join(expected));
  locks.clear();
  std::filesystem::remove_all(folder);
}

// True when the shell command runs and succeeds here.
bool Runs(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A launcher that starts the engine under strace with these options.
// LeakSanitizer cannot stop the threads of a process that strace traces
// (the sanitizer build of CI checks leaks): the traced engine goes without.
std::vector<std::string> UnderStrace(const std::vector<std::string>& options) {
  const char* sanitizer_options = std::getenv("ASAN_OPTIONS");
  std::vector<std::string> launcher = {
      "env",    std::string("ASAN_OPTIONS=") + (sanitizer_options ? sanitizer_options : "") + ":detect_leaks=0",
      "strace", "-qq",
      "-o",     "/dev/null"};
  launcher.insert(launcher.end(), options.begin(), options.end());
  return launcher;
}

// The user's case itself: two engines share a folder, each in its own PID
// namespace (as in containers), so that neither sees the other's process
// run. The first is held in the middle of making the learning file (its
// fsync delayed by strace); the second starts meanwhile in a namespace of
// its own. The first engine's temporary stays, and both learn into one
// whole file.
TEST(SessionLearning, AStartInAnotherPidNamespaceLeavesALiveEnginesTemporary) {
  if (RunsUnderEmulator()) GTEST_SKIP() << "strace would trace the emulator";
  if (!Runs("strace -qq -o /dev/null -e trace=fsync -e inject=fsync:delay_enter=1ms true") ||
      !Runs("unshare --pid --fork --kill-child true"))
    GTEST_SKIP() << "needs strace and new PID namespaces (the superuser)";
  SessionOptions held = WithIni("Learning = on\n");
  held.launcher = UnderStrace({"-e", "trace=fsync", "-e", "inject=fsync:delay_enter=6s"});
  EngineSession first(held);
  ASSERT_TRUE(first.started()) << first.error();
  std::string temporary;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (temporary.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : FolderEntries(first.directory()))
      if (StartsWith(name, "Learn.vo1.") && name.size() > 4 && name.substr(name.size() - 4) == ".new") temporary = name;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_FALSE(temporary.empty()) << "the first engine made no temporary";

  SessionOptions own_namespace;
  own_namespace.directory = first.directory();
  own_namespace.launcher = {"unshare", "--pid", "--fork", "--kill-child"};
  EngineSession second(own_namespace);
  ASSERT_TRUE(Ready(second));
  EXPECT_TRUE(std::filesystem::exists(first.directory() + "/" + temporary)) << "the live engine's " << temporary;
  ASSERT_TRUE(Ready(first));
  for (EngineSession* engine : {&first, &second}) {
    EXPECT_EQ(Quit(*engine, "Learn.vo1"), EmptyFile());
    EXPECT_TRUE(LinesWithPrefix(engine->transcript(), "\"Learn.vo1\"").empty()) << engine->TranscriptText();
    EXPECT_TRUE(LinesWithPrefix(engine->transcript(), "Error creating").empty()) << engine->TranscriptText();
  }
  EXPECT_EQ(Join(FolderEntries(first.directory())), Join({"Dravelnor.ini", "Learn.vo1", "values.txt"}));
}

// White is lost here but a shallow search does not see it: black's queen
// and knight win material on the white king. A second engine plays black.
constexpr char kLostFen[] = "rq4k1/5ppp/8/8/6n1/8/PP4PP/QR3RK1 w - - 0 1";

// Plays the lost game from kLostFen: the engine's first move from a shallow
// search, then two from deeper ones, each answered by black. Checks what
// the scenario needs of the searches: a fall of more than 40 from a score
// above -180 to one below 520, then a score below -400.
void PlayLostGame(EngineSession& white, EngineSession& black, std::vector<SearchResult>* own) {
  std::vector<std::string> moves;
  auto position = [&] {
    std::string text = std::string("position fen ") + kLostFen;
    if (!moves.empty()) text += " moves";
    for (const std::string& m : moves) text += " " + m;
    return text;
  };
  for (int depth : {4, 8, 8}) {
    own->push_back(Go(white, position(), depth));
    ASSERT_TRUE(IsLegalIn(kLostFen, moves, own->back().move)) << own->back().move;
    moves.push_back(own->back().move);
    const SearchResult reply = Go(black, position(), 10);
    ASSERT_TRUE(IsLegalIn(kLostFen, moves, reply.move)) << reply.move;
    moves.push_back(reply.move);
  }
  const int first = Cp((*own)[0]), second = Cp((*own)[1]);
  ASSERT_GT(first, -180);
  ASSERT_LT(second - first, -40);
  ASSERT_LT(second, 520);
  ASSERT_TRUE((*own)[2].score.rfind("mate -", 0) == 0 || Cp((*own)[2]) < -400) << (*own)[2].score;
}

// The lost game against an engine of its own playing black; white has
// started in UCI.
void PlayLostGame(EngineSession& white, std::vector<SearchResult>* own) {
  EngineSession black;
  StartUci(black);
  PlayLostGame(white, black, own);
}

// What the lost game stores: the file with its one record, and its log line.
struct Learnt {
  std::string file;
  std::string log;
};
Learnt LearntFromLostGame(const std::vector<SearchResult>& own) {
  const int first = Cp(own[0]), second = Cp(own[1]);
  const int depth = (own[1].depth - 1) * 4 + 2;
  Learnt learnt;
  learnt.log = "0\tAdd: Depth = " + std::to_string(depth) + "\tOldEvaluation = " + std::to_string(first) +
               "\tEvaluaton = " + std::to_string(second) + "\tFEN = rq4k1/5ppp/8/8/6n1/8/PP4PP/QR3RK1 w - - " +
               own[0].move + "\n";
  learnt.file = EmptyFile();
  const Position start = KeysOf(kLostFen);
  AppendRecord(learnt.file, depth, second, MoveWord(kLostFen, own[0].move), start.key0, start.key1);
  return learnt;
}

TEST(SessionLearning, AScoreThatFallsAndFallsFurtherIsStoredAndLogged) {
  EngineSession white(WithIni("Learning = on\nLogLearningIntoFile = on\n"));
  EngineSession black;
  StartUci(white);
  StartUci(black);
  std::vector<SearchResult> own;
  ASSERT_NO_FATAL_FAILURE(PlayLostGame(white, black, &own));
  const Learnt learnt = LearntFromLostGame(own);
  EXPECT_EQ(Quit(white, "Learn.vo1"), learnt.file);
  EXPECT_EQ(white.ReadFile("learn.log"), learnt.log);
  EXPECT_EQ(Quit(black, "Learn.vo1"), "(missing)");
}

// The process that a launcher started (its only child), 0 when none.
pid_t LaunchedProcess(pid_t launcher) {
  const std::string pid = std::to_string(launcher);
  std::ifstream children("/proc/" + pid + "/task/" + pid + "/children");
  long child = 0;
  return children >> child ? pid_t(child) : 0;
}

// True when the process holds open a learning file that has lost its name
// (it shows as "... (deleted)").
bool HoldsDeletedLearningFile(pid_t pid) {
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    if (target.find("/Learn.vo1 (deleted)") != std::string::npos) return true;
  }
  return false;
}

// Engines that share a folder on a file system without hard links (exFAT,
// FAT: faked here by strace, which fails every link() as they do, with
// EPERM) all start while there is no learning file yet. Each makes one
// under its own name and gives it the file's name by a rename, held up here
// to widen the instant between an engine's look and its rename, which would
// replace a file another engine made and already uses. No engine may be
// left with a file that lost its name, and what the first engine learns
// must be in the file under the name, as its learn.log line says.
TEST(SessionLearning, EnginesStartingTogetherWithoutHardLinksShareOneFile) {
  if (RunsUnderEmulator()) GTEST_SKIP() << "strace would trace the emulator";
  const std::string self = std::to_string(getpid());
  if (!Runs("strace -qq -o /dev/null -e inject=link:error=EPERM true") ||
      !std::ifstream("/proc/" + self + "/task/" + self + "/children").good())
    GTEST_SKIP() << "needs strace and the children of a process in /proc";
  constexpr int kEngines = 6;
  const std::string folder = MakeTestFolder("no-hard-links");
  ASSERT_FALSE(folder.empty());
  std::vector<std::unique_ptr<EngineSession>> engines;
  for (int i = 0; i < kEngines; i++) {
    // The ini file is written once: rewritten, a starting engine could read
    // it half made.
    SessionOptions options = i == 0 ? WithIni("Learning = on\nLogLearningIntoFile = on\n") : SessionOptions();
    options.directory = folder;
    options.launcher =
        UnderStrace({"-e", "trace=link,linkat,rename,renameat,renameat2", "-e", "inject=link,linkat:error=EPERM", "-e",
                     "inject=rename,renameat,renameat2:delay_enter=300ms"});
    engines.push_back(std::make_unique<EngineSession>(options));
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  for (auto& engine : engines) StartUci(*engine);
  int holding_deleted = 0;
  for (auto& engine : engines) {
    const pid_t pid = LaunchedProcess(engine->pid());
    ASSERT_GT(pid, 0);
    if (HoldsDeletedLearningFile(pid)) holding_deleted++;
  }
  EXPECT_EQ(holding_deleted, 0) << "engines that learn into a file with no name";

  std::vector<SearchResult> own;
  ASSERT_NO_FATAL_FAILURE(PlayLostGame(*engines[0], &own));
  const Learnt learnt = LearntFromLostGame(own);
  for (auto& engine : engines) {
    Quit(*engine, "Learn.vo1");
    EXPECT_TRUE(LinesWithPrefix(engine->transcript(), "info string \"Learn.vo1\"").empty()) << engine->TranscriptText();
    EXPECT_TRUE(LinesWithPrefix(engine->transcript(), "info string Error").empty()) << engine->TranscriptText();
  }
  EXPECT_TRUE(ReadWholeFile(folder + "/Learn.vo1") == learnt.file) << "the learning file under the name differs";
  EXPECT_EQ(ReadWholeFile(folder + "/learn.log"), learnt.log);
  EXPECT_EQ(Join(FolderEntries(folder)), Join({"Dravelnor.ini", "Learn.vo1", "learn.log", "values.txt"}));
  engines.clear();
  std::filesystem::remove_all(folder);
}

// In a folder that other users may write into, one of them plants the
// learning file or learn.log as a symbolic link to a file of the engine's
// user elsewhere. A link of another user than the engine's own (the tests
// run as the superuser) or the folder's owner is not followed: the file
// behind it stays as it was (or is not made), the refusal is reported as
// that file's failure with the reason, and the engine plays on. The other
// links are followed, also to files yet to be made: the learning file is
// made behind its link at start-up, learn.log with its first line.
TEST(SessionLearning, NoLearningIsWrittenThroughAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  constexpr long kNoLink = -2;
  struct Case {
    const char* what;
    long folder_owner;
    long file_link;   // the owner of the link in the learning file's place
    long log_link;    // the same for learn.log
    bool to_be_made;  // the files the links lead to are not there yet
  } cases[] = {
      {"learn.log another user's link", kRoot, kNoLink, kNobody, false},
      {"Learn.vo1 another user's link", kNobody, kOtherUser, kNoLink, false},
      {"the engine user's links", kNobody, kRoot, kRoot, false},
      {"the folder owner's links", kNobody, kNobody, kNobody, false},
      {"the engine user's links to files yet to be made", kNobody, kRoot, kRoot, true},
      {"the folder owner's links to files yet to be made", kNobody, kNobody, kNobody, true},
      {"another user's link to a learning file yet to be made", kNobody, kOtherUser, kNoLink, true},
      {"another user's link to a learn.log yet to be made", kRoot, kNoLink, kNobody, true},
  };
  const std::string old_log = "an older line\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = MakeTestFolder("own");
    const std::string shared = MakeTestFolder("shared");
    ASSERT_FALSE(own.empty() || shared.empty());
    ASSERT_EQ(chown(shared.c_str(), uid_t(c.folder_owner), gid_t(-1)), 0);
    if (!c.to_be_made) {
      std::ofstream(own + "/Learn.vo1", std::ios::binary) << EmptyFile();
      std::ofstream(own + "/learn.log", std::ios::binary) << old_log;
    }
    SessionOptions options = WithIni("Learning = on\nLogLearningIntoFile = on\n");
    options.directory = shared;
    auto followed = [&](long owner) { return owner == kRoot || owner == c.folder_owner; };
    for (const auto& [name, owner] :
         {std::pair<const char*, long>{"Learn.vo1", c.file_link}, {"learn.log", c.log_link}})
      if (owner != kNoLink)
        options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, name, own + "/" + name, owner});

    EngineSession white(options);
    StartUci(white);
    std::vector<SearchResult> own_moves;
    ASSERT_NO_FATAL_FAILURE(PlayLostGame(white, &own_moves));
    const Learnt learnt = LearntFromLostGame(own_moves);
    EXPECT_TRUE(white.Send("quit"));
    EXPECT_TRUE(white.WaitExit().exited);

    const bool file_used = c.file_link == kNoLink || followed(c.file_link);
    const bool log_used = file_used && (c.log_link == kNoLink || followed(c.log_link));
    // The files the links lead to, or the engine's own in their place.
    const std::string file_path = (c.file_link == kNoLink ? shared : own) + "/Learn.vo1";
    const std::string log_path = (c.log_link == kNoLink ? shared : own) + "/learn.log";
    const std::string file = ReadWholeFile(file_path);
    const std::string log = ReadWholeFile(log_path);
    EXPECT_TRUE(file == (file_used ? learnt.file : c.to_be_made ? "" : EmptyFile())) << "the learning file differs";
    EXPECT_EQ(std::filesystem::exists(file_path), file_used || !c.to_be_made);
    const std::string log_before = c.log_link == kNoLink || c.to_be_made ? "" : old_log;
    EXPECT_EQ(log, log_before + (log_used ? learnt.log : ""));
    EXPECT_EQ(std::filesystem::exists(log_path), log_used || !log_before.empty());
    // The start-up's report of a file that cannot be made, or opened, and
    // the game's of the log: each with the reason.
    const std::string file_failure = c.to_be_made ? "Error creating \"Learn.vo1\"!" : "Error opening \"Learn.vo1\"!";
    const std::string refused = " (a symbolic link of another user, not followed)";
    EXPECT_EQ(Count(white.transcript(), file_failure + refused), file_used ? 0 : 1) << white.TranscriptText();
    EXPECT_EQ(Count(white.transcript(), "info string Error writing \"learn.log\"!" + refused),
              file_used && !log_used ? 1 : 0)
        << white.TranscriptText();
    // No other report of either file.
    EXPECT_EQ(LinesWithPrefix(white.transcript(), "Error opening \"Learn.vo1\"").size() +
                  LinesWithPrefix(white.transcript(), "Error creating \"Learn.vo1\"").size(),
              file_used ? 0u : 1u)
        << white.TranscriptText();
    EXPECT_EQ(LinesWithPrefix(white.transcript(), "info string Error writing").size(), file_used && !log_used ? 1u : 0u)
        << white.TranscriptText();
    // The links stay as they were, the files behind them.
    for (const auto& [name, owner] :
         {std::pair<const char*, long>{"Learn.vo1", c.file_link}, {"learn.log", c.log_link}}) {
      struct stat status;
      if (owner == kNoLink) continue;
      ASSERT_EQ(lstat((shared + "/" + name).c_str(), &status), 0) << name;
      EXPECT_TRUE(S_ISLNK(status.st_mode) && long(status.st_uid) == owner) << name;
    }
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(shared);
  }
}

// The same game on a disk that fills up (here a limit on the size of the
// engine's files, which ends an engine that does not ignore its signal): in
// the middle of the record, 17 bytes past the header, the failed write is
// reported, the record goes again, whole, so that the file is as it was,
// and learn.log, which tells of stored positions, gains no line. With room
// for the record but not for the log's line, the position is stored, the
// log's failure is reported and the log keeps no half line.
TEST(SessionLearning, AWriteTheDiskCutsShortIsReportedAndLeavesNothingCutShort) {
  struct Case {
    const char* what;
    long long limit;
    bool full_log;  // learn.log is there, 10 bytes short of the limit
    bool stored;
    const char* report;
  } cases[] = {
      {"the record", kHeader + 17, false, false, "info string Error writing \"Learn.vo1\"!"},
      {"learn.log", kHeader + 24, true, true, "info string Error writing \"learn.log\"!"},
  };
  const std::string empty = EmptyFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SessionOptions options = WithIni("Learning = on\nLogLearningIntoFile = on\n", &empty);
    const std::string log = std::string(size_t(c.limit) - 11, 'x') + "\n";
    if (c.full_log) options.files.push_back({"learn.log", log});
    options.file_size_limit = c.limit;
    EngineSession white(options);
    StartUci(white);
    std::vector<SearchResult> own;
    ASSERT_NO_FATAL_FAILURE(PlayLostGame(white, &own));

    const std::string file = Quit(white, "Learn.vo1");
    EXPECT_TRUE(file == (c.stored ? LearntFromLostGame(own).file : empty)) << "the learning file differs";
    // UCI mode: the message goes out as an "info string" line.
    EXPECT_EQ(LinesWithPrefix(white.transcript(), c.report).size(), 1u) << white.TranscriptText();
    EXPECT_EQ(LinesWithPrefix(white.transcript(), "info string Error").size(), 1u) << white.TranscriptText();
    bool logged = false;
    const std::string written = white.ReadFile("learn.log", &logged);
    EXPECT_EQ(written.size(), c.full_log ? log.size() : 0u);
    EXPECT_TRUE(written == (c.full_log ? log : "")) << "learn.log differs";
    EXPECT_EQ(logged, c.full_log) << "learn.log was made";
  }
}

// The same lost game, but its third search (where the score goes on below
// -400) is a front end's analysis or a ponder search: one that "stop" ends
// is no move of the game and stores nothing; one that "ponderhit" made the
// engine's own is stored as a "go" would be.
TEST(SessionLearning, AnAnalysisOrAStoppedPonderSearchStoresNothing) {
  struct Case {
    const char* go;
    const char* then;
    bool after_its_end;  // the line comes once the search has ended by its own limit
    bool stored;
  } cases[] = {
      {"go infinite", "stop", false, false},
      {"go ponder wtime 600000 btime 600000", "stop", false, false},
      {"go ponder wtime 60000 btime 60000", "ponderhit", false, true},
      {"go ponder depth 8 wtime 60000 btime 60000", "ponderhit", true, true},
      {"go ponder depth 8 wtime 60000 btime 60000", "stop", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.go) + ", " + c.then + (c.after_its_end ? " after its end" : ""));
    EngineSession white(WithIni("Learning = on\n"));
    EngineSession black;
    StartUci(white);
    StartUci(black);
    std::vector<std::string> moves;
    auto position = [&] {
      std::string text = std::string("position fen ") + kLostFen + " moves";
      for (const std::string& m : moves) text += " " + m;
      return text;
    };
    std::vector<SearchResult> own;
    for (int depth : {4, 8}) {
      own.push_back(Go(white, position(), depth));
      moves.push_back(own.back().move);
      moves.push_back(Go(black, position(), 10).move);
      ASSERT_TRUE(IsLegalIn(kLostFen, {}, moves[0]));
    }
    ASSERT_TRUE(white.Send(position()));
    const size_t first_line = white.transcript().size();
    ASSERT_TRUE(white.Send(c.go));
    if (std::string(c.then) == "stop" || c.after_its_end) {
      ASSERT_TRUE(white.WaitForRegex("info depth ([89]|[1-9][0-9]) .*", 120000).matched) << white.TranscriptText();
    }
    if (c.after_its_end) {
      ASSERT_TRUE(WaitUntilIdle(white, 120000)) << white.TranscriptText();
    }
    ASSERT_TRUE(white.Send(c.then));
    const WaitResult end = white.WaitForPrefix("bestmove", 120000);
    ASSERT_TRUE(end.matched) << white.TranscriptText();
    std::string score;
    const std::vector<std::string> search(white.transcript().begin() + long(first_line), white.transcript().end());
    for (const std::string& line : LinesWithPrefix(search, "info depth")) {
      const std::vector<std::string> w = Split(line);
      for (size_t i = 0; i + 2 < w.size(); i++)
        if (w[i] == "score") score = w[i + 1] + " " + w[i + 2];
    }
    // What would store the queued position after a move of the game.
    ASSERT_TRUE(score.rfind("mate -", 0) == 0 || (score.rfind("cp ", 0) == 0 && std::stoi(score.substr(3)) < -400))
        << score;

    std::string expected = EmptyFile();
    if (c.stored) {
      const Position start = KeysOf(kLostFen);
      AppendRecord(expected, (own[1].depth - 1) * 4 + 2, Cp(own[1]), MoveWord(kLostFen, own[0].move), start.key0,
                   start.key1);
    }
    const std::string file = Quit(white, "Learn.vo1");
    EXPECT_EQ((int64_t(file.size()) - kHeader) / 24, (int64_t(expected.size()) - kHeader) / 24) << "records";
    EXPECT_TRUE(file == expected) << "the file differs";
  }
}

// After f1b5+ black has six replies, all evasions; the file holds each
// position after them with a score for white that no search here reaches.
constexpr char kCheckFen[] = "rnbqkbnr/ppp2ppp/3p4/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3";
constexpr int32_t kStoredScore = 2345;

std::string FileAfterCheck(int32_t depth, uint32_t next_mask = 0) {
  std::string bytes = EmptyFile();
  for (const std::string& reply : LegalMovesIn(kCheckFen, {"f1b5"})) {
    const Position p = KeysOf(kCheckFen, {"f1b5", reply});
    AppendRecord(bytes, depth, kStoredScore, 0, p.key0, p.key1, next_mask);
  }
  return bytes;
}

TEST(SessionLearning, TheSearchTakesAStoredScoreWhereItIsDeepEnough) {
  ASSERT_EQ(LegalMovesIn(kCheckFen, {"f1b5"}).size(), 6u);
  {
    // "bkm" shows a position's two words as the file holds them.
    const Position p = KeysOf(kCheckFen, {"f1b5", "c7c6"});
    EngineSession engine;
    StartUci(engine);
    engine.Send(std::string("position fen ") + kCheckFen + " moves f1b5 c7c6");
    const std::vector<std::string> lines = engine.Run("bkm");
    EXPECT_EQ(LinesWithPrefix(lines, "Current nhash1").size(), 1u) << Join(lines);
    EXPECT_FALSE(LinesWithPrefix(lines, "Current nhash1 = " + std::to_string(int32_t(p.key0)) +
                                            ", nhash2 = " + std::to_string(int32_t(p.key1)))
                     .empty())
        << Join(lines);
  }
  struct Case {
    const char* what;
    const char* ini;
    int32_t depth;
    bool taken;
  } cases[] = {
      {"deep records", "UseLearningData = on\n", 400, true},
      {"learning data off", "Learning = on\n", 400, false},
      {"records shallower than the search there", "UseLearningData = on\n", 8, false},
  };
  for (const Case& c : cases) {
    const std::string file = FileAfterCheck(c.depth);
    EngineSession engine(WithIni(c.ini, &file));
    StartUci(engine);
    const SearchResult r = Go(engine, std::string("position fen ") + kCheckFen, 10);
    if (c.taken) {
      EXPECT_EQ(r.score, "cp " + std::to_string(kStoredScore)) << c.what;
      EXPECT_EQ(r.move, "f1b5") << c.what;
    } else {
      EXPECT_NE(r.score, "cp " + std::to_string(kStoredScore)) << c.what;
    }
    EXPECT_EQ(Quit(engine, "Learn.vo1"), file) << c.what;
  }
}

TEST(SessionLearning, ChainsThatLoopOrLeaveTheFileNeverHoldUpTheSearch) {
  // The same records with other key1 words, linked to themselves or past
  // the end: every probe there walks a broken chain.
  std::string file = EmptyFile();
  bool loop = true;
  for (const std::string& reply : LegalMovesIn(kCheckFen, {"f1b5"})) {
    const Position p = KeysOf(kCheckFen, {"f1b5", reply});
    const uint32_t at = uint32_t(file.size());
    AppendRecord(file, 400, kStoredScore, 0, p.key0, p.key1 ^ 0x40000, loop ? at : 0xFFFFFF00u);
    loop = !loop;
  }
  EngineSession engine(WithIni("UseLearningData = on\nLearning = on\n", &file));
  StartUci(engine);
  const SearchResult r = Go(engine, std::string("position fen ") + kCheckFen, 10, 60000);
  EXPECT_NE(r.score, "cp " + std::to_string(kStoredScore));
  EXPECT_FALSE(r.move.empty());
  EXPECT_EQ(Quit(engine, "Learn.vo1"), file);
}

TEST(SessionLearning, AnUnusableFileIsReportedOnceAndTheEnginePlaysOn) {
  struct Case {
    const char* what;
    std::string content;
    const char* message;
  } cases[] = {
      {"another kind of file", std::string(300000, 'x'), "\"Learn.vo1\" is not a learning file: learning is off"},
      {"a learning file cut short", EmptyFile().substr(0, 5000),
       "\"Learn.vo1\" is not a learning file: learning is off"},
  };
  for (const Case& c : cases) {
    EngineSession engine(WithIni("Learning = on\nUseLearningData = on\nLogLearningIntoFile = on\n", &c.content));
    StartUci(engine);
    for (int game = 0; game < 2; game++) {
      EXPECT_FALSE(Go(engine, "position startpos moves e2e4", 6).move.empty()) << c.what;
      EXPECT_FALSE(Go(engine, "position fen " + std::string(kLostFen), 8).move.empty()) << c.what;
    }
    EXPECT_EQ(Quit(engine, "Learn.vo1"), c.content) << c.what;
    EXPECT_EQ(LinesWithPrefix(engine.transcript(), "\"Learn.vo1\"").size(), 1u) << engine.TranscriptText();
    EXPECT_EQ(LinesWithPrefix(engine.transcript(), c.message).size(), 1u) << engine.TranscriptText();
  }

  // A folder in the file's place.
  SessionOptions options = WithIni("Learning = on\n");
  options.files.push_back({"Learn.vo1/keep", ""});
  EngineSession engine(options);
  StartUci(engine);
  EXPECT_FALSE(Go(engine, "position startpos", 5).move.empty());
  Quit(engine, "Learn.vo1/keep");
  EXPECT_EQ(LinesWithPrefix(engine.transcript(), "\"Learn.vo1\"").size() +
                LinesWithPrefix(engine.transcript(), "Error opening \"Learn.vo1\"").size(),
            1u)
      << engine.TranscriptText();
}

}  // namespace
