// Works out the keys that reach a chart from the title screen, after checking
// the request against the data the data-set screen will list.
#include "app/chart_start_keys.h"

#include <algorithm>
#include <cctype>

#include "data/find_listed_data_set.h"
#include "formats/data_set_format.h"
#include "platform/console.h"
#include "platform/numbers.h"

namespace zelvora {
namespace {

// The longest answer a prompt keeps.
constexpr std::size_t kLongestTyped = 255;
// At most this many names are offered when a name is not listed.
constexpr std::size_t kNamesShown = 20;

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Names are taken from index 1 on, so index 0 is never offered. At most kNamesShown names are
// joined, and ", ..." is added when more exist (size above 21). The first name equal to `asked`
// apart from case is also offered: asking for "spx" when "SPX" is listed adds "did you mean SPX?".
std::string ListedNames(const ListedDataSet& found, const std::string& asked) {
  std::string list, sameLetters;
  for (std::size_t i = 1; i < found.names.size(); ++i) {
    if (sameLetters.empty() && LowerCase(found.names[i]) == LowerCase(asked)) sameLetters = found.names[i];
    if (i <= kNamesShown) list += (i > 1 ? ", " : "") + found.names[i];
  }
  if (found.names.size() > kNamesShown + 1) list += ", ...";
  std::string text = list.empty() ? "lists no data sets" : "lists " + list;
  if (!sameLetters.empty()) text += "; names are exact: did you mean " + sameLetters + "?";
  return text;
}

}  // namespace

// Rejects empty text, text over 255 characters, control characters and DEL before ParseReal is
// tried; the parsed value itself is thrown away.
bool IsTypablePercentage(const std::string& text) {
  if (text.empty() || text.size() > kLongestTyped) return false;
  for (const char c : text) {
    if (c < 32 || c == 127) return false;
  }
  float value = 0;
  return ParseReal(text, value);
}

bool ChartStartKeys(Files& files, const std::string& dataPath, const ChartRequest& request,
                    std::string& keys, std::string& error) {
  const ListedDataSet found = FindListedDataSet(files, dataPath, request.name);
  const std::string directory = DataFileName(dataPath, formats::kDirectoryFile);
  // Number 0 with no error means the lookup worked but the name is not listed, so the message
  // names the directory file and what it does list.
  if (found.number == 0 && found.error.empty()) {
    error = "no data set " + request.name + " in " + directory + ", which " + ListedNames(found, request.name);
    return false;
  }
  if (!found.error.empty()) {
    error = found.error;
    return false;
  }
  // Data records are 2..available+1; the prompts take no number past 32767.
  const std::int32_t first = 2, last = std::min<std::int32_t>(found.available + 1, 32767);
  // With 100 records available, last is 101, and FROM 2 to TO 101 passes only if 99 is within
  // kWidestWindow; FROM equal to TO fails.
  if (request.from < first || request.to > last || request.from >= request.to ||
      request.to - request.from > formats::kWidestWindow) {
    error = request.name + " holds records " + std::to_string(first) + " to " + std::to_string(last) +
            "; a chart takes FROM and TO among them, FROM below TO and at most " +
            std::to_string(formats::kWidestWindow) + " apart (asked for " + std::to_string(request.from) + " to " +
            std::to_string(request.to) + ")";
    return false;
  }
  const char enter = static_cast<char>(kEnterKey);
  // The leading space is the key that clears the title screen; each number typed is ended by the
  // Enter key's character.
  keys = " C" + std::to_string(found.number) + enter + std::to_string(request.from) + enter +
         std::to_string(request.to) + enter;
  if (request.percentages) {
    keys += 'P';
    // Each of the three percentages is typed as given, followed by Enter.
    for (const std::string& typed : *request.percentages) keys += typed + enter;
    keys += 'N';
  }
  return true;
}

}  // namespace zelvora
