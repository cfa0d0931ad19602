// The catalogue answers of the equipment list (the files scanned side by side, the answer table)
// against the plain reader: catalogues whose entries crowd one part of the table, generated
// catalogues of every size to thousands of rows, and catalogue tables that are views.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "Classes/EquipmentList/CatalogueLookups.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/EquipmentList/FirstRowTable.h"
#include "GUI/SqliteMethods.h"
#include "SampleCatalogue.h"
#include "equipment_support.h"
#include "equipmentlistreference.h"
#include "watchdog.h"
#include "zentatest.h"

using namespace eqdraw;
using zenta::equipmentlist::FirstRowTable;

namespace {

class CatalogueAnswersTest : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        QString error;
        ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
    }

    // Runs the schema, then `insert` once per row of values, in one transaction.
    static void writeCatalogue(const std::string& name, const char* schema, const char* insert,
                               const std::vector<std::vector<std::string>>& rows)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(SqliteMethods::GetDatabasePath(name).c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        if (!rows.empty()) {
            ASSERT_EQ(sqlite3_prepare_v2(db, insert, -1, &statement, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
        }
        for (const std::vector<std::string>& row : rows) {
            for (size_t i = 0; i < row.size(); ++i) {
                // "\x01" stands for NULL; "#" before a number binds the number.
                if (row[i] == "\x01")
                    sqlite3_bind_null(statement, int(i + 1));
                else if (!row[i].empty() && row[i][0] == '#')
                    sqlite3_bind_double(statement, int(i + 1), std::stod(row[i].substr(1)));
                else
                    sqlite3_bind_text(statement, int(i + 1), row[i].data(), int(row[i].size()),
                                      SQLITE_TRANSIENT);
            }
            ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
            sqlite3_reset(statement);
        }
        sqlite3_finalize(statement);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // Both readers on the drawing, twice for the fast one (the second answers from what the
    // first kept); a build that never ends ends the test binary within a minute.
    static void expectSameRowsWithinTime(const std::string& what)
    {
        const std::vector<std::string> plain =
            fullTexts(reference::GetEquipmentListFromDrawingPlain());
        for (int build = 0; build < 2; ++build) {
            std::vector<std::string> fast;
            {
                const zentatest::Watchdog watchdog(std::chrono::seconds(60),
                                                   "the equipment list: " + what);
                fast = fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
            }
            EXPECT_EQ(fast, plain) << what << ", build " << build + 1;
        }
    }
};

constexpr const char* kSchema =
    "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, Comment TEXT, Width NUMERIC, "
    "Height NUMERIC, Depth NUMERIC);"
    "CREATE TABLE Options (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
    "CREATE TABLE Options_Hard (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);";
constexpr const char* kDeviceRow = "INSERT INTO Full_Table VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// Names whose answer keys all fall in one partition of the answer table, found by trying.
std::vector<std::string> crowdedNames(size_t count, char kind, const std::string& owner,
                                      bool sizesToo)
{
    std::vector<std::string> names;
    for (int i = 0; names.size() < count; ++i) {
        const std::string name = "N " + std::to_string(i);
        if (FirstRowTable::partitionOf(CatalogueAnswers::keyHash(kind, owner, name)) != 0)
            continue;
        if (sizesToo
            && FirstRowTable::partitionOf(CatalogueAnswers::keyHash('S', owner, name)) != 0)
            continue;
        names.push_back(name);
    }
    return names;
}

// A catalogue whose devices, sizes and options all fall in one partition of the answer table,
// far more than an even share: the list is built, as the plain reader builds it, and models the
// catalogue lacks but that fall in the same partition are looked up in vain.
TEST_F(CatalogueAnswersTest, EntriesCrowdedIntoOnePartitionAreListed)
{
    const std::vector<std::string> models = crowdedNames(320, 'D', "Crowded", true);
    const std::vector<std::string> options = crowdedNames(120, 'O', "Crowded", false);
    std::vector<std::vector<std::string>> devices;
    for (size_t i = 0; i < 300; ++i)
        devices.push_back({"Crowded", models[i], "Model " + std::to_string(i),
                           "#" + std::to_string(i), "2", "3"});
    std::vector<std::vector<std::string>> optionRows;
    for (size_t i = 0; i < options.size(); ++i)
        optionRows.push_back({"Crowded", models[i], "Option " + std::to_string(i), options[i]});
    writeCatalogue("Crowded", kSchema, kDeviceRow, devices);
    writeCatalogue("Crowded", "", "INSERT INTO Options VALUES (?1, ?2, ?3, ?4)", optionRows);
    // Listed models and, from 300 on, models of the same partition the catalogue lacks.
    for (size_t i = 0; i < 320; i += 8)
        device(L"C" + std::to_wstring(i),
               L"Crowded " + QString::fromStdString(models[i]).toStdWString(),
               {{L"OPTION 1", QString::fromStdString(options[i % options.size()]).toStdWString()}},
               10.0 * double(i));
    expectSameRowsWithinTime("crowded catalogue");
    const std::vector<std::string> rows =
        fullTexts(EquipmentListMethods::GetEquipmentListFromDrawing());
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0].find("|Crowded|N "), std::string::npos) << rows[0];
    EXPECT_NE(rows[0].find("|Model 0|"), std::string::npos) << rows[0];
}

// Models and option names whose look-up keys are just shorter than, as long as and longer than
// what a key made on the stack holds, and far longer: each finds its catalogue row.
TEST_F(CatalogueAnswersTest, NamesOfEveryLengthAreFound)
{
    std::vector<std::string> names;
    for (size_t length : {1, 140, 145, 146, 147, 148, 149, 400})
        names.push_back(std::string(length - 1, 'M') + std::to_string(length % 10));
    // Comments around the lengths whose sizes take one, two and three bytes where they are kept.
    const size_t commentLengths[] = {10, 127, 128, 300, 16383, 16384, 20000, 129};
    const auto comment = [&commentLengths](const std::string& start, size_t i) {
        std::string text = start + std::to_string(i);
        text.resize(std::max(text.size(), commentLengths[i]), 'c');
        return text;
    };
    std::vector<std::vector<std::string>> devices;
    std::vector<std::vector<std::string>> options;
    for (size_t i = 0; i < names.size(); ++i) {
        devices.push_back(
            {"Long", names[i], comment("Model ", i), "#" + std::to_string(i), "2", "3"});
        options.push_back({"Long", names[i], comment("Option ", i), "O" + names[i]});
    }
    // A maker whose name is longer than a size of one byte tells, with an option of its own.
    const std::string longMaker(200, 'K');
    devices.push_back({longMaker, names[1], "Model of the long maker", "#1", "2", "3"});
    options.push_back({longMaker, names[1], "Option of the long maker", "O" + names[1]});
    writeCatalogue("Long", kSchema, kDeviceRow, devices);
    writeCatalogue("Long", "", "INSERT INTO Options_Hard VALUES (?1, ?2, ?3, ?4)", options);
    for (size_t i = 0; i < names.size(); ++i)
        device(L"L" + std::to_wstring(i),
               L"Long " + QString::fromStdString(names[i]).toStdWString(),
               {{L"HARD OPTION 1", L"O" + QString::fromStdString(names[i]).toStdWString()}},
               10.0 * double(i));
    device(L"LK", QString::fromStdString(longMaker + " " + names[1]).toStdWString(),
           {{L"HARD OPTION 1", L"O" + QString::fromStdString(names[1]).toStdWString()}}, 100.0);
    expectSameRowsWithinTime("names of every length");
    int described = 0;
    for (const EquipmentItem& row : EquipmentListMethods::GetEquipmentListFromDrawing())
        described += row.Description.startsWith(QLatin1String("Model "))
                     || row.Description.startsWith(QLatin1String("Option "));
    EXPECT_EQ(described, static_cast<int>(2 * names.size() + 2));
}

// Generated catalogues of every size from none to thousands of rows: models in other letter
// cases, repeated in a file and across files, sizes of every storage class, options soft and
// hard; a drawing of their models and of models none holds. Both readers list the same rows.
TEST_F(CatalogueAnswersTest, GeneratedCataloguesReadAsThePlainReader)
{
    uint32_t state = 777;
    const auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    const std::string makers[] = {"Gen", "gen", "Zeta"};
    const std::string sizes[] = {"#12", "#12.5", "7,25", "\x01", "x", "#-0", "#1e300", ""};
    const auto modelName = [&](uint32_t range) {
        const uint32_t n = next(range);
        return std::string(next(4) == 0 ? "g " : "G ") + std::to_string(n);
    };
    int placed = 0;
    for (const size_t rows : {0, 1, 2, 3, 17, 120, 700, 3000}) {
        SCOPED_TRACE(std::to_string(rows) + " rows");
        const std::string files[] = {"Gen" + std::to_string(rows), "Zeta" + std::to_string(rows)};
        const uint32_t range = uint32_t(rows / 3 + 2);
        for (const std::string& file : files) {
            std::vector<std::vector<std::string>> devices;
            std::vector<std::vector<std::string>> soft;
            std::vector<std::vector<std::string>> hard;
            for (size_t i = 0; i < rows / 2; ++i) {
                const std::string maker = makers[next(3)];
                devices.push_back({maker, modelName(range), file + " #" + std::to_string(i),
                                   sizes[next(8)], sizes[next(8)], sizes[next(8)]});
                if (next(2))
                    soft.push_back({maker, modelName(range), "soft " + std::to_string(i),
                                    "O" + std::to_string(next(range))});
                if (next(3) == 0)
                    hard.push_back({maker, modelName(range), "hard " + std::to_string(i),
                                    "H" + std::to_string(next(range))});
            }
            writeCatalogue(file, kSchema, kDeviceRow, devices);
            writeCatalogue(file, "", "INSERT INTO Options VALUES (?1, ?2, ?3, ?4)", soft);
            writeCatalogue(file, "", "INSERT INTO Options_Hard VALUES (?1, ?2, ?3, ?4)", hard);
        }
        // The catalogues' makers under the files' names too, so sizes are found.
        for (int i = 0; i < 30; ++i, ++placed) {
            const std::string maker = next(3) == 0 ? makers[next(3)] : files[next(2)];
            const std::wstring model =
                QString::fromStdString(maker + " " + modelName(range)).toStdWString();
            Tags more{{L"OPTION 1", L"O" + std::to_wstring(next(range))}};
            if (next(2))
                more.push_back({L"HARD OPTION 1", L"H" + std::to_wstring(next(range))});
            device(L"G" + std::to_wstring(placed), model, more, 10.0 * placed);
        }
        expectSameRowsWithinTime(std::to_string(rows) + " rows");
        if (HasFailure())
            return;
        for (const std::string& file : files)
            QFile::remove(QString::fromStdString(SqliteMethods::GetDatabasePath(file)));
    }
}

// Catalogue tables that are views over tables with indexes holding every column the list reads:
// SQLite may answer a view's query from such an index, in the index's order. The list reads a
// view as the plain reader does, so both give the same first row of a model, option and size.
TEST_F(CatalogueAnswersTest, ViewsOverIndexedTablesReadAsThePlainReader)
{
    SqliteMethods::RunQuery(
        SqliteMethods::GetDatabasePath("Viewed"),
        "CREATE TABLE Devices (Model TEXT, Manufacturer TEXT, INs TEXT, Comment TEXT, "
        "Width NUMERIC, Height NUMERIC, Depth NUMERIC);"
        "CREATE TABLE Soft (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT, "
        "Note TEXT);"
        "CREATE TABLE Hard (Manufacturer TEXT, Model TEXT, Comment TEXT, OptName TEXT);"
        "INSERT INTO Devices VALUES ('V 1','Viewed','In','Zeta first',1,2,3),"
        "('v 1','Viewed','In','Alpha second',4,5,6),('V 1','Viewed','In','Beta third',7,8,9);"
        "INSERT INTO Soft VALUES ('Viewed','V 1','Zeta option','VO-1','x'),"
        "('Viewed','V 1','Alpha option','VO-1','x');"
        "INSERT INTO Hard VALUES ('Viewed','V 1','Zeta hard','VH-1'),"
        "('Viewed','V 1','Alpha hard','VH-1');"
        "CREATE INDEX DevicesRead ON Devices (Manufacturer, Model, Comment, Width, Height, Depth);"
        "CREATE INDEX SizesRead ON Devices (Model, Width, Height, Depth);"
        "CREATE INDEX SoftRead ON Soft (Manufacturer, OptName, Comment);"
        "CREATE INDEX HardRead ON Hard (Comment, Manufacturer, OptName);"
        // All columns of the table (Model first), a few of them, and only those the index holds.
        "CREATE VIEW Full_Table AS SELECT * FROM Devices;"
        "CREATE VIEW Options AS SELECT Manufacturer, Model, Comment, OptName FROM Soft;"
        "CREATE VIEW Options_Hard AS SELECT Comment, Manufacturer, OptName FROM Hard;");
    device(L"V1", L"Viewed V 1", {{L"HARD OPTION 1", L"VH-1"}, {L"OPTION 1", L"VO-1"}});
    device(L"V2", L"Viewed v 1");
    expectSameRowsWithinTime("views");
    const std::vector<std::string> rows = fullTexts(reference::GetEquipmentListFromDrawingPlain());
    ASSERT_EQ(rows.size(), 4u);
    // The view of every column reads in the table's order, sizes included.
    EXPECT_NE(rows[0].find("|Zeta first|1|not_found|not_found|not_found|1|2|3|"), std::string::npos)
        << rows[0];
    EXPECT_NE(rows[3].find("|Alpha second|1|not_found|not_found|not_found|1|2|3|"),
              std::string::npos)
        << rows[3];
}

} // namespace
