// The drawing the Schemes Manager benchmarks open: devices of a few hundred models with their
// attributes and a hard and a soft option each (so three equipment rows a device), an
// assignment on every fourth device and a cable between every tenth pair.
#pragma once

#include <string>
#include <vector>

#include <QString>

#include "Classes/AutoCAD/XDataClass.h"
#include "arxhost.h"
#include "bench_drawing.h"
#include "zhost.h"

namespace bench {

// Models the drawings use; the library parameters and the project attributes name them too.
constexpr int kSchemesModels = 200;

inline std::string schemesMaker(int model)
{
    return "Maker" + std::to_string(model % 20);
}

inline std::string schemesModel(int model)
{
    return "Model-" + std::to_string(model);
}

// System name of device i: four interleaved families, so a filter on one letter ("k") keeps
// one device in four.
inline std::string schemesSysname(int device)
{
    static const char* const families[] = {"CAM", "DSP", "MIC", "SPK"};
    return families[device % 4] + std::to_string(device);
}

inline std::wstring wideText(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// count devices, their assignments and cables in db's model space.
inline void populateSchemes(AcDbDatabase* db, int count)
{
    std::vector<AcDbEntity*> edges;
    const double corners[][4] = {{0, 0, 40, 0}, {40, 0, 40, 20}, {40, 20, 0, 20}, {0, 20, 0, 0}};
    for (const auto& c : corners)
        edges.push_back(new AcDbLine(AcGePoint3d(c[0], c[1], 0), AcGePoint3d(c[2], c[3], 0)));
    const AcDbObjectId definition = defineBlock(db, L"DEVICE", edges);
    const std::vector<AcDbObjectId> ids = placeReferences(
        db, definition, count,
        [](int i) {
            const int model = i % kSchemesModels;
            return std::vector<Attribute>{
                {L"SYSNAME", wideText(schemesSysname(i))},
                {L"LOCATION", L"R" + std::to_wstring(i % 40) + L", Unit "
                                  + std::to_wstring(i % 42 + 1) + L", FRONT"},
                {L"IP",
                 L"10.0." + std::to_wstring(i / 250 % 250) + L"." + std::to_wstring(i % 250)},
                {L"POWER", L"25"},
                {L"MODEL", wideText(schemesMaker(model) + " " + schemesModel(model))},
                {L"HARD OPTION 1", L"HARD-" + wideText(schemesModel(model))},
                {L"OPTION 1", L"SOFT-" + wideText(schemesModel(model))},
            };
        },
        0, 2);

    XDataClass xdata;
    for (int i = 0; i < count; i += 4) {
        Assignment mount;
        mount.Family = "Mounting";
        mount.Description = "Bracket " + QString::number(i % 9);
        mount.Quantity = "1";
        xdata.SetAssignments({mount}, ids[static_cast<size_t>(i)]);
    }

    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    std::vector<std::pair<AcDbObjectId, int>> texts;
    for (int i = 0; i + 1 < count; i += 10) {
        auto* text = new AcDbMText();
        text->setLocation(AcGePoint3d(-100, 10.0 * i, 0));
        text->setContents(std::to_wstring(i / 10 + 1).c_str());
        AcDbObjectId id;
        space->appendAcDbEntity(id, text);
        text->close();
        texts.emplace_back(id, i);
    }
    space->close();
    for (const auto& [id, i] : texts) {
        const std::wstring number = std::to_wstring(i / 10 + 1);
        const std::wstring out = wideText(schemesSysname(i)) + L"|HDMI|OUT1||Stage|"
                                 + wideText(schemesModel(i % kSchemesModels));
        const std::wstring in = wideText(schemesSysname(i + 1)) + L"|HDMI|IN1||Stage|"
                                + wideText(schemesModel((i + 1) % kSchemesModels));
        xdata.AttachXDataToObject(id, AcString(number.c_str()), AcString(out.c_str()),
                                  AcString(in.c_str()), AcString(L"QORMMarkCablesReport"));
    }
}

// A fresh current document holding the drawing of count devices.
inline AcDbDatabase* schemesDrawing(int count)
{
    zhost::resetForTest();
    AcDbDatabase* db = zhost::newDocument()->database();
    populateSchemes(db, count);
    return db;
}

} // namespace bench
