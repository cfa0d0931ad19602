#pragma once

#include "arxhost.h"

// Small scope guards for host objects: whatever path leaves a routine (early return or an
// exception), what it opened is closed and the document lock it took is released.
namespace zenta {

// Closes an open database object when it goes out of scope.
template <class T>
class OpenedObject
{
public:
    OpenedObject() = default;
    explicit OpenedObject(T* object) : m_object(object) {}
    ~OpenedObject() { close(); }
    OpenedObject(const OpenedObject&) = delete;
    OpenedObject& operator=(const OpenedObject&) = delete;

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // The slot for acdbOpenObject and the like; whatever it held is closed first.
    T*& slot()
    {
        close();
        return m_object;
    }
    void close()
    {
        if (m_object) {
            m_object->close();
            m_object = nullptr;
        }
    }

private:
    T* m_object = nullptr;
};

// Holds the write lock of a document for one scope; locks nest in the host.
class DocumentWriteLock
{
public:
    explicit DocumentWriteLock(AcApDocument* document) : m_document(document)
    {
        if (m_document)
            acDocManager->lockDocument(m_document, AcAp::kWrite, nullptr, nullptr, true);
    }
    ~DocumentWriteLock()
    {
        if (m_document)
            acDocManager->unlockDocument(m_document);
    }
    DocumentWriteLock(const DocumentWriteLock&) = delete;
    DocumentWriteLock& operator=(const DocumentWriteLock&) = delete;

private:
    AcApDocument* m_document = nullptr;
};

// Frees a result-buffer chain when it goes out of scope.
class ResbufChain
{
public:
    explicit ResbufChain(resbuf* chain = nullptr) : m_chain(chain) {}
    ~ResbufChain()
    {
        if (m_chain)
            acutRelRb(m_chain);
    }
    ResbufChain(const ResbufChain&) = delete;
    ResbufChain& operator=(const ResbufChain&) = delete;
    resbuf* get() const { return m_chain; }
    void reset(resbuf* chain)
    {
        if (m_chain && m_chain != chain)
            acutRelRb(m_chain);
        m_chain = chain;
    }

private:
    resbuf* m_chain = nullptr;
};

// Deletes the temporary entities an explode hands back; they never enter the drawing.
class ExplodedEntities
{
public:
    ExplodedEntities() = default;
    // Explodes the reference; a failed explode leaves nothing.
    explicit ExplodedEntities(AcDbBlockReference* reference)
    {
        if (reference && reference->explode(m_items) != Acad::eOk)
            clear();
    }
    ~ExplodedEntities() { clear(); }
    ExplodedEntities(const ExplodedEntities&) = delete;
    ExplodedEntities& operator=(const ExplodedEntities&) = delete;
    AcDbVoidPtrArray& items() { return m_items; }
    int length() const { return m_items.length(); }
    AcDbEntity* at(int i) const { return static_cast<AcDbEntity*>(m_items[i]); }

private:
    void clear()
    {
        for (int i = 0; i < m_items.length(); ++i)
            delete static_cast<AcDbEntity*>(m_items[i]);
        m_items = AcDbVoidPtrArray();
    }

    AcDbVoidPtrArray m_items;
};

} // namespace zenta
