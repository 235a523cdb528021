// interface/epd.h: static evaluation of every position of an EPD file.
// Reads the named file; writes the board, root_side and "out.epd". A tool
// run (interface/input.h): it reads the input only for "quit".
#pragma once

// Prints the side-to-move score of each line's position (a line of any
// length, read in pieces and never held whole, the last one also without
// its line end; a line ends at LF, CR LF or a lone CR) and writes every
// tenth line to "out.epd" as it was read, NUL bytes and line end included,
// replacing it. A UTF-8 byte-order mark is no part of the first line. A file that cannot be opened (or is anything but
// a regular file) or is UTF-16 text is reported, and so are "out.epd" given
// as the input (by any name or link: it is left whole) and a write of
// "out.epd" that fails.
void EvaluateEpdFile(const char* name);
