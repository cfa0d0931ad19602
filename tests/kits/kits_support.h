// Helpers of the kits and spreadsheet tests: the sample catalogue and library, kits of the
// test's own, drawing objects to pick, the drawing read back, and the placement dialog's answer.
#pragma once

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GUI/SqliteMethods.h"
#include "SampleCatalogue.h"
#include "arxhost.h"
#include "drawingprobe.h"
#include "modalanswer.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost.h"

namespace kits {

using zentatest::addLine;
using zentatest::buildSampleCatalogue;
using zentatest::databasesFolder;
using zentatest::setLayerLocked;

inline std::string libraryPath()
{
    return (databasesFolder() + "/Parameters.sqlite3").toStdString();
}

struct KitRow
{
    std::string manufacturer, model, quantity;
};

// Adds a kit with devices and items to the library; returns its id.
inline std::string addKit(const std::string& title, const std::vector<KitRow>& devices,
                          const std::vector<std::pair<std::string, std::string>>& items = {})
{
    const std::string library = libraryPath();
    EXPECT_TRUE(SqliteMethods::RunQuery(
        library, "INSERT INTO Kits (kit_title, kit_version) VALUES (?1, ?2)", {title, "1"}));
    const std::string id =
        SqliteMethods::ReturnValue(library, "SELECT id FROM Kits WHERE kit_title = ?1", {title});
    EXPECT_FALSE(id.empty());
    for (const KitRow& d : devices)
        EXPECT_TRUE(SqliteMethods::RunQuery(library,
                                            "INSERT INTO KitsDevices (kit_id, manufacturer, model, "
                                            "quantity) VALUES (?1, ?2, ?3, ?4)",
                                            {id, d.manufacturer, d.model, d.quantity}));
    for (const auto& item : items)
        EXPECT_TRUE(SqliteMethods::RunQuery(
            library,
            "INSERT INTO KitsAdditional (kit_id, description, quantity) VALUES (?1, ?2, ?3)",
            {id, item.first, item.second}));
    return id;
}

// Names of the tables of an SQLite file, sorted.
inline std::vector<std::string> tablesOf(const std::string& path)
{
    return SqliteMethods::ReturnList(
        path,
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name",
        "name");
}

// A block reference of model space: its block name, SYSNAME and the stubs of its definition.
struct Reference
{
    std::string block;
    std::string sysname;
    std::vector<std::string> stubLayers; // layers of the definition's lines, in order
};

inline std::vector<Reference> references()
{
    std::vector<Reference> refs;
    for (const zentatest::BlockReference& found :
         zentatest::blockReferences(zentatest::workingDatabase())) {
        Reference r;
        r.block = found.block;
        // A missing SYSNAME reads "", not the shared reader's "not_found".
        for (const auto& attribute : found.attributes)
            if (attribute.first == "SYSNAME")
                r.sysname = attribute.second;
        zentatest::forEachEntity(found.blockId, [&](AcDbEntity* item) {
            if (AcDbLine::cast(item) != nullptr)
                r.stubLayers.push_back(zentatest::utf8(item->layer()));
        });
        refs.push_back(r);
    }
    return refs;
}

// Fills the system-name dialog and presses Ok; `during` runs first, inside the dialog's loop.
// Leaves the location as it is, unlike the shared answer.
inline std::shared_ptr<const zentatest::ModalAnswerState>
answerSysname(const QString& sysname, const QString& number, const QString& quantity,
              std::function<void()> during = {})
{
    return zentatest::answerNextModal([=](QWidget* dialog) {
        if (during)
            during();
        dialog->findChild<QLineEdit*>("SysnameTextBox")->setText(sysname);
        dialog->findChild<QLineEdit*>("NumberTextBox")->setText(number);
        dialog->findChild<QLineEdit*>("QuantityTextBox")->setText(quantity);
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
}

} // namespace kits
