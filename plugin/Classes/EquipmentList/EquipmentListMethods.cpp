#include "Classes/EquipmentList/EquipmentListMethods.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/BlockAttributes.h"
#include "Classes/EquipmentList/CatalogueLookups.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Records/DeviceAssignment.h"
#include "Classes/Records/DeviceCache.h"
#include "Classes/Records/Dimensions.h"
#include "Classes/Records/OptionCache.h"
#include "GUI/SqliteMethods.h"

#ifdef __linux__
#include <sys/mman.h>
#endif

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

// A large array about to be filled: on Linux it is faulted in 2 MB pages rather than 4 kB ones,
// which for the rows of a long list costs a fraction of the time. Only advice.
void adviseHugePages(const void* data, size_t bytes)
{
#ifdef __linux__
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    if (bytes < 2 * kHugePage)
        return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(data);
    const uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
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
    return value ? QString::fromStdWString(*value) : QStringLiteral("not_found");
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

// A row that names something: these five texts, the others empty.
EquipmentItem namingRow(QString type, QString manufacturer, QString model, QString description,
                        QString quantity)
{
    EquipmentItem row;
    row.Type = std::move(type);
    row.Manufacturer = std::move(manufacturer);
    row.Model = std::move(model);
    row.Description = std::move(description);
    row.Quantity = std::move(quantity);
    return row;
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
    const std::string pathUtf8 = libraryDatabasePath();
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

// value in decimal, zero-padded to at least `width` digits, written at out; the end.
QChar* writeDecimal(QChar* out, unsigned value, int width)
{
    char16_t digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width)
        digits[count++] = u'0';
    while (count > 0)
        *out++ = QChar(digits[--count]);
    return out;
}

// "%05d.0" for each row of its own, "%05d.%d" for an option row under it. The texts are kept for
// the next list, which mostly numbers its rows the same way.
void numberRows(QList<EquipmentItem>& list)
{
    struct NumberText
    {
        unsigned main = 0;
        unsigned sub = 0;
        QString text;
    };
    static std::vector<NumberText> kept;
    constexpr size_t kMaxKept = 1000000;
    if (kept.size() < static_cast<size_t>(list.size()))
        kept.resize(std::min(static_cast<size_t>(list.size()), kMaxKept));

    unsigned main = 0;
    unsigned sub = 0;
    QChar number[32];
    number[0] = QLatin1Char('.');
    QChar* point = number;
    size_t position = 0;
    for (EquipmentItem& row : list) {
        const bool option =
            row.Type == QLatin1String("Hard Option") || row.Type == QLatin1String("Soft Option");
        if (option) {
            ++sub;
        } else {
            ++main;
            sub = 0;
            point = writeDecimal(number, main, 5);
            *point = QLatin1Char('.');
        }
        NumberText* same = position < kept.size() ? &kept[position] : nullptr;
        ++position;
        if (same && same->main == main && same->sub == sub && !same->text.isNull()) {
            row.Number = same->text;
            continue;
        }
        const QChar* end = writeDecimal(point + 1, sub, 1);
        row.Number = QString(number, static_cast<qsizetype>(end - number));
        if (same)
            *same = NumberText{main, sub, row.Number};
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

// Calls visit with every block reference of space (null: model space of the working database),
// open for read, in the record's order; entities that do not open are passed over. 124 without
// a working database.
template <class Visit>
Acad::ErrorStatus forEachBlockReference(AcDbBlockTableRecord* space, Visit visit)
{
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

    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* rawEntity = nullptr;
        if (iterator->getEntity(rawEntity, AcDb::kForRead) != Acad::eOk || !rawEntity)
            continue;
        OpenedObject<AcDbEntity> entity(rawEntity);
        if (entity->isKindOf(AcDbBlockReference::desc()))
            visit(static_cast<AcDbBlockReference*>(entity.get()));
    }
    return Acad::eOk;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading

Acad::ErrorStatus EquipmentListMethods::GetAllBlockReferences(std::vector<AcDbObjectId>& ids,
                                                              AcDbBlockTableRecord* space)
{
    ids.clear();
    std::vector<AcDbObjectId> found;
    const Acad::ErrorStatus es = forEachBlockReference(
        space, [&found](AcDbBlockReference* block) { found.push_back(block->objectId()); });
    if (es == Acad::eOk)
        ids = std::move(found);
    return es;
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

// What QString::fromStdWString(text).toStdString() gives, without the detour for ASCII text.
std::string utf8Of(const std::wstring& text)
{
    std::string ascii(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        if (static_cast<std::make_unsigned_t<wchar_t>>(text[i]) >= 0x80)
            return QString::fromStdWString(text).toStdString();
        ascii[i] = static_cast<char>(text[i]);
    }
    return ascii;
}

// An option of a device as its OPTION i or HARD OPTION i attribute names it.
template <class Option>
Option deviceOption(const std::string& manufacturer, const std::string& model,
                    const std::wstring& name)
{
    Option option;
    option.Manufacturer = manufacturer;
    option.Model = model;
    option.OptName = utf8Of(name);
    return option;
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
        if (soft)
            row.softOptions.append(deviceOption<SoftOption>(manufacturer, model, *soft));
        if (hard)
            row.hardOptions.append(deviceOption<HardOption>(manufacturer, model, *hard));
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

// The texts of one option row.
struct OptionRowTexts
{
    QString model;
    QString description;
    // Not null: the description comes from this answer once the catalogues answered.
    const CatalogueLookups::Answer<std::string>* pending = nullptr;
};

// What one set of OPTION i / HARD OPTION i texts gives a device: its option lists and the texts
// of its option rows, in the same order.
struct OptionSet
{
    QList<HardOption> hard;
    QList<SoftOption> soft;
    std::vector<OptionRowTexts> hardRows;
    std::vector<OptionRowTexts> softRows;
};

// The OPTION i and HARD OPTION i texts of a device for i = 1, 2, ... up to the first i with
// neither (a missing one is null).
using OptionTexts = std::vector<std::pair<const std::wstring*, const std::wstring*>>;

// What a device row takes from its MODEL text and the catalogues.
struct DeviceModel
{
    const std::wstring* text = nullptr; // its MODEL text; null for no MODEL attribute
    QString manufacturer;
    QString model;
    std::string manufacturerUtf8;
    std::string modelUtf8;
    // The Manufacturer of its option rows: the device's, unless UTF-8 does not read it back.
    QString optionManufacturer;
    // Its catalogue answers, filled in by CatalogueLookups::resolve.
    const CatalogueLookups::Answer<std::string>* comment = nullptr;
    const CatalogueLookups::Answer<Dimensions>* size = nullptr;
    QString description;
    QString width;
    QString height;
    QString depth;
    // By the device's option texts (BuildLookups::optionSet).
    std::unordered_map<std::wstring, OptionSet> optionSets;
    const std::pair<const std::wstring, OptionSet>* lastOptions = nullptr;
};

// A device block as the last build read it: its own texts and its model and option entries.
struct DeviceRecord
{
    const DeviceModel* model = nullptr; // null: no device was read there
    const std::pair<const std::wstring, OptionSet>* options = nullptr;
    QString sysname;
    QString location;
    QString ip;
    QString power;
};

// text is what fromStdWString makes of `wide` (for the texts it reads one to one: no code
// point above U+FFFF, no surrogate).
bool sameText(QStringView text, const wchar_t* wide, size_t size)
{
    if (static_cast<size_t>(text.size()) != size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        const wchar_t c = wide[i];
        if (c > 0xFFFF || (c >= 0xD800 && c < 0xE000)
            || text[static_cast<qsizetype>(i)] != QChar(static_cast<char16_t>(c)))
            return false;
    }
    return true;
}

// text is what textOf makes of value.
bool sameText(QStringView text, const std::wstring* value)
{
    return value ? sameText(text, value->data(), value->size()) : text == QLatin1String(kNotFound);
}

// What the list builds look up, each answer made once and shared by every row that asks again:
// per MODEL text the device texts, per set of option texts the option lists and rows, and the
// texts that many rows repeat. Kept while the catalogue files stay as they were; the addresses
// given out stay valid until the next build starts.
class BuildLookups
{
public:
    explicit BuildLookups(CatalogueLookups& catalogues) : m_catalogues(catalogues) {}

    // Starts a build; forgets every answer when the catalogues were read again.
    void startBuild()
    {
        if (!m_catalogues.startBuild())
            forgetAnswers();
        m_pendingModels.clear();
        m_pendingOptions.clear();
        // Locations and power texts of drawings gone by.
        if (m_texts.size() > kMaxSharedTexts)
            m_texts.clear();
    }

    // Forgets every answer, the catalogues' included.
    void forget()
    {
        m_catalogues.forget();
        forgetAnswers();
        m_texts.clear();
    }

    // The device texts for a MODEL text (null: no MODEL attribute).
    DeviceModel& deviceModel(const std::wstring* text)
    {
        if (!text) {
            if (!m_noModel) {
                m_noModel = std::make_unique<DeviceModel>(makeModel(nullptr));
                m_pendingModels.push_back(m_noModel.get());
            }
            return *m_noModel;
        }
        auto found = m_models.find(*text);
        if (found == m_models.end()) {
            found = m_models.emplace(*text, makeModel(text)).first;
            found->second.text = &found->first;
            m_pendingModels.push_back(&found->second);
        }
        return found->second;
    }

    // The key of a device's option texts, valid until the next call.
    const std::wstring& optionKey(const OptionTexts& texts)
    {
        // Attribute texts hold no NUL, so NUL ends each text unambiguously.
        m_key.clear();
        for (const auto& [soft, hard] : texts) {
            appendKey(soft, L'S');
            appendKey(hard, L'H');
        }
        return m_key;
    }

    // The option entry of a device of `model` whose option texts have the key optionKey just
    // made.
    const std::pair<const std::wstring, OptionSet>& optionSet(DeviceModel& model,
                                                              const OptionTexts& texts)
    {
        // Devices of one model mostly carry the same options.
        if (model.lastOptions && model.lastOptions->first == m_key)
            return *model.lastOptions;
        auto found = model.optionSets.find(m_key);
        if (found == model.optionSets.end()) {
            found = model.optionSets.emplace(m_key, makeOptionSet(model, texts)).first;
            m_pendingOptions.emplace_back(&found->second, &model);
        }
        model.lastOptions = &*found;
        return *found;
    }

    // Gives the models and option rows made in this walk their catalogue texts: every answer
    // not known yet is found in one pass over the catalogues.
    void resolve()
    {
        m_catalogues.resolve();
        for (DeviceModel* model : m_pendingModels) {
            model->description = model->comment->found
                                     ? QString::fromStdString(model->comment->value)
                                     : QStringLiteral("Description");
            const Dimensions size = model->size->found ? model->size->value : Dimensions();
            model->width = numberText(size.width);
            model->height = numberText(size.height);
            model->depth = numberText(size.depth);
        }
        // Rows in the order they asked: the first answer of a row key gives its description.
        for (const auto& [set, model] : m_pendingOptions) {
            for (auto* rows : {&set->hardRows, &set->softRows})
                for (OptionRowTexts& row : *rows)
                    if (row.pending) {
                        const QPair<QString, QString> key(model->optionManufacturer, row.model);
                        auto known = m_options.constFind(key);
                        if (known == m_options.constEnd())
                            known = m_options.insert(
                                key, row.pending->found ? QString::fromStdString(row.pending->value)
                                                        : QStringLiteral("Description"));
                        row.description = *known;
                        row.pending = nullptr;
                    }
        }
        m_pendingModels.clear();
        m_pendingOptions.clear();
    }

    // What the last build made of the block reference at this place of the walk; the caller
    // checks it against the block and rewrites it.
    DeviceRecord& record(size_t position)
    {
        if (position >= m_records.size())
            m_records.resize(position + 1);
        return m_records[position];
    }
    // Drops the records of places the walk no longer reached.
    void endWalk(size_t positions)
    {
        if (positions < m_records.size())
            m_records.resize(positions);
    }

    // A row text as textOf makes it, shared with the rows that have the same text.
    QString sharedText(const std::wstring* text)
    {
        if (!text)
            return textOf(text);
        auto found = m_texts.find(*text);
        if (found == m_texts.end())
            found = m_texts.emplace(*text, QString::fromStdWString(*text)).first;
        return found->second;
    }

private:
    void forgetAnswers()
    {
        m_records.clear();
        m_models.clear();
        m_noModel.reset();
        m_options.clear();
        m_common.clear();
        m_numbers.clear();
    }
    static constexpr size_t kMaxSharedTexts = 100000;

    void appendKey(const std::wstring* text, wchar_t mark)
    {
        if (text) {
            m_key += mark;
            m_key += *text;
        }
        m_key += L'\0';
    }

    DeviceModel makeModel(const std::wstring* text)
    {
        const DeviceName name = splitModel(text);
        DeviceModel entry;
        entry.manufacturer = common(name.manufacturer);
        entry.model = name.model;
        entry.manufacturerUtf8 = entry.manufacturer.toStdString();
        entry.modelUtf8 = entry.model.toStdString();
        entry.optionManufacturer = QStringView(entry.manufacturer).isValidUtf16()
                                       ? entry.manufacturer
                                       : common(QString::fromStdString(entry.manufacturerUtf8));
        // Description and sizes come with resolve().
        entry.comment = &m_catalogues.wantDevice(entry.manufacturerUtf8, entry.modelUtf8);
        entry.size = &m_catalogues.wantDimensions(entry.manufacturerUtf8, entry.modelUtf8);
        return entry;
    }

    // A size as generalNumber writes it, one shared text per value: models repeat a few sizes.
    QString numberText(double value)
    {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        auto found = m_numbers.find(bits);
        if (found == m_numbers.end())
            found = m_numbers.emplace(bits, common(generalNumber(value))).first;
        return found->second;
    }

    // One copy of texts that many models share (makers, sizes): every row refers to the same
    // few strings, which stay in the cache while the rows are made.
    QString common(const QString& text)
    {
        const auto found = m_common.constFind(text);
        if (found != m_common.constEnd())
            return *found;
        m_common.insert(text);
        return text;
    }

    OptionSet makeOptionSet(const DeviceModel& model, const OptionTexts& texts)
    {
        OptionSet set;
        for (const auto& [soft, hard] : texts) {
            if (soft)
                set.soft.append(
                    deviceOption<SoftOption>(model.manufacturerUtf8, model.modelUtf8, *soft));
            if (hard)
                set.hard.append(
                    deviceOption<HardOption>(model.manufacturerUtf8, model.modelUtf8, *hard));
        }
        // The option manufacturer's UTF-8 is the device's: valid UTF-16 or not, it reads back
        // from that text.
        for (const HardOption& option : set.hard)
            set.hardRows.push_back(
                optionRow(model.optionManufacturer, model.manufacturerUtf8, option.OptName));
        for (const SoftOption& option : set.soft)
            set.softRows.push_back(
                optionRow(model.optionManufacturer, model.manufacturerUtf8, option.OptName));
        return set;
    }

    // Options are matched by manufacturer and option name; the device model plays no part.
    OptionRowTexts optionRow(const QString& manufacturer, const std::string& manufacturerUtf8,
                             const std::string& name)
    {
        OptionRowTexts texts;
        texts.model = QString::fromStdString(name);
        const QPair<QString, QString> key(manufacturer, texts.model);
        const auto known = m_options.constFind(key);
        if (known != m_options.constEnd()) {
            texts.description = *known;
            return texts;
        }
        // The description comes with resolve().
        texts.pending = &m_catalogues.wantOption(manufacturerUtf8, name);
        return texts;
    }

    CatalogueLookups& m_catalogues;
    // Made in this walk, waiting for resolve().
    std::vector<DeviceModel*> m_pendingModels;
    std::vector<std::pair<OptionSet*, const DeviceModel*>> m_pendingOptions;
    std::vector<DeviceRecord> m_records;
    std::unordered_map<std::wstring, DeviceModel> m_models;
    std::unique_ptr<DeviceModel> m_noModel;
    QHash<QPair<QString, QString>, QString> m_options;
    QSet<QString> m_common;
    std::unordered_map<uint64_t, QString> m_numbers;
    std::unordered_map<std::wstring, QString> m_texts;
    std::wstring m_key;
};

BuildLookups buildLookups(catalogueLookups);

// The drawing's assignments merged as they are read, as SummarizeAssignments merges the rows
// assignmentRows makes: a description names the library row whose "Manufacturer Model
// Description" text it equals (the first such row), the first row of a key is kept whole and
// later integer quantities are added to it. What a description, a key or a text gives is kept
// between builds while the library's rows stay the same.
class AssignmentMerge
{
public:
    // Starts a build: reads the library rows again, and forgets what they gave if they changed.
    void startBuild()
    {
        const std::string pathUtf8 = libraryDatabasePath();
        SqliteMethods::EnsureAssignmentTables(pathUtf8);
        std::vector<DeviceAssignment> library = SqliteMethods::LoadDeviceAssignments(pathUtf8, "");
        const auto same = [](const DeviceAssignment& a, const DeviceAssignment& b) {
            return a.Family == b.Family && a.Manufacturer == b.Manufacturer && a.Model == b.Model
                   && a.Description == b.Description;
        };
        if (!m_filled || library.size() != m_library.size()
            || !std::equal(library.begin(), library.end(), m_library.begin(), same)
            || m_descriptions.size() > kMaxKept)
            readLibrary(std::move(library));
        if (m_texts.size() > kMaxKept)
            m_texts.clear();
        ++m_build;
        m_merged.clear();
        m_entity = static_cast<size_t>(-1);
        m_nextStarts.clear();
        m_nextRecorded.clear();
    }

    // Forgets what the library's rows and the texts gave.
    void forget()
    {
        m_filled = false;
        m_library.clear();
        m_texts.clear();
        m_quantities.clear();
    }

    // The next entity of the walk: its assignments follow.
    void nextEntity()
    {
        ++m_entity;
        if (m_entity < m_starts.size()) {
            m_recordAt = m_starts[m_entity];
            m_recordEnd =
                m_entity + 1 < m_starts.size() ? m_starts[m_entity + 1] : m_recorded.size();
        } else {
            m_recordAt = m_recordEnd = 0;
        }
        m_nextStarts.push_back(static_cast<uint32_t>(m_nextRecorded.size()));
    }

    // Ends the walk: what it named is what the next build checks first.
    void endWalk()
    {
        m_starts.swap(m_nextStarts);
        m_recorded.swap(m_nextRecorded);
        m_nextStarts.clear();
        m_nextRecorded.clear();
    }

    void add(const ACHAR* family, const ACHAR* description, const ACHAR* quantity)
    {
        // The entity most likely names what it named in the last build at this place.
        const Description* recorded = m_recordAt < m_recordEnd ? m_recorded[m_recordAt++] : nullptr;
        const Description* found =
            recorded
                    && sameText(recorded->text, description ? description : L"",
                                description ? std::wcslen(description) : 0)
                ? recorded
                : &lookUp(description);
        m_nextRecorded.push_back(found);
        const Description& named = *found;
        Key& key = *named.key;
        if (key.build != m_build) {
            key.build = m_build;
            key.slot = m_merged.size();
            Merged& merged = m_merged.emplace_back();
            merged.key = &key;
            if (named.match) {
                merged.type = named.match->family;
                merged.manufacturer = named.match->manufacturer;
                merged.model = named.match->model;
                merged.description = named.match->description;
                merged.quantity = QStringLiteral("1");
                merged.integer = true;
                merged.sum = 1;
            } else {
                merged.type = sharedText(family);
                merged.description = named.text;
                merged.quantity = sharedText(quantity);
                merged.integer = quantityValue(quantity, merged.sum);
            }
            return;
        }
        Merged& merged = m_merged[key.slot];
        qlonglong added = 1;
        if (!merged.integer || (!named.match && !quantityValue(quantity, added)))
            return;
        qlonglong sum = 0;
        if (__builtin_add_overflow(merged.sum, added, &sum))
            return;
        merged.sum = sum;
        merged.changed = true;
    }

    size_t size() const { return m_merged.size(); }

    // This build's merged rows in ascending key order, appended to list.
    void appendRows(QList<EquipmentItem>& list)
    {
        rankKeys();
        m_order.resize(m_merged.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            m_order[i] = i;
        std::sort(m_order.begin(), m_order.end(), [this](size_t a, size_t b) {
            return m_merged[a].key->rank < m_merged[b].key->rank;
        });
        for (size_t index : m_order) {
            Merged& merged = m_merged[index];
            if (merged.changed)
                merged.quantity = QString::number(merged.sum);
            list.append(namingRow(std::move(merged.type), std::move(merged.manufacturer),
                                  std::move(merged.model), std::move(merged.description),
                                  std::move(merged.quantity)));
        }
        m_merged.clear();
    }

private:
    // Descriptions, keys and texts kept at most; beyond, the next build starts afresh.
    static constexpr size_t kMaxKept = 200000;

    // The row texts of a library row.
    struct LibraryRow
    {
        QString family;
        QString manufacturer;
        QString model;
        QString description;
    };
    // A merge key: "Manufacturer|Model|Description" of a library row, or "||" + description.
    struct Key
    {
        QString text;
        size_t rank = 0;    // place among all keys known, in ascending text order
        unsigned build = 0; // the last build that made its row
        size_t slot = 0;    // its row in that build
    };
    struct Description
    {
        QString text;
        const LibraryRow* match = nullptr;
        Key* key = nullptr;
    };
    struct Merged
    {
        const Key* key = nullptr;
        QString type;
        QString manufacturer;
        QString model;
        QString description;
        QString quantity;
        // Quantity read as an integer, and whether later rows added to it.
        bool integer = false;
        qlonglong sum = 0;
        bool changed = false;
    };

    void readLibrary(std::vector<DeviceAssignment> library)
    {
        m_library = std::move(library);
        m_rows.clear();
        m_rows.reserve(m_library.size());
        m_byText.clear();
        m_byText.reserve(static_cast<qsizetype>(m_library.size()));
        for (const DeviceAssignment& candidate : m_library) {
            LibraryRow& row = m_rows.emplace_back();
            row.family = QString::fromStdString(candidate.Family);
            row.manufacturer = QString::fromStdString(candidate.Manufacturer);
            row.model = QString::fromStdString(candidate.Model);
            row.description = QString::fromStdString(candidate.Description);
            const QString text = row.manufacturer + " " + row.model + " " + row.description;
            if (!m_byText.contains(text))
                m_byText.insert(text, m_rows.size() - 1);
        }
        m_starts.clear();
        m_recorded.clear();
        m_descriptions.clear();
        m_keys.clear();
        m_ranked = true;
        m_filled = true;
    }

    Description describe(const ACHAR* description)
    {
        Description named;
        named.text = description ? QString::fromWCharArray(description) : QString();
        const auto found = m_byText.constFind(named.text);
        QString key;
        if (found != m_byText.constEnd()) {
            named.match = &m_rows[*found];
            key = named.match->manufacturer + "|" + named.match->model + "|"
                  + named.match->description;
        } else {
            key = "||" + named.text;
        }
        auto stored = m_keys.find(key);
        if (stored == m_keys.end()) {
            stored = m_keys.emplace(key, Key()).first;
            stored->second.text = key;
            m_ranked = false;
        }
        named.key = &stored->second;
        return named;
    }

    const Description& lookUp(const ACHAR* description)
    {
        m_text.assign(description ? description : L"");
        auto known = m_descriptions.find(m_text);
        if (known == m_descriptions.end())
            known = m_descriptions.emplace(m_text, describe(description)).first;
        return known->second;
    }

    // Every known key numbered in ascending order, when keys came since the last numbering.
    void rankKeys()
    {
        if (m_ranked)
            return;
        std::vector<Key*> keys;
        keys.reserve(m_keys.size());
        for (auto& entry : m_keys)
            keys.push_back(&entry.second);
        std::sort(keys.begin(), keys.end(),
                  [](const Key* a, const Key* b) { return a->text < b->text; });
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i]->rank = i;
        m_ranked = true;
    }

    // The text as Assignment records hold it (null: a null string), shared by equal texts.
    QString sharedText(const ACHAR* text)
    {
        if (!text)
            return QString();
        m_quantityText.assign(text);
        auto found = m_texts.find(m_quantityText);
        if (found == m_texts.end())
            found = m_texts.emplace(m_quantityText, QString::fromWCharArray(text)).first;
        return found->second;
    }

    bool quantityValue(const ACHAR* quantity, qlonglong& value)
    {
        m_quantityText.assign(quantity ? quantity : L"");
        auto known = m_quantities.find(m_quantityText);
        if (known == m_quantities.end()) {
            qlonglong read = 0;
            const bool ok =
                readInteger(quantity ? QString::fromWCharArray(quantity) : QString(), read);
            known = m_quantities.emplace(m_quantityText, std::make_pair(ok, read)).first;
        }
        value = known->second.second;
        return known->second.first;
    }

    bool m_filled = false;
    std::vector<DeviceAssignment> m_library;
    std::vector<LibraryRow> m_rows;
    QHash<QString, size_t> m_byText;
    std::unordered_map<std::wstring, Description> m_descriptions;
    std::unordered_map<QString, Key> m_keys;
    bool m_ranked = true;
    std::unordered_map<std::wstring, QString> m_texts;
    std::unordered_map<std::wstring, std::pair<bool, qlonglong>> m_quantities;
    unsigned m_build = 0;
    std::vector<Merged> m_merged;
    std::vector<size_t> m_order;
    std::wstring m_text;
    std::wstring m_quantityText;
    // Per entity of the last walk, where its descriptions start in m_recorded; the same for
    // this walk being made.
    std::vector<uint32_t> m_starts;
    std::vector<const Description*> m_recorded;
    std::vector<uint32_t> m_nextStarts;
    std::vector<const Description*> m_nextRecorded;
    size_t m_entity = 0;
    size_t m_recordAt = 0;
    size_t m_recordEnd = 0;
};

AssignmentMerge assignmentMerge;

// One list build: a walk of model space that keeps each listed block as a BlockRow and merges
// every entity's assignments, then the rows in the order and with the contents that
// GetAllBlockReferences with HandleItem, keepBlockRow and finishList give.
class ListBuild
{
public:
    // expectedBlocks: how many blocks to make room for (those of the last build, most likely).
    ListBuild(BuildLookups& lookups, AssignmentMerge& assignments, size_t expectedBlocks)
        : m_lookups(lookups)
        , m_assignments(assignments)
    {
        m_blocks.reserve(expectedBlocks);
        adviseHugePages(m_blocks.data(), expectedBlocks * sizeof(BlockRow));
    }

    size_t blocks() const { return m_blocks.size(); }
    // Block references the walk read.
    size_t positions() const { return m_positions; }

    void walk()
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

        const std::function<void(const ACHAR*, const ACHAR*, const ACHAR*)> merge =
            [this](const ACHAR* family, const ACHAR* description, const ACHAR* quantity) {
                m_assignments.add(family, description, quantity);
            };
        BlockAttributes attributes;
        for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
            AcDbEntity* rawEntity = nullptr;
            if (iterator->getEntity(rawEntity, AcDb::kForRead) != Acad::eOk || !rawEntity)
                continue;
            OpenedObject<AcDbEntity> entity(rawEntity);
            if (entity->isKindOf(AcDbBlockReference::desc())) {
                auto* block = static_cast<AcDbBlockReference*>(entity.get());
                attributes.read(block);
                readBlock(block, attributes);
            }
            m_assignments.nextEntity();
            EquipmentAssignmentsMethods::VisitAssignmentTexts(entity.get(), merge);
        }
    }

    QList<EquipmentItem> finish()
    {
        const std::vector<size_t> kept = sortedDistinctRows();
        const std::map<std::wstring, int> panelConnectors = CountPanelConnectors();
        qsizetype total =
            static_cast<qsizetype>(kept.size() + panelConnectors.size() + m_assignments.size());
        for (size_t index : kept)
            if (const OptionSet* options = m_blocks[index].options)
                total += options->hard.size() + options->soft.size();

        QList<EquipmentItem> list;
        list.reserve(total);
        adviseHugePages(list.constData(), static_cast<size_t>(total) * sizeof(EquipmentItem));
        for (size_t index : kept) {
            BlockRow& block = m_blocks[index];
            if (!block.device) {
                list.append(std::move(m_others[block.other]));
                continue;
            }
            appendDevice(list, block);
        }
        for (const auto& [type, count] : panelConnectors) {
            EquipmentItem& row = list.emplace_back();
            row.Type = QStringLiteral("Panel Connector");
            row.Model = QString::fromStdWString(type);
            row.Quantity = QString::number(count);
        }
        m_assignments.appendRows(list);
        numberRows(list);
        return list;
    }

private:
    // A listed block: a device told by its own texts and the shared model and option entries,
    // or a block of another kind as its whole row.
    struct BlockRow
    {
        QString sysname;
        QString location;
        QString ip;
        QString power;
        const DeviceModel* device = nullptr; // null: m_others[other] is the row
        const OptionSet* options = nullptr;
        size_t other = 0;
        bool inRack = false;
    };

    void readBlock(AcDbBlockReference* block, const BlockAttributes& attributes)
    {
        CopiedAttributes read(attributes);
        const size_t position = m_positions++;
        if (const std::wstring* sysname = read(L"SYSNAME", true)) {
            const std::wstring* location = read(L"LOCATION", true);
            const std::wstring* ip = read(L"IP", true);
            const std::wstring* power = read(L"POWER", true);
            const std::wstring* modelText = read(L"MODEL", true);
            m_optionTexts.clear();
            const auto& tags = optionTags();
            for (size_t i = 1; i < tags.size(); ++i) {
                const std::wstring* soft = read(tags[i].first.c_str(), false);
                const std::wstring* hard = read(tags[i].second.c_str(), false);
                if (!soft && !hard)
                    break;
                m_optionTexts.emplace_back(soft, hard);
            }
            const std::wstring& optionKey = m_lookups.optionKey(m_optionTexts);

            BlockRow& row = m_blocks.emplace_back();
            row.inRack = read(L"RACK", true) != nullptr;
            // The block as the last build read it at this place: taken again when it is.
            DeviceRecord& record = m_lookups.record(position);
            if (record.model
                && (record.model->text ? modelText && *record.model->text == *modelText
                                       : !modelText)
                && record.options->first == optionKey && sameText(record.sysname, sysname)
                && sameText(record.location, location) && sameText(record.ip, ip)
                && sameText(record.power, power)) {
                row.sysname = record.sysname;
                row.location = record.location;
                row.ip = record.ip;
                row.power = record.power;
                row.device = record.model;
                row.options = &record.options->second;
                return;
            }
            row.sysname = QString::fromStdWString(*sysname);
            row.location = m_lookups.sharedText(location);
            row.ip = textOf(ip);
            row.power = m_lookups.sharedText(power);
            DeviceModel& model = m_lookups.deviceModel(modelText);
            row.device = &model;
            const auto& options = m_lookups.optionSet(model, m_optionTexts);
            row.options = &options.second;
            record = DeviceRecord{&model, &options, row.sysname, row.location, row.ip, row.power};
            return;
        }
        m_lookups.record(position).model = nullptr;

        EquipmentItem row;
        if (const std::wstring* patchName = read(L"PATCHNAME", true)) {
            row.Sysname = QString::fromStdWString(*patchName);
            readPatchPanel(read, row);
        } else if (const std::wstring* termName = read(L"TERMNAME", true)) {
            row.Sysname = QString::fromStdWString(*termName);
            readTerminationPanel(read, row);
        } else if (const std::wstring* rackName = read(L"RACKNAME", true)) {
            row.Sysname = QString::fromStdWString(*rackName);
            readRack(read, block, row);
        } else {
            return;
        }
        // Side views are drawn copies of a rack; panels inside a rack elevation copies of a
        // listed panel.
        if (row.Type == QLatin1String("Rack Side")
            || (row.inRack && row.Type.contains(QLatin1String("Panel"))))
            return;
        BlockRow& kept = m_blocks.emplace_back();
        kept.sysname = row.Sysname;
        kept.other = m_others.size();
        m_others.push_back(std::move(row));
    }

    const QString& manufacturerOf(const BlockRow& block) const
    {
        return block.device ? block.device->manufacturer : m_others[block.other].Manufacturer;
    }
    const QString& modelOf(const BlockRow& block) const
    {
        return block.device ? block.device->model : m_others[block.other].Model;
    }

    // The blocks stably sorted by system name, each but the first with the same Manufacturer,
    // Model and system name left out (as the set of listed rows does in walk order).
    std::vector<size_t> sortedDistinctRows() const
    {
        std::vector<size_t> order(m_blocks.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return m_blocks[a].sysname < m_blocks[b].sysname;
        });
        std::vector<size_t> kept;
        kept.reserve(order.size());
        QSet<QPair<QString, QString>> seen;
        for (size_t start = 0; start < order.size();) {
            const QString& sysname = m_blocks[order[start]].sysname;
            size_t end = start + 1;
            while (end < order.size() && m_blocks[order[end]].sysname == sysname)
                ++end;
            const size_t first = kept.size();
            seen.clear();
            for (size_t i = start; i < end; ++i) {
                const BlockRow& block = m_blocks[order[i]];
                bool repeated = false;
                if (end - start <= kShortRun) {
                    for (size_t k = first; k < kept.size() && !repeated; ++k)
                        repeated = modelOf(m_blocks[kept[k]]) == modelOf(block)
                                   && manufacturerOf(m_blocks[kept[k]]) == manufacturerOf(block);
                } else {
                    const QPair<QString, QString> key(manufacturerOf(block), modelOf(block));
                    repeated = seen.contains(key);
                    if (!repeated)
                        seen.insert(key);
                }
                if (!repeated)
                    kept.push_back(order[i]);
            }
            start = end;
        }
        return kept;
    }

    void appendDevice(QList<EquipmentItem>& list, BlockRow& block)
    {
        const DeviceModel& model = *block.device;
        const OptionSet& options = *block.options;
        list.append(EquipmentItem{QString(),
                                  QStringLiteral("Device"),
                                  QString(),
                                  std::move(block.sysname),
                                  model.manufacturer,
                                  model.model,
                                  model.description,
                                  QStringLiteral("1"),
                                  std::move(block.power),
                                  std::move(block.location),
                                  std::move(block.ip),
                                  model.width,
                                  model.depth,
                                  model.height,
                                  block.inRack,
                                  options.hard,
                                  options.soft,
                                  {},
                                  {}});
        for (const OptionRowTexts& texts : options.hardRows)
            appendOption(list, QStringLiteral("Hard Option"), model, texts);
        for (const OptionRowTexts& texts : options.softRows)
            appendOption(list, QStringLiteral("Soft Option"), model, texts);
    }

    static void appendOption(QList<EquipmentItem>& list, const QString& type,
                             const DeviceModel& model, const OptionRowTexts& texts)
    {
        list.append(
            namingRow(type, model.optionManufacturer, texts.model, texts.description, QString()));
    }

    // Up to this many blocks of one system name are compared pairwise.
    static constexpr size_t kShortRun = 16;

    BuildLookups& m_lookups;
    AssignmentMerge& m_assignments;
    std::vector<BlockRow> m_blocks;
    std::vector<EquipmentItem> m_others;
    OptionTexts m_optionTexts;
    size_t m_positions = 0;
};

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
    // What the last list build found for the model, else the device cache.
    const std::string* comment =
        catalogueLookups.deviceComment(row.Manufacturer.toStdString(), row.Model.toStdString());
    row.Description = comment ? QString::fromStdString(*comment)
                              : GetDescriptionFromDeviceCache(row, deviceCache);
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
    buildLookups.startBuild();
    assignmentMerge.startBuild();
    connectors.clear();
    // Room for as many blocks as last time, most likely: no regrowing.
    static size_t lastBlocks = 0;
    ListBuild build(buildLookups, assignmentMerge, lastBlocks);
    build.walk();
    buildLookups.resolve();
    buildLookups.endWalk(build.positions());
    assignmentMerge.endWalk();
    lastBlocks = build.blocks();
    return build.finish();
}

void EquipmentListMethods::ClearCaches()
{
    buildLookups.forget();
    assignmentMerge.forget();
    std::vector<DeviceCache>().swap(deviceCache);
    std::vector<OptionCache>().swap(optionsCache);
}

QList<EquipmentItem> EquipmentListMethods::GetEquipmentListFromDrawingPlain()
{
    // Its descriptions come from the device cache alone, not from what fast builds found.
    buildLookups.forget();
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

namespace {

// Neither the catalogues nor the rack's measure play a part in a block's identity.
using BlockIdentity = EquipmentListMethods::BlockIdentity;

BlockIdentity identify(const BlockAttributes& attributes)
{
    CopiedAttributes read(attributes);
    BlockIdentity row;
    const auto name = [&row](const std::wstring* text, const char* type) {
        row.type = QString::fromLatin1(type);
        row.sysname = QString::fromStdWString(*text);
    };
    if (const std::wstring* sysname = read(L"SYSNAME", true)) {
        name(sysname, "Device");
        row.location = attributeText(read, L"LOCATION");
        row.ip = attributeText(read, L"IP");
        row.inRack = read(L"RACK", true) != nullptr;
    } else if (const std::wstring* patchName = read(L"PATCHNAME", true)) {
        name(patchName, "Patch Panel");
        row.location = attributeText(read, L"LOCATION");
        row.inRack = read(L"RACK", true) != nullptr;
    } else if (const std::wstring* termName = read(L"TERMNAME", true)) {
        name(termName, "Termination Panel");
        row.location = attributeText(read, L"LOCATION");
        row.inRack = read(L"RACK", true) != nullptr;
    } else if (const std::wstring* rackName = read(L"RACKNAME", true)) {
        const std::wstring* view = read(L"RACKVIEW", true);
        name(rackName, view && *view == L"SIDE" ? "Rack Side" : "Rack");
        row.rackView = view ? QString::fromStdWString(*view) : QStringLiteral("not_found");
    } else {
        row.type = QStringLiteral("not_zenta");
    }
    return row;
}

// Whether the equipment list shows a row for the block (keepBlockRow, duplicates aside).
bool isListedBlock(const BlockIdentity& row)
{
    return row.type != QLatin1String("not_zenta") && row.type != QLatin1String("Rack Side")
           && !(row.inRack && row.type.contains(QLatin1String("Panel")));
}

// Calls visit(id, identity) for every block reference of space (null: model space of the
// working database), in the record's order: one walk, each block's attributes read once.
template <class Visit>
Acad::ErrorStatus visitBlockIdentities(AcDbBlockTableRecord* space, Visit visit)
{
    BlockAttributes attributes;
    return forEachBlockReference(space, [&](AcDbBlockReference* block) {
        attributes.read(block);
        visit(block->objectId(), identify(attributes));
    });
}

EquipmentItem asRow(const BlockIdentity& identity)
{
    EquipmentItem row;
    row.Type = identity.type;
    row.Sysname = identity.sysname;
    row.Location = identity.location;
    row.IP = identity.ip;
    row.inRack = identity.inRack;
    return row;
}

// UpdateEquipmentItem; with `current`, Location and IP come from the first listed block of the
// item's Sysname and Type. The item as written.
EquipmentItem updateBlocks(EquipmentItem item, const std::string& newSysname, bool current)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return item;
    DocumentWriteLock lock(document);

    try {
        AutoCADLayers::AddDefaultLayers();

        // The item's blocks, found in one walk before anything changes.
        std::vector<std::pair<AcDbObjectId, BlockIdentity>> matches;
        bool listedSeen = false;
        const Acad::ErrorStatus walked =
            visitBlockIdentities(nullptr, [&](const AcDbObjectId& id, BlockIdentity&& row) {
                if (row.sysname != item.Sysname || row.type == QLatin1String("not_zenta"))
                    return;
                if (current && !listedSeen && row.type == item.Type && isListedBlock(row)) {
                    listedSeen = true;
                    item.Location = row.location;
                    item.IP = row.ip;
                }
                const bool sameType = row.type == item.Type
                                      || (row.type == QLatin1String("Rack Side")
                                          && item.Type == QLatin1String("Rack"));
                if (sameType)
                    matches.emplace_back(id, std::move(row));
            });
        if (walked != Acad::eOk)
            return item;

        const bool rename = newSysname != CommonMethods::SysnameNotChanged;
        const std::vector<wchar_t> location = CommonMethods::QStringToWCharBuffer(item.Location);
        const std::vector<wchar_t> ip = CommonMethods::QStringToWCharBuffer(item.IP);
        const std::wstring newName = CommonMethods::Utf8ToWstring(newSysname);
        bool textsRenamed = false;

        for (const auto& [id, row] : matches) {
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
                updateProbe(asRow(row));
            StaticGeometry::SetAttributeValue(reference.get(), L"LOCATION", location.data());
            StaticGeometry::SetAttributeValue(reference.get(), L"IP", ip.data());
            if (!rename)
                continue;
            if (const wchar_t* tag = nameTagFor(row.type))
                StaticGeometry::SetAttributeValue(reference.get(), tag, newName.c_str());
        }
    } catch (const std::exception& e) {
        const std::wstring message = CommonMethods::Utf8ToWstring(e.what());
        acutPrintf(L"\nException in UpdateEquipmentItem: %ls", message.c_str());
    } catch (...) {
        acutPrintf(L"\nUnknown non-std exception in UpdateEquipmentItem.");
    }
    return item;
}

} // namespace

Acad::ErrorStatus EquipmentListMethods::VisitBlockIdentities(
    const std::function<void(const AcDbObjectId&, BlockIdentity&&)>& visit)
{
    return visitBlockIdentities(nullptr, visit);
}

void EquipmentListMethods::SetUpdateProbeForTesting(std::function<void(const EquipmentItem&)> probe)
{
    updateProbe = std::move(probe);
}

void EquipmentListMethods::UpdateEquipmentItem(EquipmentItem item, std::string newSysname)
{
    updateBlocks(std::move(item), newSysname, false);
}

EquipmentItem EquipmentListMethods::UpdateEquipmentItemFromDrawing(EquipmentItem item,
                                                                   const std::string& newSysname)
{
    return updateBlocks(std::move(item), newSysname, true);
}

void EquipmentListMethods::ReadCurrentLocations(QList<EquipmentItem>& items)
{
    QHash<QPair<QString, QString>, QList<qsizetype>> wanted;
    for (qsizetype i = 0; i < items.size(); ++i)
        wanted[qMakePair(items.at(i).Sysname, items.at(i).Type)].append(i);
    visitBlockIdentities(nullptr, [&](const AcDbObjectId&, BlockIdentity&& row) {
        if (wanted.isEmpty() || !isListedBlock(row))
            return;
        const auto found = wanted.constFind(qMakePair(row.sysname, row.type));
        if (found == wanted.constEnd())
            return;
        for (qsizetype i : *found) {
            items[i].Location = row.location;
            items[i].IP = row.ip;
        }
        wanted.erase(found);
    });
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

    std::vector<std::pair<AcDbObjectId, QString>> moves;
    const Acad::ErrorStatus walked =
        visitBlockIdentities(nullptr, [&](const AcDbObjectId& id, BlockIdentity&& row) {
            if (row.type != QLatin1String("not_zenta")
                && CommonMethods::LocationInRack(row.location, oldLocation))
                moves.emplace_back(
                    id, CommonMethods::MoveLocationToRack(row.location, oldLocation, newLocation));
        });
    if (walked != Acad::eOk)
        return;

    for (const auto& [id, moved] : moves) {
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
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

    std::vector<AcDbObjectId> erased;
    const Acad::ErrorStatus walked =
        visitBlockIdentities(space, [&](const AcDbObjectId& id, BlockIdentity&& row) {
            if (row.type == QLatin1String("not_zenta") || row.sysname != item.Sysname
                || row.type != item.Type || (onlyInRack && !row.inRack))
                return;
            erased.push_back(id);
        });
    if (walked != Acad::eOk)
        return;

    for (const AcDbObjectId& id : erased) {
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        if (reference->erase() == Acad::eOk)
            reference->recordGraphicsModified();
    }
}
