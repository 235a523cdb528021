// platform/text_files.h: how a text file the engine reads begins and where
// its lines end, as editors of every system leave them: a UTF-8 byte-order
// mark, which is no part of the text, UTF-16 (Notepad's "Unicode"), which
// no reader of the engine takes, and lines ended by LF, CR LF or, from old
// Macs, a lone CR. Reads the bytes or the stream it is given; writes
// nothing.
#pragma once

#include <cstddef>
#include <cstdio>

// The reason the readers give for a UTF-16 file.
constexpr const char* UTF16_TEXT_REASON = "UTF-16 text, save it as UTF-8 or ANSI";

// What ByteOrderMarkLength answers for UTF-16 text.
constexpr int TEXT_IS_UTF16 = -1;
// The bytes of the start of a text that SkipByteOrderMark looks at.
constexpr size_t TEXT_START_SIZE = 64;
// The bytes of the UTF-8 byte-order mark at the start of the text (3, or 0
// without one), or TEXT_IS_UTF16 when the text begins with a UTF-16 one
// (FF FE or FE FF), or evidently is UTF-16 without one: every character of
// the start given (at least four) is a byte of ASCII beside a NUL, on the
// same side in each, as ASCII text in UTF-16 is. A text that merely holds a
// NUL here and there is no UTF-16.
int ByteOrderMarkLength(const char* bytes, size_t size);
// Leaves the stream, just opened, at the start of its text: past a UTF-8
// byte-order mark. False for UTF-16 text.
bool SkipByteOrderMark(FILE* file);

// How a piece of a line that ReadLinePiece read ends.
enum TextLineEnd {
  LINE_GOES_ON,     // the piece filled its room; the line goes on
  LINE_END_LF,      // "\n"
  LINE_END_CR_LF,   // "\r\n", one line end
  LINE_END_CR,      // a lone "\r", as old Macs end lines
  LINE_END_OF_TEXT  // the last line, without a line end
};
// The bytes of a line end as the file had them ("" for LINE_GOES_ON and
// LINE_END_OF_TEXT), to write a line back as it was read.
const char* LineEndText(TextLineEnd end);
// Reads the next piece of a line: its bytes, NUL bytes too, up to the line
// end, which is taken and not stored, or up to room bytes (when the line
// ends right after them, its end is taken too). A Ctrl-Z ends the text, as
// DOS left it and as Windows reads text files. Returns the bytes stored and
// sets *end; 0 bytes with LINE_END_OF_TEXT: no line is left.
size_t ReadLinePiece(FILE* file, char* piece, size_t room, TextLineEnd* end);
