// interface/ini.h: the start-up settings file. Read once, before the hash
// tables are allocated; it overrides the option globals' defaults and may
// open the opening book.
#pragma once

// Reads the named file (the engine passes "Dravelnor.ini"); a missing file
// changes nothing and prints nothing, anything but a regular file (a FIFO,
// a device, a folder), a file that is there but cannot be read (with the
// reason, platform/system_errors.h) and UTF-16 text change nothing and are
// reported. A UTF-8 byte-order mark is no part of the first line; a line
// ends at LF, CR LF or a lone CR. Bad values print numbered warnings.
void ReadIniFile(const char* file_name = "Dravelnor.ini");
