#include "platform/system_errors.h"

#include <cerrno>

namespace {

struct ErrorWords {
  int error;
  const char* text;
};

// Some systems give two names one number (EAGAIN and EWOULDBLOCK): a table,
// not a switch, takes that; the first entry of a number wins.
const ErrorWords error_words[] = {
    {EACCES, "no permission"},
    {EPERM, "not allowed"},
    {ENOENT, "nothing of that name, or a symbolic link that leads nowhere"},
    {ELOOP, "a symbolic link loop"},
    {ENOTDIR, "a part of the path is no folder"},
    {EISDIR, "a folder"},
    {ENAMETOOLONG, "the name is too long"},
    {EEXIST, "the name is taken"},
    {ENOSPC, "the disk is full"},
#ifdef EDQUOT
    {EDQUOT, "the disk quota is used up"},
#endif
    {EFBIG, "the file would pass the size allowed"},
    {EROFS, "a read-only file system"},
    {EIO, "an input/output error of the device"},
    {EMFILE, "too many open files"},
    {ENFILE, "too many open files in the system"},
    {ENOMEM, "out of memory"},
    {ETXTBSY, "the file is busy"},
    {EBUSY, "the device is busy"},
    {ENXIO, "no device behind the name"},
    {ENODEV, "no device behind the name"},
    {EXDEV, "on another file system"},
    {EINVAL, "an invalid request"},
    {EAGAIN, "momentarily unavailable, try again"},
#ifdef EWOULDBLOCK
    {EWOULDBLOCK, "momentarily unavailable, try again"},
#endif
    {EINTR, "interrupted"},
    {EBADF, "no open file"},
    {EPIPE, "nobody reads the other end"},
    {EOVERFLOW, "too large for this build"},
    {ENOLCK, "no lock to be had"},
#ifdef ESTALE
    {ESTALE, "a network file that went away"},
#endif
#ifdef ENOTSUP
    {ENOTSUP, "not supported here"},
#endif
};

}  // namespace

const char REFUSED_LINK_TEXT[] = "a symbolic link of another user, not followed";

std::string SystemErrorText(int error) {
  for (const ErrorWords& words : error_words)
    if (words.error == error) return words.text;
  // Never the system's own text, which may hold one of xboard's words.
  return "system error " + std::to_string(error);
}
