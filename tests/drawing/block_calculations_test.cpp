// Connector list text parsing and the device block size rules.
#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <climits>

#include "Classes/AutoCAD/BlockCalculations.h"
#include "GUI/AppSettings.h"
#include "zentatest.h"

namespace {

struct ParseCase
{
    const char* name;
    QString text;
    QList<QString> filters;
    // Each expected connector as type|count|label|note.
    QList<QString> expected;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

QString flatten(const Connector& c)
{
    return c.type + "|" + c.count + "|" + c.label + "|" + c.note;
}

class ConnectorListText : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(ConnectorListText, ParsesIntoGroups)
{
    const ParseCase& c = GetParam();
    QList<QString> got;
    for (const Connector& connector : BlockCalculations::GetConnectors(c.text, c.filters))
        got.append(flatten(connector));
    // The case name and raw text are printed with a failure, because the flattened lists alone do
    // not show which input made them.
    EXPECT_EQ(got, c.expected) << c.name << ": " << c.text.toStdString();
}

// The C++ literal writes the separator backslash doubled, so the text holds one backslash between
// two entries. Each entry reads Type:Count_Label(Note), as the expected results of this table
// show.
const QString kExample = QStringLiteral("VideoD:2_HDMI(In)\\AudioA:1_XLR(L)");

// These rows pin the lenient parts of the grammar. "No" means no connectors. A missing ')' is
// accepted. A missing '(' lets the label run on into the next entry. A count that is not ASCII
// digits either drops the entry or merges its text into the next type. Filters match the type
// exactly and case-sensitively, with spaces kept. Text without a ':' after the last entry is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectorListText,
    ::testing::Values(
        ParseCase{"empty", "", {}, {}}, ParseCase{"No", "No", {}, {}},
        ParseCase{"No with filter", "No", {"VideoD"}, {}},
        ParseCase{"two entries", kExample, {}, {"VideoD|2|HDMI|In", "AudioA|1|XLR|L"}},
        ParseCase{"closing parentheses missing",
                  "VideoD:2_HDMI(In\\AudioA:1_XLR(L",
                  {},
                  {"VideoD|2|HDMI|In", "AudioA|1|XLR|L"}},
        ParseCase{"entry without opening parenthesis runs into the next",
                  "VideoD:2_HDMI\\AudioA:1_XLR(L)",
                  {},
                  {"VideoD|2|HDMI\\AudioA:1_XLR|L"}},
        ParseCase{"malformed count absorbed into the next type",
                  "VideoD:x_HDMI(In)\\LAN:1_RJ45(a)",
                  {},
                  {"x_HDMI(In)LAN|1|RJ45|a"}},
        ParseCase{"spaces kept, empty note", " LAN :1_RJ45()", {}, {" LAN |1|RJ45|"}},
        ParseCase{"spaced type dropped by the filter", " LAN :1_RJ45()", {"LAN"}, {}},
        ParseCase{"empty label", "VideoD:3_(In)", {}, {"VideoD|3||In"}},
        ParseCase{"filter keeps listed types", kExample, {"AudioA"}, {"AudioA|1|XLR|L"}},
        ParseCase{"filter is case-sensitive", kExample, {"videod", "audioa"}, {}},
        ParseCase{"empty slot kept without filter",
                  "SPACE:1_SPACE(SPACE)\\LAN:2_RJ45(x)",
                  {},
                  {"SPACE|1|SPACE|SPACE", "LAN|2|RJ45|x"}},
        ParseCase{"empty slot of any type", "VideoA:2_SPACE(SPACE)", {}, {"VideoA|2|SPACE|SPACE"}},
        ParseCase{"filter drops the empty slot's type",
                  "SPACE:1_SPACE(SPACE)\\LAN:2_RJ45(x)",
                  {"LAN"},
                  {"LAN|2|RJ45|x"}},
        ParseCase{"non-ASCII type and label",
                  QString::fromUtf8("Аудио:2_Вход(Л)"),
                  {},
                  {QString::fromUtf8("Аудио|2|Вход|Л")}},
        ParseCase{"count digits are ASCII only", QString::fromUtf8("LAN:\u0663_RJ45(a)"), {}, {}},
        ParseCase{"trailing garbage ignored", "LAN:1_RJ45(a)\\junk", {}, {"LAN|1|RJ45|a"}}),
    zentatest::CaseName());

// spaceHeight and extraSpace go into AppSettings. height is what GetBlockHeight should return, and
// slotCount is what BlockHeight should return for either value of its bool.
struct HeightCase
{
    const char* name;
    double spaceHeight;
    bool extraSpace;
    QString inputs;
    QString outputs;
    double height;
    int slotCount;
};

// Tests are listed by the case name, not by bytes.
void PrintTo(const HeightCase& c, std::ostream* os)
{
    *os << c.name;
}

class BlockHeightRules : public ::testing::TestWithParam<HeightCase>
{
};

TEST_P(BlockHeightRules, FromSettingsAndCounts)
{
    const HeightCase& c = GetParam();
    AppSettings settings;
    settings.setSpaceHeight(c.spaceHeight);
    settings.setAddFirstLastSpace(c.extraSpace);
    // An empty filter keeps every type, so SPACE entries count here as well.
    const QList<Connector> ins = BlockCalculations::GetConnectors(c.inputs, {});
    const QList<Connector> outs = BlockCalculations::GetConnectors(c.outputs, {});
    EXPECT_DOUBLE_EQ(BlockCalculations::GetBlockHeight(settings, ins, outs), c.height) << c.name;
    // BlockHeight gives the larger side's total count. For example, 1 input against 2 + 3 outputs
    // gives 5.
    EXPECT_EQ(BlockCalculations::BlockHeight(ins, outs, true), c.slotCount) << c.name;
    EXPECT_EQ(BlockCalculations::BlockHeight(ins, outs, false), c.slotCount) << c.name;
}

// Every row without the extra space fits (slots − 1) × spacing + 12, with the spacing truncated
// toward zero first. So 3 slots at 5 give 22, 4.9 acts as 4 and gives 20, 5 slots at −10 give −28,
// and no slots at 13 give −1. The extra space adds 4 at spacing 6 and 2 at spacing 5. An entry
// whose count overflows adds no slots, while SPACE entries do.
INSTANTIATE_TEST_SUITE_P(
    Table, BlockHeightRules,
    ::testing::Values(
        HeightCase{"defaults, nothing", 4, false, "", "No", 8, 0},
        HeightCase{"spacing 6, nothing", 6, false, "No", "", 6, 0},
        HeightCase{"spacing 6 with extra space, nothing", 6, true, "", "", 10, 0},
        HeightCase{"defaults, example", 4, false, "VideoD:2_HDMI(In)\\AudioA:1_XLR(L)", "", 20, 3},
        HeightCase{"spacing truncated toward zero", 4.9, false, "LAN:3_RJ45(a)", "", 20, 3},
        HeightCase{"spacing 5", 5, false, "LAN:3_RJ45(a)", "", 22, 3},
        HeightCase{"spacing 5 with extra space", 5, true, "LAN:3_RJ45(a)", "", 24, 3},
        HeightCase{"outputs taller", 4, false, "LAN:1_RJ45(a)", "LAN:2_RJ45(b)\\PWR:3_IEC(c)", 28,
                   5},
        HeightCase{"equal sides", 4, false, "LAN:2_RJ45(a)", "PWR:2_IEC(b)", 16, 2},
        HeightCase{"empty slots count", 4, false, "SPACE:3_SPACE(SPACE)\\LAN:1_RJ45(a)", "", 24, 4},
        HeightCase{"overflowing count adds nothing", 4, false,
                   "LAN:99999999999_RJ45(a)\\PWR:2_IEC(b)", "", 16, 2},
        HeightCase{"negative spacing gives a negative height", -10, false, "LAN:5_RJ45(a)", "", -28,
                   5},
        HeightCase{"wide spacing without rows is negative", 13, false, "", "", -1, 0},
        HeightCase{"zero spacing", 0, false, "LAN:5_RJ45(a)", "", 12, 5}),
    zentatest::CaseName());

// Four counts of two billion each fit in int one by one, but their sum is past INT_MAX.
// GetBlockHeight, a double, still gives (8e9 − 1) × 4 + 12. BlockHeight is expected to stop at
// INT_MAX.
TEST(BlockHeightRulesHuge, ManyLargeCountsStayFinite)
{
    AppSettings settings;
    settings.setSpaceHeight(4);
    settings.setAddFirstLastSpace(false);
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QStringLiteral("LAN:2000000000_RJ45(a)\\");
    const QList<Connector> ins = BlockCalculations::GetConnectors(text, {});
    // The trailing backslash leaves an empty tail, and that tail must not become a fifth entry.
    ASSERT_EQ(ins.size(), 4);
    EXPECT_DOUBLE_EQ(BlockCalculations::GetBlockHeight(settings, ins, {}), 8e9 * 4 + 8);
    EXPECT_EQ(BlockCalculations::BlockHeight(ins, {}, true), INT_MAX);
}

} // namespace

// inputCount is ConnectorCount of the inputs alone. refused says whether TooManyConnectors returns
// a non-empty message.
struct BoundCase
{
    const char* name;
    QString inputs;
    QString outputs;
    long long inputCount;
    bool refused;
};

class ConnectorBound : public ::testing::TestWithParam<BoundCase>
{
};

TEST_P(ConnectorBound, SidesAboveTheBoundAreRefused)
{
    const BoundCase& c = GetParam();
    const QList<Connector> ins = BlockCalculations::GetConnectors(c.inputs, {});
    const QList<Connector> outs = BlockCalculations::GetConnectors(c.outputs, {});
    // ConnectorCount skips SPACE entries and entries whose count overflowed. For example, 50000000
    // empty slots plus 1 RJ45 give 1.
    EXPECT_EQ(BlockCalculations::ConnectorCount(ins), c.inputCount);
    const QString message = BlockCalculations::TooManyConnectors(ins, outs);
    // An empty message means the drawing is allowed. Outputs are checked as well, so 50000000
    // outputs with no inputs are refused.
    EXPECT_EQ(!message.isEmpty(), c.refused) << message.toStdString();
    if (c.refused) {
        EXPECT_TRUE(message.contains("at most 1000")) << message.toStdString();
    }
}

// The bound is inclusive: 600 + 400 = 1000 passes, while 600 + 401 = 1001 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ConnectorBound,
    ::testing::Values(
        BoundCase{"nothing", "", "No", 0, false},
        BoundCase{"at the bound", "LAN:1000_RJ45(a)", "", 1000, false},
        BoundCase{"at the bound over entries", "LAN:600_RJ45(a)\\PWR:400_IEC(b)", "", 1000, false},
        BoundCase{"one past over entries", "LAN:600_RJ45(a)\\PWR:401_IEC(b)", "", 1001, true},
        BoundCase{"fifty million inputs", "VideoD:50000000_HDMI(In)", "", 50000000, true},
        BoundCase{"fifty million outputs", "", "VideoD:50000000_HDMI(Out)", 0, true},
        BoundCase{"empty slots draw nothing", "SPACE:50000000_SPACE(SPACE)\\LAN:1_RJ45(a)", "", 1,
                  false},
        BoundCase{"overflowing count draws nothing", "LAN:99999999999_RJ45(a)", "", 0, false}),
    zentatest::CaseName());

// The height rules stay as they are for a refused count: it is the drawing that is refused.
TEST(ConnectorBoundHeight, HugeCountsKeepTheirHeight)
{
    AppSettings settings;
    settings.setSpaceHeight(4);
    settings.setAddFirstLastSpace(false);
    const QList<Connector> ins = BlockCalculations::GetConnectors("VideoD:50000000_HDMI(In)", {});
    // (50000000 − 1) × 4 + 12 = 200000008, the same height rule the table above follows.
    EXPECT_DOUBLE_EQ(BlockCalculations::GetBlockHeight(settings, ins, {}), 200000008.0);
    EXPECT_EQ(BlockCalculations::BlockHeight(ins, {}, true), 50000000);
}
