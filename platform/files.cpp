// Large-file offsets in the 32-bit build too.
#define _FILE_OFFSET_BITS 64

#include "platform/files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/system_errors.h"

#ifdef _WIN32
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The entry of dir spelt like part but for case; the smallest such name so
// that the choice does not depend on the directory order. Empty when none.
std::string FindCaseVariant(const std::string& dir, const std::string& part) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, part.c_str()) == 0 && (best.empty() || std::strcmp(e->d_name, best.c_str()) < 0))
      best = e->d_name;
  }
  closedir(d);
  return best;
}
#endif

}  // namespace

std::string ResolveFileName(const char* name) {
  std::string path(name ? name : "");
#ifdef _WIN32
  return path;
#else
  for (char& c : path)
    if (c == '\\') c = '/';
  // A drive ("c:" or "C:\") names the working directory: the rest of the
  // path is taken relative to it.
  if (path.size() >= 2 && path[1] == ':' && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z')) {
    path.erase(0, 2);
    while (!path.empty() && path[0] == '/') path.erase(0, 1);
  }
  while (!path.empty() && path.back() == ' ') path.pop_back();
  if (path.empty() || Exists(path)) return path;

  // Walk the parts; keep a part that exists or has no case variant (the
  // last one may be a file about to be created).
  std::string done;
  size_t pos = 0;
  if (path[0] == '/') {
    done = "/";
    pos = 1;
  }
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(pos, slash - pos);
    if (!part.empty() && part != "." && part != "..") {
      const std::string dir = done;
      if (!Exists(dir + part)) {
        std::string variant = FindCaseVariant(dir, part);
        if (!variant.empty()) part = variant;
      }
    }
    done += part;
    if (slash < path.size()) done += '/';
    pos = slash + 1;
  }
  return done;
#endif
}

namespace {

#ifndef _WIN32
// openat() without waiting (a FIFO without the other end, a device); the
// caller turns the waiting mode back on (WaitingAgain).
int OpenAtWithoutWaiting(int folder, const char* name, int flags) {
  int fd;
  do {
    fd = openat(folder, name, flags | O_NONBLOCK | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The waiting mode back on for the reads and writes that follow.
int WaitingAgain(int fd) {
  if (fd < 0) return -1;
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int OpenWithoutWaiting(const char* path, int flags) {
  return WaitingAgain(OpenAtWithoutWaiting(AT_FDCWD, path, flags));
}

// Links followed in one name before it counts as a loop, as the kernel
// counts them.
constexpr int MAX_LINKS_FOLLOWED = 40;

#ifdef O_PATH
// An entry held without the right to read it: a folder that may only be
// searched, a link itself.
constexpr int ENTRY_ONLY = O_PATH;
#else
constexpr int ENTRY_ONLY = O_RDONLY;
#endif

// The superuser's number: its links are the system's.
constexpr uid_t SUPERUSER = 0;

// The kernel's rule for links in sticky folders: a link of this engine's
// own user, of the owner of the folder that holds it (who could have put
// any file there anyway), or of the superuser (who can write any file
// anyway, and whose links provisioning scripts make in users' folders).
bool MayFollowLink(const struct stat& link, const struct stat& folder) {
  return link.st_uid == geteuid() || link.st_uid == folder.st_uid || link.st_uid == SUPERUSER;
}

// True when the last walk of a path stopped at a link it may not follow.
bool link_refused;

// The owner and text of the link name in folder, both read from one entry
// where the system can hold the link itself (O_PATH): a link swapped in
// between cannot lend its text to another's owner. False when the name is
// no link.
bool ReadLinkEntry(int folder, const char* name, struct stat* status, std::string* text) {
  char buffer[4096];
  ssize_t length = -1;
#ifdef O_PATH
  const int link = openat(folder, name, ENTRY_ONLY | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return false;
  if (fstat(link, status) == 0 && S_ISLNK(status->st_mode)) length = readlinkat(link, "", buffer, sizeof buffer);
  close(link);
#else
  if (fstatat(folder, name, status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status->st_mode))
    length = readlinkat(folder, name, buffer, sizeof buffer);
#endif
  if (length <= 0 || size_t(length) >= sizeof buffer) return false;
  text->assign(buffer, size_t(length));
  return true;
}

// The parts of a path, pushed so that the first part is taken first (the
// last one pushed); empty parts and "." name nothing.
void PushPathParts(const std::string& path, std::vector<std::string>* parts) {
  std::vector<std::string> in_order;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") in_order.push_back(part);
    start = slash + 1;
  }
  parts->insert(parts->end(), in_order.rbegin(), in_order.rend());
}

// Where a walk starts: the root for an absolute path, else the working
// directory.
int OpenWalkStart(const std::string& path) {
  return openat(AT_FDCWD, !path.empty() && path[0] == '/' ? "/" : ".", ENTRY_ONLY | O_DIRECTORY | O_CLOEXEC);
}

// Walks the path part by part from the folder it starts in, each folder held
// open while the next part is looked up in it, so that no part can be
// swapped for a link between its check and its use. Every symbolic link met
// on the way, in a folder of the path, in the last part, or in what a link
// leads to, is followed only as MayFollowLink allows (EACCES otherwise, as
// the kernel gives, and link_refused set); ELOOP past MAX_LINKS_FOLLOWED
// links. With last given, the walk ends at the folder that holds the name
// the path leads to: a link in the last place is followed as any other, to
// where the file is to be made, however many links lead on from there (the
// descriptor is returned and that name put in *last); without it, that
// part is opened with flags.
int WalkTrustedPath(const std::string& path, int flags, std::string* last) {
  link_refused = false;
  std::vector<std::string> parts;
  PushPathParts(path, &parts);
  if (parts.empty()) parts.push_back(".");
  int folder = OpenWalkStart(path), links_left = MAX_LINKS_FOLLOWED;
  while (folder >= 0) {
    const std::string name = parts.back();
    parts.pop_back();
    if (parts.empty() && last) {
      // The caller makes the name without following a link (O_EXCL,
      // linkat): one swapped in after this look takes nothing.
      struct stat status;
      if (fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
        *last = name;
        return folder;
      }
      errno = ELOOP;
    } else if (parts.empty()) {
      const int fd = OpenAtWithoutWaiting(folder, name.c_str(), flags | O_NOFOLLOW);
      // ELOOP: the last part is a link.
      if (fd >= 0 || errno != ELOOP) {
        const int error = errno;
        close(folder);
        errno = error;
        return fd;
      }
    } else {
      const int next = openat(folder, name.c_str(), ENTRY_ONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (next >= 0) {
        close(folder);
        folder = next;
        continue;
      }
      // A link gives ENOTDIR (held as itself) or ELOOP.
      if (errno != ENOTDIR && errno != ELOOP) break;
    }
    const int error = errno;
    struct stat link_status, folder_status;
    std::string target;
    if (!ReadLinkEntry(folder, name.c_str(), &link_status, &target)) {
      // No link (any more): a name swapped since it was met is looked up
      // again, each time counted as a link so that swaps cannot hold the
      // walk; a name that is simply no folder fails so in the end.
      struct stat now;
      if (fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && links_left-- > 0) {
        parts.push_back(name);
        continue;
      }
      errno = error;
      break;
    }
    if (fstat(folder, &folder_status) != 0) break;
    if (!MayFollowLink(link_status, folder_status)) {
      link_refused = true;
      errno = EACCES;
      break;
    }
    if (links_left-- == 0) {
      errno = ELOOP;
      break;
    }
    // The parts of the target take the link's place: a relative one is
    // read from the link's own folder.
    PushPathParts(target, &parts);
    if (parts.empty()) parts.push_back(".");
    if (target[0] == '/') {
      close(folder);
      folder = OpenWalkStart(target);
    }
  }
  const int error = errno;
  if (folder >= 0) close(folder);
  errno = error;
  return -1;
}

int OpenWithoutForeignLinks(const char* path, int flags) { return WaitingAgain(WalkTrustedPath(path, flags, nullptr)); }

// The folder that holds the file the path names, reached as
// WalkTrustedPath reaches it, through a link in the path's last place too;
// *last is the file's name there.
int OpenFolderOf(const std::string& path, std::string* last) { return WalkTrustedPath(path, 0, last); }

FILE* StreamOf(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

// Names CreateWholeFile tries for one file before it gives up.
constexpr long TEMPORARY_ATTEMPTS = 100;

// The temporary of a file made whole: the process number, which sets the
// engines of one machine apart, then the attempt, as
// "Learn.vo1.4711-0.new".
std::string TemporaryName(const std::string& path, long pid, long attempt) {
  return path + "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".new";
}

// True when the name in folder is still the entry of the open file (same
// device and file number).
bool NamesOpenFile(int folder, const std::string& name, int fd) {
  struct stat named, open_status;
  return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &open_status) == 0 &&
         named.st_dev == open_status.st_dev && named.st_ino == open_status.st_ino;
}

// Gives the complete temporary the file's name where the file system has
// no hard links (exFAT, FAT): a rename, which would replace a file that
// another engine made in the instant between its look and its rename, and
// that engine would go on with a file that has no name any more. So the
// engines take turns on the folder's lock from the look to the rename. A
// folder that cannot be locked (or read) leaves only the look.
bool RenameOntoFreeName(int folder, const std::string& temporary, const std::string& file) {
  const int lock = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0)
    while (flock(lock, LOCK_EX) != 0 && errno == EINTR) continue;
  struct stat status;
  const bool ok = fstatat(folder, file.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
                  renameat(folder, temporary.c_str(), folder, file.c_str()) == 0;
  if (lock >= 0) close(lock);
  return ok;
}

enum WholeFileResult { WHOLE_FILE_MADE, WHOLE_FILE_FAILED, TEMPORARY_REMOVED };

// Writes the bytes into the temporary just made in folder (fd) and gives
// them the file's name. The lock on the temporary is held from before its
// first byte until its name is gone: a start's clean-up removes only a
// temporary it can lock. One that came between the creation and the lock
// may have removed the name (the lock is then granted once it is done): the
// temporary is gone, and the caller tries the next name.
WholeFileResult WriteWholeFile(int folder, int fd, const std::string& temporary, const std::string& file,
                               const std::string& bytes) {
  // A file system without locks refuses it to every engine: then no
  // clean-up removes the temporary either.
  while (flock(fd, LOCK_EX) != 0 && errno == EINTR) continue;
  struct stat status;
  if (fstat(fd, &status) != 0 || status.st_nlink == 0) return TEMPORARY_REMOVED;
  bool ok = true;
  // A write past the file-size limit fails (EFBIG) as on a full disk.
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += size_t(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      ok = false;
  }
  // Some file systems tell of a full disk only when the data reaches it;
  // after that the close (which ends the lock, so it comes last) has
  // nothing left to tell.
  ok = fsync(fd) == 0 && ok;
  if (!ok) {
    unlinkat(folder, temporary.c_str(), 0);
    return WHOLE_FILE_FAILED;
  }
  // The name must still be this temporary's: a clean-up that raced another
  // may have removed it and a namesake made since.
  if (!NamesOpenFile(folder, temporary, fd)) return TEMPORARY_REMOVED;
  if (linkat(folder, temporary.c_str(), folder, file.c_str(), 0) != 0) {
    // EEXIST: another engine made the file first, and that one is used.
    if (errno == ENOENT) return TEMPORARY_REMOVED;
    if (errno != EEXIST) {
      // Renamed, the temporary's name is gone: no second engine's
      // namesake may be removed in its place.
      ok = RenameOntoFreeName(folder, temporary, file);
      if (ok && !NamesOpenFile(folder, temporary, fd)) return WHOLE_FILE_MADE;
    }
  }
  // No clean-up removes a locked temporary: the name is still this one's.
  unlinkat(folder, temporary.c_str(), 0);
  return ok ? WHOLE_FILE_MADE : WHOLE_FILE_FAILED;
}
#endif

}  // namespace

FILE* OpenRegularPath(const char* path, const char* mode) {
  if (!path || !*path) return nullptr;
#ifdef _WIN32
  struct _stat64 status;
  if (_stat64(path, &status) != 0 || !(status.st_mode & _S_IFREG)) return nullptr;
  return std::fopen(path, mode);
#else
  // The type is taken from what was opened, not from the name, which may
  // change in between.
  const int fd = OpenWithoutWaiting(path, O_RDONLY);
  if (fd < 0) return nullptr;
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return nullptr;
  }
  return StreamOf(fd, mode);
#endif
}

FILE* OpenRegularFile(const char* name, const char* mode) {
  return OpenRegularPath(ResolveFileName(name).c_str(), mode);
}

FileKind KindOfFile(const char* name) {
  const std::string path = ResolveFileName(name);
  if (path.empty()) return FILE_MISSING;
#ifdef _WIN32
  struct _stat64 status;
  if (_stat64(path.c_str(), &status) != 0) return FILE_MISSING;
  return (status.st_mode & _S_IFREG) ? FILE_REGULAR : FILE_OTHER;
#else
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return FILE_MISSING;
  return S_ISREG(status.st_mode) ? FILE_REGULAR : FILE_OTHER;
#endif
}

int ReadFailureOf(const char* name) {
  const std::string path = ResolveFileName(name);
  if (path.empty()) return 0;
#ifdef _WIN32
  struct _stat64 status;
  if (_stat64(path.c_str(), &status) != 0) return 0;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return errno;
  std::fclose(file);
  return 0;
#else
  // The entry itself, not what a link leads to: a link that leads nowhere
  // is there.
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return 0;
  const int fd = OpenWithoutWaiting(path.c_str(), O_RDONLY);
  if (fd < 0) return errno;
  close(fd);
  return 0;
#endif
}

bool IsRegularStream(FILE* file) {
#ifdef _WIN32
  struct _stat64 status;
  return _fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFREG);
#else
  struct stat status;
  return fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

bool IsSameFile(FILE* file, const char* path) {
#ifdef _WIN32
  // The volume and file index of both, as the device and inode elsewhere.
  const HANDLE named = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION open_info, named_info;
  const bool same = GetFileInformationByHandle(HANDLE(_get_osfhandle(_fileno(file))), &open_info) &&
                    GetFileInformationByHandle(named, &named_info) &&
                    open_info.dwVolumeSerialNumber == named_info.dwVolumeSerialNumber &&
                    open_info.nFileIndexHigh == named_info.nFileIndexHigh &&
                    open_info.nFileIndexLow == named_info.nFileIndexLow;
  CloseHandle(named);
  return same;
#else
  struct stat open_status, named_status;
  return fstat(fileno(file), &open_status) == 0 && stat(path, &named_status) == 0 &&
         open_status.st_dev == named_status.st_dev && open_status.st_ino == named_status.st_ino;
#endif
}

FILE* OpenOutputFile(const char* path, bool append) {
#ifdef _WIN32
  return std::fopen(path, append ? "a" : "w");
#else
  return StreamOf(OpenWithoutForeignLinks(path, O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC)),
                  append ? "a" : "w");
#endif
}

std::string RefusedLinkNote() {
#ifdef _WIN32
  return "";
#else
  return link_refused ? std::string(" (") + REFUSED_LINK_TEXT + ")" : "";
#endif
}

bool CreateWholeFile(const char* name, const std::string& bytes) {
  const std::string path = ResolveFileName(name);
  if (path.empty()) return false;
#ifdef _WIN32
  // This engine's own name: another engine of the folder has another
  // process number.
  const std::string temporary = path + "." + std::to_string(_getpid()) + ".new";
  FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  ok = std::fclose(file) == 0 && ok;
  // Windows renames only onto a free name: a file made meanwhile stays.
  struct _stat64 status;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) ok = _stat64(path.c_str(), &status) == 0;
  std::remove(temporary.c_str());
  return ok;
#else
  // The folder is reached once, every link on the way judged, and each step
  // below is taken in it: no folder of the path can be swapped meanwhile.
  std::string file;
  const int folder = OpenFolderOf(path, &file);
  if (folder < 0) return false;
  // A name made by this call alone (O_EXCL): only that name is ever
  // removed. An engine of another PID namespace may have the same number,
  // and takes the next attempt.
  WholeFileResult result = WHOLE_FILE_FAILED;
  for (long attempt = 0; attempt < TEMPORARY_ATTEMPTS; attempt++) {
    const std::string temporary = TemporaryName(file, long(getpid()), attempt);
    int fd;
    do {
      fd = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) break;
    result = WriteWholeFile(folder, fd, temporary, file, bytes);
    close(fd);
    if (result != TEMPORARY_REMOVED) break;
  }
  close(folder);
  return result == WHOLE_FILE_MADE;
#endif
}

void RemoveStaleTemporaries(const char* name) {
#ifdef _WIN32
  // Not looked for here yet (the temporaries are "<file>.<process>.new").
  (void)name;
#else
  const std::string path = ResolveFileName(name);
  if (path.empty()) return;
  // The folder as CreateWholeFile reaches it, links judged alike.
  std::string file;
  const int folder = OpenFolderOf(path, &file);
  if (folder < 0) return;
  const int listed = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = listed >= 0 ? fdopendir(listed) : nullptr;
  if (!d) {
    if (listed >= 0) close(listed);
    close(folder);
    return;
  }
  std::vector<std::string> temporaries;
  while (const dirent* e = readdir(d)) {
    const char* entry = e->d_name;
    if (std::strncmp(entry, file.c_str(), file.size()) != 0 || entry[file.size()] != '.') continue;
    // The two numbers, then the name rebuilt from them must be the entry
    // itself: no sign, no leading zero, nothing before or after.
    const char* digits = entry + file.size() + 1;
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    if (*end != '-') continue;
    const long attempt = std::strtol(end + 1, &end, 10);
    if (pid <= 0 || pid > long(std::numeric_limits<pid_t>::max()) || attempt < 0 || attempt >= TEMPORARY_ATTEMPTS ||
        TemporaryName(file, pid, attempt) != entry)
      continue;
    temporaries.push_back(entry);
  }
  closedir(d);
  // Only a regular file (this engine makes nothing else under such a name),
  // that nobody writes (its lock is free), still under its name once locked.
  for (const std::string& temporary : temporaries) {
    const int fd = OpenAtWithoutWaiting(folder, temporary.c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NamesOpenFile(folder, temporary, fd))
      unlinkat(folder, temporary.c_str(), 0);
    close(fd);
  }
  close(folder);
#endif
}

bool IsDirectory(const char* name) {
  const std::string path = ResolveFileName(name);
  // Nothing left of the name ("", or a bare drive) names the working
  // directory, as the same drive does in front of a file name.
  if (path.empty()) return true;
#ifdef _WIN32
  struct _stat64 status;
  return _stat64(path.c_str(), &status) == 0 && (status.st_mode & _S_IFDIR);
#else
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
#endif
}

FILE* OpenSharedFile(const char* name, const char* mode) {
  const std::string path = ResolveFileName(name);
  if (path.empty()) return nullptr;
#ifdef _WIN32
  FILE* file = std::fopen(path.c_str(), mode);
#else
  FILE* file = StreamOf(OpenWithoutForeignLinks(path.c_str(), std::strchr(mode, '+') ? O_RDWR : O_RDONLY), mode);
#endif
  // A lookup reads only a few bytes anyway.
  if (file) std::setvbuf(file, nullptr, _IONBF, 0);
  return file;
}

void LockSharedFile(FILE* file, bool lock) {
#ifndef _WIN32
  flock(fileno(file), lock ? LOCK_EX : LOCK_UN);
#else
  (void)file;
  (void)lock;
#endif
}

void ReserveStandardDescriptors() {
#ifndef _WIN32
  for (int fd = 0; fd <= 2; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is this one (those below it are open by now).
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
#endif
}

bool AppendToFileWhole(const char* path, const char* text, size_t length) {
  FILE* file = OpenOutputFile(path, true);
  if (!file) return false;
  // Unbuffered: what a failed write did not take must not stay behind in a
  // buffer, for the close to write after the cut.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const int64_t before = FileLength(file);
  bool ok = before >= 0 && std::fwrite(text, 1, length, file) == length && std::fflush(file) == 0;
  if (!ok && before >= 0) CutFile(file, before);
  ok = std::fclose(file) == 0 && ok;
  return ok;
}

int64_t FileLength(FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  return _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return int64_t(ftello(file));
#endif
}

bool CutFile(FILE* file, int64_t length) {
  if (length < 0) return false;
  std::fflush(file);
#ifdef _WIN32
  return _chsize_s(_fileno(file), length) == 0;
#else
  return ftruncate(fileno(file), off_t(length)) == 0;
#endif
}

int SeekFile(FILE* file, uint64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, int64_t(offset), SEEK_SET);
#else
  if (offset > uint64_t(INT64_MAX)) return -1;
  return fseeko(file, off_t(offset), SEEK_SET);
#endif
}
