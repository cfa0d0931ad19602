// Writing ASCII DXF: the tables.
#include "dxf_write.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace zhost::dxfwrite {

// Opens a table and returns its handle, which the table's records then use as their owner. The
// handle is the one read for this table name, or a new one. The kept groups of the head are split
// at the first group 100: the ones before it come before the owner and the subclass, and the rest
// come after the count.
unsigned long long Writer::tableHead(const char* name, int count)
{
    const auto kept = m_kept.tableHeads.find(name);
    const auto read = m_tableHeadHandles.find(name);
    const unsigned long long h = read != m_tableHeadHandles.end() ? read->second : newHandle();
    tag(0, "TABLE");
    tag(2, name);
    handle(5, h);
    // Its dictionaries and reactors, then its own subclass as read.
    const std::vector<zhost::ForeignGroup>* groups =
        kept != m_kept.tableHeads.end() ? &kept->second.groups : nullptr;
    size_t k = 0;
    // k carries over into the second loop, so each kept group is written once and in the order it
    // was read.
    for (; groups && k < groups->size() && (*groups)[k].code != 100; ++k)
        foreignGroup((*groups)[k]);
    // A table head has owner handle 0.
    handle(330, 0);
    tag(100, "AcDbSymbolTable");
    integer(70, count);
    // The remaining kept groups start at the first 100 marker. This is how a table's own second
    // subclass, such as the one DIMSTYLE has, comes through.
    for (; groups && k < groups->size(); ++k)
        foreignGroup((*groups)[k]);
    return h;
}

// True only when the kept head of this table holds a group 100. tableHead has then already written
// that subclass, so tables() must not write it again.
bool Writer::keptTableSubclass(const char* name) const
{
    const auto kept = m_kept.tableHeads.find(name);
    return kept != m_kept.tableHeads.end()
           && std::any_of(kept->second.groups.begin(), kept->second.groups.end(),
                          [](const zhost::ForeignGroup& g) { return g.code == 100; });
}

// handleCode is 5, or 105 for DIMSTYLE records. keptHead runs before the 330 owner group, so any
// reactor or dictionary groups it writes stand in front of the owner.
void Writer::recordHead(const char* type, unsigned long long h, unsigned long long owner,
                        const char* subclass, int handleCode)
{
    tag(0, type);
    handle(handleCode, h);
    keptHead();
    handle(330, owner);
    marker("AcDbSymbolTableRecord");
    marker(subclass);
}

// Writes the TABLES section. It first gathers the live layers, styles, registered applications and
// blocks, the model space extents and every linetype in use, and the records kept as read. It then
// writes VPORT, LTYPE, LAYER, STYLE, VIEW, UCS, APPID, DIMSTYLE and BLOCK_RECORD in that order.
void Writer::tables()
{
    auto layers = liveRecords<AcDbLayerTableRecord>(m_d.layerTable);
    auto styles = liveRecords<AcDbTextStyleTableRecord>(m_d.styleTable);
    auto apps = liveRecords<AcDbRegAppTableRecord>(m_d.regAppTable);
    auto blocks = liveRecords<AcDbBlockTableRecord>(m_d.blockTable);
    // Each live block goes into m_writtenBlocks and through handleOf before any table is written.
    for (AcDbBlockTableRecord* b : blocks) {
        m_writtenBlocks.insert(b->objectId());
        handleOf(b->objectId());
    }
    // Only entities whose geometric extents come back eOk and non-empty widen m_extents. The
    // fallback VPORT below centres on the result.
    if (auto* model = AcDbBlockTableRecord::cast(ZDb::lookup(m_d.modelSpace)))
        for (AcDbEntity* e : liveEntities(model)) {
            AcDbExtents one;
            if (e->getGeomExtents(one) == Acad::eOk && !one.isEmpty())
                m_extents.addExt(one);
        }
    // When no live style matches the standard one, m_standardStyle keeps its earlier value.
    // DIMSTYLE writes group 340 only when that value is non-zero.
    for (AcDbTextStyleTableRecord* s : styles)
        if (s->objectId() == m_d.standardStyle)
            m_standardStyle = handleOf(s->objectId());

    // Every linetype a layer or an entity names gets a record, so other programs find it.
    std::set<std::wstring> known{L"byblock", L"bylayer", L"continuous"};
    auto noteLinetype = [&](const std::wstring& name) {
        if (!name.empty() && known.insert(fold(name)).second)
            m_linetypes.push_back(name);
    };
    for (AcDbLayerTableRecord* l : layers)
        noteLinetype(l->linetypeName().wstring());
    for (AcDbBlockTableRecord* b : blocks)
        for (AcDbEntity* e : liveEntities(b)) {
            noteLinetype(e->linetype().wstring());
            if (auto* ref = AcDbBlockReference::cast(e))
                for (const AcDbAttribute* att : ZDb::attributes(ref))
                    if (!att->isErased())
                        noteLinetype(att->linetype().wstring());
        }

    // Records kept as read from a file: their handles first, so links between them (and from
    // entities kept as read) find them.
    const std::vector<zhost::ForeignPart>& kept = zhost::foreignTableRecords(m_db);
    std::map<std::string, std::vector<std::pair<const zhost::ForeignPart*, unsigned long long>>>
        keptRecords;
    // Takes the first group 2, decoded as UTF-8 and passed through fold. The result is empty when
    // the part has no group 2.
    auto keptName = [](const zhost::ForeignPart& part) {
        for (const zhost::ForeignGroup& g : part.groups)
            if (g.code == 2)
                return fold(zhost::dxfDecodeString(g.value, zhost::DxfCodepage::kUtf8));
        return std::wstring();
    };
    std::set<std::wstring> keptLinetypeNames;
    for (const zhost::ForeignPart& part : kept) {
        const std::wstring name = keptName(part);
        // A linetype named twice goes once.
        // A shape file's style is named by its file alone.
        if ((name.empty() && part.type != "STYLE")
            || (part.type == "LTYPE" && !keptLinetypeNames.insert(name).second))
            continue;
        // m_keptRecordHandles maps the handle as read to the handle written, so kept links and
        // kept entities can be pointed at the new one.
        const unsigned long long h = partHandle(part);
        if (!handleKey(part.handle).empty()) // 0 is no handle a link could name
            m_keptRecordHandles.emplace(handleKey(part.handle), h);
        // Parts are grouped by type but keep their order as read within each type.
        keptRecords[part.type].emplace_back(&part, h);
    }
    // Writes every kept record of one type. The 330 owner group goes after the leading 102 lists,
    // or at the end when the groups hold nothing else.
    auto writeKept = [&](const char* type, unsigned long long table) {
        for (const auto& [part, h] : keptRecords[type]) {
            tag(0, type);
            handle(part->type == "DIMSTYLE" ? 105 : 5, h);
            // Reactors and the extension dictionary stand before the owner.
            const std::vector<zhost::ForeignGroup>& groups = part->groups;
            size_t head = 0;
            // A 102 whose value starts with '{' opens a list, and any other 102 closes it. The
            // scan stops at the first group outside a list. Example: 102 "{ACAD_REACTORS", 330,
            // 102 "}", 2 name gives head = 3, so the owner goes before the name.
            for (bool inList = false; head < groups.size(); ++head) {
                const zhost::ForeignGroup& g = groups[head];
                if (g.code == 102)
                    inList = g.value.rfind('{', 0) == 0;
                else if (!inList)
                    break;
            }
            for (size_t k = 0; k < groups.size(); ++k) {
                if (k == head)
                    handle(330, table);
                foreignGroup(groups[k]);
            }
            if (head == groups.size())
                handle(330, table);
        }
    };
    // These are references into the map. Later operator[] calls that insert other types leave them
    // valid.
    const auto& keptLinetypes = keptRecords["LTYPE"];
    const auto& keptDimStyles = keptRecords["DIMSTYLE"];

    tag(0, "SECTION");
    tag(2, "TABLES");

    // VPORT: as read, or the active viewport looking at the drawing's extents.
    unsigned long long t = 0;
    if (!keptRecords["VPORT"].empty()) {
        t = tableHead("VPORT", static_cast<int>(keptRecords["VPORT"].size()));
        writeKept("VPORT", t);
    } else {
        t = tableHead("VPORT", 1);
        {
            recordHead("VPORT", newHandle(), t, "AcDbViewportTableRecord");
            tag(2, "*ACTIVE");
            integer(70, 0);
            // These are the view centre and height used when nothing in model space has extents.
            double cx = 0, cy = 0, height = 100;
            {
                const AcDbExtents& ext = m_extents;
                if (!ext.isEmpty()) {
                    cx = (ext.minPoint().x + ext.maxPoint().x) / 2;
                    cy = (ext.minPoint().y + ext.maxPoint().y) / 2;
                    double w = ext.maxPoint().x - ext.minPoint().x;
                    double h = ext.maxPoint().y - ext.minPoint().y;
                    // The height covers the extents plus 10%, with the width divided by the aspect
                    // ratio 1.6 from group 41, and it is never below 1. Example: extents 320 by
                    // 100 give max(110, 220, 1) = 220.
                    height = std::max({h * 1.1, w * 1.1 / 1.6, 1.0});
                }
            }
            tag(10, "0.0");
            tag(20, "0.0");
            tag(11, "1.0");
            tag(21, "1.0");
            real(12, cx);
            real(22, cy);
            tag(13, "0.0");
            tag(23, "0.0");
            tag(14, "1.0");
            tag(24, "1.0");
            tag(15, "10.0");
            tag(25, "10.0");
            point(16, 0, 0, 1);
            point(17, 0, 0, 0);
            real(40, height);
            real(41, 1.6);
            real(42, 50.0);
            real(43, 0.0);
            real(44, 0.0);
            real(50, 0.0);
            real(51, 0.0);
            integer(71, 0);
            integer(72, 1000);
            integer(73, 1);
            integer(74, 3);
            integer(75, 0);
            integer(76, 0);
            integer(77, 0);
            integer(78, 0);
            integer(281, 0);
            integer(65, 1);
            point(110, 0, 0, 0);
            point(111, 1, 0, 0);
            point(112, 0, 1, 0);
            integer(79, 0);
            real(146, 0.0);
        }
    }
    tag(0, "ENDTAB");

    // Linetypes noted from layers and entities that have no kept record get a plain record.
    std::vector<std::wstring> bareLinetypes;
    for (const std::wstring& name : m_linetypes)
        if (!keptLinetypeNames.count(fold(name)))
            bareLinetypes.push_back(name);

    // LTYPE
    std::vector<std::pair<const wchar_t*, const char*>> standard;
    // A standard linetype is skipped when a kept record has the same folded name, so it is not
    // written twice.
    for (const auto& [name, description] : {std::pair{L"ByBlock", ""}, std::pair{L"ByLayer", ""},
                                            std::pair{L"Continuous", "Solid line"}})
        if (!keptLinetypeNames.count(fold(name)))
            standard.emplace_back(name, description);
    // The count is the sum of the three loops below. Kept LTYPE parts are already one per name,
    // since the loop above skips any name seen twice.
    t = tableHead("LTYPE",
                  static_cast<int>(standard.size() + keptLinetypes.size() + bareLinetypes.size()));
    auto linetype = [&](const std::wstring& name, const char* description) {
        recordHead("LTYPE", newHandle(), t, "AcDbLinetypeTableRecord");
        str(2, name);
        integer(70, 0);
        tag(3, description);
        integer(72, 65);
        integer(73, 0);
        real(40, 0.0);
    };
    for (const auto& [name, description] : standard)
        linetype(name, description);
    writeKept("LTYPE", t);
    for (const std::wstring& name : bareLinetypes)
        linetype(name, "");
    tag(0, "ENDTAB");

    // LAYER
    t = tableHead("LAYER", static_cast<int>(layers.size()));
    tableRecords("LAYER", t, "AcDbLayerTableRecord", layers, [&](AcDbLayerTableRecord* l) {
        // Flag 1 means frozen and flag 4 means locked.
        flags(70, (l->isFrozen() ? 1 : 0) | (l->isLocked() ? 4 : 0), 5);
        colour(l->color(), true, l->isOff());
        str(6, l->linetypeName().wstring());
        if (!l->isPlottable())
            integer(290, 0);
        integer(370, static_cast<int>(l->lineWeight()));
    });

    // STYLE
    t = tableHead("STYLE", static_cast<int>(styles.size() + keptRecords["STYLE"].size()));
    writeKept("STYLE", t); // shape files
    tableRecords("STYLE", t, "AcDbTextStyleTableRecord", styles, [&](AcDbTextStyleTableRecord* s) {
        keptOr(70, "0");
        real(40, s->textSize());
        real(41, s->xScale());
        keptOr(50, "0.0");
        keptOr(71, "0");
        // Group 42 falls back to the text size, or to 2.5 when the size is not positive.
        keptOr(42, realText(s->textSize() > 0 ? s->textSize() : 2.5));
        const ACHAR* font = nullptr;
        s->fileName(font);
        str(3, font ? font : L"");
        keptOr(4, "");
    });

    // VIEW, UCS: as read.
    for (const char* type : {"VIEW", "UCS"}) {
        t = tableHead(type, static_cast<int>(keptRecords[type].size()));
        writeKept(type, t);
        tag(0, "ENDTAB");
    }

    // APPID: ACAD and every registered application.
    bool hasAcad = std::any_of(apps.begin(), apps.end(), [](AcDbRegAppTableRecord* a) {
        return fold(ZDb::name(a)) == L"acad";
    });
    // One extra record is counted when no live ACAD application exists, for the record written
    // just below.
    t = tableHead("APPID", static_cast<int>(apps.size()) + (hasAcad ? 0 : 1));
    // A live ACAD application that has no kept handle is mapped to the handle kept for ACAD. It is
    // then written under the same handle that a missing ACAD record would get.
    for (AcDbRegAppTableRecord* a : apps)
        if (fold(ZDb::name(a)) == L"acad" && !m_kept.handles.count(a->objectId()))
            m_handles.try_emplace(a->objectId(), keptHandle(m_kept.acadApp));
    if (!hasAcad) {
        recordHead("APPID", keptHandle(m_kept.acadApp), t, "AcDbRegAppTableRecord");
        tag(2, "ACAD");
        integer(70, 0);
    }
    tableRecords("APPID", t, "AcDbRegAppTableRecord", apps,
                 [&](AcDbRegAppTableRecord*) { keptOr(70, "0"); });

    // DIMSTYLE: the table has a subclass of its own and its records use group 105 for handles.
    const bool keptStandard =
        std::any_of(keptDimStyles.begin(), keptDimStyles.end(),
                    [&](const auto& style) { return keptName(*style.first) == L"standard"; });
    t = tableHead("DIMSTYLE", static_cast<int>(keptDimStyles.size()) + (keptStandard ? 0 : 1));
    // The DIMSTYLE table's own subclass is written only when the kept head has none, because
    // tableHead already wrote a kept one.
    if (!keptTableSubclass("DIMSTYLE")) {
        tag(100, "AcDbDimStyleTable");
        integer(71, 0);
    }
    if (!keptStandard) {
        recordHead("DIMSTYLE", newHandle(), t, "AcDbDimStyleTableRecord", 105);
        tag(2, "Standard");
        integer(70, 0);
        // Group 340 links Standard to the standard text style only when one was found among the
        // live styles.
        if (m_standardStyle)
            handle(340, m_standardStyle);
    }
    writeKept("DIMSTYLE", t);
    tag(0, "ENDTAB");

    // BLOCK_RECORD
    m_blockRecordTable = tableHead("BLOCK_RECORD", static_cast<int>(blocks.size()));
    tableRecords("BLOCK_RECORD", m_blockRecordTable, "AcDbBlockTableRecord", blocks,
                 [&](AcDbBlockTableRecord*) {
                     keptOr(70, "0");
                     keptOr(280, "1");
                     keptOr(281, "0");
                 });

    tag(0, "ENDSEC");
}

} // namespace zhost::dxfwrite
