// Helpers of the redraw and assignment-window tests: the sample catalogue plus a catalogue of
// the tests' own (a manufacturer name with a blank, a hard option adding a LAN connector and
// 10 W), devices placed as the placement places them, plain blocks, and the drawing read back
// as plain values.
#pragma once

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "AutoCAD/CreateDevice.h"
#include "SampleCatalogue.h"
#include "SqliteMethods.h"
#include "arxhost.h"
#include "zentatest.h"
#include "zhost.h"

namespace redraw {

inline std::string utf8(const ACHAR* text)
{
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

inline std::string utf8(const AcString& text)
{
    return utf8(text.kwszPtr());
}

inline std::wstring wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

// The tests' own catalogue: the manufacturer name holds a blank, and OPT-LAN adds one LAN
// input and 10 W.
const char* const kWorks = "Redraw Works";
const char* const kWorksSql = R"SQL(
CREATE TABLE Full_Table (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Manufacturer TEXT, Model TEXT,
    Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, Power TEXT,
    Options TEXT, Type TEXT, Options_Hard TEXT, User TEXT, Comment TEXT,
    Width NUMERIC, Height NUMERIC, Depth NUMERIC);
CREATE TABLE Options (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);
CREATE TABLE Options_Hard (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Manufacturer TEXT, Model TEXT, INs TEXT, OUTs TEXT, Comment TEXT, Power TEXT, OptName TEXT);
CREATE TABLE "Processors" (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);
INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, OUTs, Power, Options,
                        Type, Options_Hard, User, Comment, Width, Height, Depth) VALUES
('Redraw Works', 'RW-1', 'Redraw Works', 'RW-1', 'RW',
 'VideoD:2_HDMI(In)\AudioA:1_XLR(Mic)',
 'VideoD:1_SDI(Out)\CTRL:1_RS232(Service)',
 '20', 'OPT-RACK', 'Processor', 'OPT-LAN', 'Operator', 'Redraw test device', 483, 44, 300);
INSERT INTO Options (Manufacturer, Model, Comment, OptName) VALUES
('Redraw Works', 'RW-1', 'Rack ears', 'OPT-RACK');
INSERT INTO Options_Hard (Manufacturer, Model, INs, OUTs, Comment, Power, OptName) VALUES
('Redraw Works', 'RW-1', 'LAN:1_RJ45(Ctrl)', 'No', 'Network card', '10', 'OPT-LAN');
INSERT INTO "Processors" (Model) VALUES ('RW-1');
)SQL";

inline void buildCatalogues()
{
    QString error;
    ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
    const QString file =
        zenta::sample::databasesFolder(QDir::homePath()) + "/" + QString(kWorks) + ".xml";
    ASSERT_TRUE(zenta::sample::buildDatabase(file, QString::fromUtf8(kWorksSql), &error))
        << error.toStdString();
}

// Places one unit of the catalogue device at (x, y) as the redraw does (no dialog).
inline void placeDevice(const std::string& manufacturer, const std::string& model,
                        const std::string& sysname, double x, double y,
                        std::vector<HardOption> hard = {}, std::vector<SoftOption> soft = {})
{
    Device device = SqliteMethods::GetDeviceInfo(manufacturer, "Full_Table", manufacturer, model);
    ASSERT_EQ(device.model, model);
    device.sysname = sysname;
    device.location = "Hall";
    device.ip = "10.0.0.5";
    zhost::pushInput(std::to_string(x) + "," + std::to_string(y));
    CreateDevice::DrawDevice(device, {}, false, hard, soft, false, "1");
}

inline HardOption catalogueHardOption(const std::string& manufacturer, const std::string& model,
                                      const std::string& name)
{
    for (const HardOption& option : SqliteMethods::GetHardOptions(manufacturer, model))
        if (option.OptName == name)
            return option;
    ADD_FAILURE() << "no hard option " << name;
    return HardOption();
}

inline AcDbDatabase* db()
{
    return acdbHostApplicationServices()->workingDatabase();
}

// A block reference of model space with its attributes in their order.
struct Reference {
    AcDbObjectId id;
    std::string block;
    AcDbObjectId blockId;
    AcGePoint3d position;
    std::vector<std::pair<std::string, std::string>> attributes;

    std::string attribute(const std::string& tag) const
    {
        for (const auto& a : attributes)
            if (a.first == tag)
                return a.second;
        return "not_found";
    }
};

inline std::string blockName(AcDbObjectId id)
{
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk)
        return std::string();
    AcString name;
    record->getName(name);
    record->close();
    return utf8(name);
}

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
            r.id = ref->objectId();
            r.blockId = ref->blockTableRecord();
            r.block = blockName(r.blockId);
            r.position = ref->position();
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                r.attributes.emplace_back(utf8(att->tagConst()), utf8(att->textStringConst()));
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

// Names of the block definitions (model and paper space left out), in table order.
inline std::vector<std::string> blockDefinitions()
{
    std::vector<std::string> names;
    AcDbBlockTable* table = nullptr;
    if (db()->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return names;
    AcDbBlockTableIterator* it = nullptr;
    table->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        const std::string name = blockName(id);
        if (name != "*Model_Space" && name != "*Paper_Space")
            names.push_back(name);
    }
    delete it;
    table->close();
    return names;
}

// Stub lines of a block definition per layer.
inline std::map<std::string, int> stubsPerLayer(AcDbObjectId blockId)
{
    std::map<std::string, int> count;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, blockId, AcDb::kForRead) != Acad::eOk)
        return count;
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (AcDbLine::cast(entity) != nullptr) {
            const std::string layer = utf8(entity->layer());
            if (layer != "Device_Border")
                ++count[layer];
        }
        entity->close();
    }
    delete it;
    record->close();
    return count;
}

// The connector texts of a device block as "layer=text", in block order (the MANUFACTURER and
// MODEL constants left out).
inline std::vector<std::string> connectorTexts(AcDbObjectId blockId)
{
    std::vector<std::string> texts;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, blockId, AcDb::kForRead) != Acad::eOk)
        return texts;
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (auto* def = AcDbAttributeDefinition::cast(entity)) {
            const std::string tag = utf8(def->tagConst());
            if (def->isConstant() && tag != "MANUFACTURER" && tag != "MODEL")
                texts.push_back(utf8(entity->layer()) + "=" + utf8(def->textStringConst()));
        }
        entity->close();
    }
    delete it;
    record->close();
    return texts;
}

// Marker circles of model space: those still there and those erased again.
struct Circles {
    int live = 0;
    int erased = 0;
};

inline Circles circles()
{
    Circles result;
    AcDbBlockTable* table = nullptr;
    if (db()->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return result;
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (space == nullptr)
        return result;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it, true, false);
    for (it->start(true, false); !it->done(); it->step(true, false)) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead, true) != Acad::eOk)
            continue;
        if (AcDbCircle::cast(entity) != nullptr)
            ++(entity->isErased() ? result.erased : result.live);
        entity->close();
    }
    delete it;
    space->close();
    return result;
}

struct Segment {
    double x1, y1, x2, y2;
};

// A reference of a new block (lines only) at (x, y) carrying the attributes in order.
inline AcDbObjectId insertBlock(const std::wstring& name, double x, double y,
                                const std::vector<Segment>& lines,
                                const std::vector<std::pair<std::wstring, std::wstring>>& tags)
{
    AcDbBlockTable* table = nullptr;
    EXPECT_EQ(db()->getBlockTable(table, AcDb::kForWrite), Acad::eOk);
    auto* record = new AcDbBlockTableRecord;
    record->setName(name.c_str());
    AcDbObjectId blockId;
    EXPECT_EQ(table->add(blockId, record), Acad::eOk);
    table->close();
    for (const Segment& s : lines) {
        auto* line = new AcDbLine(AcGePoint3d(s.x1, s.y1, 0), AcGePoint3d(s.x2, s.y2, 0));
        EXPECT_EQ(record->appendAcDbEntity(line), Acad::eOk);
        line->close();
    }
    record->close();

    AcDbBlockTable* blocks = nullptr;
    EXPECT_EQ(db()->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(blocks->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite), Acad::eOk);
    blocks->close();
    auto* reference = new AcDbBlockReference(AcGePoint3d(x, y, 0), blockId);
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, reference), Acad::eOk);
    for (const auto& [tag, value] : tags) {
        auto* attribute = new AcDbAttribute;
        attribute->setTag(tag.c_str());
        attribute->setTextString(value.c_str());
        attribute->setPosition(AcGePoint3d(x, y, 0));
        attribute->setHeight(1.0);
        EXPECT_EQ(reference->appendAttribute(attribute), Acad::eOk);
        attribute->close();
    }
    reference->close();
    space->close();
    return id;
}

// A line of model space, on `layer` when given (made when missing).
inline AcDbObjectId addLine(double x, double y, const std::wstring& layer = L"")
{
    if (!layer.empty()) {
        AcDbLayerTable* layers = nullptr;
        EXPECT_EQ(db()->getLayerTable(layers, AcDb::kForWrite), Acad::eOk);
        if (!layers->has(layer.c_str())) {
            auto* record = new AcDbLayerTableRecord;
            record->setName(layer.c_str());
            EXPECT_EQ(layers->add(record), Acad::eOk);
            record->close();
        }
        layers->close();
    }
    AcDbBlockTable* blocks = nullptr;
    EXPECT_EQ(db()->getBlockTable(blocks, AcDb::kForRead), Acad::eOk);
    AcDbBlockTableRecord* space = nullptr;
    EXPECT_EQ(blocks->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite), Acad::eOk);
    blocks->close();
    auto* line = new AcDbLine(AcGePoint3d(x, y, 0), AcGePoint3d(x + 10, y, 0));
    if (!layer.empty()) {
        EXPECT_EQ(line->setLayer(layer.c_str()), Acad::eOk);
    }
    AcDbObjectId id;
    EXPECT_EQ(space->appendAcDbEntity(id, line), Acad::eOk);
    line->close();
    space->close();
    return id;
}

inline void setLayerLocked(const std::wstring& layer, bool locked)
{
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(db()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbLayerTableRecord* record = nullptr;
    ASSERT_EQ(layers->getAt(layer.c_str(), record, AcDb::kForWrite), Acad::eOk);
    layers->close();
    record->setIsLocked(locked);
    record->close();
}

// Answer lines of a small crossing window around (x, y): its two corners.
inline std::vector<std::string> windowAround(double x, double y)
{
    auto point = [](double a, double b) { return std::to_string(a) + "," + std::to_string(b); };
    return {point(x - 1, y - 1), point(x + 1, y + 1)};
}

} // namespace redraw
