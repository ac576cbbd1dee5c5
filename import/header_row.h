// Finding the header row of a price file and the columns it names. Before
// it may come a "sep=;" line (naming the separator, as spreadsheets write
// it) and one line of title; yfinance's three-row header (Price, Ticker,
// Date) is read as one. A MetaTrader 4 history has no header: its rows
// (2020.01.02,00:00,open,high,low,close,volume) are known by their shape.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "import/date_forms.h"
#include "import/message_text.h"
#include "import/price_columns.h"
#include "import/text_lines.h"
#include "platform/status.h"

namespace zelvora::importer {

struct HeaderRow {
  char sep = ',';
  std::array<int, kColumnCount> index{-1, -1, -1, -1, -1, -1, -1, -1, -1};  // field of each column, or -1
  std::size_t fields = 0;                                                   // fields the header has
  std::size_t named = 0;  // up to its last named field: a row has from `named` to `fields` fields
  DateOrder order = DateOrder::kUnknown;  // the order of day and month its language writes
  int line = 0;                           // its line, 0 for a file without one
  // Lines right after it that belong to it (yfinance's Ticker and Date rows).
  int extraLines = 0;
};

// Reads `lines` up to the header, leaving the first data row to be read
// next; a failure's message is about `file` ("FILE:LINE: what is wrong").
// `needOpen`: an Open column is required.
Result<HeaderRow> ReadHeaderRow(NumberedLines& lines, bool needOpen, const FileReport& file);

}  // namespace zelvora::importer
