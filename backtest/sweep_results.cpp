// The table, the CSV and the heat map of a sweep's rows.
#include "backtest/sweep_results.h"

#include <algorithm>

#include "backtest/csv_output.h"
#include "formats/stored_dates.h"

namespace zelvora::backtest {

std::string RangeText(const SetRange& set) {
  return set.name + " records " + std::to_string(set.from) + "-" + std::to_string(set.to) + " (" +
         formats::IsoDateText(set.fromDate) + " to " + formats::IsoDateText(set.toDate) + ")";
}

std::size_t TableRowsPerSet(const Options& options, std::size_t sets) {
  return std::max<std::size_t>(sets == 1 || options.topGiven ? options.top : 1, 1);
}

SweepResults::SweepResults(const Options& options, std::vector<SetRange> sets, std::size_t keep)
    : options_(options), sets_(std::move(sets)), top_(sets_.size(), TopK(keep)) {
  if (!options_.heatmapPath.empty()) {
    heatMap_ = std::make_unique<HeatMap>(options_.grid, options_.axisA, options_.axisB);
  }
}

bool SweepResults::OpenCsv(std::string& error) {
  if (options_.csvPath.empty()) return true;
  if (!csv_.Open(options_.csvPath, error)) return false;
  csv_.Write(std::string(kCsvHeader) + "\n");
  return true;
}

void SweepResults::Offer(std::size_t set, const ComboResult& r) {
  top_[set].Offer(r);
  if (heatMap_ != nullptr) heatMap_->Offer(r);
  if (csv_.isOpen()) {
    const SetRange& s = sets_[set];
    AppendCsvRow(csvBuffer_, s.name, s.from, s.to, r);
    if (csvBuffer_.size() > (1u << 20)) FlushCsv();
  }
}

void SweepResults::FlushCsv() {
  csv_.Write(csvBuffer_);
  csvBuffer_.clear();
}

std::string SweepResults::Table() const {
  std::vector<TableRow> rows;
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    for (const ComboResult& r : top_[s].Sorted()) {
      rows.push_back({sets_[s].name, sets_[s].from, sets_[s].to, r});
    }
  }
  return FormatTable(rows);
}

bool SweepResults::WriteFiles(std::string& error) {
  if (heatMap_ != nullptr && !heatMap_->WritePng(options_.heatmapPath, RangeText(sets_.front()), error)) {
    return false;
  }
  if (csv_.isOpen()) {
    FlushCsv();
    if (!csv_.Commit(error)) return false;
  }
  return true;
}

}  // namespace zelvora::backtest
