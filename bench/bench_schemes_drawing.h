// The drawing the Schemes Manager benchmarks open: devices of a few hundred models with their
// attributes and a hard and a soft option each (so three equipment rows a device), an
// assignment on every fourth device and cables as marking draws them (at each end an outline
// and a marker text carrying the number, and a cable-number text with the report data), by
// default one between every tenth pair.
#pragma once

#include <string>
#include <vector>

#include <QString>

#include "Classes/AutoCAD/XDataClass.h"
#include "arxhost.h"
#include "bench_catalogues.h"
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

// What a drawing holds: `devices` devices and `cables` cables (-1: one for every tenth device),
// cable k from device 10k to the next, counted round the devices; the devices' models from
// the catalogue set of bench_catalogues.h, or of the few hundred models above.
struct SchemesContents
{
    int devices = 0;
    int cables = -1;
    bool catalogueModels = false;
};

// The MODEL attribute of device i.
inline std::wstring schemesModelText(int device, bool catalogueModels)
{
    if (!catalogueModels) {
        const int model = device % kSchemesModels;
        return wideText(schemesMaker(model) + " " + schemesModel(model));
    }
    const int catalogue = device % kCatalogues;
    const int model = (device / kCatalogues) % 400;
    return wideText(catalogueName(catalogue) + " " + modelName(catalogue, model));
}

// The devices, their assignments and cables in db's model space.
inline void populateSchemes(AcDbDatabase* db, const SchemesContents& contents)
{
    const int count = contents.devices;
    const bool catalogueModels = contents.catalogueModels;
    std::vector<AcDbEntity*> edges;
    const double corners[][4] = {{0, 0, 40, 0}, {40, 0, 40, 20}, {40, 20, 0, 20}, {0, 20, 0, 0}};
    for (const auto& c : corners)
        edges.push_back(new AcDbLine(AcGePoint3d(c[0], c[1], 0), AcGePoint3d(c[2], c[3], 0)));
    const AcDbObjectId definition = defineBlock(db, L"DEVICE", edges);
    const std::vector<AcDbObjectId> ids = placeReferences(
        db, definition, count,
        [catalogueModels](int i) {
            const int model = i % kSchemesModels;
            return std::vector<Attribute>{
                {L"SYSNAME", wideText(schemesSysname(i))},
                {L"LOCATION", L"R" + std::to_wstring(i % 40) + L", Unit "
                                  + std::to_wstring(i % 42 + 1) + L", FRONT"},
                {L"IP",
                 L"10.0." + std::to_wstring(i / 250 % 250) + L"." + std::to_wstring(i % 250)},
                {L"POWER", L"25"},
                {L"MODEL", schemesModelText(i, catalogueModels)},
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
    if (count < 2)
        return;

    const ACHAR* const reportApp = L"QORMMarkCablesReport";
    const ACHAR* const markerApp = L"QORMAdvancedCabling";
    acdbRegApp(reportApp);
    acdbRegApp(markerApp);
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    const auto append = [space](AcDbEntity* entity, const resbuf* data) {
        AcDbObjectId id;
        space->appendAcDbEntity(id, entity);
        entity->setXData(data);
        entity->close();
    };
    const auto text = [](const std::wstring& shown, double x, double y) {
        auto* mtext = new AcDbMText();
        mtext->setLocation(AcGePoint3d(x, y, 0));
        mtext->setContents(shown.c_str());
        return mtext;
    };
    const int cables = contents.cables < 0 ? count / 10 : contents.cables;
    for (int k = 0; k < cables; ++k) {
        const int out = static_cast<int>((10LL * k) % count);
        const int in = (out + 1) % count;
        const std::wstring number = std::to_wstring(k + 1);
        const std::wstring outEnd = wideText(schemesSysname(out)) + L"|HDMI|OUT1||Stage|"
                                    + wideText(schemesModel(out % kSchemesModels));
        const std::wstring inEnd = wideText(schemesSysname(in)) + L"|HDMI|IN1||Stage|"
                                   + wideText(schemesModel(in % kSchemesModels));
        resbuf* marker = textChain(markerApp, {number});
        resbuf* report = textChain(reportApp, {number, outEnd, inEnd});
        const double y = 10.0 * k;
        const std::wstring farEnds[] = {wideText(schemesSysname(in)) + L" IN1",
                                        wideText(schemesSysname(out)) + L" OUT1"};
        for (int end = 0; end < 2; ++end) {
            const double x = end == 0 ? -200.0 : -100.0;
            auto* outline = new AcDbPolyline;
            outline->addVertexAt(0, AcGePoint2d(x, y));
            outline->addVertexAt(1, AcGePoint2d(x + 20, y));
            append(outline, marker);
            append(text(farEnds[end], x + 2, y), marker);
            append(text(number, x + 25, y), report);
        }
        acutRelRb(marker);
        acutRelRb(report);
    }
    space->close();
}

inline void populateSchemes(AcDbDatabase* db, int count)
{
    populateSchemes(db, SchemesContents{count});
}

// A fresh current document holding the drawing of count devices.
inline AcDbDatabase* schemesDrawing(const SchemesContents& contents)
{
    zhost::resetForTest();
    AcDbDatabase* db = zhost::newDocument()->database();
    populateSchemes(db, contents);
    return db;
}

inline AcDbDatabase* schemesDrawing(int count)
{
    return schemesDrawing(SchemesContents{count});
}

} // namespace bench
