// platform/system_errors.h: the system's error numbers in the engine's own
// words. The system's own texts ("No such file or directory", "Permission
// denied") hold words for which xboard takes an engine for one that failed
// to start, so no message prints them: every message that tells a system
// error words it here, and so does the refusal of another user's symbolic
// link (platform/files.h), which the system tells as no permission. Reads
// nothing; writes nothing.
#pragma once

#include <string>

// A short reason for the error number (errno), such as "no permission" or
// "a symbolic link loop"; "system error N" for a number without words of
// its own.
std::string SystemErrorText(int error);
// Why a file was not opened when a symbolic link on the way to it belongs
// to another user and was not followed.
extern const char REFUSED_LINK_TEXT[];
