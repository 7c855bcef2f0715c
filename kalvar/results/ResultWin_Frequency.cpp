#include "ResultWin_Measurement.h"

void TResultWin_Measurement::BuildGroup2(const std::vector<unsigned>&)
{
}

void TResultWin_Measurement::FitFrequencyLines(const std::vector<unsigned>&)
{
}
