// Reading ASCII DXF: what the reader's parts share. The file is first read whole into sections
// and records, checking the structure (dxf_read_groups.cpp, dxf_read_sections.cpp); only a file
// that passes becomes a database, built through the ordinary database calls (the tables in
// dxf_read_sections.cpp, modelled entities in dxf_read_entities.cpp, entities and records kept as
// read in dxf_read_kept.cpp).
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db_internal.h"
#include "dxf_foreign.h"
#include "dxf_shared.h"
#include "zhost_dxf.h"
#include "zhost_foreign.h"

namespace zhost::dxfread {

using zhost::detail::handleKey;

constexpr double kDegToRad = M_PI / 180.0;

// A structural fault of the file; the message names the line.
struct DxfError : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// One group: its value is a view into the file's text, which outlives the reading (the pages
// inside a long string may be given back once it is copied out: Parser::giveBack). Sixteen
// bytes, as there are many: its line is found from where its value stands (Parser::lineOf).
class Tag
{
public:
    Tag(int c, std::string_view v)
        : code(c)
        , m_data(v.data())
        , m_size(static_cast<uint32_t>(v.size()))
    {
    }
    std::string_view value() const { return std::string_view(m_data, m_size); }

    int code;

private:
    const char* m_data;
    uint32_t m_size;
};

// The groups of a record, in the parser's one list of them.
struct TagRange
{
    TagRange() = default;
    TagRange(const Tag* f, const Tag* l) : first(f), last(l) {}
    TagRange(const std::vector<Tag>& tags) : first(tags.data()), last(tags.data() + tags.size()) {}
    const Tag* first = nullptr;
    const Tag* last = nullptr;
    const Tag* begin() const { return first; }
    const Tag* end() const { return last; }
    size_t size() const { return static_cast<size_t>(last - first); }
    bool empty() const { return first == last; }
    const Tag& operator[](size_t i) const { return first[i]; }
    const Tag& front() const { return *first; }
};

// A record's type, upper case, held once by the parser (a pointer: there is one per record).
class TypeName
{
public:
    TypeName() = default;
    explicit TypeName(const std::string* name) : m_name(name) {}
    operator const std::string&() const { return *m_name; }
    const std::string& str() const { return *m_name; }
    bool operator==(const char* other) const { return *m_name == other; }
    bool operator!=(const char* other) const { return *m_name != other; }
    std::string operator+(const char* more) const { return *m_name + more; }
    std::string operator+(const std::string& more) const { return *m_name + more; }

private:
    const std::string* m_name = nullptr;
};

struct Record
{
    TypeName type;
    int line = 0;
    TagRange tags;
};

// An entity with its body (subclass data, without 102 groups and embedded objects), its
// extended data and, for a block reference, its attributes.
struct Entity
{
    TypeName type;
    TagRange body() const { return {m_at[0], m_at[1]}; }
    TagRange xdata() const { return {m_at[1], m_at[2]}; } // right after the body
    // 102 groups ("{ACAD_XDICTIONARY" ... "}") with what they hold.
    TagRange links() const { return {m_at[2], m_at[3]}; }
    void setRanges(const Tag* body, const Tag* xdata, const Tag* links, const Tag* end)
    {
        m_at[0] = body;
        m_at[1] = xdata;
        m_at[2] = links;
        m_at[3] = end;
    }
    // A reference's attributes, an old-style polyline's vertices: in the parser's list of parts.
    uint32_t partFirst = 0;
    uint32_t partCount = 0;
    int line = 0;
    bool embeddedObject = false; // an embedded object (101) left out

private:
    const Tag* m_at[4] = {nullptr, nullptr, nullptr, nullptr};
};

struct Block
{
    Entity begin; // the BLOCK record
    std::vector<Entity> entities;
    Entity end; // the ENDBLK record
};

struct Parsed
{
    std::unordered_map<std::string, std::vector<Tag>> header;
    std::vector<std::string> headerOrder;                        // the variables in file order
    std::unordered_map<std::string, std::vector<Entity>> tables; // by table name
    std::unordered_map<std::string, Entity> tableHeads;          // the TABLE records
    std::vector<Block> blocks;
    std::vector<Entity> entities;
    std::deque<Entity> parts; // of the entities, each entity's in a run
    // The SEQEND closing an entity's parts, by the entity's line.
    std::unordered_map<int, Entity> seqEnds;
    std::vector<Record> classes;
    std::vector<Record> objects;
    // THUMBNAILIMAGE, ACDSDATA, ...: bare groups, kept as read.
    std::vector<std::pair<std::string, std::vector<Tag>>> otherSections;
};

std::string trim(std::string_view s);
std::string upper(std::string s);
std::string shortValue(std::string_view v);
bool parseHandle(std::string_view value, unsigned long long& handle);
// The record's own handle (its first group 5), trimmed; empty when it has none.
std::string ownHandle(TagRange tags);
bool validLineWeight(long v);

// The group code a line of a file holds, as the reader takes it (blanks, tabs and a carriage
// return around it, leading zeros): false when it holds none.
bool groupCode(std::string_view line, int& code);
// Groups the model holds of each kind it models (besides the common ones of every entity);
// empty for a kind it does not model.
const std::set<int>& heldCodes(std::string_view type);

// ---- tags --------------------------------------------------------------------------------------

class Parser
{
public:
    // With textOwned, the text is the reader's own: the pages of a long string value may be
    // given back once the value is copied out (giveBack).
    Parser(const std::string& text, std::string source, bool textOwned = false)
        : m_text(text)
        , m_source(std::move(source))
        , m_textOwned(textOwned)
    {
    }

    Parsed run();

    // The line of a group's code in the file (one after another, each in a pass over the
    // text from the last; an earlier one from the start).
    int lineOf(const Tag& t) const;

    // The file's pages wholly inside value, which nothing reads again, are given back to the
    // system (when the text is the reader's own): a long string is not held twice, in the file
    // and in its text. lineOf still counts right: a value holds no line break.
    void giveBack(std::string_view value) const;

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
    bool m_textOwned = false;
    mutable const char* m_lineCursor = nullptr; // where lineOf counted to
    mutable int m_linesBefore = 0;              // the line breaks before m_lineCursor
    std::vector<Tag> m_tags;
    std::set<std::string, std::less<>> m_typeNames; // the record types, each once
    size_t m_pos = 0;
    Parsed m_parsed;
};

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

// What a file holds that the drawing does not keep, named on opening: one line per kind of
// object and reason (the first such object, with the count of them all), so a hostile file
// cannot flood the command line and no kind hides behind another.
class LeftOut
{
public:
    void add(const std::string& what, const std::string& reason)
    {
        const std::string key = what.substr(0, what.find(' ')) + "\n" + reason;
        auto [it, added] = m_byReason.try_emplace(key, Entry{what, 0});
        if (added)
            m_order.push_back(key);
        ++it->second.count;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        for (const std::string& key : m_order) {
            const Entry& e = m_byReason.at(key);
            std::string line = e.first + ": " + key.substr(key.find('\n') + 1);
            if (e.count > 1)
                line += " (" + std::to_string(e.count) + " like it in all)";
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
        , m_kept(zhost::keptDrawing(db))
    {
    }

    void run();

private:
    // ---- values ----
    std::wstring text(const Tag& t) const { return zhost::dxfDecodeString(t.value(), m_codepage); }
    // The values of groups read as one string (a multiline text's pieces and last), decoded into
    // UTF-8 and held once at their size; the file's pages inside them are given back on the way.
    std::string utf8Text(const std::vector<const Tag*>& tags) const;
    double real(const Tag& t) const
    {
        std::string v = trim(t.value());
        double d = 0;
        auto res = std::from_chars(v.data(), v.data() + v.size(), d);
        if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size()
            || !std::isfinite(d))
            m_parser.fail(m_parser.lineOf(t), "\"" + shortValue(t.value())
                                                  + "\" is not a number (group "
                                                  + std::to_string(t.code) + ")");
        return d;
    }
    long integer(const Tag& t) const
    {
        std::string v = trim(t.value());
        long long n = 0;
        auto res = std::from_chars(v.data(), v.data() + v.size(), n);
        if (!v.empty() && res.ec == std::errc() && res.ptr == v.data() + v.size() && n >= INT32_MIN
            && n <= INT32_MAX)
            return static_cast<long>(n);
        double d = real(t);
        if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX)
            m_parser.fail(m_parser.lineOf(t), "\"" + shortValue(t.value())
                                                  + "\" is not an integer (group "
                                                  + std::to_string(t.code) + ")");
        return static_cast<long>(d);
    }
    static const Tag* find(TagRange tags, int code)
    {
        for (const Tag& t : tags)
            if (t.code == code)
                return &t;
        return nullptr;
    }
    double realOr(TagRange tags, int code, double fallback) const
    {
        const Tag* t = find(tags, code);
        return t ? real(*t) : fallback;
    }
    long intOr(TagRange tags, int code, long fallback) const
    {
        const Tag* t = find(tags, code);
        return t ? integer(*t) : fallback;
    }
    std::wstring textOr(TagRange tags, int code, const std::wstring& fallback) const
    {
        const Tag* t = find(tags, code);
        return t ? text(*t) : fallback;
    }
    // A true colour (420) with the index the file gave beside it (256: none).
    AcCmColor trueColour(const Tag& rgb, long index) const
    {
        const long value = integer(rgb);
        AcCmColor c;
        c.setRGB(static_cast<Adesk::UInt8>((value >> 16) & 0xFF),
                 static_cast<Adesk::UInt8>((value >> 8) & 0xFF),
                 static_cast<Adesk::UInt8>(value & 0xFF));
        ZDb::setIndexBesideRgb(
            c, static_cast<Adesk::UInt16>(index >= 0 && index <= 256 ? index : 256));
        return c;
    }
    AcGePoint3d pointOr(TagRange tags, int code, const AcGePoint3d& fallback) const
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
    AcDbObjectId styleFor(TagRange body);
    void blockRecords();
    // Sets the extended data read with e on obj; what the host cannot keep is named.
    void setXData(AcDbObject* obj, const Entity& e);
    // "LINE (line 12, handle 2A)", "LAYER \"Walls\" (line 40)": an object as a reader finds it.
    std::string describe(const Entity& e) const;

    // ---- entities ----
    // The entities into a block, or those of one space (0 model, 1 paper) into it.
    void fill(AcDbObjectId spaceId, const std::vector<Entity>& entities, int onlySpace = -1);
    std::unique_ptr<AcDbEntity> make(const Entity& e);
    void common(AcDbEntity* ent, const Entity& e);
    void textFields(AcDbText* t, const Entity& e, bool attribute);
    void finish(AcDbEntity* ent, const Entity& e);
    bool lockFlag(TagRange body) const;

    void checkReferenceCycles();

    // ---- what is kept as read ----
    std::unique_ptr<AcDbEntity> makeForeign(const Entity& e);
    // The groups of a record as they go back into a file: strings re-coded as UTF-8, handles
    // marked for renumbering; with withoutHead, the entity's own handle and owner and the common
    // properties AcDbEntity holds are taken out.
    std::vector<zhost::ForeignGroup> foreignGroups(TagRange tags, bool withoutHead,
                                                   bool dimStyle = false) const;
    // Remembers which object a handle of the file names; a handle an earlier object holds too,
    // or one that cannot be a handle, is named (the object is saved with a new one).
    void noteHandle(const Entity& e, AcDbObjectId id);
    // Names a record's own handle that cannot be one ("0", no hexadecimal number of 64 bits):
    // the record is saved with a new handle (links spelled as it was follow it).
    void checkOwnHandle(const std::string& what, std::string_view handle);
    // The object of the drawing a link names: by its handle's number, or by its text where the
    // file gave the object a handle that cannot be one; null when none, and (recordFor) when a
    // record kept as read holds the handle too, which keeps it. A link that names entities only
    // (a draw order's, a group's member) takes the entity (entityFor).
    AcDbObjectId recordFor(std::string_view link) const;
    AcDbObjectId entityFor(std::string_view link) const;
    // True when a link names a record the file holds, or none ("0"): it loses nothing.
    bool holds(std::string_view link) const;
    // Names each link to nothing the file holds that goes out as no link: of the groups kept
    // with records the model holds, of the table heads, the header and sections of bare groups.
    void nameLostLinks();
    void resolveForeignHandles();
    // Links of what is kept as read (objects, sections, table heads, kept groups) to objects of
    // the drawing; objects whose owner the file does not hold are left out.
    void resolveKeptLinks();
    // Handles in extended data (1005) name objects of the drawing by their handles in it.
    void resolveXDataLinks();
    // Linetypes and dimension styles, kept as read for the next file.
    void foreignTableRecords();
    zhost::ForeignGroup foreignGroup(const Tag& t) const;

    // ---- what the model does not hold ----
    // Keeps with id the groups of e the model does not hold (of a kind kept whole: only its
    // links to reactors and dictionaries). A block's BLOCK and ENDBLK and the SEQEND closing
    // the parts of `closes` keep every group but their handle and owner (a SEQEND's layer only
    // where it is not that of what it closes).
    void keepGroups(AcDbObjectId id, const Entity& e, bool wholeKept,
                    const Entity* closes = nullptr);
    // The strings of a text (its value, a tag and prompt; a multiline text's pieces, all of
    // them) that a file spelled otherwise than the writer spells them (a caret standing alone),
    // as read: they go back so while the text reads the same. Taken before the text is read, as
    // reading gives back the file's pages inside a long one.
    std::vector<zhost::KeptGroup> spelledAsRead(const Entity& e) const;
    // The header, classes, objects and other sections, kept for the next file.
    void keepFileParts();
    // True for an entity the model cannot place: a text, polyline or reference seen from below
    // (its extrusion is not +Z), a block array.
    bool placedBeyondModel(const Entity& e) const;
    // The unit normal of an entity's own coordinate system (+Z when none or zero).
    AcGeVector3d extrusion(TagRange b) const;
    // World segments of such a text or polyline, where it stands.
    zhost::Segments placedOutline(const Entity& e) const;
    // Where such a reference shows block: the matrix of each cell of its array (one for a plain
    // reference), from the block's coordinates to the world, as many as the drawing's placement
    // budget still allows; the cells past them are the box of their extents in rest.
    std::vector<AcGeMatrix3d> blockPlacements(const Entity& e, AcDbObjectId block,
                                              zhost::Segments& rest);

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
    // The texts spelled otherwise of the text being made, until its groups are kept.
    std::vector<zhost::KeptGroup> m_spelled;
    zhost::KeptDrawing& m_kept;
    // Handles of the objects and table records kept as read.
    std::unordered_set<unsigned long long> m_objectHandles;
    // Of them, the objects' (an entity sharing one is named).
    std::unordered_set<unsigned long long> m_objectsSectionHandles;
    // Objects of the drawing and records kept as read whose handles cannot be handles, by the
    // text of the handle (handleKey): links spelled so name them.
    std::unordered_map<std::string, AcDbObjectId> m_byOddHandle;
    std::unordered_set<std::string> m_oddRecordHandles;
    // The links kept with records the model holds, with their records, checked once every
    // handle of the file is known.
    std::vector<std::pair<const Entity*, const Tag*>> m_linkChecks;
    // What the drawing's outlines may still hold: the points curves add and the placements of
    // shown blocks (each shares its definition's outline, but a block array could otherwise ask
    // for millions).
    zhost::detail::OutlineRoom m_outlineRoom;
    // The box of each block an array past the budget shows (none when it draws nothing),
    // measured once: every entity read moves the database's own measures on.
    std::unordered_map<AcDbObjectId, std::optional<AcDbExtents>> m_arrayBoxes;
};

} // namespace zhost::dxfread
