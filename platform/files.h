// platform/files.h: opening the engine's own files by names written the way
// a Windows user writes them, telling regular files and directories from
// other names, 64-bit offsets on the open streams, the discipline of files
// that several engines in one folder update in place, and files written
// whole or not at all (with the temporaries that killed engines left). No
// open here ever waits (a FIFO, a device), and no file is written through
// a symbolic link that another user planted (the refusal is told in the
// engine's words, platform/system_errors.h). Keeps the standard
// descriptors' numbers from the engine's files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// The name as this system reads it: '\' taken as '/', a leading drive
// ("c:\") dropped so that the rest lies under the working directory
// ("c:\work\source.pgn" is "work/source.pgn"), trailing blanks dropped (a
// CRLF command line leaves one), and on a case-sensitive file system each
// part of the path replaced by an existing entry that differs from it only
// by case when no entry has the exact spelling.
std::string ResolveFileName(const char* name);
// The named file opened for reading (mode "rb" or "r") when it is a regular
// file; nullptr for anything else (missing, a directory, a FIFO, a device).
// Never waits: a FIFO without a writer is refused at once.
FILE* OpenRegularFile(const char* name, const char* mode = "rb");
// The same for a path taken as it is, without the Windows reading.
FILE* OpenRegularPath(const char* path, const char* mode = "rb");
// What a name stands for now, for the message when OpenRegularFile refused
// it: nothing (or a link to nothing), a regular file, or anything else.
enum FileKind { FILE_MISSING, FILE_REGULAR, FILE_OTHER };
FileKind KindOfFile(const char* name);
// Why the named file cannot be opened for reading, for the message when
// OpenRegularFile refused a name that is no other kind of file: the
// system's error number of the open (EACCES, ELOOP; ENOENT for a link to
// nothing), or 0 when no entry has the name (not even a link: a missing
// file) or it opens now.
int ReadFailureOf(const char* name);
// True when the open stream is a regular file.
bool IsRegularStream(FILE* file);
// True when the path names the very file of the stream, however it is
// reached (another spelling, a symbolic or a hard link): the same device and
// file number, not the same name.
bool IsSameFile(FILE* file, const char* path);

// A path (taken as it is) opened for writing: truncated, or appended to
// (made when missing). Any kind of file, but a FIFO without a reader is
// refused at once. Every symbolic link on the way, in any folder of the
// path, in its last part or in what a link leads to, is followed only when
// it belongs to this engine's user, to the owner of the folder that holds
// it or to the superuser, the rule the kernel keeps in sticky folders such
// as /tmp, in every folder: another user who may write into a shared
// folder cannot turn the engine's writes onto a file of the engine's user.
// The path is walked a part at a time, each folder held open while the
// next part is looked up in it, so that no part can be swapped for a link
// meanwhile; a missing file is made in the folder held last, the one a
// followed link leads into. Any other link is refused (nullptr, errno
// EACCES as the kernel gives; RefusedLinkNote tells it), also one that
// leads to nothing.
FILE* OpenOutputFile(const char* path, bool append);
// " (a symbolic link of another user, not followed)", the reason in the
// engine's words to follow a file's message, when the last path walked
// (by OpenOutputFile, AppendToFileWhole, CreateWholeFile,
// RemoveStaleTemporaries or OpenSharedFile) stopped at a link it refused;
// "" otherwise, the other failures keeping the file's message alone.
std::string RefusedLinkNote();
// Appends the text to the path, opened as OpenOutputFile opens it, whole or
// not at all: a write that fails (a full disk, the file-size limit) is cut
// back off, so that a log never ends in half a line. False on failure.
bool AppendToFileWhole(const char* path, const char* text, size_t length);
// Makes the named file with these bytes, whole or not at all: they are
// written under a name of this engine's own beside it, which takes the
// file's name only once complete. An existing file of the name is never
// replaced (another engine made it meanwhile: true, that one is used), also
// on a file system without hard links, where the engines making the file
// take turns on its folder's lock. A write past the file-size limit fails
// as on a full disk. On failure false, and nothing is left behind; the file
// made is the caller's. Links on the way are judged as OpenOutputFile
// judges them; a link in the name's own place that leads to nothing yet is
// followed as far as it leads, and the temporary and the file are made in
// the folder it leads into, under the name it gives: the link stays the
// user's link, with the file behind it.
bool CreateWholeFile(const char* name, const std::string& bytes);
// Removes the temporaries that CreateWholeFile left for the named file when
// the engine making it was killed. The engine making a temporary holds a
// lock on it until it is gone, and the lock ends with that engine: only a
// temporary that can be locked now is removed, whatever its process number
// says (engines in other PID namespaces or on other machines sharing the
// folder have numbers that mean nothing here). One being made stays, and so
// does every name that is not exactly such a temporary, anything but a
// regular file (a link is not followed) and one that cannot be opened.
// They are looked for where CreateWholeFile makes them: behind a link in
// the name's place, in the folder it leads into.
void RemoveStaleTemporaries(const char* name);
// True when the name is a directory; a name that resolves to nothing (""
// or a bare drive "c:", "c:\") is the working directory.
bool IsDirectory(const char* name);

// Files that two engines of one front end share (the book, the learning
// file): the stream is unbuffered, so that every read sees what the other
// engine wrote; an update holds the lock from its reads to its flushed
// writes, so that no write rests on what the other engine has changed since.
// Mode "rb" or "rb+"; any kind of file, the caller checks (IsRegularStream).
// A symbolic link is followed as OpenOutputFile follows it, in both modes.
FILE* OpenSharedFile(const char* name, const char* mode);
// An advisory lock on the whole file, taken (waiting for it) or released.
void LockSharedFile(FILE* file, bool lock);

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed (a
// start with "<&-" or ">&-"), so that no file opened later takes its place
// and receives what is printed, or is read as commands. Called first thing.
// Where /dev/null cannot be opened the descriptor stays closed.
void ReserveStandardDescriptors();

// Cuts the file behind the stream back to length bytes (a write that
// failed half done leaves nothing cut short); true when done.
bool CutFile(FILE* file, int64_t length);
// Length of the file behind the stream in bytes, or -1. Leaves the stream
// position undefined: callers seek before their next read.
int64_t FileLength(FILE* file);
// 0 on success.
int SeekFile(FILE* file, uint64_t offset);
