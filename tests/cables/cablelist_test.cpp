// The cable list read back from the cable-number texts: one item per number, Ids without gaps,
// the placement map with every text, and the report row's slots.
#include "GUI/autocad_get.h"
#include "cables_support.h"

using namespace cables;

namespace {

// The fixture adds nothing to ZentaTest. Each test uses the drawing that ZentaTest prepares.
class CableList : public ZentaTest
{
};

TEST_F(CableList, DrawingWithoutReportTextsGivesNothing)
{
    // Neither a plain MText nor a marker carries report data, so both the list and the map stay
    // empty.
    StaticGeometry::AddMText(AcGePoint2d(0, 0), AcString(L"5"));
    addMarker(L"5", 10);
    QMap<QString, CableListMethods::CablePlacement> placements;
    EXPECT_TRUE(CableListMethods::GetCableList(placements).isEmpty());
    EXPECT_TRUE(placements.isEmpty());
}

TEST_F(CableList, RepeatedNumberIsListedOnceFromItsFirstText)
{
    const AcDbObjectId first = addCableText(L"5", 0);
    const AcDbObjectId other = addCableText(L"7", 10);
    // The second "5" has other end data, so it shows whether the first or the second text gives
    // the item.
    const AcDbObjectId second =
        addCableText(L"5", 20, L"CAM9|SDI|1||Elsewhere|X Y", L"DEC9|RJ45|1||R9|X Z");
    QMap<QString, CableListMethods::CablePlacement> placements;
    const QList<CableItem> list = CableListMethods::GetCableList(placements);
    ASSERT_EQ(list.size(), 2);
    // Ids count 1, 2 in list order. Here that is the order of first appearance, 5 then 7.
    EXPECT_EQ(list[0].Id, "1");
    EXPECT_EQ(list[0].CableNumber, "5");
    EXPECT_EQ(list[0].SysnameOut, "CAM1");
    EXPECT_EQ(list[1].Id, "2");
    EXPECT_EQ(list[1].CableNumber, "7");
    ASSERT_EQ(placements.size(), 2);
    // The map keeps every text carrying the number, in the order read, although the list has one
    // item.
    EXPECT_EQ(placements.value("5").objects, (QList<AcDbObjectId>{first, second}));
    EXPECT_EQ(placements.value("5").item.SysnameOut, "CAM1");
    EXPECT_EQ(placements.value("7").objects, (QList<AcDbObjectId>{other}));
}

TEST_F(CableList, NumberComesFromTheDataNotTheContents)
{
    // The visible contents are formatted text, but the number is read from the stored "12".
    addCableText(L"{\\fArial;12}", 0, 0, L"12", L"A|B|C||D|E", L"F|G|H||I|J");
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"12"}));
}

TEST_F(CableList, ReportRowSlotsFillTheFields)
{
    struct Case
    {
        std::wstring out, in;
        std::vector<std::string> fields; // number, out: sys conn port loc model, in: the same
    };
    const std::vector<Case> cases = {
        {L"CAM1|SDI|1||Hall|Altrivox AX-CAM20",
         L"DEC1|RJ45|2||R1|Altrivox dm-100",
         {"N", "CAM1", "SDI", "1", "Hall", "Altrivox AX-CAM20", "DEC1", "RJ45", "2", "R1",
          "Altrivox dm-100"}},
        // A "|" inside a name moves the rest of that end and the whole input end.
        {L"CA|M1|SDI|1||Hall|M",
         L"DEC1|RJ45|2||R1|X",
         {"N", "CA", "M1", "SDI", "", "Hall", "M", "DEC1", "RJ45", "", "R1"}},
        // Fewer slots leave the fields empty; more are ignored.
        {L"CAM1", L"DEC1", {"N", "CAM1", "DEC1", "", "", "", "", "", "", "", ""}},
        {L"a|b|c||d|e", L"f|g|h||i|j|k|l", {"N", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(zentatest::utf8(c.out + L" / " + c.in));
        const AcDbObjectId id = addCableText(L"N", 0, 0, L"N", c.out, c.in);
        const QList<CableItem> list = AutoCAD_Get::GetCableList();
        ASSERT_EQ(list.size(), 1);
        const CableItem& item = list[0];
        const std::vector<std::string> fields = {
            item.CableNumber.toStdString(),  item.SysnameOut.toStdString(),
            item.ConnectorOut.toStdString(), item.PortOut.toStdString(),
            item.LocationOut.toStdString(),  item.ModelOut.toStdString(),
            item.SysnameIn.toStdString(),    item.ConnectorIn.toStdString(),
            item.PortIn.toStdString(),       item.LocationIn.toStdString(),
            item.ModelIn.toStdString()};
        EXPECT_EQ(fields, c.fields);
        // The end texts hold no cable type, so this field stays empty.
        EXPECT_TRUE(item.CableType.isEmpty());
        AcDbObject* object = nullptr;
        ASSERT_EQ(acdbOpenObject(object, id, AcDb::kForWrite), Acad::eOk);
        // Erasing the case's text keeps exactly one text in the drawing for the next case.
        object->erase();
        object->close();
    }
}

TEST_F(CableList, EmptyStoredNumberIsOneItemUnderTheEmptyKey)
{
    // The contents are "x" but the stored number is empty, so the item is keyed by the empty
    // string.
    addCableText(L"x", 0, 0, L"", L"A|B|C||D|E", L"F|G|H||I|J");
    QMap<QString, CableListMethods::CablePlacement> placements;
    const QList<CableItem> list = CableListMethods::GetCableList(placements);
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list[0].CableNumber.isEmpty());
    EXPECT_TRUE(placements.contains(QString()));
}

TEST_F(CableList, TextWithoutAFullRowIsNoCable)
{
    // Only the number: no input-end text at position 3.
    const AcDbObjectId id = StaticGeometry::AddMText(AcGePoint2d(0, 0), AcString(L"3"));
    // The report data holds the number only, so the reader treats the text as no cable.
    zentatest::replaceXData(id, L"QORMMarkCablesReport",
                            acutBuildList(1001, L"QORMMarkCablesReport", 1000, L"3", RTNONE));
    EXPECT_TRUE(cableNumbers().empty());
}

TEST_F(CableList, PlacementAddsAnObjectOnce)
{
    CableListMethods::CablePlacement placement;
    const AcDbObjectId id = addMarker(L"1", 0);
    placement.AddObject(id);
    // A second AddObject with the same id leaves the list at one entry.
    placement.AddObject(id);
    EXPECT_EQ(placement.objects.size(), 1);
}

} // namespace
