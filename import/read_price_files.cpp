// Each file read as a whole, then checked against the stored form.
#include "import/read_price_files.h"

#include "import/check_stored_form.h"
#include "import/command_messages.h"
#include "import/data_directory.h"

namespace zelvora::importer {

// Every input is opened and read even after one fails, so that all messages are shown; the result
// is false if any file failed.
bool ReadPriceFiles(std::vector<PriceInput>& inputs, const ImportOptions& options) {
  bool refused = false;
  for (PriceInput& in : inputs) {
    File file(nullptr, &std::fclose);
    if (Status opened = OpenInput(in.path, file); !opened.ok()) {
      Say(opened.message());
      refused = true;
      continue;
    }
    FileLineSource lines(file.get());
    CsvOptions csvOptions = options.csv;
    csvOptions.needOpen = options.fields == 7;
    in.csv = ReadPriceCsv(lines, in.path == "-" ? "standard input" : in.path, csvOptions);
    if (in.csv.ok()) {
      // The stored-form check runs only on a file that read cleanly; its failure is added as an
      // error, so ok() turns false.
      if (Status storable = CheckStoredForm(in.csv.table.rows, in.Shown()); !storable.ok()) {
        in.csv.errors.push_back(storable.message());
      }
    }
    for (const std::string& error : in.csv.errors) Say(error);
    for (const std::string& warning : in.csv.warnings) Say("warning: " + warning);
    refused = refused || !in.csv.ok();
    // The field count comes from the option, else it is 7 when the file had Open and 5 otherwise.
    in.fields = options.fields != 0 ? options.fields : in.csv.table.hasOpen ? 7 : 5;
  }
  return !refused;
}

}  // namespace zelvora::importer
