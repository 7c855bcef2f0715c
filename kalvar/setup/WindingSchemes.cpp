/*
 * Maps a winding-pair choice to a connection scheme and a measuring input through fixed tables.
 * Main schemes use five rows per construction plus one block for autotransformers, always with
 * input 1. Additional schemes use six rows per construction, indexed by the larger of the winding
 * and insulation rows, with a parallel table of inputs. Finish turns any -1 from a table into
 * scheme 1 or input 1 and sets Mismatch.
 */
#include "WindingSchemes.h"

#include <algorithm>
#include <array>

namespace {

// Indexed by (windings - 2) * 5 + side, and 15 + side for an
// autotransformer; -1: no such scheme.
constexpr std::array<int, 20> MainSchemes = {
    18, 19, 20, -1, -1,
    24, 25, 26, 27, 28,
    34, 35, 36, 37, 38,
    52, 53, -1, -1, -1,
};

// Indexed by (windings - 2) * 6 + max(side, isol).
constexpr std::array<int, 24> AdditionalSchemes = {
    21, 22, 23, -1, -1, -1,
    29, 30, 31, 32, 33, -1,
    39, 40, 41, 42, 43, 44,
    -1, -1, -1, -1, -1, -1,
};

// Gives the input of the additional scheme at the same index; constructions 2, 3 and 4 reach
// indices 0 to 17.
constexpr std::array<int, 18> AdditionalInputs = {
    2, 1, 1, -1, -1, -1,
    2, 3, 1, 3, 1, -1,
    2, 3, 1, 1, 3, 1,
};

// Any index outside 0..N-1 reads as -1, the same as a "no such scheme" entry.
template <std::size_t N>
int Entry(const std::array<int, N>& table, long index)
{
    return index >= 0 && index < long(N) ? table[std::size_t(index)] : -1;
}

bool KnownConstruction(int windings)
{
    return windings >= 2 && windings <= 4;
}

// Scheme and input are replaced separately: Finish(-1, 3) gives scheme 1, input 3 and Mismatch
// set.
TWindingScheme Finish(int scheme, int input)
{
    TWindingScheme result;
    result.Scheme = scheme;
    result.MeasInput = input;
    if (result.MeasInput == -1) {
        result.MeasInput = 1;
        result.Mismatch = true;
    }
    if (result.Scheme == -1) {
        result.Scheme = 1;
        result.Mismatch = true;
    }
    return result;
}

} // namespace

TWindingScheme MainWindingScheme(int windings, bool autotransformer, int side)
{
    // A row outside the table's five is no match, however the index falls.
    if (side < 0 || side > 4)
        return Finish(-1, 1);
    // The autotransformer block ignores windings. Side 1 reads index 16, scheme 53; side 2 reads
    // -1, giving scheme 1 with Mismatch.
    if (autotransformer)
        return Finish(Entry(MainSchemes, 15L + side), 1);
    if (!KnownConstruction(windings))
        return Finish(-1, 1);
    // Example: three windings and side 2 give index 7, scheme 26, input 1.
    return Finish(Entry(MainSchemes, long(windings - 2) * 5 + side), 1);
}

TWindingScheme AdditionalWindingScheme(int windings, int side, int isol)
{
    // Example: three windings, side 1 and isol 3 give row 3, index 9, scheme 32 and input 3.
    const int row = std::max(side, isol);
    if (!KnownConstruction(windings) || side < 0 || isol < 0 || row > 5)
        return Finish(-1, -1);
    const long index = long(windings - 2) * 6 + row;
    return Finish(Entry(AdditionalSchemes, index), Entry(AdditionalInputs, index));
}

TWindingScheme WindingScheme(int windings, bool autotransformer, bool main, int side, int isol)
{
    if (autotransformer || main)
        return MainWindingScheme(windings, autotransformer, side);
    return AdditionalWindingScheme(windings, side, isol);
}

QString WindingPairCaption(int scheme)
{
    switch (scheme) {
    case 18: case 26: case 53: return QStringLiteral("НН");
    case 19: case 24: return QStringLiteral("ВН");
    case 20: return QStringLiteral("ВН + НН");
    case 21: case 30: return QStringLiteral("ВН-НН");
    case 22: case 31: case 41: return QStringLiteral("ВН-Бак");
    case 23: case 33: return QStringLiteral("НН-Бак");
    case 25: return QStringLiteral("СН");
    case 27: case 52: return QStringLiteral("ВН + СН");
    case 28: return QStringLiteral("ВН + СН + НН");
    case 29: return QStringLiteral("ВН-СН");
    case 32: return QStringLiteral("СН-НН");
    case 34: return QStringLiteral("НН1");
    case 35: return QStringLiteral("НН2");
    case 36: return QStringLiteral("ВН + НН1");
    case 37: return QStringLiteral("ВН + НН2");
    case 38: return QStringLiteral("ВН + НН1 + НН2");
    case 39: return QStringLiteral("ВН-НН1");
    case 40: return QStringLiteral("ВН-НН2");
    case 42: return QStringLiteral("НН1-Бак");
    case 43: return QStringLiteral("НН1-НН2");
    case 44: return QStringLiteral("НН2-Бак");
    default: return QStringLiteral("?");
    }
}
