// Result buffers and extended data.
#include <cstring>
#include <cwchar>

#include "db_support.h"

namespace {

// A chain as (code, text) rows; reals, shorts and longs written as their decimal text.
std::vector<std::pair<int, std::wstring>> rows(const resbuf* chain)
{
    // Each node gives one row, in chain order, so a null chain gives no rows. The value is read
    // from the resval member that rbKind picks for the code. Any other kind leaves the text empty,
    // but the code is still listed.
    std::vector<std::pair<int, std::wstring>> out;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
        std::wstring v;
        switch (zhost::rbKind(rb->restype)) {
        case zhost::RbKind::kString:
            v = rb->resval.rstring;
            break;
        case zhost::RbKind::kShort:
            v = std::to_wstring(rb->resval.rint);
            break;
        case zhost::RbKind::kLong:
            v = std::to_wstring(rb->resval.rlong);
            break;
        case zhost::RbKind::kReal:
            // to_wstring writes a double as %f does, with six decimals, so 2.5 reads "2.500000" in
            // the expectations.
            v = std::to_wstring(rb->resval.rreal);
            break;
        case zhost::RbKind::kPoint:
            // A point shows its three coordinates joined by commas: {1, 2, 3} reads
            // "1.000000,2.000000,3.000000".
            v = std::to_wstring(rb->resval.rpoint[0]) + L"," + std::to_wstring(rb->resval.rpoint[1])
                + L"," + std::to_wstring(rb->resval.rpoint[2]);
            break;
        default:
            break;
        }
        out.emplace_back(rb->restype, v);
    }
    return out;
}

typedef std::vector<std::pair<int, std::wstring>> Rows;

TEST(DbResbufTest, BuildListCopiesEveryKindOfValue)
{
    ACHAR text[] = L"value";
    ads_point p = {1.0, 2.0, 3.0};
    // The list is pairs of a code and a value of the type that code takes, ended by RTNONE. 1070
    // and RTSHORT take an int, and 1071 takes a long because 70000 does not fit a short. 1040 and
    // RTREAL take a double, 1010 takes a point, and the rest take strings.
    resbuf* chain =
        acutBuildList(1001, L"APP", 1000, text, RTDXF0, L"INSERT", 1040, 2.5, 1070, 7, 1071, 70000,
                      1010, p, RTSHORT, 3, RTREAL, 0.5, RTSTR, L"", RTNONE);
    ASSERT_NE(chain, nullptr);
    // Changing the caller's buffer after the build must not show in the chain, so the expected row
    // still reads "value".
    text[0] = L'X'; // the chain holds its own copy
    EXPECT_EQ(rows(chain), (Rows{{1001, L"APP"},
                                 {1000, L"value"},
                                 {RTDXF0, L"INSERT"},
                                 {1040, L"2.500000"},
                                 {1070, L"7"},
                                 {1071, L"70000"},
                                 {1010, L"1.000000,2.000000,3.000000"},
                                 {RTSHORT, L"3"},
                                 {RTREAL, L"0.500000"},
                                 {RTSTR, L""}}));
    // Releasing the head frees the whole chain, strings included.
    EXPECT_EQ(acutRelRb(chain), RTNORM);
}

TEST(DbResbufTest, NewRbIsZeroedAndTakesStringsFromNewArray)
{
    // A fresh node carries only its code, with no next node and no string, so a string must be set
    // before the chain is listed.
    resbuf* rb = acutNewRb(AcDb::kDxfXdAsciiString);
    EXPECT_EQ(rb->restype, 1000);
    EXPECT_EQ(rb->rbnext, nullptr);
    EXPECT_EQ(rb->resval.rstring, nullptr);
    // The documented allocator: new ACHAR[] (acutNewString makes one).
    acutNewString(L"cable 12", rb->resval.rstring);
    rb->rbnext = acutNewRb(RTLONG);
    rb->rbnext->resval.rlong = 5;
    EXPECT_EQ(rows(rb), (Rows{{1000, L"cable 12"}, {RTLONG, L"5"}}));
    // Releasing the head also frees the appended RTLONG node and the string made by acutNewString.
    EXPECT_EQ(acutRelRb(rb), RTNORM);

    ACHAR* s = nullptr;
    acutNewString(L"x", s);
    // acutDelString frees the string and sets the pointer to null, which the next line checks.
    acutDelString(s);
    EXPECT_EQ(s, nullptr);
}

TEST(DbResbufTest, UnsupportedCodeGivesNull)
{
    // Code 1004, a binary chunk, cannot be built, and the whole build gives null rather than a
    // partial chain. A list holding only RTNONE also gives null.
    EXPECT_EQ(acutBuildList(1000, L"a", 1004, "bytes", RTNONE), nullptr);
    EXPECT_EQ(acutBuildList(RTNONE), nullptr);
}

class DbXDataTest : public HostDatabaseTest
{
protected:
    // Id of the one MText in model space, which every test of this fixture reads and writes.
    AcDbObjectId textId;
    void SetUp() override
    {
        HostDatabaseTest::SetUp();
        auto* mt = new AcDbMText;
        mt->setContents(L"W-001");
        textId = addToModelSpace(mt);
        // Both names must be registered before setXData accepts records naming them. Other names
        // are refused with eRegappIdNotFound, as RefusedWithNothingChanged shows.
        ASSERT_EQ(acdbRegApp(L"QORMMarkCablesReport"), RTNORM);
        ASSERT_EQ(acdbRegApp(L"QORMAdvancedCabling"), RTNORM);
    }

    // Opens the MText for write, hands it the chain and closes it. The chain is released in every
    // case, even when the open fails, so callers pass a freshly built chain and never touch it
    // again. Returns the open's status if it failed, else setXData's.
    Acad::ErrorStatus set(resbuf* chain)
    {
        AcDbEntity* ent = nullptr;
        Acad::ErrorStatus es = acdbOpenObject(ent, textId, AcDb::kForWrite);
        if (es == Acad::eOk) {
            es = ent->setXData(chain);
            ent->close();
        }
        acutRelRb(chain);
        return es;
    }

    // Reads the records of one application, or of all of them for a null name, as rows. The chain
    // from xData belongs to the caller and is released here, and an application with no record
    // gives an empty list.
    Rows get(const ACHAR* app)
    {
        AcDbEntity* ent = nullptr;
        EXPECT_EQ(acdbOpenObject(ent, textId, AcDb::kForRead), Acad::eOk);
        resbuf* chain = ent->xData(app);
        ent->close();
        Rows r = rows(chain);
        if (chain)
            acutRelRb(chain);
        return r;
    }
};

TEST_F(DbXDataTest, ReplacesOnlyTheApplicationsNamed)
{
    ASSERT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", 1000, L"W-001", 1000, L"A|1|2||L|M",
                                1000, L"B|3|4||L|M", RTNONE)),
              Acad::eOk);
    ASSERT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"W-001", RTNONE)), Acad::eOk);
    // A second record for the same application replaces the first as a whole. The empty text and
    // "C" stand where the two earlier texts were, and QORMAdvancedCabling, set in between, stays.
    ASSERT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", 1000, L"W-002", 1000, L"", 1000,
                                L"C", RTNONE)),
              Acad::eOk);

    EXPECT_EQ(get(L"QORMMarkCablesReport"),
              (Rows{{1001, L"QORMMarkCablesReport"}, {1000, L"W-002"}, {1000, L""}, {1000, L"C"}}));
    // The lookup ignores letter case, and the chain returned carries the name as it was
    // registered.
    EXPECT_EQ(get(L"qormadvancedcabling"),
              (Rows{{1001, L"QORMAdvancedCabling"}, {1000, L"W-001"}}));
    // A null name asks for every application: 4 rows for QORMMarkCablesReport plus 2 for
    // QORMAdvancedCabling.
    EXPECT_EQ(get(nullptr).size(), 6u);
    // An unregistered name finds nothing and gives a null chain, so no rows.
    EXPECT_TRUE(get(L"ZENTAEquipmentAssignment").empty());
}

TEST_F(DbXDataTest, ChainOfOnlyTheNameRemovesTheApplication)
{
    ASSERT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", 1000, L"W", RTNONE)), Acad::eOk);
    ASSERT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"W", RTNONE)), Acad::eOk);
    // A chain of only the 1001 group leaves no record for that application. The other application
    // keeps its name and its text, two rows.
    ASSERT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", RTNONE)), Acad::eOk);
    EXPECT_TRUE(get(L"QORMMarkCablesReport").empty());
    EXPECT_EQ(get(L"QORMAdvancedCabling").size(), 2u);
    // Removing what is not there is fine.
    EXPECT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", RTNONE)), Acad::eOk);
}

TEST_F(DbXDataTest, EveryGroupCodeIsKept)
{
    ads_point p = {1, 2, 0};
    // The 1002 groups "{" and "}" open and close a nested list. They are kept as strings, in their
    // place among the other codes.
    ASSERT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"W", 1070, 12, 1040, 1.5, 1071,
                                99, 1010, p, 1002, L"{", 1000, L"in", 1002, L"}", RTNONE)),
              Acad::eOk);
    EXPECT_EQ(get(L"QORMAdvancedCabling"), (Rows{{1001, L"QORMAdvancedCabling"},
                                                 {1000, L"W"},
                                                 {1070, L"12"},
                                                 {1040, L"1.500000"},
                                                 {1071, L"99"},
                                                 {1010, L"1.000000,2.000000,0.000000"},
                                                 {1002, L"{"},
                                                 {1000, L"in"},
                                                 {1002, L"}"}}));
}

TEST_F(DbXDataTest, TwoApplicationsInOneChain)
{
    // A chain naming two applications sets a record for each, split at the second 1001 group.
    ASSERT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", 1000, L"a", 1001,
                                L"QORMAdvancedCabling", 1000, L"b", RTNONE)),
              Acad::eOk);
    EXPECT_EQ(get(L"QORMMarkCablesReport"), (Rows{{1001, L"QORMMarkCablesReport"}, {1000, L"a"}}));
    EXPECT_EQ(get(L"QORMAdvancedCabling"), (Rows{{1001, L"QORMAdvancedCabling"}, {1000, L"b"}}));
}

TEST_F(DbXDataTest, RefusedWithNothingChanged)
{
    ASSERT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"keep", RTNONE)), Acad::eOk);
    // Not registered: refused, also when another application in the chain is registered.
    EXPECT_EQ(set(acutBuildList(1001, L"ZENTAEquipmentAssignment", 1000, L"x", RTNONE)),
              Acad::eRegappIdNotFound);
    // The refusal covers the whole chain, so the registered QORMAdvancedCabling part is not
    // written either. The check below still finds "keep".
    EXPECT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"new", 1001, L"Unregistered",
                                1000, L"x", RTNONE)),
              Acad::eRegappIdNotFound);
    // Not starting with an application name.
    EXPECT_EQ(set(acutBuildList(1000, L"x", RTNONE)), Acad::eBadDxfSequence);
    // Over the host's size limit (16383 bytes per object).
    std::wstring big(8000, L'x');
    // Counting 4 bytes for the name and 2 + length + 1 per text, three texts of 8000 make 4 + 3 ×
    // 8003 = 24013 bytes, which is over 16383.
    EXPECT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", 1000, big.c_str(), 1000, big.c_str(),
                                1000, big.c_str(), RTNONE)),
              Acad::eXdataSizeExceeded);
    // After the three refusals only the first record is there, unchanged.
    EXPECT_EQ(get(nullptr), (Rows{{1001, L"QORMAdvancedCabling"}, {1000, L"keep"}}));
    // Just under the limit works.
    std::wstring fits(16000, L'y');
    // The new record is 4 + 16003 = 16007 bytes. It replaces QORMAdvancedCabling's own record, so
    // the old text does not add to it.
    EXPECT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, fits.c_str(), RTNONE)),
              Acad::eOk);
}

// The limit holds for the object's data as a whole: what other applications keep counts, the
// record being replaced does not.
TEST_F(DbXDataTest, DataAlreadyPresentCountsTowardsTheLimit)
{
    // 4 bytes for the name, 2 + length + 1 for each text: 10007 bytes.
    const std::wstring present(10000, L'p');
    ASSERT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, present.c_str(), RTNONE)),
              Acad::eOk);
    const Rows kept{{1001, L"QORMAdvancedCabling"}, {1000, present}};
    // One attempt: the application to write, the length of its single text and the status
    // expected.
    struct Case
    {
        const wchar_t* app;
        size_t length;
        Acad::ErrorStatus expected;
    };
    const Case cases[] = {
        // Beside the present record: 10007 + 4 + 6369 + 3 = 16383 fits, a byte more does not.
        {L"QORMMarkCablesReport", 6369, Acad::eOk},
        {L"QORMMarkCablesReport", 6370, Acad::eXdataSizeExceeded},
        {L"QORMMarkCablesReport", 7000, Acad::eXdataSizeExceeded},
        // In place of the present record: only the new one counts.
        {L"QORMAdvancedCabling", 16000, Acad::eOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length));
        const std::wstring text(c.length, L'n');
        EXPECT_EQ(set(acutBuildList(1001, c.app, 1000, text.c_str(), RTNONE)), c.expected);
        // A refused write must leave the present record as the only data on the object.
        if (c.expected != Acad::eOk) {
            EXPECT_EQ(get(nullptr), kept);
            continue;
        }
        EXPECT_EQ(get(c.app), (Rows{{1001, c.app}, {1000, text}}));
        // Back to the present record alone for the next case.
        ASSERT_EQ(set(acutBuildList(1001, L"QORMMarkCablesReport", RTNONE)), Acad::eOk);
        ASSERT_EQ(set(acutBuildList(1001, L"QORMAdvancedCabling", 1000, present.c_str(), RTNONE)),
                  Acad::eOk);
    }
}

TEST_F(DbXDataTest, NeedsTheObjectOpenForWrite)
{
    AcDbEntity* ent = nullptr;
    ASSERT_EQ(acdbOpenObject(ent, textId, AcDb::kForRead), Acad::eOk);
    resbuf* chain = acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"W", RTNONE);
    // An object opened for read refuses setXData with eNotOpenForWrite, and the chain is still the
    // caller's to release.
    EXPECT_EQ(ent->setXData(chain), Acad::eNotOpenForWrite);
    acutRelRb(chain);
    ent->close();
    zhost::resetLedger();
}

TEST_F(DbXDataTest, ObjectsInNoDatabaseUseTheWorkingDatabasesApplications)
{
    // The circle is built on the stack and never added to a database, so the registration is
    // looked up in the working database, where the fixture registered QORMAdvancedCabling.
    AcDbCircle circle(AcGePoint3d(0, 0, 0), AcGeVector3d::kZAxis, 1.0);
    resbuf* chain = acutBuildList(1001, L"QORMAdvancedCabling", 1000, L"W", RTNONE);
    EXPECT_EQ(circle.setXData(chain), Acad::eOk);
    acutRelRb(chain);
    // Copies (explode, clone) keep the data.
    AcDbEntity* copy = AcDbEntity::cast(circle.clone());
    resbuf* back = copy->xData(L"QORMAdvancedCabling");
    EXPECT_EQ(rows(back), (Rows{{1001, L"QORMAdvancedCabling"}, {1000, L"W"}}));
    acutRelRb(back);
    delete copy;
}

} // namespace
