#include "Classes/EquipmentList/EquipmentListMethods.h"

#include <QHash>
#include <QMap>
#include <QPair>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/Attributes/HostGuards.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/BlockAttributes.h"
#include "Classes/EquipmentList/CatalogueLookups.h"
#include "Classes/Records/DeviceAssignment.h"
#include "Classes/Records/DeviceCache.h"
#include "Classes/Records/Dimensions.h"
#include "Classes/Records/OptionCache.h"
#include "GUI/SqliteMethods.h"

using zenta::DocumentWriteLock;
using zenta::ExplodedEntities;
using zenta::OpenedObject;

namespace {

// Catalogue comments of every device and option row, refilled at the start of each list.
std::vector<DeviceCache> deviceCache;
std::vector<OptionCache> optionsCache;
// Hash indexes over the two caches and the catalogues' dimensions, kept while no catalogue
// file changes.
CatalogueLookups catalogueLookups;
// TYPE texts of the termination panels read since the last list build started.
std::vector<std::wstring> connectors;

std::function<void(const EquipmentItem&)> updateProbe;

const char* const kNotFound = "not_found";

std::string libraryDatabasePath()
{
    return SqliteMethods::GetLibraryDatabasePath();
}

// Printf's %g: six significant digits, no trailing zeros.
QString generalNumber(double value)
{
    return QString::asprintf("%g", value);
}

// Attribute texts of one open block, each look-up walking its attributes as the host stores
// them. What read() returns stays valid as long as the reader.
class LiveAttributes
{
public:
    explicit LiveAttributes(AcDbBlockReference* block) : m_block(block) {}
    const std::wstring* operator()(const wchar_t* tag, bool exact)
    {
        std::wstring value = StaticGeometry::GetAttributeValue(m_block, tag, exact);
        if (value == L"not_found")
            return nullptr;
        m_values.push_back(std::move(value));
        return &m_values.back();
    }

private:
    AcDbBlockReference* m_block;
    std::deque<std::wstring> m_values;
};

// The same look-ups answered from the block's (tag, text) pairs, read once.
class CopiedAttributes
{
public:
    explicit CopiedAttributes(const BlockAttributes& attributes) : m_attributes(attributes) {}
    const std::wstring* operator()(const wchar_t* tag, bool exact) const
    {
        return m_attributes.find(tag, exact);
    }

private:
    const BlockAttributes& m_attributes;
};

// A looked-up text as the row shows it; a missing attribute shows "not_found".
QString textOf(const std::wstring* value)
{
    return value ? QString::fromStdWString(*value) : QString::fromLatin1(kNotFound);
}

template <class Read>
QString attributeText(Read& read, const wchar_t* tag)
{
    return textOf(read(tag, true));
}

// What patch and termination panels have alike: one unit of `type` at its LOCATION, sized by
// the attributes <prefix>HEIGHT, <prefix>WIDTH and <prefix>DEPTH.
template <class Read>
void readPanel(Read& read, const QString& type, const std::wstring& prefix, EquipmentItem& row)
{
    row.Type = type;
    row.Quantity = QStringLiteral("1");
    row.Location = attributeText(read, L"LOCATION");
    row.Height = attributeText(read, (prefix + L"HEIGHT").c_str());
    row.Width = attributeText(read, (prefix + L"WIDTH").c_str());
    row.Depth = attributeText(read, (prefix + L"DEPTH").c_str());
}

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

// Width of a rack view: the distance between its two vertical frame lines, in millimetres.
double GetXDistanceBetweenLines(AcDbBlockReference* reference)
{
    if (!reference)
        return 0.0;
    ExplodedEntities pieces;
    if (reference->explode(pieces.items()) != Acad::eOk)
        return 0.0;
    std::vector<double> xs;
    for (int i = 0; i < pieces.items().length(); ++i) {
        auto* entity = static_cast<AcDbEntity*>(pieces.items()[i]);
        AcDbLine* line = entity ? AcDbLine::cast(entity) : nullptr;
        if (!line)
            continue;
        const AcGePoint3d start = line->startPoint();
        const AcGePoint3d end = line->endPoint();
        if (std::fabs(start.x - end.x) < 1e-6)
            xs.push_back(start.x);
    }
    if (xs.size() != 2)
        return 0.0;
    return std::fabs(xs[1] - xs[0]) * 10.0;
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

std::map<std::wstring, int> CountPanelConnectors()
{
    std::map<std::wstring, int> counts;
    for (const std::wstring& type : connectors)
        ++counts[type];
    return counts;
}

bool readInteger(const QString& text, qlonglong& value)
{
    bool ok = false;
    value = text.toLongLong(&ok, 10);
    return ok;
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
    EquipmentItem row;
    if (match) {
        row.Type = QString::fromStdString(match->Family);
        row.Manufacturer = QString::fromStdString(match->Manufacturer);
        row.Model = QString::fromStdString(match->Model);
        row.Description = QString::fromStdString(match->Description);
        row.Quantity = QStringLiteral("1");
    } else {
        row.Type = assignment.Family;
        row.Description = assignment.Description;
        row.Quantity = assignment.Quantity;
    }
    return row;
}

QList<EquipmentItem> assignmentRows()
{
    const std::string pathUtf8 = libraryDatabasePath();
    const QList<Assignment> assignments = EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();

    SqliteMethods::CheckIfTableExistsAssignments(pathUtf8);
    SqliteMethods::CheckIfTableExistsDeviceAssignments(pathUtf8);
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

void numberRows(QList<EquipmentItem>& list)
{
    int main = 1;
    int sub = 1;
    char base[32] = "";
    char number[48];
    for (EquipmentItem& row : list) {
        if (row.Type != QLatin1String("Hard Option") && row.Type != QLatin1String("Soft Option")) {
            std::snprintf(base, sizeof base, "%05d", main);
            const int length = std::snprintf(number, sizeof number, "%s.0", base);
            row.Number = QString::fromLatin1(number, length);
            sub = 1;
            ++main;
        } else {
            const int length = std::snprintf(number, sizeof number, "%s.%d", base, sub);
            row.Number = QString::fromLatin1(number, length);
            ++sub;
        }
    }
}

// The attribute that carries a block's own system name, chosen by the block's row type.
const wchar_t* nameTagFor(const QString& type)
{
    if (type == QLatin1String("Device"))
        return L"SYSNAME";
    if (type.contains(QLatin1String("Patch")))
        return L"PATCHNAME";
    if (type.contains(QLatin1String("Termination")))
        return L"TERMNAME";
    if (type.contains(QLatin1String("Rack")))
        return L"RACKNAME";
    return nullptr;
}

bool isListedKind(const EquipmentItem& row)
{
    return !row.Type.isEmpty() && row.Type != QLatin1String("not_zenta");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

Acad::ErrorStatus EquipmentListMethods::GetAllBlockReferences(std::vector<AcDbObjectId>& ids,
                                                              AcDbBlockTableRecord* space)
{
    ids.clear();

    OpenedObject<AcDbBlockTableRecord> ownSpace;
    AcDbBlockTableRecord* record = space;
    if (!record) {
        AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
        if (!db)
            return static_cast<Acad::ErrorStatus>(124);
        const Acad::ErrorStatus es = CommonMethods::GetModelSpace(ownSpace, db, AcDb::kForRead);
        if (es != Acad::eOk)
            return es;
        record = ownSpace.get();
    }

    AcDbBlockTableRecordIterator* rawIterator = nullptr;
    Acad::ErrorStatus es = record->newIterator(rawIterator, true, true);
    if (es != Acad::eOk)
        return es;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator(rawIterator);

    std::vector<AcDbObjectId> found;
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* rawEntity = nullptr;
        if (iterator->getEntity(rawEntity, AcDb::kForRead) != Acad::eOk || !rawEntity)
            continue;
        OpenedObject<AcDbEntity> entity(rawEntity);
        if (entity->isKindOf(AcDbBlockReference::desc()))
            found.push_back(entity->objectId());
    }
    ids = std::move(found);
    return Acad::eOk;
}

namespace {

// The row readers, over either kind of attribute source (LiveAttributes, CopiedAttributes).

// The tags "OPTION i" and "HARD OPTION i" of the option loop, made once.
const std::vector<std::pair<std::wstring, std::wstring>>& optionTags()
{
    static const std::vector<std::pair<std::wstring, std::wstring>> tags = [] {
        std::vector<std::pair<std::wstring, std::wstring>> made(500);
        for (int i = 1; i < 500; ++i)
            made[static_cast<size_t>(i)] = {L"OPTION " + std::to_wstring(i),
                                            L"HARD OPTION " + std::to_wstring(i)};
        return made;
    }();
    return tags;
}

// MODEL split at blanks, empty parts dropped: the first word and the others joined by one blank.
DeviceName splitModel(const std::wstring* text)
{
    DeviceName name;
    if (!text) {
        name.manufacturer = QString::fromLatin1(kNotFound);
        return name;
    }
    const std::wstring& model = *text;
    size_t position = 0;
    bool first = true;
    std::wstring rest;
    while (position < model.size()) {
        const size_t start = model.find_first_not_of(L' ', position);
        if (start == std::wstring::npos)
            break;
        size_t end = model.find(L' ', start);
        if (end == std::wstring::npos)
            end = model.size();
        if (first) {
            name.manufacturer =
                QString::fromWCharArray(model.data() + start, static_cast<qsizetype>(end - start));
            first = false;
        } else {
            if (!rest.empty())
                rest += L' ';
            rest.append(model, start, end - start);
        }
        position = end;
    }
    name.model = QString::fromStdWString(rest);
    return name;
}

// HandleDevice without the catalogue description.
template <class Read>
void readDevice(Read& read, EquipmentItem& row)
{
    row.Location = attributeText(read, L"LOCATION");
    row.IP = attributeText(read, L"IP");
    row.Power = attributeText(read, L"POWER");
    row.Type = QStringLiteral("Device");
    row.Quantity = QStringLiteral("1");

    const DeviceName name = splitModel(read(L"MODEL", true));
    row.Manufacturer = name.manufacturer;
    row.Model = name.model;

    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string model = row.Model.toStdString();
    const auto& tags = optionTags();
    for (int i = 1; i < 500; ++i) {
        const std::wstring* soft = read(tags[static_cast<size_t>(i)].first.c_str(), false);
        const std::wstring* hard = read(tags[static_cast<size_t>(i)].second.c_str(), false);
        if (soft) {
            SoftOption option;
            option.Manufacturer = manufacturer;
            option.Model = model;
            option.OptName = QString::fromStdWString(*soft).toStdString();
            row.softOptions.append(option);
        }
        if (hard) {
            HardOption option;
            option.Manufacturer = manufacturer;
            option.Model = model;
            option.OptName = QString::fromStdWString(*hard).toStdString();
            row.hardOptions.append(option);
        }
        if (!soft && !hard)
            break;
    }

    row.inRack = read(L"RACK", true) != nullptr;
}

template <class Read>
void readPatchPanel(Read& read, EquipmentItem& row)
{
    readPanel(read, QStringLiteral("Patch Panel"), L"PATCH", row);
    const QString quantity = attributeText(read, L"QUANTITY");
    const QString type = attributeText(read, L"TYPE");
    row.Model = QString::asprintf("Patch Panel, Size is %s, Depth is %s, Connectors: %s",
                                  quantity.toUtf8().constData(), row.Depth.toUtf8().constData(),
                                  type.toUtf8().constData());
    row.inRack = read(L"RACK", true) != nullptr;
}

template <class Read>
void readTerminationPanel(Read& read, EquipmentItem& row)
{
    readPanel(read, QStringLiteral("Termination Panel"), L"TERM", row);
    const QString description = attributeText(read, L"FULL DESCRIPTION");
    const std::wstring* type = read(L"TYPE", true);
    row.Model = QString::asprintf("Term Panel with connectors:%s, depth is %s",
                                  description.toUtf8().constData(), row.Depth.toUtf8().constData());
    // Rack copies carry no TYPE; counting them would list a "not_found" connector.
    if (type)
        connectors.push_back(*type);
    row.inRack = read(L"RACK", true) != nullptr;
}

template <class Read>
void readRack(Read& read, AcDbBlockReference* block, EquipmentItem& row)
{
    const QString view = attributeText(read, L"RACKVIEW");
    row.Type = view == QLatin1String("SIDE") ? QStringLiteral("Rack Side") : QStringLiteral("Rack");
    row.Quantity = QStringLiteral("1");
    const QString size = attributeText(read, L"SIZE");
    row.Depth = attributeText(read, L"DEPTH");
    const double width = GetXDistanceBetweenLines(block);

    bool ok = false;
    double units = size.toDouble(&ok);
    if (!ok || !std::isfinite(units))
        units = 0.0;
    row.Width = generalNumber(std::ceil(width));
    row.Height = generalNumber(units * 4.4);
    row.Model = QString::asprintf("Rack, width %s, %s units, depth %s",
                                  generalNumber(width).toUtf8().constData(),
                                  size.toUtf8().constData(), row.Depth.toUtf8().constData());
}

void setDimensions(EquipmentItem& row, const Dimensions& size)
{
    row.Width = generalNumber(size.width);
    row.Height = generalNumber(size.height);
    row.Depth = generalNumber(size.depth);
}

// What the list builds look up in the catalogues, each answer found once while the catalogue
// files stay as they were: per device model its description and formatted dimensions, per
// option its description.
class BuildLookups
{
public:
    explicit BuildLookups(CatalogueLookups& catalogues) : m_catalogues(catalogues) {}

    // Starts a build; forgets every answer when the catalogues were read again.
    void startBuild(std::vector<DeviceCache>& devices, std::vector<OptionCache>& options)
    {
        if (!m_catalogues.startBuild(devices, options)) {
            m_models.clear();
            m_options.clear();
        }
    }

    // Description, Width, Height and Depth of a device row, by its Manufacturer and Model.
    void describeDevice(EquipmentItem& row)
    {
        const QPair<QString, QString> key(row.Manufacturer, row.Model);
        auto known = m_models.constFind(key);
        if (known == m_models.constEnd())
            known = m_models.insert(key, lookUpModel(row));
        row.Description = known->description;
        row.Width = known->width;
        row.Height = known->height;
        row.Depth = known->depth;
    }

    // The description of an option row, by its Manufacturer and Model (the option name).
    QString optionDescription(const EquipmentItem& row)
    {
        const QPair<QString, QString> key(row.Manufacturer, row.Model);
        auto known = m_options.constFind(key);
        if (known == m_options.constEnd()) {
            const OptionCache* option =
                m_catalogues.findOption(row.Manufacturer.toStdString(), row.Model.toStdString());
            known = m_options.insert(key, option ? QString::fromStdString(option->Comment)
                                                 : QStringLiteral("Description"));
        }
        return *known;
    }

private:
    struct ModelTexts
    {
        QString description;
        QString width;
        QString height;
        QString depth;
    };

    ModelTexts lookUpModel(const EquipmentItem& row)
    {
        const std::string manufacturer = row.Manufacturer.toStdString();
        const std::string model = row.Model.toStdString();
        ModelTexts texts;
        const DeviceCache* device = m_catalogues.findDevice(manufacturer, model);
        texts.description =
            device ? QString::fromStdString(device->Comment) : QStringLiteral("Description");
        const Dimensions size = m_catalogues.dimensions(manufacturer, model);
        texts.width = generalNumber(size.width);
        texts.height = generalNumber(size.height);
        texts.depth = generalNumber(size.depth);
        return texts;
    }

    CatalogueLookups& m_catalogues;
    QHash<QPair<QString, QString>, ModelTexts> m_models;
    QHash<QPair<QString, QString>, QString> m_options;
};

BuildLookups buildLookups(catalogueLookups);

// HandleItem on a block already open, its attributes read once, the catalogue asked through
// the build's look-ups.
EquipmentItem readItem(AcDbBlockReference* block, const BlockAttributes& attributes,
                       BuildLookups& lookups)
{
    CopiedAttributes read(attributes);
    EquipmentItem row;
    if (const std::wstring* sysname = read(L"SYSNAME", true)) {
        row.Sysname = QString::fromStdWString(*sysname);
        readDevice(read, row);
        lookups.describeDevice(row);
    } else if (const std::wstring* patchName = read(L"PATCHNAME", true)) {
        row.Sysname = QString::fromStdWString(*patchName);
        readPatchPanel(read, row);
    } else if (const std::wstring* termName = read(L"TERMNAME", true)) {
        row.Sysname = QString::fromStdWString(*termName);
        readTerminationPanel(read, row);
    } else if (const std::wstring* rackName = read(L"RACKNAME", true)) {
        row.Sysname = QString::fromStdWString(*rackName);
        readRack(read, block, row);
    } else {
        row.Type = QStringLiteral("not_zenta");
    }
    return row;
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

// One walk of model space: the kept block rows and every entity's assignments, in model-space
// order, as GetAllBlockReferences with HandleItem and GetAssignmentsFromDrawing give them.
void walkModelSpace(BuildLookups& lookups, std::vector<EquipmentItem>& list,
                    QList<Assignment>& assignments)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForRead) != Acad::eOk)
        return;
    AcDbBlockTableRecordIterator* rawIterator = nullptr;
    if (modelSpace->newIterator(rawIterator, true, true) != Acad::eOk)
        return;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator(rawIterator);

    ListedRows listed;
    BlockAttributes attributes;
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* rawEntity = nullptr;
        if (iterator->getEntity(rawEntity, AcDb::kForRead) != Acad::eOk || !rawEntity)
            continue;
        OpenedObject<AcDbEntity> entity(rawEntity);
        if (entity->isKindOf(AcDbBlockReference::desc())) {
            auto* block = static_cast<AcDbBlockReference*>(entity.get());
            attributes.read(block);
            keepBlockRow(readItem(block, attributes, lookups), list, listed);
        }
        assignments.append(EquipmentAssignmentsMethods::GetAssignmentsFromEntity(entity.get()));
    }
}

// The library's device assignments with their "Manufacturer Model Description" texts hashed
// once (the first row of a text answers, as the linear search does); each drawing assignment
// merged as it comes (SummarizeAssignments), a row made only for the first of its key.
QList<EquipmentItem> assignmentRowsHashed(const QList<Assignment>& assignments)
{
    const std::string pathUtf8 = libraryDatabasePath();
    SqliteMethods::CheckIfTableExistsAssignments(pathUtf8);
    SqliteMethods::CheckIfTableExistsDeviceAssignments(pathUtf8);
    const std::vector<DeviceAssignment> library =
        SqliteMethods::LoadDeviceAssignments(pathUtf8, "");

    QHash<QString, size_t> byText;
    std::vector<QString> libraryKeys(library.size());
    byText.reserve(static_cast<qsizetype>(library.size()));
    for (size_t i = 0; i < library.size(); ++i) {
        const DeviceAssignment& candidate = library[i];
        const QString manufacturer = QString::fromStdString(candidate.Manufacturer);
        const QString model = QString::fromStdString(candidate.Model);
        const QString description = QString::fromStdString(candidate.Description);
        const QString text = manufacturer + " " + model + " " + description;
        if (!byText.contains(text))
            byText.insert(text, i);
        libraryKeys[i] = manufacturer + "|" + model + "|" + description;
    }

    QHash<QString, qsizetype> byKey;
    std::vector<std::pair<QString, EquipmentItem>> merged;
    for (const Assignment& assignment : assignments) {
        const auto found = byText.constFind(assignment.Description);
        const DeviceAssignment* match = found == byText.constEnd() ? nullptr : &library[*found];
        QString key = match ? libraryKeys[*found] : "||" + assignment.Description;
        const auto stored = byKey.constFind(key);
        if (stored == byKey.constEnd()) {
            byKey.insert(key, static_cast<qsizetype>(merged.size()));
            merged.emplace_back(std::move(key), assignmentRow(assignment, match));
            continue;
        }
        EquipmentItem& row = merged[static_cast<size_t>(*stored)].second;
        const QString quantity = match ? QStringLiteral("1") : assignment.Quantity;
        qlonglong first = 0;
        qlonglong added = 0;
        qlonglong sum = 0;
        if (readInteger(row.Quantity, first) && readInteger(quantity, added)
            && !__builtin_add_overflow(first, added, &sum))
            row.Quantity = QString::number(sum);
    }
    std::sort(merged.begin(), merged.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<EquipmentItem> result;
    result.reserve(static_cast<qsizetype>(merged.size()));
    for (auto& entry : merged)
        result.append(std::move(entry.second));
    return result;
}

// Steps shared by both list builds once the block rows are read: sort, option rows, panel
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

} // namespace

EquipmentItem EquipmentListMethods::HandleItem(const AcDbObjectId& id)
{
    QString sysname;
    QString patchName;
    QString termName;
    QString rackName;
    {
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
            return EquipmentItem();
        LiveAttributes read(reference.get());
        sysname = attributeText(read, L"SYSNAME");
        if (sysname == QLatin1String(kNotFound))
            patchName = attributeText(read, L"PATCHNAME");
        if (sysname == QLatin1String(kNotFound) && patchName == QLatin1String(kNotFound))
            termName = attributeText(read, L"TERMNAME");
        if (sysname == QLatin1String(kNotFound) && patchName == QLatin1String(kNotFound)
            && termName == QLatin1String(kNotFound))
            rackName = attributeText(read, L"RACKNAME");
    }

    if (sysname != QLatin1String(kNotFound)) {
        EquipmentItem row = HandleDevice(sysname, id);
        setDimensions(row, SqliteMethods::GetDeviceDimensions(libraryDatabasePath(), "Full_Table",
                                                              row.Manufacturer.toStdString(),
                                                              row.Model.toStdString()));
        return row;
    }
    if (patchName != QLatin1String(kNotFound))
        return HandlePatchPanel(patchName, id);
    if (termName != QLatin1String(kNotFound))
        return HandleTerminationPanel(termName, id);
    if (rackName != QLatin1String(kNotFound))
        return HandleRack(rackName, id);

    EquipmentItem row;
    row.Type = QStringLiteral("not_zenta");
    return row;
}

EquipmentItem EquipmentListMethods::HandleDevice(const QString& sysname, const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = sysname;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    LiveAttributes read(reference.get());
    readDevice(read, row);
    row.Description = GetDescriptionFromDeviceCache(row, deviceCache);
    return row;
}

EquipmentItem EquipmentListMethods::HandlePatchPanel(const QString& name, const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    LiveAttributes read(reference.get());
    readPatchPanel(read, row);
    return row;
}

EquipmentItem EquipmentListMethods::HandleTerminationPanel(const QString& name,
                                                           const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    LiveAttributes read(reference.get());
    readTerminationPanel(read, row);
    return row;
}

EquipmentItem EquipmentListMethods::HandleRack(const QString& name, const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    LiveAttributes read(reference.get());
    readRack(read, reference.get(), row);
    return row;
}

QList<EquipmentItem> EquipmentListMethods::GetEquipmentListFromDrawing()
{
    buildLookups.startBuild(deviceCache, optionsCache);
    connectors.clear();

    // As many rows as last time, most likely: no regrowing of a long list.
    static size_t lastRows = 0;
    std::vector<EquipmentItem> rows;
    rows.reserve(lastRows);
    QList<Assignment> assignments;
    walkModelSpace(buildLookups, rows, assignments);
    lastRows = rows.size();
    return finishList(
        rows, [](const EquipmentItem& row) { return buildLookups.optionDescription(row); },
        assignmentRowsHashed(assignments));
}

QList<EquipmentItem> EquipmentListMethods::GetEquipmentListFromDrawingPlain()
{
    SqliteMethods::GetDatabaseCache(deviceCache, optionsCache);
    connectors.clear();

    QList<EquipmentItem> list;
    std::vector<AcDbObjectId> ids;
    if (GetAllBlockReferences(ids, nullptr) == Acad::eOk) {
        ListedRows listed;
        list.reserve(static_cast<qsizetype>(ids.size()));
        for (const AcDbObjectId& id : ids)
            keepBlockRow(HandleItem(id), list, listed);
    }
    return finishList(
        list,
        [](const EquipmentItem& row) { return GetDescriptionFromOptionCache(row, optionsCache); },
        assignmentRows());
}

// ---------------------------------------------------------------------------------------------
// Writing back

void EquipmentListMethods::SetUpdateProbeForTesting(std::function<void(const EquipmentItem&)> probe)
{
    updateProbe = std::move(probe);
}

void EquipmentListMethods::UpdateEquipmentItem(EquipmentItem item, std::string newSysname)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);

    try {
        AutoCADLayers::AddDefaultLayers();

        std::vector<AcDbObjectId> ids;
        if (GetAllBlockReferences(ids, nullptr) != Acad::eOk)
            return;

        const bool rename = newSysname != CommonMethods::SysnameNotChanged;
        const std::vector<wchar_t> location = CommonMethods::QStringToWCharBuffer(item.Location);
        const std::vector<wchar_t> ip = CommonMethods::QStringToWCharBuffer(item.IP);
        const std::wstring newName = CommonMethods::Utf8ToWstring(newSysname);
        bool textsRenamed = false;

        for (const AcDbObjectId& id : ids) {
            const EquipmentItem row = HandleItem(id);
            if (!isListedKind(row))
                continue;
            const bool sameType =
                row.Type == item.Type
                || (row.Type == QLatin1String("Rack Side") && item.Type == QLatin1String("Rack"));
            if (row.Sysname != item.Sysname || !sameType)
                continue;

            // One pass over the texts per rename: a new name that starts with the old one
            // must not be applied twice.
            if (rename && !textsRenamed) {
                textsRenamed = true;
                CableListMethods::ReplaceMTextPrefixByVariable(
                    CommonMethods::formatQStringToAcString(item.Sysname),
                    AcString(newName.c_str()));
            }

            OpenedObject<AcDbBlockReference> reference;
            if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
                continue;
            if (updateProbe)
                updateProbe(row);
            StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", location.data());
            StaticGeometry::SetAttributeValue(reference.get(), L"IP", ip.data());
            if (!rename)
                continue;
            if (const wchar_t* tag = nameTagFor(row.Type))
                StaticGeometry::SetAttributeValue(reference.get(), tag, newName.c_str());
        }
    } catch (const std::exception& e) {
        const std::wstring message = CommonMethods::Utf8ToWstring(e.what());
        acutPrintf(L"\nException in UpdateEquipmentItem: %ls", message.c_str());
    } catch (...) {
        acutPrintf(L"\nUnknown non-std exception in UpdateEquipmentItem.");
    }
}

void EquipmentListMethods::UpdateLocationInItems(EquipmentItem /*item*/, QString newLocation,
                                                 QString oldLocation)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);

    // No rack has an empty name; an empty old name would claim every blank location.
    if (oldLocation.isEmpty())
        return;

    std::vector<AcDbObjectId> ids;
    if (GetAllBlockReferences(ids, nullptr) != Acad::eOk)
        return;

    for (const AcDbObjectId& id : ids) {
        const EquipmentItem row = HandleItem(id);
        if (!isListedKind(row))
            continue;
        if (!CommonMethods::LocationInRack(row.Location, oldLocation))
            continue;
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        const QString moved =
            CommonMethods::MoveLocationToRack(row.Location, oldLocation, newLocation);
        const std::vector<wchar_t> text = CommonMethods::QStringToWCharBuffer(moved);
        StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", text.data());
    }
}

void EquipmentListMethods::RemoveEquipmentItem(EquipmentItem item, bool onlyInRack,
                                               AcDbBlockTableRecord* space)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);

    std::vector<AcDbObjectId> ids;
    if (GetAllBlockReferences(ids, space) != Acad::eOk)
        return;

    for (const AcDbObjectId& id : ids) {
        const EquipmentItem row = HandleItem(id);
        if (!isListedKind(row))
            continue;
        if (row.Sysname != item.Sysname || row.Type != item.Type)
            continue;
        if (onlyInRack && !row.inRack)
            continue;
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        if (reference->erase() == Acad::eOk)
            reference->recordGraphicsModified();
    }
}
