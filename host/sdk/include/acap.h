// Document manager of the host stand-in: open drawings, the current one, document locks and
// strings queued for the command line.
#pragma once

#include <string>

#include "acdb.h"
#include "adesk.h"

class AcDbDatabase;

namespace AcAp {

enum DocLockMode { kNone = 0, kRead = 1, kWrite = 2 };

} // namespace AcAp

// One open drawing: its database, its file name (empty or without a folder until saved) and
// its lock depth. Documents are made and closed through zhost (zhost_sdk.h).
class AcApDocument
{
public:
    AcApDocument(const AcApDocument&) = delete;
    AcApDocument& operator=(const AcApDocument&) = delete;

    // Never null; "" when the drawing has no name.
    const ACHAR* fileName() const;
    // The file name without its folder.
    const ACHAR* docTitle() const;
    AcDbDatabase* database() const;
    // kNone when not locked, else the mode of the outermost lock.
    AcAp::DocLockMode lockMode() const;

private:
    friend struct ZHostDocuments;
    AcApDocument() = default;
    ~AcApDocument();

    std::wstring m_fileName;
    std::wstring m_title;
    AcDbDatabase* m_database = nullptr;
    int m_lockDepth = 0;
    AcAp::DocLockMode m_lockMode = AcAp::kNone;
};

class AcApDocManager
{
public:
    // Null when no drawing is open (or a test made none current).
    AcApDocument* curDocument() const;
    AcApDocument* mdiActiveDocument() const;
    int documentCount() const;
    // Makes doc current (null allowed); the working database follows.
    Acad::ErrorStatus setCurDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kNone,
                                     bool activate = false);

    // Locks nest: each lock adds one level, each unlock releases one. An unlock of a document
    // that holds no lock is refused, counted as a fault and reported on the command line.
    Acad::ErrorStatus lockDocument(AcApDocument* doc, AcAp::DocLockMode mode = AcAp::kWrite,
                                   const ACHAR* globalCmdName = nullptr,
                                   const ACHAR* localCmdName = nullptr, bool prompt = true);
    Acad::ErrorStatus unlockDocument(AcApDocument* doc);

    // Queues text for the command line; it runs after the current command has returned, in
    // the order sent, never inside this call. Each line of the text is one command name.
    Acad::ErrorStatus sendStringToExecute(AcApDocument* doc, const ACHAR* text,
                                          bool activate = true, bool wrapUpInactiveDoc = false,
                                          bool echoString = true);
};

AcApDocManager* acDocManagerPtr();
#define acDocManager acDocManagerPtr()
