// The three extended-data records: exact layouts, replacement per application, and open
// failures handed back unchanged.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/AutoCAD/XDataClass.h"
#include "Classes/Records/Assignment.h"
#include "blockbuilder.h"
#include "drawingbuilder.h"
#include "zentatest.h"

namespace {

using Texts = std::vector<std::wstring>;

const std::wstring kAssignments = L"ZENTAEquipmentAssignment";
const std::wstring kReport = L"QORMMarkCablesReport";
const std::wstring kCabling = L"QORMAdvancedCabling";

class XDataTest : public ZentaTest
{
protected:
    // A multiline text in model space, like the cable-number texts that carry these records.
    AcDbObjectId text()
    {
        auto* mtext = new AcDbMText();
        mtext->setContents(L"C001");
        AcDbObjectId id;
        EXPECT_EQ(zentatest::appendOpen(database(), mtext, id), Acad::eOk);
        mtext->close();
        return id;
    }

    static Assignment assignment(QString family, QString description, QString quantity)
    {
        Assignment a;
        a.Id = QStringLiteral("999"); // never stored
        a.Family = family;
        a.Description = description;
        a.Quantity = quantity;
        return a;
    }

    bool registered(const std::wstring& app)
    {
        AcDbRegAppTable* table = nullptr;
        EXPECT_EQ(database()->getRegAppTable(table, AcDb::kForRead), Acad::eOk);
        bool has = table->has(app.c_str());
        table->close();
        return has;
    }
};

} // namespace

TEST_F(XDataTest, AssignmentsAreWrittenAsTriplesAfterTheApplicationName)
{
    AcDbObjectId id = text();
    XDataClass xdata;
    EXPECT_EQ(xdata.SetAssignments(
                  {assignment("Cables", "HDMI 5 m", "2"), assignment("Mounts", "", "1")}, id),
              Acad::eOk);
    EXPECT_TRUE(registered(kAssignments));
    EXPECT_EQ(btest::xdataOf(id, kAssignments),
              (Texts{kAssignments, L"Cables", L"HDMI 5 m", L"2", L"Mounts", L"", L"1"}));
}

TEST_F(XDataTest, AssignmentsReplaceTheirOwnRecordOnlyAndAnEmptyListRemovesIt)
{
    AcDbObjectId id = text();
    XDataClass xdata;
    ASSERT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C001")), Acad::eOk);
    ASSERT_EQ(xdata.SetAssignments({assignment("A", "a", "1"), assignment("B", "b", "2")}, id),
              Acad::eOk);
    ASSERT_EQ(xdata.SetAssignments({assignment("Über", "ünïcode 😀", "3")}, id), Acad::eOk);
    EXPECT_EQ(btest::xdataOf(id, kAssignments), (Texts{kAssignments, L"Über", L"ünïcode 😀", L"3"}));

    EXPECT_EQ(xdata.SetAssignments({}, id), Acad::eOk);
    EXPECT_TRUE(btest::xdataOf(id, kAssignments).empty());
    EXPECT_EQ(btest::xdataOf(id, kCabling), (Texts{kCabling, L"C001"}));
}

TEST_F(XDataTest, CableReportIsWrittenAndReplacedWithoutTouchingOtherApplications)
{
    AcDbObjectId id = text();
    XDataClass xdata;
    ASSERT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C001")), Acad::eOk);
    ASSERT_EQ(
        xdata.AttachXDataToObject(id, AcString(L"C001"), AcString(L"CAM1|HDMI|In 01||Hall|Sony X"),
                                  AcString(L"SW1|LAN|Out||Rack|Panel"), AcString(kReport.c_str())),
        Acad::eOk);
    EXPECT_TRUE(registered(kReport));
    EXPECT_EQ(btest::xdataOf(id, kReport), (Texts{kReport, L"C001", L"CAM1|HDMI|In 01||Hall|Sony X",
                                                  L"SW1|LAN|Out||Rack|Panel"}));

    // Empty values keep their places.
    ASSERT_EQ(xdata.AttachXDataToObject(id, AcString(L"C002"), AcString(), AcString(L"x"),
                                        AcString(kReport.c_str())),
              Acad::eOk);
    EXPECT_EQ(btest::xdataOf(id, kReport), (Texts{kReport, L"C002", L"", L"x"}));
    EXPECT_EQ(btest::xdataOf(id, kCabling), (Texts{kCabling, L"C001"}));
}

TEST_F(XDataTest, AdvancedCablingHoldsTheCableNumberAndIsReplaced)
{
    AcDbObjectId id = text();
    XDataClass xdata;
    ASSERT_EQ(xdata.AttachXDataToObject(id, AcString(L"1"), AcString(L"2"), AcString(L"3"),
                                        AcString(kReport.c_str())),
              Acad::eOk);
    ASSERT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C001")), Acad::eOk);
    EXPECT_TRUE(registered(kCabling));
    ASSERT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C017")), Acad::eOk);
    EXPECT_EQ(btest::xdataOf(id, kCabling), (Texts{kCabling, L"C017"}));
    EXPECT_EQ(btest::xdataOf(id, kReport), (Texts{kReport, L"1", L"2", L"3"}));
}

TEST_F(XDataTest, RecordsSitOnAnyEntityKind)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId reference = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    XDataClass xdata;
    ASSERT_EQ(xdata.SetAssignments({assignment("Cables", "HDMI", "4")}, reference), Acad::eOk);
    EXPECT_EQ(btest::xdataOf(reference, kAssignments),
              (Texts{kAssignments, L"Cables", L"HDMI", L"4"}));
}

TEST_F(XDataTest, OpenFailuresAreHandedBackAndNothingIsWritten)
{
    XDataClass xdata;
    const std::vector<Assignment> one{assignment("A", "a", "1")};

    // A layer record is no entity.
    AcDbLayerTable* layers = nullptr;
    ASSERT_EQ(database()->getLayerTable(layers, AcDb::kForRead), Acad::eOk);
    AcDbObjectId layerZero;
    ASSERT_EQ(layers->getAt(L"0", layerZero), Acad::eOk);
    layers->close();
    EXPECT_EQ(xdata.SetAssignments(one, layerZero), Acad::eNotThatKindOfClass);
    EXPECT_EQ(xdata.AttachXDataToObjectAdvancedCabling(layerZero, AcString(L"C1")),
              Acad::eNotThatKindOfClass);
    EXPECT_TRUE(btest::xdataOf(layerZero, kAssignments).empty());
    EXPECT_FALSE(registered(kAssignments));

    EXPECT_EQ(xdata.SetAssignments(one, AcDbObjectId::kNull), Acad::eNullObjectId);
    EXPECT_EQ(xdata.AttachXDataToObject(AcDbObjectId::kNull, AcString(L"1"), AcString(L"2"),
                                        AcString(L"3"), AcString(kReport.c_str())),
              Acad::eNullObjectId);

    // An object someone else holds open for read.
    AcDbObjectId id = text();
    AcDbEntity* reader = nullptr;
    ASSERT_EQ(acdbOpenObject(reader, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C1")), Acad::eWasOpenForRead);
    reader->close();
    EXPECT_TRUE(btest::xdataOf(id, kCabling).empty());

    // An erased object.
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(entity->erase(), Acad::eOk);
    entity->close();
    EXPECT_EQ(xdata.SetAssignments(one, id), Acad::eWasErased);
}
