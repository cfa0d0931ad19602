// Writing a drawing as ASCII DXF (AC1021, UTF-8).
//
// The objects are read in place, without opening them, so a drawing can be saved while a
// command holds some of them open (as the dump does). What was read from a file keeps the
// file's handles; new objects are numbered above them.
#include "dxf_write.h"
#include "zhost_files.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>

namespace zhost::dxfwrite {

namespace {
size_t headerRoom = 4096;
} // namespace

std::string realText(double v)
{
    if (!std::isfinite(v))
        v = 0.0;
    if (v == 0.0)
        return "0.0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, res.ptr);
    // Shortest form that reads back exactly; keep a decimal point so readers see a real.
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

// Degrees for an angle in radians: the shortest text that reads back to the same radians (as
// the reader converts), so 30 degrees is written "30.0" and nothing drifts on a round trip.
std::string degreesText(double radians)
{
    const double degrees = radians * kRadToDeg;
    if (!std::isfinite(degrees))
        return "0.0";
    for (int precision = 1; precision <= 17; ++precision) {
        char buf[64];
        auto res =
            std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::general, precision);
        double back = 0;
        std::from_chars(buf, res.ptr, back);
        if (back * (M_PI / 180.0) == radians)
            return realText(back);
    }
    return realText(degrees);
}

std::string hexHandle(unsigned long long h)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, h, 16);
    std::string s(buf, res.ptr);
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::wstring fold(const std::wstring& s)
{
    return ZDb::fold(s);
}

// The arbitrary axis algorithm: the X axis of the object coordinate system of a normal.
AcGeVector3d ocsXAxis(const AcGeVector3d& n)
{
    const double limit = 1.0 / 64.0;
    AcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                          ? AcGeVector3d::kYAxis.crossProduct(n)
                          : AcGeVector3d::kZAxis.crossProduct(n);
    return ax.normal();
}

bool isZAxis(const AcGeVector3d& n)
{
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

void Writer::colour(const AcCmColor& c, bool layer, bool off)
{
    const int index = c.colorIndex();
    if (layer) {
        const int shown = index >= 1 && index <= 255 ? index : 7;
        integer(62, off ? -shown : shown);
    } else if (c.isByLayer()) {
        return;
    } else if (c.isByBlock()) {
        integer(62, 0);
        return;
    } else if (!c.isByColor() || index <= 255) {
        // A true colour goes with its index, 0 (by block) as read; none where the file gave none.
        integer(62, index <= 255 ? index : 7);
    }
    if (c.isByColor())
        integer(420, (static_cast<long>(c.red()) << 16) | (static_cast<long>(c.green()) << 8)
                         | c.blue());
}

void Writer::xdata(const AcDbObject* obj)
{
    endKept(); // extended data comes last
    resbuf* chain = obj->xData();
    for (resbuf* rb = chain; rb; rb = rb->rbnext) {
        int code = rb->restype;
        switch (zhost::rbKind(code)) {
        case zhost::RbKind::kString:
            if (code == 1005) {
                // A link: the handle its target has in this file.
                const AcDbObject* target = zhost::xdataLinkTarget(rb->resval.rstring);
                const bool written = target && !target->isErased() && target->database() == m_db;
                if (written || target) {
                    handle(code, written ? handleOf(target->objectId()) : 0);
                    break;
                }
                // A record kept as read, under its handle in this file (0 once it is gone).
                const std::string key = handleKey(zhost::keptRecordLinkHandle(rb->resval.rstring));
                const auto kept =
                    key.empty() ? m_keptRecordHandles.end() : m_keptRecordHandles.find(key);
                handle(code, kept != m_keptRecordHandles.end() ? kept->second : 0);
                break;
            }
            str(code, rb->resval.rstring ? rb->resval.rstring : L"");
            break;
        case zhost::RbKind::kPoint:
            point(code, rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]);
            break;
        case zhost::RbKind::kReal:
            real(code, rb->resval.rreal);
            break;
        case zhost::RbKind::kShort:
            integer(code, rb->resval.rint);
            break;
        case zhost::RbKind::kLong:
            integer(code, rb->resval.rlong);
            break;
        default:
            break; // setXData keeps nothing else
        }
    }
    if (chain)
        acutRelRb(chain);
}

void Writer::header(unsigned long long handseed)
{
    std::string body;
    body.swap(m_out); // the room for the header, then the body
    tag(0, "SECTION");
    tag(2, "HEADER");
    tag(9, "$ACADVER");
    tag(1, m_version);

    AcDbExtents ext = m_extents;
    // A drawing read from a file with nothing to measure keeps saying so (1e20 / -1e20); a new
    // one names the origin.
    const bool keptHeader = m_kept.fromFile && !m_kept.header.empty();
    if (keptHeader) {
        // Read extents and what was added since; an inverted pair is no extents.
        double v[2][3] = {{0, 0, 0}, {0, 0, 0}};
        bool found[2] = {false, false};
        for (const auto& [name, groups] : m_kept.header)
            if (name == "$EXTMIN" || name == "$EXTMAX") {
                const int k = name == "$EXTMAX" ? 1 : 0;
                found[k] = true;
                for (const zhost::ForeignGroup& g : groups)
                    if (g.code == 10 || g.code == 20 || g.code == 30)
                        v[k][g.code / 10 - 1] = std::atof(g.value.c_str());
            }
        bool valid = found[0] && found[1];
        for (int i = 0; i < 3; ++i)
            valid = valid && std::isfinite(v[0][i]) && std::isfinite(v[1][i]) && v[0][i] <= v[1][i];
        if (valid) {
            ext.addPoint(AcGePoint3d(v[0][0], v[0][1], v[0][2]));
            ext.addPoint(AcGePoint3d(v[1][0], v[1][1], v[1][2]));
        }
    }
    const bool noExtents = ext.isEmpty() && keptHeader;
    if (ext.isEmpty())
        ext.set(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0));
    // The variables the drawing holds itself; a drawing read from a file keeps the others as
    // read, in their order.
    auto own = [&](const std::string& name) {
        if (name == "$HANDSEED") {
            handle(5, handseed);
        } else if (name == "$EXTMIN") {
            point(10, noExtents ? AcGePoint3d(1e20, 1e20, 1e20) : ext.minPoint());
        } else if (name == "$EXTMAX") {
            point(10, noExtents ? AcGePoint3d(-1e20, -1e20, -1e20) : ext.maxPoint());
        } else if (name == "$CLAYER") {
            str(8, recordName(m_d.clayer, L"0"));
        } else if (name == "$TEXTSTYLE") {
            str(7, recordName(m_d.textstyle, L"Standard"));
        } else {
            return false;
        }
        return true;
    };
    if (keptHeader) {
        std::set<std::string> written{"$ACADVER"};
        for (const auto& [name, groups] : m_kept.header) {
            if (!written.insert(name).second)
                continue;
            tag(9, name);
            if (name == "$DWGCODEPAGE" && m_version != m_kept.version)
                tag(3, "ANSI_1252"); // strings of an older file go out as UTF-8
            else if (!own(name))
                foreignGroups(groups);
        }
        for (const char* name : {"$DWGCODEPAGE", "$HANDSEED"})
            if (!written.count(name)) {
                tag(9, name);
                if (!own(name))
                    tag(3, "ANSI_1252");
            }
    } else {
        tag(9, "$ACADMAINTVER");
        integer(70, 0);
        tag(9, "$DWGCODEPAGE");
        tag(3, "ANSI_1252");
        tag(9, "$INSBASE");
        point(10, 0, 0, 0);
        for (const char* name : {"$EXTMIN", "$EXTMAX", "$CLAYER", "$TEXTSTYLE"}) {
            tag(9, name);
            own(name);
        }
        tag(9, "$CELTYPE");
        tag(6, "ByLayer");
        // One drawing unit is a centimetre in the drawings this host makes (10 mm).
        tag(9, "$INSUNITS");
        integer(70, 5);
        tag(9, "$MEASUREMENT");
        integer(70, 1);
        tag(9, "$HANDSEED");
        own("$HANDSEED");
    }
    tag(0, "ENDSEC");
    // The header goes into its room, or (a room too small) before the body all the same.
    std::string head;
    head.swap(m_out);
    m_out.swap(body);
    if (head.size() <= m_start) {
        m_start -= head.size();
        m_out.replace(m_start, head.size(), head);
    } else {
        m_out.replace(0, m_start, head);
        m_start = 0;
    }
}

unsigned long long Writer::partHandle(const std::string& fileHandle)
{
    unsigned long long h = 0;
    const std::string key = handleKey(fileHandle);
    auto res = std::from_chars(key.data(), key.data() + key.size(), h, 16);
    if (key.empty() || res.ec != std::errc() || res.ptr != key.data() + key.size())
        h = 0;
    return keptHandle(h);
}

unsigned long long Writer::linkTarget(const zhost::ForeignGroupView& g)
{
    if (!g.target.isNull()) {
        const AcDbObject* target = ZDb::lookup(g.target);
        const bool written = target && !target->isErased() && target->database() == m_db;
        return written ? handleOf(g.target) : 0;
    }
    // A record kept as read (a table record or head, an object) follows its record; a link to
    // nothing the file held is no link, and so is 0.
    const auto kept = m_keptRecordHandles.find(handleKey(g.value));
    return kept != m_keptRecordHandles.end() ? kept->second : 0;
}

void Writer::beginKept(const std::vector<zhost::KeptGroup>* groups)
{
    m_extras = groups;
    m_extraWritten.assign(groups ? groups->size() : 0, false);
    m_subclass.clear();
}

void Writer::writeKept(const zhost::KeptGroup& g)
{
    foreignGroup(g.group);
}

void Writer::keptHead()
{
    if (!m_extras)
        return;
    for (size_t i = 0; i < m_extras->size(); ++i)
        if (!m_extraWritten[i] && (*m_extras)[i].subclass.empty()) {
            m_extraWritten[i] = true;
            writeKept((*m_extras)[i]);
        }
}

void Writer::marker(const char* name)
{
    if (m_extras) {
        // A record read without markers keeps its groups with its first own subclass.
        const bool main = !m_subclass.empty() && m_subclass != "AcDbEntity"
                          && m_subclass != "AcDbSymbolTableRecord";
        for (size_t i = 0; i < m_extras->size(); ++i) {
            const std::string& of = (*m_extras)[i].subclass;
            if (!m_extraWritten[i] && !of.empty() && (of == m_subclass || (main && of == "*"))) {
                m_extraWritten[i] = true;
                writeKept((*m_extras)[i]);
            }
        }
    }
    tag(100, name);
    m_subclass = name;
}

void Writer::endKept()
{
    if (m_extras)
        for (size_t i = 0; i < m_extras->size(); ++i)
            if (!m_extraWritten[i] && (*m_extras)[i].subclass != "=") {
                m_extraWritten[i] = true;
                writeKept((*m_extras)[i]);
            }
    m_extras = nullptr;
}

const std::string* Writer::keptValue(int code, bool asRead)
{
    if (!m_extras)
        return nullptr;
    for (size_t i = 0; i < m_extras->size(); ++i)
        if (!m_extraWritten[i] && (*m_extras)[i].group.code == code
            && ((*m_extras)[i].subclass == "=") == asRead) {
            m_extraWritten[i] = true;
            return &(*m_extras)[i].group.value;
        }
    return nullptr;
}

void Writer::liveKeptObjects()
{
    // An object owned by an object erased since (an entity's dictionary) goes with it, and so
    // does what it owns in turn.
    const std::vector<zhost::ForeignPart>& objects = m_kept.objects;
    m_objectGone.assign(objects.size(), false);
    std::unordered_map<std::string, size_t> objectAt;
    for (size_t i = 0; i < objects.size(); ++i)
        objectAt.emplace(handleKey(objects[i].handle), i);
    // Erased owners first, then what their objects own in turn: each object once, whatever the
    // order of a chain in the file.
    std::vector<std::vector<size_t>> owned(objects.size());
    std::vector<size_t> gone;
    for (size_t i = 0; i < objects.size(); ++i) {
        bool inGroup = false;
        for (const zhost::ForeignGroup& g : objects[i].groups) {
            if (g.code == 102)
                inGroup = g.value.rfind('{', 0) == 0;
            if (g.code != 330 || inGroup)
                continue;
            if (!g.target.isNull()) {
                const AcDbObject* owner = ZDb::lookup(g.target);
                if (!owner || owner->isErased() || owner->database() != m_db)
                    gone.push_back(i);
            } else if (const auto at = objectAt.find(handleKey(g.value)); at != objectAt.end()) {
                owned[at->second].push_back(i);
            }
            break;
        }
    }
    for (size_t i : gone)
        m_objectGone[i] = true;
    for (size_t k = 0; k < gone.size(); ++k)
        for (size_t i : owned[gone[k]])
            if (!m_objectGone[i]) {
                m_objectGone[i] = true;
                gone.push_back(i);
            }
    // Each its own handle, also where the file gave two the same; links follow the first.
    m_objectHandles.assign(objects.size(), 0);
    for (size_t i = 0; i < objects.size(); ++i)
        if (!m_objectGone[i] && !objects[i].handle.empty()) {
            m_objectHandles[i] = partHandle(objects[i]);
            const std::string key = handleKey(objects[i].handle);
            if (!key.empty())
                m_keptRecordHandles.emplace(key, m_objectHandles[i]);
        }
}

void Writer::keptRecords(const std::vector<zhost::ForeignPart>& parts)
{
    const bool objects = &parts == &m_kept.objects;
    for (size_t i = 0; i < parts.size(); ++i) {
        const zhost::ForeignPart& part = parts[i];
        if (objects && m_objectGone[i])
            continue;
        tag(0, part.type);
        bool own = !part.handle.empty();
        bool reactors = false;
        std::string subclass;
        const std::vector<zhost::ForeignGroup>& groups = part.groups;
        // A link that named something and names nothing now (erased since, or never held).
        const auto lost = [&](const zhost::ForeignGroup& g) {
            return g.isHandle && !handleKey(g.value).empty() && linkTarget(g) == 0;
        };
        for (size_t k = 0; k < groups.size(); ++k) {
            const zhost::ForeignGroup& g = groups[k];
            if (own && (g.code == 5 || g.code == 105)) {
                own = false;
                handle(g.code, objects ? m_objectHandles[i] : partHandle(part));
                continue;
            }
            if (g.code == 102)
                reactors = g.value == "{ACAD_REACTORS";
            if (g.code == 100)
                subclass = g.value;
            if (!g.isHandle) {
                // A dictionary's entry goes with the object it names.
                const bool entry = g.code == 3 && subclass == "AcDbDictionary"
                                   && k + 1 < groups.size()
                                   && (groups[k + 1].code == 350 || groups[k + 1].code == 360);
                if (entry && lost(groups[k + 1]))
                    ++k;
                else
                    tag(g.code, g.value);
                continue;
            }
            if (subclass == "AcDbSortentsTable") {
                // An entity's place in the draw order goes with the entity; a sort handle names
                // its record in this file, or is the value as read where it named none.
                if (g.code == 331 && lost(g)) {
                    if (k + 1 < groups.size() && groups[k + 1].code == 5)
                        ++k;
                    continue;
                }
                if (g.code == 5) {
                    const unsigned long long h = linkTarget(g);
                    if (h != 0)
                        handle(5, h);
                    else
                        tag(5, g.value);
                    continue;
                }
            }
            // A reactor or a group's member that is gone is no longer listed.
            if (lost(g)
                && ((reactors && g.code == 330) || (subclass == "AcDbGroup" && g.code == 340)))
                continue;
            handle(g.code, linkTarget(g));
        }
    }
}

void Writer::blocks()
{
    tag(0, "SECTION");
    tag(2, "BLOCKS");
    for (AcDbBlockTableRecord* b : liveRecords<AcDbBlockTableRecord>(m_d.blockTable)) {
        unsigned long long br = handleOf(b->objectId());
        bool model = b->objectId() == m_d.modelSpace;
        bool paper = b->objectId() == m_d.paperSpace;
        std::vector<AcDbEntity*> ents = liveEntities(b);
        // The blocks of the other paper layouts are named "*Paper_SpaceN", but are no anonymous
        // blocks, and their entities stand on paper.
        const bool layout = fold(ZDb::name(b)).rfind(L"*paper_space", 0) == 0;

        // BLOCK and ENDBLK start alike: a handle of their own, the record as owner, their space
        // and layer as read ("0" and the block's space for a block the host made).
        const auto ends = m_kept.blockEnds.find(b->objectId());
        const bool fromFile = m_kept.blockGroups.count(b->objectId()) != 0;
        auto blockEntityHead =
            [&](const char* type, const char* subclass,
                const std::unordered_map<AcDbObjectId, std::vector<zhost::KeptGroup>>& kept) {
                const bool begin = std::string_view(type) == "BLOCK";
                const auto groups = kept.find(b->objectId());
                beginKept(groups == kept.end() ? nullptr : &groups->second);
                tag(0, type);
                handle(5, keptHandle(ends == m_kept.blockEnds.end() ? 0
                                     : begin                        ? ends->second.first
                                                                    : ends->second.second));
                keptHead();
                handle(330, br);
                marker("AcDbEntity");
                if (const std::string* space = keptValue(67))
                    tag(67, *space);
                else if (paper && !fromFile)
                    integer(67, 1);
                keptOr(8, "0");
                marker(subclass);
            };
        blockEntityHead("BLOCK", "AcDbBlockBegin", m_kept.blockGroups);
        str(2, ZDb::name(b));
        // Anonymous blocks' names (kept from a file) start with "*"; an external reference keeps
        // its flag and path as read. A block that holds what it held when read keeps its flags
        // as read.
        const int holds = zhost::detail::dxfBlockFlags(b);
        const std::string* heldWhenRead = keptValue(70, true);
        const std::string* read = keptValue(70);
        if (read && heldWhenRead && std::atoi(heldWhenRead->c_str()) == holds)
            tag(70, *read);
        else
            integer(70, ((read ? std::atol(read->c_str()) : 0) & ~3L) | holds);
        point(10, b->origin());
        str(3, ZDb::name(b));
        keptOr(1, "");
        endKept();
        // Model and paper space keep their entities in the ENTITIES section.
        if (!model && !paper)
            for (AcDbEntity* e : ents)
                entity(e, br, layout);
        blockEntityHead("ENDBLK", "AcDbBlockEnd", m_kept.blockEndGroups);
        endKept();
    }
    tag(0, "ENDSEC");
}

void Writer::entities()
{
    tag(0, "SECTION");
    tag(2, "ENTITIES");
    for (bool paper : {false, true}) {
        AcDbObjectId spaceId = paper ? m_d.paperSpace : m_d.modelSpace;
        auto* space = AcDbBlockTableRecord::cast(ZDb::lookup(spaceId));
        if (!space)
            continue;
        unsigned long long owner = handleOf(spaceId);
        for (AcDbEntity* e : liveEntities(space))
            entity(e, owner, paper);
    }
    tag(0, "ENDSEC");
}

void Writer::objects()
{
    if (!m_kept.objects.empty()) {
        tag(0, "SECTION");
        tag(2, "OBJECTS");
        keptRecords(m_kept.objects);
        tag(0, "ENDSEC");
        return;
    }
    unsigned long long root = newHandle();
    unsigned long long groups = newHandle();
    tag(0, "SECTION");
    tag(2, "OBJECTS");
    tag(0, "DICTIONARY");
    handle(5, root);
    handle(330, 0);
    tag(100, "AcDbDictionary");
    integer(281, 1);
    tag(3, "ACAD_GROUP");
    handle(350, groups);
    tag(0, "DICTIONARY");
    handle(5, groups);
    handle(330, root);
    tag(100, "AcDbDictionary");
    integer(281, 1);
    tag(0, "ENDSEC");
}

void Writer::run()
{
    // The output is reserved once: the room for the header (written last, when the next free
    // handle is known) and the size of the drawing's text when last read or written.
    size_t room = headerRoom;
    for (const auto& [name, groups] : m_kept.header) {
        room += name.size() + 16;
        for (const zhost::ForeignGroup& g : groups)
            room += g.value.size() + 16;
    }
    const size_t expected = m_kept.textSize;
    m_out.reserve(room + expected + expected / 8);
    m_out.assign(room, ' ');
    m_start = room;
    // A drawing read from a file goes back in its version, from AutoCAD 2007 on (strings in
    // UTF-8); older ones are written as 2007.
    m_version = "AC1021";
    for (const char* known : {"AC1024", "AC1027", "AC1032"})
        if (m_kept.version == known)
            m_version = known;
    // New objects take handles above every handle of the file read.
    unsigned long long top = 0;
    for (const auto& [name, groups] : m_kept.header)
        if (name == "$HANDSEED" && !groups.empty())
            top = std::strtoull(groups.front().value.c_str(), nullptr, 16);
    for (const auto& kept : m_kept.handles)
        top = std::max(top, kept.second + 1);
    for (const auto& [id, ends] : m_kept.blockEnds)
        top = std::max({top, ends.first + 1, ends.second + 1});
    for (const auto& [id, h] : m_kept.seqEnds)
        top = std::max(top, h + 1);
    top = std::max(top, m_kept.acadApp + 1);
    for (const auto& [name, head] : m_kept.tableHeads)
        top = std::max(top, std::strtoull(head.handle.c_str(), nullptr, 16) + 1);
    for (const std::vector<zhost::ForeignPart>* parts :
         {&m_kept.objects,
          const_cast<const std::vector<zhost::ForeignPart>*>(&zhost::foreignTableRecords(m_db))})
        for (const zhost::ForeignPart& part : *parts)
            top = std::max(top, std::strtoull(part.handle.c_str(), nullptr, 16) + 1);
    // Far below what a drawing can hold: a file naming handle FFFFFFFFFFFFFFFF stays writable.
    m_firstNew = m_next = std::clamp(top, 1ULL, 1ULL << 62);
    // The handles of the records kept as read first, so links to them find them wherever they
    // stand in the file.
    liveKeptObjects();
    for (const auto& [name, head] : m_kept.tableHeads)
        if (!handleKey(head.handle).empty()) {
            // Its own handle, also where an object of the file claimed the same one (links to
            // that handle follow the first record).
            const unsigned long long h = partHandle(head);
            m_tableHeadHandles.emplace(name, h);
            m_keptRecordHandles.emplace(handleKey(head.handle), h);
        }

    tag(0, "SECTION");
    tag(2, "CLASSES");
    keptRecords(m_kept.classes);
    tag(0, "ENDSEC");
    tables();
    blocks();
    entities();
    objects();
    for (const auto& [name, groups] : m_kept.sections) {
        tag(0, "SECTION");
        tag(2, name);
        foreignGroups(groups);
        tag(0, "ENDSEC");
    }
    tag(0, "EOF");
    header(m_next);
    zhost::keptDrawing(m_db).textSize = m_out.size() - m_start;
}

} // namespace zhost::dxfwrite

using zhost::dxfwrite::Writer;

size_t zhost::setDxfHeaderRoomForTest(size_t room)
{
    std::swap(room, zhost::dxfwrite::headerRoom);
    return room;
}

std::string zhost::dxfText(AcDbDatabase* db, std::string* error)
{
    if (!db) {
        if (error)
            *error = "no database to save";
        return std::string();
    }
    Writer writer(db);
    writer.run();
    return writer.take();
}

bool zhost::saveDxf(AcDbDatabase* db, const std::string& path, std::string* error,
                    std::string* notice)
{
    if (!db) {
        if (error)
            *error = "no database to save";
        return false;
    }
    // Written from where the text stands: no copy of it.
    Writer writer(db);
    writer.run();
    return zhost::writeFileWhole(path, writer.text(), error, notice);
}
