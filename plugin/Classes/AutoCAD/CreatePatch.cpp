/*
 * Builds a patch panel through PanelBuilder. The start number and quantity are parsed from text,
 * and the panel width comes from the settings. PanelBuilder::Build receives the panel name, the
 * duplicate check, the five layers, the port count and makeRow, which fills one row's entities.
 * Each row holds a full connector row with its port number, the name attribute and the property
 * attributes. The last argument lists the attribute tags.
 */
#include "Classes/AutoCAD/CreatePatch.h"

#include "Classes/Attributes/TextNumbers.h"
#include "Classes/AutoCAD/PanelBuilder.h"
#include "GUI/AppSettings.h"

namespace {

AppSettings appSettingsCreatePatch;

// Layers of each row's border, port number and direction texts.
const PanelBuilder::Layers kRowLayers{"PatchBorder", "PatchNumber", "PatchDirection"};

void DrawConnectors(std::vector<AcDbEntity*>& entities, double width, const QString& directionA,
                    const QString& directionB, int port)
{
    PanelBuilder::AppendFullRow(entities, width, directionA, directionB, port, kRowLayers);
}

} // namespace

void CreatePatch::CreatePatchPanel(QString panelName, QString startNumber, QString connectorType,
                                   QString directionA, QString directionB, QString unitSystem,
                                   QString depth, QString width, QString rackUnits,
                                   QString quantity, bool checkDuplicates)
{
    const int start = TextNumbers::NumberFromText(startNumber);
    const int ports = TextNumbers::QuantityFromText(quantity);
    const double panelWidth = appSettingsCreatePatch.PatchPanelWidth();

    const std::string name = panelName.toStdString();
    const std::string type = connectorType.toStdString();
    const std::string units = rackUnits.toStdString();
    const std::string rackWidth = width.toStdString();
    const std::string portCount = quantity.toStdString();
    const std::string depthText = PanelBuilder::DepthText(depth, unitSystem);

    // Row k carries port number start + k; for example, with start 5, row 2 is port 7.
    const auto makeRow = [&](int k, std::vector<AcDbEntity*>& entities) {
        DrawConnectors(entities, panelWidth, directionA, directionB, start + k);
        // The name attribute sits 2.1 left of the row's left edge and 4 below its origin; with a
        // width of 48 that is x = -26.1.
        PanelBuilder::AppendRowAttributes(entities, "PatchName", "PATCHNAME", name, "PatchConn",
                                          AcGePoint3d(-panelWidth / 2 - 2.1, -4, 0),
                                          {{"QUANTITY", portCount},
                                           {"TYPE", type},
                                           {"PATCHHEIGHT", units},
                                           {"PATCHWIDTH", rackWidth},
                                           {"PATCHDEPTH", depthText}});
    };

    PanelBuilder::Build(panelName, checkDuplicates,
                        {"PatchBorder", "PatchNumber", "PatchDirection", "PatchName", "PatchConn"},
                        ports, makeRow,
                        {L"PATCHNAME", L"QUANTITY", L"LOCATION", L"TYPE", L"PATCHHEIGHT",
                         L"PATCHWIDTH", L"PATCHDEPTH"});
}
