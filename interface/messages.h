// interface/messages.h: the one way the engine prints a message that is no
// reply of its protocol (warnings, refusals, file errors, reports of the
// files it opened). Reads uci_mode; writes standard output. Every subsystem
// prints its messages through it, the board, evaluation, search, book and
// tables too: a leaf of the interface that needs nothing but the option
// globals.
#pragma once

// Prints the formatted text, then flushes. In the UCI dialect (uci_mode is
// set once "uciok" has gone out) each line goes out as "info string " and
// the line, and blank lines are dropped, since a UCI front end takes any
// other line for a protocol error; elsewhere the text goes out as it is.
[[gnu::format(printf, 1, 2)]] void PrintMessage(const char* format, ...);
// The message of memory that cannot be had: a table that the settings size
// (the hash tables, the tablebase cache), or memory the engine ran out of.
// It needs no memory of its own.
void PrintAllocationError();
