// The values that the three studies form, apart from their screens, so that
// they can be checked and timed on their own. Each study's procedure calls its
// function; days are record numbers of the loaded window first..last.
#pragma once

#include <cstdint>

#include "model/program.h"
#include "indicators/indicator_panel.h"

namespace zelvora {

// Rate of change over n days for the days first + n to last, each passed to
// TrackExtremes as it is formed; the other days stay 0. An earlier close of 0
// gives the value 0.
DaySeries FormRateOfChange(const PriceSeries& series, std::int32_t first, std::int32_t last,
                           std::int16_t n, PanelScale& scale);

// Up and down moves from the previous close (days first + 1 to last, clipped
// at 0) and their n-day sums, carried from day to day (days first + n + 1 to
// last); each day's up sum, then its down sum, passed to TrackExtremes.
struct VolatilitySums {
  DaySeries upMove, downMove, upSum, downSum;
};
VolatilitySums FormVolatility(const PriceSeries& series, std::int32_t first, std::int32_t last,
                              std::int16_t n, PanelScale& scale);

// The short average (days first + ns to last), the long average and the
// difference short - long (days first + nl to last), each average carried
// from day to day.
struct OscillatorTable {
  DaySeries shortAverage, longAverage, difference;
};
OscillatorTable FormOscillator(const PriceSeries& series, std::int32_t first, std::int32_t last,
                               std::int16_t shortPeriod, std::int16_t longPeriod);

}  // namespace zelvora
