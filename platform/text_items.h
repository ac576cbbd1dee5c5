// Text items, the one way every text file of a data directory is read (the
// data path file, BASENAME, NAME.hdr): by the program's file services and by
// the tools alike. An item ends at a comma or a line end (LF, CR or CR LF);
// blanks before it are skipped and blanks after it dropped; an item that
// starts with a double quote runs to the next double quote, and what follows
// that quote up to the comma or line end is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvora {

// Where the next item starts, and the line it is on (from 1), for messages.
struct TextItemCursor {
  std::size_t pos = 0;
  int line = 1;
};

// The next item of `text` at `at`, moving `at` past the item's end. At the end
// of the text it gives an empty item and leaves `at` there.
std::string_view NextTextItem(std::string_view text, TextItemCursor& at);

// The record length of a record file with `fieldsPerRecord` 4-byte fields:
// 4 x F rounded to the nearest whole number (halves to even).
std::int32_t RecordLengthOf(float fieldsPerRecord);

// A record file can be read with records of 1 to 32767 bytes.
constexpr std::int32_t kLongestRecord = 32767;
constexpr bool IsRecordLength(std::int32_t length) { return length >= 1 && length <= kLongestRecord; }

}  // namespace zelvora
