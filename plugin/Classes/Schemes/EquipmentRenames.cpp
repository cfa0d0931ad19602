#include "Classes/Schemes/EquipmentRenames.h"

#include "Classes/Attributes/TextNumbers.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/Schemes/EditSnapshot.h"
#include "Classes/Schemes/RenameModel.h"

#include "arxhost.h"

namespace {

// A name no drawing uses, without blanks (marker texts are matched up to the first blank).
QString temporaryName(int k)
{
    return QString("zenta~renaming~%1~").arg(k);
}

// With `given`, the names are those given (one per item), else base and number make them.
EquipmentRenames::Outcome renameAll(const QList<EquipmentItem>& requested, const QString& base,
                                    const QString& number, const QList<QString>* given)
{
    EquipmentRenames::Outcome outcome;
    AcApDocument* document = acDocManager->curDocument();
    if (!document)
        return outcome;
    zenta::DocumentWriteLock lock(document);
    RenameModel model(EditSnapshot::Read());

    // An item one of whose objects cannot be written is left whole, before anything changes,
    // so no other record's step takes its name or its contents.
    QList<EquipmentItem> records;
    QList<QString> givenNames;
    for (int k = 0; k < requested.size(); ++k) {
        if (const auto refusal = model.Refusal(requested.at(k))) {
            outcome.refusals.append(*refusal);
            continue;
        }
        records.append(requested.at(k));
        if (given)
            givenNames.append(given->at(k));
    }
    if (records.isEmpty())
        return outcome;
    // The numbers skip every name the drawing keeps, a refused item's included: no two items
    // end with one name.
    const QList<QString> newNames =
        given ? givenNames
              : EquipmentRenames::NewSysnames(base, number, static_cast<int>(records.size()),
                                              number.isEmpty() ? QSet<QString>()
                                                               : model.KeptNames(records));

    // When a new name is the old name of a later record, that record's step would also take
    // the objects the earlier one just renamed; every record then goes through a name of its
    // own.
    // Walked from the last record back, so each new name meets the old names after it only.
    bool overlap = false;
    QSet<QString> laterNames;
    for (qsizetype k = records.size() - 1; k >= 0 && !overlap; --k) {
        overlap = !newNames.at(k).isEmpty() && laterNames.contains(newNames.at(k));
        laterNames.insert(records.at(k).Sysname);
    }
    if (!overlap) {
        for (int k = 0; k < records.size(); ++k)
            model.Step(records.at(k), records.at(k).Sysname, newNames.at(k));
    } else {
        for (int k = 0; k < records.size(); ++k)
            model.Step(records.at(k), records.at(k).Sysname, temporaryName(k));
        for (int k = 0; k < records.size(); ++k)
            model.Step(records.at(k), temporaryName(k), newNames.at(k));
    }

    // Whatever the host would refuse is found before the first change: then nothing changes.
    outcome.refusedCable = model.FirstRefusedCable();
    if (!outcome.refusedCable.isEmpty())
        return outcome;
    AutoCADLayers::AddDefaultLayers();
    model.Write();
    return outcome;
}

} // namespace

EquipmentRenames::Outcome EquipmentRenames::RenameTo(const QList<EquipmentItem>& items,
                                                     const QList<QString>& names)
{
    if (names.size() != items.size())
        return {};
    return renameAll(items, QString(), QString(), &names);
}

EquipmentRenames::Outcome EquipmentRenames::RenameNumbered(const QList<EquipmentItem>& items,
                                                           const QString& base,
                                                           const QString& number)
{
    return renameAll(items, base, number, nullptr);
}

QList<QString> EquipmentRenames::NewSysnames(const QString& base, const QString& number, int count,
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
