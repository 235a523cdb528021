// Symbolic links in a folder that other users may write into (a shared lab
// folder): a link planted there by another user, in the place of a file the
// engine writes by its fixed name, must not turn the engine's writes onto a
// file of the engine's own user. Links of the engine's user or of the
// folder's owner are followed, as the kernel follows them in sticky folders.
// The learning file and learn.log are checked with the learning tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "book_writer.h"
#include "session_harness.h"
#include "test_util.h"

using namespace session;
namespace bw = book_writer;

namespace {

// Ten start positions, each numbered in its move counter: epdevl copies
// the tenth into out.epd.
std::string TenPositions() {
  std::string file;
  for (int i = 1; i <= 10; i++)
    file += std::string(kStartFen).substr(0, std::string(kStartFen).size() - 1) + std::to_string(i) + "\n";
  return file;
}

// A game with a result and no knight from its start, long enough for the
// tuner to score it (from ply 12): the first parameter tuned, a knight
// square, cannot change its score, so the first try succeeds and is logged.
std::string GameWithoutKnights() {
  return "[Result \"1/2-1/2\"]\n[SetUp \"1\"]\n[FEN \"4k3/pppppppp/8/8/8/8/PPPPPPPP/4K3 w - - 0 1\"]\n\n"
         "1. a3 a6 2. b3 b6 3. c3 c6 4. d3 d6 5. e3 e6 6. f3 f6 7. g3 g6 8. h3 h6 9. a4 a5 10. b4 b5 1/2-1/2\n";
}
constexpr char kTrainingPlace[] = "work/chess/dravelnor/release/source.pgn";

// A user's own files, which a link may lead to.
constexpr char kOwnText[] = "a file of the engine's user\n";

// A file's message when a link on the way to it was refused: the reason
// follows, so that it is not taken for a missing file.
std::string Refused(const std::string& message) { return message + " (a symbolic link of another user, not followed)"; }
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Who owns the shared folder and who made the links in it. A link is
// followed when it is the engine's user's (the tests run as the superuser)
// or the folder owner's.
struct LinkCase {
  const char* what;
  long folder_owner;
  long link_owner;
  bool followed;
};
const LinkCase kLinkCases[] = {
    {"another user's link in the engine user's folder", kRoot, kNobody, false},
    {"another user's link in a third user's folder", kNobody, kOtherUser, false},
    {"the engine user's own link in another's folder", kNobody, kRoot, true},
    {"the folder owner's link", kNobody, kNobody, true},
    {"the engine user's link in its own folder", kRoot, kRoot, true},
};

// out.epd (replaced by epdevl), tune.log (appended to by tunenew) and the
// book (opened for update at start-up), each a link to a file of the
// engine's user elsewhere. Refused: the files behind them stay as they
// were, each refusal is told as that file's failure, and the engine goes
// on. Followed: they are written as the files themselves would be.
TEST(SessionLinks, FilesAreWrittenThroughNoLinkOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  const bw::Bytes book = bw::BuildBook({bw::NodeOf(kStartFen, {{"e2e4", 0}})});
  for (const LinkCase& c : kLinkCases) {
    SCOPED_TRACE(c.what);
    const std::string own = MakeTestFolder("own");
    const std::string shared = MakeTestFolder("shared");
    ASSERT_FALSE(own.empty() || shared.empty());
    ASSERT_EQ(chown(shared.c_str(), uid_t(c.folder_owner), gid_t(-1)), 0);
    for (const char* name : {"out.epd", "tune.log"}) std::ofstream(own + "/" + name, std::ios::binary) << kOwnText;
    bw::WriteBytes(own + "/Book.vop", book);
    SessionOptions options;
    options.directory = shared;
    options.files.push_back({"pos.epd", TenPositions()});
    options.files.push_back({kTrainingPlace, GameWithoutKnights()});
    for (const char* name : {"out.epd", "tune.log", "Book.vop"})
      options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, name, own + "/" + name, c.link_owner});
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine)) << engine.error();
    EXPECT_EQ(LinesWithPrefix(engine.transcript(), "Error opening \"Book.vop\"!").size(), c.followed ? 0u : 1u)
        << engine.TranscriptText();
    if (!c.followed) {
      EXPECT_TRUE(HasLine(engine.transcript(), Refused("Error opening \"Book.vop\"!")));
    }

    const std::vector<std::string> scores = engine.Run("epdevl pos.epd");
    EXPECT_EQ(scores.size(), c.followed ? 10u : 1u) << Join(scores);
    if (!c.followed) {
      EXPECT_EQ(Join(scores), Join({Refused("Error opening \"out.epd\"!")}));
    }
    const std::string tenth = Split(TenPositions(), '\n')[9] + "\n";
    EXPECT_EQ(ReadWholeFile(own + "/out.epd"), c.followed ? tenth : kOwnText);

    ASSERT_TRUE(engine.Send("tunenew"));
    const WaitResult first = engine.WaitForRegex("(Success|Fail), score = [0-9]+");
    ASSERT_TRUE(first.matched) << engine.TranscriptText();
    ASSERT_TRUE(StartsWith(first.match(), "Success")) << engine.TranscriptText();
    // A training file that goes away ends the run.
    ASSERT_EQ(std::remove((shared + "/" + kTrainingPlace).c_str()), 0);
    const WaitResult end = engine.Sync(30000);
    ASSERT_TRUE(end.matched) << engine.TranscriptText();
    const std::string log = ReadWholeFile(own + "/tune.log");
    if (c.followed) {
      EXPECT_TRUE(StartsWith(log, std::string(kOwnText) + "knight_opening_ah[6] = ")) << log;
      EXPECT_TRUE(LinesWithPrefix(engine.transcript(), "Error writing \"tune.log\"!").empty());
    } else {
      EXPECT_EQ(log, kOwnText);
      EXPECT_EQ(LinesWithPrefix(engine.transcript(), "Error writing \"tune.log\"!").size(), 1u)
          << engine.TranscriptText();
      EXPECT_TRUE(HasLine(engine.transcript(), Refused("Error writing \"tune.log\"!"))) << engine.TranscriptText();
    }
    EXPECT_EQ(bw::ReadBytes(own + "/Book.vop"), book);

    // The engine plays on, and the links are left as they are.
    EXPECT_TRUE(engine.Send("quit"));
    const ExitResult exit = engine.WaitExit();
    EXPECT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();
    for (const char* name : {"out.epd", "tune.log", "Book.vop"}) {
      struct stat status;
      ASSERT_EQ(lstat((shared + "/" + name).c_str(), &status), 0) << name;
      EXPECT_TRUE(S_ISLNK(status.st_mode) && long(status.st_uid) == c.link_owner) << name;
    }
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(shared);
  }
}

// Every link on the way is judged, the one in out.epd's place and each one
// it leads to, relative ones read from their own folder; and a link that
// leads to nothing is followed, to make its target, only as far as every
// link may be.
TEST(SessionLinks, EachLinkOnTheWayToAFileIsJudged) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  struct Case {
    const char* what;
    std::vector<SpecialFile> links;  // in the shared folder; "OWN/" stands for the user's folder
    bool written;                    // the user's out.epd (made when missing)
    bool existing;                   // the user's out.epd is there before
  } cases[] = {
      {"own link to own link",
       {{SpecialFile::SYMBOLIC_LINK, "out.epd", "sub/hop", kRoot},
        {SpecialFile::SYMBOLIC_LINK, "sub/hop", "OWN/out.epd", kRoot}},
       true,
       true},
      {"own link to another user's link",
       {{SpecialFile::SYMBOLIC_LINK, "out.epd", "hop", kRoot},
        {SpecialFile::SYMBOLIC_LINK, "hop", "OWN/out.epd", kNobody}},
       false,
       true},
      {"another user's link to nothing",
       {{SpecialFile::SYMBOLIC_LINK, "out.epd", "OWN/out.epd", kNobody}},
       false,
       false},
      {"own link to nothing", {{SpecialFile::SYMBOLIC_LINK, "out.epd", "OWN/out.epd", kRoot}}, true, false},
  };
  const std::string tenth = Split(TenPositions(), '\n')[9] + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = MakeTestFolder("own");
    ASSERT_FALSE(own.empty());
    if (c.existing) std::ofstream(own + "/out.epd", std::ios::binary) << kOwnText;
    SessionOptions options;
    options.files.push_back({"pos.epd", TenPositions()});
    for (SpecialFile link : c.links) {
      if (StartsWith(link.target, "OWN/")) link.target = own + link.target.substr(3);
      options.special_files.push_back(link);
    }
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine)) << engine.error();
    const std::vector<std::string> lines = engine.Run("epdevl pos.epd");
    const std::string text = ReadWholeFile(own + "/out.epd");
    if (c.written) {
      EXPECT_EQ(lines.size(), 10u) << Join(lines);
      EXPECT_EQ(text, tenth);
    } else {
      EXPECT_EQ(Join(lines), Join({Refused("Error opening \"out.epd\"!")}));
      EXPECT_EQ(std::filesystem::exists(own + "/out.epd"), c.existing);
      EXPECT_EQ(text, c.existing ? kOwnText : "");
    }
    std::filesystem::remove_all(own);
  }
}

// A link among the folders of a written file's path, or among those of
// what a link leads to, is judged as one in the file's own place: in a
// shared folder (here nobody's) another user replaces the book's folder, or
// a folder on the way that out.epd's link leads through, with a link into
// the engine user's own folder. The owner of the folder that holds a link
// decides, there as anywhere: the superuser follows the links of the folder
// owner, and a link of that user in a folder of the engine user's is
// another user's.
TEST(SessionLinks, EachLinkAmongTheFoldersOfAPathIsJudged) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  const bw::Bytes book = bw::BuildBook({bw::NodeOf(kStartFen, {{"e2e4", 0}})});
  struct Case {
    const char* what;
    std::vector<SpecialFile> links;  // in the shared folder; "OWN" stands for the user's folder
    bool book;                       // the book ("books/Book.vop") rather than out.epd
    bool followed;
  } cases[] = {
      {"another user's link as the book's folder",
       {{SpecialFile::SYMBOLIC_LINK, "books", "OWN", kOtherUser}},
       true,
       false},
      {"the folder owner's link as the book's folder",
       {{SpecialFile::SYMBOLIC_LINK, "books", "OWN", kNobody}},
       true,
       true},
      {"another user's link as a folder that out.epd's link leads through",
       {{SpecialFile::SYMBOLIC_LINK, "out.epd", "sub/out.epd", kNobody},
        {SpecialFile::SYMBOLIC_LINK, "sub", "OWN", kOtherUser}},
       false,
       false},
      {"the folder owner's links through a folder",
       {{SpecialFile::SYMBOLIC_LINK, "out.epd", "sub/out.epd", kNobody},
        {SpecialFile::SYMBOLIC_LINK, "sub", "OWN", kNobody}},
       false,
       true},
      {"the folder owner's link in a folder of the engine user's",
       {{SpecialFile::SYMBOLIC_LINK, "out.epd", "own/sub/out.epd", kRoot},
        {SpecialFile::SYMBOLIC_LINK, "own/sub", "OWN", kNobody}},
       false,
       false},
  };
  const std::string tenth = Split(TenPositions(), '\n')[9] + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string own = MakeTestFolder("own");
    const std::string shared = MakeTestFolder("shared");
    ASSERT_FALSE(own.empty() || shared.empty());
    ASSERT_EQ(chown(shared.c_str(), uid_t(kNobody), gid_t(-1)), 0);
    std::ofstream(own + "/out.epd", std::ios::binary) << kOwnText;
    bw::WriteBytes(own + "/Book.vop", book);
    SessionOptions options;
    options.directory = shared;
    options.files.push_back({"pos.epd", TenPositions()});
    if (c.book) options.files.push_back({"Dravelnor.ini", "OpeningsBook = books/Book.vop\n"});
    for (SpecialFile link : c.links) {
      if (link.target == "OWN") link.target = own;
      options.special_files.push_back(link);
    }
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine)) << engine.error();
    if (c.book) {
      EXPECT_EQ(LinesWithPrefix(engine.transcript(), "1 nodes in openings book").size(), c.followed ? 1u : 0u)
          << engine.TranscriptText();
      EXPECT_EQ(LinesWithPrefix(engine.transcript(), "Error opening \"books/Book.vop\"!").size(), c.followed ? 0u : 1u)
          << engine.TranscriptText();
      if (!c.followed) {
        EXPECT_TRUE(HasLine(engine.transcript(), Refused("Error opening \"books/Book.vop\"!")))
            << engine.TranscriptText();
      }
    } else {
      const std::vector<std::string> lines = engine.Run("epdevl pos.epd");
      EXPECT_EQ(lines.size(), c.followed ? 10u : 1u) << Join(lines);
      if (!c.followed) {
        EXPECT_EQ(Join(lines), Join({Refused("Error opening \"out.epd\"!")}));
      }
      EXPECT_EQ(ReadWholeFile(own + "/out.epd"), c.followed ? tenth : kOwnText);
    }
    // The engine plays on; the book behind the link is as it was.
    EXPECT_FALSE(engine.Run("perft 2").empty());
    EXPECT_TRUE(engine.Send("quit"));
    const ExitResult exit = engine.WaitExit();
    EXPECT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();
    EXPECT_EQ(bw::ReadBytes(own + "/Book.vop"), book);
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(shared);
  }
}

// A folder of the test's that the engine's user may write into.
std::string MakeFolderOf(const char* name, uid_t user) {
  const std::string folder = MakeTestFolder(name);
  if (!folder.empty() && (chown(folder.c_str(), user, gid_t(-1)) != 0 || chmod(folder.c_str(), 0755) != 0)) return "";
  return folder;
}

// A user keeps the files the engine writes on another disk: links in the
// working folder lead to them before they exist (Learn.vo1 made at
// start-up with learning on, out.epd by epdevl, tune.log by tunenew), and
// the book's folder is a link that root's provisioning made. The engine
// runs as an ordinary user, since root's links are its own links to root.
// The user's own links and root's are followed: each file is made behind
// its link, the link stays a link, no temporary is left. Another user's
// are refused, each with the reason after the file's message, and nothing
// is made.
TEST(SessionLinks, FilesYetToBeMadeAreMadeBehindTheUsersAndRootsLinks) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  SessionOptions unprivileged;
  if (const std::string why = RunWithoutPrivileges(&unprivileged); !why.empty()) GTEST_SKIP() << why;
  const uid_t user = getpwnam(unprivileged.run_as_user.c_str())->pw_uid;
  const bw::Bytes book = bw::BuildBook({bw::NodeOf(kStartFen, {{"e2e4", 0}})});
  std::string empty_learning_file(262167, '\0');
  empty_learning_file.replace(0, 23, "Dravelnor learning file");
  const std::string tenth = Split(TenPositions(), '\n')[9] + "\n";
  struct Case {
    const char* what;
    long owner;  // of every link
    bool followed;
  } cases[] = {
      {"the user's own links", long(user), true},
      {"root's links", kRoot, true},
      {"another user's links", kOtherUser, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string store = MakeFolderOf("store", user);
    const std::string books = MakeFolderOf("books", user);
    ASSERT_FALSE(store.empty() || books.empty());
    bw::WriteBytes(books + "/Book.vop", book);
    ASSERT_EQ(chown((books + "/Book.vop").c_str(), user, gid_t(-1)), 0);
    SessionOptions options = unprivileged;
    options.files.push_back({"Dravelnor.ini", "Learning = on\nOpeningsBook = books/Book.vop\n"});
    options.files.push_back({"pos.epd", TenPositions()});
    options.files.push_back({kTrainingPlace, GameWithoutKnights()});
    for (const char* name : {"Learn.vo1", "out.epd", "tune.log"})
      options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, name, store + "/" + name, c.owner});
    options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, "books", books, c.owner});
    EngineSession engine(options);
    ASSERT_TRUE(Ready(engine)) << engine.error();
    const std::vector<std::string> scores = engine.Run("epdevl pos.epd");
    ASSERT_TRUE(engine.Send("tunenew"));
    const WaitResult first = engine.WaitForRegex("(Success|Fail), score = [0-9]+");
    ASSERT_TRUE(first.matched) << engine.TranscriptText();
    // A training file that goes away ends the run.
    ASSERT_EQ(std::remove((engine.directory() + "/" + kTrainingPlace).c_str()), 0);
    ASSERT_TRUE(engine.Sync(30000).matched) << engine.TranscriptText();
    EXPECT_TRUE(engine.Send("quit"));
    const ExitResult exit = engine.WaitExit();
    EXPECT_TRUE(exit.exited && exit.code == 0) << engine.TranscriptText();

    const std::vector<std::string>& said = engine.transcript();
    if (c.followed) {
      EXPECT_EQ(LinesWithPrefix(said, "1 nodes in openings book").size(), 1u) << engine.TranscriptText();
      // (The training file's removal is told as "Error opening file".)
      for (const char* failure : {"Error opening \"", "Error creating \"", "Error writing \""})
        EXPECT_TRUE(LinesWithPrefix(said, failure).empty()) << engine.TranscriptText();
      EXPECT_EQ(scores.size(), 10u) << Join(scores);
      EXPECT_TRUE(ReadWholeFile(store + "/Learn.vo1") == empty_learning_file) << "the learning file differs";
      EXPECT_EQ(ReadWholeFile(store + "/out.epd"), tenth);
      const std::string log = ReadWholeFile(store + "/tune.log");
      EXPECT_TRUE(StartsWith(log, "knight_opening_ah[6] = ")) << log;
      // Made by the engine, as its user, and nothing else beside them.
      EXPECT_EQ(Join(FolderEntries(store)), Join({"Learn.vo1", "out.epd", "tune.log"}));
      for (const char* name : {"Learn.vo1", "out.epd", "tune.log"}) {
        struct stat status;
        EXPECT_TRUE(stat((store + "/" + name).c_str(), &status) == 0 && status.st_uid == user) << name;
      }
    } else {
      for (const char* message :
           {"Error opening \"books/Book.vop\"!", "Error creating \"Learn.vo1\"!", "Error writing \"tune.log\"!"})
        EXPECT_TRUE(HasLine(said, Refused(message))) << engine.TranscriptText();
      EXPECT_EQ(Join(scores), Join({Refused("Error opening \"out.epd\"!")}));
      EXPECT_TRUE(FolderEntries(store).empty()) << Join(FolderEntries(store));
    }
    // The links are the user's as they were, and the working folder holds
    // no temporary of the learning file.
    for (const char* name : {"Learn.vo1", "out.epd", "tune.log", "books"}) {
      struct stat status;
      ASSERT_EQ(lstat((engine.directory() + "/" + name).c_str(), &status), 0) << name;
      EXPECT_TRUE(S_ISLNK(status.st_mode) && long(status.st_uid) == c.owner) << name;
    }
    for (const std::string& name : FolderEntries(engine.directory()))
      EXPECT_FALSE(StartsWith(name, "Learn.vo1.")) << name;
    EXPECT_EQ(bw::ReadBytes(books + "/Book.vop"), book);
    std::filesystem::remove_all(store);
    std::filesystem::remove_all(books);
  }
}

// Another user swaps a folder on the way to the files the engine writes,
// over and over, for a link of theirs into the engine user's folder (an
// atomic exchange of the two names, as rename can make it), while the
// engine makes the files through links of its own user that lead through
// that folder to files yet to be made: the learning file at each start,
// out.epd at each epdevl. Whichever the engine meets, the folder or the
// link, it writes into the folder or refuses, with the reason: never into
// the engine user's folder.
TEST(SessionLinks, AFolderSwappedForAnotherUsersLinkMeanwhileTakesNoWrite) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give a link to another user";
  const std::string own = MakeTestFolder("own");
  const std::string shared = MakeTestFolder("shared");
  ASSERT_FALSE(own.empty() || shared.empty());
  ASSERT_EQ(chown(shared.c_str(), uid_t(kNobody), gid_t(-1)), 0);
  std::ofstream(own + "/out.epd", std::ios::binary) << kOwnText;
  const std::string sub = shared + "/sub", other = shared + "/other";
  ASSERT_TRUE(std::filesystem::create_directory(sub));
  ASSERT_TRUE(MakeSpecialFile(shared, {SpecialFile::SYMBOLIC_LINK, "other", own, kOtherUser}));
  if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) != 0)
    GTEST_SKIP() << "the file system exchanges no names";

  // Spins of the pause between two swaps, at most: some microseconds.
  constexpr uint32_t kLongestPause = 4000;
  // The swaps run while the engine writes; between two writes the test
  // stops them to look and clean up.
  std::atomic<bool> swapping{false};
  std::atomic<long> swaps{0};
  std::thread swapper;
  auto StartSwapping = [&] {
    swapping = true;
    swapper = std::thread([&] {
      // A pause of random length after each swap: swaps at a steady pace
      // can fall into step with the engine's own calls, which then always
      // meet the same one of the two.
      std::mt19937 random(12345);
      while (swapping) {
        if (renameat2(AT_FDCWD, sub.c_str(), AT_FDCWD, other.c_str(), RENAME_EXCHANGE) == 0) swaps++;
        for (volatile uint32_t spin = random() % kLongestPause; spin > 0; spin--) continue;
      }
    });
  };
  auto StopSwapping = [&] {
    swapping = false;
    swapper.join();
  };
  // The folder, under whichever name it is now.
  auto TheFolder = [&] { return std::filesystem::is_symlink(sub) ? other : sub; };

  SessionOptions options;
  options.directory = shared;
  options.files.push_back({"pos.epd", TenPositions()});
  options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, "out.epd", "sub/out.epd", kRoot});
  options.special_files.push_back({SpecialFile::SYMBOLIC_LINK, "Learn.vo1", "sub/Learn.vo1", kRoot});
  // So many tries at least, to meet the instant of a swap; then more until
  // each outcome, the file made or the link refused, was seen a few times
  // (the scheduler decides how they mix), within a bound.
  constexpr int kLeastStarts = 30, kLeastRuns = 200, kEachOutcome = 3, kMostStarts = 200, kMostRuns = 5000;
  auto GoesOn = [&](int done, int least, int most, int made, int refused) {
    return done < least || (done < most && (made < kEachOutcome || refused < kEachOutcome));
  };
  // Each start makes the learning file anew.
  int made = 0, refused = 0;
  for (int start = 0; GoesOn(start, kLeastStarts, kMostStarts, made, refused); start++) {
    SessionOptions this_start = options;
    this_start.files.push_back({"Dravelnor.ini", "Learning = on\n"});
    if (start > 0) this_start.special_files.clear();
    StartSwapping();
    EngineSession engine(this_start);
    const bool ready = bool(Ready(engine));
    StopSwapping();
    ASSERT_TRUE(ready) << engine.error();
    const std::vector<std::string>& said = engine.transcript();
    if (HasLine(said, Refused("Error creating \"Learn.vo1\"!")) ||
        HasLine(said, Refused("Error opening \"Learn.vo1\"!")))
      refused++;
    else if (LinesWithPrefix(said, "Error creating").empty() && LinesWithPrefix(said, "Error opening \"Learn").empty())
      made++;
    else
      ADD_FAILURE() << engine.TranscriptText();
    EXPECT_TRUE(engine.Send("quit"));
    EXPECT_TRUE(engine.WaitExit().exited);
    std::filesystem::remove(TheFolder() + "/Learn.vo1");
  }
  EXPECT_GE(made, kEachOutcome);
  EXPECT_GE(refused, kEachOutcome);

  made = refused = 0;
  // The same folder, now without learning.
  std::filesystem::remove(shared + "/Dravelnor.ini");
  SessionOptions later;
  later.directory = shared;
  EngineSession engine(later);
  ASSERT_TRUE(Ready(engine)) << engine.error();
  StartSwapping();
  for (int run = 0; GoesOn(run, kLeastRuns, kMostRuns, made, refused); run++) {
    const std::vector<std::string> lines = engine.Run("epdevl pos.epd");
    if (lines.size() == 10)
      made++;
    else if (Join(lines) == Join({Refused("Error opening \"out.epd\"!")}))
      refused++;
    else
      ADD_FAILURE() << Join(lines);
  }
  StopSwapping();
  EXPECT_GE(made, kEachOutcome) << swaps << " swaps";
  EXPECT_GE(refused, kEachOutcome) << swaps << " swaps";
  EXPECT_TRUE(engine.Send("quit"));
  EXPECT_TRUE(engine.WaitExit().exited);

  // The engine user's folder is as it was: nothing made, nothing written.
  // The folder holds the last out.epd, and no temporary.
  EXPECT_EQ(Join(FolderEntries(own)), Join({"out.epd"}));
  EXPECT_EQ(Join(FolderEntries(TheFolder())), Join({"out.epd"}));
  EXPECT_EQ(ReadWholeFile(own + "/out.epd"), kOwnText);
  std::filesystem::remove_all(own);
  std::filesystem::remove_all(shared);
}

}  // namespace
