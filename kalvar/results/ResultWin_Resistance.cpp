#include "ResultWin_Measurement.h"

void TResultWin_Measurement::BuildGroup3(const std::vector<unsigned>&)
{
}

void TResultWin_Measurement::SetGaugeCell(int, int, bool, double)
{
}
