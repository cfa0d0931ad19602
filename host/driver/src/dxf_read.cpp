// Reading ASCII DXF into a new database.
//
// The file is first read whole into sections and records, checking the structure; only a file
// that passes becomes a database, built through the ordinary database calls so that every rule
// (names, layers, extended data) holds for it as for a drawing made by hand.
#include "zhost_dxf.h"
#include "zhost_files.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "db_internal.h"
#include "dxf_foreign.h"
#include "zhost_foreign.h"

namespace {

constexpr double kDegToRad = M_PI / 180.0;

// A structural fault of the file; the message names the line.
struct DxfError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Tag
{
    int code;
    std::string value;
    int line;
};

struct Record
{
    std::string type;
    int line = 0;
    std::vector<Tag> tags;
};

// An entity with its body (subclass data, without 102 groups and embedded objects), its
// extended data and, for a block reference, its attributes.
struct Entity
{
    std::string type;
    int line = 0;
    std::vector<Tag> body;
    std::vector<Tag> xdata;
    std::vector<Entity> attributes;
    std::vector<std::string> linkGroups; // 102 groups left out ("{ACAD_XDICTIONARY", ...)
    bool embeddedObject = false;         // an embedded object (101) left out
};

struct Block
{
    Entity begin; // the BLOCK record
    std::vector<Entity> entities;
};

struct Parsed
{
    std::unordered_map<std::string, std::vector<Tag>> header;
    std::unordered_map<std::string, std::vector<Entity>> tables; // by table name
    std::vector<Block> blocks;
    std::vector<Entity> entities;
    std::map<std::string, size_t> objectTypes; // of the OBJECTS section, by type: left out
    std::vector<std::string> otherSections;    // THUMBNAILIMAGE, ACDSDATA, ...: left out
};

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string shortValue(const std::string& v)
{
    std::string s = v.size() > 40 ? v.substr(0, 40) + "..." : v;
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return s;
}

// ---- tags --------------------------------------------------------------------------------------

class Parser
{
public:
    Parser(const std::string& text, std::string source) : m_text(text), m_source(std::move(source))
    {
    }

    Parsed run();

    [[noreturn]] void fail(int line, const std::string& message) const
    {
        throw DxfError(m_source + (line > 0 ? " line " + std::to_string(line) : std::string())
                       + ": " + message);
    }

private:
    void tokenize();
    const Tag& next(const char* what);
    bool atEnd() const { return m_pos >= m_tags.size(); }
    std::vector<Record> records(const std::string& section);
    Entity entity(const Record& r);
    void entitiesSection(const std::vector<Record>& recs, size_t& i, std::vector<Entity>& out,
                         const char* stopAt);

    const std::string& m_text;
    std::string m_source;
    std::vector<Tag> m_tags;
    size_t m_pos = 0;
    Parsed m_parsed;
};

void Parser::tokenize()
{
    size_t pos = 0;
    if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    if (m_text.compare(pos, 18, "AutoCAD Binary DXF") == 0)
        fail(0, "binary DXF files are not supported; save the drawing as ASCII DXF");
    int line = 0;
    auto nextLine = [&](std::string& out) {
        if (pos >= m_text.size())
            return false;
        size_t end = m_text.find('\n', pos);
        if (end == std::string::npos)
            end = m_text.size();
        out.assign(m_text, pos, end - pos);
        if (!out.empty() && out.back() == '\r')
            out.pop_back();
        pos = end + 1;
        ++line;
        return true;
    };
    std::string codeLine, value;
    while (nextLine(codeLine)) {
        int codeAt = line;
        std::string c = trim(codeLine);
        if (c.empty() && pos >= m_text.size())
            break; // a blank last line
        int code = 0;
        auto res = std::from_chars(c.data(), c.data() + c.size(), code);
        if (c.empty() || res.ec != std::errc() || res.ptr != c.data() + c.size() || code < 0
            || code > 1071)
            fail(codeAt, "\"" + shortValue(codeLine) + "\" is not a DXF group code");
        if (!nextLine(value))
            fail(codeAt, "the file ends inside a group (cut short?)");
        if (code == 999)
            continue; // comment
        m_tags.push_back({code, value, codeAt});
    }
    if (m_tags.empty())
        fail(0, "the file is empty");
}

const Tag& Parser::next(const char* what)
{
    if (atEnd())
        fail(m_tags.empty() ? 0 : m_tags.back().line,
             std::string("the file ends before ") + what + " (cut short?)");
    return m_tags[m_pos++];
}

std::vector<Record> Parser::records(const std::string& section)
{
    std::vector<Record> out;
    while (true) {
        const Tag& t = next(("the end of section " + section).c_str());
        if (t.code == 0) {
            std::string type = upper(trim(t.value));
            if (type == "ENDSEC")
                return out;
            if (type == "EOF" || type == "SECTION")
                fail(t.line, "section " + section + " is not closed by ENDSEC");
            out.push_back({type, t.line, {}});
            continue;
        }
        if (out.empty())
            fail(t.line, "group " + std::to_string(t.code) + " outside of any object in section "
                             + section);
        out.back().tags.push_back(t);
    }
}

Entity Parser::entity(const Record& r)
{
    Entity e;
    e.type = r.type;
    e.line = r.line;
    bool inGroup = false, embedded = false, inXdata = false;
    for (const Tag& t : r.tags) {
        if (inXdata || t.code == 1001) {
            inXdata = true;
            e.xdata.push_back(t);
            continue;
        }
        if (t.code == 102) {
            // Application groups ("{ACAD_REACTORS" ... "}") hold links, not geometry.
            inGroup = trim(t.value).rfind("{", 0) == 0;
            if (inGroup)
                e.linkGroups.push_back(trim(t.value).substr(1));
            continue;
        }
        if (inGroup)
            continue;
        if (t.code == 101) {
            embedded = true; // an embedded object runs to the extended data
            e.embeddedObject = true;
        }
        if (embedded)
            continue;
        e.body.push_back(t);
    }
    if (inGroup)
        fail(r.line, r.type + ": a group opened with 102 is not closed");
    return e;
}

Parsed Parser::run()
{
    tokenize();
    bool sawEof = false;
    bool sawSection = false;
    while (!atEnd()) {
        const Tag& t = next("EOF");
        std::string type = upper(trim(t.value));
        if (t.code == 0 && type == "EOF") {
            sawEof = true;
            break;
        }
        if (t.code != 0 || type != "SECTION")
            fail(t.line, sawSection
                             ? "expected SECTION or EOF, found \"" + shortValue(t.value) + "\""
                             : "this is not a DXF file (no SECTION at the start)");
        sawSection = true;
        const Tag& nameTag = next("the section name");
        if (nameTag.code != 2)
            fail(nameTag.line, "a section without a name");
        std::string name = upper(trim(nameTag.value));
        if (name == "HEADER") {
            std::string var;
            while (true) {
                const Tag& h = next("the end of the HEADER section");
                if (h.code == 0) {
                    if (upper(trim(h.value)) != "ENDSEC")
                        fail(h.line, "section HEADER is not closed by ENDSEC");
                    break;
                }
                if (h.code == 9) {
                    var = upper(trim(h.value));
                    m_parsed.header[var];
                    continue;
                }
                if (var.empty())
                    fail(h.line, "a header value without a variable name");
                m_parsed.header[var].push_back(h);
            }
        } else if (name == "TABLES") {
            std::vector<Record> recs = records(name);
            std::string table;
            for (const Record& r : recs) {
                if (r.type == "TABLE") {
                    if (!table.empty())
                        fail(r.line, "table " + table + " is not closed by ENDTAB");
                    for (const Tag& t2 : r.tags)
                        if (t2.code == 2) {
                            table = upper(trim(t2.value));
                            break;
                        }
                    if (table.empty())
                        fail(r.line, "a table without a name");
                    m_parsed.tables[table];
                } else if (r.type == "ENDTAB") {
                    if (table.empty())
                        fail(r.line, "ENDTAB without TABLE");
                    table.clear();
                } else {
                    if (table.empty())
                        fail(r.line, r.type + " outside of a table");
                    m_parsed.tables[table].push_back(entity(r));
                }
            }
            if (!table.empty())
                fail(recs.empty() ? 0 : recs.back().line,
                     "table " + table + " is not closed by ENDTAB");
        } else if (name == "BLOCKS") {
            std::vector<Record> recs = records(name);
            for (size_t i = 0; i < recs.size();) {
                const Record& r = recs[i];
                if (r.type != "BLOCK")
                    fail(r.line, r.type + " outside of a block definition");
                Block b;
                b.begin = entity(r);
                ++i;
                entitiesSection(recs, i, b.entities, "ENDBLK");
                if (i >= recs.size())
                    fail(r.line, "block definition is not closed by ENDBLK");
                ++i; // ENDBLK
                m_parsed.blocks.push_back(std::move(b));
            }
        } else if (name == "ENTITIES") {
            std::vector<Record> recs = records(name);
            size_t i = 0;
            entitiesSection(recs, i, m_parsed.entities, nullptr);
        } else if (name == "OBJECTS") {
            for (const Record& r : records(name))
                ++m_parsed.objectTypes[r.type];
        } else if (name == "CLASSES") {
            records(name); // checked, not kept: they describe only objects
        } else {
            // THUMBNAILIMAGE holds bare groups, not records: read to its end, not kept.
            while (true) {
                const Tag& s = next(("the end of section " + name).c_str());
                if (s.code != 0)
                    continue;
                const std::string marker = upper(trim(s.value));
                if (marker == "ENDSEC")
                    break;
                if (marker == "EOF" || marker == "SECTION")
                    fail(s.line, "section " + name + " is not closed by ENDSEC");
            }
            m_parsed.otherSections.push_back(name);
        }
    }
    if (!sawEof)
        fail(m_tags.back().line, "the file ends without EOF (cut short?)");
    return std::move(m_parsed);
}

// Entities up to stopAt (not consumed) or the end; a reference takes its attributes up to
// SEQEND, an old-style polyline its vertices.
void Parser::entitiesSection(const std::vector<Record>& recs, size_t& i, std::vector<Entity>& out,
                             const char* stopAt)
{
    while (i < recs.size()) {
        const Record& r = recs[i];
        if (stopAt && r.type == stopAt)
            return;
        if (stopAt && r.type == "BLOCK")
            fail(r.line, "the block definition before this one is not closed by ENDBLK");
        if (r.type == "BLOCK" || r.type == "ENDBLK")
            fail(r.line, r.type + " out of place");
        if (r.type == "SEQEND" || r.type == "VERTEX" || r.type == "ATTRIB")
            fail(r.line, r.type + " without the entity it belongs to");
        Entity e = entity(r);
        ++i;
        bool follows = false;
        if (r.type == "INSERT" || r.type == "POLYLINE") {
            for (const Tag& t : e.body)
                if (t.code == 66)
                    follows = trim(t.value) != "0";
            // A polyline's vertices always follow it.
            follows = follows || r.type == "POLYLINE";
        }
        if (follows) {
            const char* part = r.type == "INSERT" ? "ATTRIB" : "VERTEX";
            while (i < recs.size() && recs[i].type == part) {
                e.attributes.push_back(entity(recs[i]));
                ++i;
            }
            if (i >= recs.size() || recs[i].type != "SEQEND")
                fail(r.line, r.type + ": its " + part + " list is not closed by SEQEND");
            ++i;
        }
        out.push_back(std::move(e));
    }
}

// ---- building ----------------------------------------------------------------------------------

// Closes an open object when the scope ends (also when an error unwinds it).
template <class T>
struct Opened
{
    T* p = nullptr;
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened()
    {
        if (p)
            p->close();
    }
    T* operator->() const { return p; }
};

bool validLineWeight(long v)
{
    static const std::set<long> valid{-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                      50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    return valid.count(v) != 0;
}

// What a file holds that the drawing does not keep, named on opening: one line per kind of
// loss (the first object and its reason, with a count of the others like it), so a hostile file
// cannot flood the command line.
class LeftOut
{
public:
    void add(const std::string& what, const std::string& reason)
    {
        auto [it, added] = m_byReason.try_emplace(reason, Entry{what, 0});
        if (added)
            m_order.push_back(reason);
        ++it->second.count;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const std::string& reason : m_order) {
            const Entry& e = m_byReason.at(reason);
            std::string line = e.first + ": " + reason;
            if (e.count > 1)
                line += " (and " + std::to_string(e.count - 1) + " more like it)";
            out.push_back(line);
        }
        return out;
    }

private:
    struct Entry
    {
        std::string first;
        size_t count;
    };
    std::map<std::string, Entry> m_byReason;
    std::vector<std::string> m_order;
};

class Builder
{
public:
    Builder(AcDbDatabase* db, const Parsed& parsed, const Parser& parser, LeftOut& leftOut)
        : m_db(db)
        , m_parsed(parsed)
        , m_parser(parser)
        , m_leftOut(leftOut)
    {
    }

    void run();

private:
    // ---- values ----
    std::wstring text(const Tag& t) const { return zhost::dxfDecodeString(t.value, m_codepage); }
    double real(const Tag& t) const
    {
        std::string v = trim(t.value);
        double d = 0;
        auto res = std::from_chars(v.data(), v.data() + v.size(), d);
        if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size()
            || !std::isfinite(d))
            m_parser.fail(t.line, "\"" + shortValue(t.value) + "\" is not a number (group "
                                      + std::to_string(t.code) + ")");
        return d;
    }
    long integer(const Tag& t) const
    {
        std::string v = trim(t.value);
        long long n = 0;
        auto res = std::from_chars(v.data(), v.data() + v.size(), n);
        if (!v.empty() && res.ec == std::errc() && res.ptr == v.data() + v.size() && n >= INT32_MIN
            && n <= INT32_MAX)
            return static_cast<long>(n);
        double d = real(t);
        if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX)
            m_parser.fail(t.line, "\"" + shortValue(t.value) + "\" is not an integer (group "
                                      + std::to_string(t.code) + ")");
        return static_cast<long>(d);
    }
    static const Tag* find(const std::vector<Tag>& tags, int code)
    {
        for (const Tag& t : tags)
            if (t.code == code)
                return &t;
        return nullptr;
    }
    double realOr(const std::vector<Tag>& tags, int code, double fallback) const
    {
        const Tag* t = find(tags, code);
        return t ? real(*t) : fallback;
    }
    long intOr(const std::vector<Tag>& tags, int code, long fallback) const
    {
        const Tag* t = find(tags, code);
        return t ? integer(*t) : fallback;
    }
    std::wstring textOr(const std::vector<Tag>& tags, int code, const std::wstring& fallback) const
    {
        const Tag* t = find(tags, code);
        return t ? text(*t) : fallback;
    }
    AcGePoint3d pointOr(const std::vector<Tag>& tags, int code, const AcGePoint3d& fallback) const
    {
        if (!find(tags, code))
            return fallback;
        return AcGePoint3d(realOr(tags, code, 0.0), realOr(tags, code + 10, 0.0),
                           realOr(tags, code + 20, 0.0));
    }
    const std::vector<Tag>& headerVar(const char* name) const
    {
        static const std::vector<Tag> none;
        auto it = m_parsed.header.find(name);
        return it == m_parsed.header.end() ? none : it->second;
    }
    const std::vector<Entity>& table(const char* name) const
    {
        static const std::vector<Entity> none;
        auto it = m_parsed.tables.find(name);
        return it == m_parsed.tables.end() ? none : it->second;
    }

    // ---- tables ----
    void regApps();
    AcDbObjectId ensureApp(const std::wstring& name);
    void layers();
    void applyLayer(AcDbLayerTableRecord* layer, const Entity& e);
    AcDbObjectId layerFor(const std::wstring& name);
    void styles();
    AcDbObjectId styleFor(const std::vector<Tag>& body);
    void blockRecords();
    // Sets the extended data read with e on obj; what the host cannot keep is named.
    void setXData(AcDbObject* obj, const Entity& e);
    // "LINE (line 12, handle 2A)", "LAYER \"Walls\" (line 40)": an object as a reader finds it.
    std::string describe(const Entity& e) const;

    // ---- entities ----
    void fill(AcDbObjectId spaceId, const std::vector<const Entity*>& entities);
    std::unique_ptr<AcDbEntity> make(const Entity& e);
    void common(AcDbEntity* ent, const Entity& e);
    void textFields(AcDbText* t, const Entity& e, bool attribute);
    void finish(AcDbEntity* ent, const Entity& e);
    bool lockFlag(const std::vector<Tag>& body) const;

    void checkReferenceCycles();

    // ---- what is kept as read ----
    std::unique_ptr<AcDbEntity> makeForeign(const Entity& e);
    // The groups of a record as they go back into a file: strings re-coded as UTF-8, handles
    // marked for renumbering; with withoutHead, the entity's own handle and owner and the common
    // properties AcDbEntity holds are taken out.
    std::vector<zhost::ForeignGroup> foreignGroups(const std::vector<Tag>& tags,
                                                   bool withoutHead) const;
    // Remembers which object a handle of the file names.
    void noteHandle(const std::vector<Tag>& body, AcDbObjectId id);
    void resolveForeignHandles();
    // Handles in extended data (1005) name objects of the drawing by their handles in it.
    void resolveXDataLinks();
    // Linetypes and dimension styles, kept as read for the next file.
    void foreignTableRecords();
    void nameWhatIsLeftOut();

    AcDbDatabase* m_db;
    const Parsed& m_parsed;
    const Parser& m_parser;
    LeftOut& m_leftOut;
    zhost::DxfCodepage m_codepage = zhost::DxfCodepage::kAnsi1252;
    std::string m_version;
    std::unordered_map<std::wstring, AcDbObjectId> m_layers, m_styles, m_blocks, m_apps;
    std::unordered_map<unsigned long long, AcDbObjectId> m_byHandle;
    std::vector<std::pair<AcDbObjectId, const Entity*>> m_foreign;
    std::vector<std::pair<AcDbObjectId, const Entity*>> m_xdataLinks; // 1005 groups to resolve
    std::vector<AcDbObjectId> m_lockedLayers;
};

bool parseHandle(const std::string& value, unsigned long long& handle)
{
    const std::string v = trim(value);
    auto res = std::from_chars(v.data(), v.data() + v.size(), handle, 16);
    return !v.empty() && res.ec == std::errc() && res.ptr == v.data() + v.size();
}

void Builder::noteHandle(const std::vector<Tag>& body, AcDbObjectId id)
{
    for (const Tag& t : body)
        if (t.code == 5 || t.code == 105) {
            unsigned long long h = 0;
            if (parseHandle(t.value, h) && h != 0)
                m_byHandle.emplace(h, id);
            return;
        }
}

std::vector<zhost::ForeignGroup> Builder::foreignGroups(const std::vector<Tag>& tags,
                                                        bool withoutHead) const
{
    // The common part runs to the first subclass marker after AcDbEntity (a file without
    // markers: each common group once).
    std::set<int> taken;
    bool head = true;
    std::vector<zhost::ForeignGroup> out;
    out.reserve(tags.size());
    for (const Tag& t : tags) {
        if (t.code == 100 && trim(t.value) != "AcDbEntity")
            head = false;
        if (head) {
            const bool own = t.code == 5 || t.code == 105 || t.code == 330;
            const bool common = t.code == 8 || t.code == 6 || t.code == 62 || t.code == 420
                                || t.code == 370 || t.code == 60 || t.code == 67
                                || (t.code == 100 && trim(t.value) == "AcDbEntity");
            if ((own || (withoutHead && common)) && taken.insert(t.code).second)
                continue;
        }
        zhost::ForeignGroup g;
        g.code = t.code;
        if (zhost::isHandleCode(t.code) && t.code != 1005) {
            g.isHandle = true;
            g.value = trim(t.value);
        } else if (zhost::rbKind(t.code) == zhost::RbKind::kString) {
            g.value = zhost::dxfEncodeString(text(t));
        } else {
            g.value = trim(t.value);
        }
        out.push_back(std::move(g));
    }
    return out;
}

std::unique_ptr<AcDbEntity> Builder::makeForeign(const Entity& e)
{
    std::vector<zhost::ForeignGroup> groups = foreignGroups(e.body, true);
    std::vector<zhost::ForeignPart> parts;
    for (const Entity& part : e.attributes) {
        std::vector<Tag> all = part.body;
        all.insert(all.end(), part.xdata.begin(), part.xdata.end());
        parts.push_back({part.type, foreignGroups(all, false), std::string()});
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
    zhost::Segments outline = zhost::detail::foreignOutline(e.type, groups, parts, showsBlock);
    return std::make_unique<zhost::ForeignEntity>(e.type, std::move(groups), std::move(parts),
                                                  std::move(outline), shown);
}

void Builder::resolveForeignHandles()
{
    for (const auto& [id, e] : m_foreign) {
        Opened<zhost::ForeignEntity> ent;
        if (acdbOpenObject(ent.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        ent->resolveHandles([&, entity = e](const std::string& value) {
            unsigned long long h = 0;
            if (!parseHandle(value, h) || h == 0)
                return AcDbObjectId::kNull;
            auto it = m_byHandle.find(h);
            if (it != m_byHandle.end())
                return it->second;
            m_leftOut.add(describe(*entity) + ", link to handle " + shortValue(value),
                          "a link to an object the host does not keep is written as no link");
            return AcDbObjectId::kNull;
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
            unsigned long long h = 0;
            AcDbObjectId target;
            if (parseHandle(value, h) && h != 0) {
                auto it = m_byHandle.find(h);
                if (it != m_byHandle.end())
                    target = it->second;
                else
                    m_leftOut.add(describe(*e) + ", link to handle " + shortValue(value),
                                  "a link to an object the host does not keep is written as "
                                  "no link");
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

void Builder::foreignTableRecords()
{
    std::vector<zhost::ForeignPart>& kept = zhost::foreignTableRecords(m_db);
    for (const char* name : {"LTYPE", "DIMSTYLE"})
        for (const Entity& e : table(name)) {
            if (e.type != name)
                continue;
            std::vector<Tag> all = e.body;
            all.insert(all.end(), e.xdata.begin(), e.xdata.end());
            zhost::ForeignPart part{e.type, foreignGroups(all, false), std::string()};
            for (const Tag& t : e.body)
                if (t.code == 5 || t.code == 105) {
                    part.handle = trim(t.value);
                    break;
                }
            for (zhost::ForeignGroup& g : part.groups) {
                unsigned long long h = 0;
                if (g.code == 1001
                    && ensureApp(zhost::dxfDecodeString(g.value, zhost::DxfCodepage::kUtf8))
                           .isNull())
                    m_leftOut.add(describe(e), "its extended data names an application the host "
                                               "cannot register (written as read)");
                if (!g.isHandle || !parseHandle(g.value, h))
                    continue;
                // Styles and blocks are objects of the drawing; links to other kept records
                // (a dimension style's linetypes) keep the handle and are matched on writing.
                auto it = m_byHandle.find(h);
                if (it != m_byHandle.end())
                    g.target = it->second;
            }
            kept.push_back(std::move(part));
        }
}

void Builder::nameWhatIsLeftOut()
{
    if (!m_parsed.objectTypes.empty()) {
        std::string kinds;
        size_t count = 0;
        for (const auto& [type, n] : m_parsed.objectTypes) {
            if (type == "DICTIONARY")
                continue; // the writer makes the dictionaries a drawing needs
            kinds += (kinds.empty() ? "" : ", ") + type + " x" + std::to_string(n);
            count += n;
        }
        if (count > 0)
            m_leftOut.add("OBJECTS section", std::to_string(count) + " objects (" + kinds
                                                 + ") left out: the host keeps no "
                                                   "non-graphical objects");
    }
    for (const std::string& name : m_parsed.otherSections)
        m_leftOut.add(name + " section", "left out: the host does not keep this section");
    for (const char* name : {"VIEW", "UCS"})
        for (const Entity& e : table(name))
            if (e.type == name)
                m_leftOut.add(describe(e),
                              std::string("left out: the host keeps no ") + name + " records");
}

std::string Builder::describe(const Entity& e) const
{
    std::string out = e.type;
    // Table records and blocks go by their names.
    static const std::set<std::string> namedKinds{"APPID", "BLOCK", "BLOCK_RECORD", "DIMSTYLE",
                                                  "LAYER", "LTYPE", "STYLE",        "UCS",
                                                  "VIEW",  "VPORT"};
    const bool named = namedKinds.count(e.type) != 0;
    if (const Tag* name = named ? find(e.body, 2) : nullptr)
        out += " \"" + shortValue(zhost::wideToUtf8(text(*name))) + "\"";
    out += " (line " + std::to_string(e.line);
    for (const Tag& t : e.body)
        if (t.code == 5 || t.code == 105) {
            out += ", handle " + shortValue(trim(t.value));
            break;
        }
    return out + ")";
}

void Builder::setXData(AcDbObject* obj, const Entity& e)
{
    const std::vector<Tag>& xdata = e.xdata;
    if (xdata.empty())
        return;
    // Owned from its first node: a value that does not convert throws out of here.
    std::unique_ptr<resbuf, int (*)(resbuf*)> chain(nullptr, acutRelRb);
    resbuf** tail = nullptr;
    bool skipping = false;
    auto add = [&](resbuf* rb) {
        if (!chain)
            chain.reset(rb);
        else
            *tail = rb;
        tail = &rb->rbnext;
    };
    for (size_t i = 0; i < xdata.size(); ++i) {
        const Tag& t = xdata[i];
        if (t.code == 1001) {
            std::wstring app = text(t);
            skipping = ensureApp(app).isNull();
            if (skipping) {
                // The reason stays one text, so a file cannot flood the list with names.
                m_leftOut.add(describe(e) + ", application \"" + shortValue(zhost::wideToUtf8(app))
                                  + "\"",
                              "its extended data is left out: the host cannot register an "
                              "application of that name");
                continue;
            }
            resbuf* rb = acutNewRb(1001);
            acutNewString(app.c_str(), rb->resval.rstring);
            add(rb);
            continue;
        }
        if (skipping)
            continue;
        int c = t.code;
        if (c == 1004 || (c >= 1020 && c <= 1039)) {
            m_leftOut.add(describe(e), "extended data group " + std::to_string(c)
                                           + " left out: the host keeps no "
                                           + (c == 1004 ? "binary data" : "lone coordinates"));
            continue;
        }
        switch (zhost::rbKind(c)) {
        case zhost::RbKind::kString: {
            resbuf* rb = acutNewRb(c);
            acutNewString(text(t).c_str(), rb->resval.rstring);
            add(rb);
            break;
        }
        case zhost::RbKind::kPoint: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rpoint[0] = real(t);
            // The Y and Z groups follow their X group.
            for (int k = 1; k <= 2 && i + 1 < xdata.size() && xdata[i + 1].code == c + 10 * k; ++k)
                rb->resval.rpoint[k] = real(xdata[++i]);
            break;
        }
        case zhost::RbKind::kReal: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rreal = real(t);
            break;
        }
        case zhost::RbKind::kShort: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rint = static_cast<short>(integer(t));
            break;
        }
        case zhost::RbKind::kLong: {
            resbuf* rb = acutNewRb(c);
            add(rb);
            rb->resval.rlong = static_cast<Adesk::Int32>(integer(t));
            break;
        }
        default:
            break;
        }
    }
    if (!chain)
        return;
    const Acad::ErrorStatus es = obj->setXData(chain.get());
    if (es == Acad::eOk
        && std::any_of(xdata.begin(), xdata.end(), [](const Tag& t) { return t.code == 1005; }))
        m_xdataLinks.emplace_back(obj->objectId(), &e);
    if (es == Acad::eXdataSizeExceeded)
        m_leftOut.add(describe(e), "its extended data is left out: over the host's limit of "
                                   "16,383 bytes per object");
    else if (es != Acad::eOk)
        m_leftOut.add(describe(e), "its extended data is left out: the host refuses it ("
                                       + std::to_string(static_cast<int>(es)) + ")");
}

AcDbObjectId Builder::ensureApp(const std::wstring& name)
{
    if (!ZDb::validSymbolName(name.c_str()))
        return AcDbObjectId::kNull;
    std::wstring key = ZDb::fold(name);
    auto it = m_apps.find(key);
    if (it != m_apps.end())
        return it->second;
    Opened<AcDbRegAppTable> apps;
    if (m_db->getRegAppTable(apps.p, AcDb::kForWrite) != Acad::eOk)
        return AcDbObjectId::kNull;
    AcDbObjectId id;
    if (apps->getAt(name.c_str(), id) != Acad::eOk) {
        auto rec = std::make_unique<AcDbRegAppTableRecord>();
        rec->setName(name.c_str());
        if (apps->add(id, rec.get()) != Acad::eOk)
            return AcDbObjectId::kNull;
        rec.release()->close();
    }
    m_apps[key] = id;
    return id;
}

void Builder::regApps()
{
    for (const Entity& e : table("APPID")) {
        if (e.type != "APPID")
            continue;
        std::wstring name = textOr(e.body, 2, L"");
        // ACAD is the host's own; it is registered when some data uses it.
        if (ZDb::fold(name) == L"acad")
            continue;
        AcDbObjectId id = ensureApp(name);
        if (id.isNull() || e.xdata.empty())
            continue;
        Opened<AcDbRegAppTableRecord> rec;
        if (acdbOpenObject(rec.p, id, AcDb::kForWrite) == Acad::eOk)
            setXData(rec.p, e);
    }
}

void Builder::applyLayer(AcDbLayerTableRecord* layer, const Entity& e)
{
    const std::vector<Tag>& b = e.body;
    long colour = intOr(b, 62, 7);
    AcCmColor c;
    if (const Tag* tc = find(b, 420)) {
        long rgb = integer(*tc);
        c.setRGB(static_cast<Adesk::UInt8>((rgb >> 16) & 0xFF),
                 static_cast<Adesk::UInt8>((rgb >> 8) & 0xFF),
                 static_cast<Adesk::UInt8>(rgb & 0xFF));
        layer->setColor(c);
    } else if (std::labs(colour) >= 1 && std::labs(colour) <= 255) {
        c.setColorIndex(static_cast<Adesk::UInt16>(std::labs(colour)));
        layer->setColor(c);
    }
    layer->setIsOff(colour < 0);
    long flags = intOr(b, 70, 0);
    layer->setIsFrozen((flags & 1) != 0);
    // Locked once the drawing is built: the links of what lies on it are resolved before.
    if ((flags & 4) != 0)
        m_lockedLayers.push_back(layer->objectId());
    else
        layer->setIsLocked(false);
    std::wstring linetype = textOr(b, 6, L"");
    if (!linetype.empty())
        layer->setLinetypeName(linetype.c_str());
    long weight = intOr(b, 370, AcDb::kLnWtByLwDefault);
    if (validLineWeight(weight) && weight != AcDb::kLnWtByLayer && weight != AcDb::kLnWtByBlock)
        layer->setLineWeight(static_cast<AcDb::LineWeight>(weight));
    layer->setIsPlottable(intOr(b, 290, 1) != 0);
    setXData(layer, e);
}

void Builder::layers()
{
    Opened<AcDbLayerTable> layerTable;
    if (m_db->getLayerTable(layerTable.p, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open the layer table");
    for (const Entity& e : table("LAYER")) {
        if (e.type != "LAYER")
            continue;
        std::wstring name = textOr(e.body, 2, L"");
        if (!ZDb::validSymbolName(name.c_str())) {
            // The host could not name it; its entities go on layer "0".
            m_leftOut.add(describe(e), "left out: the host cannot name a layer so; its entities "
                                       "go on layer \"0\"");
            continue;
        }
        AcDbObjectId id;
        if (layerTable->getAt(name.c_str(), id) == Acad::eOk) {
            Opened<AcDbLayerTableRecord> layer;
            if (acdbOpenObject(layer.p, id, AcDb::kForWrite) == Acad::eOk)
                applyLayer(layer.p, e);
        } else {
            auto layer = std::make_unique<AcDbLayerTableRecord>();
            layer->setName(name.c_str());
            if (layerTable->add(id, layer.get()) != Acad::eOk)
                continue;
            Opened<AcDbLayerTableRecord> added;
            added.p = layer.release();
            applyLayer(added.p, e);
        }
        m_layers[ZDb::fold(name)] = id;
        noteHandle(e.body, id);
    }
}

AcDbObjectId Builder::layerFor(const std::wstring& name)
{
    std::wstring key = ZDb::fold(name);
    auto it = m_layers.find(key);
    if (it != m_layers.end())
        return it->second;
    AcDbObjectId id;
    if (ZDb::validSymbolName(name.c_str())) {
        // An entity may name a layer the table lacks; the host makes it, as CAD programs do.
        Opened<AcDbLayerTable> layerTable;
        if (m_db->getLayerTable(layerTable.p, AcDb::kForWrite) == Acad::eOk
            && layerTable->getAt(name.c_str(), id) != Acad::eOk) {
            auto layer = std::make_unique<AcDbLayerTableRecord>();
            layer->setName(name.c_str());
            if (layerTable->add(id, layer.get()) == Acad::eOk)
                layer.release()->close();
            else
                id = AcDbObjectId::kNull;
        }
    }
    if (id.isNull())
        id = m_layers[L"0"];
    m_layers[key] = id;
    return id;
}

void Builder::styles()
{
    Opened<AcDbTextStyleTable> styleTable;
    if (m_db->getTextStyleTable(styleTable.p, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open the text style table");
    for (const Entity& e : table("STYLE")) {
        if (e.type != "STYLE")
            continue;
        std::wstring name = textOr(e.body, 2, L"");
        if (!ZDb::validSymbolName(name.c_str())) {
            m_leftOut.add(describe(e), "left out: the host cannot name a text style so; its "
                                       "texts use \"Standard\"");
            continue;
        }
        auto apply = [&](AcDbTextStyleTableRecord* s) {
            double size = realOr(e.body, 40, 0.0);
            if (size >= 0)
                s->setTextSize(size);
            double xscale = realOr(e.body, 41, 1.0);
            if (xscale > 0)
                s->setXScale(xscale);
            if (const Tag* font = find(e.body, 3))
                s->setFileName(text(*font).c_str());
            setXData(s, e);
        };
        AcDbObjectId id;
        if (styleTable->getAt(name.c_str(), id) == Acad::eOk) {
            Opened<AcDbTextStyleTableRecord> s;
            if (acdbOpenObject(s.p, id, AcDb::kForWrite) == Acad::eOk)
                apply(s.p);
        } else {
            auto s = std::make_unique<AcDbTextStyleTableRecord>();
            s->setName(name.c_str());
            if (styleTable->add(id, s.get()) != Acad::eOk)
                continue;
            Opened<AcDbTextStyleTableRecord> added;
            added.p = s.release();
            apply(added.p);
        }
        m_styles[ZDb::fold(name)] = id;
        noteHandle(e.body, id);
    }
}

AcDbObjectId Builder::styleFor(const std::vector<Tag>& body)
{
    std::wstring name = textOr(body, 7, L"Standard");
    auto it = m_styles.find(ZDb::fold(name));
    if (it != m_styles.end())
        return it->second;
    it = m_styles.find(L"standard");
    return it != m_styles.end() ? it->second : m_db->textstyle();
}

void Builder::blockRecords()
{
    struct Def
    {
        std::wstring name;
        const Entity* record = nullptr; // BLOCK_RECORD entry
        const Block* block = nullptr;   // BLOCK ... ENDBLK
    };
    std::vector<Def> defs;
    std::unordered_map<std::wstring, size_t> byName;
    auto def = [&](const std::wstring& name) -> Def& {
        std::wstring key = ZDb::fold(name);
        auto it = byName.find(key);
        if (it != byName.end())
            return defs[it->second];
        byName[key] = defs.size();
        defs.push_back({name});
        return defs.back();
    };
    for (const Entity& e : table("BLOCK_RECORD"))
        if (e.type == "BLOCK_RECORD")
            def(textOr(e.body, 2, L"")).record = &e;
    for (const Block& b : m_parsed.blocks) {
        std::wstring name = textOr(b.begin.body, 2, L"");
        if (name.empty())
            m_parser.fail(b.begin.line, "a block definition without a name");
        Def& d = def(name);
        if (d.block)
            m_parser.fail(b.begin.line,
                          "block \"" + zhost::wideToUtf8(name) + "\" is defined twice");
        d.block = &b;
    }

    const ZDb::DbImpl& impl = ZDb::impl(m_db);
    Opened<AcDbBlockTable> blockTable;
    if (m_db->getBlockTable(blockTable.p, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open the block table");
    for (const Def& d : defs) {
        std::wstring key = ZDb::fold(d.name);
        AcDbObjectId id;
        if (key == L"*model_space" || key == L"$model_space") {
            id = impl.modelSpace;
        } else if (key == L"*paper_space" || key == L"$paper_space") {
            id = impl.paperSpace;
        } else if (!ZDb::validSymbolName(d.name.c_str())) {
            // Anonymous blocks ("*D1" of a dimension, "*U2"), other layouts: no command could
            // make such a name, but the drawing keeps them under it.
            auto* rec = new AcDbBlockTableRecord;
            ZDb::addRecord(blockTable.p, rec, d.name);
            id = rec->objectId();
        } else {
            auto rec = std::make_unique<AcDbBlockTableRecord>();
            rec->setName(d.name.c_str());
            if (blockTable->add(id, rec.get()) != Acad::eOk)
                m_parser.fail(d.block ? d.block->begin.line : 0,
                              "block \"" + zhost::wideToUtf8(d.name) + "\" cannot be added");
            rec.release()->close();
        }
        m_blocks[key] = id;
        Opened<AcDbBlockTableRecord> rec;
        if (acdbOpenObject(rec.p, id, AcDb::kForWrite) != Acad::eOk)
            continue;
        if (d.block && id != impl.modelSpace && id != impl.paperSpace)
            rec->setOrigin(pointOr(d.block->begin.body, 10, AcGePoint3d::kOrigin));
        if (d.record) {
            setXData(rec.p, *d.record);
            noteHandle(d.record->body, id);
        }
        if (d.block)
            noteHandle(d.block->begin.body, id);
        if (d.block)
            setXData(rec.p, d.block->begin);
    }
}

void Builder::common(AcDbEntity* ent, const Entity& e)
{
    const std::vector<Tag>& b = e.body;
    if (const Tag* tc = find(b, 420)) {
        long rgb = integer(*tc);
        AcCmColor c;
        c.setRGB(static_cast<Adesk::UInt8>((rgb >> 16) & 0xFF),
                 static_cast<Adesk::UInt8>((rgb >> 8) & 0xFF),
                 static_cast<Adesk::UInt8>(rgb & 0xFF));
        ent->setColor(c);
    } else if (const Tag* ci = find(b, 62)) {
        long index = std::labs(integer(*ci));
        if (index <= 256)
            ent->setColorIndex(static_cast<Adesk::UInt16>(index));
    }
    std::wstring linetype = textOr(b, 6, L"");
    if (!linetype.empty())
        ent->setLinetype(linetype.c_str());
    long weight = intOr(b, 370, AcDb::kLnWtByLayer);
    if (validLineWeight(weight))
        ent->setLineWeight(static_cast<AcDb::LineWeight>(weight));
    if (intOr(b, 60, 0) != 0)
        ent->setVisibility(AcDb::kInvisible);
}

// Layer and extended data, once the entity is in the database (and open for write).
void Builder::finish(AcDbEntity* ent, const Entity& e)
{
    ent->setLayer(layerFor(textOr(e.body, 8, L"0")), false, true);
    setXData(ent, e);
    for (const std::string& group : e.linkGroups)
        m_leftOut.add(describe(e) + ", " + shortValue(group),
                      "its links to non-graphical objects (reactors, extension dictionaries) are "
                      "left out: the host keeps no such objects");
    if (e.embeddedObject)
        m_leftOut.add(describe(e), "its embedded object (group 101) is left out");
}

// Group 280 of an attribute (definition): the lock flag; from AutoCAD 2010 on a version number
// comes first.
bool Builder::lockFlag(const std::vector<Tag>& body) const
{
    std::vector<const Tag*> values;
    for (const Tag& t : body)
        if (t.code == 280)
            values.push_back(&t);
    if (m_version >= "AC1024")
        return values.size() >= 2 && integer(*values[1]) != 0;
    return !values.empty() && integer(*values.back()) != 0;
}

void Builder::textFields(AcDbText* t, const Entity& e, bool attribute)
{
    const std::vector<Tag>& b = e.body;
    AcGePoint3d position = pointOr(b, 10, AcGePoint3d::kOrigin);
    t->setPosition(position);
    t->setTextString(textOr(b, 1, L"").c_str());
    double height = realOr(b, 40, 2.5);
    if (height > 0)
        t->setHeight(height);
    t->setRotation(realOr(b, 50, 0.0) * kDegToRad);
    double factor = realOr(b, 41, 1.0);
    if (factor > 0)
        t->setWidthFactor(factor);
    t->setTextStyle(styleFor(b));
    long h = intOr(b, 72, 0);
    long v = intOr(b, attribute ? 74 : 73, 0);
    t->setHorizontalMode(static_cast<AcDb::TextHorzMode>(h >= 0 && h <= 5 ? h : 0));
    t->setVerticalMode(static_cast<AcDb::TextVertMode>(v >= 0 && v <= 3 ? v : 0));
    t->setAlignmentPoint(pointOr(b, 11, position));
}

std::unique_ptr<AcDbEntity> Builder::make(const Entity& e)
{
    const std::vector<Tag>& b = e.body;
    std::unique_ptr<AcDbEntity> ent;
    if (e.type == "LINE") {
        ent = std::make_unique<AcDbLine>(pointOr(b, 10, AcGePoint3d::kOrigin),
                                         pointOr(b, 11, AcGePoint3d::kOrigin));
    } else if (e.type == "LWPOLYLINE") {
        auto pl = std::make_unique<AcDbPolyline>();
        struct V
        {
            double x = 0, y = 0, bulge = 0, w0 = -1, w1 = -1;
        };
        std::vector<V> vs;
        double constant = realOr(b, 43, 0.0);
        for (const Tag& t : b) {
            switch (t.code) {
            case 10:
                vs.emplace_back();
                vs.back().x = real(t);
                break;
            case 20:
                if (!vs.empty())
                    vs.back().y = real(t);
                break;
            case 40:
                if (!vs.empty())
                    vs.back().w0 = real(t);
                break;
            case 41:
                if (!vs.empty())
                    vs.back().w1 = real(t);
                break;
            case 42:
                if (!vs.empty())
                    vs.back().bulge = real(t);
                break;
            default:
                break;
            }
        }
        for (const V& v : vs)
            pl->addVertexAt(pl->numVerts(), AcGePoint2d(v.x, v.y), v.bulge,
                            v.w0 >= 0 ? v.w0 : constant, v.w1 >= 0 ? v.w1 : constant);
        pl->setClosed((intOr(b, 70, 0) & 1) != 0);
        pl->setElevation(realOr(b, 38, 0.0));
        ent = std::move(pl);
    } else if (e.type == "CIRCLE") {
        AcGeVector3d n(realOr(b, 210, 0.0), realOr(b, 220, 0.0), realOr(b, 230, 1.0));
        if (n.isZeroLength())
            n = AcGeVector3d::kZAxis;
        n.normalize();
        AcGePoint3d c = pointOr(b, 10, AcGePoint3d::kOrigin);
        if (!(n.x == 0.0 && n.y == 0.0 && n.z > 0.0)) {
            // From the circle's own coordinate system to the world.
            const double limit = 1.0 / 64.0;
            AcGeVector3d ax = (std::fabs(n.x) < limit && std::fabs(n.y) < limit)
                                  ? AcGeVector3d::kYAxis.crossProduct(n)
                                  : AcGeVector3d::kZAxis.crossProduct(n);
            ax.normalize();
            AcGeVector3d ay = n.crossProduct(ax).normal();
            c = AcGePoint3d::kOrigin + ax * c.x + ay * c.y + n * c.z;
        }
        double r = realOr(b, 40, 1.0);
        ent = std::make_unique<AcDbCircle>(c, n, r > 0 ? r : 1.0);
    } else if (e.type == "TEXT") {
        auto t = std::make_unique<AcDbText>();
        textFields(t.get(), e, false);
        ent = std::move(t);
    } else if (e.type == "ATTDEF") {
        auto d = std::make_unique<AcDbAttributeDefinition>();
        textFields(d.get(), e, true);
        d->setTag(textOr(b, 2, L"").c_str());
        d->setPrompt(textOr(b, 3, L"").c_str());
        long flags = intOr(b, 70, 0);
        d->setInvisible((flags & 1) != 0);
        d->setConstant((flags & 2) != 0);
        d->setVerifiable((flags & 4) != 0);
        d->setPreset((flags & 8) != 0);
        long length = intOr(b, 73, 0);
        d->setFieldLength(static_cast<Adesk::UInt16>(length >= 0 && length <= 0xFFFF ? length : 0));
        d->setLockPositionInBlock(lockFlag(b));
        ent = std::move(d);
    } else if (e.type == "MTEXT") {
        auto mt = std::make_unique<AcDbMText>();
        mt->setLocation(pointOr(b, 10, AcGePoint3d::kOrigin));
        std::string raw;
        for (const Tag& t : b)
            if (t.code == 3)
                raw += t.value;
        if (const Tag* last = find(b, 1))
            raw += last->value;
        mt->setContents(zhost::dxfDecodeString(raw, m_codepage).c_str());
        double height = realOr(b, 40, 2.5);
        if (height > 0)
            mt->setTextHeight(height);
        double width = realOr(b, 41, 0.0);
        if (width >= 0)
            mt->setWidth(width);
        long attach = intOr(b, 71, 1);
        mt->setAttachment(
            static_cast<AcDbMText::AttachmentPoint>(attach >= 1 && attach <= 9 ? attach : 1));
        if (find(b, 50))
            mt->setRotation(realOr(b, 50, 0.0) * kDegToRad);
        else if (find(b, 11))
            mt->setRotation(std::atan2(realOr(b, 21, 0.0), realOr(b, 11, 1.0)));
        mt->setTextStyle(styleFor(b));
        ent = std::move(mt);
    } else if (e.type == "INSERT") {
        std::wstring name = textOr(b, 2, L"");
        std::wstring key = ZDb::fold(name);
        auto it = m_blocks.find(key);
        if (it == m_blocks.end())
            m_parser.fail(e.line, "a reference to block \"" + zhost::wideToUtf8(name)
                                      + "\", which the file does not define");
        auto ref =
            std::make_unique<AcDbBlockReference>(pointOr(b, 10, AcGePoint3d::kOrigin), it->second);
        double sx = realOr(b, 41, 1.0), sy = realOr(b, 42, 1.0), sz = realOr(b, 43, 1.0);
        ref->setScaleFactors(
            AcGeScale3d(sx != 0 ? sx : 1.0, sy != 0 ? sy : 1.0, sz != 0 ? sz : 1.0));
        ref->setRotation(realOr(b, 50, 0.0) * kDegToRad);
        ent = std::move(ref);
    } else {
        ent = makeForeign(e); // kinds the host does not model: kept as read
    }
    common(ent.get(), e);
    return ent;
}

void Builder::fill(AcDbObjectId spaceId, const std::vector<const Entity*>& entities)
{
    if (entities.empty())
        return;
    Opened<AcDbBlockTableRecord> space;
    if (acdbOpenObject(space.p, spaceId, AcDb::kForWrite) != Acad::eOk)
        m_parser.fail(0, "cannot open a block for writing");
    for (const Entity* e : entities) {
        std::unique_ptr<AcDbEntity> ent = make(*e);
        if (!ent)
            continue;
        Acad::ErrorStatus es = space->appendAcDbEntity(ent.get());
        if (es == Acad::eSelfReference)
            m_parser.fail(e->line, "a block that contains a reference to itself");
        if (es != Acad::eOk)
            m_parser.fail(e->line, e->type + " cannot be added to the drawing");
        Opened<AcDbEntity> added;
        added.p = ent.release();
        finish(added.p, *e);
        noteHandle(e->body, added->objectId());
        if (zhost::ForeignEntity::cast(added.p))
            m_foreign.emplace_back(added->objectId(), e);
        auto* ref = AcDbBlockReference::cast(added.p);
        if (!ref)
            continue;
        for (const Entity& a : e->attributes) {
            auto att = std::make_unique<AcDbAttribute>();
            const std::vector<Tag>& ab = a.body;
            long flags = intOr(ab, 70, 0);
            {
                // Constant, verifiable and preset come only from a definition.
                AcDbAttributeDefinition flagsFrom;
                flagsFrom.setInvisible((flags & 1) != 0);
                flagsFrom.setConstant((flags & 2) != 0);
                flagsFrom.setVerifiable((flags & 4) != 0);
                flagsFrom.setPreset((flags & 8) != 0);
                flagsFrom.setLockPositionInBlock(lockFlag(ab));
                att->setAttributeFromBlock(&flagsFrom, AcGeMatrix3d::kIdentity);
            }
            textFields(att.get(), a, true);
            att->setTag(textOr(ab, 2, L"").c_str());
            common(att.get(), a);
            if (ref->appendAttribute(att.get()) != Acad::eOk)
                m_parser.fail(a.line, "an attribute cannot be added to its reference");
            Opened<AcDbAttribute> addedAtt;
            addedAtt.p = att.release();
            finish(addedAtt.p, a);
            noteHandle(a.body, addedAtt->objectId());
        }
    }
}

// Refuses a block that reaches itself through its references, in one walk over every block
// (a check per appended reference would make large drawings quadratic).
void Builder::checkReferenceCycles()
{
    struct Edge
    {
        std::wstring to;
        int line;
    };
    std::unordered_map<std::wstring, std::vector<Edge>> edges;
    const auto addInserts = [&](const std::wstring& from, const Entity& e) {
        if (e.type == "INSERT")
            edges[from].push_back({ZDb::fold(textOr(e.body, 2, L"")), e.line});
    };
    for (const Block& b : m_parsed.blocks) {
        const std::wstring key = ZDb::fold(textOr(b.begin.body, 2, L""));
        for (const Entity& e : b.entities)
            addInserts(key == L"$model_space"   ? L"*model_space"
                       : key == L"$paper_space" ? L"*paper_space"
                                                : key,
                       e);
    }
    for (const Entity& e : m_parsed.entities)
        addInserts(intOr(e.body, 67, 0) != 0 ? L"*paper_space" : L"*model_space", e);
    for (auto& from : edges)
        for (Edge& edge : from.second)
            if (edge.to == L"$model_space")
                edge.to = L"*model_space";
            else if (edge.to == L"$paper_space")
                edge.to = L"*paper_space";

    // Depth-first with an explicit stack: 1 on the path, 2 done.
    std::unordered_map<std::wstring, int> state;
    for (const auto& root : edges) {
        if (state[root.first] != 0)
            continue;
        std::vector<std::pair<const std::wstring*, size_t>> path{{&root.first, 0}};
        state[root.first] = 1;
        while (!path.empty()) {
            auto& [node, next] = path.back();
            const auto found = edges.find(*node);
            if (found == edges.end() || next >= found->second.size()) {
                state[*node] = 2;
                path.pop_back();
                continue;
            }
            const Edge& edge = found->second[next++];
            int& seen = state[edge.to];
            if (seen == 1)
                m_parser.fail(edge.line, "a block that contains a reference to itself");
            if (seen == 0) {
                seen = 1;
                const auto target = edges.find(edge.to);
                if (target != edges.end())
                    path.push_back({&target->first, 0});
                else
                    seen = 2;
            }
        }
    }
}

void Builder::run()
{
    const std::vector<Tag>& version = headerVar("$ACADVER");
    m_version = version.empty() ? std::string() : upper(trim(version.front().value));
    if (m_version >= "AC1021") {
        m_codepage = zhost::DxfCodepage::kUtf8;
    } else {
        const std::vector<Tag>& cp = headerVar("$DWGCODEPAGE");
        std::string page = cp.empty() ? std::string() : upper(trim(cp.front().value));
        m_codepage =
            page == "ANSI_1251" ? zhost::DxfCodepage::kAnsi1251 : zhost::DxfCodepage::kAnsi1252;
    }

    m_layers[L"0"] = ZDb::impl(m_db).layerZero;
    m_styles[L"standard"] = ZDb::impl(m_db).standardStyle;
    regApps();
    layers();
    styles();
    blockRecords();

    checkReferenceCycles();
    // Checked once for the whole file: the appends below need not walk the graph again.
    struct Checked
    {
        Checked() { ZDb::referencesChecked() = true; }
        ~Checked() { ZDb::referencesChecked() = false; }
    } checked;

    const ZDb::DbImpl& impl = ZDb::impl(m_db);
    for (const Block& b : m_parsed.blocks) {
        std::wstring key = ZDb::fold(textOr(b.begin.body, 2, L""));
        auto it = m_blocks.find(key);
        if (it == m_blocks.end())
            continue;
        std::vector<const Entity*> ents;
        for (const Entity& e : b.entities)
            ents.push_back(&e);
        fill(it->second, ents);
    }
    std::vector<const Entity*> model, paper;
    for (const Entity& e : m_parsed.entities)
        (intOr(e.body, 67, 0) != 0 ? paper : model).push_back(&e);
    fill(impl.modelSpace, model);
    fill(impl.paperSpace, paper);
    resolveForeignHandles();
    resolveXDataLinks();
    foreignTableRecords();
    for (AcDbObjectId id : m_lockedLayers) {
        Opened<AcDbLayerTableRecord> layer;
        if (acdbOpenObject(layer.p, id, AcDb::kForWrite) == Acad::eOk)
            layer->setIsLocked(true);
    }
    nameWhatIsLeftOut();

    const std::vector<Tag>& clayer = headerVar("$CLAYER");
    if (!clayer.empty()) {
        auto it = m_layers.find(ZDb::fold(text(clayer.front())));
        if (it != m_layers.end())
            m_db->setClayer(it->second);
    }
    const std::vector<Tag>& style = headerVar("$TEXTSTYLE");
    if (!style.empty()) {
        auto it = m_styles.find(ZDb::fold(text(style.front())));
        if (it != m_styles.end())
            m_db->setTextstyle(it->second);
    }
}

} // namespace

AcDbDatabase* zhost::loadDxfText(const std::string& text, std::string* error,
                                 const std::string& source, std::vector<std::string>* leftOut)
{
    try {
        Parser parser(text, source);
        Parsed parsed = parser.run();
        auto db = std::make_unique<AcDbDatabase>();
        LeftOut lost;
        Builder(db.get(), parsed, parser, lost).run();
        if (leftOut)
            *leftOut = lost.lines();
        return db.release();
    } catch (const DxfError& e) {
        if (error)
            *error = e.what();
    } catch (const std::exception& e) {
        if (error)
            *error = source + ": " + e.what();
    }
    return nullptr;
}

AcDbDatabase* zhost::loadDxf(const std::string& path, std::string* error,
                             std::vector<std::string>* leftOut)
{
    // A device, a pipe or a folder would be read until memory runs out, or not at all.
    std::string bytes;
    long long size = 0;
    std::string reason;
    std::string failure;
    switch (readRegularFile(path, kMaxDxfFileSize, bytes, &size, &reason)) {
    case ReadResult::Ok:
        return loadDxfText(bytes, error, "\"" + path + "\"", leftOut);
    case ReadResult::Missing:
        failure = "\"" + path + "\" does not exist";
        break;
    case ReadResult::NotRegular:
        failure = "\"" + path + "\" is not a drawing file";
        break;
    case ReadResult::TooLarge:
        failure = "\"" + path + "\" is too large to open (" + std::to_string(size >> 20)
                  + " MB; the limit is " + std::to_string(kMaxDxfFileSize >> 20) + " MB)";
        break;
    case ReadResult::Unreadable:
        failure = "cannot read \"" + path + "\": " + reason;
        break;
    }
    if (error)
        *error = failure;
    return nullptr;
}
