// The equipment table's renames and deletes, which read the drawing once for all items, beside
// the plain path of the tests (one item after another in the drawing) on drawings of any shape:
// devices, panels and racks (with side views) named from a small alphabet (blanks, "\P", ", ",
// digits and empty names included), located in racks or elsewhere, with or without LOCATION and
// IP; cables whose ends name them, several texts of one number that disagree, markers of one or
// two lines; objects and attributes on a locked layer. Then a numbered rename, a rename to names
// given or a delete of any selection. The host's dumps of the two drawings must be equal, with
// the same items kept, and nothing may stay open or locked.
#include "Classes/Schemes/EquipmentDeletes.h"
#include "Classes/Schemes/EquipmentRenames.h"
#include "Classes/Schemes/RefusalPhrases.h"
#include "common.h"
#include "dbents.h"
#include "plain_list_edits.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <fuzzer/FuzzedDataProvider.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two application names under which the texts carry extended data. A report text holds its
// number, the out end and the in end. A marker text holds only the number.
const ACHAR* const kReportApp = L"QORMMarkCablesReport";
const ACHAR* const kMarkerApp = L"QORMAdvancedCabling";

// A short name of pieces that the edits treat each in their own way.
std::wstring name(FuzzedDataProvider& in)
{
    // There are eight pieces, matching the range 0 to 7 below. "\\P" is the MText paragraph break
    // written as a C++ literal. Picking pieces 0, 6 and 2 makes "A, 1".
    static const wchar_t* const pieces[] = {L"A", L"B", L"1", L"2", L" ", L"\\P", L", ", L"R"};
    std::wstring made;
    // From zero to three pieces, so a name can be empty.
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        made += pieces[in.ConsumeIntegralInRange(0, 7)];
    return made;
}

// One attribute reference's tag and text. Brace lists that give only tag and value leave it off
// the locked layer.
struct Attribute
{
    // The drawn attribute gets a, a.value as its text and a.tag as its tag.
    std::wstring tag, value;
    bool locked = false;
};

// One reference to the shared block, with its attributes. When locked is set, the reference itself
// goes on the locked layer.
struct Block
{
    std::vector<Attribute> attributes;
    bool locked = false;
};

// An MText whose extended data is a 1001 group for application, then one 1000 group per entry of
// values, in order.
struct Text
{
    std::wstring contents;
    const ACHAR* application;
    std::vector<std::wstring> values;
    bool locked = false;
};

// What one drawing holds, drawn the same way into each document.
struct Plan
{
    // The pool of one to four names. Attribute values, cable ends, selections and rename targets
    // are all drawn from it, so edits can meet the drawing's own names.
    std::vector<Block> blocks;
    std::vector<Text> texts;
    std::vector<std::wstring> names;
};

// The bytes are consumed in a fixed order: names, then blocks, then texts. The same input
// therefore always gives the same plan.
Plan plan(FuzzedDataProvider& in)
{
    Plan made;
    for (int n = in.ConsumeIntegralInRange(1, 4); n > 0; --n)
        made.names.push_back(name(in));
    // names always holds at least one entry, so the range 0 to size-1 is never empty.
    const auto anyName = [&]() {
        return made.names[in.ConsumeIntegralInRange<std::size_t>(0, made.names.size() - 1)];
    };
    // The four cases are a pool name, a rack-style location built on a pool name, a fixed "Hall",
    // and a fresh name that may match nothing. Case 2 wraps its literal in std::wstring because
    // every return of a lambda with deduced return type must have one type.
    const auto location = [&]() {
        switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return anyName();
        case 1:
            return anyName() + L", Unit 5, Front";
        case 2:
            return std::wstring(L"Hall");
        default:
            return name(in);
        }
    };
    // kind indexes this table. Kind 3 is the only one that takes the rack branch below.
    static const wchar_t* const nameTags[] = {L"SYSNAME", L"PATCHNAME", L"TERMNAME", L"RACKNAME"};
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
        Block block;
        const int kind = in.ConsumeIntegralInRange(0, 3);
        // The name attribute is put on the locked layer in one case of ten.
        block.attributes.push_back(
            {nameTags[kind], anyName(), in.ConsumeIntegralInRange(0, 9) == 0});
        if (kind == 3) {
            // Rack blocks get a front or side view tag instead of LOCATION, IP and RACK.
            block.attributes.push_back({L"RACKVIEW", in.ConsumeBool() ? L"FRONT" : L"SIDE"});
        } else {
            // LOCATION is added in five cases of six.
            if (in.ConsumeIntegralInRange(0, 5) != 0)
                block.attributes.push_back(
                    {L"LOCATION", location(), in.ConsumeIntegralInRange(0, 9) == 0});
            if (in.ConsumeBool())
                block.attributes.push_back({L"IP", name(in), in.ConsumeIntegralInRange(0, 9) == 0});
            if (in.ConsumeBool())
                block.attributes.push_back({L"RACK", L""});
        }
        // This second LOCATION can follow the first one, so a block may hold two LOCATION
        // attributes that disagree.
        if (in.ConsumeIntegralInRange(0, 5) != 0)
            block.attributes.push_back({L"LOCATION", location()});
        block.locked = in.ConsumeIntegralInRange(0, 9) == 0;
        made.blocks.push_back(block);
    }
    // Each pass adds two texts. Numbers run only from 1 to 4 and there are up to six passes, so
    // several report texts can share a number with different ends.
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        const std::wstring number = std::to_wstring(in.ConsumeIntegralInRange(1, 4));
        // Ends are fields joined by "|". For example: "A|BNC|OUT1||Hall|M".
        const std::wstring out = anyName() + L"|BNC|OUT1||" + location() + L"|M";
        const std::wstring into = anyName() + L"|BNC|IN1||" + location() + L"|M";
        made.texts.push_back(
            {number, kReportApp, {number, out, into}, in.ConsumeIntegralInRange(0, 9) == 0});
        // A blank keeps the marker on one line. "\\P" splits it into two lines.
        const std::wstring separator = in.ConsumeBool() ? L" " : L"\\P";
        made.texts.push_back({anyName() + separator + L"IN1",
                              kMarkerApp,
                              {number},
                              in.ConsumeIntegralInRange(0, 9) == 0});
    }
    return made;
}

// Only the layer is set here. The layer is locked at the end of draw, after every entity has been
// placed on it.
void lockLayerOf(AcDbEntity* entity)
{
    entity->setLayer(L"Locked");
}

// draw writes into the working database, so it must run right after the document it fills has been
// created. It runs once for each of the two documents, so both hold the same plan.
void draw(const Plan& plan)
{
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    {
        AcDbLayerTable* layers = nullptr;
        db->getLayerTable(layers, AcDb::kForWrite);
        auto* record = new AcDbLayerTableRecord;
        record->setName(L"Locked");
        layers->add(record);
        record->close();
        layers->close();
    }
    // There is one empty definition named "Device". Every reference uses it, and attributes exist
    // only on the references.
    AcDbObjectId definition;
    {
        AcDbBlockTable* table = nullptr;
        db->getBlockTable(table, AcDb::kForWrite);
        auto* record = new AcDbBlockTableRecord;
        record->setName(L"Device");
        table->add(definition, record);
        record->close();
        table->close();
    }
    // Model space stays open for write through both loops and is closed below.
    AcDbBlockTableRecord* space = fuzzsupport::openModelSpace(AcDb::kForWrite);
    for (const Block& block : plan.blocks) {
        auto* reference = new AcDbBlockReference(AcGePoint3d(0, 0, 0), definition);
        AcDbObjectId id;
        space->appendAcDbEntity(id, reference);
        for (const Attribute& a : block.attributes) {
            auto* attribute =
                new AcDbAttribute(AcGePoint3d(0, 0, 0), a.value.c_str(), a.tag.c_str());
            // The attribute is appended before its layer is set and before it is closed. The
            // reference is closed only after all of its attributes.
            reference->appendAttribute(attribute);
            if (a.locked)
                lockLayerOf(attribute);
            attribute->close();
        }
        if (block.locked)
            lockLayerOf(reference);
        reference->close();
    }
    for (const Text& text : plan.texts) {
        auto* mtext = new AcDbMText;
        mtext->setContents(text.contents.c_str());
        AcDbObjectId id;
        space->appendAcDbEntity(id, mtext);
        // The chain is one 1001 group followed by one 1000 group per value. It is released right
        // after setXData.
        resbuf* chain = acutBuildList(1001, text.application, RTNONE);
        resbuf* tail = chain;
        for (const std::wstring& value : text.values) {
            tail->rbnext = acutBuildList(1000, value.c_str(), RTNONE);
            tail = tail->rbnext;
        }
        mtext->setXData(chain);
        acutRelRb(chain);
        if (text.locked)
            lockLayerOf(mtext);
        mtext->close();
    }
    space->close();
    // Locking the layer comes last, after every entity is closed. The edits then meet objects they
    // may not change.
    AcDbLayerTable* layers = nullptr;
    db->getLayerTable(layers, AcDb::kForRead);
    AcDbLayerTableRecord* locked = nullptr;
    if (layers->getAt(L"Locked", locked, AcDb::kForWrite) == Acad::eOk) {
        locked->setIsLocked(true);
        locked->close();
    }
    layers->close();
}

// Zero to five items of six types. Sysname comes from the pool so items can match drawn names.
// Location is a fresh name that may or may not match.
QList<EquipmentItem> selection(FuzzedDataProvider& in, const Plan& plan)
{
    static const char* const types[] = {"Device", "Patch Panel", "Termination Panel",
                                        "Rack",   "Rack Side",   "Hard Option"};
    QList<EquipmentItem> items;
    for (int n = in.ConsumeIntegralInRange(0, 5); n > 0; --n) {
        EquipmentItem item;
        item.Type = types[in.ConsumeIntegralInRange(0, 5)];
        item.Sysname = QString::fromStdWString(
            plan.names[in.ConsumeIntegralInRange<std::size_t>(0, plan.names.size() - 1)]);
        item.Location = QString::fromStdWString(name(in));
        items.append(item);
    }
    return items;
}

void checkNothingLeftOpen()
{
    fuzzsupport::abortIfObjectsOpen();
    // Besides open objects, a document lock still held after an edit also fails the run.
    if (zhost::totalLockDepth() != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::startHost();
    // Every choice is consumed before either document is drawn, so both runs see the same plan,
    // selection and arguments.
    FuzzedDataProvider in(data, size);
    const Plan drawing = plan(in);
    const QList<EquipmentItem> items = selection(in, drawing);
    // 0 is a numbered rename, 1 renames to names, 2 deletes.
    const int edit = in.ConsumeIntegralInRange(0, 2);
    const QString base = QString::fromStdWString(name(in));
    const QString number =
        in.ConsumeBool() ? QString() : QString::number(in.ConsumeIntegral<int8_t>());
    QList<QString> names;
    // One target per selected item, drawn from the pool, so targets can equal names already in the
    // drawing.
    for (qsizetype k = 0; k < items.size(); ++k)
        names.append(QString::fromStdWString(
            drawing.names[in.ConsumeIntegralInRange<std::size_t>(0, drawing.names.size() - 1)]));

    // plain is created first. fast is created second and so is the document the first edit runs
    // on, until the switch to plain below.
    AcApDocument* plain = zhost::newDocument();
    draw(drawing);
    AcApDocument* fast = zhost::newDocument();
    draw(drawing);

    QStringList fastKept;
    QString fastCable;
    if (edit == 2) {
        // The refused items are kept in the order returned. The QStringList comparison below
        // depends on that order.
        for (const EditRefusal& refusal : EquipmentDeletes::Delete(items))
            fastKept.append(refusal.item);
    } else {
        const EquipmentRenames::Outcome outcome =
            edit == 0 ? EquipmentRenames::RenameNumbered(items, base, number)
                      : EquipmentRenames::RenameTo(items, names);
        for (const EditRefusal& refusal : outcome.refusals)
            fastKept.append(refusal.item);
        fastCable = outcome.refusedCable;
    }
    checkNothingLeftOpen();
    zhost::setCurrentDocument(plain);
    QStringList plainKept;
    QString plainCable;
    if (edit == 2) {
        // The plain delete returns bare names. RefusalPhrases::Item puts them in the form that the
        // other path's refusal.item is compared in.
        for (const QString& kept : plainedits::Delete(items))
            plainKept.append(RefusalPhrases::Item(kept));
    } else {
        const plainedits::Outcome outcome =
            edit == 0 ? plainedits::Rename(items, base, number)
                      : plainedits::Rename(items, QString(), QString(), &names);
        plainKept = outcome.refused;
        plainCable = outcome.refusedCable;
    }
    checkNothingLeftOpen();
    // The dumps, the refused items and the refused cable text must all agree.
    if (zhost::dumpDocument(fast) != zhost::dumpDocument(plain) || fastKept != plainKept
        || fastCable != plainCable) {
        // What differs, for the crash report.
        std::fprintf(stderr, "edit %d, kept %s / %s, cable %s / %s\none walk:\n%s\nplain:\n%s\n",
                     edit, qPrintable(fastKept.join('|')), qPrintable(plainKept.join('|')),
                     qPrintable(fastCable), qPrintable(plainCable),
                     zhost::dumpDocument(fast).c_str(), zhost::dumpDocument(plain).c_str());
        std::abort();
    }
    zhost::closeDocument(fast);
    zhost::closeDocument(plain);
    return 0;
}
