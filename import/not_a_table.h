// What a file that is no table of prices looks like, for the message that
// refuses it: an HTML page, JSON, compressed or binary data, UTF-16 that did
// not decode, or a line of text such as a download site's rate-limit notice.
#pragma once

#include <string>
#include <string_view>

#include "import/text_lines.h"

namespace zelvora::importer {

// What the first line read shows the file to be, when that is plainly no
// table ("an HTML page"); "" when it may be a line of a table or a title.
std::string PlainlyNoTable(std::string_view firstLine, const LineSource& in);

// The refusal of a file that is no table of prices: what it looks like (or
// "a line of text") and its first line, quoted and cut.
std::string NoTableMessage(std::string_view look, std::string_view firstLine);

}  // namespace zelvora::importer
