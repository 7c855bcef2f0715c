/*
 * Builds one fully filled TObjectParams for the transformer-passport tests and returns it by
 * value, so each caller gets its own object to edit or compare against.
 */
#pragma once

// A realistic transformer passport: a three-winding ТДТН-25000/110 with an
// on-load tap changer on HV (+-9 x 1.78 %) and an off-circuit one on MV
// (+-2 x 2.5 %). Every value fits the editor's fields exactly.

#include "ObjectParams.h"

inline TObjectParams Tdtn25000Passport()
{
    TObjectParams p;
    p.Brand = QStringLiteral("ТДТН-25000/110-У1");
    p.Manufacturer = QStringLiteral("Тольяттинский трансформатор");
    p.ProductionYear = QStringLiteral("1987");
    p.FactoryNumber = QStringLiteral("108743");
    p.Phases = 0;
    p.Power = 25000;
    p.IsAutotransformer = 0;
    p.Windings = 3;
    p.Frequency = 50;
    p.PhasePower = {25000, 25000, 25000};
    p.PhaseVoltage = {115, 38.5, 11};
    // Each current is the rated power over √3 times that winding's voltage: 25000 / (1.732 × 115)
    // ≈ 125.51 A, 25000 / (1.732 × 38.5) ≈ 374.9 A and 25000 / (1.732 × 11) ≈ 1312.2 A.
    p.PhaseCurrent = {125.51, 374.9, 1312.16};
    p.VectorGroup = {0, 0, 1};
    p.GroupNumber = {0, 0, 11};
    p.ShortCircuitVoltage = {17.5, 10.5, 6.5};
    p.OLTC = 0;
    p.NLTC = 1;
    p.CountTaps = {19, 5, 5};
    p.NominalTap = {10, 3, 3};
    // The HV step is 1.78 % of 115000 V, i.e. 2047 V, and tap i sits 9 − i steps above nominal: i
    // = 0 gives 133423 V, i = 9 (nominal tap 10 counting from one) gives 115000 V, and i = 18
    // gives 96577 V.
    for (int i = 0; i < 19; ++i)
        p.TapVoltages[0][i] = 115000 + 2047.0 * (9 - i);
    // The MV step is 2.5 % of 38500 V, i.e. 962.5 V: i = 0 gives 40425 V, i = 2 (nominal tap 3)
    // gives 38500 V, and i = 4 gives 36575 V.
    for (int i = 0; i < 5; ++i)
        p.TapVoltages[1][i] = 38500 + 962.5 * (2 - i);
    p.InputBrandsH = {QStringLiteral("ГМТБ-45-110/630"), QStringLiteral("ГМТБ-45-110/630"),
                      QStringLiteral("ГМТБ-45-110/630")};
    p.InputBrandsM = {QStringLiteral("БМТПУ-35/1000"), QStringLiteral("БМТПУ-35/1000"),
                      QStringLiteral("БМТПУ-35/1000")};
    p.InputBrandsL = {QString(), QString(), QString()};
    p.InputIsolH = {1, 1, 1};
    p.InputIsolM = {2, 2, 2};
    p.InputIsolL = {0, 0, 0};
    p.BaseTgH = {0.35, 0.33, 0.38};
    p.BaseTgM = {0.42, 0.4, 0.45};
    p.BaseTgL = {0.1, 0.1, 0.1};
    p.BaseCapH = {425.3, 431, 428.6};
    p.BaseCapM = {312.5, 309.8, 315.1};
    p.BaseCapL = {300, 300, 300};
    p.WindingMaterial = 1;
    p.WindingIsol = 1;
    p.PhasesMark = 0;
    p.NoLoad.NoLoad_Loses = {68.4, 68.9, 92.3};
    p.NoLoad.NoLoad_Ratio = {0.993, 0.746, 1.349};
    p.UpdateTerminalNames();
    return p;
}
