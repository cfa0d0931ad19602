/*
 * Draws a patch or termination panel as a column of one-row blocks. The helpers in the anonymous
 * namespace create new lines and multiline texts, push each into the caller's vector and set its
 * layer. The public Append methods are built from them and fill a vector of the kind a RowMaker
 * receives. Build locks the current document and rejects a taken sysname. It then calls defineRow
 * for each row, which makes a fresh block definition and fills it through the RowMaker. Row 0 is
 * placed with the jig, the other rows are inserted straight below it, and every reference gets its
 * attributes from the tags.
 */
#include "Classes/AutoCAD/PanelBuilder.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/HostObjects/HostGuards.h"
#include "Classes/HostObjects/NewEntities.h"
#include "Classes/Jigs/Jigs.h"
#include "Classes/Records/EquipmentItem.h"
#include "GUI/autocad_get.h"

#include "arxhost.h"

namespace {

void addLine(std::vector<AcDbEntity*>& entities, double x1, double y1, double x2, double y2,
             const std::string& layer)
{
    // The line is not yet in the database; from here on, the vector holds the only pointer to it.
    auto* line = new AcDbLine(AcGePoint3d(x1, y1, 0), AcGePoint3d(x2, y2, 0));
    entities.push_back(line);
    line->setLayer(CommonMethods::Utf8ToWstring(layer).c_str());
}

// A 3-unit-high frame from y -0.5 to -3.5, with its midline at y -2 where the stubs and the middle
// line run. It is drawn as four separate lines, clockwise from the top edge.
void addSquare(std::vector<AcDbEntity*>& entities, double left, double right,
               const std::string& layer)
{
    addLine(entities, left, -0.5, right, -0.5, layer);
    addLine(entities, right, -0.5, right, -3.5, layer);
    addLine(entities, right, -3.5, left, -3.5, layer);
    addLine(entities, left, -3.5, left, -0.5, layer);
}

void addText(std::vector<AcDbEntity*>& entities, double x, double y, double height,
             const QString& contents, const std::string& layer)
{
    auto* text = new AcDbMText();
    entities.push_back(text);
    text->setLocation(AcGePoint3d(x, y, 0));
    text->setTextHeight(height);
    text->setContents(CommonMethods::QStringToWstring(contents).c_str());
    text->setLayer(CommonMethods::Utf8ToWstring(layer).c_str());
}

// The port number of one side; its placement and size follow the number of digits.
void addPortNumber(std::vector<AcDbEntity*>& entities, double left, double right, int port,
                   bool leftSide, const std::string& layer)
{
    // One digit sits at left, or at right + 0.1 on the right side. Two digits move 0.5 left, or
    // 0.4 on the right. Three or more digits move 0.9 left, drop to height 1.4 and get the MText
    // width factor 0.9. Negative ports take the one-digit placement. For example, port 42 on the
    // right side with right = 6 starts at x 5.6.
    const QString number = QString::number(port);
    if (port >= 100)
        addText(entities, leftSide ? left - 0.9 : right - 0.9, -1, 1.4, "\\W0.9;" + number, layer);
    else if (port >= 10)
        addText(entities, leftSide ? left - 0.5 : right - 0.4, -1, 1.5, number, layer);
    else
        addText(entities, leftSide ? left : right + 0.1, -1, 1.5, number, layer);
}

// Opens the block table, makes the next block definition of the panel and fills it with row k.
// The null id (with a message) when no definition can be made.
AcDbObjectId defineRow(AcDbDatabase* db, const QString& panelName, int k,
                       const std::vector<std::string>& layerNames,
                       const PanelBuilder::RowMaker& makeRow)
{
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForWrite) != Acad::eOk || table == nullptr) {
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return AcDbObjectId();
    }
    AcDbBlockTableRecord* created = CommonMethods::CreateUniqueBlock(db, panelName, table);
    if (created == nullptr) {
        // CreateUniqueBlock has closed the table already.
        acutPrintf(L"\nCannot create the block definition. Operation stopped.\n");
        return AcDbObjectId();
    }
    // The guards are made only after both opens succeed, so the failure paths above close nothing
    // through them. They are destroyed record first, then table, after the return value has been
    // read from the record.
    zenta::OpenedObject<AcDbBlockTable> tableGuard(table);
    zenta::OpenedObject<AcDbBlockTableRecord> record(created);

    // The panel layers are not among the default ones; the host refuses a missing layer.
    AutoCADLayers::AddLayersInternal(layerNames);

    zenta::NewEntities entities;
    // makeRow only fills the vector; AppendAllAndClose then puts its entities into the new record.
    makeRow(k, entities.items());
    entities.AppendAllAndClose(record.get());
    return record->objectId();
}

bool nameTaken(const QString& panelName)
{
    // The list is read once per call; a named item whose sysname is equal under QString == counts
    // as taken.
    for (const EquipmentItem& item : AutoCAD_Get::GetEquipmentList()) {
        // Only the rows of devices, panels and racks carry a system name.
        const bool named = item.Type == "Device" || item.Type == "Patch Panel"
                           || item.Type == "Termination Panel" || item.Type == "Rack";
        if (named && item.Sysname == panelName)
            return true;
    }
    return false;
}

} // namespace

void PanelBuilder::AppendLeftHalf(std::vector<AcDbEntity*>& entities, double width, int port,
                                  const Layers& layers)
{
    // The right argument (width/2 - 3) is not used for a left-side number. With width 20, the
    // square spans x -11 to -8, the stub runs from -11 to -13 at y -2, and the number starts at x
    // -10.
    const double left = -width / 2;
    addSquare(entities, left - 1, left + 2, layers.border);
    addLine(entities, left - 1, -2, left - 3, -2, layers.border);
    addPortNumber(entities, left, width / 2 - 3, port, true, layers.number);
}

void PanelBuilder::AppendFullRow(std::vector<AcDbEntity*>& entities, double width,
                                 const QString& directionA, const QString& directionB, int port,
                                 const Layers& layers)
{
    // With width 20, the squares span -11 to -8 and 6 to 9, and the middle line joins 6 to -8. The
    // stubs run from -11 to -13 and from 9 to 11. A one-digit right number starts at 7.1, inside
    // the right square. The labels start at x -7.5 and x 5 with height 1.
    const double left = -width / 2;
    const double right = width / 2;
    addSquare(entities, left - 1, left + 2, layers.border);
    addSquare(entities, right - 4, right - 1, layers.border);
    addLine(entities, right - 4, -2, left + 2, -2, layers.border);
    addLine(entities, left - 1, -2, left - 3, -2, layers.border);
    addLine(entities, right - 1, -2, right + 1, -2, layers.border);
    addPortNumber(entities, left, right - 3, port, true, layers.number);
    addPortNumber(entities, left, right - 3, port, false, layers.number);
    addText(entities, left + 2.5, -2.2, 1, directionA.isEmpty() ? "A" : directionA,
            layers.direction);
    addText(entities, right - 5, -2.2, 1, directionB.isEmpty() ? "B" : directionB,
            layers.direction);
}

void PanelBuilder::AppendRowAttributes(std::vector<AcDbEntity*>& entities,
                                       const std::string& nameLayer, const std::string& nameTag,
                                       const std::string& name, const std::string& typeLayer,
                                       const AcGePoint3d& typeAt,
                                       const std::vector<std::pair<std::string, std::string>>& more)
{
    // Every attribute except TYPE shares this anchor, so the hidden ones sit under the shown name.
    const AcGePoint3d centre(-1, -1.8, 0);
    entities.push_back(CommonMethods::AttributeAdd(centre, nameLayer, nameTag, name, 1.8, false));
    entities.push_back(CommonMethods::AttributeAdd(centre, nameLayer, "LOCATION", "", 1.8, true));
    for (const auto& [tag, text] : more) {
        // TYPE is matched exactly; any other tag in `more` becomes a hidden attribute at the
        // centre.
        if (tag == "TYPE")
            entities.push_back(
                CommonMethods::AttributeAddRight(typeAt, typeLayer, tag, text, 1.5, false));
        else
            entities.push_back(
                CommonMethods::AttributeAddRight(centre, nameLayer, tag, text, 1.8, true));
    }
}

std::string PanelBuilder::DepthText(const QString& depth, const QString& unitSystem)
{
    // Depth 24 becomes 24 followed by an inch mark under "Imperial" and stays 24 otherwise. The
    // comparison is exact, so "imperial" gets no mark.
    return (unitSystem == "Imperial" ? depth + "\"" : depth).toStdString();
}

void PanelBuilder::Build(const QString& panelName, bool checkDuplicates,
                         const std::vector<std::string>& layerNames, int rowCount,
                         const RowMaker& makeRow, const std::vector<std::wstring>& tags)
{
    // Without a current document, nothing is drawn and nothing is printed.
    AcApDocument* document = acDocManager->curDocument();
    if (document == nullptr)
        return;
    // The lock lasts until Build returns and covers the duplicate test, every definition and every
    // reference.
    zenta::DocumentWriteLock lock(document);

    // The name is tested before any definition is made, so a taken name leaves the drawing
    // unchanged.
    if (checkDuplicates && nameTaken(panelName)) {
        CommonMethods::WarnDuplicate("The sysname " + panelName);
        return;
    }

    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (db == nullptr)
        return;

    // Row 0 is defined before the drag so that the jig moves the real block.
    const AcDbObjectId firstId = defineRow(db, panelName, 0, layerNames, makeRow);
    if (firstId.isNull())
        return;

    // p receives the point where row 0 was placed, and every later row is laid out from it.
    AcGePoint3d p;
    zenta::OpenedObject<AcDbBlockReference> first(DeviceJig::InsertBlockWithJig(firstId, p));
    if (!first) {
        acutPrintf(L"\nOperation has been cancelled.");
        return;
    }

    zenta::OpenedObject<AcDbBlockTableRecord> modelSpace;
    if (CommonMethods::GetModelSpace(modelSpace, db, AcDb::kForWrite) != Acad::eOk)
        return; // the first row stays without attributes
    CommonMethods::UpdateAttributes(tags, first.get(), modelSpace.get(), firstId);
    // Row 0's reference is closed here, while model space stays open for write for the appends in
    // the loop.
    first.close();

    // Row k goes 4k units below row 0, so its squares span p.y-4k-0.5 to p.y-4k-3.5, leaving a
    // 1-unit gap to the next row. For example, row 2 sits at p.y-8.
    for (int k = 1; k < rowCount; ++k) {
        const AcDbObjectId blockId = defineRow(db, panelName, k, layerNames, makeRow);
        // A failed definition ends the run; rows already placed stay in the drawing.
        if (blockId.isNull())
            return;
        auto* placed = new AcDbBlockReference(AcGePoint3d(p.x, p.y - 4.0 * k, p.z), blockId);
        AcDbObjectId referenceId;
        // The failed reference never went to the database, so it is deleted here and the next row
        // is still tried.
        if (modelSpace->appendAcDbEntity(referenceId, placed) != Acad::eOk) {
            delete placed;
            continue;
        }
        // appendAcDbEntity leaves the new reference open for write; the guard closes it once its
        // attributes are filled.
        zenta::OpenedObject<AcDbBlockReference> reference(placed);
        CommonMethods::UpdateAttributes(tags, reference.get(), modelSpace.get(), blockId);
    }
}
