// The sample catalogue: what the builder writes and what the catalogue holds.
#include <set>

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "db_support.h"

using namespace dbtest;

namespace {

// The fourteen connector type names that ConnectorTextsCoverEveryFamily requires to appear at
// least once; any other type found there, apart from SPACE, counts as custom.
const std::set<std::string> kFamilies = {"VideoA", "VideoD", "AudioA", "AudioD",  "LAN",
                                         "CTRL",   "PWR",    "Sync",   "Fibre",   "Data",
                                         "PoE",    "RF",     "Hybrid", "Intercom"};

// Catalogue tables that are not groups; every other table listed in sqlite_master is treated as a
// group of model names.
const std::set<std::string> kNotGroups = {"sqlite_sequence",   "Options",        "Options_Hard",
                                          "Full_Table",        "Options_Backup", "Parameters",
                                          "OptionsHard_Backup"};

class DbSample : public SqliteMethodsTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs before buildSample, so each test starts from a freshly built sample.
        SqliteMethodsTest::SetUp();
        buildSample();
    }
};

// Keeps the order catalogueNames returns, which the first test expects to be Altrivox, Orbilon,
// Søndervik.
std::vector<std::string> names()
{
    std::vector<std::string> result;
    for (const QString& name : zenta::sample::catalogueNames())
        result.push_back(name.toStdString());
    return result;
}

TEST_F(DbSample, WritesCataloguesLibraryAndLayerList)
{
    EXPECT_EQ(names(), (std::vector<std::string>{"Altrivox", "Orbilon", "Søndervik"}));
    // QDir::Name sorts the listing, which places Søndervik.xml after Parameters.sqlite3 in the
    // expected list.
    const QStringList files = QDir(folder()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{"Altrivox.xml", "Orbilon.xml", "Parameters.sqlite3",
                                  QString::fromUtf8("Søndervik.xml")}));
    EXPECT_EQ(zenta::sample::databasesFolder(home), folder());
    // Layers.txt must hold exactly the one custom type GPIO, which ConnectorTextsCoverEveryFamily
    // also finds in the connector texts.
    EXPECT_EQ(readFile(zenta::sample::zentaFolder(home) + "/Layers.txt"), "GPIO\n");
}

TEST_F(DbSample, EveryCatalogueRowBelongsToItsFile)
{
    for (const std::string& name : names()) {
        SCOPED_TRACE(name);
        const std::string path = catalogue(name);
        // Each of the three tables must have rows, and every Manufacturer value must equal the
        // catalogue's own name.
        for (const char* table : {"Full_Table", "Options", "Options_Hard"}) {
            const auto manufacturers = SqliteMethods::ReturnList(
                path, std::string("SELECT Manufacturer FROM ") + table, "Manufacturer");
            EXPECT_FALSE(manufacturers.empty()) << table;
            for (const std::string& m : manufacturers)
                EXPECT_EQ(m, name) << table;
        }
        const auto manuf = SqliteMethods::ReturnList(path, "SELECT Manuf FROM Full_Table", "Manuf");
        for (const std::string& m : manuf)
            EXPECT_EQ(m, name);
    }
}

TEST_F(DbSample, GroupTablesListCatalogueModels)
{
    for (const std::string& name : names()) {
        SCOPED_TRACE(name);
        const std::string path = catalogue(name);
        std::vector<std::string> groups;
        for (const std::string& table : SqliteMethods::ReturnList(
                 path, "SELECT name FROM sqlite_master WHERE type='table'", "name")) {
            if (!kNotGroups.count(table))
                groups.push_back(table);
        }
        EXPECT_GE(groups.size(), 3u);
        std::size_t listed = 0;
        for (const std::string& group : groups) {
            // Double quotes keep a group name with spaces or other special characters valid as a
            // table name in SQL.
            std::string quoted = "\"" + group + "\"";
            const auto models =
                SqliteMethods::ReturnList(path, "SELECT Model FROM " + quoted, "Model");
            EXPECT_FALSE(models.empty()) << group;
            listed += models.size();
            // Each model a group lists must resolve through GetDeviceInfo to a Full_Table row with
            // the same model.
            for (const std::string& model : models)
                EXPECT_EQ(SqliteMethods::GetDeviceInfo(name, "Full_Table", name, model).model,
                          model)
                    << group;
        }
        // The total of group rows must equal the Full_Table row count; ReturnValue gives text, so
        // the count is compared as a string.
        EXPECT_EQ(std::to_string(listed),
                  SqliteMethods::ReturnValue(path, "SELECT COUNT(*) FROM Full_Table"));
    }
}

TEST_F(DbSample, ConnectorTextsCoverEveryFamily)
{
    // One entry of a connector list text, closing parenthesis included.
    const QRegularExpression entry(
        QStringLiteral("^([^:\\\\]+):(\\d+)_([^()]*)\\(([^)\\\\]*)\\)$"));
    std::set<std::string> types;
    bool space = false, countOverOne = false, none = false, empty = false;
    for (const std::string& name : names()) {
        // UNION ALL keeps duplicate texts, and the column takes the name t from the first SELECT,
        // which ReturnList reads.
        for (const char* sql :
             {"SELECT INs AS t FROM Full_Table UNION ALL SELECT OUTs FROM Full_Table",
              "SELECT INs AS t FROM Options_Hard UNION ALL SELECT OUTs FROM Options_Hard"}) {
            for (const std::string& text : SqliteMethods::ReturnList(catalogue(name), sql, "t")) {
                // "No" and the empty text are not connector lists; each must occur at least once
                // somewhere.
                if (text == "No") {
                    none = true;
                    continue;
                }
                if (text.empty()) {
                    empty = true;
                    continue;
                }
                // A list text is split at backslashes and every part must match the entry pattern
                // on its own.
                for (const QString& part : QString::fromStdString(text).split('\\')) {
                    const QRegularExpressionMatch match = entry.match(part);
                    ASSERT_TRUE(match.hasMatch()) << text;
                    types.insert(match.captured(1).toStdString());
                    countOverOne = countOverOne || match.captured(2).toInt() > 1;
                    space = space || (match.captured(3) == "SPACE" && match.captured(4) == "SPACE");
                }
            }
        }
    }
    for (const std::string& family : kFamilies)
        EXPECT_TRUE(types.count(family)) << family;
    EXPECT_TRUE(space);
    EXPECT_TRUE(countOverOne);
    EXPECT_TRUE(none);
    EXPECT_TRUE(empty);

    // The custom type is in the layer list and is no family.
    std::set<std::string> custom;
    // Types that are neither a family nor SPACE must be exactly GPIO.
    for (const std::string& type : types) {
        if (!kFamilies.count(type) && type != "SPACE")
            custom.insert(type);
    }
    EXPECT_EQ(custom, std::set<std::string>{"GPIO"});
    EXPECT_NE(readFile(zenta::sample::zentaFolder(home) + "/Layers.txt").find("GPIO"),
              std::string::npos);
}

TEST_F(DbSample, DevicesHaveOptionsAndDimensions)
{
    std::size_t soft = 0, hard = 0;
    for (const std::string& name : names()) {
        for (const std::string& model :
             SqliteMethods::ReturnList(catalogue(name), "SELECT Model FROM Full_Table", "Model")) {
            SCOPED_TRACE(name + " " + model);
            // Every catalogue model must have a positive width, height and depth.
            const Dimensions d = SqliteMethods::GetDeviceDimensions("", "Full_Table", name, model);
            EXPECT_GT(d.width, 0);
            EXPECT_GT(d.height, 0);
            EXPECT_GT(d.depth, 0);
            soft += SqliteMethods::GetSoftOptions(name, model).size();
            hard += SqliteMethods::GetHardOptions(name, model).size();
        }
    }
    // The soft and hard option counts are summed over every device, so three options on one device
    // are enough.
    EXPECT_GE(soft, 3u);
    EXPECT_GE(hard, 3u);
    // A model name with a single quote must still be found.
    EXPECT_EQ(SqliteMethods::GetDeviceInfo("", "Full_Table", "Orbilon", "19' Rack Shelf").model,
              "19' Rack Shelf");
    // One manufacturer name is not plain ASCII.
    bool nonAscii = false;
    for (const QString& name : zenta::sample::catalogueNames())
        for (const QChar c : name)
            nonAscii = nonAscii || c.unicode() > 127;
    EXPECT_TRUE(nonAscii);
}

TEST_F(DbSample, LibraryHoldsParametersKitsAndAssignments)
{
    EXPECT_GE(SqliteMethods::ReturnList(library(), "SELECT * FROM Parameters", "parameter").size(),
              3u);
    const auto kits = SqliteMethods::ReturnKits(library(), "SELECT * FROM Kits");
    ASSERT_EQ(kits.size(), 2u);
    std::set<std::string> missing;
    for (const Kit& kit : kits) {
        const auto devices = SqliteMethods::ReturnKitDevices(
            library(), "SELECT * FROM KitsDevices WHERE kit_id=?1", {kit.id});
        EXPECT_GE(devices.size(), 2u) << kit.toString();
        EXPECT_GE(SqliteMethods::ReturnKitAdditional(
                      library(), "SELECT * FROM KitsAdditional WHERE kit_id=?1", {kit.id})
                      .size(),
                  1u);
        for (const KitDevice& device : devices) {
            // The placement probe of the catalogue window and the kits dialog.
            const std::string count = SqliteMethods::ReturnValue(
                catalogue(device.manufacturer),
                "SELECT COUNT(1) FROM Full_Table WHERE Manufacturer = ? AND Model=?",
                {device.manufacturer, device.model});
            // Any count other than "1", including "0", marks the kit device as missing.
            if (count != "1")
                missing.insert(device.model);
        }
    }
    // One kit line names a device the catalogue does not have.
    EXPECT_EQ(missing, std::set<std::string>{"OB-MIX8"});
    capture([&] {
        SqliteMethods::CheckIfTableExistsDeviceAssignments(library());
        SqliteMethods::CheckIfTableExistsAssignments(library());
    });
    EXPECT_GE(SqliteMethods::LoadDeviceAssignments(library(), "").size(), 3u);
    EXPECT_GE(SqliteMethods::LoadAssignments(library(), "").size(), 3u);
}

TEST_F(DbSample, RebuildingReplacesItsOwnFilesOnly)
{
    // After emptying Altrivox, writing a foreign file and changing Layers.txt, a rebuild restores
    // four rows and GPIO but leaves Mine.xml untouched.
    SqliteMethods::RunQuery(catalogue("Altrivox"), "DELETE FROM Full_Table");
    writeFile(folder() + "/Mine.xml", "keep me");
    writeFile(zenta::sample::zentaFolder(home) + "/Layers.txt", "Other\n");
    buildSample();
    EXPECT_EQ(SqliteMethods::ReturnValue(catalogue("Altrivox"), "SELECT COUNT(*) FROM Full_Table"),
              "4");
    EXPECT_EQ(readFile(folder() + "/Mine.xml"), "keep me");
    EXPECT_EQ(readFile(zenta::sample::zentaFolder(home) + "/Layers.txt"), "GPIO\n");
}

TEST_F(DbSample, BuilderReportsFailures)
{
    QString error;
    // An empty home path must fail and fill in the error text.
    EXPECT_FALSE(zenta::sample::buildCatalogue("", &error));
    EXPECT_FALSE(error.isEmpty());

    // A file where the folder must go.
    writeFile(home + "/blocked/Library", "file");
    error.clear();
    EXPECT_FALSE(zenta::sample::buildCatalogue(home + "/blocked", &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    // A failed statement must report SQLite's syntax error text and leave no database file behind.
    EXPECT_FALSE(zenta::sample::buildDatabase(home + "/bad.sqlite3", "CREATE TABLE (", &error));
    EXPECT_TRUE(error.contains("syntax error")) << error.toStdString();
    EXPECT_FALSE(QFile::exists(home + "/bad.sqlite3"));
}

TEST_F(DbSample, CommandLineTool)
{
    const QString tool = QStringLiteral(ZENTA_BINARY_DIR) + "/sample/zenta-sample-catalogue";
    // Skipped, not failed, when the tool is not built.
    if (!QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "zenta-sample-catalogue is not built";
    // The target path contains a space, so the argument must reach the tool as one path.
    const QString target = home + "/other home";
    QProcess process;
    process.start(tool, {target});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(QFile::exists(zenta::sample::databasesFolder(target) + "/Orbilon.xml"));
    EXPECT_TRUE(QFile::exists(zenta::sample::databasesFolder(target) + "/Parameters.sqlite3"));
    EXPECT_TRUE(QFile::exists(zenta::sample::zentaFolder(target) + "/Layers.txt"));

    // Run with no argument, the tool must exit with code 2.
    process.start(tool, {});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
}

} // namespace
