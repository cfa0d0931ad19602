// What the export tests share: records, the library and project databases in the test's
// home and drawing folders, and small file helpers.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Classes/Records/CableItem.h"
#include "Classes/Records/EquipmentItem.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SqliteMethods.h"

namespace exporttest {

// Builds a device record with only the sysname, manufacturer and model chosen by the caller; every
// other field is fixed, so tests can compare exact exported values.
inline EquipmentItem device(const QString& sysname, const QString& manufacturer,
                            const QString& model)
{
    EquipmentItem item;
    item.Type = "Device";
    item.Number = "00001.0";
    item.Sysname = sysname;
    item.Manufacturer = manufacturer;
    item.Model = model;
    item.Description = "";
    item.Quantity = "1";
    item.Power = "10 W";
    item.Location = "Room 1";
    item.IP = "10.0.0.1";
    return item;
}

// Builds a cable record with the number and both end sysnames from the caller, and fixed
// connectors, ports, locations, type and length.
inline CableItem cable(const QString& number, const QString& from, const QString& to)
{
    CableItem item;
    item.Id = "1";
    item.CableNumber = number;
    item.SysnameOut = from;
    item.ConnectorOut = "HDMI";
    item.PortOut = "OUT1";
    item.LocationOut = "Rack A";
    item.ModelOut = "Orbilon X1";
    item.SysnameIn = to;
    item.ConnectorIn = "HDMI";
    item.PortIn = "IN1";
    item.LocationIn = "Room 2";
    item.ModelIn = "Panel";
    item.CableType = "HDMI 2.1";
    item.CableLength = "12";
    return item;
}

// An empty result comes both from a file that cannot be opened and from an empty file.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Its assertions end only this helper, so callers check HasFatalFailure() afterwards.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The library database in the test's home folder, with the two tables.
inline std::string makeLibrary()
{
    // Makes the databases folder first, so it exists before the tables are created at the library
    // path.
    QDir().mkpath(SqliteMethods::GetDatabasesFolder());
    const std::string path = SqliteMethods::GetLibraryDatabasePath();
    ProjectDatabase::CreateTables(QString::fromStdString(path));
    return path;
}

// Adds a name to a library or project database and returns its id.
inline std::string addName(const std::string& path, const std::string& name)
{
    // A failed insert is recorded but does not stop the helper, so the id below is still read.
    EXPECT_TRUE(
        SqliteMethods::RunQuery(path, "INSERT INTO Parameters(parameter) VALUES (?1)", {name}));
    // Takes the highest id as the new row's id.
    return SqliteMethods::ReturnValue(path, "SELECT max(id) FROM Parameters");
}

inline void addValue(const std::string& path, const std::string& sysname,
                     const std::string& manufacturer, const std::string& model,
                     const std::string& parameterId, const std::string& value)
{
    // The parameter id is the one returned by addName and goes into the parameter column.
    EXPECT_TRUE(SqliteMethods::RunQuery(path,
                                        "INSERT INTO Devices(sysname, manufacturer, model, value, "
                                        "parameter) VALUES (?1, ?2, ?3, ?4, ?5)",
                                        {sysname, manufacturer, model, value, parameterId}));
}

} // namespace exporttest
