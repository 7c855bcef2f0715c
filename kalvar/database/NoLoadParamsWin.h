#pragma once

#include "ObjectParams.h"

#include <QWidget>

class TTemplateWin;

namespace Ui {
class TNoLoadParamsWin;
}

// Factory no-load data of the passport: the losses at low voltage for the
// three excitations between LV terminal pairs and their ratios (typed in,
// nothing is computed). Lives in a host frame of its own; its parent is
// that frame's widgetBase.
class TNoLoadParamsWin : public QWidget
{
    Q_OBJECT

public:
    explicit TNoLoadParamsWin(QWidget* parent);
    ~TNoLoadParamsWin() override;

    // notation: 0 Russian, 1 IEC, 2 IEEE. A single-phase transformer shows
    // only the first loss.
    void SetParams(const TObjectParams::TNoLoadParamsStruct* data, bool threePhase, int notation);
    // Writes the panel into data (single-phase: the first loss, zeros in the
    // rest); false only without data.
    bool GetParams(TObjectParams::TNoLoadParamsStruct* data, bool threePhase);

private:
    Ui::TNoLoadParamsWin* ui;
    TTemplateWin* frame;
};
