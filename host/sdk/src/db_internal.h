// Internals of the database half: the process-wide handle map, the ledger and access to the
// private parts of the database classes.
#pragma once

#include <cstring>
#include <cwchar>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "zhost_db.h"
#include "zhost_foreign.h"

struct AcDbDatabase::Impl
{
    std::vector<AcDbObject*> objects; // creation order; null where a fault deleted one
    AcDbObjectId blockTable, layerTable, styleTable, regAppTable;
    AcDbObjectId modelSpace, paperSpace, layerZero, standardStyle;
    AcDbObjectId clayer, textstyle, currentSpace;
    bool destroying = false;
    std::vector<zhost::ForeignPart> foreignTableRecords; // linetypes, dimension styles of a file
    zhost::KeptDrawing kept;                             // what a file gave beyond the model
    // Advances on every change to the database.
    unsigned long long changes = 0;
    // The objects changed lately, each with the change count of its latest change (ascending):
    // complete for every change after journalFrom. Readers that follow the drawing (the host's
    // view) ask for what changed since they last looked instead of reading everything again.
    std::deque<std::pair<unsigned long long, AcDbObjectId>> journal;
    unsigned long long journalFrom = 0;
    // Since the drawing was last marked unchanged (opened or saved), at change count cleanAt:
    // the objects changed that still count (not erased again after joining since then) and
    // whether a setting of the database changed.
    unsigned long long cleanAt = 0;
    long long lastingChanges = 0;
    bool settingsChanged = false;
};

struct AcDbSymbolTable::Index
{
    std::shared_ptr<std::vector<AcDbObjectId>> ids = std::make_shared<std::vector<AcDbObjectId>>();
    // Folded names of the records that are not erased.
    std::unordered_map<std::wstring, AcDbObjectId> byName;
};

struct ZDb
{
    using DbImpl = AcDbDatabase::Impl;
    // ---- handles ----
    static std::unordered_map<Adesk::IntDbId, AcDbObject*>& registry();
    static AcDbObject* lookup(AcDbObjectId id);
    static AcDbObject* lookup(Adesk::IntDbId handle);
    template <class T>
    static T* lookupAs(AcDbObjectId id)
    {
        return T::cast(lookup(id));
    }

    // ---- ledger ----
    static void fault(const std::string& text);
    static void noteOpenState(AcDbObject* obj); // keeps the open set in step with obj
    static std::string describe(const AcDbObject* obj);
    // Opens obj in mode by the protocol (acdb.h); the caller has checked id, erasure and class.
    static Acad::ErrorStatus open(AcDbObject* obj, AcDb::OpenMode mode);
    static void forceClosed(AcDbObject* obj);
    static int& liveNonResident();

    // ---- residency ----
    // Gives obj a handle in db, owned by owner; it is then open for write when openForWrite.
    static void makeResident(AcDbDatabase* db, AcDbObject* obj, AcDbObjectId owner,
                             bool openForWrite);
    static DbImpl& impl(AcDbDatabase* db) { return *db->m_impl; }
    static const DbImpl& impl(const AcDbDatabase* db) { return *db->m_impl; }

    // ---- names ----
    static std::wstring fold(const std::wstring& name);
    static bool validSymbolName(const ACHAR* name);
    static AcDbSymbolTable::Index& index(const AcDbSymbolTable* table) { return *table->m_index; }
    static AcDbSymbolTable* tableOf(const AcDbSymbolTableRecord* rec);
    // The record of that name (not erased) in a table of db, or null.
    static AcDbObjectId findRecord(AcDbObjectId tableId, const std::wstring& name);
    static const std::wstring& name(const AcDbSymbolTableRecord* rec) { return rec->m_name; }
    // Adds a record to a table without opening it (the database's own records, acdbRegApp).
    static void addRecord(AcDbSymbolTable* table, AcDbSymbolTableRecord* rec,
                          const std::wstring& name);
    // Keeps the table's name index in step when a record is erased or unerased.
    static Acad::ErrorStatus eraseRecord(AcDbSymbolTableRecord* rec, bool erasing);
    // True when a reference to block `from` would reach block `target` (itself or nested).
    static bool refersTo(AcDbObjectId from, AcDbObjectId target);
    // While set (a file reader that checked the whole reference graph once), appending a
    // reference skips the per-reference cycle walk.
    static bool& referencesChecked();
    // Advances on every change to an object of a database; cached measures compare it.
    static unsigned long long& changeStamp();
    // Extents of a block definition's drawn entities in its own coordinates, computed once
    // per definition between changes; false when it draws nothing.
    static bool definitionExtents(AcDbObjectId blockId, AcDbExtents& extents);
    // The same under m (false when it draws nothing), and the definition's outline under m
    // appended to segments: made once per definition between changes and shared by every
    // reference and dimension that shows it; past the outline budgets, boxes.
    static bool definitionExtentsUnder(AcDbObjectId blockId, const AcGeMatrix3d& m,
                                       AcDbExtents& extents);
    static void definitionOutline(AcDbObjectId blockId, const AcGeMatrix3d& m,
                                  zhost::Segments& segments);
    // While set, definitionOutline leaves a definition's outline shared here, with its
    // placement, instead of copying it (zhost::entityOutline with shown outlines).
    static std::vector<zhost::ShownOutline>*& shownOutlines();

    // ---- entities ----
    // A true colour read from a file keeps the index the file gave beside it (0..256; 256 when
    // it gave none), so that programs that read no true colours see what they saw.
    static void setIndexBesideRgb(AcCmColor& colour, Adesk::UInt16 index)
    {
        if (colour.isByColor() && index <= 256)
            colour.m_index = index;
    }
    static AcDbDatabase* effectiveDatabase(const AcDbObject* obj);
    static AcDbLayerTableRecord* layerRecord(const AcDbEntity* ent);
    static bool onLockedLayer(const AcDbObject* obj);
    static const std::wstring& layerName(const AcDbEntity* ent) { return ent->m_layer; }
    static void setLayerName(AcDbEntity* ent, const std::wstring& name) { ent->m_layer = name; }
    static Acad::ErrorStatus extentsUnder(const AcDbEntity* ent, const AcGeMatrix3d& m,
                                          AcDbExtents& ext)
    {
        return ent->zExtentsUnder(m, ext);
    }
    static void outline(const AcDbEntity* ent, const AcGeMatrix3d& m, zhost::Segments& out)
    {
        ent->zOutline(m, out);
    }
    // True when the entity counts in its block's extents and outline.
    static bool drawnInBlock(const AcDbEntity* ent);
    static bool visibleAttribute(const AcDbAttribute* att);
    static const std::vector<AcDbAttribute*>& attributes(const AcDbBlockReference* ref)
    {
        return ref->m_attributes;
    }
    static const std::vector<AcDbObjectId>& entities(const AcDbBlockTableRecord* rec)
    {
        return *rec->m_entities;
    }

    static bool ownedByObject(const AcDbObject* obj) { return obj->m_ownedByObject; }
    static void setOwnedByObject(AcDbObject* obj, bool owned) { obj->m_ownedByObject = owned; }
    // Sets the erased flag and keeps the database's lasting changes in step.
    static void setErased(AcDbObject* obj, bool erased);
    // obj (resident) changed since its drawing was last unchanged, and it is not an object
    // that joined since then and was erased again: the change still shows in the drawing.
    static bool lastingChange(const AcDbObject* obj);
    // A change to obj (resident): the change count advances and obj counts as changed.
    static void noteChange(AcDbObject* obj);
    // The write check alone, for adding a member to obj (an entity to a block table record, a
    // record to a table, an attribute to a reference): the member joining is the change, so a
    // member added and erased again leaves obj as it was.
    static bool writable(AcDbObject* obj, const char* operation);
    // Text math without the write check (a reference moves its attributes).
    static Acad::ErrorStatus transformText(AcDbText* text, const AcGeMatrix3d& m);
    static void copyTextFrom(AcDbText* to, const AcDbText* from, const AcGeMatrix3d& m);
    // As setTextString and setContents on an object in no database yet, the string taken
    // without a copy (a file reader's long strings) from UTF-8: a long one is kept so until it is
    // asked for, the rest made wide.
    static void takeTextUtf8(AcDbText* text, std::string&& s)
    {
        takeUtf8(std::move(s), text->m_text, text->m_utf8Text);
    }
    static void takeContentsUtf8(AcDbMText* text, std::string&& s)
    {
        takeUtf8(std::move(s), text->m_contents, text->m_utf8Contents);
    }
    // The long string a file gave, still as UTF-8 (null once it was asked for, or when short):
    // what a save writes without making it wide.
    static std::shared_ptr<const std::string> heldUtf8(const AcDbText* text)
    {
        return text->m_utf8Text;
    }
    static std::shared_ptr<const std::string> heldUtf8(const AcDbMText* text)
    {
        return text->m_utf8Contents;
    }
    static constexpr size_t kUtf8TextFrom = 4096;
    static void takeUtf8(std::string&& s, std::wstring& wide,
                         std::shared_ptr<const std::string>& utf8)
    {
        s.resize(std::strlen(s.c_str()));
        utf8.reset();
        if (s.size() < kUtf8TextFrom) {
            wide = zhost::utf8ToWide(s);
            return;
        }
        wide.clear();
        utf8 = std::make_shared<const std::string>(std::move(s));
    }
    // An entity (a text) in no database carried through any transform that keeps the XY plane
    // level: by transformBy for a similarity, else as far as the kind of entity allows;
    // eCannotScaleNonUniformly where it would have to become another kind (db_affine.cpp).
    static Acad::ErrorStatus transformAffine(AcDbEntity* ent, const AcGeMatrix3d& m);
    static Acad::ErrorStatus transformTextAffine(AcDbText* text, const AcGeMatrix3d& m);
    static void applyDatabaseDefaults(AcDbEntity* ent, AcDbDatabase* db);

    // ---- geometry helpers ----
    // Linear part is rotation/reflection times one scale.
    static bool similarity(const AcGeMatrix3d& m);
    // Points of a polyline's path (arcs as chords of at most 1/32 turn) under m.
    static std::vector<AcGePoint3d> polylinePath(const AcDbPolyline* pl, const AcGeMatrix3d& m);
};

namespace zhost {
// Segment of a polyline: arc geometry of a bulge.
struct ArcInfo
{
    AcGePoint2d center;
    double radius;
    double startAngle;
    double sweep; // signed, counter-clockwise positive
};
ArcInfo bulgeArc(const AcGePoint2d& p0, const AcGePoint2d& p1, double bulge);
// Adds the box of an arc (center, radius, start angle, signed sweep, in a plane z) to ext.
void addArcExtents(const AcGePoint3d& center, double radius, double startAngle, double sweep,
                   AcDbExtents& ext);
// Points along an arc, start and end included, chords of at most 1/32 turn.
std::vector<AcGePoint2d> arcPoints(const ArcInfo& arc);
// Angle (radians) of the image of direction angle `angle` under the linear part of m.
double mappedAngle(const AcGeMatrix3d& m, double angle);
// Rotation about Z.
AcGeMatrix3d rotationZ(double angle);
} // namespace zhost
