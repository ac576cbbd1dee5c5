// zelvora-import --from-mbf: converts a data set's record file from Microsoft
// Binary Format reals to IEEE reals, in place and all or nothing.
#pragma once

#include <string>

namespace zelvora::importer {

// Returns the exit status; says on standard error what it refused.
int ConvertFromMbf(const std::string& directory, const std::string& name);

}  // namespace zelvora::importer
