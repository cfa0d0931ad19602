/*
 * Edits the equipment, cable and assignment lists in the current drawing: it deletes records,
 * renames devices and renumbers cables. A device rename goes from the CheckUniqueNameMultiple
 * dialog through NewSysnames and RenameAll to RenameOne, which updates the blocks, the marker
 * texts, and either a rack's locations or a device's cable ends. Cable renumbering goes from the
 * RenameItem dialog through NewCableNumbers and RenumberCableItems to
 * CableListMethods::RenumberCables. Every edit that needs a document takes its write lock for the
 * whole step and then queues a REGENALL, so the redraw runs after the handler returns.
 */
#include "Classes/EquipmentList/SchemesListEdits.h"

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/Attributes/HostGuards.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "GUI/CheckUniqueNameMultiple.h"
#include "GUI/RenameItem.h"
#include "GUI/TextNumbers.h"
#include "GUI/autocad_get.h"

#include "arxhost.h"

#include <QDialog>
#include <QMap>
#include <QMessageBox>
#include <QPair>
#include <QSet>

#include <string>
#include <utility>
#include <vector>

namespace {

// RenameOne passes this to UpdateCableItem for each cable end it renames.
const char* const kKeep = "zenta_sysname_not_changed";

using Placements = QMap<QString, CableListMethods::CablePlacement>;

// Asks the host to redraw once the current handler has returned.
void RequestRegeneration(AcApDocument* document)
{
    // With no document, nothing is queued. The three flags are sendStringToExecute's activate,
    // wrap-up-inactive-document and echo arguments.
    if (document)
        acDocManager->sendStringToExecute(document, L"REGENALL\n", true, false, true);
}

// Example: a cable with SysnameIn "SW1" and SysnameOut "" matches "SW1", but not "", which would
// otherwise match every cable with an unnamed end.
bool HasEndAt(const CableItem& cable, const QString& sysname)
{
    // An unnamed end belongs to no device.
    return !sysname.isEmpty() && (cable.SysnameIn == sysname || cable.SysnameOut == sysname);
}

// One record's rename in the drawing as it stands: blocks, marker texts, and either the
// locations of a rack's contents or the device's cable ends.
void RenameOne(EquipmentItem item, const QString& oldName, const QString& newName)
{
    // The copy carries the name passed in rather than its own Sysname, so in RenameAll's second
    // pass it holds the temporary name the first pass gave it.
    item.Sysname = oldName;
    EquipmentListMethods::UpdateEquipmentItem(item, newName.toStdString());
    // A rack is renamed in the locations of its contents and in the cable locations, and its cable
    // ends are left alone. UpdateLocationInItems takes the new name first, while
    // UpdateCableLocations takes the old name first.
    if (item.Type == "Rack") {
        EquipmentListMethods::UpdateLocationInItems(item, newName, oldName);
        CableListMethods::UpdateCableLocations(oldName.toStdString(), newName.toStdString());
        return;
    }
    // An empty old name could match no end through HasEndAt, so the cable list is not read at all.
    if (oldName.isEmpty())
        return;
    // GetCableList fills placements, and UpdateCableItem gets them back for each matching cable.
    Placements placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    for (const CableItem& cable : cables)
        if (HasEndAt(cable, oldName))
            CableListMethods::UpdateCableItem(placements, cable, item, kKeep,
                                              newName.toStdString());
}

// A name no drawing uses, without blanks (marker texts are matched up to the first blank).
QString TemporaryName(int k)
{
    // k is inserted into the name, so two records of one call never share a temporary name.
    return QString("zenta~renaming~%1~").arg(k);
}

// newNames is read by the same index as items, so it must hold at least items.size() entries.
void RenameAll(const QList<EquipmentItem>& items, const QList<QString>& newNames)
{
    // Location and IP come from the drawing as it is now, not from a table that may be stale.
    const QList<EquipmentItem> current = AutoCAD_Get::GetEquipmentList();
    // The copy is what gets refreshed, so the caller's list stays unchanged.
    QList<EquipmentItem> records = items;
    for (EquipmentItem& record : records) {
        for (const EquipmentItem& row : current) {
            // The match needs both system name and type, and the first matching row wins. A record
            // with no match keeps its own Location and IP.
            if (row.Sysname == record.Sysname && row.Type == record.Type) {
                record.Location = row.Location;
                record.IP = row.IP;
                break;
            }
        }
    }

    // When a new name is the old name of a later record, the later step would also take the
    // objects the earlier one just renamed; every record then goes through a name of its own.
    bool overlap = false;
    // Only later records are checked. Example: A→B then B→C overlaps, because step 0 creates
    // objects named B that step 1 would then rename to C. B→C then A→B does not overlap, because
    // B's objects are gone before A's become B.
    for (int k = 0; k < records.size() && !overlap; ++k)
        for (int j = k + 1; j < records.size() && !overlap; ++j)
            overlap = newNames.at(k) == records.at(j).Sysname && !newNames.at(k).isEmpty();

    if (!overlap) {
        for (int k = 0; k < records.size(); ++k)
            RenameOne(records.at(k), records.at(k).Sysname, newNames.at(k));
        return;
    }
    // Example A→B, B→C: the first pass turns A into temporary 0 and B into temporary 1, and the
    // second pass turns those into B and C.
    for (int k = 0; k < records.size(); ++k)
        RenameOne(records.at(k), records.at(k).Sysname, TemporaryName(k));
    for (int k = 0; k < records.size(); ++k)
        RenameOne(records.at(k), TemporaryName(k), newNames.at(k));
}

} // namespace

// An empty number gives base for every record, so all of them end up with one name. Otherwise, if
// NumberFromText reads 5 from number, base "SW" with count 3 gives SW5, SW6 and SW7. Widening to
// qint64 keeps first + k from overflowing int.
QList<QString> SchemesListEdits::NewSysnames(const QString& base, const QString& number, int count)
{
    QList<QString> names;
    const int first = TextNumbers::NumberFromText(number);
    for (int k = 0; k < count; ++k)
        names.append(number.isEmpty() ? base : base + QString::number(qint64(first) + k));
    return names;
}

// The start text is not special-cased when empty. If NumberFromText reads 10 from it, prefix "K-",
// suffix "A" and count 2 give K-10A and K-11A.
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
    // The cable list is read once, before any removal. The removed set keeps a cable whose two
    // ends both belong to deleted devices from being removed twice.
    Placements placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    QSet<QString> removed;
    for (const EquipmentItem& item : items) {
        EquipmentListMethods::RemoveEquipmentItem(item, false, nullptr);
        for (const CableItem& cable : cables) {
            if (!HasEndAt(cable, item.Sysname) || removed.contains(cable.CableNumber))
                continue;
            removed.insert(cable.CableNumber);
            const AcString number = CommonMethods::formatQStringToAcString(cable.CableNumber);
            CableListMethods::RemoveObjectsByCableNumber(number);
            CableListMethods::RemoveMTextIfCableNumberAndReportXData(number);
        }
    }
    // A redraw is requested only when a document is current.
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
    // The lock is held through the dialog, the rename and the queued regeneration, and released on
    // return.
    zenta::DocumentWriteLock lock(document);
    CheckUniqueNameMultiple dialog("", true, "1", true, nullptr);
    if (dialog.exec() == QDialog::Accepted) {
        const QString base = dialog.ReturnSysname();
        // An empty name would blank the blocks and every cable end that named them.
        if (!base.isEmpty())
            RenameAll(items, NewSysnames(base, dialog.ReturnNumber(), items.size()));
    }
    // This is queued even when the dialog is cancelled or the name is empty.
    RequestRegeneration(document);
}

void SchemesListEdits::DeleteCableItems(const QList<CableItem>& cables)
{
    // Only the numbers are passed, so the cables are removed by number.
    QList<QString> numbers;
    for (const CableItem& cable : cables)
        numbers.append(cable.CableNumber);
    CableListMethods::RemoveCables(numbers);
}

bool SchemesListEdits::RenumberCableItems(const QList<CableItem>& cables,
                                          const QList<QString>& numbers)
{
    // Each cable's data is built from the drawing as it is now; only the number changes.
    QList<QPair<QString, QString>> oldToNew;
    // Pairing stops at the shorter list, so extra cables keep their numbers. The result is
    // RenumberCables' own, and RenameCableItems reports false as numbers too long to store.
    for (int k = 0; k < cables.size() && k < numbers.size(); ++k)
        oldToNew.append({cables.at(k).CableNumber, numbers.at(k)});
    return CableListMethods::RenumberCables(oldToNew);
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
        if (!RenumberCableItems(cables, numbers))
            QMessageBox::warning(nullptr, QStringLiteral("Rename"),
                                 QStringLiteral("The new cable numbers are too long to be stored "
                                                "in the drawing. Nothing was changed."),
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
        // The Id is parsed as base 10. When that fails, id stays default-constructed, and
        // RemoveAssignmentsFromId is still called with it and the assignment.
        const qulonglong oldId = assignment.Id.toULongLong(&ok, 10);
        if (ok)
            id.setFromOldId(static_cast<Adesk::IntDbId>(oldId));
        EquipmentAssignmentsMethods::RemoveAssignmentsFromId(id, assignment);
    }
    RequestRegeneration(document);
}
