/*
 * Gives static access to the per-drawing SQLite project database through SqliteMethods. IsUsable
 * guards each reading or writing member, and those members call it again on every call. It checks
 * the file kind, that SQLite can read the file, that it holds only known tables, and that their
 * used columns read whole. The name members work on Parameters. SaveValues writes Devices rows
 * keyed by system name, manufacturer, model and the attribute's id. BuildValueModel turns an
 * AllParametersResult into the parameter tabs' table model, looking each name up first in ids and
 * then the id in values.
 */
#include "GUI/ProjectDatabase.h"

#include "GUI/FileKind.h"
#include "GUI/SqliteMethods.h"

#include <QDir>
#include <QSet>

#include <QStandardItem>
#include <QStandardItemModel>

#include <string>
#include <vector>

namespace {

// QString::toStdString yields UTF-8, the text encoding the SQLite calls receive for paths and
// bound values.
std::string utf8(const QString& text)
{
    return text.toStdString();
}

// Returns a new item without ItemIsEditable; it belongs to the caller until a model takes it.
QStandardItem* readOnlyItem(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

bool ProjectDatabase::IsUsable(const QString& path, QString* reason)
{
    // Native separators are used only for the message shown to the user.
    const QString name = QDir::toNativeSeparators(path);
    switch (FileKindOf(path)) {
    case FileKind::Missing:
        // A missing file has nothing to inspect, so reason is left untouched.
        return true;
    case FileKind::Link:
        if (reason)
            *reason = "The project database " + name
                      + " is a link. It is not opened; project attributes are not available.";
        return false;
    case FileKind::Other:
        if (reason)
            *reason = "The project database " + name
                      + " is not a regular file. It is not opened; project attributes are not "
                        "available.";
        return false;
    case FileKind::Regular:
        break;
    }
    // Fills reason and yields false, so both "return unusable(...)" and the final "||" give false
    // together with a message.
    const auto unusable = [&](const std::string& failure) {
        if (reason)
            *reason = "The project database " + name
                      + " cannot be used: " + QString::fromStdString(failure)
                      + ". It is left as it is; project attributes are not available.";
        return false;
    };
    // The same statement serves twice: first as a probe that SQLite can read the file, then to
    // list the tables.
    const char* const listTables = "SELECT name FROM sqlite_master WHERE type = 'table'";
    // Not a database, or damaged where SQLite begins to read.
    std::string failure = SqliteMethods::UseFailure(utf8(path), {listTables});
    if (!failure.empty())
        return unusable(failure);
    // Tables of the project, those SQLite keeps for AUTOINCREMENT and for its statistics.
    static const QSet<QString> own{"Parameters",   "Devices",      "sqlite_sequence",
                                   "sqlite_stat1", "sqlite_stat2", "sqlite_stat3",
                                   "sqlite_stat4"};
    // The project's tables are read whole with the columns the program uses: a table without
    // them, or cut short, shows here and not halfway through a change.
    std::vector<std::string> reads;
    // One unknown table rejects the whole file even when both project tables are present. For
    // example, Parameters, Devices and Notes gives false with the "other tables" reason.
    for (const std::string& table : SqliteMethods::ReturnList(utf8(path), listTables, "name")) {
        if (!own.contains(QString::fromStdString(table))) {
            if (reason)
                *reason = "The file " + name
                          + " holds other tables than a project database does. It is left as it "
                            "is; project attributes are not available.";
            return false;
        }
        // Only the project tables that are present get a read; the sqlite_* tables are accepted
        // but not read, and absent project tables are left for CreateTables.
        if (table == "Parameters")
            reads.push_back("SELECT id, parameter FROM Parameters");
        else if (table == "Devices")
            reads.push_back(
                "SELECT id, sysname, manufacturer, model, value, parameter FROM Devices");
    }
    // A table lacking one of the listed columns fails this second read.
    failure = SqliteMethods::UseFailure(utf8(path), reads);
    return failure.empty() || unusable(failure);
}

bool ProjectDatabase::Exists(const QString& path)
{
    // Regular is tested first, so a missing file, which IsUsable accepts, counts as not existing.
    // The "&&" also skips IsUsable for a link or other file.
    return FileKindOf(path) == FileKind::Regular && IsUsable(path);
}

void ProjectDatabase::CreateTables(const QString& path)
{
    // Returns silently; a caller wanting the reason must call IsUsable itself.
    if (!IsUsable(path))
        return;
    SqliteMethods::RunQuery(utf8(path), SqliteMethods::CreateParametersTableSql);
    SqliteMethods::RunQuery(utf8(path), SqliteMethods::CreateDevicesTableSql);
    // Every look-up of a device's values (the tab, its "Save", the export) asks by these.
    SqliteMethods::RunQuery(utf8(path), "CREATE INDEX IF NOT EXISTS DevicesByDevice ON "
                                        "Devices(sysname, manufacturer, model);");
}

QList<QString> ProjectDatabase::Names(const QString& path)
{
    // Exists rather than IsUsable, so reading names from a missing file returns an empty list.
    if (!Exists(path))
        return {};
    // Empty device strings are passed and only the names of the result are used.
    return SqliteMethods::GetAllParameters(path, QString(), QString()).names;
}

void ProjectDatabase::AddName(const QString& path, const QString& name)
{
    if (!IsUsable(path))
        return;
    // ?1 is bound once and used twice. If any row already carries the name, the SELECT yields no
    // row and nothing is inserted.
    SqliteMethods::RunQuery(utf8(path),
                            "INSERT INTO Parameters(parameter) SELECT ?1 WHERE NOT EXISTS "
                            "(SELECT 1 FROM Parameters WHERE parameter = ?1);",
                            {utf8(name)});
}

void ProjectDatabase::RenameName(const QString& path, const QString& oldName,
                                 const QString& newName)
{
    if (!IsUsable(path))
        return;
    // No row is changed when oldName is absent. Devices refer to names by id, so values follow the
    // rename.
    SqliteMethods::RunQuery(utf8(path),
                            "UPDATE Parameters SET parameter = ?1 WHERE parameter = ?2;",
                            {utf8(newName), utf8(oldName)});
}

void ProjectDatabase::DeleteName(const QString& path, const QString& name)
{
    if (!IsUsable(path))
        return;
    // Values first, of every row carrying the name, so none is left pointing at no name.
    SqliteMethods::RunQuery(utf8(path),
                            "DELETE FROM Devices WHERE parameter IN "
                            "(SELECT id FROM Parameters WHERE parameter = ?1);",
                            {utf8(name)});
    // This runs second because the subquery above finds the ids through these rows; deleting them
    // first would leave the values behind.
    SqliteMethods::RunQuery(utf8(path), "DELETE FROM Parameters WHERE parameter = ?1;",
                            {utf8(name)});
}

void ProjectDatabase::SaveValues(const QString& path, const DeviceKey& device,
                                 const QList<QPair<QString, QString>>& values)
{
    if (!IsUsable(path))
        return;
    // The path and device key are converted once, outside the loop over the pairs.
    const std::string file = utf8(path);
    const std::string sysname = utf8(device.sysname);
    const std::string manufacturer = utf8(device.manufacturer);
    const std::string model = utf8(device.model);
    for (const auto& [name, value] : values) {
        // An empty result means no Parameters row carries the name.
        const std::string attributeId = SqliteMethods::ReturnValue(
            file, "SELECT id FROM Parameters WHERE parameter = ?1", {utf8(name)});
        // A name deleted since the table was filled: a value there would belong to nothing.
        if (attributeId.empty())
            continue;
        // All four must match: the same manufacturer and model under another system name gets a
        // row of its own.
        const std::string rowId = SqliteMethods::ReturnValue(
            file,
            "SELECT id FROM Devices WHERE sysname = ?1 AND manufacturer = ?2 AND model = ?3 "
            "AND parameter = ?4",
            {sysname, manufacturer, model, attributeId});
        // Each pair costs two look-ups and then either one insert or one update of the value only.
        if (rowId.empty()) {
            SqliteMethods::RunQuery(file,
                                    "INSERT INTO Devices(sysname, manufacturer, model, value, "
                                    "parameter) VALUES (?1, ?2, ?3, ?4, ?5)",
                                    {sysname, manufacturer, model, utf8(value), attributeId});
        } else {
            SqliteMethods::RunQuery(file, "UPDATE Devices SET value = ?1 WHERE id = ?2",
                                    {utf8(value), rowId});
        }
    }
}

QStandardItemModel* ProjectDatabase::BuildValueModel(const AllParametersResult& result,
                                                     bool editable, QObject* parent)
{
    // The parent given owns the model; rows are preallocated to the name count.
    auto* model = new QStandardItemModel(static_cast<int>(result.names.size()), 3, parent);
    model->setHorizontalHeaderLabels({"Name", "Value", "Action"});
    int row = 0;
    for (const QString& name : result.names) {
        model->setItem(row, 0, readOnlyItem(name));
        // Values are keyed by the attribute id as text, not by name.
        const QString value = FindValueForParameter(result.values, name, result.ids);
        // A new plain item keeps its default flags, editable included.
        model->setItem(row, 1, editable ? new QStandardItem(value) : readOnlyItem(value));
        // The "Action" column gets an empty read-only cell in every row.
        model->setItem(row, 2, readOnlyItem(QString()));
        ++row;
    }
    return model;
}

// constFind never inserts, unlike operator[]. For example, with ids {"Voltage":"3"} and values
// {"3":"230"}, "Voltage" gives "230" and "Power" gives an empty string.
QString FindValueForParameter(const QMap<QString, QString>& values, const QString& name,
                              const QMap<QString, QString>& ids)
{
    const auto id = ids.constFind(name);
    if (id == ids.constEnd())
        return QString();
    const auto value = values.constFind(id.value());
    return value == values.constEnd() ? QString() : value.value();
}
