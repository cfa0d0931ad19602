#include "Classes/Schemes/SchemesListEdits.h"

#include "Classes/Assignments/EquipmentAssignmentsMethods.h"
#include "Classes/Attributes/CommonMethods.h"
#include "Classes/Attributes/TextNumbers.h"
#include "Classes/CableList/CableListMethods.h"
#include "Classes/EquipmentList/EquipmentListMethods.h"
#include "Classes/HostObjects/HostGuards.h"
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

const char* const kKeep = "zenta_sysname_not_changed";

using Placements = QMap<QString, CableListMethods::CablePlacement>;

// Asks the host to redraw once the current handler has returned.
void RequestRegeneration(AcApDocument* document)
{
    if (document)
        acDocManager->sendStringToExecute(document, L"REGENALL\n", true, false, true);
}

bool HasEndAt(const CableItem& cable, const QString& sysname)
{
    // An unnamed end belongs to no device.
    return !sysname.isEmpty() && (cable.SysnameIn == sysname || cable.SysnameOut == sysname);
}

bool isRack(const EquipmentItem& item)
{
    return item.Type == QLatin1String("Rack");
}

// The number of the first cable whose report data, as the renames would leave it, the host
// refuses on one of its texts; empty when it takes them all. `current` holds the records with
// their locations in the drawing as it is now.
QString firstRefusedCable(const QList<EquipmentItem>& current, const QList<QString>& newNames,
                          const Placements& placements)
{
    for (auto it = placements.cbegin(); it != placements.cend(); ++it) {
        const CableItem& before = it->item;
        CableItem after = before;
        QList<QString> locations;
        for (const EquipmentItem& record : current)
            locations.append(record.Location);
        bool changed = false;
        for (int k = 0; k < current.size(); ++k) {
            const QString& old = current.at(k).Sysname;
            const QString& name = newNames.at(k);
            if (isRack(current.at(k))) {
                // The rack's contents move with it, cable ends and devices renamed later alike.
                for (QString* location : {&after.LocationOut, &after.LocationIn}) {
                    if (CommonMethods::LocationInRack(*location, old)) {
                        *location = CommonMethods::MoveLocationToRack(*location, old, name);
                        changed = true;
                    }
                }
                for (int j = k + 1; j < locations.size(); ++j)
                    if (CommonMethods::LocationInRack(locations[j], old))
                        locations[j] = CommonMethods::MoveLocationToRack(locations[j], old, name);
                continue;
            }
            if (!HasEndAt(before, old))
                continue;
            changed = true;
            if (before.SysnameOut == old) {
                after.SysnameOut = name;
                after.LocationOut = locations.at(k);
            }
            if (before.SysnameIn == old) {
                after.SysnameIn = name;
                after.LocationIn = locations.at(k);
            }
        }
        if (!changed)
            continue;
        if (!CableListMethods::ReportAccepted(*it, after))
            return it.key();
    }
    return QString();
}

// One record's rename in the drawing as it stands: blocks, marker texts, and either the
// locations of a rack's contents or the device's cable ends. cables, when given, is the cable
// list of the drawing as it stands.
// The block goes first: the rest follows only a block that took the new name. The reason it
// did not when it was refused.
QString RenameOne(EquipmentItem item, const QString& oldName, const QString& newName,
                  std::pair<QList<CableItem>, Placements>* cables = nullptr)
{
    item.Sysname = oldName;
    // Location and IP as the drawing has them just before this step: an earlier step (the rack
    // the device stands in, renamed first) may have moved them.
    QString refusal;
    bool renamed = false;
    item = EquipmentListMethods::UpdateEquipmentItemFromDrawing(item, newName.toStdString(),
                                                                &refusal, &renamed);
    if (!renamed)
        return refusal;
    if (isRack(item)) {
        EquipmentListMethods::UpdateLocationInItems(item, newName, oldName);
        CableListMethods::UpdateCableLocations(oldName.toStdString(), newName.toStdString());
        return QString();
    }
    if (oldName.isEmpty())
        return QString();
    std::pair<QList<CableItem>, Placements> read;
    if (!cables) {
        read.first = CableListMethods::GetCableList(read.second);
        cables = &read;
    }
    for (const CableItem& cable : cables->first)
        if (HasEndAt(cable, oldName))
            CableListMethods::UpdateCableItem(cables->second, cable, item, kKeep,
                                              newName.toStdString());
    return QString();
}

// One line per device, rack or cable left as it was; `title` is the edit's.
void ShowRefusals(const QStringList& refusals, const QString& title, const QString& done)
{
    if (refusals.isEmpty())
        return;
    QStringList lines;
    for (const QString& refusal : refusals)
        lines.append(refusal + QStringLiteral(" Nothing of it was ") + done + QLatin1Char('.'));
    QMessageBox::warning(nullptr, title, lines.join(QLatin1Char('\n')), QMessageBox::Ok);
}

// Why renaming the item would change only part of it: an object the rename writes (its blocks
// and name attributes, its cables' texts and markers, its rack's contents) cannot be opened
// for write. Empty when every one can.
QString RenameRefusal(const EquipmentItem& item)
{
    if (item.Sysname.isEmpty())
        return QString();
    const QString blocks = EquipmentListMethods::RenameRefusal(item);
    return blocks.isEmpty() ? CableListMethods::RenameRefusal(item.Sysname, isRack(item)) : blocks;
}

// The names the devices, racks and panels of the drawing keep when the records are renamed:
// every name but those of the records' own blocks.
QSet<QString> KeptNames(const QList<EquipmentItem>& records)
{
    QSet<QPair<QString, QString>> renamed;
    for (const EquipmentItem& record : records) {
        renamed.insert({record.Sysname, record.Type});
        if (isRack(record))
            renamed.insert({record.Sysname, QStringLiteral("Rack Side")});
    }
    QSet<QString> kept;
    EquipmentListMethods::VisitBlockIdentities(
        [&](const AcDbObjectId&, EquipmentListMethods::BlockIdentity&& row) {
            if (row.type != QLatin1String("not_zenta") && !row.sysname.isEmpty()
                && !renamed.contains({row.sysname, row.type}))
                kept.insert(row.sysname);
        });
    return kept;
}

// A name no drawing uses, without blanks (marker texts are matched up to the first blank).
QString TemporaryName(int k)
{
    return QString("zenta~renaming~%1~").arg(k);
}

// With `given`, the names are those given (one per requested item), else the dialog's base and
// number make them.
void RenameAll(const QList<EquipmentItem>& requested, const QString& base, const QString& number,
               const QList<QString>* given = nullptr)
{
    // An item one of whose objects cannot be written is left whole, before anything changes,
    // so no other record's step takes its name or its contents.
    QList<EquipmentItem> records;
    QList<QString> givenNames;
    QStringList refusals;
    for (int k = 0; k < requested.size(); ++k) {
        const QString refusal = RenameRefusal(requested.at(k));
        if (!refusal.isEmpty()) {
            refusals.append(refusal);
            continue;
        }
        records.append(requested.at(k));
        if (given)
            givenNames.append(given->at(k));
    }
    if (records.isEmpty()) {
        ShowRefusals(refusals, QStringLiteral("Rename"), QStringLiteral("renamed"));
        return;
    }
    // The numbers skip every name the drawing keeps, a refused item's included: no two items
    // end with one name.
    const QList<QString> newNames =
        given ? givenNames
              : SchemesListEdits::NewSysnames(base, number, records.size(),
                                              number.isEmpty() ? QSet<QString>()
                                                               : KeptNames(records));
    // Whatever the host would refuse is found before the first change: then nothing changes.
    std::pair<QList<CableItem>, Placements> cables;
    cables.first = CableListMethods::GetCableList(cables.second);
    bool atDevices = false;
    for (const CableItem& cable : cables.first)
        for (const EquipmentItem& record : records)
            atDevices = atDevices || (!isRack(record) && HasEndAt(cable, record.Sysname));
    QList<EquipmentItem> current = records;
    if (atDevices)
        EquipmentListMethods::ReadCurrentLocations(current);
    const QString refused = firstRefusedCable(current, newNames, cables.second);
    if (!refused.isEmpty()) {
        QMessageBox::warning(nullptr, "Error",
                             "The drawing cannot take the new data of cable " + refused
                                 + ". Nothing was renamed.");
        return;
    }

    // When a new name is the old name of a later record, the later step would also take the
    // objects the earlier one just renamed; every record then goes through a name of its own.
    bool overlap = false;
    for (int k = 0; k < records.size() && !overlap; ++k)
        for (int j = k + 1; j < records.size() && !overlap; ++j)
            overlap = newNames.at(k) == records.at(j).Sysname && !newNames.at(k).isEmpty();

    // Each step reads what it needs from the drawing as the steps before left it; the first
    // finds it as read above.
    const auto noteRefusal = [&refusals](const QString& refusal) {
        if (!refusal.isEmpty() && !refusals.contains(refusal))
            refusals.append(refusal);
    };
    if (!overlap) {
        for (int k = 0; k < records.size(); ++k)
            noteRefusal(RenameOne(records.at(k), records.at(k).Sysname, newNames.at(k),
                                  k == 0 ? &cables : nullptr));
    } else {
        for (int k = 0; k < records.size(); ++k)
            noteRefusal(RenameOne(records.at(k), records.at(k).Sysname, TemporaryName(k),
                                  k == 0 ? &cables : nullptr));
        for (int k = 0; k < records.size(); ++k)
            noteRefusal(RenameOne(records.at(k), TemporaryName(k), newNames.at(k)));
    }
    ShowRefusals(refusals, QStringLiteral("Rename"), QStringLiteral("renamed"));
}

} // namespace

QList<QString> SchemesListEdits::NewSysnames(const QString& base, const QString& number, int count,
                                             const QSet<QString>& kept)
{
    QList<QString> names;
    qint64 next = TextNumbers::NumberFromText(number);
    for (int k = 0; k < count; ++k) {
        if (number.isEmpty()) {
            names.append(base);
            continue;
        }
        while (kept.contains(base + QString::number(next)))
            ++next;
        names.append(base + QString::number(next++));
    }
    return names;
}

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
    Placements placements;
    const QList<CableItem> cables = CableListMethods::GetCableList(placements);
    // Only the cables the delete would erase are tried.
    QSet<QString> names;
    for (const EquipmentItem& item : items)
        if (!item.Sysname.isEmpty())
            names.insert(item.Sysname);
    QList<QString> touched;
    for (const CableItem& cable : cables)
        if (names.contains(cable.SysnameIn) || names.contains(cable.SysnameOut))
            touched.append(cable.CableNumber);
    QMap<QString, QList<AcDbObjectId>> cableObjects;
    const QMap<QString, QString> unwritable =
        CableListMethods::UnwritableCables(touched, &cableObjects);
    const QList<std::vector<AcDbObjectId>> blocks = EquipmentListMethods::BlocksOf(items);
    // An item whose blocks or cables cannot all be erased is left whole, before anything goes.
    QStringList refusals;
    std::vector<AcDbObjectId> erasedBlocks;
    QSet<QString> removed;
    QList<AcDbObjectId> erasedCables;
    for (qsizetype k = 0; k < items.size(); ++k) {
        const EquipmentItem& item = items.at(k);
        QString refusal = EquipmentListMethods::BlocksRefusal(blocks.at(k), item.Sysname);
        QList<QString> own;
        for (const CableItem& cable : cables) {
            if (!HasEndAt(cable, item.Sysname))
                continue;
            if (refusal.isEmpty())
                refusal = unwritable.value(cable.CableNumber);
            own.append(cable.CableNumber);
        }
        if (!refusal.isEmpty()) {
            refusals.append(refusal);
            continue;
        }
        erasedBlocks.insert(erasedBlocks.end(), blocks.at(k).begin(), blocks.at(k).end());
        for (const QString& number : own)
            if (!removed.contains(number)) {
                removed.insert(number);
                erasedCables.append(cableObjects.value(number));
            }
    }
    EquipmentListMethods::EraseBlocks(erasedBlocks);
    CableListMethods::EraseObjects(erasedCables);
    ShowRefusals(refusals, QStringLiteral("Delete"), QStringLiteral("deleted"));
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
    zenta::DocumentWriteLock lock(document);
    CheckUniqueNameMultiple dialog("", true, "1", true, nullptr);
    if (dialog.exec() == QDialog::Accepted) {
        const QString base = dialog.ReturnSysname();
        // An empty name would blank the blocks and every cable end that named them.
        if (!base.isEmpty())
            RenameAll(items, base, dialog.ReturnNumber());
    }
    RequestRegeneration(document);
}

void SchemesListEdits::RenameEquipmentItemsTo(const QList<EquipmentItem>& items,
                                              const QList<QString>& newNames)
{
    AcApDocument* document = acDocManager->curDocument();
    if (!document || newNames.size() != items.size())
        return;
    zenta::DocumentWriteLock lock(document);
    RenameAll(items, QString(), QString(), &newNames);
}

void SchemesListEdits::DeleteCableItems(const QList<CableItem>& cables)
{
    QList<QString> numbers;
    for (const CableItem& cable : cables)
        numbers.append(cable.CableNumber);
    // A cable one of whose markers or texts cannot be erased is left whole.
    QMap<QString, QList<AcDbObjectId>> objects;
    const QMap<QString, QString> unwritable = CableListMethods::UnwritableCables(numbers, &objects);
    QList<AcDbObjectId> erased;
    QSet<QString> done;
    QStringList refusals;
    for (const QString& number : numbers) {
        const QString why = unwritable.value(number);
        if (!why.isEmpty()) {
            if (!refusals.contains(why))
                refusals.append(why);
        } else if (!done.contains(number)) {
            done.insert(number);
            erased.append(objects.value(number));
        }
    }
    CableListMethods::EraseObjects(erased);
    ShowRefusals(refusals, QStringLiteral("Delete"), QStringLiteral("deleted"));
}

bool SchemesListEdits::RenumberCableItems(const QList<CableItem>& cables,
                                          const QList<QString>& numbers, QString* refusal)
{
    // Each cable's data is built from the drawing as it is now; only the number changes.
    QList<QPair<QString, QString>> oldToNew;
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
        if (!RenumberCableItems(cables, numbers, &refusal))
            QMessageBox::warning(nullptr, QStringLiteral("Rename"),
                                 refusal.isEmpty()
                                     ? QStringLiteral("The new cable numbers are too long to be "
                                                      "stored in the drawing. Nothing was "
                                                      "changed.")
                                     : refusal + QStringLiteral(" Nothing was changed."),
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
        const qulonglong oldId = assignment.Id.toULongLong(&ok, 10);
        if (ok)
            id.setFromOldId(static_cast<Adesk::IntDbId>(oldId));
        EquipmentAssignmentsMethods::RemoveAssignmentsFromId(id, assignment);
    }
    RequestRegeneration(document);
}
