#include "Classes/CableList/CableListMethods.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/CableList/CableReportData.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Platform/WideText.h"
#include "Classes/Records/ConnectorInfo.h"

using CableReportData::CollectQORMMarkCablesReportXData;
using CableReportData::ParseCableItemFromString;
using zenta::DocumentWriteLock;
using zenta::OpenedObject;
using zenta::ResbufChain;

namespace {

const ACHAR* const kReportApp = XDataClass::kReportApplication;
const ACHAR* const kMarkerApp = XDataClass::kMarkerApplication;
constexpr short kTextCode = 1000;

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
    OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, document->database(), AcDb::kForRead) != Acad::eOk)
        return;
    zenta::ForEachEntity(space.get(), AcDb::kForRead, visit);
}

// Walks model space as walkModelSpace does and hands act each entity that matches the cable
// number, with the number.
void walkMatching(const AcString& cableNumber,
                  bool (*matches)(const AcDbEntity*, const std::wstring&),
                  const std::function<void(AcDbEntity*, const std::wstring&)>& act)
{
    const std::wstring number(cableNumber.kwszPtr());
    walkModelSpace([&](AcDbEntity* entity) {
        if (matches(entity, number))
            act(entity, number);
    });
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
    const std::vector<AcString> values = CableListMethods::ReportValues(cable);
    XDataClass xdata;
    return xdata.AttachXDataToObject(text, values[0], values[1], values[2], AcString(kReportApp));
}

bool startsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The contents a cable-end marker text (a multiline text with marker data) takes when the name
// it begins with, before a blank or (two-line texts) "\\P", becomes newText; none when it does
// not begin so.
std::optional<std::wstring> renamedMarkerText(const AcDbMText* text, const std::wstring& oldText,
                                              const std::wstring& newText)
{
    ResbufChain marker(text->xData(kMarkerApp));
    if (!marker.get())
        return std::nullopt;
    const std::wstring contents(text->contentsConst());
    for (const wchar_t* separator : {L" ", L"\\P"}) {
        const std::wstring prefix = oldText + separator;
        if (!contents.empty() && startsWith(contents, prefix))
            return newText + separator + contents.substr(prefix.size());
    }
    return std::nullopt;
}

// The cable numbers of one edit, each with its place in the edit's list (a number given twice
// keeps its first place), looked up without copying the values read from the drawing.
class NumberIndex
{
public:
    explicit NumberIndex(std::vector<std::wstring> numbers) : m_numbers(std::move(numbers))
    {
        m_places.reserve(m_numbers.size());
        for (std::size_t i = 0; i < m_numbers.size(); ++i)
            m_places.emplace(std::wstring_view(m_numbers[i]), i);
    }
    // The views point into m_numbers: the index stays where it was made.
    NumberIndex(const NumberIndex&) = delete;
    NumberIndex& operator=(const NumberIndex&) = delete;

    std::size_t size() const { return m_numbers.size(); }
    const std::wstring& at(std::size_t place) const { return m_numbers[place]; }
    std::optional<std::size_t> find(std::wstring_view number) const
    {
        const auto found = m_places.find(number);
        if (found == m_places.end())
            return std::nullopt;
        return found->second;
    }

private:
    std::vector<std::wstring> m_numbers;
    std::unordered_map<std::wstring_view, std::size_t> m_places;
};

// The place of the first text value of a marker chain that is one of the numbers.
std::optional<std::size_t> markerNumber(const resbuf* chain, const NumberIndex& numbers)
{
    for (const resbuf* node = chain ? chain->rbnext : nullptr; node; node = node->rbnext)
        if (node->restype == kTextCode && node->resval.rstring)
            if (const auto place = numbers.find(node->resval.rstring))
                return place;
    return std::nullopt;
}

// The number a report chain stores at its first value (empty when that is not a text); false
// when the chain has no value after the application name.
bool storedNumberOf(const resbuf* chain, std::wstring_view& number)
{
    const resbuf* first = chain ? chain->rbnext : nullptr;
    if (!first)
        return false;
    number = first->restype == kTextCode && first->resval.rstring
                 ? std::wstring_view(first->resval.rstring)
                 : std::wstring_view();
    return true;
}

// The cable number of the chain's report row (its first slot) without building the row:
// false when the chain gives no row.
bool rowNumberOf(const resbuf* chain, std::wstring_view& number)
{
    const resbuf* values[4] = {};
    int position = 0;
    for (const resbuf* node = chain; node && position < 4; node = node->rbnext, ++position)
        values[position] = node;
    const auto text = [](const resbuf* node) {
        return node && node->restype == kTextCode && node->resval.rstring;
    };
    if (!text(values[3]))
        return false;
    // The row is the texts of positions 1, 2 and 3 joined by "|"; a value missing adds nothing.
    const resbuf* lead = text(values[1]) ? values[1] : text(values[2]) ? values[2] : values[3];
    const std::wstring_view value(lead->resval.rstring);
    number = value.substr(0, value.find(L'|'));
    return true;
}

// What one walk finds for the numbers of an edit: markers, and per number the texts that
// show it, the texts whose report row holds it and the cable of the first such text.
struct CableObjects
{
    explicit CableObjects(std::size_t count) : shown(count), reports(count), cables(count) {}

    std::vector<AcDbObjectId> markers;
    std::vector<std::vector<AcDbObjectId>> shown;
    std::vector<std::vector<AcDbObjectId>> reports;
    std::vector<std::optional<CableItem>> cables;
};

void collectCableObjects(AcDbEntity* entity, const NumberIndex& numbers, CableObjects& found)
{
    {
        ResbufChain marker(entity->xData(kMarkerApp));
        if (marker.get() && markerNumber(marker.get(), numbers))
            found.markers.push_back(entity->objectId());
    }
    if (!AcDbMText::cast(entity))
        return;
    ResbufChain report(entity->xData(kReportApp));
    std::wstring_view number;
    if (!report.get() || !storedNumberOf(report.get(), number))
        return;
    if (const auto place = numbers.find(number))
        found.shown[*place].push_back(entity->objectId());
    if (!rowNumberOf(report.get(), number))
        return;
    const auto place = numbers.find(number);
    if (!place)
        return;
    found.reports[*place].push_back(entity->objectId());
    if (!found.cables[*place]) {
        const QList<QString> rows = CollectQORMMarkCablesReportXData(report.get());
        if (!rows.isEmpty())
            found.cables[*place] = ParseCableItemFromString(rows.first());
    }
}

// A copy of the entity's marker data whose text values that are old numbers read as the new
// ones; null when the entity has none.
resbuf* renumberedMarkerData(const AcDbEntity* entity, const NumberIndex& numbers,
                             const std::vector<std::wstring>& newNumbers)
{
    resbuf* chain = entity->xData(kMarkerApp);
    for (resbuf* node = chain ? chain->rbnext : nullptr; node; node = node->rbnext) {
        if (node->restype != kTextCode || !node->resval.rstring)
            continue;
        const auto place = numbers.find(node->resval.rstring);
        if (!place)
            continue;
        delete[] node->resval.rstring;
        node->resval.rstring = nullptr;
        acutNewString(newNumbers[*place].c_str(), node->resval.rstring);
    }
    return chain;
}

// Applies a renumbering found by collectCableObjects: markers and the texts' contents; with
// rewriteReports also each text's report data, built from its cable's first text.
void applyRenumbering(const CableObjects& found, const NumberIndex& numbers,
                      const std::vector<std::wstring>& newNumbers, bool rewriteReports)
{
    for (const AcDbObjectId& id : found.markers) {
        OpenedObject<AcDbEntity> entity;
        if (acdbOpenObject(entity.slot(), id, AcDb::kForWrite) != Acad::eOk || !entity)
            continue;
        ResbufChain chain(renumberedMarkerData(entity.get(), numbers, newNumbers));
        if (chain.get())
            entity->setXData(chain.get());
    }
    for (std::size_t i = 0; i < found.shown.size(); ++i) {
        for (const AcDbObjectId& id : found.shown[i]) {
            OpenedObject<AcDbMText> text;
            if (acdbOpenObject(text.slot(), id, AcDb::kForWrite) == Acad::eOk && text)
                text->setContents(newNumbers[i].c_str());
        }
    }
    if (!rewriteReports)
        return;
    for (std::size_t i = 0; i < found.reports.size(); ++i) {
        if (!found.cables[i])
            continue;
        CableItem cable = *found.cables[i];
        cable.CableNumber = WideText(newNumbers[i]);
        for (const AcDbObjectId& id : found.reports[i])
            writeReportData(id, cable);
    }
}

// An object of a cable that cannot be opened for write.
struct Unwritable
{
    QString number; // of its cable; empty when not known
    bool marker = false;
    bool locked = true;

    QString cable() const
    {
        return number.isEmpty() ? QStringLiteral("a cable") : QStringLiteral("cable ") + number;
    }
    QString why() const
    {
        return locked ? QStringLiteral(" is on a locked layer.")
                      : QStringLiteral(" cannot be changed in the drawing.");
    }
};

// Whether the object, a marker or a cable-number text, can be opened for write; when not, its
// cable is the one at `place` of the numbers (found from a marker's data when no place is given).
std::optional<Unwritable> unwritableObject(const AcDbObjectId& id, std::optional<std::size_t> place,
                                           const NumberIndex& numbers, bool marker)
{
    Acad::ErrorStatus es = Acad::eOk;
    {
        OpenedObject<AcDbEntity> entity;
        es = acdbOpenObject(entity.slot(), id, AcDb::kForWrite);
        if (es == Acad::eOk && entity)
            return std::nullopt;
        entity.slot() = nullptr;
    }
    if (!place) {
        OpenedObject<AcDbEntity> entity;
        if (acdbOpenObject(entity.slot(), id, AcDb::kForRead) == Acad::eOk && entity) {
            ResbufChain chain(entity->xData(kMarkerApp));
            place = markerNumber(chain.get(), numbers);
        } else {
            entity.slot() = nullptr;
        }
    }
    return Unwritable{place ? WideText(numbers.at(*place)) : QString(), marker,
                      es == Acad::eOnLockedLayer};
}

// Why an object of the renumbering cannot be written: "the number text of cable 3 is on a locked
// layer."; empty when every one can. A cable is renumbered whole or not at all.
QString unwritableCable(const CableObjects& found, const NumberIndex& numbers)
{
    std::optional<Unwritable> refused;
    for (std::size_t i = 0; i < found.shown.size() && !refused; ++i)
        for (const std::vector<AcDbObjectId>* ids : {&found.shown[i], &found.reports[i]})
            for (const AcDbObjectId& id : *ids)
                if (!refused)
                    refused = unwritableObject(id, i, numbers, false);
    for (const AcDbObjectId& id : found.markers)
        if (!refused)
            refused = unwritableObject(id, std::nullopt, numbers, true);
    if (!refused)
        return QString();
    return (refused->marker ? QStringLiteral("the marker of ")
                            : QStringLiteral("the number text of "))
           + refused->cable() + refused->why();
}

// Whether the host takes the new marker and report data of every object of the renumbering.
bool renumberingAccepted(const CableObjects& found, const NumberIndex& numbers,
                         const std::vector<std::wstring>& newNumbers)
{
    for (const AcDbObjectId& id : found.markers) {
        OpenedObject<AcDbEntity> entity;
        if (acdbOpenObject(entity.slot(), id, AcDb::kForRead) != Acad::eOk || !entity)
            continue;
        ResbufChain chain(renumberedMarkerData(entity.get(), numbers, newNumbers));
        if (chain.get() && !XDataClass::Accepts(entity.get(), chain.get()))
            return false;
    }
    for (std::size_t i = 0; i < found.reports.size(); ++i) {
        if (!found.cables[i])
            continue;
        CableItem cable = *found.cables[i];
        cable.CableNumber = WideText(newNumbers[i]);
        const std::vector<AcString> values = CableListMethods::ReportValues(cable);
        for (const AcDbObjectId& id : found.reports[i]) {
            OpenedObject<AcDbEntity> entity;
            if (acdbOpenObject(entity.slot(), id, AcDb::kForRead) != Acad::eOk || !entity)
                continue;
            if (!XDataClass::AcceptsTexts(entity.get(), AcString(kReportApp), values))
                return false;
        }
    }
    return true;
}

// Gives each old number its new one under the document lock. One walk finds everything first:
// a new number must not be taken for an old one. With whole, nothing changes when the host
// would refuse the new data of any object (false), and the report data is rebuilt too.
bool renumber(std::vector<std::wstring> oldNumbers, const std::vector<std::wstring>& newNumbers,
              bool whole, QString* refusal = nullptr)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return true;
    DocumentWriteLock lock(document);

    const NumberIndex numbers(std::move(oldNumbers));
    CableObjects found(numbers.size());
    walkModelSpace([&](AcDbEntity* entity) { collectCableObjects(entity, numbers, found); });
    if (whole) {
        const QString unwritable = unwritableCable(found, numbers);
        if (!unwritable.isEmpty()) {
            if (refusal)
                *refusal = unwritable;
            return false;
        }
        if (!renumberingAccepted(found, numbers, newNumbers))
            return false;
    }
    applyRenumbering(found, numbers, newNumbers, whole);
    return true;
}

} // namespace

std::vector<AcString> CableListMethods::ReportValues(const CableItem& cable)
{
    return {CommonMethods::formatQStringToAcString(cable.CableNumber),
            endString(cable.SysnameOut, cable.ConnectorOut, cable.PortOut, cable.LocationOut,
                      cable.ModelOut),
            endString(cable.SysnameIn, cable.ConnectorIn, cable.PortIn, cable.LocationIn,
                      cable.ModelIn)};
}

void CableListMethods::CablePlacement::AddObject(const AcDbObjectId& id)
{
    if (!objects.contains(id))
        objects.append(id);
}

QList<CableItem> CableListMethods::GetCableList(QMap<QString, CablePlacement>& placements)
{
    QList<CableItem> list;
    OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, acdbHostApplicationServices()->workingDatabase(),
                                     AcDb::kForRead)
        != Acad::eOk)
        return list;

    int running = 1;
    QSet<QString> seen;
    zenta::ForEachEntity(space.get(), AcDb::kForRead, [&](AcDbEntity* entity) {
        if (!AcDbMText::cast(entity))
            return;
        ResbufChain chain(entity->xData(kReportApp));
        if (!chain.get())
            return;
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
    });
    return list;
}

void CableListMethods::UpdateCableLocations(std::string oldLocation, std::string newLocation)
{
    const QString oldRack = QString::fromUtf8(oldLocation.c_str());
    const QString newRack = QString::fromUtf8(newLocation.c_str());
    // No rack has an empty name; an empty old name would claim every blank location.
    if (oldRack.isEmpty())
        return;
    OpenedObject<AcDbBlockTableRecord> space;
    if (CommonMethods::GetModelSpace(space, acdbHostApplicationServices()->workingDatabase(),
                                     AcDb::kForRead)
        != Acad::eOk)
        return;

    zenta::ForEachEntity(space.get(), AcDb::kForWrite, [&](OpenedObject<AcDbEntity>& entity) {
        if (!AcDbMText::cast(entity.get()))
            return;
        ResbufChain chain(entity->xData(kReportApp));
        if (!chain.get())
            return;
        const QList<QString> rows = CollectQORMMarkCablesReportXData(chain.get());
        if (rows.isEmpty())
            return;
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
    });
}

namespace {

// The cable as UpdateCableItem writes it: ends at the device moved and renamed, the number
// changed; null when the placements hold no texts of its number.
const CableListMethods::CablePlacement*
updatedCable(const QMap<QString, CableListMethods::CablePlacement>& placements, CableItem& cable,
             const EquipmentItem& device, const std::string& newNumber,
             const std::string& newSysname)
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
        return nullptr;
    if (newNumber != CommonMethods::SysnameNotChanged)
        cable.CableNumber = QString::fromUtf8(newNumber.c_str());
    return &found.value();
}

} // namespace

void CableListMethods::UpdateCableItem(QMap<QString, CablePlacement>& placements, CableItem cable,
                                       EquipmentItem device, std::string newNumber,
                                       std::string newSysname)
{
    const CablePlacement* placement =
        updatedCable(placements, cable, device, newNumber, newSysname);
    if (!placement)
        return;
    for (const AcDbObjectId& id : placement->objects) {
        if (id.isNull())
            continue;
        writeReportData(id, cable);
    }
}

bool CableListMethods::UpdateCableItemAccepted(const QMap<QString, CablePlacement>& placements,
                                               CableItem cable, const EquipmentItem& device,
                                               const std::string& newNumber,
                                               const std::string& newSysname)
{
    const CablePlacement* placement =
        updatedCable(placements, cable, device, newNumber, newSysname);
    return !placement || ReportAccepted(*placement, cable);
}

bool CableListMethods::ReportAccepted(const CablePlacement& placement, const CableItem& cable)
{
    const std::vector<AcString> values = ReportValues(cable);
    for (const AcDbObjectId& id : placement.objects) {
        OpenedObject<AcDbEntity> entity;
        if (id.isNull() || acdbOpenObject(entity.slot(), id, AcDb::kForRead) != Acad::eOk)
            continue;
        if (!XDataClass::AcceptsTexts(entity.get(), AcString(kReportApp), values))
            return false;
    }
    return true;
}

void CableListMethods::RemoveObjectsByCableNumber(const AcString& cableNumber)
{
    walkMatching(cableNumber, isMarkerOf,
                 [](AcDbEntity* entity, const std::wstring&) { eraseEntity(entity); });
}

void CableListMethods::ReplaceCableNumberInXData(const AcString& oldNumber,
                                                 const AcString& newNumber)
{
    walkMatching(oldNumber, isMarkerOf, [&](AcDbEntity* entity, const std::wstring& number) {
        renumberMarker(entity, number, newNumber);
    });
}

void CableListMethods::RemoveMTextIfCableNumberAndReportXData(const AcString& cableNumber)
{
    walkMatching(cableNumber, isCableNumberText,
                 [](AcDbEntity* entity, const std::wstring&) { eraseEntity(entity); });
}

void CableListMethods::ReplaceMTextIfHasReportXData(const AcString& oldNumber,
                                                    const AcString& newNumber)
{
    walkMatching(oldNumber, isCableNumberText, [&](AcDbEntity* entity, const std::wstring&) {
        if (openedForWrite(entity))
            AcDbMText::cast(entity)->setContents(newNumber.kwszPtr());
    });
}

void CableListMethods::ReplaceCableNumbers(
    const std::vector<std::pair<AcString, AcString>>& oldToNew)
{
    std::vector<std::wstring> oldNumbers;
    std::vector<std::wstring> newNumbers;
    for (const auto& [from, to] : oldToNew) {
        oldNumbers.emplace_back(from.kwszPtr());
        newNumbers.emplace_back(to.kwszPtr());
    }
    renumber(std::move(oldNumbers), newNumbers, false);
}

void CableListMethods::RemoveCables(const QList<QString>& numbers)
{
    std::vector<std::wstring> list;
    for (const QString& number : numbers)
        list.push_back(number.toStdWString());
    const NumberIndex index(std::move(list));
    walkModelSpace([&](AcDbEntity* entity) {
        ResbufChain marker(entity->xData(kMarkerApp));
        if (marker.get() && markerNumber(marker.get(), index)) {
            eraseEntity(entity);
            return;
        }
        if (!AcDbMText::cast(entity))
            return;
        ResbufChain report(entity->xData(kReportApp));
        std::wstring_view number;
        if (report.get() && storedNumberOf(report.get(), number) && index.find(number))
            eraseEntity(entity);
    });
}

bool CableListMethods::RenumberCables(const QList<QPair<QString, QString>>& oldToNew,
                                      QString* refusal)
{
    std::vector<std::wstring> oldNumbers;
    std::vector<std::wstring> newNumbers;
    for (const auto& [from, to] : oldToNew) {
        oldNumbers.push_back(from.toStdWString());
        newNumbers.push_back(to.toStdWString());
    }
    return renumber(std::move(oldNumbers), newNumbers, true, refusal);
}

void CableListMethods::ReplaceMTextPrefixByVariable(const AcString& oldName,
                                                    const AcString& newName)
{
    const std::wstring oldText(oldName.kwszPtr());
    const std::wstring newText(newName.kwszPtr());
    walkModelSpace([&](AcDbEntity* entity) {
        AcDbMText* text = AcDbMText::cast(entity);
        if (!text)
            return;
        const std::optional<std::wstring> renamed = renamedMarkerText(text, oldText, newText);
        if (renamed && openedForWrite(text))
            text->setContents(renamed->c_str());
    });
}

QMap<QString, EditRefusal>
CableListMethods::UnwritableCables(const QList<QString>& numbers,
                                   QMap<QString, QList<AcDbObjectId>>* objects)
{
    QMap<QString, EditRefusal> refusals;
    if (!acDocManager->curDocument())
        return refusals;
    DocumentWriteLock lock(acDocManager->curDocument());
    std::vector<std::wstring> list;
    for (const QString& number : numbers)
        list.push_back(number.toStdWString());
    const NumberIndex index(std::move(list));
    CableObjects found(index.size());
    walkModelSpace([&](AcDbEntity* entity) { collectCableObjects(entity, index, found); });
    // Each cable is judged alone: the texts that store its number and the markers of its number,
    // what RemoveCables erases.
    std::vector<std::vector<AcDbObjectId>> markers(index.size());
    for (const AcDbObjectId& id : found.markers) {
        OpenedObject<AcDbEntity> entity;
        if (acdbOpenObject(entity.slot(), id, AcDb::kForRead) != Acad::eOk || !entity) {
            entity.slot() = nullptr;
            continue;
        }
        ResbufChain marker(entity->xData(kMarkerApp));
        if (const auto place = markerNumber(marker.get(), index))
            markers[*place].push_back(id);
    }
    for (std::size_t i = 0; i < index.size(); ++i) {
        const QString number = WideText(index.at(i));
        for (const std::vector<AcDbObjectId>* part : {&found.shown[i], &markers[i]}) {
            for (const AcDbObjectId& id : *part) {
                if (refusals.contains(number))
                    break;
                if (const auto refused = unwritableObject(id, i, index, part == &markers[i])) {
                    const QString cable = refused->cable();
                    refusals.insert(number,
                                    EditRefusal{cable.left(1).toUpper() + cable.mid(1),
                                                refused->marker ? QStringLiteral("its marker")
                                                                : QStringLiteral("its number text"),
                                                refused->locked});
                }
            }
        }
        if (!objects)
            continue;
        QList<AcDbObjectId>& ids = (*objects)[number];
        for (const std::vector<AcDbObjectId>* part : {&markers[i], &found.shown[i]})
            for (const AcDbObjectId& id : *part)
                if (!ids.contains(id))
                    ids.append(id);
    }
    return refusals;
}

void CableListMethods::EraseObjects(const QList<AcDbObjectId>& ids)
{
    if (!acDocManager->curDocument())
        return;
    DocumentWriteLock lock(acDocManager->curDocument());
    for (const AcDbObjectId& id : ids) {
        OpenedObject<AcDbEntity> entity;
        if (acdbOpenObject(entity.slot(), id, AcDb::kForRead) == Acad::eOk && entity)
            eraseEntity(entity.get());
        else
            entity.slot() = nullptr;
    }
}
