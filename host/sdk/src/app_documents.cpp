// Document manager: open drawings, the current one, nested document locks.
#include "app_internal.h"

#include <algorithm>

#include "zhost_sdk.h"

// Makes and ends documents; the only code that reaches their private state.
struct ZHostDocuments
{
    // Open documents in the order they were made; close erases from the middle, so back() is the
    // newest document still open, and that one becomes current when the current document is
    // closed.
    std::vector<AcApDocument*> documents;
    // May be null; setCurrent is the only writer, and it moves the working database in step with
    // it.
    AcApDocument* current = nullptr;
    // Counts both unlocks of an open document at depth 0 and unlocks of a pointer that is not
    // open; clearDocumentFaults and resetDocuments set it back to 0.
    int unlockFaults = 0;
    std::vector<std::string> faults;
    // Only the parameterless newDocument raises it, and closing never lowers it. Drawing1 closed,
    // the next unnamed drawing is still Drawing2; resetDocuments starts again at Drawing1.
    int drawingNumber = 0;

    static ZHostDocuments& get()
    {
        static ZHostDocuments state;
        return state;
    }

    // Guards the public entry points: null, a pointer already closed and deleted, or one never
    // made here, are all refused by this linear search of the open list.
    static bool isOpen(const AcApDocument* doc)
    {
        const auto& docs = get().documents;
        return doc && std::find(docs.begin(), docs.end(), doc) != docs.end();
    }

    // Keeps the text after the last slash or backslash: "C:\\dwg/plan.dxf" gives "plan.dxf", a
    // name with neither is returned whole, and a trailing separator gives an empty title.
    static std::wstring titleOf(const std::wstring& fileName)
    {
        const size_t slash = fileName.find_last_of(L"/\\");
        return slash == std::wstring::npos ? fileName : fileName.substr(slash + 1);
    }

    // The document owns its database, whether it is given one or a fresh one is made.
    // markUnchanged makes modified() start false. The new document is appended but not made
    // current.
    static AcApDocument* make(const std::wstring& fileName, AcDbDatabase* db = nullptr)
    {
        auto* doc = new AcApDocument;
        doc->m_fileName = fileName;
        doc->m_title = titleOf(fileName);
        doc->m_database = db ? db : new AcDbDatabase();
        zhost::markUnchanged(doc->m_database);
        get().documents.push_back(doc);
        return doc;
    }

    static void setCurrent(AcApDocument* doc)
    {
        get().current = doc;
        acdbHostApplicationServices()->setWorkingDatabase(doc ? doc->m_database : nullptr);
    }

    // ensureLineStart keeps the fault text from running on after a prompt that has not yet ended
    // its line.
    static void fault(const std::string& text)
    {
        get().faults.push_back(text);
        zhost::detail::ensureLineStart();
        zhost::detail::writeLine("*Host fault* " + text + "\n");
    }

    // A pointer that is not open is ignored, with no fault.
    static void rename(AcApDocument* doc, const std::wstring& fileName)
    {
        if (!isOpen(doc))
            return;
        doc->m_fileName = fileName;
        doc->m_title = titleOf(fileName);
    }

    // No isOpen check: callers either check first (lockDepth) or walk the open list (lockDepths,
    // totalLockDepth).
    static int depth(const AcApDocument* doc) { return doc->m_lockDepth; }

    static bool modified(const AcApDocument* doc)
    {
        return isOpen(doc) && zhost::hasChanges(doc->m_database);
    }

    static void markSaved(AcApDocument* doc)
    {
        if (isOpen(doc))
            zhost::markUnchanged(doc->m_database);
    }

    // Only the outermost lock sets the mode. For example, kWrite and then kRead gives depth 2 with
    // the mode still kWrite.
    static void lock(AcApDocument* doc, AcAp::DocLockMode mode)
    {
        if (doc->m_lockDepth == 0)
            doc->m_lockMode = mode;
        ++doc->m_lockDepth;
    }

    // At depth 0 the depth stays 0 and eNotApplicable is returned. The mode returns to kNone only
    // when the last level is released.
    static Acad::ErrorStatus unlock(AcApDocument* doc)
    {
        if (doc->m_lockDepth == 0) {
            ++get().unlockFaults;
            fault("unlockDocument of \"" + zhost::detail::toUtf8(doc->m_fileName)
                  + "\", which holds no lock.");
            return Acad::eNotApplicable;
        }
        if (--doc->m_lockDepth == 0)
            doc->m_lockMode = AcAp::kNone;
        return Acad::eOk;
    }

    // A locked document is still closed, after its fault is recorded, and that fault is not
    // counted in unlockFaults. The erase comes before choosing the next current document, so
    // back() cannot be the one being closed. The delete comes last, after every list has let go of
    // the pointer.
    static void close(AcApDocument* doc)
    {
        if (!isOpen(doc))
            return;
        if (doc->m_lockDepth > 0)
            fault("Document \"" + zhost::detail::toUtf8(doc->m_fileName)
                  + "\" closed while locked (" + std::to_string(doc->m_lockDepth) + " levels).");
        auto& docs = get().documents;
        docs.erase(std::find(docs.begin(), docs.end(), doc));
        zhost::detail::forgetQueuedFor(doc);
        if (get().current == doc)
            setCurrent(docs.empty() ? nullptr : docs.back());
        delete doc;
    }
};

// The database is owned here, including one handed in through adoptDocument.
AcApDocument::~AcApDocument()
{
    delete m_database;
}

const ACHAR* AcApDocument::fileName() const
{
    return m_fileName.c_str();
}

const ACHAR* AcApDocument::docTitle() const
{
    return m_title.c_str();
}

AcDbDatabase* AcApDocument::database() const
{
    return m_database;
}

// A stale stored mode never shows while nothing holds a lock.
AcAp::DocLockMode AcApDocument::lockMode() const
{
    return m_lockDepth > 0 ? m_lockMode : AcAp::kNone;
}

// ---- Document manager ------------------------------------------------------------------

AcApDocManager* acDocManagerPtr()
{
    static AcApDocManager manager;
    return &manager;
}

AcApDocument* AcApDocManager::curDocument() const
{
    return ZHostDocuments::get().current;
}

// There is no separate active document: this is the same pointer as curDocument.
AcApDocument* AcApDocManager::mdiActiveDocument() const
{
    return ZHostDocuments::get().current;
}

int AcApDocManager::documentCount() const
{
    return static_cast<int>(ZHostDocuments::get().documents.size());
}

// mode and activate have no effect. Null clears the current document and the working database; a
// pointer that is not open is refused.
Acad::ErrorStatus AcApDocManager::setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                                 bool activate)
{
    (void)mode;
    (void)activate;
    if (doc && !ZHostDocuments::isOpen(doc))
        return Acad::eInvalidInput;
    ZHostDocuments::setCurrent(doc);
    return Acad::eOk;
}

// A closed or null document gives eInvalidInput without a fault. A document that is already locked
// is never refused, because locks only nest deeper.
Acad::ErrorStatus AcApDocManager::lockDocument(AcApDocument* doc, AcAp::DocLockMode mode,
                                               const ACHAR* globalCmdName,
                                               const ACHAR* localCmdName, bool prompt)
{
    (void)globalCmdName;
    (void)localCmdName;
    (void)prompt;
    if (!ZHostDocuments::isOpen(doc))
        return Acad::eInvalidInput;
    ZHostDocuments::lock(doc, mode);
    return Acad::eOk;
}

// Unlocking a pointer that is not open counts as an unlock fault too, unlike locking it.
Acad::ErrorStatus AcApDocManager::unlockDocument(AcApDocument* doc)
{
    if (!ZHostDocuments::isOpen(doc)) {
        ++ZHostDocuments::get().unlockFaults;
        ZHostDocuments::fault("unlockDocument of a document that is not open.");
        return Acad::eInvalidInput;
    }
    return ZHostDocuments::unlock(doc);
}

// Only queues the string; nothing runs here. A null text or a document that is not open is refused
// before anything is queued.
Acad::ErrorStatus AcApDocManager::sendStringToExecute(AcApDocument* doc, const ACHAR* text,
                                                      bool activate, bool wrapUpInactiveDoc,
                                                      bool echoString)
{
    (void)wrapUpInactiveDoc;
    if (!ZHostDocuments::isOpen(doc) || !text)
        return Acad::eInvalidInput;
    zhost::detail::queueString(doc, text, activate, echoString);
    zhost::noteActivity();
    return Acad::eOk;
}

// ---- Stand-in API ----------------------------------------------------------------------

namespace zhost {

AcApDocument* newDocument()
{
    const int n = ++ZHostDocuments::get().drawingNumber;
    return newDocument(L"Drawing" + std::to_wstring(n) + L".dxf", true);
}

AcApDocument* newDocument(const std::wstring& fileName, bool makeCurrent)
{
    // With makeCurrent false, the current document and the working database are left as they were.
    AcApDocument* doc = ZHostDocuments::make(fileName);
    if (makeCurrent)
        ZHostDocuments::setCurrent(doc);
    return doc;
}

AcApDocument* adoptDocument(const std::wstring& fileName, AcDbDatabase* db)
{
    // A null database is refused, and no document is made.
    if (!db)
        return nullptr;
    AcApDocument* doc = ZHostDocuments::make(fileName, db);
    ZHostDocuments::setCurrent(doc);
    return doc;
}

void setCurrentDocument(AcApDocument* doc)
{
    // Unlike the null case, a pointer that is not open is ignored silently, and the current
    // document stays as it is.
    if (doc && !ZHostDocuments::isOpen(doc))
        return;
    ZHostDocuments::setCurrent(doc);
}

AcApDocument* currentDocument()
{
    return ZHostDocuments::get().current;
}

void closeDocument(AcApDocument* doc)
{
    ZHostDocuments::close(doc);
}

void closeAllDocuments()
{
    // Each close takes the newest document. While the current one is closed, current moves to the
    // next newest, so it ends null with no working database.
    while (!ZHostDocuments::get().documents.empty())
        ZHostDocuments::close(ZHostDocuments::get().documents.back());
}

std::vector<AcApDocument*> documents()
{
    return ZHostDocuments::get().documents;
}

void setDocumentFileName(AcApDocument* doc, const std::wstring& fileName)
{
    ZHostDocuments::rename(doc, fileName);
}

bool isDocumentModified(const AcApDocument* doc)
{
    return ZHostDocuments::modified(doc);
}

void markDocumentSaved(AcApDocument* doc)
{
    ZHostDocuments::markSaved(doc);
}

std::vector<DocumentLock> lockDepths()
{
    std::vector<DocumentLock> out;
    for (AcApDocument* doc : ZHostDocuments::get().documents)
        out.push_back({doc, doc->fileName(), ZHostDocuments::depth(doc)});
    return out;
}

int lockDepth(const AcApDocument* doc)
{
    // A document that is not open reports depth 0, not an error.
    return ZHostDocuments::isOpen(doc) ? ZHostDocuments::depth(doc) : 0;
}

int totalLockDepth()
{
    int total = 0;
    for (AcApDocument* doc : ZHostDocuments::get().documents)
        total += ZHostDocuments::depth(doc);
    return total;
}

int unlockFaultCount()
{
    return ZHostDocuments::get().unlockFaults;
}

std::vector<std::string> documentFaults()
{
    return ZHostDocuments::get().faults;
}

void clearDocumentFaults()
{
    ZHostDocuments::get().faults.clear();
    ZHostDocuments::get().unlockFaults = 0;
}

} // namespace zhost

namespace zhost::detail {

// Leaves the open documents and the current one as they are; only the counters, the faults and the
// drawing numbering restart.
void resetDocuments()
{
    ZHostDocuments& d = ZHostDocuments::get();
    d.unlockFaults = 0;
    d.faults.clear();
    d.drawingNumber = 0;
}

} // namespace zhost::detail
