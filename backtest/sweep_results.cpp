// The table, the CSV and the heat map of a sweep's rows.
#include "backtest/sweep_results.h"

#include <algorithm>

#include "backtest/chart_command.h"
#include "backtest/csv_output.h"
#include "formats/stored_dates.h"

namespace zelvora::backtest {

// The title names the set, its record numbers and, in brackets, the same bounds as ISO dates
// converted from the stored YYYYMMDD values.
std::string RangeText(const SetRange& set) {
  return set.name + " records " + std::to_string(set.from) + "-" + std::to_string(set.to) + " (" +
         formats::IsoDateText(set.fromDate) + " to " + formats::IsoDateText(set.toDate) + ")";
}

// With one data set, or with --top given, each set shows options.top rows; otherwise one row each.
// The outer max keeps it at least 1 even when top is 0, e.g. three sets without --top give one row
// per set.
std::size_t TableRowsPerSet(const Options& options, std::size_t sets) {
  return std::max<std::size_t>(sets == 1 || options.topGiven ? options.top : 1, 1);
}

// Each set gets its own TopK sized for the table's keep rows, raised to options.top when a top CSV
// is asked for. With keep 1 and top 10, for example, every TopK holds 10 so that WriteFiles can
// still take ten rows.
SweepResults::SweepResults(const Options& options, std::vector<SetRange> sets, std::size_t keep)
    : options_(options), sets_(std::move(sets)), keep_(keep),
      top_(sets_.size(), TopK(options.topCsvPath.empty() ? keep : std::max(keep, options.top),
                              options.ranking)) {
  if (!options_.heatmapPath.empty()) {
    heatMap_ = std::make_unique<HeatMap>(options_.grid, options_.axisA, options_.axisB, options_.ranking);
  }
}

bool SweepsEveryFigure(const Options& options) {
  return !options.csvPath.empty() || !options.topCsvPath.empty() || options.ranking.NeedsEveryFigure();
}

bool SweepResults::NeedsEveryFigure() const { return SweepsEveryFigure(options_); }

// The CSV and the heat map need every row, so any chunk filtering is turned off (0). It reads
// whether the CSV is open, so its answer follows OpenFiles. Otherwise it returns the same capacity
// the TopKs were built with.
std::size_t SweepResults::RowsNeeded() const {
  if (csv_.isOpen() || heatMap_ != nullptr) return 0;
  return options_.topCsvPath.empty() ? keep_ : std::max(keep_, options_.top);
}

void SweepResults::SetShardHeader(ShardHeader header, std::uint64_t rows) {
  shard_ = true;
  header_ = std::move(header);
  rows_ = rows;
}

Status SweepResults::OpenFiles() {
  if (!options_.csvPath.empty()) {
    if (Status opened = csv_.Open(options_.csvPath); !opened.ok()) return opened;
    // The whole CSV is a shard's only when --shard says so; a run with only
    // --top-csv keeps its CSV plain.
    if (shard_ && options_.shardGiven) {
      // A copy is used so header_ stays unchanged for the top CSV. Setting top to 0 marks this
      // file as holding every row, and rows is the count given to SetShardHeader.
      ShardHeader h = header_;
      h.top = 0;
      h.rows = rows_;
      csv_.Write(h.Format() + "\n");
    }
    csv_.Write(std::string(kCsvHeader) + "\n");
  }
  if (!options_.topCsvPath.empty()) {
    if (Status opened = topCsv_.Open(options_.topCsvPath); !opened.ok()) return opened;
  }
  if (heatMap_ != nullptr) return heatMapFile_.Open(options_.heatmapPath);
  return Status();
}

// Every row goes to its set's TopK and to the heat map. CSV text collects in csvBuffer_ and is
// written out only once it passes 1 MiB, so the file receives few large writes.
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

// The TopK may hold more than keep_ rows when a top CSV was asked for, so the best-first list is
// cut to keep_.
std::vector<ComboResult> SweepResults::Best(std::size_t set) const {
  std::vector<ComboResult> best = top_[set].Sorted();
  if (best.size() > keep_) best.resize(keep_);
  return best;
}

std::vector<TableRow> SweepResults::TableRows() const {
  std::vector<TableRow> rows;
  for (std::size_t s = 0; s < sets_.size(); ++s) {
    std::size_t rank = 0;
    for (const ComboResult& r : Best(s)) {
      rows.push_back({sets_[s].name, sets_[s].from, sets_[s].to, r, ++rank});
    }
  }
  if (options_.percent && sets_.size() > 1) {
    // Percentages compare across price levels: one ranking of all data sets.
    std::stable_sort(rows.begin(), rows.end(), [&](const TableRow& a, const TableRow& b) {
      return options_.ranking.Before(a.result, b.result);
    });
    // Ranks are renumbered 1, 2, … across all sets after the merged sort. The stable sort keeps
    // tied rows in set order.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i].rank = i + 1;
  }
  return rows;
}

namespace {

// The command that opens the best row on the chart, with its line end; "" for
// an empty table. --data is named only when it was given.
std::string ChartLine(const Options& options, const std::vector<TableRow>& rows) {
  if (rows.empty()) return "";
  const TableRow& best = rows.front();
  return ChartCommand(options.dataGiven ? options.dataDirectory : "", best.dataSet, best.from,
                      best.to, best.result.x, best.result.y, best.result.z) + "\n";
}

}  // namespace

std::string SweepResults::Table() const {
  const std::vector<TableRow> rows = TableRows();
  return FormatTable(rows) + ChartLine(options_, rows);
}

void SweepResults::PrintTable(std::FILE* out) const {
  const std::vector<TableRow> rows = TableRows();
  WriteTable(out, rows);
  std::fputs(ChartLine(options_, rows).c_str(), out);
}

Status SweepResults::WriteFiles() {
  if (topCsv_.isOpen()) {
    // Each data set's best K, in grid order like every CSV.
    std::string text;
    std::uint64_t rows = 0;
    for (std::size_t s = 0; s < sets_.size(); ++s) {
      std::vector<ComboResult> best = top_[s].Sorted();
      // Rows are cut by rank first, then re-sorted by grid index, so the file lists the best K
      // rows in grid order.
      if (best.size() > options_.top) best.resize(options_.top);
      std::sort(best.begin(), best.end(),
                [](const ComboResult& a, const ComboResult& b) { return a.index < b.index; });
      for (const ComboResult& r : best) AppendCsvRow(text, sets_[s].name, sets_[s].from, sets_[s].to, r);
      rows += best.size();
    }
    ShardHeader h = header_;
    h.top = options_.top;
    h.rows = rows;
    topCsv_.Write(h.Format() + "\n" + kCsvHeader + "\n" + text);
    if (Status committed = topCsv_.Commit(); !committed.ok()) return committed;
  }
  if (heatMap_ != nullptr) {
    // The heat map's title uses only the first set's range.
    if (Status drawn = heatMap_->WritePng(heatMapFile_, RangeText(sets_.front())); !drawn.ok()) return drawn;
  }
  if (!csv_.isOpen()) return Status();
  // Rows still waiting in the buffer are written before the CSV is committed.
  FlushCsv();
  return csv_.Commit();
}

}  // namespace zelvora::backtest
