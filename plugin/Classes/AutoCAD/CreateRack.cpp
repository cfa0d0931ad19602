#include "Classes/AutoCAD/CreateRack.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "arxhost.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/NewEntities.h"
#include "Classes/Jigs/Jigs.h"
#include "GUI/autocad_get.h"

namespace {

std::function<void()>& buildProbe()
{
    static std::function<void()> probe;
    return probe;
}

// One rack unit in drawing units (a drawing unit is 10 mm).
const double unitSize = 4.4;

AcDbLine* lineOn(const wchar_t* layer, const AcGePoint3d& from, const AcGePoint3d& to)
{
    auto* line = new AcDbLine(from, to);
    line->setLayer(layer);
    return line;
}

// The frame, origin at its top centre, and the caption below it.
void RackBordersAndLabel(std::vector<AcDbEntity*>& entities, double height, double width,
                         const wchar_t* caption)
{
    const double half = width / 2;
    entities.push_back(
        lineOn(L"RackBorder", AcGePoint3d(-half, -height, 0), AcGePoint3d(half, -height, 0)));
    entities.push_back(
        lineOn(L"RackBorder", AcGePoint3d(half, -height, 0), AcGePoint3d(half, 0, 0)));
    entities.push_back(lineOn(L"RackBorder", AcGePoint3d(half, 0, 0), AcGePoint3d(-half, 0, 0)));
    entities.push_back(
        lineOn(L"RackBorder", AcGePoint3d(-half, 0, 0), AcGePoint3d(-half, -height, 0)));

    auto* text = new AcDbMText();
    text->setLayer(L"RackProperties");
    text->setLocation(AcGePoint3d(0, -height - 4, 0));
    text->setTextHeight(1.8);
    text->setWidth(width);
    text->setAttachment(AcDbMText::kBottomCenter);
    text->setContents(caption);
    entities.push_back(text);
}

// One tick left of the frame per unit boundary, the bottom one first.
void LinesSquare(std::vector<AcDbEntity*>& entities, int units, double width)
{
    const double left = -width / 2;
    for (int i = units; i >= 0; --i) {
        const double y = -unitSize * i;
        entities.push_back(
            lineOn(L"RackLines", AcGePoint3d(left, y, 0), AcGePoint3d(left - 2, y, 0)));
    }
}

// Unit numbers counted from the bottom, as constant attribute definitions.
void Numbers(std::vector<AcDbEntity*>& entities, int units, double width)
{
    const double left = -width / 2;
    for (int i = 0; i < units; ++i) {
        auto* number = new AcDbAttributeDefinition();
        number->setTag(L"Units");
        number->setLayer(L"RackUnits");
        number->setTextString(std::to_wstring(units - i).c_str());
        number->setHeight(2);
        number->setConstant(true);
        number->setVerifiable(true);
        number->setHorizontalMode(AcDb::kTextRight);
        number->setAlignmentPoint(AcGePoint3d(left - 2, -3.2 - unitSize * i, 0));
        entities.push_back(number);
    }
}

} // namespace

void CreateRack::DrawRack(QString side, QString rackName, QString rackUnits, QString width,
                          QString depth, QString unitSystem, bool checkDuplicates)
{
    // 1. One view per rack name and side.
    if (checkDuplicates) {
        const QList<Rack> racks = AutoCAD_Get::GetRackList();
        for (const Rack& rack : racks) {
            if (rack.name == rackName && rack.view.contains(side, Qt::CaseInsensitive)) {
                CommonMethods::WarnDuplicate("The rack " + rackName + " with the side " + side);
                return;
            }
        }
    }

    // 2. The document, locked for the whole build.
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;

    // 4. Sizes; text that is not a number counts as 0.
    double W = width.toDouble() * 25.4 / 10;
    const double H = rackUnits.toDouble() * unitSize;
    const bool imperial = unitSystem == "Imperial";
    if (side == "Side")
        W = imperial ? depth.toDouble() / 10 * 25.4 : depth.toDouble() / 10;
    // A side view without depth would have zero-length frame lines that read as vertical.
    if (side == "Side" && !(W > 0)) {
        acutPrintf(L"\nRack depth must be greater than 0. Operation stopped.\n");
        return;
    }

    zenta::DocumentWriteLock lock(document);

    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return;

    // 3. The new definition under a free name.
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk) {
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return;
    }
    AcDbBlockTableRecord* record = CommonMethods::CreateUniqueBlock(db, rackName, table);
    if (record == nullptr) {
        // The table is closed already and nothing was built.
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return;
    }
    const AcDbObjectId blockId = record->objectId();
    zenta::OpenedObject<AcDbBlockTable> tableGuard(table);
    zenta::OpenedObject<AcDbBlockTableRecord> recordGuard(record);
    // The rack layers are among the defaults; entities refuse a missing layer.
    AutoCADLayers::AddDefaultLayers();
    if (buildProbe())
        buildProbe()();

    // 5. Frame and caption by side.
    zenta::NewEntities pending;
    std::vector<AcDbEntity*>& entities = pending.items();
    std::string viewWord;
    if (side == "Front") {
        RackBordersAndLabel(entities, H, W, L"FRONT VIEW");
        viewWord = "FRONT";
    } else if (side == "Rear") {
        RackBordersAndLabel(entities, H, W, L"REAR VIEW");
        viewWord = "REAR";
    } else if (side == "Side") {
        RackBordersAndLabel(entities, H, W, L"SIDE VIEW");
        viewWord = "SIDE";
    }

    // 6. Ticks and unit numbers.
    // Ticks run from n down to 0: a size that truncates below 0 draws none.
    const double wholeUnits = std::trunc(rackUnits.toDouble());
    int n = 0;
    if (wholeUnits < 0)
        n = -1;
    else if (std::isfinite(wholeUnits) && wholeUnits < 1e6)
        n = static_cast<int>(wholeUnits);
    LinesSquare(entities, n, W);
    Numbers(entities, n, W);

    // 7. Everything into the definition, in order.
    pending.AppendAllAndClose(record);

    // 8. The attribute definitions the reference takes.
    std::string depthText = depth.toStdString();
    if (imperial)
        depthText += "\"";
    zenta::AppendAndClose(record,
                          CommonMethods::AttributeAdd(AcGePoint3d(0, 3, 0), "RackName", "RACKNAME",
                                                      rackName.toStdString(), 3.5, false));
    zenta::AppendAndClose(record,
                          CommonMethods::AttributeAdd(AcGePoint3d(0, -H - 2, 0), "RackProperties",
                                                      "RACKVIEW", viewWord, 2, true));
    zenta::AppendAndClose(record,
                          CommonMethods::AttributeAdd(AcGePoint3d(0, -H - 2, 0), "RackProperties",
                                                      "SIZE", rackUnits.toStdString(), 2, true));
    zenta::AppendAndClose(record,
                          CommonMethods::AttributeAdd(AcGePoint3d(0, -H - 2, 0), "RackProperties",
                                                      "DEPTH", depthText, 2, true));
    recordGuard.close();
    tableGuard.close();

    // 9. The user places the view.
    AcDbBlockReference* reference = DeviceJig::InsertBlockWithJig(blockId);
    if (reference == nullptr) {
        acutPrintf(L"\nOperation has been cancelled.");
        return;
    }
    zenta::OpenedObject<AcDbBlockReference> referenceGuard(reference);

    // 10-11. Its attributes.
    zenta::OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return;
    CommonMethods::UpdateAttributes({L"RACKNAME", L"RACKVIEW", L"DEPTH", L"SIZE"}, reference,
                                    modelSpace.get(), blockId);
}

void CreateRack::SetBuildProbeForTesting(std::function<void()> probe)
{
    buildProbe() = std::move(probe);
}
