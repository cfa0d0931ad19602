#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>
#include <sqlite3.h>

#include "Classes/Records/AllParametersResult.h"
#include "Classes/Records/Assignment.h"
#include "Classes/Records/Device.h"
#include "Classes/Records/DeviceAssignment.h"
#include "Classes/Records/DeviceCache.h"
#include "Classes/Records/Dimensions.h"
#include "Classes/Records/HardOption.h"
#include "Classes/Records/Kit.h"
#include "Classes/Records/KitAdditional.h"
#include "Classes/Records/KitDevice.h"
#include "Classes/Records/OptionCache.h"
#include "Classes/Records/Parameter.h"
#include "Classes/Records/ProjectAttribute.h"
#include "Classes/Records/SoftOption.h"

class QComboBox;
class QListView;
class ModelSearchIndex;

// The only code that opens SQLite files (SqliteCatalogues, SqliteLibrary, SqliteAssignments and
// SqliteStatements.cpp): the manufacturer catalogues, the library database
// and the per-drawing project database. Every call opens its own connection and closes it
// before it returns; only a DimensionsLookup keeps its connections, for one action.
//
// Values never go into SQL text: statements carry "?" or "?N" placeholders and the values
// travel in a list bound as text, ?1 being the first. Operations that only read open their file
// read-only, so a missing file gives the empty result and is never created; RunQuery and the
// two assignment table checks still create a missing file.
class SqliteMethods
{
public:
    SqliteMethods() = delete;

    // Values bound, in order, to the placeholders ?1, ?2, ... of a statement.
    using Params = std::vector<std::string>;

    // Model text -> catalogue name, from the last search over all catalogues.
    static std::map<std::string, std::string> _searchEverywhere;
    // Models of the last search in one catalogue.
    static std::vector<std::string> _models;
    // Item data role of each hit row of the search over all catalogues: its catalogue name, so a
    // model that several catalogues share is read from the row's own.
    static constexpr int CatalogueRole = Qt::UserRole + 1;

    // Statements that create the tables of the library and project databases.
    static const char* const CreateParametersTableSql;
    static const char* const CreateDevicesTableSql; // text columns declared TEXT
    static const char* const CreateKitsTableSql;
    static const char* const CreateKitsDevicesTableSql;
    static const char* const CreateKitsAdditionalTableSql;

    // Folder of the catalogue files and of the library database.
    static QString GetDatabasesFolder();
    // Path of the library database "Parameters.sqlite3".
    static std::string GetLibraryDatabasePath();
    // A catalogue name is a plain file stem: not empty, no "/", "\", ".." or NUL, and nothing
    // that QDir takes for an absolute path (a resource name ":x" included).
    static bool IsCatalogueName(const std::string& name);

    // zenta::FileSignature with the change counter of the database header, which every write
    // transaction changes: a write within one tick of the file system's clock that leaves the
    // size alone still tells.
    static std::string DatabaseSignature(const std::string& path);
    // The catalogue files (*.xml) of the catalogue folder, in the order the folder lists them;
    // complete, when given, tells whether the folder could be read to its end (a missing folder
    // cannot).
    static std::vector<std::string> CatalogueFiles(bool* complete = nullptr);
    // ASCII letters upper-cased byte by byte, as SQLite's upper(); other bytes (UTF-8) stay.
    static std::string UpperAscii(std::string text);
    // Path of a catalogue file; the empty string for a name that is not a catalogue name.
    static std::string GetDatabasePath(const std::string& name);
    // Whether the path names a catalogue file: one named "*.xml" (in any letter case) right in
    // the catalogue folder.
    static bool IsCatalogueFile(const std::string& path);
    // Why the catalogue file at path cannot be read as a catalogue, judged by what SQLite makes
    // of its first page (a file that is none, or is cut short, shows there) and by its size (a
    // file of no bytes); empty when it can be read so far, or is locked for now. Nothing is
    // noted.
    static std::string CatalogueFailure(const std::string& path);
    static std::string GetColumnText(sqlite3_stmt* statement, const std::string& name);
    static double GetDouble(const std::string& text, double defaultValue);

    static Device GetDeviceInfo(const std::string& first, const std::string& table,
                                const std::string& name, const std::string& model);
    static Dimensions GetDeviceDimensions(const std::string& first, const std::string& table,
                                          const std::string& name, const std::string& model);
    // GetDeviceDimensions for the look-ups of one action: per catalogue one read-only connection
    // and one prepared statement, kept while the object lives, and each model answered once.
    class DimensionsLookup
    {
    public:
        DimensionsLookup();
        ~DimensionsLookup();
        DimensionsLookup(const DimensionsLookup&) = delete;
        DimensionsLookup& operator=(const DimensionsLookup&) = delete;

        // What GetDeviceDimensions(_, table, name, model) gives.
        Dimensions get(const std::string& table, const std::string& name, const std::string& model);

    private:
        struct Catalogue;
        // By (table, catalogue name).
        std::map<std::pair<std::string, std::string>, std::unique_ptr<Catalogue>> m_catalogues;
        // By (table, catalogue name, model upper-cased).
        std::map<std::tuple<std::string, std::string, std::string>, Dimensions> m_answers;
    };
    static std::vector<HardOption> GetHardOptions(const std::string& manufacturer,
                                                  const std::string& model);
    static HardOption GetHardOption(const std::string& manufacturer, const std::string& option);
    static std::vector<SoftOption> GetSoftOptions(const std::string& manufacturer,
                                                  const std::string& model);
    static SoftOption GetSoftOption(const std::string& manufacturer, const std::string& option);

    static void GetModelsFromFull(const std::string& text, QComboBox* manufacturers,
                                  QListView* list);
    // Hits grouped by catalogue in box order; every row carries its catalogue (CatalogueRole).
    // With an index the catalogues are searched in memory, each file read once while it stays
    // as it is; the hits are the same.
    static void GetModelsFromAllDatabases(const std::string& text, QComboBox* manufacturers,
                                          QListView* list, ModelSearchIndex* index = nullptr);
    static void GetDatabaseCache(std::vector<DeviceCache>& devices,
                                 std::vector<OptionCache>& options);

    // Runs fixed statement text (several statements allowed); creates a missing file.
    static void RunQuery(const std::string& path, const std::string& sql);
    // Runs one statement with bound values; creates a missing file. False on any failure.
    static bool RunQuery(const std::string& path, const std::string& sql, const Params& params);
    static std::string ReturnValue(const std::string& path, const std::string& sql,
                                   const Params& params = {});
    static std::vector<std::string> ReturnList(const std::string& connection,
                                               const std::string& sql, const std::string& column,
                                               const Params& params = {});

    // Why SQLite cannot use the existing file at path: its message for the first of the reads
    // that fails (each run to its last row) or, when they all succeed, for a page damaged
    // anywhere in the file or a file it can only read; empty when none fails. Nothing is
    // written, and a missing file is not created.
    static std::string UseFailure(const std::string& path, const std::vector<std::string>& reads);

    // Library and project databases.
    static std::vector<Parameter> ReturnParameters(const std::string& path, const std::string& sql,
                                                   const Params& params = {});
    static std::vector<ProjectAttribute> ReturnProjectAttributes(const std::string& path,
                                                                 const std::string& sql,
                                                                 const Params& params = {});
    // For each key, what ReturnParameters(path, sql, key) or ReturnProjectAttributes(path, sql,
    // key) gives, in key order; one connection and one prepared statement for all of them,
    // equal keys and parameter ids asked once.
    static std::vector<std::vector<Parameter>>
    ReturnParametersForKeys(const std::string& path, const std::string& sql,
                            const std::vector<Params>& keys);
    // ReturnParametersForKeys with "SELECT * FROM Devices WHERE manufacturer = ?1 AND model =
    // ?2" for (manufacturer, model) keys; a Devices table without indexes is read once for all.
    static std::vector<std::vector<Parameter>>
    ReturnDeviceParameters(const std::string& path, const std::vector<Params>& keys);
    static std::vector<std::vector<ProjectAttribute>>
    ReturnProjectAttributesForKeys(const std::string& path, const std::string& sql,
                                   const std::vector<Params>& keys);
    static AllParametersResult GetAllParameters(const QString& path, const QString& manufacturer,
                                                const QString& model);
    static AllParametersResult GetAllProjectAttributes(const QString& path,
                                                       const QString& manufacturer,
                                                       const QString& model,
                                                       const QString& sysname);
    static std::vector<Kit> ReturnKits(const std::string& path, const std::string& sql,
                                       const Params& params = {});
    static std::vector<KitDevice> ReturnKitDevices(const std::string& path, const std::string& sql,
                                                   const Params& params = {});
    static std::vector<KitAdditional>
    ReturnKitAdditional(const std::string& path, const std::string& sql, const Params& params = {});
    static void CheckIfTableExistsDeviceAssignments(const std::string& path);
    static void CheckIfTableExistsAssignments(const std::string& path);
    // Both checks above, in the order EquipmentAssignments, Assignments, printing only what is
    // wrong: what every equipment list build asks, without a report of the normal outcome.
    static void EnsureAssignmentTables(const std::string& path);
    static std::vector<DeviceAssignment> LoadDeviceAssignments(const std::string& path,
                                                               const std::string& filter);
    static std::vector<Assignment> LoadAssignments(const std::string& path,
                                                   const std::string& filter);
};
