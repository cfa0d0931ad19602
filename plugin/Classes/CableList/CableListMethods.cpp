#include "Classes/CableList/CableListMethods.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/Attributes/HostGuards.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/Records/ConnectorInfo.h"

using zenta::DocumentWriteLock;
using zenta::OpenedObject;
using zenta::ResbufChain;

namespace {

const ACHAR* const kReportApp = L"QORMMarkCablesReport";
const ACHAR* const kMarkerApp = L"QORMAdvancedCabling";
constexpr short kTextCode = 1000;

QString toQString(const ACHAR* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

// The report row "number|output end|input end" of a report chain; empty when the chain holds
// no text at position 3.
QList<QString> CollectQORMMarkCablesReportXData(const resbuf* chain)
{
    QList<QString> rows;
    QString row;
    int position = 0;
    for (const resbuf* node = chain; node; node = node->rbnext, ++position) {
        if (position > 3)
            break;
        if (position == 0 || node->restype != kTextCode || !node->resval.rstring)
            continue;
        const QString value = toQString(node->resval.rstring);
        if (position < 3) {
            row += value + QLatin1Char('|');
        } else {
            row += value;
            rows.append(row);
        }
    }
    return rows;
}

CableItem ParseCableItemFromString(const QString& row)
{
    CableItem item;
    const QStringList parts = row.split(QLatin1Char('|'));
    QString* fields[13] = {
        &item.CableNumber, &item.SysnameOut, &item.ConnectorOut, &item.PortOut,     nullptr,
        &item.LocationOut, &item.ModelOut,   &item.SysnameIn,    &item.ConnectorIn, &item.PortIn,
        nullptr,           &item.LocationIn, &item.ModelIn};
    for (int i = 0; i < parts.size() && i < 13; ++i)
        if (fields[i])
            *fields[i] = parts[i];
    return item;
}

void AddCableOrObject(QMap<QString, CableListMethods::CablePlacement>& placements,
                      const CableItem& item, const AcDbObjectId& id)
{
    auto found = placements.find(item.CableNumber);
    if (found != placements.end()) {
        found->AddObject(id);
        return;
    }
    CableListMethods::CablePlacement placement;
    placement.item = item;
    placement.objects.append(id);
    placements.insert(item.CableNumber, placement);
}

// The number stored in a text's report data; false when it has none.
bool storedCableNumber(const AcDbEntity* entity, std::wstring& number)
{
    ResbufChain chain(entity->xData(kReportApp));
    if (!chain.get())
        return false;
    const resbuf* first = chain.get()->rbnext;
    if (!first)
        return false;
    if (first->restype == kTextCode && first->resval.rstring)
        number = first->resval.rstring;
    else
        number.clear();
    return true;
}

// A cable-number text of the number: a multiline text whose report data stores exactly it.
bool isCableNumberText(const AcDbEntity* entity, const std::wstring& number)
{
    if (!AcDbMText::cast(entity))
        return false;
    std::wstring stored;
    return storedCableNumber(entity, stored) && stored == number;
}

// A marker of the number: any entity whose marker data holds the number as a text value.
bool isMarkerOf(const AcDbEntity* entity, const std::wstring& number)
{
    ResbufChain chain(entity->xData(kMarkerApp));
    if (!chain.get())
        return false;
    for (const resbuf* node = chain.get()->rbnext; node; node = node->rbnext)
        if (node->restype == kTextCode && node->resval.rstring && number == node->resval.rstring)
            return true;
    return false;
}

bool openedForWrite(AcDbObject* object)
{
    const Acad::ErrorStatus es = object->upgradeOpen();
    return es == Acad::eOk || es == Acad::eWasOpenForWrite;
}

// Walks model space of the current document under its write lock; visit gets each entity
// open for read (it may upgrade it) and the entity is closed after.
void walkModelSpace(const std::function<void(AcDbEntity*)>& visit)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);
    AcDbDatabase* db = document->database();
    if (!db)
        return;
    OpenedObject<AcDbBlockTable> table;
    if (db->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk)
        return;
    OpenedObject<AcDbBlockTableRecord> space;
    if (table->getAt(ACDB_MODEL_SPACE, space.slot(), AcDb::kForRead) != Acad::eOk)
        return;
    table.close();
    AcDbBlockTableRecordIterator* rawIterator = nullptr;
    if (space->newIterator(rawIterator, true, true) != Acad::eOk || !rawIterator)
        return;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator(rawIterator);
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* raw = nullptr;
        if (iterator->getEntity(raw, AcDb::kForRead) != Acad::eOk || !raw)
            continue;
        OpenedObject<AcDbEntity> entity(raw);
        visit(entity.get());
    }
}

void eraseEntity(AcDbEntity* entity)
{
    if (openedForWrite(entity) && entity->erase() == Acad::eOk)
        entity->recordGraphicsModified();
}

// Replaces every text value equal to oldNumber in the entity's marker data; other entries
// keep their codes and values.
void renumberMarker(AcDbEntity* entity, const std::wstring& oldNumber, const AcString& newNumber)
{
    // The chain is our own copy: change it in place and write it back.
    ResbufChain chain(entity->xData(kMarkerApp));
    if (!chain.get() || !openedForWrite(entity))
        return;
    for (resbuf* node = chain.get()->rbnext; node; node = node->rbnext) {
        if (node->restype != kTextCode || !node->resval.rstring
            || oldNumber != node->resval.rstring)
            continue;
        delete[] node->resval.rstring;
        node->resval.rstring = nullptr;
        acutNewString(newNumber.kwszPtr(), node->resval.rstring);
    }
    entity->setXData(chain.get());
}

AcString endString(const QString& sysname, const QString& connector, const QString& port,
                   const QString& location, const QString& model)
{
    ConnectorInfo info;
    info.sysname = CommonMethods::formatQStringToAcString(sysname);
    info.connector = CommonMethods::formatQStringToAcString(connector);
    info.port = CommonMethods::formatQStringToAcString(port);
    info.location = CommonMethods::formatQStringToAcString(location);
    info.model = CommonMethods::formatQStringToAcString(model);
    return CommonMethods::MakeXDataString(info);
}

Acad::ErrorStatus writeReportData(const AcDbObjectId& text, const CableItem& cable)
{
    XDataClass xdata;
    return xdata.AttachXDataToObject(text,
                                     CommonMethods::formatQStringToAcString(cable.CableNumber),
                                     endString(cable.SysnameOut, cable.ConnectorOut, cable.PortOut,
                                               cable.LocationOut, cable.ModelOut),
                                     endString(cable.SysnameIn, cable.ConnectorIn, cable.PortIn,
                                               cable.LocationIn, cable.ModelIn),
                                     AcString(kReportApp));
}

bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

void CableListMethods::CablePlacement::AddObject(const AcDbObjectId& id)
{
    if (!objects.contains(id))
        objects.append(id);
}

QList<CableItem> CableListMethods::GetCableList(QMap<QString, CablePlacement>& placements)
{
    QList<CableItem> list;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db)
        return list;
    OpenedObject<AcDbBlockTable> table;
    if (db->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk)
        return list;
    OpenedObject<AcDbBlockTableRecord> space;
    if (table->getAt(ACDB_MODEL_SPACE, space.slot(), AcDb::kForRead) != Acad::eOk)
        return list;
    AcDbBlockTableRecordIterator* rawIterator = nullptr;
    if (space->newIterator(rawIterator, true, true) != Acad::eOk || !rawIterator)
        return list;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator(rawIterator);

    int running = 1;
    QSet<QString> seen;
    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* raw = nullptr;
        if (iterator->getEntity(raw, AcDb::kForRead) != Acad::eOk || !raw)
            continue;
        OpenedObject<AcDbEntity> entity(raw);
        if (!AcDbMText::cast(entity.get()))
            continue;
        ResbufChain chain(entity->xData(kReportApp));
        if (!chain.get())
            continue;
        // A text whose data holds no full row is not a cable.
        const QList<QString> rows = CollectQORMMarkCablesReportXData(chain.get());
        for (const QString& row : rows) {
            CableItem item = ParseCableItemFromString(row);
            item.Id = QString::number(running);
            if (!seen.contains(item.CableNumber)) {
                seen.insert(item.CableNumber);
                list.append(item);
                ++running;
            }
            AddCableOrObject(placements, item, entity->objectId());
        }
    }
    return list;
}

void CableListMethods::UpdateCableLocations(std::string oldLocation, std::string newLocation)
{
    const QString oldRack = QString::fromUtf8(oldLocation.c_str());
    const QString newRack = QString::fromUtf8(newLocation.c_str());
    // No rack has an empty name; an empty old name would claim every blank location.
    if (oldRack.isEmpty())
        return;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db)
        return;
    OpenedObject<AcDbBlockTable> table;
    if (db->getBlockTable(table.slot(), AcDb::kForRead) != Acad::eOk)
        return;
    OpenedObject<AcDbBlockTableRecord> space;
    if (table->getAt(ACDB_MODEL_SPACE, space.slot(), AcDb::kForRead) != Acad::eOk)
        return;
    AcDbBlockTableRecordIterator* rawIterator = nullptr;
    if (space->newIterator(rawIterator, true, true) != Acad::eOk || !rawIterator)
        return;
    std::unique_ptr<AcDbBlockTableRecordIterator> iterator(rawIterator);

    for (iterator->start(true, true); !iterator->done(); iterator->step(true, true)) {
        AcDbEntity* raw = nullptr;
        if (iterator->getEntity(raw, AcDb::kForWrite) != Acad::eOk || !raw)
            continue;
        OpenedObject<AcDbEntity> entity(raw);
        if (!AcDbMText::cast(entity.get()))
            continue;
        ResbufChain chain(entity->xData(kReportApp));
        if (!chain.get())
            continue;
        const QList<QString> rows = CollectQORMMarkCablesReportXData(chain.get());
        if (rows.isEmpty())
            continue;
        CableItem cable = ParseCableItemFromString(rows.first());
        bool changed = false;
        if (CommonMethods::LocationInRack(cable.LocationIn, oldRack)) {
            cable.LocationIn =
                CommonMethods::MoveLocationToRack(cable.LocationIn, oldRack, newRack);
            changed = true;
        }
        if (CommonMethods::LocationInRack(cable.LocationOut, oldRack)) {
            cable.LocationOut =
                CommonMethods::MoveLocationToRack(cable.LocationOut, oldRack, newRack);
            changed = true;
        }
        const AcDbObjectId id = entity->objectId();
        entity.close();
        if (changed)
            writeReportData(id, cable);
    }
}

void CableListMethods::UpdateCableItem(QMap<QString, CablePlacement>& placements, CableItem cable,
                                       EquipmentItem device, std::string newNumber,
                                       std::string newSysname)
{
    const bool keepName = newSysname == CommonMethods::SysnameNotChanged;
    const QString name = QString::fromUtf8(newSysname.c_str());
    // Option, connector and assignment rows carry no name; they own no cable end.
    if (!device.Sysname.isEmpty()) {
        if (cable.SysnameIn == device.Sysname) {
            cable.LocationIn = device.Location;
            if (!keepName)
                cable.SysnameIn = name;
        }
        if (cable.SysnameOut == device.Sysname) {
            cable.LocationOut = device.Location;
            if (!keepName)
                cable.SysnameOut = name;
        }
    }
    const auto found = placements.constFind(cable.CableNumber);
    if (found == placements.constEnd())
        return;
    if (newNumber != CommonMethods::SysnameNotChanged)
        cable.CableNumber = QString::fromUtf8(newNumber.c_str());
    for (const AcDbObjectId& id : found->objects) {
        if (id.isNull())
            continue;
        writeReportData(id, cable);
    }
}

void CableListMethods::RemoveObjectsByCableNumber(const AcString& cableNumber)
{
    const std::wstring number(cableNumber.kwszPtr());
    walkModelSpace([&](AcDbEntity* entity) {
        if (isMarkerOf(entity, number))
            eraseEntity(entity);
    });
}

void CableListMethods::ReplaceCableNumberInXData(const AcString& oldNumber,
                                                 const AcString& newNumber)
{
    const std::wstring number(oldNumber.kwszPtr());
    walkModelSpace([&](AcDbEntity* entity) {
        if (isMarkerOf(entity, number))
            renumberMarker(entity, number, newNumber);
    });
}

void CableListMethods::RemoveMTextIfCableNumberAndReportXData(const AcString& cableNumber)
{
    const std::wstring number(cableNumber.kwszPtr());
    walkModelSpace([&](AcDbEntity* entity) {
        if (isCableNumberText(entity, number))
            eraseEntity(entity);
    });
}

void CableListMethods::ReplaceMTextIfHasReportXData(const AcString& oldNumber,
                                                    const AcString& newNumber)
{
    const std::wstring number(oldNumber.kwszPtr());
    walkModelSpace([&](AcDbEntity* entity) {
        if (!isCableNumberText(entity, number) || !openedForWrite(entity))
            return;
        AcDbMText::cast(entity)->setContents(newNumber.kwszPtr());
    });
}

void CableListMethods::ReplaceCableNumbers(
    const std::vector<std::pair<AcString, AcString>>& oldToNew)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    DocumentWriteLock lock(document);

    // First find everything, then change: a new number must not be taken for an old one.
    std::vector<std::vector<AcDbObjectId>> markers(oldToNew.size());
    std::vector<std::vector<AcDbObjectId>> texts(oldToNew.size());
    walkModelSpace([&](AcDbEntity* entity) {
        for (std::size_t i = 0; i < oldToNew.size(); ++i) {
            const std::wstring number(oldToNew[i].first.kwszPtr());
            if (isMarkerOf(entity, number))
                markers[i].push_back(entity->objectId());
            if (isCableNumberText(entity, number))
                texts[i].push_back(entity->objectId());
        }
    });

    for (std::size_t i = 0; i < oldToNew.size(); ++i) {
        const std::wstring number(oldToNew[i].first.kwszPtr());
        for (const AcDbObjectId& id : markers[i]) {
            OpenedObject<AcDbEntity> entity;
            if (acdbOpenObject(entity.slot(), id, AcDb::kForWrite) == Acad::eOk && entity)
                renumberMarker(entity.get(), number, oldToNew[i].second);
        }
        for (const AcDbObjectId& id : texts[i]) {
            OpenedObject<AcDbMText> text;
            if (acdbOpenObject(text.slot(), id, AcDb::kForWrite) == Acad::eOk && text)
                text->setContents(oldToNew[i].second.kwszPtr());
        }
    }
}

void CableListMethods::ReplaceMTextPrefixByVariable(const AcString& oldName,
                                                    const AcString& newName)
{
    const std::wstring oldText(oldName.kwszPtr());
    const std::wstring newText(newName.kwszPtr());
    // Marker texts put the name before a blank or, in two-line texts, before "\P".
    const std::wstring separators[] = {L" ", L"\\P"};

    walkModelSpace([&](AcDbEntity* entity) {
        AcDbMText* text = AcDbMText::cast(entity);
        if (!text)
            return;
        ResbufChain marker(text->xData(kMarkerApp));
        if (!marker.get())
            return;
        const std::wstring contents(text->contentsConst());
        if (contents.empty())
            return;
        for (const std::wstring& separator : separators) {
            const std::wstring prefix = oldText + separator;
            if (!startsWith(contents, prefix))
                continue;
            const std::wstring renamed = newText + separator + contents.substr(prefix.size());
            if (openedForWrite(text))
                text->setContents(renamed.c_str());
            break;
        }
    });
}
