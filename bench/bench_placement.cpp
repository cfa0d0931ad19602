// Device placement as the user meets it, at two drawing sizes in one run:
// - BM_PlaceDevices/devices:N/check:C: a batch of 1,000 units of one catalogue device placed
//   through QORM's "Add to Drawing" (the system-name dialog answered with a base name, a first
//   number and the quantity, each unit's drag answered with a point), "Check Sysname" off (C 0)
//   or on (C 1), into a drawing of N devices placed as placement leaves them (a block
//   definition of their own each, ten models). After each run the batch is erased, untimed, so
//   every run meets a drawing of N devices. `us_per_device` is the batch's time over its units:
//   it should not grow with N.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/CreateDevice.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "GUI/QORM.h"
#include "GUI/SqliteMethods.h"
#include "arxhost.h"
#include "bench_answers.h"
#include "bench_catalogues.h"
#include "bench_home.h"
#include "zhost.h"
#include "zhost_sdk.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kCatalogue = "Placer";
constexpr int kModels = 10;

std::string placerModel(int model)
{
    return "PL-" + std::to_string(model);
}

// A catalogue of ten models without options (so a unit opens no option chooser), listed in one
// group.
bool writePlacerCatalogue()
{
    if (!QDir().mkpath(SqliteMethods::GetDatabasesFolder()))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(SqliteMethods::GetDatabasePath(kCatalogue).c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = bench::sqliteOk(
        sqlite3_exec(db,
                     "BEGIN;"
                     "CREATE TABLE Full_Table (id INTEGER PRIMARY KEY AUTOINCREMENT, Manufacturer "
                     "TEXT, Model TEXT, Manuf TEXT, Mod TEXT, Sysname TEXT, INs TEXT, OUTs TEXT, "
                     "Power TEXT, Options TEXT, Type TEXT, Options_Hard TEXT, User TEXT, Comment "
                     "TEXT, Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
                     "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName "
                     "TEXT);"
                     "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, INs TEXT, OUTs "
                     "TEXT, Comment TEXT, Power TEXT, OptName TEXT);"
                     "CREATE TABLE Cameras (Model TEXT);",
                     nullptr, nullptr, nullptr),
        db, "schema");
    ok = ok
         && bench::insertRows(db,
                              "INSERT INTO Full_Table (Manufacturer, Model, Manuf, Mod, Sysname, "
                              "INs, OUTs, Power, Options, Type, Options_Hard, User, Comment, "
                              "Width, Height, Depth) VALUES (?1, ?2, ?1, ?2, 'CAM', "
                              "'VideoD:2_HDMI(In)\\LAN:1_RJ45(Ctrl)', 'AudioA:2_XLR(Out)', '25', "
                              "'', 'Device', '', '', 'Camera', 400.5, 44, 300)",
                              kModels,
                              [](int i) {
                                  return std::vector<std::string>{kCatalogue, placerModel(i)};
                              })
         && bench::insertRows(db, "INSERT INTO Cameras VALUES (?1)", kModels,
                              [](int i) { return std::vector<std::string>{placerModel(i)}; });
    ok =
        ok && bench::sqliteOk(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
    return ok;
}

// A fresh current document with `count` devices of the ten models, each placed as a unit of
// placement is (a block definition of its own, the drag answered), named DEV0, DEV1, ...
void placedDrawing(int count)
{
    zhost::resetForTest();
    zhost::newDocument();
    std::vector<Device> models;
    for (int m = 0; m < kModels; ++m)
        models.push_back(
            SqliteMethods::GetDeviceInfo(kCatalogue, "Full_Table", kCatalogue, placerModel(m)));
    // The first one as placement starts (its layers made), the others as the units of a series.
    std::vector<unsigned long long> nextNumbers(kModels, 1);
    zenta::DocumentWriteLock lock(acDocManager->curDocument());
    for (int i = 0; i < count; ++i) {
        Device device = models[static_cast<size_t>(i % kModels)];
        device.sysname = "DEV" + std::to_string(i);
        device.location = "Hall";
        zhost::pushInput(std::to_string(60 * (i % 100)) + "," + std::to_string(-80 * (i / 100)));
        if (i == 0)
            CreateDevice::DrawDevice(device, {}, false, {}, {}, false, "1");
        else
            CreateDevice::CreateBlock(device, {}, {}, {}, false,
                                      &nextNumbers[static_cast<size_t>(i % kModels)]);
    }
}

// Model-space entities of the current drawing, in order.
std::vector<AcDbObjectId> modelSpaceIds()
{
    std::vector<AcDbObjectId> ids;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    zenta::OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, db, AcDb::kForRead) != Acad::eOk)
        return ids;
    zenta::ForEachEntity(space.get(), AcDb::kForRead,
                         [&](AcDbEntity* entity) { ids.push_back(entity->objectId()); });
    return ids;
}

// Erases the references placed after the first `kept` entities, with their block definitions.
void eraseAfter(size_t kept)
{
    const std::vector<AcDbObjectId> ids = modelSpaceIds();
    zenta::DocumentWriteLock lock(acDocManager->curDocument());
    for (size_t i = kept; i < ids.size(); ++i) {
        AcDbObjectId definition;
        {
            zenta::OpenedObject<AcDbBlockReference> reference;
            if (acdbOpenObject(reference.slot(), ids[i], AcDb::kForWrite) != Acad::eOk
                || !reference) {
                reference.slot() = nullptr;
                continue;
            }
            definition = reference->blockTableRecord();
            reference->erase();
        }
        zenta::OpenedObject<AcDbBlockTableRecord> record;
        if (acdbOpenObject(record.slot(), definition, AcDb::kForWrite) == Acad::eOk && record)
            record->erase();
        else
            record.slot() = nullptr;
    }
}

// The QORM window with the first model of the placement catalogue chosen.
class Catalogue
{
public:
    Catalogue()
    {
        m_window.resize(818, 809);
        m_window.show();
        QCoreApplication::processEvents();
        auto* makers = m_window.findChild<QComboBox*>("manufacturersComboBox");
        makers->setCurrentIndex(makers->findText(kCatalogue));
        auto* groups = m_window.findChild<QComboBox*>("groupsCombobox");
        groups->setCurrentIndex(groups->findText("Cameras"));
        auto* models = m_window.findChild<QListView*>("devicesListView");
        if (models->model())
            models->setCurrentIndex(models->model()->index(0, 0));
        QCoreApplication::processEvents();
    }
    void setCheckSysname(bool on)
    {
        m_window.findChild<QCheckBox*>("checkSysnameCheckbox")->setChecked(on);
    }
    void clickAddToDrawing() { m_window.findChild<QPushButton*>("addToDrawingButton")->click(); }

private:
    QORM m_window;
};

void BM_PlaceDevices(benchmark::State& state)
{
    const int devices = static_cast<int>(state.range(0));
    const bool check = state.range(1) != 0;
    const int batch = bench::smokeRun() ? 20 : 1000;
    placedDrawing(devices);
    const size_t kept = modelSpaceIds().size();
    Catalogue window;
    window.setCheckSysname(check);
    bench::Answers answers;
    double spent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < batch; ++i)
            zhost::pushInput(std::to_string(60 * (i % 100)) + ","
                             + std::to_string(80 + 80 * (i / 100)));
        const QString quantity = QString::number(batch);
        answers.inDialog([quantity](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("SysnameTextBox")->setText("NEW");
            dialog->findChild<QLineEdit*>("NumberTextBox")->setText("1");
            dialog->findChild<QLineEdit*>("QuantityTextBox")->setText(quantity);
            dialog->findChild<QLineEdit*>("LocationTextBox")->setText("Stage");
            dialog->findChild<QPushButton*>("pushButton_2")->click();
        });
        state.ResumeTiming();
        const auto start = Clock::now();
        window.clickAddToDrawing();
        QCoreApplication::processEvents();
        spent += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        const size_t placed = modelSpaceIds().size() - kept;
        if (placed != static_cast<size_t>(batch) || !zhost::remainingInput().empty())
            state.SkipWithError("the batch was not placed whole");
        zhost::clearInput();
        eraseAfter(kept);
        state.ResumeTiming();
    }
    if (!answers.done())
        state.SkipWithError("a window was not answered");
    state.counters["us_per_device"] =
        spent * 1e6 / (static_cast<double>(state.iterations()) * batch);
}

void registerAll()
{
    const std::vector<int64_t> sizes =
        bench::smokeRun() ? std::vector<int64_t>{200} : std::vector<int64_t>{1000, 10000};
    for (int64_t check : {0, 1})
        for (int64_t size : sizes)
            benchmark::RegisterBenchmark("BM_PlaceDevices", BM_PlaceDevices)
                ->ArgNames({"devices", "check"})
                ->Args({size, check})
                ->Iterations(bench::smokeRun() ? 1 : 3)
                ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::TemporaryHome home;
    if (!home.isValid() || !writePlacerCatalogue()) {
        std::fprintf(stderr, "cannot prepare the temporary home folder\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerAll();
    return bench::runBenchmarks(argc, argv);
}
