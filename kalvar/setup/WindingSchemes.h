#pragma once

#include <QString>

// Connection schemes of the transformer-winding tests: which scheme, and
// which measuring input, a winding-pair choice gives for a construction.
// Windings: 2 two windings, 3 three windings, 4 three with a split LV
// winding. Any index a table does not hold is "no match".

struct TWindingScheme
{
    int Scheme = 1;        // 1 when there is no match
    int MeasInput = 1;     // 1..3
    bool Mismatch = false; // the choice does not fit the construction
};

// Main schemes: row side of the main table of the construction.
TWindingScheme MainWindingScheme(int windings, bool autotransformer, int side);
// Additional schemes: rows of the winding (side) and of the insulation
// section (isol) of the additional table.
TWindingScheme AdditionalWindingScheme(int windings, int side, int isol);
// The scheme of a choice: the autotransformer's main table whatever main
// says, else the main or the additional table.
TWindingScheme WindingScheme(int windings, bool autotransformer, bool main, int side, int isol);

// Caption of the winding pair of a scheme ("ВН + НН"), "?" for others.
QString WindingPairCaption(int scheme);
