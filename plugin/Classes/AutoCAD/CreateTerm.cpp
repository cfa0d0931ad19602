/*
 * Builds a terminal or single-pole panel block through PanelBuilder. The kind picks the row
 * geometry. Each entry of types becomes one row, numbered from the start number, and every row
 * carries the same name, height, width, depth and joined type list as attributes. An empty type
 * list draws nothing.
 */
#include "Classes/AutoCAD/CreateTerm.h"

#include "Classes/Attributes/TextNumbers.h"
#include "Classes/AutoCAD/PanelBuilder.h"
#include "GUI/AppSettings.h"

namespace {

AppSettings appSettingsCreateTerm;

// Layers of the row geometry; they also lead the five-layer list handed to Build.
const PanelBuilder::Layers kRowLayers{"TermBorder", "TermNumber", "TermDirection"};

// Single-pole panels are always drawn 14 wide.
const double kSinglePoleWidth = 14;

void DrawConnectorTerm(std::vector<AcDbEntity*>& entities, double width, const QString& directionA,
                       const QString& directionB, int port)
{
    PanelBuilder::AppendFullRow(entities, width, directionA, directionB, port, kRowLayers);
}

void DrawConnectorSinglePole(std::vector<AcDbEntity*>& entities, double width, int port)
{
    PanelBuilder::AppendLeftHalf(entities, width, port, kRowLayers);
}

} // namespace

void CreateTerm::CreateTermPanel(QString kind, QString panelName, QString startNumber,
                                 QList<QString> types, QString directionA, QString directionB,
                                 QString unitSystem, QString depth, QString width,
                                 QString rackUnits, bool checkDuplicates)
{
    if (types.isEmpty())
        return;

    const bool singlePole = kind == "SinglePole";
    const bool termPanel = kind == "TermPanel";
    // Read once per call and used both for the termination row geometry and for the text position
    // F.
    const double panelWidth = appSettingsCreateTerm.TerminationPanelWidth();
    // Where the TYPE text stands; any kind but a single pole takes the setting's width.
    const double F = singlePole ? 19 : panelWidth + 6;
    const int start = TextNumbers::NumberFromText(startNumber);

    const std::string name = panelName.toStdString();
    const std::string units = rackUnits.toStdString();
    const std::string rackWidth = width.toStdString();
    const std::string depthText = PanelBuilder::DepthText(depth, unitSystem);
    // Every type followed by a comma, the last one included: "RJ45" and "BNC" give "RJ45,BNC,".
    QString all;
    for (const QString& type : types)
        all += type + ",";
    const std::string description = all.toStdString();

    // Row k gets port number start + k and the k-th type. A kind other than TermPanel or
    // SinglePole gets attributes only, with no border, number or direction geometry.
    const auto makeRow = [&](int k, std::vector<AcDbEntity*>& entities) {
        if (termPanel)
            DrawConnectorTerm(entities, panelWidth, directionA, directionB, start + k);
        else if (singlePole)
            DrawConnectorSinglePole(entities, kSinglePoleWidth, start + k);
        // The name text sits at x = -F/2 + 0.9: with a setting width of 20, F is 26 and x is
        // -12.1; a single pole gives -9.5 + 0.9 = -8.6.
        PanelBuilder::AppendRowAttributes(entities, "TermName", "TERMNAME", name, "TermConn",
                                          AcGePoint3d(-F / 2 + 0.9, -4, 0),
                                          {{"TYPE", types.at(k).toStdString()},
                                           {"TERMHEIGHT", units},
                                           {"TERMWIDTH", rackWidth},
                                           {"FULL DESCRIPTION", description},
                                           {"TERMDEPTH", depthText}});
    };

    // The row count is the number of types, and makeRow fills each row.
    PanelBuilder::Build(panelName, checkDuplicates,
                        {"TermBorder", "TermNumber", "TermDirection", "TermName", "TermConn"},
                        static_cast<int>(types.size()), makeRow,
                        {L"TERMNAME", L"TYPE", L"LOCATION", L"FULL DESCRIPTION", L"TERMHEIGHT",
                         L"TERMWIDTH", L"TERMDEPTH"});
}
