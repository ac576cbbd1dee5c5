/*
 * Splits CSV lines into fields, guesses a header's separator and drops surplus empty fields,
 * alongside small text helpers for the importer. SplitFields walks the line once with one index,
 * reading each field either as a quoted run with doubled quotes or as bare text up to the next
 * separator.
 */
#include "import/csv_fields.h"

#include <algorithm>
#include <cctype>

namespace zelvora::importer {

// Only spaces and tabs count as blanks, so a carriage return at the end of a line is kept.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // The cast through unsigned char keeps bytes above 127 from reaching tolower as negative values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Status SplitFields(std::string_view line, char sep, std::vector<Field>& fields) {
  fields.clear();
  std::size_t i = 0;
  for (;;) {
    // Leading spaces, not tabs, are skipped before every field; a bare field keeps its trailing
    // spaces and tabs, which Trim removes.
    Field field;
    while (i < line.size() && line[i] == ' ') ++i;
    if (i < line.size() && line[i] == '"') {
      field.quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size()) return Status::Failure("unterminated quote");
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.text += line[i++];
      }
      while (i < line.size() && line[i] == ' ') ++i;
      // Only spaces may follow a closing quote, so "a"b is refused rather than merged into one
      // field.
      if (i < line.size() && line[i] != sep) return Status::Failure("text after a closing quote");
    } else {
      std::size_t end = line.find(sep, i);
      if (end == std::string_view::npos) end = line.size();
      field.text = std::string(line.substr(i, end - i));
      i = end;
    }
    fields.push_back(std::move(field));
    // A line ending in a separator yields a last empty field: for "a," the loop runs again at the
    // end and pushes an empty bare field.
    if (i >= line.size()) return Status();
    ++i;  // the separator
  }
}

char SeparatorOf(std::string_view header) {
  bool quoted = false, semicolon = false, tab = false;
  for (char c : header) {
    // A quote toggles the state, so separators inside quoted header names are not counted.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    semicolon = semicolon || c == ';';
    tab = tab || c == '\t';
  }
  return semicolon ? ';' : tab ? '\t' : ',';
}

void DropTrailingEmptyFields(std::vector<Field>& fields, std::size_t headerFields) {
  // A quoted empty field is kept, as is any field within the header's count.
  while (fields.size() > headerFields && !fields.back().quoted && Trim(fields.back().text).empty()) {
    fields.pop_back();
  }
}

}  // namespace zelvora::importer
