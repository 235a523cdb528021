// platform/text_files.h: how a text file the engine reads begins, as Windows
// editors leave it: a UTF-8 byte-order mark, which is no part of the text,
// or UTF-16 (Notepad's "Unicode"), which no reader of the engine takes.
// Reads the bytes or the stream it is given; writes nothing.
#pragma once

#include <cstddef>
#include <cstdio>

// The reason the readers give for a UTF-16 file.
constexpr const char* UTF16_TEXT_REASON = "UTF-16 text, save it as UTF-8 or ANSI";

// What ByteOrderMarkLength answers for UTF-16 text.
constexpr int TEXT_IS_UTF16 = -1;
// The bytes of the UTF-8 byte-order mark at the start of the text (3, or 0
// without one), or TEXT_IS_UTF16 when the text begins with a UTF-16 one
// (FF FE or FE FF).
int ByteOrderMarkLength(const char* bytes, size_t size);
// Leaves the stream, just opened, at the start of its text: past a UTF-8
// byte-order mark. False for UTF-16 text.
bool SkipByteOrderMark(FILE* file);
