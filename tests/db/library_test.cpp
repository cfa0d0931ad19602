// Library and project databases: parameters, project attributes, kits, the assignment tables
// and their checks.
#include <set>

#include "GUI/CatalogueNotices.h"
#include "db_support.h"

using namespace dbtest;

namespace {

// Tests of the library and project database readers, writers and table checks. SetUp builds the
// sample catalogue and library in a fresh temporary home, and each test works on the library, on a
// project file beside a drawing, or on new files in the catalogue folder. Two helpers insert
// Devices rows as bound values and find or add a Parameters id, so cases can store quotes or
// pieces of SQL and check they come back exactly as stored. Several tests compare snapshots of the
// home tree taken before and after a call, to show that readers, and checks that find wrong
// columns, write nothing. Captured console output holds the exact messages, each naming the file
// it concerns.
class DbLibrary : public SqliteMethodsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first: it points HOME at the new temporary folder, so
        // buildSample writes the sample there and not into the user's home.
        SqliteMethodsTest::SetUp();
        buildSample();
    }

    // A project database beside a drawing, with its two tables.
    std::string makeProject()
    {
        // The Drawings folder does not exist yet and is made first; opening a file in a missing
        // folder fails with "unable to open database file", as ChecksOnFilesThatCannotServe shows.
        const QString drawings = home + "/Drawings";
        QDir().mkpath(drawings);
        const std::string path = (drawings + "/ZentaParameters.sqlite3").toStdString();
        // Parameters is created before Devices, whose parameter column holds Parameters ids.
        // RunQuery's results are not checked here; a failure would show up in the asserts of the
        // calling test.
        SqliteMethods::RunQuery(path, SqliteMethods::CreateParametersTableSql);
        SqliteMethods::RunQuery(path, SqliteMethods::CreateDevicesTableSql);
        return path;
    }

    // Values go in as bound parameters ?1 to ?5, so quotes, semicolons and comment marks are
    // stored as text. An ASSERT_TRUE inside a void helper ends only the helper, not the calling
    // test.
    static void insertDevice(const std::string& path, const std::string& sysname,
                             const std::string& manufacturer, const std::string& model,
                             const std::string& value, const std::string& parameter)
    {
        ASSERT_TRUE(SqliteMethods::RunQuery(
            path,
            "INSERT INTO Devices(sysname, manufacturer, model, value, parameter) VALUES "
            "(?1, ?2, ?3, ?4, ?5)",
            {sysname, manufacturer, model, value, parameter}));
    }

    static std::string parameterId(const std::string& path, const std::string& name)
    {
        // The insert only runs when no row holds that name yet, so asking twice for one name gives
        // the same id and not a second row.
        SqliteMethods::RunQuery(path,
                                "INSERT INTO Parameters(parameter) SELECT ?1 WHERE NOT EXISTS "
                                "(SELECT 1 FROM Parameters WHERE parameter = ?1)",
                                {name});
        // The id comes back as text, which insertDevice then stores in the parameter column.
        return SqliteMethods::ReturnValue(path, "SELECT id FROM Parameters WHERE parameter = ?1",
                                          {name});
    }
};

// Both selects take their values as placeholders, so the SQL fragments in later cases reach SQLite
// only as values; the second narrows the match to one placed device by sysname.
const char* const kSelectParameters =
    "SELECT * FROM Devices WHERE manufacturer = ?1 AND model = ?2";
const char* const kSelectProjectAttributes =
    "SELECT * FROM Devices WHERE manufacturer = ?1 AND model = ?2 AND sysname = ?3";

// ---------------------------------------------------------------------------------------------
// Parameters of catalogue devices

TEST_F(DbLibrary, ParametersOfSampleDevices)
{
    // expected lists value and parameter name in the order ReturnParameters returns the rows.
    struct Case
    {
        std::string manufacturer, model;
        std::vector<std::pair<std::string, std::string>> expected; // value, name
    };
    const Case cases[] = {
        {"Altrivox",
         "AX-D55",
         {{"18.5 kg", "Weight"}, {"3 years", "Warranty"}, {"007", "Article Number"}}},
        {"Orbilon", "19' Rack Shelf", {{"2 kg", "Weight"}, {"Black", "Colour"}}},
        {"Søndervik", "SV-NET24P", {{"Grey", "Colour"}, {"5 years", "Warranty"}}},
        {"Altrivox", "AX-CAM20", {}},
        {"altrivox", "AX-D55", {}}, // exact comparison
        {"x' OR '1'='1", "x' OR '1'='1", {}},
    };
    // The case of the quoted OR fragment expects no rows, because the text is compared as one
    // whole value and never joined into the statement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manufacturer + " " + c.model);
        const auto parameters = SqliteMethods::ReturnParameters(library(), kSelectParameters,
                                                                {c.manufacturer, c.model});
        // ASSERT stops the case on a size mismatch, so the index loop never reads past expected.
        ASSERT_EQ(parameters.size(), c.expected.size());
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            // Each row echoes the manufacturer and model asked for, so rows of other devices
            // cannot slip in unnoticed.
            EXPECT_EQ(parameters[i].manufacturer, c.manufacturer);
            EXPECT_EQ(parameters[i].model, c.model);
            EXPECT_EQ(parameters[i].value, c.expected[i].first);
            EXPECT_EQ(parameters[i].parameter, c.expected[i].second);
        }
    }
}

TEST_F(DbLibrary, ParametersWithQuotesAndUnknownIds)
{
    const std::string lib = library();
    const std::string weight = parameterId(lib, "Weight");
    // The manufacturer holds a single quote and the model holds double quotes, a semicolon and a
    // comment mark; all three rows are for this one device.
    insertDevice(lib, "", "O'Brien", "Box \"1\"; --", "3 kg", weight);
    // "99" is an id with no Parameters row, and the next row has no id at all. The reader still
    // returns both rows with an empty name instead of dropping them, and keeps insert order.
    insertDevice(lib, "", "O'Brien", "Box \"1\"; --", "orphan", "99");
    insertDevice(lib, "", "O'Brien", "Box \"1\"; --", "no id", "");
    const auto parameters =
        SqliteMethods::ReturnParameters(lib, kSelectParameters, {"O'Brien", "Box \"1\"; --"});
    ASSERT_EQ(parameters.size(), 3u);
    EXPECT_EQ(parameters[0].value, "3 kg");
    EXPECT_EQ(parameters[0].parameter, "Weight");
    EXPECT_EQ(parameters[1].value, "orphan");
    EXPECT_EQ(parameters[1].parameter, ""); // no Parameters row with that id
    EXPECT_EQ(parameters[2].parameter, "");
}

TEST_F(DbLibrary, AllParametersOfADevice)
{
    // The result has three views: names lists every Parameters name (here four), ids maps a name
    // to its id, and values maps an id to this device's value. Colour is id 3 and AX-D55 has no
    // value for it, so values holds three entries.
    const AllParametersResult result =
        SqliteMethods::GetAllParameters(QString::fromStdString(library()), "Altrivox", "AX-D55");
    EXPECT_EQ(result.names, (QList<QString>{"Weight", "Warranty", "Colour", "Article Number"}));
    EXPECT_EQ(result.ids.value("Weight"), "1");
    EXPECT_EQ(result.ids.value("Article Number"), "4");
    EXPECT_EQ(result.values.size(), 3);
    EXPECT_EQ(result.values.value("1"), "18.5 kg");
    EXPECT_EQ(result.values.value("2"), "3 years");
    EXPECT_EQ(result.values.value("4"), "007");
    // A caller's row: name -> id -> value.
    EXPECT_EQ(result.values.value(result.ids.value("Colour")), "");

    const AllParametersResult shelf = SqliteMethods::GetAllParameters(
        QString::fromStdString(library()), "Orbilon", "19' Rack Shelf");
    EXPECT_EQ(shelf.values.value("3"), "Black");
    // The manufacturer is compared exactly, so the UTF-8 name has to reach the query unchanged
    // through QString::fromUtf8.
    const AllParametersResult nordic = SqliteMethods::GetAllParameters(
        QString::fromStdString(library()), QString::fromUtf8("Søndervik"), "SV-NET24P");
    EXPECT_EQ(nordic.values.value("3"), "Grey");
}

TEST_F(DbLibrary, AllParametersEdgeCases)
{
    // The exec below adds a second Weight with id 10, a row whose manufacturer and model are both
    // empty, and a second AX-D55 value for id 1.
    const std::string lib = library();
    // A name stored twice keeps its later id; a later value of one id replaces the earlier.
    exec(lib, "INSERT INTO Parameters (id, parameter) VALUES (10, 'Weight');"
              "INSERT INTO Devices (sysname, manufacturer, model, value, parameter) VALUES "
              "('', '', '', 'blank device', 2), ('', 'Altrivox', 'AX-D55', '19 kg', 1);");
    const QString path = QString::fromStdString(lib);

    const AllParametersResult result = SqliteMethods::GetAllParameters(path, "Altrivox", "AX-D55");
    // names keeps both Weight entries because it is a list, but ids is a map, so the later Weight
    // overwrites the earlier: Weight -> "10". The later row for id 1 replaces 18.5 kg, giving "19
    // kg".
    EXPECT_EQ(result.names,
              (QList<QString>{"Weight", "Warranty", "Colour", "Article Number", "Weight"}));
    EXPECT_EQ(result.ids.value("Weight"), "10");
    EXPECT_EQ(result.values.value("1"), "19 kg");

    // Empty manufacturer and model: every name, and values of rows with both empty only.
    const AllParametersResult names = SqliteMethods::GetAllParameters(path, "", "");
    // With empty manufacturer and model, names still lists all five rows, while values holds only
    // id 2 from the blank device row; empty strings match only empty columns and do not act as
    // "any".
    EXPECT_EQ(names.names.size(), 5);
    EXPECT_EQ(names.values.size(), 1);
    EXPECT_EQ(names.values.value("2"), "blank device");

    // A library without the Devices table still lists the names.
    exec(lib, "DROP TABLE Devices;");
    // Once Devices is dropped, the names are still read, so the names query and the values query
    // fail independently of each other.
    const AllParametersResult noDevices =
        SqliteMethods::GetAllParameters(path, "Altrivox", "AX-D55");
    EXPECT_TRUE(noDevices.values.isEmpty());
    EXPECT_EQ(noDevices.names.size(), 5);
}

// ---------------------------------------------------------------------------------------------
// Project attributes

TEST_F(DbLibrary, ProjectDatabaseKeepsValuesExactly)
{
    // Project values must come back exactly as written; each case below would change if it were
    // read as a number, for example "007" would become 7.
    const std::string project = makeProject();
    const std::string number = parameterId(project, "Asset Number");
    const std::string note = parameterId(project, "Note");
    struct Case
    {
        std::string sysname, value;
    };
    // The sysnames "01", "1" and "001" are equal as numbers but stay three separate devices,
    // because sysname is compared as text.
    const Case cases[] = {
        {"01", "007"}, {"1", "1.10"}, {"001", "1e3"}, {"CAM1", "0x10"}, {"CAM2", " 42 "}};
    for (const Case& c : cases)
        insertDevice(project, c.sysname, "Altrivox", "AX-CAM20", c.value, number);
    // The text is stored as a Note for CAM1. The final COUNT of 6 (five cases plus this row) shows
    // that its DELETE never ran.
    const std::string evil = "x'); DELETE FROM Devices; --";
    insertDevice(project, "CAM1", "Altrivox", "AX-CAM20", evil, note);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.sysname);
        const AllParametersResult result =
            SqliteMethods::GetAllProjectAttributes(QString::fromStdString(project), "Altrivox",
                                                   "AX-CAM20", QString::fromStdString(c.sysname));
        EXPECT_EQ(result.values.value(QString::fromStdString(number)),
                  QString::fromStdString(c.value));
        const auto attributes = SqliteMethods::ReturnProjectAttributes(
            project, kSelectProjectAttributes, {"Altrivox", "AX-CAM20", c.sysname});
        // CAM1 also has the Note row, so only at least one row is required; [0] is the Asset
        // Number row because it was inserted first.
        ASSERT_GE(attributes.size(), 1u);
        EXPECT_EQ(attributes[0].sysname, c.sysname);
        EXPECT_EQ(attributes[0].value, c.value);
        EXPECT_EQ(attributes[0].parameter, "Asset Number");
    }
    const auto cam1 = SqliteMethods::ReturnProjectAttributes(project, kSelectProjectAttributes,
                                                             {"Altrivox", "AX-CAM20", "CAM1"});
    // CAM1's two rows come back in insert order, with the Note second.
    ASSERT_EQ(cam1.size(), 2u);
    EXPECT_EQ(cam1[1].value, evil);
    EXPECT_EQ(cam1[1].parameter, "Note");
    EXPECT_EQ(SqliteMethods::ReturnValue(project, "SELECT COUNT(*) FROM Devices"), "6");
}

TEST_F(DbLibrary, ProjectDevicesTableDeclaresText)
{
    const std::string project = makeProject();
    std::map<std::string, std::string> types;
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(project.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA table_info(Devices)", -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        types[reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))] =
            reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(types, (std::map<std::string, std::string>{{"id", "INTEGER"},
                                                         {"sysname", "TEXT"},
                                                         {"manufacturer", "TEXT"},
                                                         {"model", "TEXT"},
                                                         {"value", "TEXT"},
                                                         {"parameter", "INTEGER"}}));
}

TEST_F(DbLibrary, OlderProjectDatabasesStillRead)
{
    // Made with STRING columns, which keep numbers in their own form.
    const QString drawings = home + "/Old";
    // STRING is not a type name SQLite knows, so by SQLite's affinity rules those columns get
    // NUMERIC affinity, and "007" is stored as the number 7. The reader still works and returns
    // "7".
    QDir().mkpath(drawings);
    const std::string project = (drawings + "/ZentaParameters.sqlite3").toStdString();
    SqliteMethods::RunQuery(project, SqliteMethods::CreateParametersTableSql);
    SqliteMethods::RunQuery(project,
                            "CREATE TABLE IF NOT EXISTS Devices (id INTEGER PRIMARY KEY "
                            "AUTOINCREMENT, sysname STRING, manufacturer STRING, model STRING, "
                            "value STRING, parameter INTEGER, FOREIGN KEY(parameter) REFERENCES "
                            "Parameters(id));");
    const std::string id = parameterId(project, "Asset Number");
    insertDevice(project, "01", "Altrivox", "AX-CAM20", "007", id);
    const AllParametersResult result = SqliteMethods::GetAllProjectAttributes(
        QString::fromStdString(project), "Altrivox", "AX-CAM20", "01");
    EXPECT_EQ(result.values.value(QString::fromStdString(id)), "7");
    EXPECT_EQ(result.names, QList<QString>{"Asset Number"});
}

// ---------------------------------------------------------------------------------------------
// Kits

TEST_F(DbLibrary, KitsOfTheSample)
{
    // The sample library holds two kits. toString joins title and version with " - ", so kit 1
    // reads "Meeting Room - 2".
    const auto kits = SqliteMethods::ReturnKits(library(), "SELECT * FROM Kits");
    ASSERT_EQ(kits.size(), 2u);
    EXPECT_EQ(kits[0].id, "1");
    EXPECT_EQ(kits[0].toString(), "Meeting Room - 2");
    EXPECT_EQ(kits[1].toString(), "Stage Audio - 1");

    // Kit 1 has three device rows in table order. In the sample rows state is empty and placed is
    // 0, and every row gets an id of its own.
    const auto devices = SqliteMethods::ReturnKitDevices(
        library(), "SELECT * FROM KitsDevices WHERE kit_id=?1", {"1"});
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].kit_id, "1");
    EXPECT_EQ(devices[0].manufacturer, "Altrivox");
    EXPECT_EQ(devices[0].model, "AX-D55");
    EXPECT_EQ(devices[0].quantity, "2");
    EXPECT_EQ(devices[0].state, "");
    EXPECT_EQ(devices[0].placed, 0);
    EXPECT_EQ(devices[2].model, "19' Rack Shelf");
    EXPECT_FALSE(devices[2].id.empty());

    const auto items = SqliteMethods::ReturnKitAdditional(
        library(), "SELECT * FROM KitsAdditional WHERE kit_id=?1", {"2"});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].description, "XLR cable 10 m");
    EXPECT_EQ(items[0].quantity, "8");
    EXPECT_EQ(items[0].kit_id, "2");
    EXPECT_EQ(items[0].state, "");

    // None of these ids matches a kit: "3" has no kit, "" is empty, and the other two are SQL
    // fragments bound as plain values. The Kits count checked afterwards shows that the DROP text
    // never ran.
    for (const char* id : {"3", "", "1' OR '1'='1", "1; DROP TABLE Kits"}) {
        EXPECT_TRUE(SqliteMethods::ReturnKitDevices(
                        library(), "SELECT * FROM KitsDevices WHERE kit_id=?1", {id})
                        .empty())
            << id;
        EXPECT_TRUE(SqliteMethods::ReturnKitAdditional(
                        library(), "SELECT * FROM KitsAdditional WHERE kit_id=?1", {id})
                        .empty())
            << id;
    }
    EXPECT_EQ(SqliteMethods::ReturnKits(library(), "SELECT * FROM Kits").size(), 2u);
}

TEST_F(DbLibrary, KitTablesCreatedThroughRunQuery)
{
    // The first RunQuery creates the file. Tables are created one statement per call.
    const std::string fresh = (folder() + "/Fresh.sqlite3").toStdString();
    for (const char* sql :
         {SqliteMethods::CreateKitsTableSql, SqliteMethods::CreateKitsDevicesTableSql,
          SqliteMethods::CreateKitsAdditionalTableSql})
        SqliteMethods::RunQuery(fresh, sql);
    EXPECT_TRUE(SqliteMethods::ReturnKits(fresh, "SELECT * FROM Kits").empty());
    // The version is empty, which toString later shows as "Kit 'A' - " with the separator kept.
    // The quantity "two" is stored and read back as text.
    ASSERT_TRUE(SqliteMethods::RunQuery(
        fresh, "INSERT INTO Kits (kit_title, kit_version) VALUES (?1, ?2)", {"Kit 'A'", ""}));
    ASSERT_TRUE(SqliteMethods::RunQuery(
        fresh,
        "INSERT INTO KitsDevices (kit_id, manufacturer, model, quantity) VALUES (?1,?2,?3,?4)",
        {"1", "Orbilon", "19' Rack Shelf", "two"}));
    // exec writes real NULLs into description and quantity; ReturnKitAdditional turns them into
    // empty strings.
    exec(fresh,
         "INSERT INTO KitsAdditional (kit_id, description, quantity) VALUES ('1', NULL, NULL);");
    const auto kits = SqliteMethods::ReturnKits(fresh, "SELECT * FROM Kits");
    ASSERT_EQ(kits.size(), 1u);
    EXPECT_EQ(kits[0].toString(), "Kit 'A' - ");
    const auto devices =
        SqliteMethods::ReturnKitDevices(fresh, "SELECT * FROM KitsDevices WHERE kit_id=?1", {"1"});
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].quantity, "two");
    const auto items = SqliteMethods::ReturnKitAdditional(
        fresh, "SELECT * FROM KitsAdditional WHERE kit_id=?1", {"1"});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].description, "");
    EXPECT_EQ(items[0].quantity, "");
}

// A statement with bound values tells every failure, one that fails only when it runs too; the
// file then holds what it held.
TEST_F(DbLibrary, RunQueryWithValuesIsFalseOnAnyFailure)
{
    const std::string fresh = (folder() + "/Unique.sqlite3").toStdString();
    exec(fresh, "CREATE TABLE Names (name TEXT UNIQUE NOT NULL);");
    // done is what RunQuery must return. The cases run in order on one file, so the second one
    // fails only because the first has already stored "A".
    const struct
    {
        const char* name;
        const char* sql;
        bool done;
    } cases[] = {
        {"a new row", "INSERT INTO Names VALUES (?1)", true},
        {"the same row again, against the UNIQUE column", "INSERT INTO Names VALUES (?1)", false},
        {"two statements", "INSERT INTO Names VALUES (?1); DELETE FROM Names;", false},
        {"a statement SQLite cannot read", "INSERT INTO Nowhere VALUES (?1)", false},
    };
    // The final list holds exactly one "A". That shows the failed duplicate added nothing and the
    // DELETE of the two-statement case never ran.
    for (const auto& c : cases)
        EXPECT_EQ(SqliteMethods::RunQuery(fresh, c.sql, {"A"}), c.done) << c.name;
    EXPECT_EQ(SqliteMethods::ReturnList(fresh, "SELECT name FROM Names", "name"),
              std::vector<std::string>{"A"});
}

// ---------------------------------------------------------------------------------------------
// Assignment tables: the two checks

TEST_F(DbLibrary, ChecksCreateMissingTablesOnce)
{
    // A new file in the catalogue folder. Each case pairs a check with the table it must create.
    const std::string lib = (folder() + "/New.sqlite3").toStdString();
    struct Case
    {
        void (*check)(const std::string&);
        const char* table;
    };
    for (const Case& c :
         {Case{&SqliteMethods::CheckIfTableExistsDeviceAssignments, "Assignments"},
          Case{&SqliteMethods::CheckIfTableExistsAssignments, "EquipmentAssignments"}}) {
        SCOPED_TRACE(c.table);
        // The first call creates the table and reports it; the second finds it. Both calls then
        // report the column check, and print nothing to standard error.
        Console console = capture([&] { c.check(lib); });
        EXPECT_EQ(console.out, std::string("Table '") + c.table
                                   + "' has been created.\nAll required columns are present.\n");
        EXPECT_EQ(console.err, "");
        console = capture([&] { c.check(lib); });
        EXPECT_EQ(console.out, std::string("Table '") + c.table
                                   + "' already exists.\nAll required columns are present.\n");
    }
    // The stored CREATE text shows the exact columns and types each check makes.
    EXPECT_EQ(
        SqliteMethods::ReturnValue(lib, "SELECT sql FROM sqlite_master WHERE name='Assignments'"),
        "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT,Description TEXT)");
    EXPECT_EQ(SqliteMethods::ReturnValue(
                  lib, "SELECT sql FROM sqlite_master WHERE name='EquipmentAssignments'"),
              "CREATE TABLE EquipmentAssignments (Family TEXT,Description TEXT,Quantity TEXT)");
    EXPECT_TRUE(SqliteMethods::LoadDeviceAssignments(lib, "").empty());
    EXPECT_TRUE(SqliteMethods::LoadAssignments(lib, "").empty());
}

TEST_F(DbLibrary, ChecksCreateAMissingLibraryFile)
{
    // The check creates the missing library file again, and the load that follows finds its new
    // table empty.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(library())));
    capture([&] { SqliteMethods::CheckIfTableExistsAssignments(library()); });
    EXPECT_TRUE(QFile::exists(QString::fromStdString(library())));
    EXPECT_TRUE(SqliteMethods::LoadAssignments(library(), "").empty());
}

TEST_F(DbLibrary, ChecksReportWrongColumnsAndChangeNothing)
{
    // allPresent is the column verdict the check must print. Family's type is not examined, and
    // EquipmentAssignments passes even with no Family column.
    struct Case
    {
        const char* what;
        void (*check)(const std::string&);
        std::string create;
        bool allPresent;
    };
    const Case cases[] = {
        {"Model VARCHAR", &SqliteMethods::CheckIfTableExistsDeviceAssignments,
         "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model VARCHAR,Description TEXT)",
         false},
        {"Description missing", &SqliteMethods::CheckIfTableExistsDeviceAssignments,
         "CREATE TABLE Assignments (Family TEXT,Manufacturer TEXT,Model TEXT)", false},
        {"Manufacturer STRING", &SqliteMethods::CheckIfTableExistsDeviceAssignments,
         "CREATE TABLE Assignments (Family TEXT,Manufacturer STRING,Model TEXT,Description TEXT)",
         false},
        {"Family is not examined", &SqliteMethods::CheckIfTableExistsDeviceAssignments,
         "CREATE TABLE Assignments (Family INTEGER,Manufacturer TEXT,Model TEXT,Description TEXT)",
         true},
        {"Quantity INTEGER", &SqliteMethods::CheckIfTableExistsAssignments,
         "CREATE TABLE EquipmentAssignments (Family TEXT,Description TEXT,Quantity INTEGER)",
         false},
        {"no Family at all", &SqliteMethods::CheckIfTableExistsAssignments,
         "CREATE TABLE EquipmentAssignments (Description TEXT,Quantity TEXT)", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case uses the same path, so it is removed first and each case starts from its own
        // CREATE. The remove's result is ignored because in the first case no file exists yet.
        const std::string lib = (folder() + "/Check.sqlite3").toStdString();
        QFile::remove(QString::fromStdString(lib));
        exec(lib, c.create);
        // The snapshot is taken after the table is made and before the check runs. Matching
        // listings show the check neither adds nor alters columns, even when it reports them
        // wrong.
        const auto before = snapshot(home);
        Console console = capture([&] { c.check(lib); });
        EXPECT_NE(console.out.find("' already exists.\n"), std::string::npos);
        EXPECT_NE(console.out.find(
                      c.allPresent ? "All required columns are present.\n"
                                   : "Some required columns are missing or have wrong types.\n"),
                  std::string::npos)
            << console.out;
        EXPECT_EQ(listing(snapshot(home)), listing(before));
    }
}

TEST_F(DbLibrary, ChecksOnFilesThatCannotServe)
{
    // A folder that does not exist.
    const std::string nowhere = (home + "/missing/Parameters.sqlite3").toStdString();
    // In a folder that does not exist, opening fails with SQLite's message naming the path,
    // nothing goes to standard output, and the folder is not made.
    Console console = capture([&] { SqliteMethods::CheckIfTableExistsDeviceAssignments(nowhere); });
    EXPECT_EQ(console.err,
              "Error opening database in " + nowhere + ": unable to open database file\n");
    EXPECT_EQ(console.out, "");
    EXPECT_FALSE(QDir(home + "/missing").exists());

    // A file that is no database: creation fails, the column check still reports.
    writeFile(QString::fromStdString(library()), QByteArray(400, 'z'));
    // The library is overwritten with 400 'z' bytes, which SQLite cannot read as a database.
    // Creating the table fails, the column check still prints that columns are missing, and the
    // file stays as it was.
    const auto before = snapshot(home);
    console = capture([&] { SqliteMethods::CheckIfTableExistsAssignments(library()); });
    EXPECT_EQ(console.err, "Failed to create table EquipmentAssignments in " + library()
                               + ": file is not a database\n");
    EXPECT_EQ(console.out, "Some required columns are missing or have wrong types.\n");
    EXPECT_EQ(listing(snapshot(home)), listing(before));
}

// ---------------------------------------------------------------------------------------------
// Assignment loaders

TEST_F(DbLibrary, DeviceAssignmentsFiltered)
{
    struct Case
    {
        std::string filter;
        std::vector<std::string> descriptions;
    };
    // The filter is matched against the row's text ignoring ASCII case: "MOUNTING" finds the
    // Family Mounting and "19'" finds the model. "_" and "%" act as wildcards, as in SQL LIKE, so
    // "_" matches every row and "ax-d%" matches only the AX-D55 row.
    const Case cases[] = {
        {"", {"Wall bracket", "HDMI cable set", "Cage nuts M6", "Layer 3 licence"}},
        {"hdmi", {"HDMI cable set"}},
        {"MOUNTING", {"Wall bracket", "Cage nuts M6"}},
        {"19'", {"Cage nuts M6"}},
        {"søndervik", {"Layer 3 licence"}},
        {"SØNDERVIK", {}}, // only ASCII letters ignore case
        {"_", {"Wall bracket", "HDMI cable set", "Cage nuts M6", "Layer 3 licence"}},
        {"ax-d%", {"Wall bracket"}},
        {"'; DROP TABLE Assignments; --", {}},
        {"\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // The check runs before each load. On the sample library the table already exists, so it
        // changes nothing, and its messages are captured so they stay out of the test output.
        capture([&] { SqliteMethods::CheckIfTableExistsDeviceAssignments(library()); });
        const auto rows = SqliteMethods::LoadDeviceAssignments(library(), c.filter);
        std::vector<std::string> descriptions;
        for (const DeviceAssignment& row : rows)
            descriptions.push_back(row.Description);
        EXPECT_EQ(descriptions, c.descriptions);
    }
    // Rows come back in table order with all four columns filled.
    const auto all = SqliteMethods::LoadDeviceAssignments(library(), "");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].Family, "Mounting");
    EXPECT_EQ(all[0].Manufacturer, "Altrivox");
    EXPECT_EQ(all[0].Model, "AX-D55");
    EXPECT_EQ(all[2].Model, "19' Rack Shelf");
    EXPECT_EQ(all[3].Manufacturer, "Søndervik");
}

TEST_F(DbLibrary, EquipmentAssignmentsFiltered)
{
    struct Case
    {
        std::string filter;
        std::vector<std::string> descriptions;
    };
    // "%m" finds every row holding an "m" in Description or Family, so "Cable tray" matches
    // through its family Mounting. "4" matches nothing because Quantity is not searched.
    const Case cases[] = {
        {"", {"HDMI cable 3 m", "XLR cable 10 m", "Cable tray", "Cable labels (set)"}},
        {"cabling", {"HDMI cable 3 m", "XLR cable 10 m"}},
        {"(set)", {"Cable labels (set)"}},
        {"%m", {"HDMI cable 3 m", "XLR cable 10 m", "Cable tray"}}, // family Mounting
        {"4", {}},                                                  // Quantity is not searched
        {"x' OR 1=1 --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        const auto rows = SqliteMethods::LoadAssignments(library(), c.filter);
        std::vector<std::string> descriptions;
        for (const Assignment& row : rows) {
            descriptions.push_back(row.Description.toStdString());
            // LoadAssignments leaves Id empty on every row.
            EXPECT_TRUE(row.Id.isEmpty());
        }
        EXPECT_EQ(descriptions, c.descriptions);
    }
    const auto all = SqliteMethods::LoadAssignments(library(), "");
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].Family, "Cabling");
    EXPECT_EQ(all[0].Quantity, "4");
}

TEST_F(DbLibrary, AssignmentLoadersWithNullsAndFailures)
{
    // A fifth row is added to each table with NULL columns, and the loaders read those NULLs as
    // empty strings.
    exec(library(), "INSERT INTO Assignments VALUES (NULL, 'N', NULL, NULL);"
                    "INSERT INTO EquipmentAssignments VALUES ('F', NULL, NULL);");
    const auto devices = SqliteMethods::LoadDeviceAssignments(library(), "");
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[4].Family, "");
    EXPECT_EQ(devices[4].Manufacturer, "N");
    EXPECT_EQ(devices[4].Description, "");
    const auto items = SqliteMethods::LoadAssignments(library(), "");
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4].Description, "");

    // Missing tables.
    exec(library(), "DROP TABLE Assignments; DROP TABLE EquipmentAssignments;");
    // After both tables are dropped, each loader prints one "Query error" line naming the file and
    // SQLite's reason, and returns nothing.
    Console console = capture([&] {
        EXPECT_TRUE(SqliteMethods::LoadDeviceAssignments(library(), "x").empty());
        EXPECT_TRUE(SqliteMethods::LoadAssignments(library(), "").empty());
    });
    EXPECT_EQ(console.err, "Query error in " + library()
                               + ": no such table: Assignments\n"
                                 "Query error in "
                               + library() + ": no such table: EquipmentAssignments\n");

    // Missing file: reported, not created.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(library())));
    // With the library removed, each loader prints that it cannot open the file. The file is not
    // created again.
    console = capture([&] {
        EXPECT_TRUE(SqliteMethods::LoadDeviceAssignments(library(), "").empty());
        EXPECT_TRUE(SqliteMethods::LoadAssignments(library(), "x").empty());
    });
    EXPECT_EQ(console.err, "Error opening DB in " + library()
                               + ": unable to open database file\n"
                                 "Error opening DB in "
                               + library() + ": unable to open database file\n");
    EXPECT_FALSE(QFile::exists(QString::fromStdString(library())));
}

// ---------------------------------------------------------------------------------------------
// Reads never write; missing, empty and broken libraries

TEST_F(DbLibrary, ReadersLeaveTheLibraryAsItWas)
{
    // Every reader is called on the sound library. Equal listings show no reader writes the file
    // or leaves any new file beside it.
    const auto before = snapshot(home);
    const QString lib = QString::fromStdString(library());
    SqliteMethods::ReturnParameters(library(), kSelectParameters, {"Altrivox", "AX-D55"});
    SqliteMethods::ReturnProjectAttributes(library(), kSelectProjectAttributes, {"a", "b", "c"});
    SqliteMethods::GetAllParameters(lib, "Altrivox", "AX-D55");
    SqliteMethods::GetAllProjectAttributes(lib, "Altrivox", "AX-D55", "DSP1");
    SqliteMethods::ReturnKits(library(), "SELECT * FROM Kits");
    SqliteMethods::ReturnKitDevices(library(), "SELECT * FROM KitsDevices WHERE kit_id=?1", {"1"});
    SqliteMethods::ReturnKitAdditional(library(), "SELECT * FROM KitsAdditional");
    SqliteMethods::LoadDeviceAssignments(library(), "a");
    SqliteMethods::LoadAssignments(library(), "");
    SqliteMethods::ReturnList(library(), "SELECT * FROM Parameters", "parameter");
    EXPECT_EQ(listing(snapshot(home)), listing(before));
}

TEST_F(DbLibrary, MissingLibraryIsNotCreatedByReaders)
{
    ASSERT_TRUE(QFile::remove(QString::fromStdString(library())));
    // With the library missing, every reader here returns empty results, prints nothing and
    // creates nothing.
    const auto before = snapshot(home);
    const QString lib = QString::fromStdString(library());
    zenta::catalogue::TakeTroubles();
    Console console = capture([&] {
        EXPECT_TRUE(
            SqliteMethods::ReturnParameters(library(), kSelectParameters, {"a", "b"}).empty());
        EXPECT_TRUE(SqliteMethods::ReturnProjectAttributes(library(), kSelectProjectAttributes,
                                                           {"a", "b", "c"})
                        .empty());
        const AllParametersResult all = SqliteMethods::GetAllParameters(lib, "a", "b");
        EXPECT_TRUE(all.names.isEmpty() && all.values.isEmpty() && all.ids.isEmpty());
        EXPECT_TRUE(SqliteMethods::GetAllProjectAttributes(lib, "a", "b", "c").names.isEmpty());
        EXPECT_TRUE(SqliteMethods::ReturnKits(library(), "SELECT * FROM Kits").empty());
        EXPECT_TRUE(
            SqliteMethods::ReturnKitDevices(library(), "SELECT * FROM KitsDevices").empty());
        EXPECT_TRUE(
            SqliteMethods::ReturnKitAdditional(library(), "SELECT * FROM KitsAdditional").empty());
    });
    EXPECT_EQ(console.err, "");
    EXPECT_EQ(listing(snapshot(home)), listing(before));
}

TEST_F(DbLibrary, EmptyTablesGiveEmptyResults)
{
    const std::string lib = (folder() + "/Empty.sqlite3").toStdString();
    // These five tables are created empty, and the two checks inside capture add the two
    // assignment tables. Every reader then gives an empty result and none fails.
    for (const char* sql :
         {SqliteMethods::CreateParametersTableSql, SqliteMethods::CreateDevicesTableSql,
          SqliteMethods::CreateKitsTableSql, SqliteMethods::CreateKitsDevicesTableSql,
          SqliteMethods::CreateKitsAdditionalTableSql})
        SqliteMethods::RunQuery(lib, sql);
    capture([&] {
        SqliteMethods::CheckIfTableExistsDeviceAssignments(lib);
        SqliteMethods::CheckIfTableExistsAssignments(lib);
    });
    EXPECT_TRUE(SqliteMethods::ReturnParameters(lib, "SELECT * FROM Devices").empty());
    EXPECT_TRUE(SqliteMethods::ReturnProjectAttributes(lib, "SELECT * FROM Devices").empty());
    const AllParametersResult all =
        SqliteMethods::GetAllParameters(QString::fromStdString(lib), "", "");
    EXPECT_TRUE(all.names.isEmpty() && all.values.isEmpty() && all.ids.isEmpty());
    EXPECT_TRUE(SqliteMethods::ReturnKits(lib, "SELECT * FROM Kits").empty());
    EXPECT_TRUE(SqliteMethods::ReturnKitDevices(lib, "SELECT * FROM KitsDevices").empty());
    EXPECT_TRUE(SqliteMethods::ReturnKitAdditional(lib, "SELECT * FROM KitsAdditional").empty());
    EXPECT_TRUE(SqliteMethods::LoadDeviceAssignments(lib, "").empty());
    EXPECT_TRUE(SqliteMethods::LoadAssignments(lib, "x").empty());
    EXPECT_TRUE(SqliteMethods::ReturnList(lib, "SELECT * FROM Parameters", "parameter").empty());
}

TEST_F(DbLibrary, LibraryThatIsNoDatabase)
{
    // The library becomes 500 '#' bytes, which is no database. The first group of readers returns
    // empty results without printing anything.
    writeFile(QString::fromStdString(library()), QByteArray(500, '#'));
    const auto before = snapshot(home);
    const QString lib = QString::fromStdString(library());
    zenta::catalogue::TakeTroubles();
    Console console = capture([&] {
        EXPECT_TRUE(SqliteMethods::ReturnParameters(library(), "SELECT * FROM Devices").empty());
        EXPECT_TRUE(
            SqliteMethods::ReturnProjectAttributes(library(), "SELECT * FROM Devices").empty());
        EXPECT_TRUE(SqliteMethods::GetAllParameters(lib, "", "").names.isEmpty());
        EXPECT_TRUE(SqliteMethods::GetAllProjectAttributes(lib, "", "", "").names.isEmpty());
        EXPECT_TRUE(SqliteMethods::ReturnKits(library(), "SELECT * FROM Kits").empty());
        EXPECT_TRUE(
            SqliteMethods::ReturnKitDevices(library(), "SELECT * FROM KitsDevices").empty());
        EXPECT_TRUE(
            SqliteMethods::ReturnKitAdditional(library(), "SELECT * FROM KitsAdditional").empty());
    });
    EXPECT_EQ(console.err, "");
    // The assignment loaders and ReturnList each print one line naming the file, the first two as
    // "Query error" and ReturnList as "SQL prepare error".
    console = capture([&] {
        EXPECT_TRUE(SqliteMethods::LoadDeviceAssignments(library(), "").empty());
        EXPECT_TRUE(SqliteMethods::LoadAssignments(library(), "").empty());
        EXPECT_TRUE(
            SqliteMethods::ReturnList(library(), "SELECT * FROM Parameters", "parameter").empty());
    });
    // Each names the file.
    EXPECT_EQ(console.err, "Query error in " + library()
                               + ": file is not a database\n"
                                 "Query error in "
                               + library()
                               + ": file is not a database\n"
                                 "SQL prepare error in "
                               + library() + ": file is not a database\n");
    // No trouble is noted because only catalogue files are noted, and the listings show that none
    // of these failed reads changed the file.
    EXPECT_TRUE(zenta::catalogue::TakeTroubles().empty()) << "the library is no catalogue";
    EXPECT_EQ(listing(snapshot(home)), listing(before));
}

} // namespace
