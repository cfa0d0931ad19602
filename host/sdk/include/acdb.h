// Database of the host stand-in: status codes, runtime classes, object ids, the open protocol,
// the database with its symbol tables and records, and registered applications.
//
// Open protocol (the ledger, see zhost_db.h): an object of a database is open for read any
// number of times, or for write once. Opening for read an object open for write gives
// eWasOpenForWrite; opening for write an object open for read gives eWasOpenForRead (and
// eWasOpenForWrite when it is open for write). upgradeOpen() turns the only read into a write
// and is eOk on an object already open for write. Each successful open is ended by one
// close(); closing an object that is not open is refused and counted as a fault. Opening
// the null id gives eNullObjectId, an id whose object is gone (its database was deleted)
// ePermanentlyErased, an erased object eWasErased (unless openErased), an object of another
// class eNotThatKindOfClass, and an entity on a locked layer for write eOnLockedLayer.
// Changing an object of a database that is not open for write is refused (setters that return
// a status give eNotOpenForWrite) and counted as a fault.
//
// An object that is in no database belongs to whoever made it: `delete` it, or close() it
// (close() deletes such an object). Objects of a database belong to it; deleting one of them
// is a fault the ledger reports. The stand-in is single-threaded.
//
// Names: every getter that hands out text returns an AcString (a copy) or, where named
// ...Const() or given a const ACHAR*& out argument, a pointer into the object that stays valid
// while the object is open and unchanged. getName(ACHAR*&) returns a copy made with
// new ACHAR[]; free it with acutDelString (or delete[]).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acstring.h"
#include "adesk.h"
#include "adsrb.h"
#include "gegeom.h"

namespace Acad {

// eOk is 0 and eNoDatabase ("no working database") is 124; every other value is distinct.
enum ErrorStatus : int {
    eOk = 0,
    eNotImplementedYet = 1,
    eNotApplicable = 3,
    eInvalidInput = 5,
    eAmbiguousInput = 6,
    eOutOfMemory = 8,
    eBufferTooSmall = 9,
    eInvalidOpenState = 10,
    eUnknownHandle = 14,
    eNullHandle = 15,
    eNullObjectPointer = 20,
    eNullObjectId = 21,
    eNullEntityPointer = 22,
    eNotThatKindOfClass = 25,
    eWrongObjectType = 26,
    eIllegalEntityType = 27,
    eIllegalReplacement = 28,
    eInvalidIndex = 29,
    eInvalidExtents = 30,
    eInvalidAdsName = 31,
    eDegenerateGeometry = 32,
    eCannotScaleNonUniformly = 33,
    eKeyNotFound = 40,
    eDuplicateKey = 41,
    eDuplicateRecordName = 42,
    eRegappIdNotFound = 44,
    eXdataSizeExceeded = 45,
    eBadDxfSequence = 46,
    eWasErased = 50,
    ePermanentlyErased = 51,
    eWasOpenForRead = 52,
    eWasOpenForWrite = 53,
    eWasOpenForNotify = 54,
    eNotOpenForRead = 56,
    eNotOpenForWrite = 57,
    eHadMultipleReaders = 58,
    eCannotBeErasedByCaller = 59,
    eNotInDatabase = 70,
    eAlreadyInDb = 71,
    eWrongDatabase = 72,
    eSelfReference = 73,
    eOnLockedLayer = 74,
    eNoDatabase = 124
};

} // namespace Acad

namespace AcDb {

enum OpenMode {
    kForRead = 0,
    kForWrite = 1,
    kForNotify = 2 // treated as a read
};

enum Visibility { kVisible = 0, kInvisible = 1 };

enum TextHorzMode {
    kTextLeft = 0,
    kTextCenter = 1,
    kTextRight = 2,
    kTextAlign = 3,
    kTextMid = 4,
    kTextFit = 5
};

enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };

enum LineWeight {
    kLnWt000 = 0,
    kLnWt005 = 5,
    kLnWt009 = 9,
    kLnWt013 = 13,
    kLnWt015 = 15,
    kLnWt018 = 18,
    kLnWt020 = 20,
    kLnWt025 = 25,
    kLnWt030 = 30,
    kLnWt035 = 35,
    kLnWt040 = 40,
    kLnWt050 = 50,
    kLnWt053 = 53,
    kLnWt060 = 60,
    kLnWt070 = 70,
    kLnWt080 = 80,
    kLnWt090 = 90,
    kLnWt100 = 100,
    kLnWt106 = 106,
    kLnWt120 = 120,
    kLnWt140 = 140,
    kLnWt158 = 158,
    kLnWt200 = 200,
    kLnWt211 = 211,
    kLnWtByLayer = -1,
    kLnWtByBlock = -2,
    kLnWtByLwDefault = -3
};

enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };

// DXF group codes used with result buffers and extended data.
enum DxfCode {
    kDxfInvalid = -9999,
    kDxfStart = 0,
    kDxfText = 1,
    kDxfXRefPath = 1,
    kDxfShapeName = 2,
    kDxfBlockName = 2,
    kDxfAttributeTag = 2,
    kDxfSymbolTableName = 2,
    kDxfMstyleName = 2,
    kDxfSymTableRecName = 2,
    kDxfAttributePrompt = 3,
    kDxfDimStyleName = 3,
    kDxfLinetypeProse = 3,
    kDxfTextFontFile = 3,
    kDxfDescription = 3,
    kDxfDimPostStr = 3,
    kDxfTextBigFontFile = 4,
    kDxfDimAPostStr = 4,
    kDxfCLShapeName = 4,
    kDxfSymTableRecComments = 4,
    kDxfHandle = 5,
    kDxfDimBlk = 5,
    kDxfLinetypeName = 6,
    kDxfTextStyleName = 7,
    kDxfLayerName = 8,
    kDxfCLShapeText = 9,
    kDxfXCoord = 10,
    kDxfYCoord = 20,
    kDxfZCoord = 30,
    kDxfElevation = 38,
    kDxfThickness = 39,
    kDxfReal = 40,
    kDxfTxtSize = 40,
    kDxfAngle = 50,
    kDxfVisibility = 60,
    kDxfColor = 62,
    kDxfInt16 = 70,
    kDxfInt32 = 90,
    kDxfSubclass = 100,
    kDxfControlString = 102,
    kDxfLineWeight = 370,
    kDxfComment = 999,
    kDxfXdAsciiString = 1000,
    kDxfRegAppName = 1001,
    kDxfXdControlString = 1002,
    kDxfXdLayerName = 1003,
    kDxfXdBinaryChunk = 1004,
    kDxfXdHandle = 1005,
    kDxfXdXCoord = 1010,
    kDxfXdYCoord = 1020,
    kDxfXdZCoord = 1030,
    kDxfXdWorldXCoord = 1011,
    kDxfXdWorldYCoord = 1021,
    kDxfXdWorldZCoord = 1031,
    kDxfXdWorldXDisp = 1012,
    kDxfXdWorldYDisp = 1022,
    kDxfXdWorldZDisp = 1032,
    kDxfXdWorldXDir = 1013,
    kDxfXdWorldYDir = 1023,
    kDxfXdWorldZDir = 1033,
    kDxfXdReal = 1040,
    kDxfXdDist = 1041,
    kDxfXdScale = 1042,
    kDxfXdInteger16 = 1070,
    kDxfXdInteger32 = 1071,
    kDxfXdMax = 1071
};

} // namespace AcDb

#define ACDB_MODEL_SPACE L"*Model_Space"
#define ACDB_PAPER_SPACE L"*Paper_Space"

// ---------------------------------------------------------------------------------------------
// Runtime classes

class AcRxObject;

// A runtime class: its name, its parent, its DXF name ("INSERT", "LWPOLYLINE", ...).
class AcRxClass
{
public:
    AcRxClass(const ACHAR* name, AcRxClass* parent, const ACHAR* dxfName = L"");
    AcRxClass(const AcRxClass&) = delete;
    AcRxClass& operator=(const AcRxClass&) = delete;
    const ACHAR* name() const { return m_name.c_str(); }
    const ACHAR* dxfName() const { return m_dxfName.c_str(); }
    AcRxClass* myParent() const { return m_parent; }
    // True for this class and every class derived from it.
    bool isDerivedFrom(const AcRxClass* other) const;

private:
    std::wstring m_name;
    std::wstring m_dxfName;
    AcRxClass* m_parent;
};

// Declares desc(), cast() and isA() of a runtime class (the definitions come from
// ZHOST_RX_DEFINE_MEMBERS in the source). cast() gives null for null or for an object that is
// not of the class or a class derived from it.
#define ZHOST_RX_DECLARE_MEMBERS(CLASS)                                                            \
public:                                                                                            \
    static AcRxClass* desc();                                                                      \
    static CLASS* cast(const AcRxObject* obj)                                                      \
    {                                                                                              \
        return (obj && obj->isKindOf(CLASS::desc()))                                               \
                   ? static_cast<CLASS*>(const_cast<AcRxObject*>(obj))                             \
                   : nullptr;                                                                      \
    }                                                                                              \
    AcRxClass* isA() const override;

#define ZHOST_RX_DEFINE_MEMBERS(CLASS, PARENT, DXFNAME)                                            \
    AcRxClass* CLASS::desc()                                                                       \
    {                                                                                              \
        static AcRxClass cls(L## #CLASS, PARENT::desc(), DXFNAME);                                 \
        return &cls;                                                                               \
    }                                                                                              \
    AcRxClass* CLASS::isA() const                                                                  \
    {                                                                                              \
        return CLASS::desc();                                                                      \
    }

class AcRxObject
{
public:
    AcRxObject() = default;
    virtual ~AcRxObject();
    static AcRxClass* desc();
    static AcRxObject* cast(const AcRxObject* obj) { return const_cast<AcRxObject*>(obj); }
    virtual AcRxClass* isA() const;
    bool isKindOf(const AcRxClass* cls) const;
    // A new, independent copy (not in any database), or null when the class cannot be copied.
    virtual AcRxObject* clone() const;

protected:
    AcRxObject(const AcRxObject&) = default;
    AcRxObject& operator=(const AcRxObject&) = default;
};

// ---------------------------------------------------------------------------------------------
// Object ids

class AcDbDatabase;
class AcDbObject;
class AcDbEntity;

// Names one object of one database. It holds the object's handle: a 64-bit number unique in
// the process (never reused), so asOldId() -> text -> setFromOldId() finds the same object
// again for as long as its database lives. Lookup is O(1).
class AcDbObjectId
{
public:
    AcDbObjectId() = default;
    static const AcDbObjectId kNull;

    bool isNull() const { return m_handle == 0; }
    // True when the id names an object of a live database (erased or not).
    bool isValid() const;
    bool isErased() const;
    bool isResident() const { return isValid(); }
    AcDbDatabase* database() const;
    AcRxClass* objectClass() const;

    Adesk::IntDbId asOldId() const { return m_handle; }
    AcDbObjectId& setFromOldId(Adesk::IntDbId oldId)
    {
        m_handle = oldId;
        return *this;
    }

    bool operator==(const AcDbObjectId& o) const { return m_handle == o.m_handle; }
    bool operator!=(const AcDbObjectId& o) const { return m_handle != o.m_handle; }
    bool operator<(const AcDbObjectId& o) const { return m_handle < o.m_handle; }
    bool operator>(const AcDbObjectId& o) const { return m_handle > o.m_handle; }
    bool operator<=(const AcDbObjectId& o) const { return m_handle <= o.m_handle; }
    bool operator>=(const AcDbObjectId& o) const { return m_handle >= o.m_handle; }

private:
    Adesk::IntDbId m_handle = 0;
};

typedef AcArray<AcDbObjectId> AcDbObjectIdArray;

namespace std {
template <>
struct hash<AcDbObjectId>
{
    size_t operator()(const AcDbObjectId& id) const noexcept
    {
        return std::hash<Adesk::IntDbId>()(id.asOldId());
    }
};
} // namespace std

// For QHash / QSet keys.
inline size_t qHash(const AcDbObjectId& id, size_t seed = 0) noexcept
{
    return std::hash<Adesk::IntDbId>()(id.asOldId()) ^ seed;
}

// ---------------------------------------------------------------------------------------------
// Colours

class AcCmEntityColor
{
public:
    enum ColorMethod {
        kByLayer = 0xC0,
        kByBlock = 0xC1,
        kByColor = 0xC2, // true colour (red, green, blue)
        kByACI = 0xC3,   // colour index 1..255
        kNone = 0xC8
    };
};

// A colour: by layer (the default, index 256), by block (index 0), an index 1..255, or a true
// colour. Indices 1..7 are red, yellow, green, cyan, blue, magenta, white; colorIndex() of a
// true colour set by setRGB is the index of the nearest colour (zhost::nearestColourIndex); one
// read from a drawing file keeps the index the file gave beside it.
class AcCmColor
{
public:
    AcCmColor() = default;
    AcCmEntityColor::ColorMethod colorMethod() const { return m_method; }
    Acad::ErrorStatus setColorMethod(AcCmEntityColor::ColorMethod method);
    bool isByLayer() const { return m_method == AcCmEntityColor::kByLayer; }
    bool isByBlock() const { return m_method == AcCmEntityColor::kByBlock; }
    bool isByColor() const { return m_method == AcCmEntityColor::kByColor; }
    bool isByACI() const { return m_method == AcCmEntityColor::kByACI; }
    Acad::ErrorStatus setByLayer();
    Acad::ErrorStatus setByBlock();
    Acad::ErrorStatus setRGB(Adesk::UInt8 red, Adesk::UInt8 green, Adesk::UInt8 blue);
    Adesk::UInt8 red() const;
    Adesk::UInt8 green() const;
    Adesk::UInt8 blue() const;
    Adesk::UInt16 colorIndex() const;
    // 0 = by block, 256 = by layer, 1..255 = that index; anything else eInvalidInput.
    Acad::ErrorStatus setColorIndex(Adesk::UInt16 index);
    bool operator==(const AcCmColor& o) const;
    bool operator!=(const AcCmColor& o) const { return !(*this == o); }

private:
    friend struct ZDb;
    AcCmEntityColor::ColorMethod m_method = AcCmEntityColor::kByLayer;
    Adesk::UInt16 m_index = 256;
    Adesk::UInt8 m_red = 0;
    Adesk::UInt8 m_green = 0;
    Adesk::UInt8 m_blue = 0;
};

// ---------------------------------------------------------------------------------------------
// Objects

struct ZDb; // the stand-in's internals (host/src)

// Base of every database object.
class AcDbObject : public AcRxObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbObject)
public:
    AcDbObject();
    ~AcDbObject() override;
    AcDbObject& operator=(const AcDbObject&) = delete;

    // Null for an object in no database.
    AcDbObjectId objectId() const;
    AcDbObjectId ownerId() const { return m_owner; }
    AcDbDatabase* database() const { return m_database; }

    // Ends one open. On an object in no database it deletes the object.
    Acad::ErrorStatus close();
    Acad::ErrorStatus upgradeOpen();
    Acad::ErrorStatus downgradeOpen();

    // Open state. An object in no database counts as open for write for its maker.
    bool isReadEnabled() const;
    bool isWriteEnabled() const;
    bool isErased() const { return m_erased; }
    // True when the object is in a database.
    bool isPersistent() const { return m_database != nullptr; }
    bool isNewObject() const { return m_database == nullptr; }

    // Erases (or with false, unerases) an object of a database that is open for write. A block
    // reference takes its attributes with it. An object in no database: eNotInDatabase.
    // The default records ("*Model_Space", "*Paper_Space", layer "0", "Standard") and the
    // tables: eCannotBeErasedByCaller.
    Acad::ErrorStatus erase(Adesk::Boolean erasing = true);

    // Extended data, kept per registered application as the chain given.
    // xData(app): a copy of that application's chain (its 1001 node first), or null; with a
    // null name, every application's chain in the order they were first set. The caller
    // frees the result with acutRelRb.
    resbuf* xData(const ACHAR* regappName = nullptr) const;
    // Each 1001 node starts one application's data, which replaces that application's data on
    // the object; a 1001 node with nothing after it removes the application; other
    // applications are kept. Every group code and value is kept as given. Refused, with
    // nothing changed: a chain not starting with 1001 (eBadDxfSequence), an application not
    // registered in the object's database (or, for an object in no database, the working
    // database) with acdbRegApp (eRegappIdNotFound), more than 16383 bytes of extended data
    // on the object in total (eXdataSizeExceeded; a node counts 2 bytes for its code plus its
    // value: a string its UTF-8 length + 1, an application name 2, a real 8, a point 24, a
    // 16-bit value 2, a 32-bit value 4), an object of a database that is not open for write
    // (eNotOpenForWrite).
    Acad::ErrorStatus setXData(const resbuf* xdata);

    Acad::ErrorStatus recordGraphicsModified(Adesk::Boolean modified = true);

    // Records a fault when the object is in a database and not open for read (write).
    void assertReadEnabled() const;
    void assertWriteEnabled();

protected:
    AcDbObject(const AcDbObject& other); // copies extended data, not the database identity
    // Stand-in: false (and a fault recorded) when the object is in a database and not open for
    // write; every setter calls it first.
    bool zWritable(const char* operation);
    // Called by erase() for what goes with the object (a reference's attributes).
    virtual void zOnErase(bool erasing);
    // Called when the object joins a database (a reference's attributes join it too).
    virtual void zOnAddedToDatabase();
    // A short text naming the object in the ledger's list.
    virtual std::wstring zDescribe() const;

private:
    friend struct ZDb;
    struct XDataEntry
    {
        std::wstring app; // the application name as registered
        resbuf* chain;    // owned; starts with the 1001 node
    };

    AcDbDatabase* m_database = nullptr;
    Adesk::IntDbId m_handle = 0;
    AcDbObjectId m_owner;
    bool m_erased = false;
    bool m_writer = false;
    // Belongs to another object that is in no database (an attribute of such a reference):
    // close() then leaves it to its owner.
    bool m_ownedByObject = false;
    int m_readers = 0;
    std::vector<XDataEntry> m_xdata;
    // The database's change count when the object joined it and when it last changed: what
    // tells a drawing that changed from one that only held temporary objects.
    unsigned long long m_joinedAt = 0;
    unsigned long long m_changedAt = 0;
};

// ---------------------------------------------------------------------------------------------
// Symbol tables and records

class AcDbSymbolTableIterator;

// Base of table records. Names follow the host's rules: compared ignoring case; refused with
// eInvalidInput when empty, longer than 255 code points, or holding one of
// < > / \ " : ; ? * | , = ` or a control character (U+0000..U+001F, U+007F..U+009F).
class AcDbSymbolTableRecord : public AcDbObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbSymbolTableRecord)
public:
    AcDbSymbolTableRecord();
    ~AcDbSymbolTableRecord() override;

    // A copy made with new ACHAR[]; free with acutDelString.
    Acad::ErrorStatus getName(ACHAR*& name) const;
    // A pointer into the record.
    Acad::ErrorStatus getName(const ACHAR*& name) const;
    Acad::ErrorStatus getName(AcString& name) const;
    // eInvalidInput for a name the host refuses; for a record in a table also
    // eDuplicateRecordName when another record has the name.
    Acad::ErrorStatus setName(const ACHAR* name);
    bool isDependent() const { return false; }
    bool isResolved() const { return true; }

protected:
    AcDbSymbolTableRecord(const AcDbSymbolTableRecord& other);
    std::wstring zDescribe() const override;

private:
    friend struct ZDb;
    std::wstring m_name;
};

// Base of the symbol tables. Records come in the order they were added.
class AcDbSymbolTable : public AcDbObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbSymbolTable)
public:
    ~AcDbSymbolTable() override;

    // Case-insensitive; erased records are not found.
    bool has(const ACHAR* name) const;
    bool has(AcDbObjectId id) const;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbObjectId& id, bool getErased = false) const;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    // The table must be open for write; the record must be new (in no database), of the
    // table's record class and carry a valid name that no record of the table has. On eOk the
    // record is in the database and open for write (the caller closes it); otherwise it stays
    // with the caller.
    Acad::ErrorStatus add(AcDbSymbolTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbSymbolTableRecord* rec);
    // The caller deletes the iterator. It stays usable after the table is closed.
    Acad::ErrorStatus newIterator(AcDbSymbolTableIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;

protected:
    AcDbSymbolTable();
    virtual AcRxClass* zRecordClass() const = 0;

private:
    friend struct ZDb;
    struct Index;
    std::shared_ptr<Index> m_index;
};

// Walks the records of a table in the order they were added.
class AcDbSymbolTableIterator
{
public:
    virtual ~AcDbSymbolTableIterator();
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getRecordId(AcDbObjectId& id) const;
    Acad::ErrorStatus getRecord(AcDbSymbolTableRecord*& rec, AcDb::OpenMode mode,
                                bool openErased = false) const;
    Acad::ErrorStatus seek(AcDbObjectId id);

protected:
    friend struct ZDb;
    friend class AcDbSymbolTable;
    friend class AcDbBlockTable;
    friend class AcDbLayerTable;
    AcDbSymbolTableIterator();
    std::shared_ptr<std::vector<AcDbObjectId>> m_ids;
    long m_pos = 0;
};

class AcDbBlockTableRecordIterator;

// A block definition, model space or paper space. Entities come in the order appended.
class AcDbBlockTableRecord : public AcDbSymbolTableRecord
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbBlockTableRecord)
public:
    AcDbBlockTableRecord();
    ~AcDbBlockTableRecord() override;

    // The record must be in a database and open for write; the entity must be new. A block
    // reference to this record (directly or through its definitions) is refused with
    // eSelfReference, an attribute with eIllegalEntityType. On eOk the entity is in the
    // database, owned by this record and open for write (the caller closes it); an entity whose
    // layer the database lacks goes on the current layer, one without a text style gets the
    // current one. On failure it stays with the caller.
    Acad::ErrorStatus appendAcDbEntity(AcDbEntity* entity);
    Acad::ErrorStatus appendAcDbEntity(AcDbObjectId& id, AcDbEntity* entity);

    // The caller deletes the iterator. Entities come in append order, erased ones skipped
    // (when asked) without being opened; the iterator stays usable after the record is closed
    // and sees entities appended later.
    Acad::ErrorStatus newIterator(AcDbBlockTableRecordIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;

    // Base point of the definition (references place it at their position).
    AcGePoint3d origin() const { return m_origin; }
    Acad::ErrorStatus setOrigin(const AcGePoint3d& origin);
    bool hasAttributeDefinitions() const;
    bool isLayout() const;
    bool isAnonymous() const { return false; }
    // Stand-in: the number of entities that are not erased.
    int zEntityCount() const;

protected:
    std::wstring zDescribe() const override;

private:
    friend struct ZDb;
    AcGePoint3d m_origin;
    std::shared_ptr<std::vector<AcDbObjectId>> m_entities;
};

class AcDbBlockTableRecordIterator
{
public:
    ~AcDbBlockTableRecordIterator();
    void start(bool atBeginning = true, bool skipDeleted = true);
    bool done() const;
    void step(bool forward = true, bool skipDeleted = true);
    Acad::ErrorStatus getEntity(AcDbEntity*& entity, AcDb::OpenMode mode,
                                bool openErased = false) const;
    Acad::ErrorStatus getEntityId(AcDbObjectId& id) const;
    Acad::ErrorStatus seek(AcDbObjectId id);
    Acad::ErrorStatus seek(const AcDbEntity* entity);

private:
    friend struct ZDb;
    friend class AcDbBlockTableRecord;
    AcDbBlockTableRecordIterator() = default;
    void skipErased(bool forward);
    std::shared_ptr<std::vector<AcDbObjectId>> m_ids;
    long m_pos = 0;
    bool m_skipDeleted = true;
};

class AcDbBlockTableIterator;

class AcDbBlockTable : public AcDbSymbolTable
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbBlockTable)
public:
    AcDbBlockTable();
    using AcDbSymbolTable::add;
    using AcDbSymbolTable::getAt;
    using AcDbSymbolTable::newIterator;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbBlockTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    Acad::ErrorStatus add(AcDbBlockTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbBlockTableRecord* rec);
    Acad::ErrorStatus newIterator(AcDbBlockTableIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;

protected:
    AcRxClass* zRecordClass() const override;
};

class AcDbBlockTableIterator : public AcDbSymbolTableIterator
{
public:
    using AcDbSymbolTableIterator::getRecord;
    Acad::ErrorStatus getRecord(AcDbBlockTableRecord*& rec, AcDb::OpenMode mode,
                                bool openErased = false) const;

private:
    friend struct ZDb;
    friend class AcDbBlockTable;
    AcDbBlockTableIterator() = default;
};

// A layer. A new record has the host's defaults: colour index 7, linetype "Continuous",
// lineweight kLnWtByLwDefault, on, thawed, unlocked, visible in the layer list, plottable.
class AcDbLayerTableRecord : public AcDbSymbolTableRecord
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbLayerTableRecord)
public:
    AcDbLayerTableRecord();
    ~AcDbLayerTableRecord() override;

    AcCmColor color() const { return m_color; }
    Acad::ErrorStatus setColor(const AcCmColor& color);
    // Stand-in: linetypes are kept by name (there is no linetype table).
    AcString linetypeName() const { return AcString(m_linetype); }
    Acad::ErrorStatus setLinetypeName(const ACHAR* name);
    AcDb::LineWeight lineWeight() const { return m_lineWeight; }
    Acad::ErrorStatus setLineWeight(AcDb::LineWeight weight);
    bool isOff() const { return m_off; }
    void setIsOff(bool off);
    bool isFrozen() const { return m_frozen; }
    Acad::ErrorStatus setIsFrozen(bool frozen);
    // Entities on a locked layer cannot be opened for write (eOnLockedLayer).
    bool isLocked() const { return m_locked; }
    void setIsLocked(bool locked);
    bool isHidden() const { return m_hidden; }
    Acad::ErrorStatus setIsHidden(bool hidden);
    bool isPlottable() const { return m_plottable; }
    Acad::ErrorStatus setIsPlottable(bool plottable);

private:
    friend struct ZDb;
    AcCmColor m_color;
    std::wstring m_linetype = L"Continuous";
    AcDb::LineWeight m_lineWeight = AcDb::kLnWtByLwDefault;
    bool m_off = false;
    bool m_frozen = false;
    bool m_locked = false;
    bool m_hidden = false;
    bool m_plottable = true;
};

class AcDbLayerTableIterator;

class AcDbLayerTable : public AcDbSymbolTable
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbLayerTable)
public:
    AcDbLayerTable();
    using AcDbSymbolTable::add;
    using AcDbSymbolTable::getAt;
    using AcDbSymbolTable::newIterator;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbLayerTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    Acad::ErrorStatus add(AcDbLayerTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbLayerTableRecord* rec);
    Acad::ErrorStatus newIterator(AcDbLayerTableIterator*& it, bool atBeginning = true,
                                  bool skipDeleted = true) const;

protected:
    AcRxClass* zRecordClass() const override;
};

class AcDbLayerTableIterator : public AcDbSymbolTableIterator
{
public:
    using AcDbSymbolTableIterator::getRecord;
    Acad::ErrorStatus getRecord(AcDbLayerTableRecord*& rec, AcDb::OpenMode mode,
                                bool openErased = false) const;

private:
    friend struct ZDb;
    friend class AcDbLayerTable;
    AcDbLayerTableIterator() = default;
};

// A text style ("Standard" in a new database: text size 0, width factor 1, font "txt").
class AcDbTextStyleTableRecord : public AcDbSymbolTableRecord
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbTextStyleTableRecord)
public:
    AcDbTextStyleTableRecord();
    ~AcDbTextStyleTableRecord() override;
    double textSize() const { return m_textSize; }
    Acad::ErrorStatus setTextSize(double size);
    double xScale() const { return m_xScale; }
    Acad::ErrorStatus setXScale(double factor);
    Acad::ErrorStatus fileName(const ACHAR*& name) const;
    Acad::ErrorStatus setFileName(const ACHAR* name);

private:
    double m_textSize = 0.0;
    double m_xScale = 1.0;
    std::wstring m_fileName = L"txt";
};

class AcDbTextStyleTable : public AcDbSymbolTable
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbTextStyleTable)
public:
    AcDbTextStyleTable();
    using AcDbSymbolTable::add;
    using AcDbSymbolTable::getAt;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbTextStyleTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    Acad::ErrorStatus add(AcDbTextStyleTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbTextStyleTableRecord* rec);

protected:
    AcRxClass* zRecordClass() const override;
};

// A registered application (the names extended data is kept under).
class AcDbRegAppTableRecord : public AcDbSymbolTableRecord
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbRegAppTableRecord)
public:
    AcDbRegAppTableRecord();
    ~AcDbRegAppTableRecord() override;
};

class AcDbRegAppTable : public AcDbSymbolTable
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbRegAppTable)
public:
    AcDbRegAppTable();
    using AcDbSymbolTable::add;
    using AcDbSymbolTable::getAt;
    Acad::ErrorStatus getAt(const ACHAR* name, AcDbRegAppTableRecord*& rec, AcDb::OpenMode mode,
                            bool openErased = false) const;
    Acad::ErrorStatus add(AcDbRegAppTableRecord* rec);
    Acad::ErrorStatus add(AcDbObjectId& id, AcDbRegAppTableRecord* rec);

protected:
    AcRxClass* zRecordClass() const override;
};

// ---------------------------------------------------------------------------------------------
// The database

// One drawing. A new database holds the block table with "*Model_Space" (the current space)
// and "*Paper_Space", the layer table with "0" (the current layer, colour 7), the text style
// table with "Standard" (the current style) and an empty registered-application table.
// Deleting the database deletes every object of it; ids of its objects then name nothing.
class AcDbDatabase : public AcRxObject
{
    ZHOST_RX_DECLARE_MEMBERS(AcDbDatabase)
public:
    // The default content is made whatever the arguments say.
    explicit AcDbDatabase(bool buildDefaultDrawing = true, bool noDocument = false);
    ~AcDbDatabase() override;
    AcDbDatabase(const AcDbDatabase&) = delete;
    AcDbDatabase& operator=(const AcDbDatabase&) = delete;

    Acad::ErrorStatus getBlockTable(AcDbBlockTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getLayerTable(AcDbLayerTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getTextStyleTable(AcDbTextStyleTable*& table,
                                        AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getRegAppTable(AcDbRegAppTable*& table, AcDb::OpenMode mode = AcDb::kForRead);
    Acad::ErrorStatus getSymbolTable(AcDbBlockTable*& table, AcDb::OpenMode mode = AcDb::kForRead)
    {
        return getBlockTable(table, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbLayerTable*& table, AcDb::OpenMode mode = AcDb::kForRead)
    {
        return getLayerTable(table, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbTextStyleTable*& table,
                                     AcDb::OpenMode mode = AcDb::kForRead)
    {
        return getTextStyleTable(table, mode);
    }
    Acad::ErrorStatus getSymbolTable(AcDbRegAppTable*& table, AcDb::OpenMode mode = AcDb::kForRead)
    {
        return getRegAppTable(table, mode);
    }

    AcDbObjectId blockTableId() const;
    AcDbObjectId layerTableId() const;
    AcDbObjectId textStyleTableId() const;
    AcDbObjectId regAppTableId() const;

    // Current layer, text style and space.
    AcDbObjectId clayer() const;
    Acad::ErrorStatus setClayer(AcDbObjectId layerId);
    AcDbObjectId textstyle() const;
    Acad::ErrorStatus setTextstyle(AcDbObjectId styleId);
    AcDbObjectId currentSpaceId() const;
    // Stand-in (tests): makes a block table record of this database the current space.
    Acad::ErrorStatus zSetCurrentSpace(AcDbObjectId spaceId);

    // Number of objects of the database, erased ones included.
    Adesk::Int32 approxNumObjects() const;

private:
    friend struct ZDb;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class AcDbHostApplicationServices
{
public:
    // Null when there is none.
    AcDbDatabase* workingDatabase() const { return m_working; }
    // The document manager calls this when the current document changes (null when none). A
    // database that is deleted stops being the working database.
    void setWorkingDatabase(AcDbDatabase* db) { m_working = db; }

private:
    AcDbDatabase* m_working = nullptr;
};

AcDbHostApplicationServices* acdbHostApplicationServices();

// Registers an application name in the working database: RTNORM when it is (or already was)
// registered, RTERROR without a working database or for a name the host refuses.
int acdbRegApp(const ACHAR* appName);

// ---------------------------------------------------------------------------------------------
// Opening objects (protocol at the top of this file)

namespace zhost {
Acad::ErrorStatus openObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                             bool openErased, const AcRxClass* wanted);
} // namespace zhost

template <class T>
inline Acad::ErrorStatus acdbOpenObject(T*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                        bool openErased = false)
{
    AcDbObject* opened = nullptr;
    Acad::ErrorStatus es = zhost::openObject(opened, id, mode, openErased, T::desc());
    obj = (es == Acad::eOk) ? static_cast<T*>(opened) : nullptr;
    return es;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
Acad::ErrorStatus acdbOpenAcDbEntity(AcDbEntity*& ent, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased = false);
