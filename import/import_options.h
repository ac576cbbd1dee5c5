// What zelvora-import is asked to import, and each price file as the import
// reads it: the jobs of an import (naming the files, reading them, committing
// and reporting, or updating one data set) share these.
#pragma once

#include <string>
#include <vector>

#include "import/price_csv.h"

namespace zelvora::importer {

struct ImportOptions {
  std::string directory;
  std::string name;         // --name
  bool nameGiven = false;   // --name was given, even as ""
  std::string update;       // --update NAME: the data set to extend
  bool updating = false;
  int fields = 0;           // --fields, 0 when not given
  CsvOptions csv;           // --adjusted, --clamp, --since ...
  std::vector<std::string> files;
};

// One price file of the run.
struct PriceInput {
  std::string path;  // as given; "-" for standard input
  std::string name;  // the data set it makes
  bool nameChanged = false;  // made from the file name with characters replaced or cut
  int fields = 0;
  CsvOutcome csv;
  // The file's name as shown in messages.
  std::string Shown() const { return path == "-" ? "standard input" : importer::Shown(path); }
};

}  // namespace zelvora::importer
