/*
 * Reads and removes equipment assignments kept in an entity's extended data: a 1001 group naming
 * the application, followed by text groups read three at a time as family, description and
 * quantity. forEachTriple is the one walker of that chain. readTriples copies its output into
 * Triple values, which the public readers turn into Assignment records tagged with the owner's old
 * id; VisitAssignmentTexts hands the raw texts to a callback instead. Removal reads the triples,
 * drops the first match and writes back a chain rebuilt by buildChain.
 */
#include "Classes/Assignments/EquipmentAssignmentsMethods.h"

#include <functional>
#include <memory>
#include <vector>

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/HostObjects/BlockRecords.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Platform/WideText.h"

using zenta::OpenedObject;
using zenta::ResbufChain;

namespace {

// This is the key passed to xData, and buildChain writes it as the chain's first group, so other
// applications' extended data is neither read nor written here.
const ACHAR* const kApplication = L"ZENTAEquipmentAssignment";
constexpr short kApplicationNameCode = 1001;
constexpr short kTextCode = 1000;

struct Triple
{
    QString family;
    QString description;
    QString quantity;
};

// The group must hold a string; forEachTriple checks the 1000 code before any group reaches here.
QString textOf(const resbuf* node)
{
    return WideText(node->resval.rstring);
}

// Text groups taken three at a time; reading stops at another code, at the end of the chain
// and at an incomplete triple, which is dropped.
template <class Visit>
void forEachTriple(const resbuf* first, Visit visit)
{
    const resbuf* node = first;
    // Example: groups 1000 A, B, C, D, E give one visit (A, B, C). D then starts a triple that E
    // cannot complete, so D and E are dropped.
    while (node && node->restype == kTextCode) {
        const resbuf* second = node->rbnext;
        if (!second || second->restype != kTextCode)
            break;
        const resbuf* third = second->rbnext;
        if (!third || third->restype != kTextCode)
            break;
        visit(node, second, third);
        node = third->rbnext;
    }
}

std::vector<Triple> readTriples(const resbuf* first)
{
    // The texts are copied, so the triples outlive the chain that callers release right after.
    std::vector<Triple> triples;
    forEachTriple(
        first, [&triples](const resbuf* family, const resbuf* description, const resbuf* quantity) {
            triples.push_back({textOf(family), textOf(description), textOf(quantity)});
        });
    return triples;
}

// 1001 application name, then three text groups per triple.
resbuf* buildChain(const std::vector<Triple>& triples)
{
    // With no triples, the chain is this group alone.
    resbuf* head = acutBuildList(kApplicationNameCode, kApplication, RTNONE);
    resbuf* tail = head;
    for (const Triple& triple : triples) {
        for (const QString* value : {&triple.family, &triple.description, &triple.quantity}) {
            const AcString text = CommonMethods::formatQStringToAcString(*value);
            resbuf* node = acutBuildList(kTextCode, text.kwszPtr(), RTNONE);
            // Appending at the tail keeps the triples in their stored order.
            tail->rbnext = node;
            tail = node;
        }
    }
    return head;
}

} // namespace

QList<Assignment> EquipmentAssignmentsMethods::GetAssignmentsFromId(const AcDbObjectId& id)
{
    OpenedObject<AcDbEntity> entity;
    // A failed open or a null result gives an empty list, not an error.
    if (acdbOpenObject(entity.slot(), id, AcDb::kForRead) != Acad::eOk || !entity)
        return QList<Assignment>();
    return GetAssignmentsFromEntity(entity.get());
}

QList<Assignment> EquipmentAssignmentsMethods::GetAssignmentsFromEntity(AcDbEntity* entity)
{
    QList<Assignment> result;
    if (!entity)
        return result;
    // ResbufChain holds the returned chain for this call. A missing chain, or one not headed by a
    // 1001 group, yields no assignments.
    ResbufChain chain(entity->xData(kApplication));
    const resbuf* head = chain.get();
    if (!head || head->restype != kApplicationNameCode)
        return result;

    // Every record of this entity carries this same owner text.
    const QString owner = QString::number(entity->objectId().asOldId(), 10);
    for (const Triple& triple : readTriples(head->rbnext)) {
        Assignment assignment;
        assignment.Id = owner;
        assignment.Family = triple.family;
        assignment.Description = triple.description;
        assignment.Quantity = triple.quantity;
        result.append(assignment);
    }
    return result;
}

void EquipmentAssignmentsMethods::VisitAssignmentTexts(
    AcDbEntity* entity, const std::function<void(const ACHAR*, const ACHAR*, const ACHAR*)>& visit)
{
    if (!entity)
        return;
    ResbufChain chain(entity->xData(kApplication));
    const resbuf* head = chain.get();
    if (!head || head->restype != kApplicationNameCode)
        return;
    // Unlike GetAssignmentsFromEntity, no Triple or QString is built; the texts go straight from
    // the groups to visit.
    forEachTriple(head->rbnext, [&visit](const resbuf* family, const resbuf* description,
                                         const resbuf* quantity) {
        visit(family->resval.rstring, description->resval.rstring, quantity->resval.rstring);
    });
}

QList<Assignment> EquipmentAssignmentsMethods::GetAssignmentsFromDrawing()
{
    QList<Assignment> result;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();

    // Assignments hang on any model-space object, not only on block references.
    std::vector<AcDbObjectId> ids;
    {
        OpenedObject<AcDbBlockTableRecord> modelSpace;
        if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForRead) != Acad::eOk)
            return result;
        if (zenta::ForEachEntityId(modelSpace.get(),
                                   [&ids](const AcDbObjectId& id) { ids.push_back(id); })
            != Acad::eOk)
            return result;
    }

    for (const AcDbObjectId& id : ids)
        result.append(GetAssignmentsFromId(id));
    return result;
}

void EquipmentAssignmentsMethods::RemoveAssignmentsFromId(const AcDbObjectId& id,
                                                          const Assignment& assignment)
{
    OpenedObject<AcDbEntity> entity;
    // One write open serves both for reading the old data and for storing the new data.
    if (acdbOpenObject(entity.slot(), id, AcDb::kForWrite) != Acad::eOk || !entity)
        return;

    std::vector<Triple> triples;
    {
        ResbufChain chain(entity->xData(kApplication));
        if (!chain.get())
            return;
        triples = readTriples(chain.get()->rbnext);
    }

    bool removed = false;
    std::vector<Triple> kept;
    kept.reserve(triples.size());
    // Only the first triple equal in all three texts is dropped. Example: stored (A, B, 1) twice,
    // removing (A, B, 1) leaves one (A, B, 1).
    for (const Triple& triple : triples) {
        if (!removed && triple.family == assignment.Family
            && triple.description == assignment.Description
            && triple.quantity == assignment.Quantity) {
            removed = true;
            continue;
        }
        kept.push_back(triple);
    }
    // No match means no write, so the entity's data stays as it was.
    if (!removed)
        return;

    // A chain of the application name alone removes the application's data.
    ResbufChain chain(buildChain(kept));
    entity->setXData(chain.get());
}
