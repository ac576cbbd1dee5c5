// The three indicator studies of the chart screen (keys R, U and O).
#pragma once

#include "model/program.h"

namespace zelvora {

void RateOfChange(Program& program);
void UpDownVolatility(Program& program);
void MovingAverageOscillator(Program& program);

}  // namespace zelvora
