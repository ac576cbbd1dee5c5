// Splitting a line of a CSV file into its fields: the separator, double
// quotes (a doubled quote standing for one), blanks around fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace zelvora::importer {

struct Field {
  std::string text;
  bool quoted = false;
};

// Splits one line at `sep`.
Status SplitFields(std::string_view line, char sep, std::vector<Field>& fields);

// The separator a header line uses: a semicolon or a tab when it holds one
// outside quotes, else a comma.
char SeparatorOf(std::string_view header);

// Drops empty fields at the end of a data row that has more fields than the
// header: some programs end every data row, but not the header, with a
// separator.
void DropTrailingEmptyFields(std::vector<Field>& fields, std::size_t headerFields);

std::string_view Trim(std::string_view s);
std::string Lower(std::string_view s);
bool IsDigits(std::string_view s);

}  // namespace zelvora::importer
