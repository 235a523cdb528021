// platform/stdin.h: the operating-system side of command input, and the
// test whether anybody still reads standard output. The engine reads its
// commands only through these calls (never through stdio or iostreams,
// whose buffers poll() cannot see).
#pragma once

// The descriptor that stands for standard input: 0, or a pipe in the tests.
extern int input_descriptor;

// What a zero-timeout poll of the input descriptor found.
enum StdinState {
  STDIN_EMPTY = 0,     // a read would block
  STDIN_READABLE = 1,  // bytes are waiting (or the end of input is among them)
  STDIN_ENDED = 2,     // hung up with nothing left, or the descriptor failed
};

// Never blocks. Both non-zero answers mean that a read returns at once.
int StdinReadable();
// One read of at most size bytes: the byte count, 0 at the end of input,
// -1 on an error. Interrupted reads are repeated; size must be positive
// (a read of 0 bytes would look like the end of input).
int ReadStdin(char* buffer, int size);
// Blocks until standard input can be read without blocking (the end of
// input counts) or standard output has lost its reader, whichever comes
// first; interrupted waits are repeated.
void WaitForStdin();
// Non-zero when standard output has lost its reader: a pipe whose reading
// end is closed, a terminal that hung up. What is written then reaches
// nobody. A file, a closed descriptor or /dev/null never counts as lost.
// Never blocks.
int StdoutLost();
// Non-zero when standard input is a terminal (a person typing).
int StdinIsTerminal();
