/*
 * Starts the engine as a child process in a working directory first filled with files, special
 * entries and limits, optionally as another user, and talks to it over pipes or a pseudo-terminal.
 * Pump reads the engine's output into partial_, and SplitOutput turns it into lines that go both
 * to transcript_, the whole history, and to the pending_ queue. ReadLine takes lines from that
 * queue; WaitFor and its variants use up lines until one matches, and Sync sends "isready" and
 * waits for "readyok". WaitExit and the destructor reap the child, killing it after a timeout and
 * draining its output. The remaining helpers rebuild positions on the test process's own board to
 * check moves, and split or filter text.
 */
#include "session_harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "board/makemove.h"
#include "board/notation.h"
#include "test_util.h"

#ifndef DRAVELNOR_ENGINE_PATH
#error "DRAVELNOR_ENGINE_PATH must name the engine binary"
#endif
#ifndef DRAVELNOR_EMULATOR
// Empty means the engine is started directly; RunsUnderEmulator tests for a non-empty value.
#define DRAVELNOR_EMULATOR ""
#endif
#ifndef DRAVELNOR_DATA_DIR
#error "DRAVELNOR_DATA_DIR must name the data folder"
#endif

namespace session {

namespace {

using Clock = std::chrono::steady_clock;

// Time left until the deadline, clamped at 0; callers treat 0 as expired.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

Clock::time_point DeadlineIn(int timeout_ms) { return Clock::now() + std::chrono::milliseconds(timeout_ms); }

// Folders on the way are made ("work/source.pgn").
bool WriteFile(const std::string& path, const std::string& content) {
  // Errors from making the parent folders are ignored here; a missing folder shows up when the
  // stream fails to open.
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(path, std::ios::binary);
  out << content;
  // False if the file could not be opened or the write failed.
  return bool(out);
}

}  // namespace

// Builds a link, hard link, FIFO or folder at directory/name, making the parent folders first. A
// symbolic link's target is stored as given, so a relative target resolves against the link's own
// folder. A hard link's relative target resolves against the test process's current directory.
bool MakeSpecialFile(const std::string& directory, const SpecialFile& file) {
  const std::string path = directory + "/" + file.name;
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  switch (file.kind) {
    case SpecialFile::SYMBOLIC_LINK:
      // lchown changes the link itself and not what it points to; a group of -1 leaves the group
      // unchanged.
      return symlink(file.target.c_str(), path.c_str()) == 0 &&
             (file.owner < 0 || lchown(path.c_str(), uid_t(file.owner), gid_t(-1)) == 0);
    case SpecialFile::HARD_LINK:
      return link(file.target.c_str(), path.c_str()) == 0;
    case SpecialFile::FIFO:
      // The mode is still reduced by the process umask.
      return mkfifo(path.c_str(), 0644) == 0;
    case SpecialFile::FOLDER:
      // Returns false if the folder already existed or could not be made.
      return std::filesystem::create_directory(path, ec);
  }
  // Reached only for a kind that none of the cases cover.
  return false;
}

namespace {

// The launcher, then the emulator and its arguments, '|'-separated:
// "qemu-i386" or "qemu-i386|-L|/x".
std::vector<std::string> CommandLine(const std::vector<std::string>& launcher, const std::string& engine) {
  // Example: with an empty launcher and the emulator "qemu-i386|-L|/x", the result is
  // {"qemu-i386", "-L", "/x", engine}. Empty parts, as in "a||b", are skipped, and an empty
  // emulator adds nothing.
  std::vector<std::string> argv = launcher;
  std::string emulator = DRAVELNOR_EMULATOR;
  size_t start = 0;
  while (start <= emulator.size() && !emulator.empty()) {
    const size_t end = emulator.find('|', start);
    const std::string part = emulator.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) argv.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // An empty engine means the binary that was built.
  argv.push_back(engine.empty() ? DRAVELNOR_ENGINE_PATH : engine);
  return argv;
}

}  // namespace

bool RunsUnderEmulator() { return std::string(DRAVELNOR_EMULATOR).size() > 0; }

namespace {

// The temporary folder the sessions' working directories are made in.
std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used only when it is set and not empty.
  return tmp && *tmp ? tmp : "/tmp";
}

// In a child after fork: the user's identity, supplementary groups first
// (they go with the superuser's rights); false when any step fails.
bool SwitchUser(uid_t uid, gid_t gid) { return setgroups(1, &gid) == 0 && setgid(gid) == 0 && setuid(uid) == 0; }

// Exit codes of the probe child.
enum UserProbe { PROBE_OK, PROBE_NO_SWITCH, PROBE_NO_ENGINE, PROBE_NO_FOLDER };

// What the user can do, tried in a child as that user: run the engine,
// reach the temporary folder.
UserProbe ProbeUser(uid_t uid, gid_t gid, const std::string& engine, const std::string& folder) {
  // A failed fork is reported the same way as a failed switch.
  const pid_t pid = fork();
  if (pid < 0) return PROBE_NO_SWITCH;
  if (pid == 0) {
    // _exit leaves the parent's atexit handlers and stdio buffers alone in the child.
    if (!SwitchUser(uid, gid)) _exit(PROBE_NO_SWITCH);
    // An emulator only reads the binary, so read access is enough there; run directly, the binary
    // must be executable.
    if (access(engine.c_str(), RunsUnderEmulator() ? R_OK : X_OK) != 0) _exit(PROBE_NO_ENGINE);
    // Search permission is enough to reach working directories inside the folder.
    if (access(folder.c_str(), X_OK) != 0) _exit(PROBE_NO_FOLDER);
    _exit(PROBE_OK);
  }
  int status = 0;
  // Retries a wait that a signal interrupted.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A probe killed by a signal counts as a failed switch.
  return WIFEXITED(status) ? UserProbe(WEXITSTATUS(status)) : PROBE_NO_SWITCH;
}

// The folder of the engine's copy for other users, removed when the tests
// end.
std::string engine_copy_folder;
// Registered with atexit the first time a copy folder is made.
void RemoveEngineCopy() {
  std::error_code ec;
  if (!engine_copy_folder.empty()) std::filesystem::remove_all(engine_copy_folder, ec);
}

// A copy of the built engine in a folder of its own under the temporary
// folder, open to every user (0755); "" when it cannot be made.
std::string EngineCopyForOtherUsers() {
  // The copy is cached for the process, so later sessions reuse the same binary.
  static std::string copy;
  if (!copy.empty()) return copy;
  std::string templ = TemporaryFolder() + "/dravelnor-engine-XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  // mkdtemp replaces the XXXXXX and creates the folder with mode 0700, which is why both the
  // folder and the binary are opened up to 0755 below.
  if (!mkdtemp(buffer.data())) return "";
  engine_copy_folder = buffer.data();
  std::atexit(RemoveEngineCopy);
  const std::string path = engine_copy_folder + "/dravelnor";
  std::error_code ec;
  std::filesystem::copy_file(DRAVELNOR_ENGINE_PATH, path, ec);
  if (ec || chmod(engine_copy_folder.c_str(), 0755) != 0 || chmod(path.c_str(), 0755) != 0) return "";
  copy = path;
  return copy;
}

}  // namespace

// Returns "" when the test can go on: either the process is not the superuser, and options stay
// unchanged, or the switch works. Otherwise it returns the reason to skip. The built binary is
// probed first, and a copy is tried only when the user cannot run it.
std::string RunWithoutPrivileges(SessionOptions* options) {
  if (geteuid() != 0) return "";
  const passwd* user = getpwnam(kUnprivilegedUser);
  if (!user) return std::string("the tests run as the superuser and there is no user ") + kUnprivilegedUser;
  const uid_t uid = user->pw_uid;
  const gid_t gid = user->pw_gid;
  // The built engine where that user can reach it, else a copy of it.
  std::string engine = DRAVELNOR_ENGINE_PATH;
  const std::string folder = TemporaryFolder();
  UserProbe probe = ProbeUser(uid, gid, engine, folder);
  if (probe == PROBE_NO_ENGINE) {
    engine = EngineCopyForOtherUsers();
    probe = engine.empty() ? PROBE_NO_ENGINE : ProbeUser(uid, gid, engine, folder);
  }
  const std::string who = std::string("user ") + kUnprivilegedUser;
  switch (probe) {
    case PROBE_OK:
      options->run_as_user = kUnprivilegedUser;
      // options->engine is set only when the copy had to be used.
      if (engine != DRAVELNOR_ENGINE_PATH) options->engine = engine;
      return "";
    case PROBE_NO_ENGINE:
      return who + " cannot run the engine " + DRAVELNOR_ENGINE_PATH + " nor a copy of it in " + folder;
    case PROBE_NO_FOLDER:
      return who + " cannot reach the temporary folder " + folder;
    default:
      return "cannot switch to " + who;
  }
}

// WaitFor stops at the first line that matches, so the last line read is the match; the static
// empty string lets callers hold a reference either way.
const std::string& WaitResult::match() const {
  static const std::string none;
  return matched && !lines.empty() ? lines.back() : none;
}

// Without a match, this is every line read before the timeout.
std::vector<std::string> WaitResult::before() const {
  if (!matched || lines.empty()) return lines;
  return std::vector<std::string>(lines.begin(), lines.end() - 1);
}

// Any failure stores a message in error_ and returns early with no child started; Ready reports
// that message.
EngineSession::EngineSession(SessionOptions options) {
  // A write to an engine that has already gone must fail, not kill the tests.
  std::signal(SIGPIPE, SIG_IGN);

  // A given folder is left in place by the destructor. A counter shared by the whole process
  // numbers the standard-error files, so sessions in the same folder don't overwrite each other's.
  if (!options.directory.empty()) {
    directory_ = options.directory;
    owns_directory_ = false;
    // Each engine of a shared folder writes its standard error apart.
    static int joined = 0;
    stderr_name_ = "stderr-" + std::to_string(++joined) + ".txt";
  } else {
    std::string templ = TemporaryFolder() + "/dravelnor-session-XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) {
      error_ = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    directory_ = buffer.data();
  }

  // The copy comes before options.files, so an extra file named values.txt, written afterwards,
  // replaces it.
  if (options.copy_values) {
    std::error_code ec;
    std::filesystem::copy_file(std::string(DRAVELNOR_DATA_DIR) + "/values.txt", directory_ + "/values.txt",
                               std::filesystem::copy_options::skip_existing, ec);
    if (ec) {
      error_ = "copying values.txt: " + ec.message();
      return;
    }
  }
  for (const ExtraFile& file : options.files) {
    const std::string path = directory_ + "/" + file.name;
    // A negative mode keeps the default. chmod runs after the write, so a file with mode 0 still
    // gets its content.
    if (!WriteFile(path, file.content) || (file.mode >= 0 && chmod(path.c_str(), mode_t(file.mode)) != 0)) {
      error_ = "writing " + file.name;
      return;
    }
  }
  // Special entries come after the extra files, so a link or hard link can refer to one of them.
  for (const SpecialFile& file : options.special_files) {
    if (!MakeSpecialFile(directory_, file)) {
      error_ = "making " + file.name + ": " + std::strerror(errno);
      return;
    }
  }
  uid_t user_id = 0;
  gid_t group_id = 0;
  const bool switch_user = !options.run_as_user.empty();
  if (switch_user) {
    const passwd* user = getpwnam(options.run_as_user.c_str());
    if (!user) {
      error_ = "no user " + options.run_as_user;
      return;
    }
    user_id = user->pw_uid;
    group_id = user->pw_gid;
    // The links themselves, not what they lead to.
    std::error_code ec;
    // The folder and everything in it are given to the user; the recursive iterator does not
    // follow links by default.
    bool owned = lchown(directory_.c_str(), user_id, group_id) == 0;
    for (auto entry = std::filesystem::recursive_directory_iterator(directory_, ec);
         owned && !ec && entry != std::filesystem::recursive_directory_iterator(); entry.increment(ec))
      owned = lchown(entry->path().c_str(), user_id, group_id) == 0;
    // A link given an owner keeps it: root's link in the user's folder.
    for (const SpecialFile& file : options.special_files)
      if (owned && file.kind == SpecialFile::SYMBOLIC_LINK && file.owner >= 0)
        owned = lchown((directory_ + "/" + file.name).c_str(), uid_t(file.owner), gid_t(-1)) == 0;
    // An iteration error also counts as a failure, as a half-owned tree would make the run
    // meaningless.
    if (!owned || ec) {
      error_ = "giving the working directory to " + options.run_as_user;
      return;
    }
  }

  // Index 0 of in_pipe is the engine's standard input and index 1 is our writing end; in out_pipe,
  // index 1 is the engine's output and index 0 is our reading end.
  int in_pipe[2], out_pipe[2];
  if (options.terminal) {
    // Both ends of the engine's side are the terminal; ours is its master.
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    const char* name = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
    const int slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
    const int second = master >= 0 ? fcntl(master, F_DUPFD_CLOEXEC, 0) : -1;
    if (slave < 0 || second < 0) {
      error_ = std::string("pseudo-terminal: ") + std::strerror(errno);
      for (const int fd : {master, slave, second})
        if (fd >= 0) close(fd);
      return;
    }
    // The slave serves as the engine's input and, duplicated, as its output; the master serves as
    // our writing end and, duplicated, as our reading end.
    in_pipe[0] = slave;
    in_pipe[1] = master;
    out_pipe[0] = second;
    out_pipe[1] = fcntl(slave, F_DUPFD_CLOEXEC, 0);
  } else if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    return;
  }
  // On failure the input pair is closed before returning, so no descriptor is left open.
  if (pipe2(out_pipe, O_CLOEXEC) != 0) {
    error_ = std::string("pipe: ") + std::strerror(errno);
    close(in_pipe[0]);
    close(in_pipe[1]);
    return;
  }

  // Everything the child needs is prepared before the fork.
  const std::vector<std::string> args = CommandLine(options.launcher, options.engine);
  // Copied out before the fork, as are the values below, so the child uses only locals, and argv
  // points into args, which exists in both processes.
  const std::vector<int> closed_descriptors = options.closed_descriptors;
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string stderr_path = directory_ + "/" + stderr_name_;
  const long long limit = options.address_space_limit;
  const long long file_size_limit = options.file_size_limit;

  const pid_t pid = fork();
  if (pid < 0) {
    error_ = std::string("fork: ") + std::strerror(errno);
    close(in_pipe[0]);
    close(in_pipe[1]);
    close(out_pipe[0]);
    close(out_pipe[1]);
    return;
  }
  const bool terminal = options.terminal;
  // Child exit codes 123 to 127 tell which step failed: 124 the terminal, 123 the user switch, 126
  // the directory or redirection, 125 a limit, 127 the exec.
  if (pid == 0) {
    // The terminal becomes the controlling one of a new session.
    if (terminal && (setsid() < 0 || ioctl(in_pipe[0], TIOCSCTTY, 0) != 0)) _exit(124);
    // Opened before the user switch, so the file is created with the test process's identity; the
    // engine writes through the inherited descriptor. If opening fails, the engine keeps the
    // inherited standard error.
    const int err = open(stderr_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (switch_user && !SwitchUser(user_id, group_id)) _exit(123);
    // dup2 clears close-on-exec on descriptors 0 to 2, so only these survive the exec among the
    // O_CLOEXEC descriptors.
    if (chdir(directory_.c_str()) != 0 || dup2(in_pipe[0], 0) < 0 || dup2(out_pipe[1], 1) < 0 ||
        (err >= 0 && dup2(err, 2) < 0))
      _exit(126);
    for (const int fd : closed_descriptors) close(fd);
    // The parent ignores SIGPIPE, and an ignored signal stays ignored across exec, so the default
    // is restored for the engine.
    std::signal(SIGPIPE, SIG_DFL);
    if (limit > 0) {
      // Soft and hard limits are both set, so the engine cannot raise them again.
      const struct rlimit address_space = {rlim_t(limit), rlim_t(limit)};
      if (setrlimit(RLIMIT_AS, &address_space) != 0) _exit(125);
    }
    if (file_size_limit > 0) {
      // As a user's shell leaves it: what the engine does with the signal
      // is the engine's.
      std::signal(SIGXFSZ, SIG_DFL);
      const struct rlimit file_size = {rlim_t(file_size_limit), rlim_t(file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &file_size) != 0) _exit(125);
    }
    // execvp searches PATH when argv[0] has no slash, as a launcher or emulator name may not.
    execvp(argv[0], argv.data());
    _exit(127);
  }
  pid_ = pid;
  // The parent closes the child's ends, so reading sees end of file once the engine and its
  // children have closed their output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  stdin_fd_ = in_pipe[1];
  stdout_fd_ = out_pipe[0];
  // Writes must never block while the engine waits for us to read its output.
  fcntl(stdin_fd_, F_SETFL, fcntl(stdin_fd_, F_GETFL) | O_NONBLOCK);
}

// Closing the input gives the engine end of file; a child that has already ended is reaped at
// once, and otherwise WaitExit gives it two seconds and then kills it.
EngineSession::~EngineSession() {
  if (pid_ > 0 && !reaped_) {
    CloseInput();
    ExitResult ignored;
    Reap(&ignored, WNOHANG);
    if (!reaped_) {
      // Give a well-behaved engine a moment to end on the end of its input.
      WaitExit(2000);
    }
  }
  CloseInput();
  CloseStdout();
  // Setting DRAVELNOR_KEEP_SESSIONS keeps the folder for inspection; a folder that was passed in
  // is never removed.
  if (owns_directory_ && !directory_.empty() && !std::getenv("DRAVELNOR_KEEP_SESSIONS")) {
    std::error_code ec;
    std::filesystem::remove_all(directory_, ec);
  }
}

bool EngineSession::Send(const std::string& line) { return SendRaw(line + "\n"); }

// Keeps writing until every byte is out, as the non-blocking pipe may take only part of the bytes.
// Returns false on an error such as EPIPE, or when kDefaultTimeoutMs passes with the pipe still
// full.
bool EngineSession::SendRaw(const std::string& bytes) {
  if (stdin_fd_ < 0) return false;
  size_t done = 0;
  const auto deadline = DeadlineIn(kDefaultTimeoutMs);
  while (done < bytes.size()) {
    const ssize_t n = write(stdin_fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // EPIPE: the engine is gone
    if (RemainingMs(deadline) == 0) return false;
    // The pipe is full: keep the engine's output flowing while we wait.
    pollfd fds[2] = {{stdin_fd_, POLLOUT, 0}, {stdout_fd_, POLLIN, 0}};
    // Once the output has ended, only the input is polled.
    const int count = stdout_fd_ >= 0 ? 2 : 1;
    // Pump(0) reads only what is already there, so an engine blocked writing its output can go on
    // and read its input again.
    if (poll(fds, count, 50) > 0 && count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) Pump(0);
  }
  return true;
}

void EngineSession::CloseInput() {
  if (stdin_fd_ >= 0) close(stdin_fd_);
  stdin_fd_ = -1;
}

void EngineSession::CloseStdout() {
  if (stdout_fd_ >= 0) close(stdout_fd_);
  stdout_fd_ = -1;
}

// Splits byte by byte: each '\n' ends a line that goes both to the reading queue and to the
// transcript; a '\r' stays in the line; bytes after the last '\n' wait in partial_.
void EngineSession::SplitOutput(const char* data, size_t size) {
  for (size_t i = 0; i < size; i++) {
    if (data[i] == '\n') {
      pending_.push_back(partial_);
      transcript_.push_back(partial_);
      partial_.clear();
    } else {
      partial_ += data[i];
    }
  }
}

// One poll and at most one read of 64 KiB per call. True when bytes came or a read was
// interrupted; false on timeout or error, or at end of output, which closes stdout_fd_ so later
// calls return false at once.
bool EngineSession::Pump(int timeout_ms) {
  if (stdout_fd_ < 0) return false;
  pollfd fd = {stdout_fd_, POLLIN, 0};
  int r;
  do r = poll(&fd, 1, timeout_ms);
  while (r < 0 && errno == EINTR);
  if (r <= 0) return false;
  char buffer[65536];
  const ssize_t n = read(stdout_fd_, buffer, sizeof buffer);
  if (n < 0 && errno == EINTR) return true;
  // In terminal mode the master's read fails once the engine's side closes, which ends the output
  // the same way as end of file.
  if (n <= 0) {
    // The output ended: an unfinished last line still counts as a line.
    if (!partial_.empty()) SplitOutput("\n", 1);
    CloseStdout();
    return false;
  }
  SplitOutput(buffer, size_t(n));
  return true;
}

// Lines already queued are returned even after the output has ended; only an empty queue with the
// output closed, or the deadline passing, gives nullopt.
std::optional<std::string> EngineSession::ReadLine(int timeout_ms) {
  const auto deadline = DeadlineIn(timeout_ms);
  while (pending_head_ >= pending_.size()) {
    if (stdout_fd_ < 0) return std::nullopt;
    const int left = RemainingMs(deadline);
    // A Pump that fails with time still left, for example after an interrupted read, is simply
    // tried again.
    if (!Pump(left) && left == 0) return std::nullopt;
  }
  std::string line = std::move(pending_[pending_head_++]);
  // The queue is reset once it has been read to the end, so its head index does not keep growing.
  if (pending_head_ == pending_.size()) {
    pending_.clear();
    pending_head_ = 0;
  }
  return line;
}

// Each line read is taken from the queue even when it does not match, so later waits don't see it,
// though the transcript keeps it. On timeout, the result holds every line read and matched stays
// false.
WaitResult EngineSession::WaitFor(const std::function<bool(const std::string&)>& predicate, int timeout_ms) {
  WaitResult result;
  const auto deadline = DeadlineIn(timeout_ms);
  for (;;) {
    std::optional<std::string> line = ReadLine(RemainingMs(deadline));
    if (!line) return result;
    result.lines.push_back(*line);
    if (predicate(*line)) {
      result.matched = true;
      return result;
    }
  }
}

WaitResult EngineSession::WaitForPrefix(const std::string& prefix, int timeout_ms) {
  return WaitFor([&](const std::string& line) { return StartsWith(line, prefix); }, timeout_ms);
}

WaitResult EngineSession::WaitForLine(const std::string& exact, int timeout_ms) {
  return WaitFor([&](const std::string& line) { return line == exact; }, timeout_ms);
}

// regex_match needs the pattern to cover the whole line.
WaitResult EngineSession::WaitForRegex(const std::string& pattern, int timeout_ms) {
  const std::regex re(pattern);
  return WaitFor([&](const std::string& line) { return std::regex_match(line, re); }, timeout_ms);
}

// Looks only at the unfinished last line, such as a prompt without a line feed, and reads no line
// from the queue.
bool EngineSession::WaitForPartial(const std::string& text, int timeout_ms) {
  const auto deadline = DeadlineIn(timeout_ms);
  auto ends_with = [&] {
    return partial_.size() >= text.size() && partial_.compare(partial_.size() - text.size(), text.size(), text) == 0;
  };
  while (!ends_with()) {
    const int left = RemainingMs(deadline);
    if (stdout_fd_ < 0 || left == 0) return false;
    Pump(left);
  }
  return true;
}

// The lines before "readyok" are whatever the engine printed after the earlier commands; if the
// send fails, the result is empty and unmatched.
WaitResult EngineSession::Sync(int timeout_ms) {
  WaitResult result;
  if (!Send("isready")) return result;
  return WaitForLine("readyok", timeout_ms);
}

// Failures are recorded but don't stop the test, and the lines printed in reply to the command are
// returned.
std::vector<std::string> EngineSession::Run(const std::string& line, int timeout_ms) {
  if (!Send(line)) ADD_FAILURE() << "engine no longer reads; sending: " << line;
  const WaitResult result = Sync(timeout_ms);
  if (!result.matched)
    ADD_FAILURE() << "no readyok after: " << line.substr(0, 200) << "\ntranscript:\n" << TranscriptText();
  return result.before();
}

// A process can be waited for only once, so later calls copy the cached exit_. With WNOHANG, a
// result other than pid_ means the child is still running, and *result is left as it was.
void EngineSession::Reap(ExitResult* result, int options) {
  if (reaped_) {
    *result = exit_;
    return;
  }
  int status = 0;
  pid_t r;
  do r = waitpid(pid_, &status, options);
  while (r < 0 && errno == EINTR);
  if (r != pid_) return;
  reaped_ = true;
  if (WIFEXITED(status)) {
    exit_.exited = true;
    exit_.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    // After a signal, exited stays false and code is not set.
    exit_.signal = WTERMSIG(status);
  }
  *result = exit_;
}

// Polls every 10 ms until the child ends; at the deadline it sends SIGKILL, waits without WNOHANG
// and marks the result as timed out.
ExitResult EngineSession::WaitExit(int timeout_ms) {
  ExitResult result;
  if (pid_ <= 0) return result;
  const auto deadline = DeadlineIn(timeout_ms);
  for (;;) {
    Reap(&result, WNOHANG);
    if (reaped_) break;
    const int left = RemainingMs(deadline);
    if (left == 0) {
      kill(pid_, SIGKILL);
      Reap(&result, 0);
      exit_.timed_out = true;
      result = exit_;
      break;
    }
    // Reading keeps an engine that is still writing from blocking on a full
    // pipe; without output to read, a short sleep paces the loop.
    if (stdout_fd_ < 0 || !Pump(left < 10 ? left : 10)) usleep(2000);
  }
  // Collect what the engine wrote before it ended.
  while (stdout_fd_ >= 0 && Pump(200)) {
  }
  return result;
}

std::string EngineSession::TranscriptText() const {
  std::string text = Join(transcript_);
  // The marker makes clear that the last line had no line feed.
  if (!partial_.empty()) text += partial_ + "<no line feed>\n";
  return text;
}

// For a session in a shared folder, this is that engine's own numbered file.
std::string EngineSession::StandardError() const { return ReadFile(stderr_name_); }

// A missing file and an empty one both give ""; found tells them apart.
std::string EngineSession::ReadFile(const std::string& name, bool* found) const {
  std::ifstream in(directory_ + "/" + name, std::ios::binary);
  if (found) *found = bool(in);
  if (!in) return "";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Needing "readyok" after start-up means every line printed at start-up is already in the
// transcript when this returns.
testing::AssertionResult Ready(EngineSession& engine) {
  if (!engine.started()) return testing::AssertionFailure() << "not started: " << engine.error();
  if (!engine.Sync().matched)
    return testing::AssertionFailure() << "no readyok after start-up:\n"
                                       << engine.TranscriptText() << engine.StandardError();
  return testing::AssertionSuccess();
}

testing::AssertionResult UciReady(EngineSession& engine) {
  const testing::AssertionResult ready = Ready(engine);
  if (!ready) return ready;
  if (!engine.Send("uci") || !engine.WaitForLine("uciok").matched)
    return testing::AssertionFailure() << "no uciok:\n" << engine.TranscriptText();
  return testing::AssertionSuccess();
}

// Sends "." and syncs: a "stat01:" line before "readyok" means a search is still running, so it
// waits 20 ms and asks again. False when the engine stops answering or the deadline passes.
bool WaitUntilIdle(EngineSession& engine, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (std::chrono::steady_clock::now() < deadline) {
    if (!engine.Send(".")) return false;
    const WaitResult result = engine.Sync(timeout_ms);
    if (!result.matched) return false;
    if (LinesWithPrefix(result.before(), "stat01:").empty()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// When the text is shorter than the prefix, compare sees different lengths and gives a nonzero
// result, so the answer is false.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  // Empty parts are dropped, so a run of separators counts as one: " a  b " gives {"a", "b"}.
  while (std::getline(in, part, separator))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

std::vector<std::string> LinesWithPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : lines)
    if (StartsWith(line, prefix)) found.push_back(line);
  return found;
}

// The standard-error files are left out and the names sorted, so listings can be compared as they
// are. directory_iterator throws if the folder cannot be opened.
std::vector<std::string> FolderEntries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (!StartsWith(name, "stderr")) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

namespace {

// Sets up the position on the test process's own board; false (with a test
// failure) when the FEN or a move is refused.
bool SetUp(const std::string& fen, const std::vector<std::string>& moves) {
  // Every call starts again from a fresh board, as the board is shared by all the helpers below;
  // "startpos" keeps the initial position.
  InitBoardForTests();
  if (fen != "startpos") {
    const FenError error = LoadFen(fen.c_str());
    if (error != FEN_OK) {
      ADD_FAILURE() << "FEN refused: " << fen << ": " << FenErrorText(error);
      return false;
    }
  }
  for (const std::string& text : moves) {
    const Move move = FindLegal(text.c_str());
    if (!move) {
      ADD_FAILURE() << "not legal here: " << text << " (" << BoardToFen() << ")";
      return false;
    }
    // Each move is made on the shared board, so the next FindLegal sees the position after it.
    MakeMove(move, 1);
  }
  return true;
}

}  // namespace

bool IsLegalIn(const std::string& fen, const std::vector<std::string>& moves, const std::string& move) {
  return SetUp(fen, moves) && FindLegal(move.c_str()) != 0;
}

std::vector<std::string> LegalMovesIn(const std::string& fen, const std::vector<std::string>& moves) {
  if (!SetUp(fen, moves)) return {};
  // The moves are generated at LEGALITY_LIST_START, and move_list_end is restored afterwards, so
  // the shared list is left as it was.
  const int saved_end = move_list_end;
  GenerateLegalMoves(LEGALITY_LIST_START);
  std::vector<std::string> texts = MoveTexts(LEGALITY_LIST_START, move_list_end);
  move_list_end = saved_end;
  return texts;
}

std::string FenAfter(const std::string& fen, const std::vector<std::string>& moves) {
  return SetUp(fen, moves) ? BoardToFen() : "";
}

int FiftyCountAfter(const std::string& fen, const std::vector<std::string>& moves) {
  return SetUp(fen, moves) ? int(thread_board.FiftyCount) : -1;
}

// Finds the first line whose "score mate N" mate would come only after the fifty-move count
// reaches FIFTY_MOVE_PLIES, playing the pv on the board to follow the count. Returns "" when there
// is no such line, and the line with a note when a pv move is not legal.
std::string MateBeyondFiftyMoves(const std::string& fen, const std::vector<std::string>& moves,
                                 const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::vector<std::string> words = Split(line);
    const auto score = std::find(words.begin(), words.end(), "score");
    // Needs "score", "mate" and a number; a line without "score" gives a difference of 0 and is
    // skipped.
    if (words.end() - score < 3 || score[1] != "mate") continue;
    const int n = std::atoi(score[2].c_str());
    // Plies until the mate: mate 3 (the side to move mates) gives 5, and mate -2 (it is mated)
    // gives 4.
    const int distance = n > 0 ? 2 * n - 1 : -2 * n;
    const auto pv = std::find(words.begin(), words.end(), "pv");
    const std::vector<std::string> line_moves(pv == words.end() ? words.end() : pv + 1, words.end());
    if (!SetUp(fen, moves)) return line;
    int count = int(thread_board.FiftyCount);
    for (int at = 0; at < distance; at++) {
      // Checked before each ply, so the count must reach the limit before the mating ply for the
      // line to be returned.
      if (count >= FIFTY_MOVE_PLIES) return line;
      if (at >= int(line_moves.size())) {
        // Past the end of the pv, the count is taken to grow by one each ply, as if no capture or
        // pawn move came.
        count++;
        continue;
      }
      const Move move = FindLegal(line_moves[at].c_str());
      if (!move) return line + " (not legal: " + line_moves[at] + ")";
      MakeMove(move, 1);
      count = int(thread_board.FiftyCount);
    }
  }
  return "";
}

// One string per rank, in the FEN's order (rank 8 first), two characters per square: " ." for an
// empty square, " P" for a white piece and "*P" for a black one. For example, "8" gives sixteen
// characters of " .", and "k" gives "*K".
std::vector<std::string> Diagram(const std::string& fen) {
  std::vector<std::string> rows;
  std::string row;
  // 43 is the length of the placement field of the standard starting FEN.
  const std::string placement = fen == "startpos" ? std::string(kStartFen).substr(0, 43) : fen.substr(0, fen.find(' '));
  for (char c : placement) {
    if (c == '/') {
      rows.push_back(row);
      row.clear();
    } else if (c >= '1' && c <= '8') {
      for (int i = 0; i < c - '0'; i++) row += " .";
    } else if (c >= 'a' && c <= 'z') {
      row += '*';
      row += char(c - 'a' + 'A');
    } else {
      row += ' ';
      row += c;
    }
  }
  rows.push_back(row);
  return rows;
}

}  // namespace session
