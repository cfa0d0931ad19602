// Reading ASCII DXF: entities and records kept as read.
#include "dxf_read.h"

#include <algorithm>
#include <map>
#include <set>

#include "dxf_foreign.h"

namespace zhost::dxfread {

namespace {

const char* const kLinkLost = "a link to an object the host does not keep is written as no link";

} // namespace

void Builder::noteHandle(const Entity& e, AcDbObjectId id)
{
    // Group 105 is a dimension style's handle, a record the database does not model.
    unsigned long long h = 0;
    const Tag* t = find(e.body(), 5);
    if (t && parseHandle(t->value(), h) && h != 0) {
        // A record kept as read keeps its handle (it is written first): an entity sharing it is
        // saved with a new one.
        const auto [at, added] = m_byHandle.emplace(h, id);
        if ((!added && at->second != id)
            || (m_objectHandles.count(h) && AcDbEntity::cast(ZDb::lookup(id))))
            m_leftOut.add(describe(e), "its handle is an earlier object's too; one of "
                                       "the two is saved with a new handle");
        m_kept.handles.emplace(id, h);
    } else if (t) {
        checkOwnHandle(describe(e), t->value());
        const std::string key = handleKey(t->value());
        if (!key.empty())
            m_byOddHandle.emplace(key, id);
    }
}

void Builder::checkOwnHandle(const std::string& what, std::string_view handle)
{
    unsigned long long h = 0;
    if (!trim(handle).empty() && (!parseHandle(handle, h) || h == 0))
        m_leftOut.add(what, "its handle cannot be a handle (0, or no hexadecimal number of at most "
                            "16 digits); it is saved with a new one");
}

AcDbObjectId Builder::entityFor(std::string_view link) const
{
    unsigned long long h = 0;
    if (parseHandle(link, h)) {
        const auto it = h != 0 ? m_byHandle.find(h) : m_byHandle.end();
        return it != m_byHandle.end() ? it->second : AcDbObjectId::kNull;
    }
    const auto it = m_byOddHandle.find(handleKey(link));
    return it != m_byOddHandle.end() ? it->second : AcDbObjectId::kNull;
}

AcDbObjectId Builder::recordFor(std::string_view link) const
{
    const AcDbObjectId id = entityFor(link);
    // A handle a record kept as read holds too is that record's (the entity is renumbered):
    // the link stays as read and is matched on writing.
    unsigned long long h = 0;
    if (!id.isNull() && parseHandle(link, h) && m_objectHandles.count(h)
        && AcDbEntity::cast(ZDb::lookup(id)))
        return AcDbObjectId::kNull;
    return id;
}

bool Builder::holds(std::string_view link) const
{
    unsigned long long h = 0;
    if (parseHandle(link, h))
        return h == 0 || m_byHandle.count(h) || m_objectHandles.count(h);
    const std::string key = handleKey(link);
    return key.empty() || m_byOddHandle.count(key) || m_oddRecordHandles.count(key);
}

void Builder::nameLostLinks()
{
    const auto check = [&](const std::string& what, const Tag& t) {
        if (zhost::isHandleCode(t.code) && !holds(t.value()))
            m_leftOut.add(what + ", link to handle " + shortValue(trim(t.value())), kLinkLost);
    };
    for (const auto& [e, t] : m_linkChecks)
        check(describe(*e), *t);
    for (const auto& [name, head] : m_parsed.tableHeads) {
        for (const Tag& t : head.links())
            check(describe(head), t);
        bool own = false; // the table's own subclass, as kept
        for (const Tag& t : head.body()) {
            if (t.code == 100)
                own = trim(t.value()) != "AcDbSymbolTable";
            if (own)
                check(describe(head), t);
        }
    }
    for (const std::string& name : m_parsed.headerOrder)
        for (const Tag& t : m_parsed.header.at(name))
            check("header variable " + name, t);
    for (const auto& [name, tags] : m_parsed.otherSections)
        for (const Tag& t : tags)
            check(name + " section (line " + std::to_string(m_parser.lineOf(t)) + ")", t);
}

std::vector<zhost::ForeignGroup> Builder::foreignGroups(TagRange tags, bool withoutHead,
                                                        bool dimStyle) const
{
    // The common part runs to the first subclass marker after AcDbEntity (a file without
    // markers: each common group once).
    std::set<int> taken;
    bool head = true;
    std::vector<zhost::ForeignGroup> out;
    out.reserve(tags.size());
    for (const Tag& t : tags) {
        // The record's handle goes out as the writer gives it; a second one (a damaged file)
        // would name another record.
        // A dimension style's handle is 105, its 5 an arrow block's name; no other record has
        // a 105.
        if (t.code == 105 || (t.code == 5 && !dimStyle))
            continue;
        if (t.code == 100 && trim(t.value()) != "AcDbEntity")
            head = false;
        if (head) {
            const bool own = t.code == 330;
            const bool common = t.code == 8 || t.code == 6 || t.code == 62 || t.code == 420
                                || t.code == 370 || t.code == 60 || t.code == 67
                                || (t.code == 100 && trim(t.value()) == "AcDbEntity");
            if ((own || (withoutHead && common)) && taken.insert(t.code).second)
                continue;
        }
        out.push_back(foreignGroup(t));
    }
    return out;
}

zhost::ForeignGroup Builder::foreignGroup(const Tag& t) const
{
    zhost::ForeignGroup g;
    g.code = t.code;
    if (zhost::isHandleCode(t.code)) {
        g.isHandle = true;
        g.value = trim(t.value());
    } else if (zhost::rbKind(t.code) == zhost::RbKind::kString) {
        g.value = zhost::dxfSpelledUtf8(t.value(), m_codepage); // as read, carets and all
    } else {
        g.value = trim(t.value());
    }
    return g;
}

namespace {

// The subclass a group of a record read without markers (an R12 file) belongs to, for the
// kinds kept as read; null for one of the kind's first subclass, or a kind not listed.
const char* subclassOf(std::string_view type, long flags, int code)
{
    if (type == "ARC")
        return code == 50 || code == 51 ? "AcDbArc" : "AcDbCircle";
    if (type == "DIMENSION") {
        static const std::set<int> own{2,  3,  10, 20, 30, 11, 21, 31,  12,  22,  32, 70,
                                       71, 72, 41, 42, 1,  53, 51, 210, 220, 230, 280};
        if (own.count(code))
            return "AcDbDimension";
        switch (flags & 7) {
        case 0:
        case 1:
            return "AcDbAlignedDimension";
        case 2:
            return "AcDb2LineAngularDimension";
        case 3:
            return "AcDbDiametricDimension";
        case 4:
            return "AcDbRadialDimension";
        case 5:
            return "AcDb3PointAngularDimension";
        default:
            return "AcDbOrdinateDimension";
        }
    }
    if (type == "POLYLINE")
        return (flags & 8)    ? "AcDb3dPolyline"
               : (flags & 64) ? "AcDbPolyFaceMesh"
               : (flags & 16) ? "AcDbPolygonMesh"
                              : "AcDb2dPolyline";
    if (type == "VERTEX")
        return (flags & 128) && !(flags & 64) ? "AcDbFaceRecord"
               : (flags & 32)                 ? "AcDb3dPolylineVertex"
               : (flags & 64)                 ? "AcDbPolyFaceMeshVertex"
               : (flags & 16)                 ? "AcDbPolygonMeshVertex"
                                              : "AcDb2dVertex";
    static const std::map<std::string, const char*, std::less<>> single{
        {"POINT", "AcDbPoint"},
        {"SOLID", "AcDbTrace"},
        {"TRACE", "AcDbTrace"},
        {"3DFACE", "AcDbFace"},
        {"SHAPE", "AcDbShape"},
        {"VIEWPORT", "AcDbViewport"},
        {"LTYPE", "AcDbLinetypeTableRecord"},
        {"DIMSTYLE", "AcDbDimStyleTableRecord"},
        {"VPORT", "AcDbViewportTableRecord"},
        {"VIEW", "AcDbViewTableRecord"},
        {"UCS", "AcDbUCSTableRecord"},
        {"STYLE", "AcDbTextStyleTableRecord"}};
    const auto it = single.find(type);
    return it == single.end() ? nullptr : it->second;
}

// Gives the groups of a record read without subclass markers the markers the version written
// needs, each group in its subclass, so that every reader finds them.
void addSubclassMarkers(std::string_view type, std::vector<zhost::ForeignGroup>& groups)
{
    if (std::any_of(groups.begin(), groups.end(),
                    [](const zhost::ForeignGroup& g) { return g.code == 100; }))
        return;
    long flags = 0;
    for (const zhost::ForeignGroup& g : groups)
        if (g.code == 70) {
            flags = std::atol(g.value.c_str());
            break;
        }
    if (!subclassOf(type, flags, 0) && type != "DIMENSION")
        return;
    const bool table = type == "LTYPE" || type == "DIMSTYLE" || type == "VPORT" || type == "VIEW"
                       || type == "UCS" || type == "STYLE";
    std::vector<std::string> order;
    std::map<std::string, std::vector<zhost::ForeignGroup>> bySubclass;
    std::vector<zhost::ForeignGroup> xdata;
    for (zhost::ForeignGroup& g : groups) {
        if (g.code >= 1000) {
            xdata.push_back(std::move(g));
            continue;
        }
        std::string subclass = subclassOf(type, flags, g.code);
        if (!bySubclass.count(subclass))
            order.push_back(subclass);
        bySubclass[subclass].push_back(std::move(g));
    }
    // A vertex and a dimension name their common subclass first.
    if (type == "VERTEX")
        order.insert(order.begin(), "AcDbVertex");
    if (type == "DIMENSION" || type == "ARC") {
        const std::string first = type == "ARC" ? "AcDbCircle" : "AcDbDimension";
        order.erase(std::remove(order.begin(), order.end(), first), order.end());
        order.insert(order.begin(), first);
        // A rotated dimension: its rotation is in the aligned subclass, then an empty one.
        if (type == "DIMENSION" && (flags & 7) == 0) {
            if (std::find(order.begin(), order.end(), "AcDbAlignedDimension") == order.end())
                order.insert(order.begin() + 1, "AcDbAlignedDimension");
            order.push_back("AcDbRotatedDimension");
        }
    }
    // Held as long as the entity: no room to spare.
    std::vector<zhost::ForeignGroup> marked;
    marked.reserve(groups.size() + order.size() + (table ? 1 : 0));
    if (table)
        marked.push_back({100, "AcDbSymbolTableRecord", false, AcDbObjectId()});
    for (const std::string& subclass : order) {
        marked.push_back({100, subclass, false, AcDbObjectId()});
        for (zhost::ForeignGroup& g : bySubclass[subclass])
            marked.push_back(std::move(g));
    }
    for (zhost::ForeignGroup& g : xdata)
        marked.push_back(std::move(g));
    groups.swap(marked);
}

} // namespace

std::unique_ptr<AcDbEntity> Builder::makeForeign(const Entity& e)
{
    std::vector<zhost::ForeignGroup> groups = foreignGroups(e.body(), true);
    addSubclassMarkers(e.type.str(), groups);
    // The records that follow (vertices), each packed as it is read: there may be millions.
    std::vector<zhost::ForeignRecord> parts;
    parts.reserve(e.partCount);
    for (uint32_t k = 0; k < e.partCount; ++k) {
        const Entity& part = m_parsed.parts[e.partFirst + k];
        const TagRange all{part.body().first, part.xdata().last};
        const Tag* own = find(part.body(), 5);
        if (own)
            checkOwnHandle(describe(part), own->value());
        std::vector<zhost::ForeignGroup> partGroups = foreignGroups(all, false);
        addSubclassMarkers(part.type.str(), partGroups);
        parts.push_back(
            {zhost::ForeignGroups(part.type.str(), partGroups), own ? trim(own->value()) : ""});
    }
    // A dimension shows its block, which is built by now (blocks come before the spaces).
    AcDbObjectId shown;
    auto showsBlock = [&](const std::string& name) {
        auto it = m_blocks.find(ZDb::fold(zhost::dxfDecodeString(name, zhost::DxfCodepage::kUtf8)));
        auto* block =
            it == m_blocks.end() ? nullptr : AcDbBlockTableRecord::cast(ZDb::lookup(it->second));
        if (block && !ZDb::entities(block).empty())
            shown = it->second;
        return !shown.isNull();
    };
    // A reference the model cannot place shows its block where it stands, its cells each placed.
    std::vector<AcGeMatrix3d> placements;
    zhost::Segments outline;
    if (!placedBeyondModel(e)) {
        outline = zhost::detail::foreignOutline(std::string(e.type), groups, parts, showsBlock,
                                                m_outlineRoom);
    } else {
        const auto name = std::find_if(groups.begin(), groups.end(),
                                       [](const zhost::ForeignGroup& g) { return g.code == 2; });
        if (e.type == "INSERT" && name != groups.end() && showsBlock(name->value))
            placements = blockPlacements(e, shown, outline);
        if (placements.empty()) {
            shown = AcDbObjectId::kNull; // no room left: the array is its box, or a point
            if (outline.empty())
                outline = placedOutline(e);
        }
    }
    return std::make_unique<zhost::ForeignEntity>(std::string(e.type), std::move(groups),
                                                  std::move(parts), std::move(outline), shown,
                                                  std::move(placements));
}

void Builder::resolveForeignHandles()
{
    for (const auto& [id, e] : m_foreign) {
        Opened<zhost::ForeignEntity> ent;
        if (acdbOpenObject(ent.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        ent->resolveHandles([&, entity = e](const std::string& value) {
            const AcDbObjectId target = recordFor(value);
            // A record kept as read is matched on writing.
            if (target.isNull() && !holds(value))
                m_leftOut.add(describe(*entity) + ", link to handle " + shortValue(value),
                              kLinkLost);
            return target;
        });
    }
}

void Builder::resolveXDataLinks()
{
    for (const auto& [id, e] : m_xdataLinks) {
        Opened<AcDbObject> obj;
        if (acdbOpenObject(obj.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        std::unique_ptr<resbuf, int (*)(resbuf*)> chain(obj->xData(), acutRelRb);
        for (resbuf* rb = chain.get(); rb; rb = rb->rbnext) {
            if (rb->restype != 1005 || !rb->resval.rstring)
                continue;
            const std::string value = zhost::wideToUtf8(rb->resval.rstring);
            const AcDbObjectId target = recordFor(value);
            if (target.isNull() && !handleKey(value).empty()) {
                if (holds(value)) {
                    // A record kept as read: matched on writing.
                    delete[] rb->resval.rstring;
                    acutNewString(zhost::keptRecordLink(trim(value)).c_str(), rb->resval.rstring);
                    continue;
                }
                m_leftOut.add(describe(*e) + ", link to handle " + shortValue(value), kLinkLost);
            }
            // The drawing's own handle of the target (its asOldId), 0 for none.
            char buf[32];
            auto res = std::to_chars(buf, buf + sizeof buf,
                                     static_cast<unsigned long long>(target.asOldId()), 16);
            const std::wstring handle = zhost::utf8ToWide(std::string(buf, res.ptr));
            delete[] rb->resval.rstring;
            acutNewString(handle.c_str(), rb->resval.rstring);
        }
        obj->setXData(chain.get());
    }
}

void Builder::resolveKeptLinks()
{
    // Links to objects of the drawing follow them; links to records kept as read keep the
    // handle and are matched on writing.
    const auto resolve = [&](zhost::ForeignGroup& g) {
        if (g.isHandle && g.target.isNull())
            g.target = recordFor(g.value);
    };
    for (zhost::ForeignPart& part : m_kept.objects) {
        std::string_view subclass;
        for (zhost::ForeignGroup& g : part.groups) {
            if (g.code == 100)
                subclass = g.value;
            // A draw order and a group name entities, also by a handle an object holds too.
            const bool entities =
                (subclass == "AcDbSortentsTable" && (g.code == 331 || g.code == 5))
                || (subclass == "AcDbGroup" && g.code == 340);
            if (entities && g.isHandle && g.target.isNull())
                g.target = entityFor(g.value);
            else
                resolve(g);
        }
    }
    for (auto* named : {&m_kept.sections, &m_kept.header})
        for (auto& [name, groups] : *named)
            std::for_each(groups.begin(), groups.end(), resolve);
    for (auto& [name, head] : m_kept.tableHeads)
        std::for_each(head.groups.begin(), head.groups.end(), resolve);
    for (auto* byObject :
         {&m_kept.groups, &m_kept.blockGroups, &m_kept.blockEndGroups, &m_kept.seqEndGroups})
        for (auto& [id, groups] : *byObject)
            for (zhost::KeptGroup& k : groups)
                resolve(k.group);

    // An object whose owner (or a layout whose block) the file does not hold is found by no
    // reader: it is left out, and so is what it owns.
    std::unordered_map<unsigned long long, size_t> objectAt;
    for (size_t i = 0; i < m_kept.objects.size(); ++i) {
        unsigned long long h = 0;
        if (parseHandle(m_kept.objects[i].handle, h) && h != 0)
            objectAt.emplace(h, i);
    }
    // Table heads and the table records kept as read own objects too (a viewport its sun).
    std::unordered_set<unsigned long long> records;
    for (const auto& [name, head] : m_kept.tableHeads) {
        unsigned long long h = 0;
        if (parseHandle(head.handle, h))
            records.insert(h);
    }
    for (const zhost::ForeignPart& part : zhost::foreignTableRecords(m_db)) {
        unsigned long long h = 0;
        if (parseHandle(part.handle, h))
            records.insert(h);
    }
    // Each object's links to the objects it needs; one to nothing kept leaves it out at once,
    // and the objects needing it after it, followed once whatever their order in the file.
    std::vector<bool> gone(m_kept.objects.size(), false);
    std::vector<std::vector<size_t>> neededBy(m_kept.objects.size());
    std::vector<std::pair<size_t, std::string>> leftOut; // object, the link that failed it
    for (size_t i = 0; i < m_kept.objects.size(); ++i) {
        bool inGroup = false, owner = true;
        std::string subclass;
        for (const zhost::ForeignGroup& g : m_kept.objects[i].groups) {
            if (g.code == 102)
                inGroup = g.value.rfind('{', 0) == 0;
            if (g.code == 100)
                subclass = g.value;
            const bool needed = g.code == 330 && !inGroup && (owner || (subclass == "AcDbLayout"));
            if (g.code == 330 && !inGroup)
                owner = false;
            unsigned long long h = 0;
            if (!needed || !parseHandle(g.value, h) || h == 0 || m_byHandle.count(h)
                || records.count(h))
                continue;
            const auto at = objectAt.find(h);
            if (at != objectAt.end()) {
                neededBy[at->second].push_back(i);
            } else if (!gone[i]) {
                gone[i] = true;
                leftOut.emplace_back(i, g.value);
            }
        }
    }
    for (size_t k = 0; k < leftOut.size(); ++k)
        for (size_t i : neededBy[leftOut[k].first])
            if (!gone[i]) {
                gone[i] = true;
                leftOut.emplace_back(i, m_kept.objects[leftOut[k].first].handle);
            }
    for (const auto& [i, link] : leftOut) {
        unsigned long long h = 0;
        const bool held = parseHandle(link, h) && m_objectHandles.count(h) && !objectAt.count(h);
        m_leftOut.add(m_kept.objects[i].type + " (line " + std::to_string(m_parsed.objects[i].line)
                          + ", handle " + shortValue(m_kept.objects[i].handle)
                          + "), link to handle " + shortValue(link),
                      held                ? "left out: it belongs to a record the host leaves out"
                      : objectAt.count(h) ? "left out: it belongs to an object left out"
                                          : "left out: it belongs to an object the file does "
                                            "not hold");
    }
    // A link of an object kept to nothing the file holds goes out as no link (a sort handle
    // needs no record: it is a place in the draw order).
    for (size_t i = 0; i < m_kept.objects.size(); ++i)
        for (const zhost::ForeignGroup& g : m_kept.objects[i].groups) {
            if (gone[i] || !g.isHandle || g.code == 5 || !g.target.isNull() || holds(g.value))
                continue;
            m_leftOut.add(m_kept.objects[i].type + " (line "
                              + std::to_string(m_parsed.objects[i].line) + ", handle "
                              + shortValue(m_kept.objects[i].handle) + "), link to handle "
                              + shortValue(g.value),
                          kLinkLost);
        }
    size_t kept = 0;
    for (size_t i = 0; i < m_kept.objects.size(); ++i)
        if (!gone[i] && kept++ != i)
            m_kept.objects[kept - 1] = std::move(m_kept.objects[i]);
    m_kept.objects.resize(kept);
}

void Builder::foreignTableRecords()
{
    std::vector<zhost::ForeignPart>& kept = zhost::foreignTableRecords(m_db);
    for (const char* name : {"VPORT", "LTYPE", "VIEW", "UCS", "DIMSTYLE", "STYLE"})
        for (const Entity& e : table(name)) {
            // Of the text styles, only a shape file's (see styles()).
            if (e.type != name || (e.type == "STYLE" && !(intOr(e.body(), 70, 0) & 1)))
                continue;
            const TagRange all{e.body().first, e.xdata().last};
            const bool dimStyle = e.type == "DIMSTYLE";
            zhost::ForeignPart part{std::string(e.type), foreignGroups(all, false, dimStyle),
                                    std::string()};
            addSubclassMarkers(e.type.str(), part.groups);
            // Its reactors and extension dictionary first, as they stand before the owner.
            std::vector<zhost::ForeignGroup> links;
            for (const Tag& t : e.links())
                links.push_back(foreignGroup(t));
            part.groups.insert(part.groups.begin(), std::make_move_iterator(links.begin()),
                               std::make_move_iterator(links.end()));
            if (const Tag* own = find(e.body(), dimStyle ? 105 : 5)) {
                part.handle = trim(own->value());
                checkOwnHandle(describe(e), part.handle);
            }
            for (zhost::ForeignGroup& g : part.groups) {
                if (g.code == 1001
                    && ensureApp(zhost::dxfDecodeString(g.value, zhost::DxfCodepage::kUtf8))
                           .isNull())
                    m_leftOut.add(describe(e), "its extended data names an application the host "
                                               "cannot register (written as read)");
                if (!g.isHandle)
                    continue;
                // Styles and blocks are objects of the drawing; links to other kept records
                // (a dimension style's linetypes) keep the handle and are matched on writing.
                g.target = recordFor(g.value);
                if (g.target.isNull() && !holds(g.value))
                    m_leftOut.add(describe(e) + ", link to handle " + shortValue(g.value),
                                  kLinkLost);
            }
            kept.push_back(std::move(part));
        }
}

} // namespace zhost::dxfread
