// The three extended-data records: exact layouts, replacement per application, and open
// failures handed back unchanged.
#include <ostream>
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

// Registered application names. Each record read back starts with its application name, followed
// by that application's texts.
const std::wstring kAssignments = L"ZENTAEquipmentAssignment";
const std::wstring kReport = L"QORMMarkCablesReport";
const std::wstring kCabling = L"QORMAdvancedCabling";

// Fixture working on the test database; every helper closes what it opens, so the code under test
// can open the same objects for write.
class XDataTest : public ZentaTest
{
protected:
    // A multiline text in model space, like the cable-number texts that carry these records.
    AcDbObjectId text()
    {
        auto* mtext = new AcDbMText();
        mtext->setContents(L"C001");
        AcDbObjectId id;
        // appendOpen leaves the new text open, so it is closed here; otherwise writes by
        // XDataClass would fail with eWasOpenForRead.
        EXPECT_EQ(zentatest::appendOpen(database(), mtext, id), Acad::eOk);
        mtext->close();
        return id;
    }

    // The assignment record stores only Family, Description and Quantity, in that order, as one
    // triple per assignment.
    static Assignment assignment(QString family, QString description, QString quantity)
    {
        Assignment a;
        a.Id = QStringLiteral("999"); // never stored
        a.Family = family;
        a.Description = description;
        a.Quantity = quantity;
        return a;
    }

    // Looks the name up in the registered-application table; a record can't be attached under a
    // name that isn't registered there.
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

// Layout: the application name, then one triple per assignment in list order. An empty description
// is kept as an empty text, so each triple keeps its places.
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

// The second SetAssignments replaces the whole earlier list instead of appending to it. An empty
// list removes the record, and the cable-number record on the same text stays untouched.
TEST_F(XDataTest, AssignmentsReplaceTheirOwnRecordOnlyAndAnEmptyListRemovesIt)
{
    AcDbObjectId id = text();
    XDataClass xdata;
    ASSERT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C001")), Acad::eOk);
    ASSERT_EQ(xdata.SetAssignments({assignment("A", "a", "1"), assignment("B", "b", "2")}, id),
              Acad::eOk);
    // Non-ASCII text, including an emoji, must come back unchanged from the stored record.
    ASSERT_EQ(xdata.SetAssignments({assignment("Über", "ünïcode 😀", "3")}, id), Acad::eOk);
    EXPECT_EQ(btest::xdataOf(id, kAssignments), (Texts{kAssignments, L"Über", L"ünïcode 😀", L"3"}));

    EXPECT_EQ(xdata.SetAssignments({}, id), Acad::eOk);
    EXPECT_TRUE(btest::xdataOf(id, kAssignments).empty());
    EXPECT_EQ(btest::xdataOf(id, kCabling), (Texts{kCabling, L"C001"}));
}

// The report record holds the cable number and the two cable end strings. Writing it again
// replaces all three texts; an empty AcString stays an empty text in second place.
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

// The reverse order: the report is written first, then the cable-number record is written twice.
// Only the last number remains, and the report is unchanged.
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

// Records attach to any entity, shown here on a block reference with attributes.
TEST_F(XDataTest, RecordsSitOnAnyEntityKind)
{
    AcDbObjectId def = btest::deviceBlock(L"DEV");
    AcDbObjectId reference = btest::insertDevice(def, 0, 0, L"CAM1", L"Hall", L"Sony X");
    XDataClass xdata;
    ASSERT_EQ(xdata.SetAssignments({assignment("Cables", "HDMI", "4")}, reference), Acad::eOk);
    EXPECT_EQ(btest::xdataOf(reference, kAssignments),
              (Texts{kAssignments, L"Cables", L"HDMI", L"4"}));
}

// Each failing open returns the host's status unchanged and nothing is stored. The name stays
// unregistered after the layer case, so registration comes only after the object has opened as an
// entity.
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
    // A layer table record opens as an object but not as an entity, so the status is
    // eNotThatKindOfClass.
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
    // The reader still holds the object, so opening it for write fails; once it is closed, the
    // text still carries no record.
    EXPECT_EQ(xdata.AttachXDataToObjectAdvancedCabling(id, AcString(L"C1")), Acad::eWasOpenForRead);
    reader->close();
    EXPECT_TRUE(btest::xdataOf(id, kCabling).empty());

    // An erased object.
    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForWrite), Acad::eOk);
    ASSERT_EQ(entity->erase(), Acad::eOk);
    entity->close();
    // The id still names the object after erase, but opening it reports eWasErased.
    EXPECT_EQ(xdata.SetAssignments(one, id), Acad::eWasErased);
}

// Whether a record may be written is asked against a copy of the object's present data: a
// record that fits on its own is refused when the other applications' data and it pass the
// host's limit, and the record it replaces does not count.
struct AcceptsCase
{
    const char* name;
    size_t presentLength; // the cable number "QORMAdvancedCabling" holds: 7 + length bytes
    const wchar_t* app;   // the application of the record asked about
    size_t length;        // its one text: 7 + length bytes
    bool accepted;
};

void PrintTo(const AcceptsCase& c, std::ostream* os)
{
    *os << c.name;
}

class XDataAccepts : public XDataTest, public ::testing::WithParamInterface<AcceptsCase>
{
};

// AcceptsTexts and Accepts, asked with the same application and text, must give the same answer.
// The entity only needs to be open for read.
TEST_P(XDataAccepts, CountsTheDataThatStays)
{
    const AcceptsCase& c = GetParam();
    const AcDbObjectId id = text();
    const std::wstring present(c.presentLength, L'p');
    ASSERT_EQ(XDataClass().AttachXDataToObjectAdvancedCabling(id, AcString(present.c_str())),
              Acad::eOk);
    const std::wstring value(c.length, L'n');

    AcDbEntity* entity = nullptr;
    ASSERT_EQ(acdbOpenObject(entity, id, AcDb::kForRead), Acad::eOk);
    EXPECT_EQ(XDataClass::AcceptsTexts(entity, AcString(c.app), {AcString(value.c_str())}),
              c.accepted);
    // 1001 is the group code for the application name and 1000 for a string; RTNONE ends the list,
    // and the chain is freed with acutRelRb after use.
    resbuf* chain = acutBuildList(1001, c.app, 1000, value.c_str(), RTNONE);
    EXPECT_EQ(XDataClass::Accepts(entity, chain), c.accepted);
    acutRelRb(chain);
    entity->close();

    // Asking changes nothing.
    EXPECT_EQ(btest::xdataOf(id, kCabling), (Texts{kCabling, present}));
    EXPECT_TRUE(btest::xdataOf(id, kReport).empty());
}

// The limit is 16383. With 10000 present the stored record costs 10007, so a new text of 6369
// costs 6376 and fits exactly, while 6370 is one over. In the last case the present record belongs
// to the same application and is replaced, so only 7 + 16000 = 16007 counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, XDataAccepts,
    ::testing::Values(AcceptsCase{"alone under the limit", 0, L"QORMMarkCablesReport", 16000, true},
                      AcceptsCase{"alone over the limit", 0, L"QORMMarkCablesReport", 16380, false},
                      // 10007 present + 6376 = 16383.
                      AcceptsCase{"beside present data up to the limit", 10000,
                                  L"QORMMarkCablesReport", 6369, true},
                      AcceptsCase{"beside present data one byte over", 10000,
                                  L"QORMMarkCablesReport", 6370, false},
                      AcceptsCase{"beside present data far over", 10000, L"QORMMarkCablesReport",
                                  7000, false},
                      AcceptsCase{"in place of its own present record", 10000,
                                  L"QORMAdvancedCabling", 16000, true}),
    zentatest::CaseName());
