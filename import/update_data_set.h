// zelvora-import --update NAME FILE: adds the rows of a newer download after
// a data set's last date, under the directory's lock and in one commit. The
// rows the file shares with the data set must agree with the stored records,
// as stored; where one differs (a split or dividend re-adjusted the history)
// nothing changes, and the message names the first difference.
#pragma once

#include "import/import_options.h"

namespace zelvora::importer {

// `options.update` names the data set, `options.files` holds the one file.
// Returns the exit status.
int UpdateDataSet(const ImportOptions& options);

}  // namespace zelvora::importer
