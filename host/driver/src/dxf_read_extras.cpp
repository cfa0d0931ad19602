// Reading ASCII DXF: what the model does not hold, kept for the next file (the groups of an
// object the model has no place for, the header, classes, objects and other sections), and the
// entities the model cannot place.
#include "dxf_read.h"

#include <set>

namespace zhost::dxfread {

namespace {

// The arbitrary axis algorithm: from an object coordinate system to the world.
AcGeMatrix3d ocsToWorld(const AcGeVector3d& n)
{
    const double limit = 1.0 / 64.0;
    AcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                          ? AcGeVector3d::kYAxis.crossProduct(n)
                          : AcGeVector3d::kZAxis.crossProduct(n);
    ax.normalize();
    const AcGeVector3d ay = n.crossProduct(ax).normal();
    const AcGeVector3d axes[3] = {ax, ay, n};
    AcGeMatrix3d m = AcGeMatrix3d::kIdentity;
    for (unsigned int column = 0; column < 3; ++column) {
        m(0, column) = axes[column].x;
        m(1, column) = axes[column].y;
        m(2, column) = axes[column].z;
    }
    return m;
}

} // namespace

// Groups the model holds of each kind it models, besides the common ones of every entity
// (handle, owner, layer, colour, linetype, lineweight, visibility, space). A group the writer
// fills with a value of its own when none was read (MTEXT's line spacing, a block record's
// flags) is not among them: the kept value goes out instead.
const std::set<int>& heldCodes(std::string_view type)
{
    static const std::set<int> none;
    static const std::map<std::string, std::set<int>, std::less<>> held{
        {"LINE", {10, 20, 30, 11, 21, 31}},
        {"CIRCLE", {10, 20, 30, 40, 210, 220, 230}},
        {"LWPOLYLINE", {90, 38, 43, 10, 20, 40, 41, 42, 91}},
        {"TEXT", {10, 20, 30, 40, 1, 50, 41, 7, 72, 11, 21, 31, 73}},
        {"ATTDEF", {10, 20, 30, 40, 1, 50, 41, 7, 72, 11, 21, 31, 3, 2, 70, 73, 74, 280}},
        {"ATTRIB", {10, 20, 30, 40, 1, 50, 41, 7, 72, 11, 21, 31, 2, 70, 73, 74, 280}},
        {"MTEXT", {10, 20, 30, 40, 41, 71, 1, 3, 7, 50}},
        {"INSERT", {66, 2, 10, 20, 30, 41, 42, 43, 50}},
        {"LAYER", {2, 62, 420, 6, 370, 290}},
        {"STYLE", {2, 40, 41, 3}},
        {"BLOCK_RECORD", {2}},
        {"APPID", {2}},
        {"BLOCK", {2, 3, 10, 20, 30}},
    };
    const auto it = held.find(type);
    return it == held.end() ? none : it->second;
}

void Builder::keepGroups(AcDbObjectId id, const Entity& e, bool wholeKept, const Entity* closes)
{
    std::vector<zhost::KeptGroup> out;
    const auto keep = [&](const std::string& subclass, const Tag& t) {
        out.push_back({subclass, foreignGroup(t)});
        if (out.back().group.isHandle)
            m_linkChecks.emplace_back(&e, &t); // once every handle of the file is known
    };
    for (const Tag& t : e.links())
        keep(std::string(), t);
    // The records around what the model holds: the model holds none of their common groups.
    const bool around = e.type == "BLOCK" || e.type == "ENDBLK" || e.type == "SEQEND";
    if (!wholeKept) {
        const std::set<int>& held = heldCodes(e.type.str());
        // The model holds a text's alignment point only when the text is aligned by it.
        const bool text = e.type == "TEXT" || e.type == "ATTDEF" || e.type == "ATTRIB";
        const bool aligned =
            text
            && (intOr(e.body(), 72, 0) != 0 || intOr(e.body(), e.type == "TEXT" ? 73 : 74, 0) != 0);
        const bool markers = std::any_of(e.body().begin(), e.body().end(),
                                         [](const Tag& t) { return t.code == 100; });
        std::string subclass = markers ? "" : "*";
        bool head = true;
        unsigned taken = 0; // the common groups met, each once (a bit per code)
        // A text placed by its alignment point: the insertion point as read goes back while the
        // alignment point stays as read (the host measures text otherwise than its maker).
        const long horizontal = text ? intOr(e.body(), 72, 0) : 0;
        const bool measured = aligned && horizontal != 3 && horizontal != 5;
        unsigned asRead = 0;
        bool widthGiven = false;
        for (const Tag& t : e.body()) {
            // A multiline text's width as given, if only as 0 (no width is no group).
            if (t.code == 41 && e.type == "MTEXT" && !widthGiven) {
                widthGiven = true;
                out.push_back({"=", foreignGroup(t)});
            }
            if (measured && (t.code % 10 == 0 || t.code % 10 == 1) && t.code >= 10
                && t.code <= 31) {
                const unsigned bit = 1u << ((t.code / 10 - 1) * 2 + t.code % 10);
                if (!(asRead & bit))
                    out.push_back({"=", foreignGroup(t)});
                asRead |= bit;
            }
            if (t.code == 100) {
                subclass = trim(t.value());
                head = head && (subclass == "AcDbEntity" || subclass == "AcDbSymbolTableRecord");
                continue;
            }
            if (head) {
                static const int common[] = {5, 105, 330, 8, 6, 62, 420, 370, 60, 67};
                const int* const last = around ? common + 3 : std::end(common);
                const int* at = std::find(std::begin(common), last, t.code);
                const unsigned bit = 1u << (at - std::begin(common));
                if (at != last && !(taken & bit)) {
                    taken |= bit;
                    continue;
                }
                // A SEQEND on the layer of what it closes follows it.
                constexpr unsigned kLayerBit = 1u << 3;
                const Tag* layer = closes ? find(closes->body(), 8) : nullptr;
                if (closes && t.code == 8 && !(taken & kLayerBit)
                    && trim(t.value()) == (layer ? trim(layer->value()) : "0")) {
                    taken |= kLayerBit;
                    continue;
                }
            }
            const bool alignment = t.code == 11 || t.code == 21 || t.code == 31;
            if ((held.count(t.code) && !(text && !aligned && alignment)) || t.code == 5)
                continue; // a second handle would name another record
            keep(subclass, t);
        }
        // Texts spelled otherwise than the writer spells them, noted before they were read.
        std::move(m_spelled.begin(), m_spelled.end(), std::back_inserter(out));
        // Extended data is an object's: these records are none.
        if (around && e.type != "BLOCK")
            for (const Tag& t : e.xdata())
                keep(subclass, t);
    }
    m_spelled.clear();
    if (out.empty())
        return;
    std::vector<zhost::KeptGroup>& into = (e.type == "BLOCK"    ? m_kept.blockGroups
                                           : e.type == "ENDBLK" ? m_kept.blockEndGroups
                                           : e.type == "SEQEND" ? m_kept.seqEndGroups
                                                                : m_kept.groups)[id];
    into.insert(into.end(), std::make_move_iterator(out.begin()),
                std::make_move_iterator(out.end()));
}

std::vector<zhost::KeptGroup> Builder::spelledAsRead(const Entity& e) const
{
    const bool mtext = e.type == "MTEXT";
    const auto spelled = [&](const Tag& t) {
        return t.code == 1 || (mtext ? t.code == 3 : t.code == 2 || t.code == 3);
    };
    std::vector<zhost::KeptGroup> out;
    const bool otherwise = std::any_of(e.body().begin(), e.body().end(), [&](const Tag& t) {
        return spelled(t) && zhost::dxfSpelledOtherwise(t.value());
    });
    for (const Tag& t : e.body())
        if (otherwise && spelled(t) && (mtext || zhost::dxfSpelledOtherwise(t.value())))
            out.push_back(
                {"=",
                 {t.code, zhost::dxfSpelledUtf8(t.value(), m_codepage), false, AcDbObjectId()}});
    return out;
}

void Builder::keepFileParts()
{
    m_kept.fromFile = true;
    m_kept.version = m_version;
    for (const std::string& name : m_parsed.headerOrder) {
        std::vector<zhost::ForeignGroup> groups;
        for (const Tag& t : m_parsed.header.at(name))
            groups.push_back(foreignGroup(t));
        m_kept.header.emplace_back(name, std::move(groups));
    }
    auto parts = [&](const std::vector<Record>& records, std::vector<zhost::ForeignPart>& into) {
        for (const Record& r : records) {
            zhost::ForeignPart part{std::string(r.type), {}, std::string()};
            part.groups.reserve(r.tags.size());
            // A draw order table pairs each entity (331) with a sort handle (5).
            const bool sortTable = r.type == "SORTENTSTABLE";
            bool sortHandles = false;
            for (const Tag& t : r.tags) {
                if (sortTable && t.code == 100)
                    sortHandles = trim(t.value()) == "AcDbSortentsTable";
                if (sortHandles && t.code == 5 && !part.handle.empty()) {
                    zhost::ForeignGroup sort = foreignGroup(t);
                    sort.isHandle = true;
                    part.groups.push_back(std::move(sort));
                    continue;
                }
                // A record has one handle: a second one would name another record.
                if ((t.code == 5 || t.code == 105) && !part.handle.empty())
                    continue;
                if (part.handle.empty() && (t.code == 5 || t.code == 105)) {
                    part.handle = trim(t.value());
                    unsigned long long h = 0;
                    if (!parseHandle(t.value(), h) || h == 0) {
                        checkOwnHandle(part.type + " (line " + std::to_string(r.line) + ", handle "
                                           + shortValue(part.handle) + ")",
                                       part.handle);
                        m_oddRecordHandles.insert(handleKey(part.handle));
                    }
                    if (h != 0 && &into == &m_kept.objects)
                        m_objectsSectionHandles.insert(h);
                    if (h != 0 && !m_objectHandles.insert(h).second)
                        m_leftOut.add(part.type + " (line " + std::to_string(r.line) + ", handle "
                                          + shortValue(part.handle) + ")",
                                      "its handle is an earlier object's too; one of the two is "
                                      "saved with a new handle");
                }
                part.groups.push_back(foreignGroup(t));
            }
            into.push_back(std::move(part));
        }
    };
    // Classes and objects came with AutoCAD R13: an older file's are no drawing's of its
    // version, and nothing a newer one could link them from.
    if (!m_version.empty() && m_version < "AC1012") {
        for (const Record& r : m_parsed.objects)
            m_leftOut.add(std::string(r.type) + " (line " + std::to_string(r.line) + ")",
                          "left out: a drawing of version " + m_version + " holds no objects");
    } else {
        parts(m_parsed.classes, m_kept.classes);
        parts(m_parsed.objects, m_kept.objects);
    }
    for (const auto& [name, head] : m_parsed.tableHeads) {
        zhost::ForeignPart part{"TABLE", {}, ownHandle(head.body())};
        for (const Tag& t : head.links())
            part.groups.push_back(foreignGroup(t));
        // A table's own subclass after the common one (the dimension styles' list of links).
        bool own = false;
        for (const Tag& t : head.body()) {
            if (t.code == 100)
                own = trim(t.value()) != "AcDbSymbolTable";
            if (own)
                part.groups.push_back(foreignGroup(t));
        }
        unsigned long long h = 0;
        if (parseHandle(part.handle, h) && h != 0) {
            m_objectHandles.insert(h);
        } else {
            checkOwnHandle(describe(head), part.handle);
            m_oddRecordHandles.insert(handleKey(part.handle));
        }
        m_kept.tableHeads.emplace(name, std::move(part));
    }
    // Table records keep their handles too: links to them (a leader's linetype) stay links.
    for (const auto& [name, records] : m_parsed.tables)
        for (const Entity& e : records)
            for (const Tag& t : e.body())
                if (t.code == 5 || t.code == 105) {
                    unsigned long long h = 0;
                    if (parseHandle(t.value(), h))
                        m_objectHandles.insert(h);
                    else
                        m_oddRecordHandles.insert(handleKey(t.value()));
                    break;
                }
    for (const auto& [name, tags] : m_parsed.otherSections) {
        std::vector<zhost::ForeignGroup> groups;
        for (const Tag& t : tags)
            if (t.code != 5 && t.code != 105) // no handles of their own: one would name another
                groups.push_back(foreignGroup(t));
        m_kept.sections.emplace_back(name, std::move(groups));
    }
}

bool Builder::placedBeyondModel(const Entity& e) const
{
    const bool flat =
        e.type == "TEXT" || e.type == "ATTDEF" || e.type == "INSERT" || e.type == "LWPOLYLINE";
    if (!flat)
        return false;
    const AcGeVector3d n(realOr(e.body(), 210, 0.0), realOr(e.body(), 220, 0.0),
                         realOr(e.body(), 230, 1.0));
    if (!(n.x == 0.0 && n.y == 0.0 && n.z > 0.0) && !n.isZeroLength())
        return true;
    return e.type == "INSERT" && (intOr(e.body(), 70, 1) > 1 || intOr(e.body(), 71, 1) > 1);
}

AcGeVector3d Builder::extrusion(TagRange b) const
{
    const AcGeVector3d n(realOr(b, 210, 0.0), realOr(b, 220, 0.0), realOr(b, 230, 1.0));
    return n.isZeroLength() ? AcGeVector3d::kZAxis : n.normal();
}

std::vector<AcGeMatrix3d> Builder::blockPlacements(const Entity& e, AcDbObjectId block,
                                                   zhost::Segments& rest)
{
    const TagRange& b = e.body();
    auto* rec = AcDbBlockTableRecord::cast(ZDb::lookup(block));
    const AcGePoint3d base = rec ? rec->origin() : AcGePoint3d::kOrigin;
    const AcGeMatrix3d place =
        ocsToWorld(extrusion(b))
        * AcGeMatrix3d::translation(pointOr(b, 10, AcGePoint3d::kOrigin).asVector())
        * AcGeMatrix3d::rotation(realOr(b, 50, 0.0) * kDegToRad, AcGeVector3d::kZAxis);
    const AcGeMatrix3d scale = AcGeMatrix3d::scaling(AcGeScale3d(
                                   realOr(b, 41, 1.0), realOr(b, 42, 1.0), realOr(b, 43, 1.0)))
                               * AcGeMatrix3d::translation(-base.asVector());
    // A block array: columns and rows.
    const long columns = std::clamp(intOr(b, 70, 1), 1L, 1000L);
    const long rows = std::clamp(intOr(b, 71, 1), 1L, 1000L);
    const double dx = realOr(b, 44, 0.0), dy = realOr(b, 45, 0.0);
    const auto cell = [&](long r, long c) {
        return place * AcGeMatrix3d::translation(AcGeVector3d(c * dx, r * dy, 0)) * scale;
    };
    const size_t cells = static_cast<size_t>(rows * columns);
    const size_t kept = std::min(cells, m_outlineRoom.left(sizeof(AcGeMatrix3d)));
    m_outlineRoom.take(kept, sizeof(AcGeMatrix3d));
    std::vector<AcGeMatrix3d> out;
    out.reserve(kept);
    for (size_t i = 0; i < kept; ++i)
        out.push_back(cell(static_cast<long>(i) / columns, static_cast<long>(i) % columns));
    if (kept == cells)
        return out;
    auto measured = m_arrayBoxes.find(block);
    if (measured == m_arrayBoxes.end()) {
        AcDbExtents box;
        measured =
            m_arrayBoxes
                .emplace(block, ZDb::definitionExtents(block, box) ? std::optional<AcDbExtents>(box)
                                                                   : std::nullopt)
                .first;
    }
    if (!measured->second)
        return out;
    const AcDbExtents& definition = *measured->second;
    // Past the budget the rest of the array is the box of its extents, so that it is still seen
    // and picked where it stands: the box of the definition's box at the corner cells of the
    // rest of the first row cut short and of the rows after it (cells are affine in row and
    // column, so these hold every cell between).
    const auto addBox = [&](long r0, long r1, long c0, long c1) {
        AcDbExtents box;
        const AcGePoint3d& a = definition.minPoint();
        const AcGePoint3d& z = definition.maxPoint();
        for (const AcGeMatrix3d& m : {cell(r0, c0), cell(r0, c1), cell(r1, c0), cell(r1, c1)})
            for (int k = 0; k < 8; ++k)
                box.addPoint(
                    m * AcGePoint3d(k & 1 ? z.x : a.x, k & 2 ? z.y : a.y, k & 4 ? z.z : a.z));
        const AcGePoint3d& p = box.minPoint();
        const AcGePoint3d& q = box.maxPoint();
        const AcGePoint3d corner[4] = {p, AcGePoint3d(q.x, p.y, p.z), AcGePoint3d(q.x, q.y, p.z),
                                       AcGePoint3d(p.x, q.y, p.z)};
        for (int k = 0; k < 4; ++k)
            rest.emplace_back(corner[k], corner[(k + 1) % 4]);
    };
    const long r = static_cast<long>(kept) / columns, c = static_cast<long>(kept) % columns;
    addBox(r, r, c, columns - 1);
    if (r + 1 < rows)
        addBox(r + 1, rows - 1, 0, columns - 1);
    return out;
}

zhost::Segments Builder::placedOutline(const Entity& e) const
{
    const TagRange& b = e.body();
    const AcGeMatrix3d toWorld = ocsToWorld(extrusion(b));
    zhost::Segments out;
    // A text or a polyline: its points in its own system, joined in turn (a text's are its
    // insertion and alignment points).
    std::vector<AcGePoint3d> pts;
    const double elevation = realOr(b, 38, 0.0);
    for (size_t i = 0; i < b.size(); ++i)
        if (b[i].code == 10 || b[i].code == 11) {
            double y = 0, z = e.type == "LWPOLYLINE" ? elevation : 0.0;
            for (size_t k = i + 1; k < b.size() && k < i + 3; ++k)
                if (b[k].code == b[i].code + 10)
                    y = real(b[k]);
                else if (b[k].code == b[i].code + 20)
                    z = real(b[k]);
            pts.push_back(toWorld * AcGePoint3d(real(b[i]), y, z));
        }
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        out.emplace_back(pts[i], pts[i + 1]);
    if (pts.size() == 1)
        out.emplace_back(pts[0], pts[0]);
    if (e.type == "LWPOLYLINE" && (intOr(b, 70, 0) & 1) != 0 && pts.size() > 2)
        out.emplace_back(pts.back(), pts.front());
    return out;
}

} // namespace zhost::dxfread
