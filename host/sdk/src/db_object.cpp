// Runtime classes, object ids, the handle map, the open protocol and its ledger, extended data.
#include <algorithm>
#include <cwchar>
#include <sstream>
#include <unordered_map>

#include "db_internal.h"

// ---- runtime classes ---------------------------------------------------------------------------

AcRxClass::AcRxClass(const ACHAR* name, AcRxClass* parent, const ACHAR* dxfName)
    : m_name(name ? name : L"")
    , m_dxfName(dxfName ? dxfName : L"")
    , m_parent(parent)
{
}

// Walks the parent chain starting at this class, so a class counts as derived from itself. A null
// other never matches, because the loop stops at the first null parent.
bool AcRxClass::isDerivedFrom(const AcRxClass* other) const
{
    for (const AcRxClass* c = this; c; c = c->m_parent)
        if (c == other)
            return true;
    return false;
}

AcRxObject::~AcRxObject() = default;

// The class object is a function-local static, built on the first call and shared by every caller;
// isA returns it for objects whose class does not override isA.
AcRxClass* AcRxObject::desc()
{
    static AcRxClass cls(L"AcRxObject", nullptr);
    return &cls;
}

AcRxClass* AcRxObject::isA() const
{
    return AcRxObject::desc();
}

// A null isA result yields false instead of a crash. Otherwise the answer follows isDerivedFrom,
// so an object is a kind of its own class and of every ancestor class.
bool AcRxObject::isKindOf(const AcRxClass* cls) const
{
    const AcRxClass* mine = isA();
    return mine && mine->isDerivedFrom(cls);
}

// The base class offers no copy: callers get null and must treat cloning as unsupported for such
// objects.
AcRxObject* AcRxObject::clone() const
{
    return nullptr;
}

ZHOST_RX_DEFINE_MEMBERS(AcDbObject, AcRxObject, L"")

// ---- handle map and ledger ----------------------------------------------------------------------

namespace {

// Process-wide bookkeeping for the open protocol. open holds each database object that currently
// has a writer or at least one reader. faults collects text describing misuse, such as closing an
// unopened object or writing without write access. Both are read back by the zhost query functions
// and are emptied only by resetLedger.
struct Ledger
{
    std::unordered_set<const AcDbObject*> open;
    std::vector<std::string> faults;
};

Ledger& ledger()
{
    static Ledger* l = new Ledger; // never destroyed: objects may outlive static destruction
    return *l;
}

// Handles come from this counter in makeResident and are never reused, so handle 0 stays free to
// mean no object.
Adesk::IntDbId g_nextHandle = 1;

// Changes a database's journal remembers; a reader further behind reads everything again.
constexpr size_t kJournalLength = size_t(1) << 16;

} // namespace

// Maps each resident object's handle to the object. Entries are added in makeResident and removed
// in the object's destructor, so a lookup after deletion misses. Like the ledger, the map is
// heap-allocated and never freed.
std::unordered_map<Adesk::IntDbId, AcDbObject*>& ZDb::registry()
{
    static auto* map = new std::unordered_map<Adesk::IntDbId, AcDbObject*>;
    return *map;
}

AcDbObject* ZDb::lookup(Adesk::IntDbId handle)
{
    // Handle 0 is answered without touching the map, so a null id always yields null.
    if (handle == 0)
        return nullptr;
    auto& map = registry();
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

AcDbObject* ZDb::lookup(AcDbObjectId id)
{
    return lookup(id.asOldId());
}

// Counts AcDbObject instances that are not in a database. Constructors add one, makeResident takes
// one away, and the destructor of such an object takes one away, so the count returns to its
// starting value once every stray object is gone.
int& ZDb::liveNonResident()
{
    static int count = 0;
    return count;
}

void ZDb::fault(const std::string& text)
{
    ledger().faults.push_back(text);
}

// Call after every change to m_writer or m_readers so the ledger's open set matches the object's
// state; inserting an object already present or erasing one that is absent is harmless.
void ZDb::noteOpenState(AcDbObject* obj)
{
    if (obj->m_writer || obj->m_readers > 0)
        ledger().open.insert(obj);
    else
        ledger().open.erase(obj);
}

// Produces text of the form "#" plus the handle, a space and the class name, followed by any
// subclass detail from zDescribe; fault messages and the open-object listing both use it.
std::string ZDb::describe(const AcDbObject* obj)
{
    std::string text =
        "#" + std::to_string(obj->m_handle) + " " + zhost::wideToUtf8(obj->isA()->name());
    std::wstring extra = obj->zDescribe();
    if (!extra.empty())
        text += " " + zhost::wideToUtf8(extra);
    return text;
}

// Order matters here. The handle and registry entry come first so objectId works. m_joinedAt is
// set to the next change count before noteChange takes that same count. The subclass hook runs
// last, with the object fully registered. Example: with changes at 7, joinedAt and changedAt both
// become 8. An object made resident for write enters the ledger as open.
void ZDb::makeResident(AcDbDatabase* db, AcDbObject* obj, AcDbObjectId owner, bool openForWrite)
{
    obj->m_database = db;
    obj->m_handle = g_nextHandle++;
    obj->m_owner = owner;
    registry()[obj->m_handle] = obj;
    impl(db).objects.push_back(obj);
    obj->m_joinedAt = impl(db).changes + 1;
    noteChange(obj);
    --liveNonResident();
    if (openForWrite) {
        obj->m_writer = true;
        noteOpenState(obj);
    }
    obj->zOnAddedToDatabase();
}

// An object is a lasting change when it was changed after the last markUnchanged, unless it is
// erased and also joined after that point, because adding and then erasing it leaves nothing to
// save. Example: with cleanAt 10, an object that joins at 11 and is then erased is not lasting;
// one that joined at 3 and is erased at 12 is lasting.
bool ZDb::lastingChange(const AcDbObject* obj)
{
    const DbImpl& db = impl(obj->m_database);
    return obj->m_changedAt > db.cleanAt && !(obj->m_erased && obj->m_joinedAt > db.cleanAt);
}

void ZDb::noteChange(AcDbObject* obj)
{
    // lastingChanges rises only when this call turns the object from not lasting into lasting, so
    // repeated edits to one object count once until markUnchanged resets the count.
    const bool before = lastingChange(obj);
    DbImpl& db = impl(obj->m_database);
    obj->m_changedAt = ++db.changes;
    // A run of changes to one object (each setter notes one) is one entry at its latest count.
    const AcDbObjectId id = obj->objectId();
    // Merging consecutive entries for one object keeps the journal sorted by count and short. Once
    // it holds more than kJournalLength entries, the oldest is dropped and journalFrom records its
    // count; requests older than that count can no longer be answered.
    if (!db.journal.empty() && db.journal.back().second == id) {
        db.journal.back().first = db.changes;
    } else {
        db.journal.emplace_back(db.changes, id);
        if (db.journal.size() > kJournalLength) {
            db.journalFrom = db.journal.front().first;
            db.journal.pop_front();
        }
    }
    zhost::noteActivity();
    if (!before && lastingChange(obj))
        ++impl(obj->m_database).lastingChanges;
}

// An object outside a database only flips the flag. Otherwise the lasting-change count moves by
// the difference of the two checks: erasing an object added since the last save removes its
// contribution, and unerasing it restores it.
void ZDb::setErased(AcDbObject* obj, bool erased)
{
    if (!obj->m_database) {
        obj->m_erased = erased;
        return;
    }
    const bool before = lastingChange(obj);
    obj->m_erased = erased;
    const bool after = lastingChange(obj);
    impl(obj->m_database).lastingChanges +=
        static_cast<long long>(after) - static_cast<long long>(before);
}

namespace zhost {

namespace {
void (*g_activityListener)() = nullptr;
}

// Only one listener is kept. A later call replaces the earlier one, and null turns notification
// off.
void setActivityListener(void (*listener)())
{
    g_activityListener = listener;
}

// Called after every noted change and on markUnchanged, so a listener can refresh whatever depends
// on the database's modified state.
void noteActivity()
{
    if (g_activityListener)
        g_activityListener();
}

unsigned long long changeCount(const AcDbDatabase* db)
{
    // A null database reports 0, the same as a database with no changes yet.
    return db ? ZDb::impl(db).changes : 0;
}

// Fills ids with each object changed after the count since, each id once, in the order of its
// first remaining journal entry. It returns false when since is older than the journal keeps or
// newer than the current count, which tells the caller to read everything again. A null database
// gives an empty list and true. Example: journal (5,A) (7,B) (9,A) with since 6 yields B then A.
bool changedObjectsSince(const AcDbDatabase* db, unsigned long long since,
                         std::vector<AcDbObjectId>& ids)
{
    ids.clear();
    if (!db)
        return true;
    const ZDb::DbImpl& impl = ZDb::impl(db);
    if (since < impl.journalFrom || since > impl.changes)
        return false;
    // upper_bound finds the first entry whose count is greater than since; this relies on the
    // journal staying sorted by count.
    const auto first = std::upper_bound(
        impl.journal.begin(), impl.journal.end(), since,
        [](unsigned long long count, const auto& entry) { return count < entry.first; });
    std::unordered_set<Adesk::IntDbId> seen;
    for (auto it = first; it != impl.journal.end(); ++it)
        if (seen.insert(it->second.asOldId()).second)
            ids.push_back(it->second);
    return true;
}

bool hasChanges(const AcDbDatabase* db)
{
    if (!db)
        return false;
    const ZDb::DbImpl& impl = ZDb::impl(db);
    // Settings changes and lasting object changes both count. An object added since the last save
    // and then erased does not.
    return impl.settingsChanged || impl.lastingChanges > 0;
}

void markUnchanged(AcDbDatabase* db)
{
    if (!db)
        return;
    ZDb::DbImpl& impl = ZDb::impl(db);
    // cleanAt takes the current count, so every earlier change stops counting as lasting. The
    // listener is notified before the counters are cleared.
    impl.cleanAt = impl.changes;
    noteActivity();
    impl.lastingChanges = 0;
    impl.settingsChanged = false;
}

int openObjectCount()
{
    return static_cast<int>(ledger().open.size());
}

std::string openObjectsDescription()
{
    // Objects are listed in id order, so the text is the same from run to run whatever the hash
    // set's iteration order. Each line names the object and says whether it is open for write or
    // for read.
    std::vector<const AcDbObject*> objs(ledger().open.begin(), ledger().open.end());
    std::sort(objs.begin(), objs.end(), [](const AcDbObject* a, const AcDbObject* b) {
        return a->objectId() < b->objectId();
    });
    std::string text;
    for (const AcDbObject* o : objs) {
        text += ZDb::describe(o);
        text += o->isWriteEnabled() ? " open for write" : " open for read";
        text += "\n";
    }
    return text;
}

int faultCount()
{
    return static_cast<int>(ledger().faults.size());
}

std::vector<std::string> faults()
{
    return ledger().faults;
}

void resetLedger()
{
    // Every open object is forced closed before the set is cleared. forceClosed does not touch the
    // ledger, so the set stays unchanged during the loop.
    for (const AcDbObject* o : ledger().open) {
        auto* obj = const_cast<AcDbObject*>(o);
        ZDb::forceClosed(obj);
    }
    ledger().open.clear();
    ledger().faults.clear();
}

int liveNonResidentCount()
{
    return ZDb::liveNonResident();
}

Acad::ErrorStatus openObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                             bool openErased, const AcRxClass* wanted)
{
    // Checks run in a fixed order: null id, unknown handle (reported as permanently erased),
    // erased unless openErased is set, wrong class when wanted is given, then the open itself. obj
    // is set only when every check passes and stays null otherwise.
    obj = nullptr;
    if (id.isNull())
        return Acad::eNullObjectId;
    AcDbObject* o = ZDb::lookup(id);
    if (!o)
        return Acad::ePermanentlyErased;
    if (o->isErased() && !openErased)
        return Acad::eWasErased;
    if (wanted && !o->isKindOf(wanted))
        return Acad::eNotThatKindOfClass;
    Acad::ErrorStatus es = ZDb::open(o, mode);
    if (es == Acad::eOk)
        obj = o;
    return es;
}

} // namespace zhost

Acad::ErrorStatus ZDb::open(AcDbObject* o, AcDb::OpenMode mode)
{
    // Write access needs no current writer, no reader and an object that is not on a locked layer.
    // Read access is refused only while a writer holds the object, so any number of readers can
    // share it. On success the ledger is updated.
    if (mode == AcDb::kForWrite) {
        if (o->m_writer)
            return Acad::eWasOpenForWrite;
        if (o->m_readers > 0)
            return Acad::eWasOpenForRead;
        if (onLockedLayer(o))
            return Acad::eOnLockedLayer;
        o->m_writer = true;
    } else {
        if (o->m_writer)
            return Acad::eWasOpenForWrite;
        ++o->m_readers;
    }
    noteOpenState(o);
    return Acad::eOk;
}

void ZDb::forceClosed(AcDbObject* o)
{
    // Clears the open state without touching the ledger; callers must keep the ledger consistent
    // themselves, as resetLedger does.
    o->m_writer = false;
    o->m_readers = 0;
}

Acad::ErrorStatus acdbOpenAcDbObject(AcDbObject*& obj, AcDbObjectId id, AcDb::OpenMode mode,
                                     bool openErased)
{
    return acdbOpenObject(obj, id, mode, openErased);
}

// ---- object ids --------------------------------------------------------------------------------

const AcDbObjectId AcDbObjectId::kNull;

bool AcDbObjectId::isValid() const
{
    // An id is valid exactly while its handle is registered, so an erased object's id is still
    // valid but a deleted object's id is not.
    return ZDb::lookup(*this) != nullptr;
}

bool AcDbObjectId::isErased() const
{
    AcDbObject* o = ZDb::lookup(*this);
    return o && o->isErased();
}

AcDbDatabase* AcDbObjectId::database() const
{
    AcDbObject* o = ZDb::lookup(*this);
    return o ? o->database() : nullptr;
}

AcRxClass* AcDbObjectId::objectClass() const
{
    AcDbObject* o = ZDb::lookup(*this);
    return o ? o->isA() : nullptr;
}

// ---- objects -----------------------------------------------------------------------------------

AcDbObject::AcDbObject()
{
    ++ZDb::liveNonResident();
}

AcDbObject::AcDbObject(const AcDbObject& other) : AcRxObject(other)
{
    // The copy starts outside any database, so it counts as non-resident. Each xdata chain is
    // deep-copied so the two objects never share nodes.
    ++ZDb::liveNonResident();
    for (const XDataEntry& e : other.m_xdata)
        m_xdata.push_back({e.app, zhost::copyRb(e.chain)});
}

AcDbObject::~AcDbObject()
{
    // The object's own xdata is released first. A non-resident object only lowers the stray count.
    // A resident object deleted while its database is not tearing itself down is reported as a
    // fault, and its slot in the database's object list is set to null. In every resident case the
    // handle and any ledger entry are removed.
    for (XDataEntry& e : m_xdata)
        acutRelRb(e.chain);
    if (!m_database) {
        --ZDb::liveNonResident();
        return;
    }
    ZDb::DbImpl& impl = ZDb::impl(m_database);
    if (!impl.destroying) {
        // Someone deleted an object that belongs to its database: report it and forget the
        // object so that nothing reaches it again.
        ZDb::fault("deleted an object of a database: " + ZDb::describe(this));
        auto it = std::find(impl.objects.begin(), impl.objects.end(), this);
        if (it != impl.objects.end())
            *it = nullptr;
    }
    ZDb::registry().erase(m_handle);
    ledger().open.erase(this);
}

AcDbObjectId AcDbObject::objectId() const
{
    // The id is built from the handle alone, so an object not yet in a database yields the id of
    // handle 0.
    AcDbObjectId id;
    id.setFromOldId(m_handle);
    return id;
}

Acad::ErrorStatus AcDbObject::close()
{
    // Outside a database, close deletes the object unless another object owns it. Inside a
    // database, a writer is released before any reader, and each call releases one reader. Closing
    // an object that is not open is recorded as a fault and returns eInvalidOpenState.
    if (!m_database) {
        if (m_ownedByObject)
            return Acad::eOk; // its owner (a reference in no database) deletes it
        delete this;
        return Acad::eOk;
    }
    if (m_writer) {
        m_writer = false;
    } else if (m_readers > 0) {
        --m_readers;
    } else {
        ZDb::fault("closed an object that is not open: " + ZDb::describe(this));
        return Acad::eInvalidOpenState;
    }
    ZDb::noteOpenState(this);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::upgradeOpen()
{
    // Objects outside a database and objects already open for write succeed at once. Upgrading
    // needs exactly one reader, which must be the caller; with more readers it fails with
    // eHadMultipleReaders.
    if (!m_database || m_writer)
        return Acad::eOk;
    if (m_readers == 0)
        return Acad::eNotOpenForRead;
    if (m_readers > 1)
        return Acad::eHadMultipleReaders;
    if (ZDb::onLockedLayer(this))
        return Acad::eOnLockedLayer;
    m_readers = 0;
    m_writer = true;
    ZDb::noteOpenState(this);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::downgradeOpen()
{
    if (!m_database)
        return Acad::eOk;
    if (!m_writer)
        return Acad::eNotOpenForWrite;
    // Write access becomes a single read, so the caller still holds the object and must close it
    // once.
    m_writer = false;
    m_readers = 1;
    ZDb::noteOpenState(this);
    return Acad::eOk;
}

bool AcDbObject::isReadEnabled() const
{
    // Objects outside a database are always readable and writable; the open protocol applies only
    // to resident objects.
    return !m_database || m_writer || m_readers > 0;
}

bool AcDbObject::isWriteEnabled() const
{
    return !m_database || m_writer;
}

bool ZDb::writable(AcDbObject* obj, const char* operation)
{
    // On success for a resident writer, it bumps the counter that changeStamp returns and returns
    // true. On failure it records a fault naming the operation and the object and returns false,
    // without throwing.
    if (!obj->m_database)
        return true;
    if (obj->m_writer) {
        ++changeStamp();
        return true;
    }
    fault(std::string(operation) + " on an object not open for write: " + describe(obj));
    return false;
}

bool AcDbObject::zWritable(const char* operation)
{
    // Every setter that calls this both checks write access and notes a change, so a rejected
    // write leaves the journal and the change counts untouched.
    if (!ZDb::writable(this, operation))
        return false;
    if (m_database)
        ZDb::noteChange(this);
    return true;
}

void AcDbObject::assertReadEnabled() const
{
    if (!isReadEnabled())
        ZDb::fault("read of an object that is not open: " + ZDb::describe(this));
}

void AcDbObject::assertWriteEnabled()
{
    zWritable("change");
}

void AcDbObject::zOnErase(bool)
{
}

void AcDbObject::zOnAddedToDatabase()
{
}

std::wstring AcDbObject::zDescribe() const
{
    return std::wstring();
}

Acad::ErrorStatus AcDbObject::erase(Adesk::Boolean erasing)
{
    if (!m_database)
        return Acad::eNotInDatabase;
    // zWritable runs before the state comparison, so a request that leaves the erased flag as it
    // was still counts as a change. Erasing an erased object returns eWasErased; unerasing a live
    // one returns eOk. The database's fixed tables, model space, paper space, layer zero and the
    // standard style cannot be erased. Symbol table records must pass eraseRecord before the flag
    // changes.
    if (!zWritable("erase"))
        return Acad::eNotOpenForWrite;
    if (erasing == m_erased)
        return erasing ? Acad::eWasErased : Acad::eOk;
    ZDb::DbImpl& impl = ZDb::impl(m_database);
    AcDbObjectId me = objectId();
    if (me == impl.blockTable || me == impl.layerTable || me == impl.styleTable
        || me == impl.regAppTable || me == impl.modelSpace || me == impl.paperSpace
        || me == impl.layerZero || me == impl.standardStyle)
        return Acad::eCannotBeErasedByCaller;
    if (auto* rec = AcDbSymbolTableRecord::cast(this)) {
        Acad::ErrorStatus es = ZDb::eraseRecord(rec, erasing);
        if (es != Acad::eOk)
            return es;
    }
    ZDb::setErased(this, erasing);
    zOnErase(erasing);
    return Acad::eOk;
}

Acad::ErrorStatus AcDbObject::recordGraphicsModified(Adesk::Boolean)
{
    return Acad::eOk;
}

// ---- extended data -----------------------------------------------------------------------------

namespace {

// Gives a node's byte cost for the xdata limit: 2 bytes for the type code plus its payload.
// Strings are measured in UTF-8 plus one terminating byte. Example: a string node holding "abc"
// costs 2 + 3 + 1 = 6, a point costs 2 + 24 = 26, and kinds without a payload cost 2.
int nodeSize(const resbuf* rb)
{
    if (rb->restype == AcDb::kDxfRegAppName)
        return 2 + 2;
    switch (zhost::rbKind(rb->restype)) {
    case zhost::RbKind::kString:
        return 2
               + static_cast<int>(
                   zhost::wideToUtf8(rb->resval.rstring ? rb->resval.rstring : L"").size())
               + 1;
    case zhost::RbKind::kReal:
        return 2 + 8;
    case zhost::RbKind::kPoint:
        return 2 + 24;
    case zhost::RbKind::kShort:
        return 2 + 2;
    case zhost::RbKind::kLong:
        return 2 + 4;
    case zhost::RbKind::kInt64:
        return 2 + 8;
    case zhost::RbKind::kName:
        return 2 + 16;
    default:
        return 2;
    }
}

int chainSize(const resbuf* chain)
{
    int n = 0;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext)
        n += nodeSize(rb);
    return n;
}

} // namespace

resbuf* AcDbObject::xData(const ACHAR* regappName) const
{
    // With a null name, the chains of all applications are copied and joined in stored order into
    // one new chain. With a name, an exact match is tried first, then a case-folded comparison.
    // The caller owns the returned chain and releases it with acutRelRb; null means nothing was
    // found.
    if (!regappName) {
        resbuf* head = nullptr;
        // tail always points at the link to fill next, and after each copy it walks to the new
        // chain's end so the next chain is appended there.
        resbuf** tail = &head;
        for (const XDataEntry& e : m_xdata) {
            *tail = zhost::copyRb(e.chain);
            while (*tail)
                tail = &(*tail)->rbnext;
        }
        return head;
    }
    // Names are unique per object as folded; most callers spell them as registered.
    for (const XDataEntry& e : m_xdata)
        if (std::wcscmp(e.app.c_str(), regappName) == 0)
            return zhost::copyRb(e.chain);
    if (m_xdata.empty())
        return nullptr;
    std::wstring wanted = ZDb::fold(regappName);
    for (const XDataEntry& e : m_xdata)
        if (ZDb::fold(e.app) == wanted)
            return zhost::copyRb(e.chain);
    return nullptr;
}

Acad::ErrorStatus AcDbObject::setXData(const resbuf* xdata)
{
    // The chain must start with an application name node, and every application named must already
    // be registered. Work runs in three steps: split and check, measure, then build a new list and
    // swap it in. On any error the object's existing xdata stays as it was. A null chain stores
    // nothing.
    if (!zWritable("setXData"))
        return Acad::eNotOpenForWrite;
    if (!xdata)
        return Acad::eOk;
    if (xdata->restype != AcDb::kDxfRegAppName)
        return Acad::eBadDxfSequence;
    AcDbDatabase* db = ZDb::effectiveDatabase(this);
    if (!db)
        return Acad::eNoDatabase;
    AcDbObjectId regApps = ZDb::impl(db).regAppTable;

    // Split the chain per application, check everything, then apply.
    struct Group
    {
        std::wstring app;
        const resbuf* first;
        const resbuf* last;
    };
    std::vector<Group> groups;
    // Since the first node is always an application name, groups is never empty when a data node
    // calls groups.back(). A data node needs a supported kind and a type of at least 1000.
    for (const resbuf* rb = xdata; rb; rb = rb->rbnext) {
        if (rb->restype == AcDb::kDxfRegAppName) {
            const ACHAR* name = rb->resval.rstring;
            if (!name || !*name)
                return Acad::eBadDxfSequence;
            if (ZDb::findRecord(regApps, name).isNull())
                return Acad::eRegappIdNotFound;
            groups.push_back({name, rb, rb});
        } else {
            if (zhost::rbKind(rb->restype) == zhost::RbKind::kUnsupported || rb->restype < 1000)
                return Acad::eBadDxfSequence;
            groups.back().last = rb;
        }
    }

    // What the chain leaves per application (its last group of each), measured before
    // anything is copied: data over the limit on its own is refused at once.
    std::unordered_map<std::wstring, size_t> lastGroup;
    // When an application appears more than once, only its last group counts. Names are compared
    // after folding, so names that differ only in case refer to the same application.
    for (size_t i = 0; i < groups.size(); ++i)
        lastGroup[ZDb::fold(groups[i].app)] = i;
    long incoming = 0;
    for (const auto& entry : lastGroup) {
        const Group& g = groups[entry.second];
        for (const resbuf* rb = g.first;; rb = rb->rbnext) {
            // A group that is only the name node adds nothing here, because it removes that
            // application's data instead of storing any.
            if (g.first != g.last)
                incoming += nodeSize(rb);
            if (rb == g.last)
                break;
        }
    }
    // The chain is refused before any copying, since the incoming data alone is already over the
    // limit.
    if (incoming > 16383)
        return Acad::eXdataSizeExceeded;

    std::vector<XDataEntry> result;
    std::unordered_map<std::wstring, size_t> position; // folded name -> index in result
    // result starts as a deep copy of the current xdata, so a later failure can discard it without
    // touching m_xdata.
    for (const XDataEntry& e : m_xdata) {
        position[ZDb::fold(e.app)] = result.size();
        result.push_back({e.app, zhost::copyRb(e.chain)});
    }
    auto release = [](std::vector<XDataEntry>& v) {
        for (XDataEntry& e : v)
            acutRelRb(e.chain);
        v.clear();
    };
    for (size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        const std::wstring key = ZDb::fold(g.app);
        if (lastGroup[key] != i)
            continue; // a later group of the same application replaces this one
        // Copy just this group's nodes.
        resbuf* copy = nullptr;
        resbuf** tail = &copy;
        // Each node is copied alone, through a local copy whose link is cleared, so copyRb stops
        // after one node and nothing past the group's last node is taken.
        for (const resbuf* rb = g.first;; rb = rb->rbnext) {
            resbuf saved = *rb;
            saved.rbnext = nullptr;
            *tail = zhost::copyRb(&saved);
            tail = &(*tail)->rbnext;
            if (rb == g.last)
                break;
        }
        const auto it = position.find(key);
        // A group with no data nodes removes that application. Its chain is released and left null
        // for the sweep below, because erasing it from result now would shift the indexes stored
        // in position.
        if (g.first == g.last) {
            acutRelRb(copy);
            if (it != position.end()) {
                // Removed: emptied now, dropped below so the positions stay valid.
                acutRelRb(result[it->second].chain);
                result[it->second].chain = nullptr;
                position.erase(it);
            }
        } else if (it != position.end()) {
            acutRelRb(result[it->second].chain);
            result[it->second].chain = copy;
            result[it->second].app = g.app;
        } else {
            position[key] = result.size();
            result.push_back({g.app, copy});
        }
    }
    result.erase(std::remove_if(result.begin(), result.end(),
                                [](const XDataEntry& e) { return e.chain == nullptr; }),
                 result.end());
    int total = 0;
    for (const XDataEntry& e : result)
        total += chainSize(e.chain);
    // The limit is checked again on the combined result of kept and new data. If it is over, the
    // built list is released and the object keeps its old xdata.
    if (total > 16383) {
        release(result);
        return Acad::eXdataSizeExceeded;
    }
    release(m_xdata);
    m_xdata = std::move(result);
    return Acad::eOk;
}
