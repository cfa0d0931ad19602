// Helpers of the redraw tests: the sample catalogue plus a catalogue of the tests' own (a
// manufacturer name with a blank, a hard option adding a LAN connector and 10 W), devices placed
// as the placement places them, plain blocks, and the drawing read back as plain values.
#pragma once

#include <QDir>
#include <QString>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "GUI/SqliteMethods.h"
#include "SampleCatalogue.h"
#include "arxhost.h"
#include "deviceplacement.h"
#include "drawingprobe.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost.h"

namespace redraw {

using zentatest::addLine;
using zentatest::Circles;
using zentatest::Segment;
using zentatest::setLayerLocked;
using zentatest::utf8;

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
    zentatest::buildSampleCatalogue();
    zentatest::buildCatalogueFile(QString(kWorks) + ".xml", QString::fromUtf8(kWorksSql));
}

// Places one unit of the catalogue device at (x, y) as the redraw does (no dialog).
inline void placeDevice(const std::string& manufacturer, const std::string& model,
                        const std::string& sysname, double x, double y,
                        std::vector<HardOption> hard = {}, std::vector<SoftOption> soft = {})
{
    zentatest::placeCatalogueDevice(manufacturer, model, sysname, x, y, std::move(hard),
                                    std::move(soft));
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
    return zentatest::workingDatabase();
}

// A block reference of model space with its attributes in their order.
using Reference = zentatest::BlockReference;

inline std::vector<Reference> references()
{
    return zentatest::blockReferences(db());
}

// Names of the block definitions (model and paper space left out), in table order.
inline std::vector<std::string> blockDefinitions()
{
    return zentatest::blockDefinitions(db());
}

// Stub lines of a block definition per layer (the border left out).
inline std::map<std::string, int> stubsPerLayer(AcDbObjectId blockId)
{
    std::map<std::string, int> count = zentatest::linesPerLayer(blockId);
    count.erase("Device_Border");
    return count;
}

// The connector texts of a device block as "layer=text", in block order (the MANUFACTURER and
// MODEL constants left out).
inline std::vector<std::string> connectorTexts(AcDbObjectId blockId)
{
    std::vector<std::string> texts;
    zentatest::forEachEntity(blockId, [&](AcDbEntity* entity) {
        if (auto* def = AcDbAttributeDefinition::cast(entity)) {
            const std::string tag = utf8(def->tagConst());
            if (def->isConstant() && tag != "MANUFACTURER" && tag != "MODEL")
                texts.push_back(utf8(entity->layer()) + "=" + utf8(def->textStringConst()));
        }
    });
    return texts;
}

// Marker circles of model space: those still there and those erased again.
inline Circles circles()
{
    return zentatest::circles(db());
}

// A reference of a new block (lines only) at (x, y) carrying the attributes in order.
inline AcDbObjectId insertBlock(const std::wstring& name, double x, double y,
                                const std::vector<Segment>& lines,
                                const std::vector<std::pair<std::wstring, std::wstring>>& tags)
{
    auto* reference =
        new AcDbBlockReference(AcGePoint3d(x, y, 0), zentatest::defineBlock(name, lines));
    const AcDbObjectId id = zentatest::appendToModelSpace(reference);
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
    return id;
}

// Answer lines of a small crossing window around (x, y): its two corners.
inline std::vector<std::string> windowAround(double x, double y)
{
    auto point = [](double a, double b) { return std::to_string(a) + "," + std::to_string(b); };
    return {point(x - 1, y - 1), point(x + 1, y + 1)};
}

} // namespace redraw
