// AcString, the formatter, text conversions and basic geometry.
#include <cmath>

#include "db_support.h"

namespace {

// Each accessor must return a pointer to a terminating zero even for a default-constructed string,
// so kwszPtr() can go straight to C-style callers. A null pointer given to the constructor yields
// the same empty string, not a null buffer.
TEST(DbStringTest, EmptyStringsNeverGiveNull)
{
    AcString empty;
    ASSERT_NE(empty.kwszPtr(), nullptr);
    ASSERT_NE(empty.constPtr(), nullptr);
    EXPECT_EQ(empty.kwszPtr()[0], L'\0');
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.length(), 0u);
    AcString fromNull(static_cast<const ACHAR*>(nullptr));
    EXPECT_TRUE(fromNull.isEmpty());
    EXPECT_EQ(fromNull, L"");
}

// One element holds a whole code point, so a character above the 16-bit range still counts once:
// length is 3 and getAt(1) returns the full value. The UTF-8 round trip must restore exactly those
// three elements.
TEST(DbStringTest, OneCodePointPerElement)
{
    AcString s(L"a\x1F600"
               L"b"); // an emoji between two letters
    EXPECT_EQ(s.length(), 3u);
    EXPECT_EQ(s.getAt(1), static_cast<ACHAR>(0x1F600));
    std::string utf8 = s.utf8();
    EXPECT_EQ(utf8, "a\xF0\x9F\x98\x80"
                    "b");
    EXPECT_EQ(AcString::fromUtf8(utf8.c_str()), s);
    // Bad UTF-8 becomes U+FFFD, never an error.
    EXPECT_EQ(zhost::utf8ToWide("a\xC3(b"), L"a\xFFFD(b");
    // Decoding never stops on bad input. Here each of the three bytes is replaced on its own,
    // giving three replacement characters rather than one for the whole sequence.
    EXPECT_EQ(zhost::utf8ToWide("\xED\xA0\x80"), L"\xFFFD\xFFFD\xFFFD"); // an encoded surrogate
    // A value that is no code point becomes U+FFFD.
    EXPECT_EQ(zhost::wideToUtf8(std::wstring(1, static_cast<ACHAR>(0xD800))), "\xEF\xBF\xBD");
}

// Equality is case-sensitive and works with the literal on either side. compareNoCase folds
// letters beyond ASCII as well, as the umlaut pair on the next lines shows.
TEST(DbStringTest, ComparesJoinsAndParts)
{
    AcString device(L"Device");
    EXPECT_TRUE(device == L"Device");
    EXPECT_TRUE(L"Device" == device);
    EXPECT_TRUE(device != L"device");
    EXPECT_EQ(device.compareNoCase(L"DEVICE"), 0);
    EXPECT_EQ(AcString(L"\x00C4rger").compareNoCase(L"\x00E4RGER"), 0);
    EXPECT_TRUE(device == AcString(L"Device"));

    AcString name = device + L" ";
    name += AcString(L"1_");
    name += L"(";
    name = L"\\" + name;
    EXPECT_EQ(name, L"\\Device 1_(");
    EXPECT_TRUE(name.startsWith(L"\\Dev"));
    EXPECT_EQ(name.substr(1), L"Device 1_(");
    // substr takes a start and a count: six elements from index 1 give the word without the
    // trailing blank.
    EXPECT_EQ(name.substr(1, 6), L"Device");
    // find returns the element index of the first match. Here that is 8: the backslash, six
    // letters and the blank come before it. A missing text gives -1.
    EXPECT_EQ(name.find(L"1_"), 8);
    EXPECT_EQ(name.find(L"zz"), -1);
    EXPECT_EQ(name.right(2), L"_(");

    // Because of this conversion, an AcString can be passed wherever a raw wide pointer is
    // expected.
    const ACHAR* p = device; // the host's implicit conversion
    EXPECT_EQ(std::wstring(p), L"Device");
    std::wstring w(device.kwszPtr());
    EXPECT_EQ(AcString(w), device);
}

// One row of the format table: a label for the failure message, the expected text, and the text
// the formatter actually produced.
struct FormatCase
{
    const char* what;
    std::wstring expected;
    std::wstring actual;
};

// Both %ls and %s take wide strings here, while %hs takes narrow UTF-8 and converts it. %lu with
// an unsigned long carries a value beyond the int range. %f prints six decimals, %g drops trailing
// zeros, and %.2f rounds one third to 0.33.
TEST(DbStringTest, FormatDirectives)
{
    const ACHAR* sys = L"D1";
    const ACHAR* conn = L"RJ45 \x1F600";
    FormatCase cases[] = {
        {"XDataString", L"D1|RJ45 \x1F600|3||Room|M-1",
         AcString().format(L"%ls|%ls|%ls||%ls|%ls", sys, conn, L"3", L"Room", L"M-1").wstring()},
        {"TwoLines", L"W-1\\PIN", AcString().format(L"%ls\\P%ls", L"W-1", L"IN").wstring()},
        {"WideS", L"Layer issues 'Device_Border'",
         AcString().format(L"Layer issues '%s'", L"Device_Border").wstring()},
        {"NarrowHs", L"what: caf\x00E9", AcString().format(L"what: %hs", "caf\xC3\xA9").wstring()},
        {"Integers", L"-3 42 4000000000 7",
         AcString().format(L"%d %ld %lu %i", -3, 42L, 4000000000UL, 7).wstring()},
        {"Reals", L"1.500000 2.5 0.33",
         AcString().format(L"%f %g %.2f", 1.5, 2.5, 1.0 / 3).wstring()},
        {"Percent", L"100%", AcString().format(L"%d%%", 100).wstring()},
        {"Width", L"[  ab][ab  ][007]",
         AcString().format(L"[%4ls][%-4ls][%03d]", L"ab", L"ab", 7).wstring()},
        {"Null", L"(null)",
         AcString().format(L"%ls", static_cast<const ACHAR*>(nullptr)).wstring()},
        {"Char", L"x=\x00E9", AcString().format(L"x=%lc", static_cast<wint_t>(0xE9)).wstring()},
    };
    // All cases are formatted before any check, so every mismatch is reported; the what label
    // names the failing row.
    for (const FormatCase& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
    AcString appended(L"n=");
    appended.appendFormat(L"%lu", 12UL);
    EXPECT_EQ(appended, L"n=12");
}

// Point equality uses a tolerance: a difference of 1e-12 counts as equal, while 1e-6 does not.
TEST(DbGeometryTest, PointsMatricesAndTolerance)
{
    AcGePoint3d a(1, 2, 3);
    EXPECT_TRUE(a == AcGePoint3d(1, 2, 3 + 1e-12));
    EXPECT_FALSE(a == AcGePoint3d(1, 2, 3 + 1e-6));
    EXPECT_EQ(AcGePoint3d(), AcGePoint3d::kOrigin);
    EXPECT_DOUBLE_EQ(AcGePoint2d(0, 0).distanceTo(AcGePoint2d(3, 4)), 5.0);

    // The product applies right to left. The point (1,0,0) is scaled to (2,0,0), turned a quarter
    // turn about Z to (0,2,0), then moved to (10,2,0).
    AcGeMatrix3d m = AcGeMatrix3d::translation(AcGeVector3d(10, 0, 0))
                     * AcGeMatrix3d::rotation(M_PI / 2, AcGeVector3d::kZAxis)
                     * AcGeMatrix3d::scaling(2.0);
    AcGePoint3d p = m * AcGePoint3d(1, 0, 0);
    EXPECT_NEAR(p.x, 10.0, 1e-12);
    EXPECT_NEAR(p.y, 2.0, 1e-12);
    // Translation, rotation and uniform scale keep the matrix a uniformly scaled orthogonal one,
    // so scale() reports 2. Scaling by (1,2,1) is not uniform and fails the test.
    EXPECT_TRUE(m.isUniScaledOrtho());
    EXPECT_NEAR(m.scale(), 2.0, 1e-12);
    EXPECT_TRUE((m * m.inverse()).isEqualTo(AcGeMatrix3d::kIdentity));
    EXPECT_FALSE(AcGeMatrix3d::scaling(AcGeScale3d(1, 2, 1)).isUniScaledOrtho());

    AcArray<AcGePoint3d> arr(0, 8);
    // append returns the index of the new element, 0 for the first.
    EXPECT_EQ(arr.append(a), 0);
    EXPECT_EQ(arr.length(), 1);
    EXPECT_TRUE(arr.contains(AcGePoint3d(1, 2, 3)));

    // A default extents is empty. Each added point widens min and max per coordinate, so (1,1) and
    // (-1,3) give min (-1,1) and max (1,3).
    AcDbExtents e;
    EXPECT_TRUE(e.isEmpty());
    e.addPoint(AcGePoint3d(1, 1, 0));
    e.addPoint(AcGePoint3d(-1, 3, 0));
    EXPECT_EQ(e.minPoint(), AcGePoint3d(-1, 1, 0));
    EXPECT_EQ(e.maxPoint(), AcGePoint3d(1, 3, 0));
}

} // namespace
