// Names from --name or from the file names, checked together.
#include "import/name_price_files.h"

#include <cctype>

#include "import/csv_fields.h"
#include "import/data_directory.h"
#include "import/data_set_files.h"

namespace zelvora::importer {
namespace {

bool KeptInDefaultName(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// Cuts `name` to at most `width` characters and drops the separators its
// new end would show.
void CutTo(std::string& name, std::size_t width) {
  if (name.size() > width) name.resize(width);
  while (!name.empty() && (name.back() == '_' || name.back() == '.' || name.back() == '-')) name.pop_back();
}

// The file's base name without its extension.
std::string BaseName(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  for (const char* extension : {".csv", ".tsv", ".txt"}) {
    if (base.size() > 4 && Lower(base.substr(base.size() - 4)) == extension) {
      base.resize(base.size() - 4);
      break;
    }
  }
  return base;
}

// The name as the user sees it in the file name: upper case, without a leading ^.
std::string PlainName(const std::string& path) {
  std::string base = BaseName(path);
  if (!base.empty() && base.front() == '^') base.erase(0, 1);
  for (char& c : base) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return base;
}

}  // namespace

std::string DefaultName(const std::string& path) {
  const std::string base = BaseName(path);
  std::string name;
  for (char c : base) {
    if (KeptInDefaultName(c)) {
      // A name does not start with a dot or a dash (a hidden file, an option).
      if (name.empty() && (c == '.' || c == '-')) continue;
      name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    } else if (!name.empty() && name.back() != '_') {
      name += '_';  // ^ and other marks before the first letter are dropped
    }
  }
  CutTo(name, kListingNameWidth);
  return name;
}

std::vector<PriceInput> NamePriceFiles(const ImportOptions& options, std::vector<std::string>& problems) {
  std::vector<PriceInput> inputs;
  for (const std::string& path : options.files) {
    PriceInput in;
    in.path = path;
    in.name = options.nameGiven ? options.name : DefaultName(path);
    if (!options.nameGiven) {
      in.nameChanged = !in.name.empty() && in.name != PlainName(path);
      if (Status named = CheckDataSetName(in.name); !named.ok()) {
        problems.push_back(in.Shown() + ": the file name gives no data-set name (" + named.message() +
                           "); give one with --name");
      }
    }
    for (const PriceInput& other : inputs) {
      if (!in.name.empty() && Lower(other.name) == Lower(in.name)) {
        problems.push_back(other.Shown() + " and " + in.Shown() + " both give the data set " + in.name +
                           "; import them in two runs, or name one with --name");
        break;
      }
    }
    inputs.push_back(std::move(in));
  }
  return inputs;
}

}  // namespace zelvora::importer
