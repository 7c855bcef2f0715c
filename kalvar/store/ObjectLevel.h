#pragma once

#include "DBLevel.h"
#include "ObjectParams.h"
#include "TestLevel.h"

// An object (a power transformer): a folder below a plant with
// "object.json" holding its passport, its tests and its complex reports.
class TObjectLevel : public TDBLevel, public TObjectParams
{
public:
    TObjectLevel(TDBLevel* plant, const QString& folder, const QString& name);

    bool SaveToDisk() override;
    void LoadChildren() override;
    // Adds a test chosen in the tests menu and set up in its panel.
    TTestLevel* OnAdd() override;
    // Edits the passport, name and comment.
    bool OnEdit() override;

    // The passport with "TechnologyIndex" (the display name) and "Comment".
    void FromJson(const QJsonObject& top) override;
    void ToJson(QJsonObject& top) override;

    // The passport file in the folder.
    QString ObjectFilePath() const;
};
