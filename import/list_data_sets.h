// zelvora-import's inspecting commands: --list, each data set of a directory
// with its Start..End range and dates, and --dates, each record of one.
#pragma once

#include <string>

namespace zelvora::importer {

// Both return the exit status: 1 when a data set has a problem, said.
int ListDataSets(const std::string& directory);
int ListDates(const std::string& directory, const std::string& name);

}  // namespace zelvora::importer
