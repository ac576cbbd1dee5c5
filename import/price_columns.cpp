#include "import/price_columns.h"

#include <algorithm>

#include "import/csv_fields.h"

namespace zelvora::importer {
namespace {

struct HeaderName {
  const char* name;  // as matched: lower case, blanks . _ < > * dropped
  ColumnName column;
};

constexpr DateOrder kNone = DateOrder::kUnknown;
constexpr DateOrder kDayFirst = DateOrder::kDmy;

// German names come from German download pages and banks, French ones from
// French pages; either is written in UTF-8 or, from older programs, in
// Latin-1 (the byte 0xF6 for ö, 0xF4 for ô).
constexpr HeaderName kHeaderNames[] = {
    {"date", {kDate, 0, kNone}},
    {"datetime", {kDate, 0, kNone}},
    {"dtyyyymmdd", {kDate, 0, kNone}},
    {"timestamp", {kDate, 0, kNone}},
    {"datum", {kDate, 0, kDayFirst}},
    {"time", {kTime, 0, kNone}},  // the date itself when no column names one
    {"zeit", {kTime, 0, kDayFirst}},
    {"heure", {kTime, 0, kDayFirst}},
    {"open", {kOpen, 0, kNone}},
    {"eröffnung", {kOpen, 0, kDayFirst}},
    {"eröffn", {kOpen, 0, kDayFirst}},
    {"er\xF6" "ffnung", {kOpen, 0, kDayFirst}},
    {"er\xF6" "ffn", {kOpen, 0, kDayFirst}},
    {"erster", {kOpen, 0, kDayFirst}},
    {"ouverture", {kOpen, 0, kDayFirst}},
    {"ouv", {kOpen, 0, kDayFirst}},
    {"high", {kHigh, 0, kNone}},
    {"hoch", {kHigh, 0, kDayFirst}},
    {"plushaut", {kHigh, 0, kDayFirst}},
    {"haut", {kHigh, 0, kDayFirst}},
    {"low", {kLow, 0, kNone}},
    {"tief", {kLow, 0, kDayFirst}},
    {"plusbas", {kLow, 0, kDayFirst}},
    {"bas", {kLow, 0, kDayFirst}},
    {"settle", {kClose, 0, kNone}},
    {"settlement", {kClose, 0, kNone}},
    {"close", {kClose, 1, kNone}},
    {"closelast", {kClose, 1, DateOrder::kMdy}},  // Nasdaq's US pages: Close/Last
    {"price", {kClose, 1, kNone}},
    {"schluss", {kClose, 1, kDayFirst}},
    {"schlusskurs", {kClose, 1, kDayFirst}},
    {"zuletzt", {kClose, 1, kDayFirst}},
    {"clôture", {kClose, 1, kDayFirst}},
    {"cl\xF4" "ture", {kClose, 1, kDayFirst}},
    {"dernier", {kClose, 1, kDayFirst}},
    {"last", {kClose, 2, kNone}},
    {"adjclose", {kAdjClose, 0, kNone}},
    {"adjustedclose", {kAdjClose, 0, kNone}},
    {"volume", {kVolume, 0, kNone}},
    {"vol", {kVolume, 0, kNone}},
    {"volumen", {kVolume, 0, kDayFirst}},
    {"umsatz", {kVolume, 1, kDayFirst}},
    {"tickvol", {kVolume, 2, kNone}},  // MetaTrader's tick count, when it has no real volume
    {"openinterest", {kOpenInterest, 0, kNone}},
    {"oi", {kOpenInterest, 0, kNone}},
    {"openint", {kOpenInterest, 0, kNone}},
    {"previousdayopeninterest", {kOpenInterest, 0, kNone}},
    {"prevdayopeninterest", {kOpenInterest, 0, kNone}},
};

}  // namespace

const std::array<const char*, kColumnCount> kColumnNames = {
    "Date", "Time", "Open", "High", "Low", "Close", "Adj Close", "Volume", "OpenInterest"};

const char* const kHeaderNamesHelp =
    "Date (Datetime, DTYYYYMMDD, <DATE>, Timestamp, Datum; Time when no column is named Date), "
    "High (Hoch, Plus haut), Low (Tief, Plus bas), Close (Settle, Price, Close/Last, Close*, Last, Schluss, "
    "Zuletzt, Clôture, Dernier); optional: Open (Eröffnung, Eröffn., Ouverture), Volume (Vol., Volumen, "
    "<VOL>, <TICKVOL>), OpenInterest (OI, Previous Day Open Interest), Adj Close (Adj Close**), Time";

std::optional<ColumnName> ColumnOf(std::string_view header) {
  std::string name = Lower(Trim(header));
  std::erase_if(name, [](char c) {
    return c == ' ' || c == '_' || c == '.' || c == '<' || c == '>' || c == '*' || c == '/' || c == '-';
  });
  // Upper-case umlauts of UTF-8 and Latin-1 (Ö, Ô) as lower case.
  for (std::size_t at; (at = name.find("\xC3\x96")) != std::string::npos;) name.replace(at, 2, "\xC3\xB6");
  for (std::size_t at; (at = name.find("\xC3\x94")) != std::string::npos;) name.replace(at, 2, "\xC3\xB4");
  std::replace(name.begin(), name.end(), '\xD6', '\xF6');
  std::replace(name.begin(), name.end(), '\xD4', '\xF4');
  for (const HeaderName& known : kHeaderNames) {
    if (name == known.name) return known.column;
  }
  return std::nullopt;
}

}  // namespace zelvora::importer
