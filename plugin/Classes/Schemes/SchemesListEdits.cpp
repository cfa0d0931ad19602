/*
 * Entry points for the schemes list's edits: deleting and renaming equipment items, deleting and
 * renumbering cables, and deleting assignments. Most of them take the current document, hold
 * zenta::DocumentWriteLock while the drawing changes, and queue a REGENALL. Equipment edits go
 * through EquipmentDeletes and EquipmentRenames; cable edits go through CableListMethods. Refusals
 * are collected per item and shown afterwards in one warning box per edit.
 */
#include "Classes/Schemes/SchemesListEdits.h"

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/TextNumbers.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Schemes/EquipmentDeletes.h"
#include "Classes/Schemes/EquipmentRenames.h"
#include "GUI/CheckUniqueNameMultiple.h"
#include "GUI/RenameItem.h"
#include "GUI/autocad_get.h"

#include "arxhost.h"

#include <QDialog>
#include <QMap>
#include <QMessageBox>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <string>
#include <utility>
#include <vector>

namespace {

// Asks the host to redraw once the current handler has returned.
void RequestRegeneration(AcApDocument* document)
{
    // The command is queued through sendStringToExecute, so it runs only after the current handler
    // returns. A null document queues nothing.
    if (document)
        acDocManager->sendStringToExecute(document, L"REGENALL\n", true, false, true);
}

// One line per item left as it was, naming the object that stopped it and why; `title` is the
// edit's.
void ShowRefusals(const QList<EditRefusal>& refusals, const QString& title, const QString& done)
{
    // Refusals that produce the same sentence are shown once, in their first order.
    if (refusals.isEmpty())
        return;
    QStringList lines;
    for (const EditRefusal& refusal : refusals) {
        const QString line = refusal.sentence(done);
        if (!lines.contains(line))
            lines.append(line);
    }
    QMessageBox::warning(nullptr, title, lines.join(QLatin1Char('\n')), QMessageBox::Ok);
}

// The boxes of a rename: the cable whose new data the drawing cannot take (then nothing was
// renamed), else the items kept.
void ShowRenameOutcome(const EquipmentRenames::Outcome& outcome)
{
    // A refused cable means nothing was renamed, so the per-item refusals are not shown.
    if (!outcome.refusedCable.isEmpty()) {
        QMessageBox::warning(nullptr, "Error",
                             "The drawing cannot take the new data of cable " + outcome.refusedCable
                                 + ". Nothing was renamed.");
        return;
    }
    ShowRefusals(outcome.refusals, QStringLiteral("Rename"), QStringLiteral("renamed"));
}

} // namespace

// Prefix "C", start "7", suffix "-A" and count 3 give "C7-A", "C8-A", "C9-A". The sum is taken in
// qint64 so a start near the int limit does not overflow, and a count of 0 gives an empty list.
QList<QString> SchemesListEdits::NewCableNumbers(const QString& prefix, const QString& start,
                                                 const QString& suffix, int count)
{
    QList<QString> numbers;
    const int first = TextNumbers::NumberFromText(start);
    for (int k = 0; k < count; ++k)
        numbers.append(prefix + QString::number(qint64(first) + k) + suffix);
    return numbers;
}

void SchemesListEdits::DeleteEquipmentItems(const QList<EquipmentItem>& items)
{
    ShowRefusals(EquipmentDeletes::Delete(items), QStringLiteral("Delete"),
                 QStringLiteral("deleted"));
    // Regeneration is requested only when a current document exists, and only under its write
    // lock.
    if (AcApDocument* document = acDocManager->curDocument()) {
        zenta::DocumentWriteLock lock(document);
        RequestRegeneration(document);
    }
}

void SchemesListEdits::RenameEquipmentItems(const QList<EquipmentItem>& items)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    // The lock spans the dialog and the rename, and regeneration is queued even when the dialog is
    // cancelled.
    zenta::DocumentWriteLock lock(document);
    CheckUniqueNameMultiple dialog("", true, "1", true, nullptr);
    if (dialog.exec() == QDialog::Accepted) {
        const QString base = dialog.ReturnSysname();
        // An empty name would blank the blocks and every cable end that named them.
        if (!base.isEmpty())
            ShowRenameOutcome(EquipmentRenames::RenameNumbered(items, base, dialog.ReturnNumber()));
    }
    RequestRegeneration(document);
}

void SchemesListEdits::RenameEquipmentItemsTo(const QList<EquipmentItem>& items,
                                              const QList<QString>& newNames)
{
    AcApDocument* document = acDocManager->curDocument();
    // Lists of different lengths do nothing and queue no regeneration.
    if (!document || newNames.size() != items.size())
        return;
    zenta::DocumentWriteLock lock(document);
    ShowRenameOutcome(EquipmentRenames::RenameTo(items, newNames));
}

void SchemesListEdits::DeleteCableItems(const QList<CableItem>& cables)
{
    QList<QString> numbers;
    for (const CableItem& cable : cables)
        numbers.append(cable.CableNumber);
    // A cable one of whose markers or texts cannot be erased is left whole.
    QMap<QString, QList<AcDbObjectId>> objects;
    // UnwritableCables also fills objects with each number's markers and texts, the ones erased
    // below.
    const QMap<QString, EditRefusal> unwritable =
        CableListMethods::UnwritableCables(numbers, &objects);
    QList<AcDbObjectId> erased;
    QSet<QString> done;
    QList<EditRefusal> refusals;
    // A number listed more than once is handled once: refused or erased, never both.
    for (const QString& number : numbers) {
        if (done.contains(number))
            continue;
        done.insert(number);
        const auto refused = unwritable.constFind(number);
        if (refused != unwritable.constEnd())
            refusals.append(*refused);
        else
            erased.append(objects.value(number));
    }
    // All accepted cables' objects are erased in one call, before the refusals are shown.
    CableListMethods::EraseObjects(erased);
    ShowRefusals(refusals, QStringLiteral("Delete"), QStringLiteral("deleted"));
}

bool SchemesListEdits::RenumberCableItems(const QList<CableItem>& cables,
                                          const QList<QString>& numbers, QString* refusal)
{
    // Each cable's data is built from the drawing as it is now; only the number changes.
    QList<QPair<QString, QString>> oldToNew;
    // Pairs are taken up to the shorter list; extra cables or numbers are ignored.
    for (int k = 0; k < cables.size() && k < numbers.size(); ++k)
        oldToNew.append({cables.at(k).CableNumber, numbers.at(k)});
    return CableListMethods::RenumberCables(oldToNew, refusal);
}

void SchemesListEdits::RenameCableItems(const QList<CableItem>& cables)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    zenta::DocumentWriteLock lock(document);
    RenameItem dialog(nullptr);
    if (dialog.exec() == QDialog::Accepted) {
        const QList<QString> numbers =
            NewCableNumbers(dialog.ReturnPrefix(), dialog.ReturnStartNumber(),
                            dialog.ReturnSuffix(), cables.size());
        QString refusal;
        // RenumberCables returning false with no refusal text is reported as numbers too long for
        // the drawing.
        if (!RenumberCableItems(cables, numbers, &refusal))
            QMessageBox::warning(nullptr, QStringLiteral("Rename"),
                                 refusal.isEmpty()
                                     ? QStringLiteral("The new cable numbers are too long to be "
                                                      "stored in the drawing. Nothing was "
                                                      "changed.")
                                     : QStringLiteral("No cable was renumbered: ") + refusal,
                                 QMessageBox::Ok);
    }
    RequestRegeneration(document);
}

void SchemesListEdits::DeleteAssignments(const QList<Assignment>& assignments)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return;
    zenta::DocumentWriteLock lock(document);
    for (const Assignment& assignment : assignments) {
        AcDbObjectId id;
        bool ok = false;
        // A non-numeric Id leaves id as default-constructed, and RemoveAssignmentsFromId is still
        // called with it.
        const qulonglong oldId = assignment.Id.toULongLong(&ok, 10);
        if (ok)
            id.setFromOldId(static_cast<Adesk::IntDbId>(oldId));
        EquipmentAssignmentsMethods::RemoveAssignmentsFromId(id, assignment);
    }
    RequestRegeneration(document);
}
