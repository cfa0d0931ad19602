#pragma once

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "acdb.h"
#include "dbents.h"

// What patch panels and termination panels share: the port row and the placement of a column
// of one-row blocks, the first by the drag, the others 4 units below each other.
class PanelBuilder
{
public:
    PanelBuilder() = delete;

    // Layers of one kind of panel, the row's and the attributes'.
    struct Layers
    {
        std::string border;
        std::string number;
        std::string direction;
    };

    // Appends the left square and stub and the left port number of a row (W the panel width).
    static void AppendLeftHalf(std::vector<AcDbEntity*>& entities, double width, int port,
                               const Layers& layers);
    // Appends a whole row: both squares, the middle line, both stubs, both port numbers and
    // the two direction labels ("A" and "B" for empty texts).
    static void AppendFullRow(std::vector<AcDbEntity*>& entities, double width,
                              const QString& directionA, const QString& directionB, int port,
                              const Layers& layers);

    // Appends the attribute definitions of a row, in order: the name (shown) and LOCATION
    // (hidden) left-justified at the centre, then each of `more` right-justified: TYPE shown on
    // typeLayer at typeAt, the others hidden at the centre.
    static void AppendRowAttributes(std::vector<AcDbEntity*>& entities,
                                    const std::string& nameLayer, const std::string& nameTag,
                                    const std::string& name, const std::string& typeLayer,
                                    const AcGePoint3d& typeAt,
                                    const std::vector<std::pair<std::string, std::string>>& more);

    // Appends the entities of row k (the row, then its attribute definitions), all new.
    using RowMaker = std::function<void(int k, std::vector<AcDbEntity*>& entities)>;

    // Draws a panel of rowCount rows named panelName: the duplicate test, the layers, one block
    // definition per row, the drag for row 0 and the rows below it, each reference given the
    // attributes of `tags`. Locks the current document for the whole run.
    static void Build(const QString& panelName, bool checkDuplicates,
                      const std::vector<std::string>& layerNames, int rowCount,
                      const RowMaker& makeRow, const std::vector<std::wstring>& tags);

    // The depth text stored with a panel: an inch mark follows it in the "Imperial" system.
    static std::string DepthText(const QString& depth, const QString& unitSystem);
};
