/*
 * Renames equipment in memory over one snapshot of the drawing, then writes the result back. The
 * constructor splits the snapshot into block states, marker texts and cable-number texts, and
 * groups the number texts by cable number into the cable list. KeptNames and Refusal only read
 * that state. Each Step edits it and refiles whatever it changed. FirstRefusedCable and Write then
 * act on what the steps marked as written or changed. All look-ups go through lazy Index objects:
 * they scan until used often enough, then fill once and are kept current by the file* methods.
 */
#include "Classes/Schemes/RenameModel.h"

#include <QPair>
#include <algorithm>
#include <map>
#include <utility>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/WriteProbes.h"
#include "Classes/Schemes/RefusalPhrases.h"

using zenta::OpenedObject;

namespace {

// Every step, probe and contents move skips blocks of this type, and KeptNames never counts their
// names.
const QString kNotZenta = QStringLiteral("not_zenta");
const QString kRack = QStringLiteral("Rack");
const QString kRackSide = QStringLiteral("Rack Side");
const QString kDevice = QStringLiteral("Device");

bool isRack(const EquipmentItem& item)
{
    return item.Type == kRack;
}

// Whether a block of the type is one of an item of itemType: a rack's side views are the rack's.
bool sameType(const QString& blockType, const QString& itemType)
{
    // A "Rack Side" block belongs to an item of type "Rack", but a "Rack" block does not belong to
    // an item of type "Rack Side".
    return blockType == itemType || (blockType == kRackSide && itemType == kRack);
}

// Whether the identity of a block of the type carries its LOCATION (devices and panels).
bool locatedType(const QString& type)
{
    // Step rewrites the identity's location (and refiles it) only for these types; other blocks
    // with a LOCATION attribute still get the new value written.
    return type == kDevice || type.contains(QLatin1String("Patch"))
           || type.contains(QLatin1String("Termination"));
}

// Calls file(key) for each rack name a location belongs to: the whole text and each part
// before a ", ".
template <class File>
void forEachRackOf(const QString& location, File file)
{
    // "R1, R2, slot 4" is filed under "R1, R2, slot 4", "R1" and "R1, R2"; keys are only
    // candidates, and each look-up re-checks them with LocationInRack.
    file(location);
    for (qsizetype at = location.indexOf(QLatin1String(", ")); at >= 0;
         at = location.indexOf(QLatin1String(", "), at + 1))
        file(location.left(at));
}

// Calls file(key) for each name a marker text may begin with: each part before a blank or a
// paragraph break.
template <class File>
void forEachNameOf(const std::wstring& contents, File file)
{
    // "IC1 rack A" is filed under "IC1" and "IC1 rack", one key per blank or "\P" position. These
    // are exactly the prefixes renamedMarker can match, so the index and a full scan agree.
    for (std::size_t at = 0; at < contents.size(); ++at)
        if (contents[at] == L' ' || contents.compare(at, 2, L"\\P") == 0)
            file(contents.substr(0, at));
}

// The contents of a marker text that begins with oldName followed by a blank or "\P" when the
// name becomes newName; none when it does not begin so.
std::optional<std::wstring> renamedMarker(const std::wstring& contents, const std::wstring& oldName,
                                          const std::wstring& newName)
{
    // Empty contents never match, so an empty marker is never rewritten.
    if (contents.empty())
        return std::nullopt;
    // With oldName "IC1" and newName "IC9", "IC1 rack A" becomes "IC9 rack A" and "IC1\Pline"
    // becomes "IC9\Pline". "IC10 x" gives none, because "IC1 " is not its prefix.
    for (const wchar_t* separator : {L" ", L"\\P"}) {
        const std::wstring prefix = oldName + separator;
        if (contents.compare(0, prefix.size(), prefix) == 0)
            return newName + separator + contents.substr(prefix.size());
    }
    return std::nullopt;
}

bool hasEndAt(const CableItem& cable, const QString& name)
{
    return cable.SysnameIn == name || cable.SysnameOut == name;
}

bool hasEndInRack(const CableItem& cable, const QString& rack)
{
    return CommonMethods::LocationInRack(cable.LocationIn, rack)
           || CommonMethods::LocationInRack(cable.LocationOut, rack);
}

// The refusal of a block (`what` names it) from the probe's answer.
std::optional<EditRefusal> blockRefusal(const QString& item, const QString& what,
                                        const WriteProbes::BlockAnswer& answer)
{
    // A refused probe with a tag names the attribute; without a tag it names the block. The last
    // field records whether the host answered eOnLockedLayer.
    if (!answer.refused())
        return std::nullopt;
    QString object = what;
    if (answer.tag) {
        const std::wstring tag(answer.tag);
        // Any tag other than LOCATION or IP is the name tag passed in from NameTag.
        const QString part = tag == L"LOCATION" ? QStringLiteral("location")
                             : tag == L"IP"     ? QStringLiteral("IP address")
                                                : QStringLiteral("name");
        object = QStringLiteral("the %1 attribute of %2").arg(part, what);
    }
    return EditRefusal{item, object, answer.status == Acad::eOnLockedLayer};
}

std::optional<EditRefusal> entityRefusal(const QString& item, const QString& what,
                                         const AcDbObjectId& id)
{
    const Acad::ErrorStatus es = WriteProbes::Entity(id);
    if (es == Acad::eOk)
        return std::nullopt;
    return EditRefusal{item, what, es == Acad::eOnLockedLayer};
}

} // namespace

// The stored vector is cleaned in place, so later look-ups of the same key do less work. Sorting
// and deduplicating remove entries filed more than once (fileCable adds a cable twice when both
// ends share a name). remove_if drops entries whose element no longer holds for the key.
template <class Key>
template <class Holds>
std::vector<int> RenameModel::Index<Key>::find(const Key& key, Holds holds)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return {};
    std::vector<int>& elements = found->second;
    std::sort(elements.begin(), elements.end());
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
    elements.erase(std::remove_if(elements.begin(), elements.end(),
                                  [&holds](int element) { return !holds(element); }),
                   elements.end());
    return elements;
}

template <class Key>
template <class Holds, class FillAll>
std::vector<int> RenameModel::Index<Key>::lookUp(const Key& key, std::size_t count, Holds holds,
                                                 FillAll fillAll)
{
    // For the first 8 look-ups on an index, each one walks every element and tests holds directly.
    // This costs O(count) per call and leaves m_entries untouched.
    if (!m_filled && m_scans < kScansBeforeFilling) {
        ++m_scans;
        std::vector<int> found;
        for (std::size_t element = 0; element < count; ++element)
            if (holds(static_cast<int>(element)))
                found.push_back(static_cast<int>(element));
        return found;
    }
    if (!m_filled) {
        // The flag is set before fillAll runs because the file* methods add nothing while filled()
        // is false; in the other order the fill would file nothing.
        m_filled = true;
        fillAll();
    }
    return find(key, holds);
}

// Blocks start with no written name, location or IP, so Write skips them until a step sets one.
RenameModel::RenameModel(EditSnapshot snapshot)
{
    m_blocks.reserve(snapshot.blocks.size());
    m_texts.reserve(snapshot.texts.size());
    for (EditSnapshot::Block& block : snapshot.blocks)
        m_blocks.push_back(BlockState{std::move(block), {}, {}, {}});
    QHash<QString, int> cables;
    for (EditSnapshot::Text& text : snapshot.texts) {
        // One snapshot text can be both a marker and a number text; it then goes into both lists.
        if (text.marker)
            m_markers.push_back(MarkerText{text.id, std::move(text.contents), text.markerNumber});
        if (!text.row)
            continue;
        const int t = static_cast<int>(m_texts.size());
        m_texts.push_back(NumberText{text.id, std::move(*text.row)});
        // The cable list: a number's cable is its first text's; every text of it is rewritten.
        const QString& number = m_texts.back().row.CableNumber;
        // Cable indexes follow the first appearance of each number. Texts C1, C2, C1 give cables 0
        // and 1, with cable 0 holding texts 0 and 2.
        auto cable = cables.find(number);
        if (cable == cables.end()) {
            cable = cables.insert(number, static_cast<int>(m_numbers.size()));
            m_numbers.push_back(number);
            m_cableTexts.emplace_back();
        }
        m_cableTexts[static_cast<std::size_t>(*cable)].push_back(t);
    }
}

// Each file* method does nothing until its index is filled. After that, it is called after every
// change so the element is also found under its new key. The old entry stays until find drops it.
void RenameModel::fileBlockName(int block) const
{
    if (m_blocksByName.filled())
        m_blocksByName.add(m_blocks[static_cast<std::size_t>(block)].read.identity.sysname, block);
}

void RenameModel::fileBlockLocation(int block) const
{
    if (!m_blocksByRack.filled())
        return;
    forEachRackOf(m_blocks[static_cast<std::size_t>(block)].read.identity.location,
                  [&](const QString& rack) { m_blocksByRack.add(rack, block); });
}

void RenameModel::fileMarker(int marker) const
{
    if (!m_markersByName.filled())
        return;
    forEachNameOf(m_markers[static_cast<std::size_t>(marker)].contents,
                  [&](const std::wstring& name) { m_markersByName.add(name, marker); });
}

void RenameModel::fileCableEnds(int text) const
{
    if (!m_textsByRack.filled())
        return;
    const CableItem& row = m_texts[static_cast<std::size_t>(text)].row;
    for (const QString* location : {&row.LocationIn, &row.LocationOut})
        forEachRackOf(*location, [&](const QString& rack) { m_textsByRack.add(rack, text); });
}

// A cable is filed under its first row's end names only; Step writes the same row into every text
// of the cable.
void RenameModel::fileCable(int cable) const
{
    if (!m_cablesByEnd.filled())
        return;
    const CableItem& row = firstRow(cable);
    m_cablesByEnd.add(row.SysnameIn, cable);
    m_cablesByEnd.add(row.SysnameOut, cable);
}

std::vector<int> RenameModel::blocksNamed(const QString& name) const
{
    return m_blocksByName.lookUp(
        name, m_blocks.size(),
        [&](int b) { return m_blocks[static_cast<std::size_t>(b)].read.identity.sysname == name; },
        [&] {
            for (std::size_t b = 0; b < m_blocks.size(); ++b)
                fileBlockName(static_cast<int>(b));
        });
}

std::vector<int> RenameModel::blocksInRack(const QString& rack) const
{
    return m_blocksByRack.lookUp(
        rack, m_blocks.size(),
        [&](int b) {
            return CommonMethods::LocationInRack(
                m_blocks[static_cast<std::size_t>(b)].read.identity.location, rack);
        },
        [&] {
            for (std::size_t b = 0; b < m_blocks.size(); ++b)
                fileBlockLocation(static_cast<int>(b));
        });
}

// holds reuses renamedMarker with the same old and new name, so it is true just when the contents
// begin with the name followed by a blank or "\P".
std::vector<int> RenameModel::markersOf(const std::wstring& name) const
{
    return m_markersByName.lookUp(
        name, m_markers.size(),
        [&](int m) {
            return renamedMarker(m_markers[static_cast<std::size_t>(m)].contents, name, name)
                .has_value();
        },
        [&] {
            for (std::size_t m = 0; m < m_markers.size(); ++m)
                fileMarker(static_cast<int>(m));
        });
}

std::vector<int> RenameModel::textsInRack(const QString& rack) const
{
    return m_textsByRack.lookUp(
        rack, m_texts.size(),
        [&](int t) { return hasEndInRack(m_texts[static_cast<std::size_t>(t)].row, rack); },
        [&] {
            for (std::size_t t = 0; t < m_texts.size(); ++t)
                fileCableEnds(static_cast<int>(t));
        });
}

// Whether a cable ends at the name is judged on its first row alone.
std::vector<int> RenameModel::cablesAt(const QString& name) const
{
    return m_cablesByEnd.lookUp(
        name, m_numbers.size(), [&](int c) { return hasEndAt(firstRow(c), name); },
        [&] {
            for (std::size_t c = 0; c < m_numbers.size(); ++c)
                fileCable(static_cast<int>(c));
        });
}

// Every cable has at least one text, since the constructor creates a cable only when filing a text
// under it.
const CableItem& RenameModel::firstRow(int cable) const
{
    return m_texts[static_cast<std::size_t>(m_cableTexts[static_cast<std::size_t>(cable)].front())]
        .row;
}

// Blocks are compared by name and type together. For records {R1, Rack}, blocks R1/Rack, R1/Rack
// Side and R1/Device give {R1}, because the device keeps that name.
QSet<QString> RenameModel::KeptNames(const QList<EquipmentItem>& records) const
{
    QSet<QPair<QString, QString>> renamed;
    for (const EquipmentItem& record : records) {
        renamed.insert({record.Sysname, record.Type});
        if (isRack(record))
            renamed.insert({record.Sysname, kRackSide});
    }
    QSet<QString> kept;
    for (const BlockState& block : m_blocks) {
        const EquipmentListMethods::BlockIdentity& row = block.read.identity;
        if (row.type != kNotZenta && !row.sysname.isEmpty()
            && !renamed.contains({row.sysname, row.type}))
            kept.insert(row.sysname);
    }
    return kept;
}

std::optional<EditRefusal> RenameModel::Refusal(const EquipmentItem& item) const
{
    const QString& name = item.Sysname;
    // The blocks, then what a rack holds, then the cable objects. An item without a name has
    // no cables nor contents.
    for (int b : blocksNamed(name)) {
        const EditSnapshot::Block& block = m_blocks[static_cast<std::size_t>(b)].read;
        // Blocks whose type has no name tag cannot take a name, so they are not probed.
        const wchar_t* tag = EquipmentListMethods::NameTag(block.identity.type);
        if (block.identity.type == kNotZenta || !sameType(block.identity.type, item.Type) || !tag)
            continue;
        if (auto refusal =
                blockRefusal(RefusalPhrases::Item(name), RefusalPhrases::OwnBlock(block.identity),
                             WriteProbes::Block(block.id, tag, {L"LOCATION", L"IP"})))
            return refusal;
    }
    // Returning here also keeps the rack, marker and cable look-ups from being asked about an
    // empty key, which would match every blank location or end.
    if (name.isEmpty())
        return std::nullopt;
    if (isRack(item)) {
        // A rack's contents are probed for LOCATION only; they keep their own names.
        for (int b : blocksInRack(name)) {
            const EditSnapshot::Block& block = m_blocks[static_cast<std::size_t>(b)].read;
            if (block.identity.type == kNotZenta)
                continue;
            const QString what = block.identity.sysname.isEmpty()
                                     ? QStringLiteral("a block in it")
                                     : block.identity.sysname + QStringLiteral(" in it");
            if (auto refusal =
                    blockRefusal(name, what, WriteProbes::Block(block.id, nullptr, {L"LOCATION"})))
                return refusal;
        }
    }
    for (int m : markersOf(name.toStdWString())) {
        const MarkerText& marker = m_markers[static_cast<std::size_t>(m)];
        if (auto refusal = entityRefusal(name, RefusalPhrases::MarkerOf(marker.number), marker.id))
            return refusal;
    }
    // Each text belongs to exactly one cable, and cablesAt returns each cable once, so no text is
    // probed twice.
    std::vector<int> texts;
    if (isRack(item)) {
        texts = textsInRack(name);
    } else {
        for (int c : cablesAt(name)) {
            const std::vector<int>& own = m_cableTexts[static_cast<std::size_t>(c)];
            texts.insert(texts.end(), own.begin(), own.end());
        }
    }
    for (int t : texts) {
        const NumberText& text = m_texts[static_cast<std::size_t>(t)];
        if (auto refusal =
                entityRefusal(name, RefusalPhrases::NumberTextOf(text.row.CableNumber), text.id))
            return refusal;
    }
    return std::nullopt;
}

void RenameModel::Step(const EquipmentItem& item, const QString& oldName, const QString& newName)
{
    // The item's blocks; Location and IP as the first listed one has them now (an earlier step,
    // its rack renamed, may have moved them), else the item's own.
    std::vector<int> matches;
    QString location = item.Location;
    QString ip = item.IP;
    bool listed = false;
    // Only a block of exactly the item's type that IsListedBlock accepts supplies Location and IP.
    // A side view still takes the new values but never supplies them.
    for (int b : blocksNamed(oldName)) {
        const EquipmentListMethods::BlockIdentity& identity =
            m_blocks[static_cast<std::size_t>(b)].read.identity;
        if (identity.type == kNotZenta || !sameType(identity.type, item.Type))
            continue;
        matches.push_back(b);
        if (!listed && identity.type == item.Type
            && EquipmentListMethods::IsListedBlock(identity)) {
            listed = true;
            location = identity.location;
            ip = identity.ip;
        }
    }
    // Nothing else follows a rename that renamed no block.
    if (matches.empty())
        return;
    for (int b : matches) {
        BlockState& block = m_blocks[static_cast<std::size_t>(b)];
        EquipmentListMethods::BlockIdentity& identity = block.read.identity;
        // A value is written only to blocks that read that attribute, so a block without LOCATION
        // or IP gets none added.
        if (block.read.hasLocation) {
            block.location = location;
            if (locatedType(identity.type)) {
                identity.location = location;
                fileBlockLocation(b);
            }
        }
        if (block.read.hasIp) {
            block.ip = ip;
            if (identity.type == kDevice)
                identity.ip = ip;
        }
        block.name = newName;
        identity.sysname = newName;
        fileBlockName(b);
    }
    // Markers are matched on the old name before any cable or rack work. The rack and cable steps
    // below never touch markers.
    renameMarkers(CommonMethods::QStringToWstring(oldName),
                  CommonMethods::Utf8ToWstring(newName.toStdString()));
    // A rack's step returns before the cable loop. Cables do not name a rack as an end by its own
    // name; only their locations inside it move.
    if (isRack(item)) {
        moveRackContents(oldName, newName);
        moveCableEnds(oldName, newName);
        return;
    }
    // An empty old name is stopped here because cablesAt("") would match every cable with a blank
    // end.
    if (oldName.isEmpty())
        return;
    for (int c : cablesAt(oldName)) {
        // Each changed end takes the location the item now has. For cable C1 from D1 to D2,
        // renaming D1 to D5 at "R2, slot 3" gives In=D5 and LocationIn="R2, slot 3". The same row
        // then goes into every text of C1.
        CableItem cable = firstRow(c);
        if (cable.SysnameIn == oldName) {
            cable.LocationIn = location;
            cable.SysnameIn = newName;
        }
        if (cable.SysnameOut == oldName) {
            cable.LocationOut = location;
            cable.SysnameOut = newName;
        }
        for (int t : m_cableTexts[static_cast<std::size_t>(c)]) {
            m_texts[static_cast<std::size_t>(t)].row = cable;
            // Write and FirstRefusedCable act only on texts marked written.
            m_texts[static_cast<std::size_t>(t)].written = true;
            fileCableEnds(t);
        }
        fileCable(c);
    }
}

void RenameModel::renameMarkers(const std::wstring& oldName, const std::wstring& newName)
{
    for (int m : markersOf(oldName)) {
        MarkerText& marker = m_markers[static_cast<std::size_t>(m)];
        // The match is re-checked, since markersOf's holds ignores newName.
        if (const auto renamed = renamedMarker(marker.contents, oldName, newName)) {
            marker.contents = *renamed;
            marker.changed = true;
            fileMarker(m);
        }
    }
}

void RenameModel::moveRackContents(const QString& oldName, const QString& newName)
{
    // No rack has an empty name; an empty old name would claim every blank location.
    if (oldName.isEmpty())
        return;
    for (int b : blocksInRack(oldName)) {
        BlockState& block = m_blocks[static_cast<std::size_t>(b)];
        // Blocks without a LOCATION attribute keep their location untouched, even in memory.
        if (block.read.identity.type == kNotZenta || !block.read.hasLocation)
            continue;
        const QString moved =
            CommonMethods::MoveLocationToRack(block.read.identity.location, oldName, newName);
        block.location = moved;
        block.read.identity.location = moved;
        fileBlockLocation(b);
    }
}

void RenameModel::moveCableEnds(const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty())
        return;
    // textsInRack returns only texts with at least one end in the rack. Only the ends that lie in
    // it are moved, and each text is updated on its own.
    for (int t : textsInRack(oldName)) {
        NumberText& text = m_texts[static_cast<std::size_t>(t)];
        for (QString* location : {&text.row.LocationIn, &text.row.LocationOut})
            if (CommonMethods::LocationInRack(*location, oldName))
                *location = CommonMethods::MoveLocationToRack(*location, oldName, newName);
        text.written = true;
        fileCableEnds(t);
    }
}

QString RenameModel::FirstRefusedCable() const
{
    // std::map orders the written cables by number under QString's operator<, so the number
    // returned is the least refused one in that order.
    std::map<QString, std::vector<int>> written;
    for (std::size_t c = 0; c < m_numbers.size(); ++c)
        for (int t : m_cableTexts[c])
            if (m_texts[static_cast<std::size_t>(t)].written)
                written[m_numbers[c]].push_back(t);
    for (const auto& [number, texts] : written) {
        for (int t : texts) {
            const NumberText& text = m_texts[static_cast<std::size_t>(t)];
            OpenedObject<AcDbEntity> entity;
            // A text that cannot be opened for read is skipped, not counted as refused.
            if (acdbOpenObject(entity.slot(), text.id, AcDb::kForRead) != Acad::eOk || !entity) {
                entity.slot() = nullptr;
                continue;
            }
            if (!XDataClass::AcceptsTexts(entity.get(), AcString(XDataClass::kReportApplication),
                                          CableListMethods::ReportValues(text.row)))
                return number;
        }
    }
    return QString();
}

void RenameModel::Write() const
{
    for (const BlockState& block : m_blocks) {
        // Only blocks with at least one value set by a step are opened; one that fails to open for
        // write is skipped silently.
        if (!block.name && !block.location && !block.ip)
            continue;
        OpenedObject<AcDbBlockReference> reference;
        if (acdbOpenObject(reference.slot(), block.read.id, AcDb::kForWrite) != Acad::eOk
            || !reference) {
            reference.slot() = nullptr;
            continue;
        }
        const auto set = [&reference](const wchar_t* tag, const QString& value) {
            const std::wstring text = CommonMethods::QStringToWstring(value);
            StaticGeometry::SetAttributeValue(reference.get(), tag, text.c_str());
        };
        if (block.location)
            set(L"LOCATION", *block.location);
        if (block.ip)
            set(L"IP", *block.ip);
        // The name is written under the tag for the block's type; a type without a tag gets no
        // name written.
        if (block.name)
            if (const wchar_t* tag = EquipmentListMethods::NameTag(block.read.identity.type))
                set(tag, *block.name);
    }
    for (const MarkerText& marker : m_markers) {
        if (!marker.changed)
            continue;
        OpenedObject<AcDbMText> text;
        if (acdbOpenObject(text.slot(), marker.id, AcDb::kForWrite) == Acad::eOk && text)
            text->setContents(marker.contents.c_str());
        else
            text.slot() = nullptr;
    }
    XDataClass xdata;
    // Each written text gets the first three report values of its row as xdata under
    // kReportApplication, through one shared XDataClass.
    for (const NumberText& text : m_texts) {
        if (!text.written)
            continue;
        const std::vector<AcString> values = CableListMethods::ReportValues(text.row);
        xdata.AttachXDataToObject(text.id, values[0], values[1], values[2],
                                  AcString(XDataClass::kReportApplication));
    }
}
