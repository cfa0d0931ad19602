#include "GUI/SqliteMethods.h"

#include "GUI/CatalogueNotices.h"
#include "GUI/SqliteHandles.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <locale.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListView>
#include <QStringList>
#include <QStringListModel>

#include "GUI/ModelSearchHits.h"
#include "GUI/ModelSearchIndex.h"

// The manufacturer catalogues: where they live, what names open them, and the reads of their
// devices, options and models.

std::map<std::string, std::string> SqliteMethods::_searchEverywhere;
std::vector<std::string> SqliteMethods::_models;

namespace {

namespace fs = std::filesystem;

// SQLite's memory statistics take one process-wide mutex on every allocation and free, so the
// catalogue workers would queue on it; nothing here reads them. Only SQLite not yet started
// takes the setting: in a host that started it first, the call is refused and changes nothing.
[[maybe_unused]] const int memoryStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

using namespace zenta::sqlite;

// The catalogue file of a name, or the empty string for a name that must not be opened.
std::string catalogueFile(const std::string& name)
{
    return SqliteMethods::GetDatabasePath(name);
}

HardOption hardOptionFromRow(sqlite3_stmt* stmt)
{
    HardOption option;
    option.Manufacturer = SqliteMethods::GetColumnText(stmt, "Manufacturer");
    option.Model = SqliteMethods::GetColumnText(stmt, "Model");
    option.INs = SqliteMethods::GetColumnText(stmt, "INs");
    option.OUTs = SqliteMethods::GetColumnText(stmt, "OUTs");
    option.Comment = SqliteMethods::GetColumnText(stmt, "Comment");
    option.Power = SqliteMethods::GetColumnText(stmt, "Power");
    option.OptName = SqliteMethods::GetColumnText(stmt, "OptName");
    return option;
}

SoftOption softOptionFromRow(sqlite3_stmt* stmt)
{
    SoftOption option;
    option.Manufacturer = SqliteMethods::GetColumnText(stmt, "Manufacturer");
    option.Model = SqliteMethods::GetColumnText(stmt, "Model");
    option.Comment = SqliteMethods::GetColumnText(stmt, "Comment");
    option.OptName = SqliteMethods::GetColumnText(stmt, "OptName");
    return option;
}

// LIKE already matches ASCII letters in either case.
const char* const kModelSearchSql =
    "SELECT Model FROM Full_Table WHERE Model LIKE '%' || ?1 || '%' ORDER BY Model";

} // namespace

QString SqliteMethods::GetDatabasesFolder()
{
    return QDir::homePath() + "/Library/Application Support/ZENTA/Databases";
}

std::string SqliteMethods::GetLibraryDatabasePath()
{
    return QDir(GetDatabasesFolder()).filePath("Parameters.sqlite3").toStdString();
}

bool SqliteMethods::IsCatalogueName(const std::string& name)
{
    // QDir keeps a name it takes for absolute, a resource name (":x") among them, as it is;
    // without "/", "\" or ":" it takes none so (asked only then: the list asks per model).
    return !name.empty() && name.find('/') == std::string::npos
           && name.find('\\') == std::string::npos && name.find("..") == std::string::npos
           && name.find('\0') == std::string::npos
           && (name.find(':') == std::string::npos
               || !QDir::isAbsolutePath(QString::fromStdString(name)));
}

std::string SqliteMethods::GetDatabasePath(const std::string& name)
{
    // A name with a folder part would reach files outside the catalogue folder.
    if (!IsCatalogueName(name))
        return std::string();
    return QDir(GetDatabasesFolder()).filePath(QString::fromStdString(name + ".xml")).toStdString();
}

bool SqliteMethods::IsCatalogueFile(const std::string& path)
{
    const QFileInfo file(QString::fromStdString(path));
    return !path.empty() && file.suffix().compare("xml", Qt::CaseInsensitive) == 0
           && file.absolutePath() == QDir(GetDatabasesFolder()).absolutePath();
}

std::string SqliteMethods::CatalogueFailure(const std::string& path)
{
    // Nothing stands there to be named (gone since it was listed), or nothing SQLite may open.
    if (!QFileInfo(QString::fromStdString(path)).isFile())
        return std::string();
    if (zenta::catalogue::IsEmptyFile(path))
        return zenta::catalogue::kEmptyFileReason;
    Connection connection;
    if (!connection.open(path, true))
        return isUnreadable(connection.code()) ? connection.error() : std::string();
    // The first read checks the header and that the file holds the pages it says it has.
    if (sqlite3_exec(connection.db(), "PRAGMA schema_version;", nullptr, nullptr, nullptr)
            != SQLITE_OK
        && isUnreadable(connection.code()))
        return connection.error();
    return std::string();
}

double SqliteMethods::GetDouble(const std::string& text, double defaultValue)
{
    std::string copy = text;
    for (char& c : copy) {
        if (c == ',')
            c = '.';
    }
    // The C locale, whatever the user's: the text always uses a point once commas are replaced.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const char* begin = copy.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = cLocale ? strtod_l(begin, &end, cLocale) : std::strtod(begin, &end);
    if (end == begin || errno == ERANGE)
        return defaultValue;
    return value;
}

Device SqliteMethods::GetDeviceInfo(const std::string& first, const std::string& table,
                                    const std::string& name, const std::string& model)
{
    Device device;
    Connection connection;
    if (!connection.openCatalogue(catalogueFile(name)))
        return device;
    Statement statement;
    std::vector<int> at;
    if (!prepareInTableOrder(statement, connection.db(), table,
                             {"Manuf", "Mod", "Sysname", "INs", "OUTs", "Power", "Options", "Type",
                              "Options_Hard", "User", "Comment"},
                             " WHERE upper(Model) = ?1", {SqliteMethods::UpperAscii(model)}, at)) {
        connection.noteFailure();
        return device;
    }
    const int rc = statement.step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            connection.noteFailure();
        return device;
    }
    // Each column on its own, so a NULL or a stray character in one field spoils no other.
    sqlite3_stmt* row = statement.get();
    device.manufacturer = columnText(row, at[0]);
    device.model = columnText(row, at[1]);
    device.sysname = columnText(row, at[2]);
    device.inputs = columnText(row, at[3]);
    device.outputs = columnText(row, at[4]);
    device.power = GetDouble(columnText(row, at[5]), 0);
    device.softOptions = columnText(row, at[6]);
    device.type = columnText(row, at[7]);
    device.hardOptions = columnText(row, at[8]);
    device.user = columnText(row, at[9]);
    device.comment = columnText(row, at[10]);
    return device;
}

Dimensions SqliteMethods::GetDeviceDimensions(const std::string& first, const std::string& table,
                                              const std::string& name, const std::string& model)
{
    return DimensionsLookup().get(table, name, model);
}

// One catalogue's connection with its prepared look-up; not ready when either failed.
struct SqliteMethods::DimensionsLookup::Catalogue
{
    Connection connection;
    Statement statement;
    // Where the statement gives the width, height and depth.
    std::vector<int> at;
    bool ready = false;
};

SqliteMethods::DimensionsLookup::DimensionsLookup() = default;
SqliteMethods::DimensionsLookup::~DimensionsLookup() = default;

Dimensions SqliteMethods::DimensionsLookup::get(const std::string& table, const std::string& name,
                                                const std::string& model)
{
    const std::string upper = SqliteMethods::UpperAscii(model);
    auto answer = m_answers.find({table, name, upper});
    if (answer != m_answers.end())
        return answer->second;

    std::unique_ptr<Catalogue>& catalogue = m_catalogues[{table, name}];
    if (!catalogue) {
        catalogue = std::make_unique<Catalogue>();
        catalogue->ready = catalogue->connection.openCatalogue(catalogueFile(name))
                           && prepareInTableOrder(catalogue->statement, catalogue->connection.db(),
                                                  table, {"Width", "Height", "Depth"},
                                                  " WHERE upper(Model) = ?1", {}, catalogue->at);
        if (!catalogue->ready)
            catalogue->connection.noteFailure();
    }
    Dimensions dimensions;
    if (catalogue->ready) {
        Statement& statement = catalogue->statement;
        const int rc = statement.rebind({upper}) ? statement.step() : SQLITE_MISUSE;
        if (rc == SQLITE_ROW) {
            const std::vector<int>& at = catalogue->at;
            dimensions.width = GetDouble(columnText(statement.get(), at[0]), 0);
            dimensions.height = GetDouble(columnText(statement.get(), at[1]), 0);
            dimensions.depth = GetDouble(columnText(statement.get(), at[2]), 0);
        } else if (rc != SQLITE_DONE) {
            catalogue->connection.noteFailure();
        }
        // No read stays open on the file until the next model.
        sqlite3_reset(statement.get());
    }
    m_answers.emplace(std::make_tuple(table, name, upper), dimensions);
    return dimensions;
}

std::vector<HardOption> SqliteMethods::GetHardOptions(const std::string& manufacturer,
                                                      const std::string& model)
{
    std::vector<HardOption> options;
    Connection connection;
    const std::string path = catalogueFile(manufacturer);
    if (!connection.openCatalogue(path)) {
        // A name that is no catalogue name has no path: the name asked for is told.
        reportError("Cannot open database", path.empty() ? manufacturer : path, connection.error());
        return options;
    }
    Statement statement;
    if (!statement.prepare(connection.db(),
                           "SELECT * FROM Options_Hard WHERE upper(Manufacturer) = upper(?1) AND "
                           "upper(Model) = upper(?2) ORDER BY Manufacturer;",
                           {manufacturer, model})) {
        connection.noteFailure();
        return options;
    }
    int rc;
    while ((rc = statement.step()) == SQLITE_ROW)
        options.push_back(hardOptionFromRow(statement.get()));
    if (rc != SQLITE_DONE)
        connection.noteFailure();
    return options;
}

HardOption SqliteMethods::GetHardOption(const std::string& manufacturer, const std::string& option)
{
    return readFirst<HardOption>(catalogueFile(manufacturer),
                                 "SELECT * FROM Options_Hard WHERE upper(OptName) = upper(?1);",
                                 option, hardOptionFromRow);
}

std::vector<SoftOption> SqliteMethods::GetSoftOptions(const std::string& manufacturer,
                                                      const std::string& model)
{
    return readRows<SoftOption>(catalogueFile(manufacturer),
                                "SELECT * FROM Options WHERE upper(Manufacturer) = upper(?1) AND "
                                "upper(Model) = upper(?2) ORDER BY Manufacturer;",
                                {manufacturer, model}, softOptionFromRow, true);
}

SoftOption SqliteMethods::GetSoftOption(const std::string& manufacturer, const std::string& option)
{
    return readFirst<SoftOption>(catalogueFile(manufacturer),
                                 "SELECT * FROM Options WHERE upper(OptName) = upper(?1);", option,
                                 softOptionFromRow);
}

void SqliteMethods::GetModelsFromFull(const std::string& text, QComboBox* manufacturers,
                                      QListView* list)
{
    if (!list)
        return;
    try {
        const std::string upper = SqliteMethods::UpperAscii(text);
        const std::string name =
            manufacturers ? manufacturers->currentText().toStdString() : std::string();
        std::vector<std::string> found;
        // A box text that is no catalogue name lists nothing and opens nothing.
        if (IsCatalogueName(name))
            found = ReturnList(GetDatabasePath(name), kModelSearchSql, "Model", {upper});
        _models = std::move(found);
        QStringList models;
        models.reserve(static_cast<int>(_models.size()));
        for (const std::string& model : _models)
            models.append(QString::fromStdString(model));
        list->setModel(new QStringListModel(models, list));
    } catch (...) {
        _models.clear();
        list->setModel(new QStringListModel(list));
    }
}

void SqliteMethods::GetModelsFromAllDatabases(const std::string& text, QComboBox* manufacturers,
                                              QListView* list, ModelSearchIndex* index)
{
    _searchEverywhere.clear();
    QStringList models;
    QStringList catalogues; // of each hit
    const std::string upper = SqliteMethods::UpperAscii(text);
    const int count = manufacturers ? manufacturers->count() : 0;
    std::vector<size_t> positions;
    for (int i = 0; i < count; ++i) {
        try {
            const std::string name = manufacturers->itemText(i).toStdString();
            if (name == "Parameters" || !IsCatalogueName(name))
                continue;
            const QString catalogue = QString::fromStdString(name);
            // A catalogue's hits come in ascending order: each is placed after the one before.
            auto hint = _searchEverywhere.end();
            const auto record = [&](const std::string& model) {
                hint = std::next(_searchEverywhere.insert_or_assign(hint, model, name));
                models.append(QString::fromStdString(model));
                catalogues.append(catalogue);
            };
            const std::string path = GetDatabasePath(name);
            if (index) {
                positions.clear();
                index->search(path, upper, positions);
                const std::vector<std::string>& all = index->models(path);
                for (size_t position : positions)
                    record(all[position]);
            } else {
                for (const std::string& model : ReturnList(path, kModelSearchSql, "Model", {upper}))
                    record(model);
            }
        } catch (...) {
            // One catalogue that fails adds no hits; the others are still searched.
        }
    }
    if (!list)
        return;
    list->setModel(new ModelSearchHits(std::move(models), std::move(catalogues), list));
}

std::string SqliteMethods::UpperAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

std::vector<std::string> SqliteMethods::CatalogueFiles(bool* complete)
{
    const QString folder = QDir(GetDatabasesFolder()).absolutePath();
    std::vector<std::string> files;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder.toStdString()), ec);
    const fs::directory_iterator end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path file = it->path();
        if (file.extension().string() == ".xml" && zenta::catalogue::IsRegularFile(file.string()))
            files.push_back(file.string());
    }
    if (complete)
        *complete = !ec;
    return files;
}

void SqliteMethods::GetDatabaseCache(std::vector<DeviceCache>& devices,
                                     std::vector<OptionCache>& options)
{
    devices.clear();
    options.clear();

    // A missing or unreadable folder is an empty catalogue, not an error.
    for (const std::string& path : CatalogueFiles()) {
        // One connection per file; the columns found by name once per statement.
        Connection connection;
        if (!connection.openCatalogue(path))
            continue;
        // A file that turns out damaged gives nothing, not the rows before the damage.
        const size_t devicesBefore = devices.size();
        const size_t optionsBefore = options.size();
        bool unreadable = false;
        const auto failed = [&connection, &unreadable](int rc) {
            if (rc == SQLITE_DONE || !isUnreadable(connection.code()))
                return false;
            connection.noteFailure();
            unreadable = true;
            return true;
        };
        {
            Statement statement;
            if (statement.prepare(connection.db(), "SELECT * FROM Full_Table")) {
                const ColumnIndexes column(statement.get(), {"Manufacturer", "Model", "Comment"});
                int rc;
                while ((rc = statement.step()) == SQLITE_ROW) {
                    DeviceCache row;
                    row.Manufacturer = column.text(0);
                    row.Model = column.text(1);
                    row.Comment = column.text(2);
                    devices.push_back(std::move(row));
                }
                failed(rc);
            } else {
                failed(SQLITE_ERROR);
            }
        }
        for (const char* sql : {"SELECT * FROM Options", "SELECT * FROM Options_Hard"}) {
            Statement statement;
            if (unreadable || !statement.prepare(connection.db(), sql)) {
                if (!unreadable)
                    failed(SQLITE_ERROR);
                continue;
            }
            const ColumnIndexes column(statement.get(),
                                       {"Manufacturer", "Model", "OptName", "Comment"});
            int rc;
            while ((rc = statement.step()) == SQLITE_ROW) {
                OptionCache row;
                row.Manufacturer = column.text(0);
                row.Model = column.text(1);
                row.OptName = column.text(2);
                row.Comment = column.text(3);
                options.push_back(std::move(row));
            }
            failed(rc);
        }
        if (unreadable) {
            devices.erase(devices.begin() + static_cast<std::ptrdiff_t>(devicesBefore),
                          devices.end());
            options.erase(options.begin() + static_cast<std::ptrdiff_t>(optionsBefore),
                          options.end());
        }
    }
}
