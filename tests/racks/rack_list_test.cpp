// The racks found in the drawing: one record per rack view, in model-space order.
#include "rackprobe.h"

#include "GUI/autocad_get.h"

using namespace racks;

namespace {

class RackListTest : public ZentaTest
{
};

std::vector<std::string> rows(const QList<Rack>& racks)
{
    std::vector<std::string> out;
    for (const Rack& rack : racks)
        out.push_back((rack.name + "|" + rack.view + "|" + rack.size + "|" + rack.unusedText1
                       + rack.unusedText2)
                          .toStdString());
    return out;
}

} // namespace

TEST_F(RackListTest, EmptyDrawingHasNoRacks)
{
    placeDevice(L"D1", 0, 0);
    EXPECT_TRUE(AutoCAD_Get::GetRackList().empty());
}

TEST_F(RackListTest, EveryViewIsOneRecordInModelSpaceOrder)
{
    drawRack("Front", "R1", "42", "0,0");
    placeDevice(L"D1", 300, 0);
    drawRack("Side", "R1", "42", "100,0");
    drawRack("Rear", "R1", "42", "200,0");
    drawRack("Front", "R2", "12", "400,0");
    EXPECT_EQ(
        rows(AutoCAD_Get::GetRackList()),
        (std::vector<std::string>{"R1|FRONT|42|", "R1|SIDE|42|", "R1|REAR|42|", "R2|FRONT|12|"}));
}

TEST_F(RackListTest, AttributesAreTakenAsStored)
{
    // An empty name, a missing SIZE, and texts that are not upper case.
    placeBlock(L"Plain", {{0, 0, 1, 0}}, AcGePoint3d(0, 0, 0),
               {{L"RACKNAME", L""}, {L"RACKVIEW", L"FRONT"}, {L"SIZE", L"4"}});
    placeBlock(L"Plain", {{0, 0, 1, 0}}, AcGePoint3d(10, 0, 0),
               {{L"RACKNAME", L" r 2 "}, {L"RACKVIEW", L"front"}});
    EXPECT_EQ(rows(AutoCAD_Get::GetRackList()),
              (std::vector<std::string>{"|FRONT|4|", " r 2 |front|not_found|"}));
}

TEST_F(RackListTest, DefinitionsAndNestedReferencesAreNotRacks)
{
    drawRack("Front", "R1", "4", "escape"); // a definition without a reference
    EXPECT_TRUE(AutoCAD_Get::GetRackList().empty());
}
