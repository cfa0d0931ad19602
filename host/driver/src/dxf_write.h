// Writing ASCII DXF: what the writer's parts share (the sections in dxf_write.cpp, the tables in
// dxf_write_tables.cpp, the entities in dxf_write_entities.cpp).
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "db_internal.h"
#include "dxf_shared.h"
#include "zhost_dxf.h"
#include "zhost_foreign.h"

namespace zhost::dxfwrite {

constexpr double kRadToDeg = 180.0 / M_PI;

std::string realText(double v);
// Degrees for an angle in radians: the shortest text that reads back to the same radians.
std::string degreesText(double radians);
std::string hexHandle(unsigned long long h);
std::wstring fold(const std::wstring& s);
// The arbitrary axis algorithm: the X axis of the object coordinate system of a normal.
AcGeVector3d ocsXAxis(const AcGeVector3d& n);
using zhost::detail::handleKey;
bool isZAxis(const AcGeVector3d& n);

class Writer
{
public:
    explicit Writer(AcDbDatabase* db) : m_db(db), m_d(ZDb::impl(db)), m_kept(ZDb::impl(db).kept) {}

    // Writes the drawing; text() is the file's text, take() gives it away.
    void run();
    std::string_view text() const { return std::string_view(m_out).substr(m_start); }
    std::string take()
    {
        m_out.erase(0, m_start);
        m_start = 0;
        return std::move(m_out);
    }

private:
    // ---- output ----
    void tag(int code, std::string_view value)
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

    // New objects take handles above every handle a file gave (see run()).
    unsigned long long newHandle() { return m_next++; }
    // An object read from a file keeps the file's handle, so links to it stay as they were.
    unsigned long long handleOf(AcDbObjectId id)
    {
        auto it = m_handles.find(id);
        if (it != m_handles.end())
            return it->second;
        const auto kept = m_kept.handles.find(id);
        const unsigned long long h = keptHandle(kept != m_kept.handles.end() ? kept->second : 0);
        m_handles[id] = h;
        return h;
    }
    // A handle read from the file (0 for none) when no record took it yet, else a new one.
    unsigned long long keptHandle(unsigned long long h)
    {
        return h != 0 && h < m_firstNew && m_used.insert(h).second ? h : newHandle();
    }
    // The handle of a record kept as read: its own, unless another record took it.
    unsigned long long partHandle(const zhost::ForeignPart& part)
    {
        return partHandle(part.handle);
    }
    unsigned long long partHandle(const std::string& fileHandle);
    // The handle in this file of what a link names, 0 for none (its object erased or never
    // held).
    unsigned long long linkTarget(const zhost::ForeignGroupView& g);

    // ---- groups kept as read with an object the database models ----
    // Starts an object whose kept groups (when any) go out with it.
    void beginKept(const std::vector<zhost::KeptGroup>* groups);
    void beginKept(AcDbObjectId id)
    {
        const auto it = m_kept.groups.find(id);
        beginKept(it == m_kept.groups.end() ? nullptr : &it->second);
    }
    // The links to reactors and dictionaries, after the object's handle.
    void keptHead();
    // A subclass marker; the kept groups of the subclass before it go out first.
    void marker(const char* name);
    // The kept groups not yet written; ends the object.
    void endKept();
    // The first kept value of code not yet written (taken), or null; asRead: one of a value
    // the database holds, as read (a text's insertion point).
    const std::string* keptValue(int code, bool asRead = false);
    void keptOr(int code, const std::string& value)
    {
        const std::string* kept = keptValue(code);
        tag(code, kept ? *kept : value);
    }
    // Flags whose bits in mask the database holds; the others as read.
    void flags(int code, long bits, long mask)
    {
        const std::string* kept = keptValue(code);
        const long read = kept ? std::atol(kept->c_str()) : 0;
        integer(code, (read & ~mask) | (bits & mask));
    }
    void writeKept(const zhost::KeptGroup& g);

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
    // The header section, written at the start of the room left for it before the body.
    void header(unsigned long long handseed);
    void tables();
    // True when the table's head was read with a subclass of its own (written as read).
    bool keptTableSubclass(const char* name) const;
    // The head of a table, under the handle and with the links it was read with; its handle.
    unsigned long long tableHead(const char* name, int count);
    void recordHead(const char* type, unsigned long long h, unsigned long long owner,
                    const char* subclass, int handleCode = 5);
    // The database's records of a symbol table, then the table's end: each record's head and
    // name, what `body` writes of it, and its extended data.
    template <class Record, class Body>
    void tableRecords(const char* type, unsigned long long table, const char* subclass,
                      const std::vector<Record*>& records, Body body)
    {
        for (Record* r : records) {
            beginKept(r->objectId());
            recordHead(type, handleOf(r->objectId()), table, subclass);
            str(2, ZDb::name(r));
            body(r);
            endKept();
            xdata(r);
        }
        tag(0, "ENDTAB");
    }
    void blocks();
    void entities();
    void objects();
    // Records kept as read (classes, objects), each under its own handle, without the objects
    // that belong to an object erased since and the links to what is gone.
    void keptRecords(const std::vector<zhost::ForeignPart>& parts);
    // The objects kept as read that still have their owners, their handles given out.
    void liveKeptObjects();

    // ---- entities ----
    void entity(const AcDbEntity* e, unsigned long long owner, bool paper);
    void entityHead(const char* type, const AcDbEntity* e, unsigned long long h,
                    unsigned long long owner, bool paper);
    void textBody(const AcDbText* t);
    // A string of a text as the file spelled it (a caret standing alone) while it reads as now()
    // gives it (UTF-8), else null; the spelling kept is taken either way.
    const std::string* spelledAsRead(int code, const std::function<std::string()>& now);
    // A string of a text: as the file spelled it while it reads the same, else as the writer
    // spells it.
    void textString(int code, const std::wstring& value);
    // A string value written from UTF-8 as it stands (a long text as the file gave it).
    void encodedTag(int code, std::string_view utf8)
    {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%3d", code);
        m_out += buf;
        m_out += "\r\n";
        zhost::dxfAppendEncoded(m_out, utf8);
        m_out += "\r\n";
    }
    // A multiline text's contents in pieces of at most 250 characters, never splitting a caret
    // pair: the pieces as 3 groups, the last as 1.
    void contentsPieces(std::string_view utf8);
    void foreignGroups(const std::vector<zhost::ForeignGroup>& groups);
    void foreignGroups(const zhost::ForeignGroups& groups);
    void foreignGroup(const zhost::ForeignGroupView& g);
    void seqEnd(const AcDbEntity* e, unsigned long long owner, bool paper);
    void xdata(const AcDbObject* obj);
    void colour(const AcCmColor& c, bool layer, bool off);

    AcDbDatabase* m_db;
    const ZDb::DbImpl& m_d;
    const zhost::KeptDrawing& m_kept;
    std::string m_version; // of the file written
    std::string m_out;
    size_t m_start = 0; // where the text starts in m_out (the header's room is before it)
    unsigned long long m_next = 1;
    unsigned long long m_firstNew = 1;
    std::unordered_set<unsigned long long> m_used; // kept handles given out
    std::vector<bool> m_objectGone; // of the objects kept as read, those whose owner is erased
    std::vector<unsigned long long> m_objectHandles; // and the handle each is written with
    const std::vector<zhost::KeptGroup>* m_extras = nullptr;
    std::vector<bool> m_extraWritten;
    std::string m_subclass;
    std::unordered_map<AcDbObjectId, unsigned long long> m_handles;
    std::set<AcDbObjectId> m_writtenBlocks;
    // Handles in this file of the records kept as read (table records and heads, objects), by
    // their handles in theirs.
    std::unordered_map<std::string, unsigned long long> m_keptRecordHandles;
    // The handles of the table heads kept as read, by table name.
    std::unordered_map<std::string, unsigned long long> m_tableHeadHandles;
    std::vector<std::wstring> m_linetypes; // beyond ByBlock, ByLayer, Continuous
    unsigned long long m_blockRecordTable = 0;
    unsigned long long m_standardStyle = 0;
    AcDbExtents m_extents; // of model space
};

} // namespace zhost::dxfwrite
