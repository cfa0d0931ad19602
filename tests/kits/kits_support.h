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

#include "SampleCatalogue.h"
#include "SqliteMethods.h"
#include "arxhost.h"
#include "modalanswer.h"
#include "zentatest.h"
#include "zhost.h"

namespace kits {

inline QString databasesFolder()
{
    return zenta::sample::databasesFolder(QDir::homePath());
}

inline std::string libraryPath()
{
    return (databasesFolder() + "/Parameters.sqlite3").toStdString();
}

inline void buildSampleCatalogue()
{
    QString error;
    ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
}

struct KitRow {
    std::string manufacturer, model, quantity;
};

// Adds a kit with devices and items to the library; returns its id.
inline std::string addKit(const std::string& title, const std::vector<KitRow>& devices,
                          const std::vector<std::pair<std::string, std::string>>& items = {})
{
    const std::string library = libraryPath();
    EXPECT_TRUE(SqliteMethods::RunQuery(library,
                                        "INSERT INTO Kits (kit_title, kit_version) VALUES (?1, ?2)",
                                        {title, "1"}));
    const std::string id =
        SqliteMethods::ReturnValue(library, "SELECT id FROM Kits WHERE kit_title = ?1", {title});
    EXPECT_FALSE(id.empty());
    for (const KitRow& d : devices)
        EXPECT_TRUE(SqliteMethods::RunQuery(
            library,
            "INSERT INTO KitsDevices (kit_id, manufacturer, model, quantity) VALUES (?1, ?2, ?3, ?4)",
            {id, d.manufacturer, d.model, d.quantity}));
    for (const auto& item : items)
        EXPECT_TRUE(SqliteMethods::RunQuery(
            library, "INSERT INTO KitsAdditional (kit_id, description, quantity) VALUES (?1, ?2, ?3)",
            {id, item.first, item.second}));
    return id;
}

// Names of the tables of an SQLite file, sorted.
inline std::vector<std::string> tablesOf(const std::string& path)
{
    return SqliteMethods::ReturnList(
        path, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
              "ORDER BY name",
        "name");
}

inline std::string utf8(const ACHAR* text)
{
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

inline AcDbDatabase* db()
{
    return acdbHostApplicationServices()->workingDatabase();
}

inline void ensureLayer(const std::wstring& name)
{
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
    if (!layers->has(name.c_str())) {
        auto* record = new AcDbLayerTableRecord;
        record->setName(name.c_str());
        EXPECT_EQ(layers->add(record), Acad::eOk);
        record->close();
    }
    layers->close();
}

inline void setLayerLocked(const std::wstring& name, bool locked)
{
    ensureLayer(name);
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbLayerTableRecord* record = nullptr;
    ASSERT_EQ(layers->getAt(name.c_str(), record, AcDb::kForWrite), Acad::eOk);
    layers->close();
    record->setIsLocked(locked);
    record->close();
}

// A line from (x, y) to (x + 10, y) in model space.
inline AcDbObjectId line(double x, double y, const std::wstring& layer = L"")
{
    if (!layer.empty())
        ensureLayer(layer);
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db()->getBlockTable(table, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite), Acad::eOk);
    table->close();
    auto* entity = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 10, y, 0));
    if (!layer.empty()) {
        EXPECT_EQ(entity->setLayer(layer.c_str()), Acad::eOk);
    }
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, entity), Acad::eOk);
    entity->close();
    space->close();
    return id;
}

// A block reference of model space: its block name, SYSNAME and the stubs of its definition.
struct Reference {
    std::string block;
    std::string sysname;
    std::vector<std::string> stubLayers; // layers of the definition's lines, in order
};

inline std::vector<Reference> references()
{
    std::vector<Reference> refs;
    AcDbBlockTable* table = nullptr;
    if (db()->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return refs;
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (space == nullptr)
        return refs;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (auto* ref = AcDbBlockReference::cast(entity)) {
            Reference r;
            AcDbBlockTableRecord* definition = nullptr;
            if (acdbOpenObject(definition, ref->blockTableRecord(), AcDb::kForRead) == Acad::eOk) {
                AcString name;
                definition->getName(name);
                r.block = utf8(name.kwszPtr());
                AcDbBlockTableRecordIterator* items = nullptr;
                definition->newIterator(items);
                for (items->start(); !items->done(); items->step()) {
                    AcDbEntity* item = nullptr;
                    if (items->getEntity(item, AcDb::kForRead) != Acad::eOk)
                        continue;
                    if (AcDbLine::cast(item) != nullptr)
                        r.stubLayers.push_back(utf8(item->layer()));
                    item->close();
                }
                delete items;
                definition->close();
            }
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                if (utf8(att->tagConst()) == "SYSNAME")
                    r.sysname = utf8(att->textStringConst());
                att->close();
            }
            delete atts;
            refs.push_back(r);
        }
        entity->close();
    }
    delete it;
    space->close();
    return refs;
}

// Fills the system-name dialog and presses Ok; `during` runs first, inside the dialog's loop.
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
