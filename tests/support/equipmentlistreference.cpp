#include "equipmentlistreference.h"

#include <QHash>
#include <QString>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/EquipmentList/BlockRowReaders.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/EquipmentList/ListRows.h"
#include "Classes/Records/DeviceAssignment.h"
#include "Classes/Records/DeviceCache.h"
#include "Classes/Records/OptionCache.h"
#include "GUI/SqliteMethods.h"
#include "arxhost.h"

using namespace zenta::equipmentlist;

namespace {

// Catalogue comments of every device and option row, refilled at the start of each list.
std::vector<DeviceCache> deviceCache;
std::vector<OptionCache> optionsCache;

QString GetDescriptionFromDeviceCache(const EquipmentItem& row,
                                      const std::vector<DeviceCache>& cache)
{
    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string model = row.Model.toStdString();
    for (const DeviceCache& entry : cache) {
        if (entry.Manufacturer == manufacturer && entry.Model == model)
            return QString::fromStdString(entry.Comment);
    }
    return QStringLiteral("Description");
}

// Options are matched by manufacturer and option name; the device model plays no part.
QString GetDescriptionFromOptionCache(const EquipmentItem& row,
                                      const std::vector<OptionCache>& cache)
{
    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string optionName = row.Model.toStdString();
    for (const OptionCache& entry : cache) {
        if (entry.Manufacturer == manufacturer && entry.OptName == optionName)
            return QString::fromStdString(entry.Comment);
    }
    return QStringLiteral("Description");
}

// Rows already listed, by Manufacturer, Model and Sysname (exact).
using RowKey = std::tuple<QString, QString, QString>;

RowKey keyOf(const EquipmentItem& row)
{
    return RowKey(row.Manufacturer, row.Model, row.Sysname);
}

struct RowKeyHash
{
    size_t operator()(const RowKey& key) const
    {
        return qHashMulti(0, std::get<0>(key), std::get<1>(key), std::get<2>(key));
    }
};

using ListedRows = std::unordered_set<RowKey, RowKeyHash>;

bool IsDuplicate(const EquipmentItem& row, const ListedRows& listed)
{
    return listed.count(keyOf(row)) != 0;
}

// The comment of an option row, by its Manufacturer and Model (the option name).
using OptionDescription = std::function<QString(const EquipmentItem&)>;

// Fills an option row. deviceManufacturer, when given, is the device row's Manufacturer that
// `manufacturer` was made from and reads back the same.
void optionRow(EquipmentItem& row, const QString& type, const std::string& manufacturer,
               const QString* deviceManufacturer, const std::string& name,
               const OptionDescription& describe)
{
    row.Type = type;
    row.Manufacturer =
        deviceManufacturer ? *deviceManufacturer : QString::fromStdString(manufacturer);
    row.Model = QString::fromStdString(name);
    row.Description = describe(row);
}

// The block rows in the given order, each device row followed by its hard-option rows, then its
// soft-option rows; room is made for `more` rows to come after. The rows are moved out.
template <class Rows>
QList<EquipmentItem> ExpandOptions(Rows& rows, const std::vector<size_t>& order,
                                   const OptionDescription& describe, qsizetype more)
{
    qsizetype total = static_cast<qsizetype>(rows.size()) + more;
    for (const EquipmentItem& row : rows)
        if (row.Type == QLatin1String("Device"))
            total += row.hardOptions.size() + row.softOptions.size();
    QList<EquipmentItem> expanded;
    expanded.reserve(total);
    for (size_t index : order) {
        EquipmentItem& row = rows[index];
        const bool device = row.Type == QLatin1String("Device");
        const QList<HardOption> hard = row.hardOptions;
        const QList<SoftOption> soft = row.softOptions;
        // The options' manufacturer is the device's, as UTF-8; valid UTF-16 reads back the same.
        const QString manufacturer = row.Manufacturer;
        const QString* shared = QStringView(manufacturer).isValidUtf16() ? &manufacturer : nullptr;
        expanded.append(std::move(row));
        if (!device)
            continue;
        for (const HardOption& option : hard)
            optionRow(expanded.emplace_back(), QStringLiteral("Hard Option"), option.Manufacturer,
                      shared, option.OptName, describe);
        for (const SoftOption& option : soft)
            optionRow(expanded.emplace_back(), QStringLiteral("Soft Option"), option.Manufacturer,
                      shared, option.OptName, describe);
    }
    return expanded;
}

// Rows merged by Manufacturer|Model|Description: the first row of a key kept whole, later
// integer quantities added to it; the merged rows in ascending key order.
QList<EquipmentItem> SummarizeAssignments(const QList<EquipmentItem>& rows)
{
    QHash<QString, qsizetype> byKey;
    std::vector<std::pair<QString, EquipmentItem>> merged;
    for (const EquipmentItem& row : rows) {
        QString key = row.Manufacturer + "|" + row.Model + "|" + row.Description;
        const auto found = byKey.constFind(key);
        if (found == byKey.constEnd()) {
            byKey.insert(key, static_cast<qsizetype>(merged.size()));
            merged.emplace_back(std::move(key), row);
            continue;
        }
        EquipmentItem& stored = merged[static_cast<size_t>(*found)].second;
        qlonglong first = 0;
        qlonglong added = 0;
        qlonglong sum = 0;
        if (readInteger(stored.Quantity, first) && readInteger(row.Quantity, added)
            && !__builtin_add_overflow(first, added, &sum))
            stored.Quantity = QString::number(sum);
    }
    // Keys are distinct, so the order is the one an ordered map of the keys gives.
    std::sort(merged.begin(), merged.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<EquipmentItem> result;
    result.reserve(static_cast<qsizetype>(merged.size()));
    for (auto& entry : merged)
        result.append(std::move(entry.second));
    return result;
}

// The row of a drawing assignment: the library row it names (one per object), or its own texts.
EquipmentItem assignmentRow(const Assignment& assignment, const DeviceAssignment* match)
{
    if (match)
        return namingRow(QString::fromStdString(match->Family),
                         QString::fromStdString(match->Manufacturer),
                         QString::fromStdString(match->Model),
                         QString::fromStdString(match->Description), QStringLiteral("1"));
    return namingRow(assignment.Family, QString(), QString(), assignment.Description,
                     assignment.Quantity);
}

QList<EquipmentItem> assignmentRows()
{
    const std::string pathUtf8 = SqliteMethods::GetLibraryDatabasePath();
    const QList<Assignment> assignments = EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();

    SqliteMethods::EnsureAssignmentTables(pathUtf8);
    const std::vector<DeviceAssignment> library =
        SqliteMethods::LoadDeviceAssignments(pathUtf8, "");

    QList<EquipmentItem> rows;
    rows.reserve(assignments.size());
    for (const Assignment& assignment : assignments) {
        const DeviceAssignment* match = nullptr;
        for (const DeviceAssignment& candidate : library) {
            const QString text = QString::fromStdString(candidate.Manufacturer) + " "
                                 + QString::fromStdString(candidate.Model) + " "
                                 + QString::fromStdString(candidate.Description);
            if (assignment.Description == text) {
                match = &candidate;
                break;
            }
        }
        rows.append(assignmentRow(assignment, match));
    }
    return SummarizeAssignments(rows);
}

// Keeps a block row unless it repeats a listed one or is of a kind the list leaves out.
template <class Rows>
void keepBlockRow(EquipmentItem&& row, Rows& rows, ListedRows& listed)
{
    if (IsDuplicate(row, listed))
        return;
    if (row.Type.isEmpty() || row.Type == QLatin1String("not_zenta")
        || row.Type == QLatin1String("Rack Side"))
        return;
    // Panels drawn inside a rack elevation are copies of a listed panel.
    if (row.inRack && row.Type.contains(QLatin1String("Panel")))
        return;
    listed.insert(keyOf(row));
    rows.push_back(std::move(row));
}

// Steps once the block rows are read: sort, option rows, panel
// connector rows, assignment rows, numbers.
template <class Rows>
QList<EquipmentItem> finishList(Rows& rows, const OptionDescription& optionDescription,
                                QList<EquipmentItem> assignments)
{
    // Sorting positions keeps the rows where they are; a stable sort of positions orders the
    // rows as a stable sort of the rows would.
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&rows](size_t a, size_t b) { return rows[a].Sysname < rows[b].Sysname; });
    const std::map<std::wstring, int> panelConnectors = CountPanelConnectors();
    QList<EquipmentItem> list =
        ExpandOptions(rows, order, optionDescription,
                      static_cast<qsizetype>(panelConnectors.size()) + assignments.size());

    for (const auto& [type, count] : panelConnectors) {
        EquipmentItem row;
        row.Type = QStringLiteral("Panel Connector");
        row.Model = QString::fromStdWString(type);
        row.Quantity = QString::number(count);
        list.append(std::move(row));
    }

    for (EquipmentItem& row : assignments)
        list.append(std::move(row));
    numberRows(list);
    return list;
}

// HandleItem's row, a device's description from the device cache: with the list's look-ups
// forgotten HandleDevice finds none of its own.
EquipmentItem handleItem(const AcDbObjectId& id)
{
    EquipmentItem row = EquipmentListMethods::HandleItem(id);
    if (row.Type == QLatin1String("Device"))
        row.Description = GetDescriptionFromDeviceCache(row, deviceCache);
    return row;
}

} // namespace

QList<EquipmentItem> reference::GetEquipmentListFromDrawingPlain()
{
    // Its descriptions come from the device cache alone, not from what fast builds found.
    EquipmentListMethods::ClearCaches();
    SqliteMethods::GetDatabaseCache(deviceCache, optionsCache);
    ClearPanelConnectors();

    QList<EquipmentItem> list;
    std::vector<AcDbObjectId> ids;
    if (EquipmentListMethods::GetAllBlockReferences(ids, nullptr) == Acad::eOk) {
        ListedRows listed;
        list.reserve(static_cast<qsizetype>(ids.size()));
        for (const AcDbObjectId& id : ids)
            keepBlockRow(handleItem(id), list, listed);
    }
    return finishList(
        list,
        [](const EquipmentItem& row) { return GetDescriptionFromOptionCache(row, optionsCache); },
        assignmentRows());
}
