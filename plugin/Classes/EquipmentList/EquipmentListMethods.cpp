#include "EquipmentListMethods.h"

#include <QMap>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "Assignments/EquipmentAssignmentsMethods.h"
#include "Attributes/CommonMethods.h"
#include "AutoCAD/AutoCADLayers.h"
#include "AutoCAD/StaticGeometry.h"
#include "Classes/Attributes/HostGuards.h"
#include "Records/DeviceAssignment.h"
#include "Records/DeviceCache.h"
#include "Records/Dimensions.h"
#include "Records/OptionCache.h"
#include "SqliteMethods.h"

using zenta::DocumentWriteLock;
using zenta::ExplodedEntities;
using zenta::OpenedObject;

namespace
{

// Catalogue comments of every device and option row, refilled at the start of each list.
std::vector<DeviceCache> deviceCache;
std::vector<OptionCache> optionsCache;
// TYPE texts of the termination panels read since the last list build started.
std::vector<std::wstring> connectors;

std::function<void(const EquipmentItem&)> updateProbe;

const char* const kNotFound = "not_found";
const char* const kSysnameNotChanged = "zenta_sysname_not_changed";

std::string libraryDatabasePath()
{
    return SqliteMethods::GetLibraryDatabasePath();
}

// Printf's %g: six significant digits, no trailing zeros.
QString generalNumber(double value)
{
    return QString::asprintf("%g", value);
}

QString attributeText(AcDbBlockReference* reference, const wchar_t* tag, bool exact = true)
{
    return QString::fromStdWString(StaticGeometry::GetAttributeValue(reference, tag, exact));
}

bool isPresent(AcDbBlockReference* reference, const wchar_t* tag)
{
    return StaticGeometry::GetAttributeValue(reference, tag, true) != L"not_found";
}

// What patch and termination panels have alike: one unit of `type` at its LOCATION, sized by
// the attributes <prefix>HEIGHT, <prefix>WIDTH and <prefix>DEPTH.
void readPanel(AcDbBlockReference* block, const QString& type, const std::wstring& prefix,
               EquipmentItem& row)
{
    row.Type = type;
    row.Quantity = QStringLiteral("1");
    row.Location = attributeText(block, L"LOCATION");
    row.Height = attributeText(block, (prefix + L"HEIGHT").c_str());
    row.Width = attributeText(block, (prefix + L"WIDTH").c_str());
    row.Depth = attributeText(block, (prefix + L"DEPTH").c_str());
}

QString GetDescriptionFromDeviceCache(const EquipmentItem& row, const std::vector<DeviceCache>& cache)
{
    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string model = row.Model.toStdString();
    for (const DeviceCache& entry : cache)
    {
        if (entry.Manufacturer == manufacturer && entry.Model == model)
            return QString::fromStdString(entry.Comment);
    }
    return QStringLiteral("Description");
}

// Options are matched by manufacturer and option name; the device model plays no part.
QString GetDescriptionFromOptionCache(const EquipmentItem& row, const std::vector<OptionCache>& cache)
{
    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string optionName = row.Model.toStdString();
    for (const OptionCache& entry : cache)
    {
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
    for (int i = 0; i < pieces.items().length(); ++i)
    {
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

bool IsDuplicate(const EquipmentItem& row, const std::set<RowKey>& listed)
{
    return listed.count(keyOf(row)) != 0;
}

EquipmentItem optionRow(const QString& type, const std::string& manufacturer, const std::string& name)
{
    EquipmentItem row;
    row.Type = type;
    row.Manufacturer = QString::fromStdString(manufacturer);
    row.Model = QString::fromStdString(name);
    row.Description = GetDescriptionFromOptionCache(row, optionsCache);
    return row;
}

// Each device row is followed by its hard-option rows, then its soft-option rows. The list is
// rebuilt rather than inserted into, so long lists do not shift their rows once per option.
void ExpandOptions(QList<EquipmentItem>& list)
{
    qsizetype total = list.size();
    for (const EquipmentItem& row : list)
        if (row.Type == QLatin1String("Device"))
            total += row.hardOptions.size() + row.softOptions.size();
    QList<EquipmentItem> expanded;
    expanded.reserve(total);
    for (EquipmentItem& row : list)
    {
        const bool device = row.Type == QLatin1String("Device");
        expanded.append(std::move(row));
        if (!device)
            continue;
        const QList<HardOption> hard = expanded.last().hardOptions;
        const QList<SoftOption> soft = expanded.last().softOptions;
        for (const HardOption& option : hard)
            expanded.append(optionRow(QStringLiteral("Hard Option"), option.Manufacturer, option.OptName));
        for (const SoftOption& option : soft)
            expanded.append(optionRow(QStringLiteral("Soft Option"), option.Manufacturer, option.OptName));
    }
    list = std::move(expanded);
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

QList<EquipmentItem> SummarizeAssignments(const QList<EquipmentItem>& rows)
{
    QMap<QString, EquipmentItem> merged;
    for (const EquipmentItem& row : rows)
    {
        const QString key = row.Manufacturer + "|" + row.Model + "|" + row.Description;
        auto found = merged.find(key);
        if (found == merged.end())
        {
            merged.insert(key, row);
            continue;
        }
        qlonglong stored = 0;
        qlonglong added = 0;
        qlonglong sum = 0;
        if (readInteger(found->Quantity, stored) && readInteger(row.Quantity, added)
            && !__builtin_add_overflow(stored, added, &sum))
            found->Quantity = QString::number(sum);
    }
    return merged.values();
}

QList<EquipmentItem> assignmentRows()
{
    const std::string pathUtf8 = libraryDatabasePath();
    const QList<Assignment> assignments = EquipmentAssignmentsMethods::GetAssignmentsFromDrawing();

    SqliteMethods::CheckIfTableExistsAssignments(pathUtf8);
    SqliteMethods::CheckIfTableExistsDeviceAssignments(pathUtf8);
    const std::vector<DeviceAssignment> library = SqliteMethods::LoadDeviceAssignments(pathUtf8, "");

    QList<EquipmentItem> rows;
    rows.reserve(assignments.size());
    for (const Assignment& assignment : assignments)
    {
        EquipmentItem row;
        const DeviceAssignment* match = nullptr;
        for (const DeviceAssignment& candidate : library)
        {
            const QString text = QString::fromStdString(candidate.Manufacturer) + " "
                                 + QString::fromStdString(candidate.Model) + " "
                                 + QString::fromStdString(candidate.Description);
            if (assignment.Description == text)
            {
                match = &candidate;
                break;
            }
        }
        if (match)
        {
            row.Type = QString::fromStdString(match->Family);
            row.Manufacturer = QString::fromStdString(match->Manufacturer);
            row.Model = QString::fromStdString(match->Model);
            row.Description = QString::fromStdString(match->Description);
            row.Quantity = QStringLiteral("1");
        }
        else
        {
            row.Type = assignment.Family;
            row.Description = assignment.Description;
            row.Quantity = assignment.Quantity;
        }
        rows.append(row);
    }
    return SummarizeAssignments(rows);
}

void numberRows(QList<EquipmentItem>& list)
{
    int main = 1;
    int sub = 1;
    QString base;
    for (EquipmentItem& row : list)
    {
        if (row.Type != QLatin1String("Hard Option") && row.Type != QLatin1String("Soft Option"))
        {
            row.Number = QString::asprintf("%05d.0", main);
            base = QString::asprintf("%05d", main);
            sub = 1;
            ++main;
        }
        else
        {
            row.Number = base + "." + QString::number(sub);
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

// A location belongs to a rack when it is the rack's name or starts with the name and ", ".
bool locationInRack(const QString& location, const QString& rack)
{
    return location == rack || location.startsWith(rack + QStringLiteral(", "));
}

bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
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
    if (!record)
    {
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
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true))
    {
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
        sysname = attributeText(reference.get(), L"SYSNAME");
        if (sysname == QLatin1String(kNotFound))
            patchName = attributeText(reference.get(), L"PATCHNAME");
        if (sysname == QLatin1String(kNotFound) && patchName == QLatin1String(kNotFound))
            termName = attributeText(reference.get(), L"TERMNAME");
        if (sysname == QLatin1String(kNotFound) && patchName == QLatin1String(kNotFound)
            && termName == QLatin1String(kNotFound))
            rackName = attributeText(reference.get(), L"RACKNAME");
    }

    if (sysname != QLatin1String(kNotFound))
    {
        EquipmentItem row = HandleDevice(sysname, id);
        const Dimensions size = SqliteMethods::GetDeviceDimensions(
            libraryDatabasePath(), "Full_Table", row.Manufacturer.toStdString(),
            row.Model.toStdString());
        row.Width = generalNumber(size.width);
        row.Height = generalNumber(size.height);
        row.Depth = generalNumber(size.depth);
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
    AcDbBlockReference* block = reference.get();

    row.Location = attributeText(block, L"LOCATION");
    row.IP = attributeText(block, L"IP");
    row.Power = attributeText(block, L"POWER");
    row.Type = QStringLiteral("Device");
    row.Quantity = QStringLiteral("1");

    const QStringList words = attributeText(block, L"MODEL").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    DeviceName name;
    if (!words.isEmpty())
    {
        name.manufacturer = words.first();
        name.model = words.mid(1).join(QLatin1Char(' '));
    }
    row.Manufacturer = name.manufacturer;
    row.Model = name.model;
    row.Description = GetDescriptionFromDeviceCache(row, deviceCache);

    const std::string manufacturer = row.Manufacturer.toStdString();
    const std::string model = row.Model.toStdString();
    for (int i = 1; i < 500; ++i)
    {
        const std::wstring number = std::to_wstring(i);
        const std::wstring soft = StaticGeometry::GetAttributeValue(block, (L"OPTION " + number).c_str(), false);
        const std::wstring hard =
            StaticGeometry::GetAttributeValue(block, (L"HARD OPTION " + number).c_str(), false);
        const bool hasSoft = soft != L"not_found";
        const bool hasHard = hard != L"not_found";
        if (hasSoft)
        {
            SoftOption option;
            option.Manufacturer = manufacturer;
            option.Model = model;
            option.OptName = QString::fromStdWString(soft).toStdString();
            row.softOptions.append(option);
        }
        if (hasHard)
        {
            HardOption option;
            option.Manufacturer = manufacturer;
            option.Model = model;
            option.OptName = QString::fromStdWString(hard).toStdString();
            row.hardOptions.append(option);
        }
        if (!hasSoft && !hasHard)
            break;
    }

    row.inRack = isPresent(block, L"RACK");
    return row;
}

EquipmentItem EquipmentListMethods::HandlePatchPanel(const QString& name, const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    AcDbBlockReference* block = reference.get();

    readPanel(block, QStringLiteral("Patch Panel"), L"PATCH", row);
    const QString quantity = attributeText(block, L"QUANTITY");
    const QString type = attributeText(block, L"TYPE");
    row.Model = QString::asprintf("Patch Panel, Size is %s, Depth is %s, Connectors: %s",
                                  quantity.toUtf8().constData(), row.Depth.toUtf8().constData(),
                                  type.toUtf8().constData());
    row.inRack = isPresent(block, L"RACK");
    return row;
}

EquipmentItem EquipmentListMethods::HandleTerminationPanel(const QString& name, const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    AcDbBlockReference* block = reference.get();

    readPanel(block, QStringLiteral("Termination Panel"), L"TERM", row);
    const QString description = attributeText(block, L"FULL DESCRIPTION");
    const std::wstring type = StaticGeometry::GetAttributeValue(block, L"TYPE", true);
    row.Model = QString::asprintf("Term Panel with connectors:%s, depth is %s",
                                  description.toUtf8().constData(), row.Depth.toUtf8().constData());
    // Rack copies carry no TYPE; counting them would list a "not_found" connector.
    if (type != L"not_found")
        connectors.push_back(type);
    row.inRack = isPresent(block, L"RACK");
    return row;
}

EquipmentItem EquipmentListMethods::HandleRack(const QString& name, const AcDbObjectId& id)
{
    EquipmentItem row;
    row.Sysname = name;
    OpenedObject<AcDbBlockReference> reference;
    if (acdbOpenObject(reference.slot(), id, AcDb::kForRead) != Acad::eOk || !reference)
        return row;
    AcDbBlockReference* block = reference.get();

    const QString view = attributeText(block, L"RACKVIEW");
    row.Type = view == QLatin1String("SIDE") ? QStringLiteral("Rack Side") : QStringLiteral("Rack");
    row.Quantity = QStringLiteral("1");
    const QString size = attributeText(block, L"SIZE");
    row.Depth = attributeText(block, L"DEPTH");
    const double width = GetXDistanceBetweenLines(block);

    bool ok = false;
    double units = size.toDouble(&ok);
    if (!ok || !std::isfinite(units))
        units = 0.0;
    row.Width = generalNumber(std::ceil(width));
    row.Height = generalNumber(units * 4.4);
    row.Model = QString::asprintf("Rack, width %s, %s units, depth %s",
                                  generalNumber(width).toUtf8().constData(), size.toUtf8().constData(),
                                  row.Depth.toUtf8().constData());
    return row;
}

QList<EquipmentItem> EquipmentListMethods::GetEquipmentListFromDrawing()
{
    SqliteMethods::GetDatabaseCache(deviceCache, optionsCache);
    connectors.clear();

    QList<EquipmentItem> list;
    std::vector<AcDbObjectId> ids;
    if (GetAllBlockReferences(ids, nullptr) == Acad::eOk)
    {
        std::set<RowKey> listed;
        list.reserve(static_cast<qsizetype>(ids.size()));
        for (const AcDbObjectId& id : ids)
        {
            EquipmentItem row = HandleItem(id);
            if (IsDuplicate(row, listed))
                continue;
            if (row.Type.isEmpty() || row.Type == QLatin1String("not_zenta")
                || row.Type == QLatin1String("Rack Side"))
                continue;
            // Panels drawn inside a rack elevation are copies of a listed panel.
            if (row.inRack && row.Type.contains(QLatin1String("Panel")))
                continue;
            listed.insert(keyOf(row));
            list.append(std::move(row));
        }
    }

    std::stable_sort(list.begin(), list.end(), [](const EquipmentItem& a, const EquipmentItem& b) {
        return a.Sysname < b.Sysname;
    });
    ExpandOptions(list);

    for (const auto& [type, count] : CountPanelConnectors())
    {
        EquipmentItem row;
        row.Type = QStringLiteral("Panel Connector");
        row.Model = QString::fromStdWString(type);
        row.Quantity = QString::number(count);
        list.append(row);
    }

    list.append(assignmentRows());
    numberRows(list);
    return list;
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

    try
    {
        AutoCADLayers::AddDefaultLayers();

        std::vector<AcDbObjectId> ids;
        if (GetAllBlockReferences(ids, nullptr) != Acad::eOk)
            return;

        const bool rename = newSysname != kSysnameNotChanged;
        const std::vector<wchar_t> location = CommonMethods::QStringToWCharBuffer(item.Location);
        const std::vector<wchar_t> ip = CommonMethods::QStringToWCharBuffer(item.IP);
        const std::wstring newName = CommonMethods::Utf8ToWstring(newSysname);
        bool textsRenamed = false;

        for (const AcDbObjectId& id : ids)
        {
            const EquipmentItem row = HandleItem(id);
            if (!isListedKind(row))
                continue;
            const bool sameType = row.Type == item.Type
                                  || (row.Type == QLatin1String("Rack Side")
                                      && item.Type == QLatin1String("Rack"));
            if (row.Sysname != item.Sysname || !sameType)
                continue;

            // One pass over the texts per rename: a new name that starts with the old one
            // must not be applied twice.
            if (rename && !textsRenamed)
            {
                textsRenamed = true;
                ReplaceMTextPrefixByVariable(CommonMethods::formatQStringToAcString(item.Sysname),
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
    }
    catch (const std::exception& e)
    {
        const std::wstring message = CommonMethods::Utf8ToWstring(e.what());
        acutPrintf(L"\nException in UpdateEquipmentItem: %ls", message.c_str());
    }
    catch (...)
    {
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

    for (const AcDbObjectId& id : ids)
    {
        const EquipmentItem row = HandleItem(id);
        if (!isListedKind(row))
            continue;
        if (!locationInRack(row.Location, oldLocation))
            continue;
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), id, AcDb::kForWrite) != Acad::eOk || !reference)
            continue;
        const QString moved = newLocation + row.Location.mid(oldLocation.size());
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

    for (const AcDbObjectId& id : ids)
    {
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

void EquipmentListMethods::ReplaceMTextPrefixByVariable(const AcString& oldName, const AcString& newName)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);
    OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, document->database(), AcDb::kForRead)
        != Acad::eOk)
        return;

    AcDbBlockTableRecordIterator* rawIterator = nullptr;
    if (modelSpace->newIterator(rawIterator, true, true) != Acad::eOk)
        return;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator(rawIterator);

    const std::wstring oldText(oldName.kwszPtr());
    const std::wstring newText(newName.kwszPtr());
    // Marker texts put the name before a blank or, in two-line texts, before "\P".
    const std::wstring separators[] = {L" ", L"\\P"};

    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true))
    {
        AcDbEntity* rawEntity = nullptr;
        if (iterator->getEntity(rawEntity, AcDb::kForRead) != Acad::eOk || !rawEntity)
            continue;
        OpenedObject<AcDbEntity> entity(rawEntity);
        AcDbMText* text = AcDbMText::cast(entity.get());
        if (!text)
            continue;
        zenta::ResbufChain marker(text->xData(L"QORMAdvancedCabling"));
        if (!marker.get())
            continue;
        const std::wstring contents(text->contentsConst());
        if (contents.empty())
            continue;

        for (const std::wstring& separator : separators)
        {
            const std::wstring prefix = oldText + separator;
            if (!startsWith(contents, prefix))
                continue;
            const std::wstring renamed = newText + separator + contents.substr(prefix.size());
            if (text->upgradeOpen() == Acad::eOk)
                text->setContents(renamed.c_str());
            break;
        }
    }
}
