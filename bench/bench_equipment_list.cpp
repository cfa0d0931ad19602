// The equipment list read from drawings of 1,000 and 10,000 devices (each with location, IP,
// power, model, a hard and a soft option and two assignments), beside the bare model-space
// walk of bench_modelspace.cpp over the same drawing in the same run. The user's folders live
// in a temporary HOME with a small catalogue and library database, so every device costs its
// catalogue dimension look-up as in use.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>

#include "AutoCAD/XDataClass.h"
#include "EquipmentList/EquipmentListMethods.h"
#include "arxhost.h"
#include "zhost.h"

namespace {

constexpr int kModels = 20;

std::unique_ptr<QTemporaryDir> g_home;

bool run(sqlite3* db, const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "SQL: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

bool writeDatabase(const QString& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const bool ok = run(db, "BEGIN;" + sql + "COMMIT;");
    sqlite3_close(db);
    return ok;
}

// A temporary HOME with the catalogue "Acme" (kModels devices, one soft and one hard option
// each) and a library database whose Assignments table matches half of the models.
bool prepareHome()
{
    g_home = std::make_unique<QTemporaryDir>();
    if (!g_home->isValid())
        return false;
    qputenv("HOME", g_home->path().toUtf8());
    const QString folder = g_home->path() + "/Library/Application Support/ZENTA/Databases";
    if (!QDir().mkpath(folder))
        return false;

    std::string catalogue =
        "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, Manufacturer TEXT, Model TEXT,"
        " Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, Power TEXT, Options TEXT, Type TEXT,"
        " Options_Hard TEXT, User TEXT, Comment TEXT, Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
        "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
        "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, INs TEXT, OUTs TEXT, Comment TEXT,"
        " Power TEXT, OptName TEXT);";
    std::string library = "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,Description TEXT);"
                          "CREATE TABLE EquipmentAssignments (Family TEXT,Description TEXT,Quantity TEXT);";
    for (int m = 0; m < kModels; ++m) {
        const std::string model = "M" + std::to_string(m);
        catalogue += "INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, INs, OUTs, Power, Comment,"
                     " Width, Height, Depth) VALUES ('Acme', '" + model + "', 'Acme', '" + model +
                     "', 'DEV', 'LAN:1_RJ45(Ctrl)', 'VideoD:1_HDMI(Out)', '25', 'Device " + model +
                     "', 483, 44, 300);";
        catalogue += "INSERT INTO Options VALUES ('Acme', '" + model + "', 'Soft option', 'SOFT-" + model + "');";
        catalogue += "INSERT INTO Options_Hard VALUES ('Acme', '" + model + "', 'LAN:1_RJ45(X)', '', 'Hard option',"
                     " '5', 'HARD-" + model + "');";
        if (m % 2 == 0)
            library += "INSERT INTO Assignments VALUES ('Mounting', 'Acme', '" + model + "', 'Bracket');";
    }
    return writeDatabase(folder + "/Acme.xml", catalogue)
           && writeDatabase(folder + "/Parameters.sqlite3", library);
}

AcDbObjectId makeDefinition(AcDbDatabase* db)
{
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForWrite);
    auto* record = new AcDbBlockTableRecord;
    record->setName(L"DEVICE");
    AcDbObjectId id;
    table->add(id, record);
    table->close();
    const double corners[][4] = {{0, 0, 40, 0}, {40, 0, 40, 20}, {40, 20, 0, 20}, {0, 20, 0, 0}};
    for (const auto& c : corners) {
        auto* edge = new AcDbLine(AcGePoint3d(c[0], c[1], 0), AcGePoint3d(c[2], c[3], 0));
        record->appendAcDbEntity(edge);
        edge->close();
    }
    record->close();
    return id;
}

// count device references with their attributes and two assignments each.
void populate(AcDbDatabase* db, int count)
{
    const AcDbObjectId block = makeDefinition(db);
    AcDbBlockTable* table = nullptr;
    db->getBlockTable(table, AcDb::kForRead);
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForWrite);
    table->close();
    std::vector<AcDbObjectId> ids;
    for (int i = 0; i < count; ++i) {
        const double x = 50.0 * (i % 100);
        const double y = 30.0 * (i / 100);
        auto* ref = new AcDbBlockReference(AcGePoint3d(x, y, 0), block);
        AcDbObjectId id;
        space->appendAcDbEntity(id, ref);
        ids.push_back(id);
        const std::wstring model = L"M" + std::to_wstring(i % kModels);
        const std::pair<std::wstring, std::wstring> tags[] = {
            {L"SYSNAME", L"DEV" + std::to_wstring(i)},
            {L"LOCATION", L"R" + std::to_wstring(i % 40) + L", Unit " + std::to_wstring(i % 42 + 1) + L", FRONT"},
            {L"IP", L"10.0." + std::to_wstring(i / 250) + L"." + std::to_wstring(i % 250)},
            {L"POWER", L"25"},
            {L"MODEL", L"Acme " + model},
            {L"HARD OPTION 1", L"HARD-" + model},
            {L"OPTION 1", L"SOFT-" + model},
        };
        double row = 0;
        for (const auto& [tag, value] : tags) {
            auto* att = new AcDbAttribute(AcGePoint3d(x + 1, y - row, 0), value.c_str(), tag.c_str());
            ref->appendAttribute(att);
            att->close();
            row += 2;
        }
        ref->close();
    }
    space->close();

    XDataClass xdata;
    for (int i = 0; i < count; ++i) {
        Assignment matched;
        matched.Family = "Mounting";
        matched.Description = "Acme M" + QString::number(i % kModels) + " Bracket";
        matched.Quantity = "1";
        Assignment plain;
        plain.Family = "Cabling";
        plain.Description = "HDMI cable " + QString::number(i % 7) + " m";
        plain.Quantity = "2";
        xdata.SetAssignments({matched, plain}, ids[static_cast<size_t>(i)]);
    }
}

// The bare walk every list reader starts from (as bench_modelspace.cpp): iterate, open each
// entity, keep block references, read each attribute's tag and text.
size_t bareScan(AcDbDatabase* db)
{
    size_t characters = 0;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return 0;
    AcDbBlockTableRecord* space = nullptr;
    const Acad::ErrorStatus es = table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (es != Acad::eOk)
        return 0;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    space->close();
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* ent = nullptr;
        if (it->getEntity(ent, AcDb::kForRead) != Acad::eOk)
            continue;
        if (AcDbBlockReference* ref = AcDbBlockReference::cast(ent)) {
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                characters += std::wcslen(att->tagConst()) + std::wcslen(att->textStringConst());
                att->close();
            }
            delete atts;
        }
        ent->close();
    }
    delete it;
    return characters;
}

void BM_BareModelSpaceScan(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    populate(doc->database(), static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bareScan(doc->database()));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    zhost::resetForTest();
}

void BM_EquipmentList(benchmark::State& state)
{
    zhost::resetForTest();
    AcApDocument* doc = zhost::newDocument();
    populate(doc->database(), static_cast<int>(state.range(0)));
    size_t rows = 0;
    for (auto _ : state) {
        const QList<EquipmentItem> list = EquipmentListMethods::GetEquipmentListFromDrawing();
        rows = static_cast<size_t>(list.size());
        benchmark::DoNotOptimize(rows);
    }
    // Each device gives its row and two option rows; then the merged assignment rows.
    state.counters["rows"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    zhost::resetForTest();
}

BENCHMARK(BM_BareModelSpaceScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EquipmentList)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (!prepareHome()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_home.reset();
    return 0;
}
