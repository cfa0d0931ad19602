// The cable reader and every cable edit walker on report and marker data of any shape: texts
// and markers whose chains hold texts with "|" and numbers of any bit pattern, one well-formed
// cable beside them, then a sequence of deletes, renumberings (huge numbers included), rack
// and device renames, each followed by a fresh read of the list. Nothing may stay open or
// locked, and a renumbering refused must leave the drawing as it was.
#include "Classes/CableList/CableListMethods.h"
#include "Classes/HostObjects/HostGuards.h"
#include "common.h"
#include "dbents.h"
#include "xdata.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <vector>

namespace {

// The same application names the benchmark drawing uses for report and marker data; both are
// registered again in each run's fresh document.
const ACHAR* const kReportApp = L"QORMMarkCablesReport";
const ACHAR* const kMarkerApp = L"QORMAdvancedCabling";

using Placements = QMap<QString, CableListMethods::CablePlacement>;

// appendToModelSpace closes the entity, so it is reopened for write to attach the chain. The chain
// is freed on every path, so callers hand it over; if the reopen fails, the entity stays without
// data.
AcDbObjectId append(AcDbEntity* entity, resbuf* chain)
{
    const AcDbObjectId id = fuzzsupport::appendToModelSpace(entity);
    AcDbEntity* opened = nullptr;
    if (acdbOpenAcDbEntity(opened, id, AcDb::kForWrite) == Acad::eOk) {
        opened->setXData(chain);
        opened->close();
    }
    acutRelRb(chain);
    return id;
}

AcDbMText* text(const std::wstring& contents)
{
    auto* mtext = new AcDbMText;
    mtext->setContents(contents.c_str());
    return mtext;
}

// Arbitrary bytes are decoded as UTF-8, with invalid sequences replaced by Qt, so any input gives
// a wide text.
std::wstring wide(const std::string& bytes)
{
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdWString();
}

// A cable number: a short text, now and then one far too large for the host to store.
QString number(FuzzedDataProvider& in)
{
    QString value = QString::fromStdWString(wide(in.ConsumeRandomLengthString(12)));
    // Taken when the draw in 0..15 is 0, one chance in sixteen: 17000 'N's go in front of the
    // short text.
    if (in.ConsumeIntegralInRange(0, 15) == 0)
        value = QString(17000, QLatin1Char('N')) + value;
    return value;
}

void drawCables(FuzzedDataProvider& in)
{
    // The well-formed cable: a text "1" whose report chain holds the number and then the out end
    // and the in end as '|'-separated fields, and a marker text carrying the same number.
    append(text(L"1"),
           acutBuildList(1001, kReportApp, 1000, L"1", 1000, L"CAM1|SDI|1||R1, Unit 5, FRONT|AX",
                         1000, L"DEC1|RJ45|1||Hall|dm", RTNONE));
    append(text(L"CAM1 IN1"), acutBuildList(1001, kMarkerApp, 1000, L"1", RTNONE));
    const int texts = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < texts; ++i)
        append(text(wide(in.ConsumeRandomLengthString(12))),
               fuzzsupport::chainWithAnyNumbers(kReportApp, in, 8));
    const int markers = in.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < markers; ++i) {
        AcDbEntity* entity = nullptr;
        // A marker is either a text of random contents or a bare two-vertex polyline, the two
        // kinds a cable end is drawn with.
        if (in.ConsumeBool()) {
            entity = text(wide(in.ConsumeRandomLengthString(12)));
        } else {
            auto* line = new AcDbPolyline;
            line->addVertexAt(0, AcGePoint2d(0, 0));
            line->addVertexAt(1, AcGePoint2d(10, 0));
            entity = line;
        }
        append(entity, fuzzsupport::chainWithAnyNumbers(kMarkerApp, in, 4));
    }
}

// Every live entity's contents and data, in model-space order.
std::vector<std::wstring> drawingState()
{
    // Each row is the text contents (empty for non-texts), then for each node of both chains its
    // type code and, for strings only, its value, behind a 0x1f separator; a changed non-string
    // value does not alter the row.
    std::vector<std::wstring> state;
    AcDbBlockTableRecord* space = fuzzsupport::openModelSpace(AcDb::kForRead);
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        // An entity that cannot be opened gives no row, so it shifts the rows after it.
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        std::wstring row;
        if (const AcDbMText* mtext = AcDbMText::cast(entity))
            row = mtext->contentsConst();
        for (const ACHAR* app : {kReportApp, kMarkerApp}) {
            zenta::ResbufChain chain(entity->xData(app));
            for (const resbuf* node = chain.get(); node; node = node->rbnext) {
                row += L"\x1f" + std::to_wstring(node->restype) + L":";
                if (zhost::rbKind(node->restype) == zhost::RbKind::kString && node->resval.rstring)
                    row += node->resval.rstring;
            }
        }
        // Closed before the iterator steps on, so this read itself leaves nothing for the
        // open-object check.
        entity->close();
        state.push_back(row);
    }
    delete it;
    space->close();
    return state;
}

void checkNothingLeftOpen()
{
    fuzzsupport::abortIfObjectsOpen();
    // Lock depth is checked too, because cases 3 and 4 hold a document write lock and the edit
    // walkers may take their own.
    if (zhost::totalLockDepth() != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::startHost();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Each run starts from an empty document, so edits from earlier inputs never carry over.
    zhost::resetForTest();
    AcApDocument* document = zhost::newDocument();
    acdbRegApp(kReportApp);
    acdbRegApp(kMarkerApp);
    drawCables(in);

    Placements placements;
    // GetCableList fills placements, which case 4 passes back to the update; both are cleared and
    // refilled after every step.
    QList<CableItem> cables = CableListMethods::GetCableList(placements);
    const int steps = in.ConsumeIntegralInRange(1, 4);
    // The loop also stops once the input is used up, so the last steps do not run on default
    // values.
    for (int step = 0; step < steps && in.remaining_bytes() > 0; ++step) {
        // Numbers of the list and numbers of the input alike.
        const auto pick = [&]() -> QString {
            // Half the time the number comes from the current list, so edits hit cables that
            // exist; the emptiness test comes first because the index range 0..size-1 needs a
            // non-empty list.
            if (!cables.isEmpty() && in.ConsumeBool())
                return cables
                    .at(in.ConsumeIntegralInRange<int>(0, static_cast<int>(cables.size()) - 1))
                    .CableNumber;
            return number(in);
        };
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0:
            CableListMethods::RemoveCables({pick(), pick()});
            break;
        case 1: {
            const std::vector<std::wstring> before = drawingState();
            // The state is taken before the call; because of the &&, the drawing is read again
            // only when the renumbering was refused.
            if (!CableListMethods::RenumberCables({{pick(), number(in)}, {pick(), number(in)}})
                && drawingState() != before)
                std::abort();
            break;
        }
        case 2:
            CableListMethods::ReplaceCableNumbers({{AcString(pick().toStdWString().c_str()),
                                                    AcString(number(in).toStdWString().c_str())}});
            break;
        case 3: {
            // The lock lives only for this case block and is released at the break, before the
            // check that no lock depth is left.
            zenta::DocumentWriteLock lock(document);
            CableListMethods::UpdateCableLocations(pick().toStdString(), number(in).toStdString());
            break;
        }
        case 4: {
            if (cables.isEmpty())
                break;
            EquipmentItem device;
            // Half the time this is the in-end device of the first cable, so the rename can match
            // a real cable end.
            device.Sysname = in.ConsumeBool() ? cables.first().SysnameIn : number(in);
            device.Location = number(in);
            const std::string newNumber = number(in).toStdString();
            const std::string newName =
                in.ConsumeBool() ? number(in).toStdString() : "zenta_sysname_not_changed";
            zenta::DocumentWriteLock lock(document);
            // A write the check refuses must leave the drawing as it was.
            const std::vector<std::wstring> before = drawingState();
            // The acceptance check runs with the same arguments before the write itself, and a
            // refused update must leave every row unchanged.
            const bool accepted = CableListMethods::UpdateCableItemAccepted(
                placements, cables.first(), device, newNumber, newName);
            CableListMethods::UpdateCableItem(placements, cables.first(), device, newNumber,
                                              newName);
            if (!accepted && drawingState() != before)
                std::abort();
            break;
        }
        case 5: {
            // The same number goes to both removers: first the objects carrying it, then the
            // report texts.
            const AcString value(pick().toStdWString().c_str());
            CableListMethods::RemoveObjectsByCableNumber(value);
            CableListMethods::RemoveMTextIfCableNumberAndReportXData(value);
            break;
        }
        case 6: {
            const AcString from(pick().toStdWString().c_str());
            const AcString to(number(in).toStdWString().c_str());
            CableListMethods::ReplaceCableNumberInXData(from, to);
            CableListMethods::ReplaceMTextIfHasReportXData(from, to);
            break;
        }
        default:
            CableListMethods::ReplaceMTextPrefixByVariable(
                AcString(pick().toStdWString().c_str()),
                AcString(number(in).toStdWString().c_str()));
            break;
        }
        // The check runs after the edit and again after the reread, so a leak shows up either in
        // the edit or in the reader.
        checkNothingLeftOpen();
        placements.clear();
        // The list is read again so that the next step's picks use numbers as they stand after
        // this edit.
        cables = CableListMethods::GetCableList(placements);
        checkNothingLeftOpen();
    }
    return 0;
}
