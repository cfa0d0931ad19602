#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include "Classes/Records/AllParametersResult.h"

class QObject;
class QStandardItemModel;

// The per-drawing project database "ZentaParameters.sqlite3": project attribute names (table
// Parameters) and their values per device (table Devices). Every value is bound, never pasted
// into the statement text.
class ProjectDatabase
{
public:
    ProjectDatabase() = delete;

    // One device of the drawing, as the project attribute values are keyed.
    struct DeviceKey
    {
        QString sysname;
        QString manufacturer;
        QString model;
    };

    // Whether the file may serve as the project database: missing (it is then made), or a
    // regular file (a link, even one to nowhere, is not) holding no tables but the project's,
    // with their columns, that SQLite reads whole and can write.
    // Otherwise reason, when given, says why in a sentence for the user. The members below
    // neither read from nor write to a file that may not serve.
    static bool IsUsable(const QString& path, QString* reason = nullptr);
    // A usable file that exists.
    static bool Exists(const QString& path);

    // Creates the two tables when they are missing (and the file with them).
    static void CreateTables(const QString& path);

    // The attribute names in the row order of the Parameters table.
    static QList<QString> Names(const QString& path);
    // Adds a name unless one row already carries it.
    static void AddName(const QString& path, const QString& name);
    // Gives the rows named oldName the new text; their ids, and so their values, stay.
    static void RenameName(const QString& path, const QString& oldName, const QString& newName);
    // Deletes the values of every attribute carrying the name, then the names.
    static void DeleteName(const QString& path, const QString& name);

    // Saves the (name, value) pairs for the device: a name with a stored value for this very
    // device (system name, manufacturer and model) has that row replaced, otherwise a row is
    // added. A name no longer in the database is skipped.
    static void SaveValues(const QString& path, const DeviceKey& device,
                           const QList<QPair<QString, QString>>& values);

    // The value table of the parameter tabs: columns "Name", "Value" and "Action", one row per
    // name in order; only the "Value" cells are editable, and only when editable is set.
    static QStandardItemModel* BuildValueModel(const AllParametersResult& result, bool editable,
                                               QObject* parent);
};

// The value stored under the id of the name; empty when either map lacks it. Inserts nothing.
QString FindValueForParameter(const QMap<QString, QString>& values, const QString& name,
                              const QMap<QString, QString>& ids);
