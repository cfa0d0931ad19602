#include "Classes/AutoCAD/CreatePatch.h"

#include "Classes/Attributes/CommonMethods.h"
#include "Classes/Attributes/TextNumbers.h"
#include "Classes/AutoCAD/PanelBuilder.h"
#include "GUI/AppSettings.h"

namespace {

AppSettings appSettingsCreatePatch;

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

    const auto makeRow = [&](int k, std::vector<AcDbEntity*>& entities) {
        DrawConnectors(entities, panelWidth, directionA, directionB, start + k);
        const AcGePoint3d centre(-1, -1.8, 0);
        entities.push_back(
            CommonMethods::AttributeAdd(centre, "PatchName", "PATCHNAME", name, 1.8, false));
        entities.push_back(
            CommonMethods::AttributeAdd(centre, "PatchName", "LOCATION", "", 1.8, true));
        entities.push_back(CommonMethods::AttributeAddRight(centre, "PatchName", "QUANTITY",
                                                            portCount, 1.8, true));
        entities.push_back(CommonMethods::AttributeAddRight(
            AcGePoint3d(-panelWidth / 2 - 2.1, -4, 0), "PatchConn", "TYPE", type, 1.5, false));
        entities.push_back(
            CommonMethods::AttributeAddRight(centre, "PatchName", "PATCHHEIGHT", units, 1.8, true));
        entities.push_back(CommonMethods::AttributeAddRight(centre, "PatchName", "PATCHWIDTH",
                                                            rackWidth, 1.8, true));
        entities.push_back(CommonMethods::AttributeAddRight(centre, "PatchName", "PATCHDEPTH",
                                                            depthText, 1.8, true));
    };

    PanelBuilder::Build(panelName, checkDuplicates,
                        {"PatchBorder", "PatchNumber", "PatchDirection", "PatchName", "PatchConn"},
                        ports, makeRow,
                        {L"PATCHNAME", L"QUANTITY", L"LOCATION", L"TYPE", L"PATCHHEIGHT",
                         L"PATCHWIDTH", L"PATCHDEPTH"});
}
