// Writing a drawing as ASCII DXF (AC1021, UTF-8).
//
// The objects are read in place, without opening them, so a drawing can be saved while a
// command holds some of them open (as the dump does). Handles are numbered afresh for the file.
#include "zhost_dxf.h"
#include "zhost_files.h"

#include <QString>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "db_internal.h"
#include "zhost_foreign.h"

namespace {

constexpr double kRadToDeg = 180.0 / M_PI;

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

// A handle as text compared by value: upper case, no leading zeros.
std::string handleKey(const std::string& text)
{
    std::string key;
    for (char c : text) {
        if (key.empty() && c == '0')
            continue;
        key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return key;
}

bool isZAxis(const AcGeVector3d& n)
{
    return n.x == 0.0 && n.y == 0.0 && n.z > 0.0;
}

class Writer
{
public:
    explicit Writer(AcDbDatabase* db) : m_db(db), m_d(ZDb::impl(db)) {}

    std::string run();

private:
    // ---- output ----
    void tag(int code, const std::string& value)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d", code);
        m_out += buf;
        m_out += "\r\n";
        m_out += value;
        m_out += "\r\n";
    }
    void str(int code, const std::wstring& value) { tag(code, zhost::dxfEncodeString(value)); }
    void real(int code, double v) { tag(code, realText(v)); }
    void angle(int code, double radians) { tag(code, degreesText(radians)); }
    void integer(int code, long long v) { tag(code, std::to_string(v)); }
    void point(int code, const AcGePoint3d& p)
    {
        real(code, p.x);
        real(code + 10, p.y);
        real(code + 20, p.z);
    }
    void point(int code, double x, double y, double z) { point(code, AcGePoint3d(x, y, z)); }
    void handle(int code, unsigned long long h) { tag(code, hexHandle(h)); }

    unsigned long long newHandle() { return m_next++; }
    unsigned long long handleOf(AcDbObjectId id)
    {
        auto it = m_handles.find(id);
        if (it != m_handles.end())
            return it->second;
        unsigned long long h = newHandle();
        m_handles[id] = h;
        return h;
    }

    template <class T>
    std::vector<T*> liveRecords(AcDbObjectId tableId)
    {
        std::vector<T*> recs;
        auto* table = AcDbSymbolTable::cast(ZDb::lookup(tableId));
        if (!table)
            return recs;
        for (AcDbObjectId id : *ZDb::index(table).ids)
            if (auto* rec = T::cast(ZDb::lookup(id)))
                if (!rec->isErased())
                    recs.push_back(rec);
        return recs;
    }

    std::wstring recordName(AcDbObjectId id, const std::wstring& fallback)
    {
        auto* rec = AcDbSymbolTableRecord::cast(ZDb::lookup(id));
        return rec && !rec->isErased() ? ZDb::name(rec) : fallback;
    }

    std::vector<AcDbEntity*> liveEntities(const AcDbBlockTableRecord* block)
    {
        std::vector<AcDbEntity*> out;
        for (AcDbObjectId id : ZDb::entities(block)) {
            auto* e = AcDbEntity::cast(ZDb::lookup(id));
            if (!e || e->isErased())
                continue;
            if (auto* ref = AcDbBlockReference::cast(e))
                if (!m_writtenBlocks.count(ref->blockTableRecord()))
                    continue; // its definition is gone: nothing could show it
            out.push_back(e);
        }
        return out;
    }

    // ---- sections ----
    void header(unsigned long long handseed);
    void tables();
    void tableHead(const char* name, unsigned long long h, int count);
    void recordHead(const char* type, unsigned long long h, unsigned long long owner,
                    const char* subclass, int handleCode = 5);
    // The database's records of a symbol table, then the table's end: each record's head and
    // name, what `body` writes of it, and its extended data.
    template <class Record, class Body>
    void tableRecords(const char* type, unsigned long long table, const char* subclass,
                      const std::vector<Record*>& records, Body body)
    {
        for (Record* r : records) {
            recordHead(type, handleOf(r->objectId()), table, subclass);
            str(2, ZDb::name(r));
            body(r);
            xdata(r);
        }
        tag(0, "ENDTAB");
    }
    void blocks();
    void entities();
    void objects();

    // ---- entities ----
    void entity(const AcDbEntity* e, unsigned long long owner, bool paper);
    void entityHead(const char* type, const AcDbEntity* e, unsigned long long h,
                    unsigned long long owner, bool paper);
    void textBody(const AcDbText* t, const std::wstring& text);
    void foreignGroups(const std::vector<zhost::ForeignGroup>& groups);
    void seqEnd(const AcDbEntity* e, unsigned long long owner, bool paper);
    void xdata(const AcDbObject* obj);
    void colour(const AcCmColor& c, bool layer, bool off);

    AcDbDatabase* m_db;
    const ZDb::DbImpl& m_d;
    std::string m_out;
    unsigned long long m_next = 1;
    std::unordered_map<AcDbObjectId, unsigned long long> m_handles;
    std::set<AcDbObjectId> m_writtenBlocks;
    // Handles in this file of the table records kept as read, by their handles in theirs.
    std::unordered_map<std::string, unsigned long long> m_keptRecordHandles;
    std::vector<std::wstring> m_linetypes; // beyond ByBlock, ByLayer, Continuous
    unsigned long long m_blockRecordTable = 0;
    unsigned long long m_standardStyle = 0;
    AcDbExtents m_extents; // of model space
};

void Writer::colour(const AcCmColor& c, bool layer, bool off)
{
    if (layer) {
        int index = c.colorIndex();
        if (index < 1 || index > 255)
            index = 7;
        integer(62, off ? -index : index);
    } else if (c.isByLayer()) {
        return;
    } else if (c.isByBlock()) {
        integer(62, 0);
        return;
    } else {
        int index = c.colorIndex();
        integer(62, index >= 1 && index <= 255 ? index : 7);
    }
    if (c.isByColor())
        integer(420, (static_cast<long>(c.red()) << 16) | (static_cast<long>(c.green()) << 8)
                         | c.blue());
}

void Writer::xdata(const AcDbObject* obj)
{
    resbuf* chain = obj->xData();
    for (resbuf* rb = chain; rb; rb = rb->rbnext) {
        int code = rb->restype;
        switch (zhost::rbKind(code)) {
        case zhost::RbKind::kString:
            if (code == 1005) {
                // A link: the handle its target has in this file.
                const AcDbObject* target = zhost::xdataLinkTarget(rb->resval.rstring);
                const bool written = target && !target->isErased() && target->database() == m_db;
                handle(code, written ? handleOf(target->objectId()) : 0);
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
    body.swap(m_out);
    tag(0, "SECTION");
    tag(2, "HEADER");
    tag(9, "$ACADVER");
    tag(1, "AC1021");
    tag(9, "$ACADMAINTVER");
    integer(70, 0);
    tag(9, "$DWGCODEPAGE");
    tag(3, "ANSI_1252");
    tag(9, "$INSBASE");
    point(10, 0, 0, 0);

    AcDbExtents ext = m_extents;
    if (ext.isEmpty())
        ext.set(AcGePoint3d(0, 0, 0), AcGePoint3d(0, 0, 0));
    tag(9, "$EXTMIN");
    point(10, ext.minPoint());
    tag(9, "$EXTMAX");
    point(10, ext.maxPoint());
    tag(9, "$CLAYER");
    str(8, recordName(m_d.clayer, L"0"));
    tag(9, "$TEXTSTYLE");
    str(7, recordName(m_d.textstyle, L"Standard"));
    tag(9, "$CELTYPE");
    tag(6, "ByLayer");
    // One drawing unit is a centimetre in the drawings this host makes (10 mm).
    tag(9, "$INSUNITS");
    integer(70, 5);
    tag(9, "$MEASUREMENT");
    integer(70, 1);
    tag(9, "$HANDSEED");
    handle(5, handseed);
    tag(0, "ENDSEC");
    m_out += body;
}

void Writer::tableHead(const char* name, unsigned long long h, int count)
{
    tag(0, "TABLE");
    tag(2, name);
    handle(5, h);
    handle(330, 0);
    tag(100, "AcDbSymbolTable");
    integer(70, count);
}

void Writer::recordHead(const char* type, unsigned long long h, unsigned long long owner,
                        const char* subclass, int handleCode)
{
    tag(0, type);
    handle(handleCode, h);
    handle(330, owner);
    tag(100, "AcDbSymbolTableRecord");
    tag(100, subclass);
}

void Writer::tables()
{
    auto layers = liveRecords<AcDbLayerTableRecord>(m_d.layerTable);
    auto styles = liveRecords<AcDbTextStyleTableRecord>(m_d.styleTable);
    auto apps = liveRecords<AcDbRegAppTableRecord>(m_d.regAppTable);
    auto blocks = liveRecords<AcDbBlockTableRecord>(m_d.blockTable);
    for (AcDbBlockTableRecord* b : blocks) {
        m_writtenBlocks.insert(b->objectId());
        handleOf(b->objectId());
    }
    if (auto* model = AcDbBlockTableRecord::cast(ZDb::lookup(m_d.modelSpace)))
        for (AcDbEntity* e : liveEntities(model)) {
            AcDbExtents one;
            if (e->getGeomExtents(one) == Acad::eOk && !one.isEmpty())
                m_extents.addExt(one);
        }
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

    tag(0, "SECTION");
    tag(2, "TABLES");

    // VPORT: the active viewport looks at the drawing's extents.
    unsigned long long t = newHandle();
    tableHead("VPORT", t, 1);
    {
        recordHead("VPORT", newHandle(), t, "AcDbViewportTableRecord");
        tag(2, "*ACTIVE");
        integer(70, 0);
        double cx = 0, cy = 0, height = 100;
        {
            const AcDbExtents& ext = m_extents;
            if (!ext.isEmpty()) {
                cx = (ext.minPoint().x + ext.maxPoint().x) / 2;
                cy = (ext.minPoint().y + ext.maxPoint().y) / 2;
                double w = ext.maxPoint().x - ext.minPoint().x;
                double h = ext.maxPoint().y - ext.minPoint().y;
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
    tag(0, "ENDTAB");

    // Linetypes and dimension styles kept as read from a file: their handles first, so links
    // between them (and from entities kept as read) find them.
    const std::vector<zhost::ForeignPart>& kept = zhost::foreignTableRecords(m_db);
    std::vector<std::pair<const zhost::ForeignPart*, unsigned long long>> keptLinetypes,
        keptDimStyles;
    auto keptName = [](const zhost::ForeignPart& part) {
        for (const zhost::ForeignGroup& g : part.groups)
            if (g.code == 2)
                return fold(zhost::dxfDecodeString(g.value, zhost::DxfCodepage::kUtf8));
        return std::wstring();
    };
    std::set<std::wstring> keptLinetypeNames;
    for (const zhost::ForeignPart& part : kept) {
        const std::wstring name = keptName(part);
        const bool linetype = part.type == "LTYPE";
        // The three standard linetypes are the writer's own; a name given twice goes once.
        if (name.empty() || (linetype && !keptLinetypeNames.insert(name).second)
            || (linetype && (name == L"byblock" || name == L"bylayer" || name == L"continuous")))
            continue;
        const unsigned long long h = newHandle();
        if (!part.handle.empty())
            m_keptRecordHandles.emplace(handleKey(part.handle), h);
        (linetype ? keptLinetypes : keptDimStyles).emplace_back(&part, h);
    }
    std::vector<std::wstring> bareLinetypes;
    for (const std::wstring& name : m_linetypes)
        if (!keptLinetypeNames.count(fold(name)))
            bareLinetypes.push_back(name);

    // LTYPE
    t = newHandle();
    tableHead("LTYPE", t, 3 + static_cast<int>(keptLinetypes.size() + bareLinetypes.size()));
    auto linetype = [&](const std::wstring& name, const char* description) {
        recordHead("LTYPE", newHandle(), t, "AcDbLinetypeTableRecord");
        str(2, name);
        integer(70, 0);
        tag(3, description);
        integer(72, 65);
        integer(73, 0);
        real(40, 0.0);
    };
    linetype(L"ByBlock", "");
    linetype(L"ByLayer", "");
    linetype(L"Continuous", "Solid line");
    for (const auto& [part, h] : keptLinetypes) {
        tag(0, "LTYPE");
        handle(5, h);
        handle(330, t);
        foreignGroups(part->groups);
    }
    for (const std::wstring& name : bareLinetypes)
        linetype(name, "");
    tag(0, "ENDTAB");

    // LAYER
    t = newHandle();
    tableHead("LAYER", t, static_cast<int>(layers.size()));
    tableRecords("LAYER", t, "AcDbLayerTableRecord", layers, [&](AcDbLayerTableRecord* l) {
        integer(70, (l->isFrozen() ? 1 : 0) | (l->isLocked() ? 4 : 0));
        colour(l->color(), true, l->isOff());
        str(6, l->linetypeName().wstring());
        if (!l->isPlottable())
            integer(290, 0);
        integer(370, static_cast<int>(l->lineWeight()));
    });

    // STYLE
    t = newHandle();
    tableHead("STYLE", t, static_cast<int>(styles.size()));
    tableRecords("STYLE", t, "AcDbTextStyleTableRecord", styles, [&](AcDbTextStyleTableRecord* s) {
        integer(70, 0);
        real(40, s->textSize());
        real(41, s->xScale());
        real(50, 0.0);
        integer(71, 0);
        real(42, s->textSize() > 0 ? s->textSize() : 2.5);
        const ACHAR* font = nullptr;
        s->fileName(font);
        str(3, font ? font : L"");
        tag(4, "");
    });

    // VIEW, UCS: none.
    tableHead("VIEW", newHandle(), 0);
    tag(0, "ENDTAB");
    tableHead("UCS", newHandle(), 0);
    tag(0, "ENDTAB");

    // APPID: ACAD and every registered application.
    t = newHandle();
    bool hasAcad = std::any_of(apps.begin(), apps.end(), [](AcDbRegAppTableRecord* a) {
        return fold(ZDb::name(a)) == L"acad";
    });
    tableHead("APPID", t, static_cast<int>(apps.size()) + (hasAcad ? 0 : 1));
    if (!hasAcad) {
        recordHead("APPID", newHandle(), t, "AcDbRegAppTableRecord");
        tag(2, "ACAD");
        integer(70, 0);
    }
    tableRecords("APPID", t, "AcDbRegAppTableRecord", apps,
                 [&](AcDbRegAppTableRecord*) { integer(70, 0); });

    // DIMSTYLE: the table has a subclass of its own and its records use group 105 for handles.
    t = newHandle();
    const bool keptStandard =
        std::any_of(keptDimStyles.begin(), keptDimStyles.end(),
                    [&](const auto& style) { return keptName(*style.first) == L"standard"; });
    tableHead("DIMSTYLE", t, static_cast<int>(keptDimStyles.size()) + (keptStandard ? 0 : 1));
    tag(100, "AcDbDimStyleTable");
    integer(71, 0);
    if (!keptStandard) {
        recordHead("DIMSTYLE", newHandle(), t, "AcDbDimStyleTableRecord", 105);
        tag(2, "Standard");
        integer(70, 0);
        if (m_standardStyle)
            handle(340, m_standardStyle);
    }
    for (const auto& [part, h] : keptDimStyles) {
        tag(0, "DIMSTYLE");
        handle(105, h);
        handle(330, t);
        foreignGroups(part->groups);
    }
    tag(0, "ENDTAB");

    // BLOCK_RECORD
    m_blockRecordTable = newHandle();
    tableHead("BLOCK_RECORD", m_blockRecordTable, static_cast<int>(blocks.size()));
    tableRecords("BLOCK_RECORD", m_blockRecordTable, "AcDbBlockTableRecord", blocks,
                 [&](AcDbBlockTableRecord*) {
                     integer(70, 0);
                     integer(280, 1);
                     integer(281, 0);
                 });

    tag(0, "ENDSEC");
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
        bool variableAttributes = std::any_of(ents.begin(), ents.end(), [](AcDbEntity* e) {
            auto* def = AcDbAttributeDefinition::cast(e);
            return def && !def->isConstant();
        });

        // BLOCK and ENDBLK start alike: a handle of their own, the record as owner, layer "0".
        auto blockEntityHead = [&](const char* type, const char* subclass) {
            tag(0, type);
            handle(5, newHandle());
            handle(330, br);
            tag(100, "AcDbEntity");
            if (paper)
                integer(67, 1);
            tag(8, "0");
            tag(100, subclass);
        };
        blockEntityHead("BLOCK", "AcDbBlockBegin");
        str(2, ZDb::name(b));
        // Names of anonymous blocks (kept from a file) start with "*".
        const bool anonymous = !model && !paper && ZDb::name(b).rfind(L"*", 0) == 0;
        integer(70, (variableAttributes ? 2 : 0) | (anonymous ? 1 : 0));
        point(10, b->origin());
        str(3, ZDb::name(b));
        tag(1, "");
        // Model and paper space keep their entities in the ENTITIES section.
        if (!model && !paper)
            for (AcDbEntity* e : ents)
                entity(e, br, false);
        blockEntityHead("ENDBLK", "AcDbBlockEnd");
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

void Writer::entityHead(const char* type, const AcDbEntity* e, unsigned long long h,
                        unsigned long long owner, bool paper)
{
    tag(0, type);
    handle(5, h);
    handle(330, owner);
    tag(100, "AcDbEntity");
    if (paper)
        integer(67, 1);
    str(8, e->layer().wstring());
    if (e->linetype() != L"ByLayer")
        str(6, e->linetype().wstring());
    colour(e->color(), false, false);
    if (e->lineWeight() != AcDb::kLnWtByLayer)
        integer(370, static_cast<int>(e->lineWeight()));
    if (e->visibility() == AcDb::kInvisible)
        integer(60, 1);
}

void Writer::textBody(const AcDbText* t, const std::wstring& text)
{
    tag(100, "AcDbText");
    point(10, t->position());
    real(40, t->height());
    str(1, text);
    if (t->rotation() != 0.0)
        angle(50, t->rotation());
    if (t->widthFactor() != 1.0)
        real(41, t->widthFactor());
    str(7, recordName(t->textStyle(), L"Standard"));
    if (t->horizontalMode() != AcDb::kTextLeft)
        integer(72, static_cast<int>(t->horizontalMode()));
    if (!t->isDefaultAlignment())
        point(11, t->alignmentPoint());
}

// Groups kept as read go out as they came, links under the handles of this file.
void Writer::foreignGroups(const std::vector<zhost::ForeignGroup>& groups)
{
    for (const zhost::ForeignGroup& g : groups) {
        if (!g.isHandle) {
            tag(g.code, g.value);
            continue;
        }
        const AcDbObject* target = g.target.isNull() ? nullptr : ZDb::lookup(g.target);
        const bool written = target && !target->isErased() && target->database() == m_db;
        if (written) {
            handle(g.code, handleOf(g.target));
            continue;
        }
        // A link to a kept table record (a dimension style's linetype) follows its record.
        const auto kept = m_keptRecordHandles.find(handleKey(g.value));
        handle(g.code, kept != m_keptRecordHandles.end() ? kept->second : 0);
    }
}

// Closes the run of records that follow an entity (attributes, vertices).
void Writer::seqEnd(const AcDbEntity* e, unsigned long long owner, bool paper)
{
    tag(0, "SEQEND");
    handle(5, newHandle());
    handle(330, owner);
    tag(100, "AcDbEntity");
    if (paper)
        integer(67, 1);
    str(8, e->layer().wstring());
}

void Writer::entity(const AcDbEntity* e, unsigned long long owner, bool paper)
{
    unsigned long long h = handleOf(e->objectId());
    if (auto* line = AcDbLine::cast(e)) {
        entityHead("LINE", e, h, owner, paper);
        tag(100, "AcDbLine");
        point(10, line->startPoint());
        point(11, line->endPoint());
    } else if (auto* pl = AcDbPolyline::cast(e)) {
        entityHead("LWPOLYLINE", e, h, owner, paper);
        tag(100, "AcDbPolyline");
        unsigned int n = pl->numVerts();
        integer(90, n);
        integer(70, pl->isClosed() ? 1 : 0);
        if (pl->elevation() != 0.0)
            real(38, pl->elevation());
        // One width for every segment goes out as the constant width, as CAD programs write it.
        bool widths = false;
        bool constant = true;
        double first = 0, ignored = 0;
        if (n > 0)
            pl->getWidthsAt(0, first, ignored);
        for (unsigned int i = 0; i < n; ++i) {
            double w0 = 0, w1 = 0;
            pl->getWidthsAt(i, w0, w1);
            widths = widths || w0 != 0.0 || w1 != 0.0;
            constant = constant && w0 == first && w1 == first;
        }
        if (constant) {
            real(43, first);
            widths = false;
        }
        for (unsigned int i = 0; i < n; ++i) {
            AcGePoint2d p;
            double bulge = 0, w0 = 0, w1 = 0;
            pl->getPointAt(i, p);
            pl->getBulgeAt(i, bulge);
            pl->getWidthsAt(i, w0, w1);
            real(10, p.x);
            real(20, p.y);
            if (widths) {
                real(40, w0);
                real(41, w1);
            }
            if (bulge != 0.0)
                real(42, bulge);
        }
    } else if (auto* c = AcDbCircle::cast(e)) {
        entityHead("CIRCLE", e, h, owner, paper);
        tag(100, "AcDbCircle");
        AcGeVector3d n = c->normal();
        AcGePoint3d center = c->center();
        if (isZAxis(n)) {
            point(10, center);
        } else {
            // The centre goes in the circle's own coordinate system.
            AcGeVector3d ax = ocsXAxis(n);
            AcGeVector3d ay = n.crossProduct(ax).normal();
            AcGeVector3d v = center.asVector();
            point(10, v.dotProduct(ax), v.dotProduct(ay), v.dotProduct(n));
        }
        real(40, c->radius());
        if (!isZAxis(n))
            point(210, n.x, n.y, n.z);
    } else if (auto* def = AcDbAttributeDefinition::cast(e)) {
        entityHead("ATTDEF", e, h, owner, paper);
        textBody(def, def->textString().wstring());
        tag(100, "AcDbAttributeDefinition");
        str(3, def->prompt().wstring());
        str(2, def->tag().wstring());
        integer(70, (def->isInvisible() ? 1 : 0) | (def->isConstant() ? 2 : 0)
                        | (def->isVerifiable() ? 4 : 0) | (def->isPreset() ? 8 : 0));
        if (def->fieldLength() != 0)
            integer(73, def->fieldLength());
        if (def->verticalMode() != AcDb::kTextBase)
            integer(74, static_cast<int>(def->verticalMode()));
        integer(280, def->lockPositionInBlock() ? 1 : 0);
    } else if (AcDbAttribute::cast(e)) {
        return; // attributes go with their reference
    } else if (auto* text = AcDbText::cast(e)) {
        entityHead("TEXT", e, h, owner, paper);
        textBody(text, text->textString().wstring());
        tag(100, "AcDbText");
        if (text->verticalMode() != AcDb::kTextBase)
            integer(73, static_cast<int>(text->verticalMode()));
    } else if (auto* mt = AcDbMText::cast(e)) {
        entityHead("MTEXT", e, h, owner, paper);
        tag(100, "AcDbMText");
        point(10, mt->location());
        real(40, mt->textHeight());
        real(41, mt->width());
        integer(71, static_cast<int>(mt->attachment()));
        integer(72, 1);
        // Long contents go in pieces of at most 250 characters, never splitting a caret pair.
        const std::wstring contents = mt->contents().wstring();
        std::vector<std::string> pieces;
        std::string piece;
        size_t chars = 0;
        for (ACHAR ch : contents) {
            std::string one = zhost::dxfEncodeString(std::wstring(1, ch));
            size_t width = ch == L'^' || (static_cast<std::uint32_t>(ch) < 0x20) ? 2 : 1;
            if (chars + width > 250) {
                pieces.push_back(piece);
                piece.clear();
                chars = 0;
            }
            piece += one;
            chars += width;
        }
        pieces.push_back(piece);
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
            tag(3, pieces[i]);
        tag(1, pieces.back());
        str(7, recordName(mt->textStyle(), L"Standard"));
        if (mt->rotation() != 0.0)
            angle(50, mt->rotation());
        integer(73, 1);
        real(44, 1.0);
    } else if (auto* ref = AcDbBlockReference::cast(e)) {
        std::vector<const AcDbAttribute*> atts;
        for (const AcDbAttribute* att : ZDb::attributes(ref))
            if (!att->isErased())
                atts.push_back(att);
        entityHead("INSERT", e, h, owner, paper);
        tag(100, "AcDbBlockReference");
        if (!atts.empty())
            integer(66, 1);
        str(2, recordName(ref->blockTableRecord(), L""));
        point(10, ref->position());
        AcGeScale3d s = ref->scaleFactors();
        if (s.sx != 1.0)
            real(41, s.sx);
        if (s.sy != 1.0)
            real(42, s.sy);
        if (s.sz != 1.0)
            real(43, s.sz);
        if (ref->rotation() != 0.0)
            angle(50, ref->rotation());
        xdata(e);
        if (atts.empty())
            return;
        for (const AcDbAttribute* att : atts) {
            entityHead("ATTRIB", att, handleOf(att->objectId()), h, paper);
            textBody(att, att->textString().wstring());
            tag(100, "AcDbAttribute");
            str(2, att->tag().wstring());
            integer(70, (att->isInvisible() ? 1 : 0) | (att->isConstant() ? 2 : 0)
                            | (att->isVerifiable() ? 4 : 0) | (att->isPreset() ? 8 : 0));
            if (att->verticalMode() != AcDb::kTextBase)
                integer(74, static_cast<int>(att->verticalMode()));
            integer(280, att->lockPositionInBlock() ? 1 : 0);
            xdata(att);
        }
        seqEnd(e, h, paper);
        return;
    } else if (auto* foreign = zhost::ForeignEntity::cast(e)) {
        entityHead(foreign->dxfType().c_str(), e, h, owner, paper);
        foreignGroups(foreign->groups());
        xdata(e);
        // An old-style polyline's vertices follow it, closed by SEQEND.
        if (foreign->parts().empty() && foreign->dxfType() != "POLYLINE")
            return;
        for (const zhost::ForeignPart& part : foreign->parts()) {
            tag(0, part.type);
            handle(5, newHandle());
            handle(330, h);
            foreignGroups(part.groups);
        }
        seqEnd(e, h, paper);
        return;
    } else {
        return; // no other kinds exist in the stand-in
    }
    xdata(e);
}

std::string Writer::run()
{
    tag(0, "SECTION");
    tag(2, "CLASSES");
    tag(0, "ENDSEC");
    tables();
    blocks();
    entities();
    objects();
    tag(0, "EOF");
    header(m_next);
    return std::move(m_out);
}

} // namespace

std::string zhost::dxfText(AcDbDatabase* db, std::string* error)
{
    if (!db) {
        if (error)
            *error = "no database to save";
        return std::string();
    }
    return Writer(db).run();
}

bool zhost::saveDxf(AcDbDatabase* db, const std::string& path, std::string* error)
{
    std::string text = dxfText(db, error);
    if (text.empty())
        return false;
    return zhost::writeFileWhole(path, text, error);
}
