// The export's parameter and project attribute look-ups, made once per database for the whole
// list, against the plain look-ups of a statement per device on the same generated data.
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <vector>

#include "Classes/Excel/ExcelExport.h"
#include "export_support.h"
#include "workbookreader.h"
#include "zentatest.h"

namespace {

// The look-ups as a statement per device gives them: the reference the fast path must match.
void plainAttachParameters(QList<EquipmentItem>& items, const std::string& libraryPath,
                           const std::string& projectPath)
{
    for (EquipmentItem& item : items) {
        const std::string manufacturer = item.Manufacturer.toStdString();
        const std::string model = item.Model.toStdString();
        item.parameters = SqliteMethods::ReturnParameters(
            libraryPath, "SELECT * FROM Devices WHERE manufacturer = ?1 AND model = ?2",
            {manufacturer, model});
        item.projectAttributes = SqliteMethods::ReturnProjectAttributes(
            projectPath,
            "SELECT * FROM Devices WHERE manufacturer = ?1 AND model = ?2 AND sysname = ?3",
            {manufacturer, model, item.Sysname.toStdString()});
    }
}

std::string describe(const EquipmentItem& item)
{
    std::string text = item.Sysname.toStdString() + " [";
    for (const Parameter& p : item.parameters)
        text += p.manufacturer + "/" + p.model + "/" + p.parameter + "=" + p.value + "; ";
    text += "] [";
    for (const ProjectAttribute& a : item.projectAttributes)
        text += a.sysname + "/" + a.manufacturer + "/" + a.model + "/" + a.parameter + "=" + a.value
                + "; ";
    return text + "]";
}

void exec(const std::string& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// Each test's files in a folder of its own, and the library it makes gone afterwards, so the
// tests that follow in the same process start from nothing.
class Lookups : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        m_folder =
            tempDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir().mkpath(m_folder);
    }
    void TearDown() override
    {
        QFile::remove(QString::fromStdString(SqliteMethods::GetLibraryDatabasePath()));
        QDir(m_folder).removeRecursively();
        ZentaTest::TearDown();
    }
    void compareWithPlain(const char* schema);

    QString m_folder;
};

} // namespace

// The library made by schema (with repeated rows, a row of an id without a name, names in two
// rows and quotes), the project database beside it; the fast look-ups and the workbook written
// from them against a statement per device.
void Lookups::compareWithPlain(const char* schema)
{
    QDir().mkpath(SqliteMethods::GetDatabasesFolder());
    const std::string library = SqliteMethods::GetLibraryDatabasePath();
    QFile::remove(QString::fromStdString(library));
    exec(library, schema);
    exec(library,
         "INSERT INTO Parameters(parameter) VALUES ('Weight'), ('Colour'), ('It''s'), ('Weight');");
    QDir(m_folder).removeRecursively();
    QDir().mkpath(m_folder);
    const QString projectPath = m_folder + "/ZentaParameters.sqlite3";
    ProjectDatabase::CreateTables(projectPath);
    const std::string project = projectPath.toStdString();
    exec(project, "INSERT INTO Parameters(parameter) VALUES ('Floor'), ('Owner'), ('Floor');");

    QList<EquipmentItem> items;
    const QStringList makers{"Orbilon", "orbilon", "O'Brien", "007", "7", ""};
    const QStringList models{"X1", "x1", "1.50", "1.5", "", "Ü 東京"};
    int n = 0;
    for (const QString& maker : makers) {
        for (const QString& model : models) {
            for (int copy = 0; copy < 3; ++copy) {
                const QString sysname = QString("DEV%1").arg(n % 7);
                items.append(exporttest::device(sysname, maker, model));
                const std::string m = maker.toStdString();
                const std::string mo = model.toStdString();
                if (copy == 0 && n % 3 != 2) {
                    for (int p = 1; p <= 5; ++p)
                        exporttest::addValue(library, "", m, mo, std::to_string(p % 5 + 1),
                                             "v" + std::to_string(n) + "-" + std::to_string(p));
                }
                if (n % 2 == 0) {
                    for (const char* id : {"1", "2", "3", "9"})
                        exporttest::addValue(project, sysname.toStdString(), m, mo, id,
                                             "a" + std::to_string(n) + "-" + id);
                }
                ++n;
            }
        }
    }
    items.append(exporttest::device("LOOSE", "Nobody", "None"));

    QList<EquipmentItem> fast = items;
    QList<EquipmentItem> plain = items;
    ExcelExport::AttachParameters(fast, library, project);
    plainAttachParameters(plain, library, project);
    ASSERT_EQ(fast.size(), plain.size());
    size_t parameters = 0;
    size_t attributes = 0;
    for (qsizetype i = 0; i < fast.size(); ++i) {
        EXPECT_EQ(describe(fast[i]), describe(plain[i])) << "row " << i;
        parameters += fast[i].parameters.size();
        attributes += fast[i].projectAttributes.size();
    }
    // The data reaches every kind of row, the number-looking makers included.
    EXPECT_GT(parameters, 100u);
    EXPECT_GT(attributes, 100u);

    // The workbook written from the fast look-ups holds, cell for cell, what the plain ones give
    // by the sheet's rule: each name's column the first value of that name stored for the row's
    // own manufacturer and model (exactly, whatever the column's collation).
    const std::vector<std::string> libraryNames = ExcelExport::ParameterNames(library);
    const std::vector<std::string> projectNames = ExcelExport::ParameterNames(project);
    EXPECT_EQ(libraryNames, (std::vector<std::string>{"Weight", "Colour", "It's", "Weight"}));
    EXPECT_EQ(projectNames, (std::vector<std::string>{"Floor", "Owner", "Floor"}));
    ASSERT_TRUE(ExcelExport::WriteEquipmentWorkbook(m_folder + "/fast.xlsx", fast, libraryNames,
                                                    projectNames));
    const workbooks::ReadWorkbook book = workbooks::readWorkbook(m_folder + "/fast.xlsx");
    ASSERT_EQ(book.sheets.size(), 1u);
    const workbooks::ReadSheet& sheet = book.sheets[0];
    ASSERT_EQ(sheet.rows, static_cast<int>(plain.size()) + 1);
    ASSERT_EQ(sheet.columns, 10 + 4 + 3);
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(sheet.cell(0, 10 + c).value,
                  QString::fromStdString(c < 4 ? libraryNames[c] : projectNames[c - 4]));
    const auto firstValue = [](const auto& rows, const EquipmentItem& item,
                               const std::string& name) {
        for (const auto& row : rows)
            if (row.manufacturer == item.Manufacturer.toStdString()
                && row.model == item.Model.toStdString() && row.parameter == name)
                return QString::fromStdString(row.value);
        return QString();
    };
    size_t filled = 0;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const EquipmentItem& item = plain[i];
        std::vector<QString> expected{
            item.Type,        item.Number,   item.Sysname, item.Manufacturer, item.Model,
            item.Description, item.Quantity, item.Power,   item.Location,     item.IP};
        for (const std::string& name : libraryNames)
            expected.push_back(firstValue(item.parameters, item, name));
        for (const std::string& name : projectNames)
            expected.push_back(firstValue(item.projectAttributes, item, name));
        const int row = static_cast<int>(i) + 1;
        for (int c = 0; c < sheet.columns; ++c) {
            EXPECT_EQ(sheet.cell(row, c).value, expected[static_cast<size_t>(c)])
                << "row " << row << " column " << c;
            filled += c >= 10 && !expected[static_cast<size_t>(c)].isEmpty();
        }
    }
    EXPECT_GT(filled, 100u);
}

TEST_F(Lookups, OncePerDatabaseGivesWhatAStatementPerDeviceGives)
{
    const struct
    {
        const char* name;
        const char* schema;
    } cases[] = {
        // As the original program declares them: "007" is stored as the number 7 and matches
        // "7" and "007".
        {"STRING columns",
         "CREATE TABLE Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, parameter VARCHAR(200));"
         "CREATE TABLE Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname STRING, "
         "manufacturer STRING, model STRING, value STRING, parameter INTEGER);"},
        // Text compared without regard to case: "x1" matches "X1".
        {"TEXT columns compared without case",
         "CREATE TABLE Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, parameter VARCHAR(200));"
         "CREATE TABLE Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname TEXT, "
         "manufacturer TEXT COLLATE NOCASE, model TEXT COLLATE NOCASE, value TEXT, parameter "
         "INTEGER);"},
        // An index the statement per device would use, ordering the rows by value.
        {"an index",
         "CREATE TABLE Parameters (id INTEGER PRIMARY KEY AUTOINCREMENT, parameter VARCHAR(200));"
         "CREATE TABLE Devices (id INTEGER PRIMARY KEY AUTOINCREMENT, sysname STRING, "
         "manufacturer STRING, model STRING, value STRING, parameter INTEGER);"
         "CREATE INDEX ByValue ON Devices(manufacturer, model, value DESC);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        compareWithPlain(c.schema);
    }
}

TEST_F(Lookups, MissingDatabasesGiveNothingAndAreNotCreated)
{
    QList<EquipmentItem> items{exporttest::device("CAM1", "Orbilon", "X1")};
    const std::string project = (m_folder + "/ZentaParameters.sqlite3").toStdString();
    ExcelExport::AttachParameters(items, SqliteMethods::GetLibraryDatabasePath(), project);
    EXPECT_TRUE(items[0].parameters.empty());
    EXPECT_TRUE(items[0].projectAttributes.empty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(project)));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SqliteMethods::GetLibraryDatabasePath())));
}

TEST_F(Lookups, TheProjectDatabaseHasAnIndexForTheDeviceLookUps)
{
    const QString path = m_folder + "/ZentaParameters.sqlite3";
    ProjectDatabase::CreateTables(path);
    ProjectDatabase::CreateTables(path); // again, as every opening of the window does
    EXPECT_EQ(SqliteMethods::ReturnList(path.toStdString(),
                                        "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                        "tbl_name = 'Devices'",
                                        "name"),
              std::vector<std::string>{"DevicesByDevice"});
    const std::vector<std::string> plan = SqliteMethods::ReturnList(
        path.toStdString(),
        "EXPLAIN QUERY PLAN SELECT * FROM Devices WHERE manufacturer = 'a' AND model = 'b' AND "
        "sysname = 'c'",
        "detail");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_NE(plan[0].find("USING INDEX DevicesByDevice"), std::string::npos) << plan[0];
}
