// The settings store: every key's default, where setters write, the connector list edits.
#include "GUI/AppSettings.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <ostream>

namespace {

// The default connector list in stored order; the tests compare whole QStringLists, so order
// counts.
const QStringList kDefaultConnectors{"HDMI", "DVI",   "BNC",   "X3M",  "X3F",
                                     "RJ45", "USB-A", "USB-B", "USB-C"};

// key is the name in the QSettings store ("QORM", "ZENTA"), get wraps the getter's result in a
// QVariant, and expected is the default.
struct DefaultCase
{
    const char* key;
    std::function<QVariant(const AppSettings&)> get;
    QVariant expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DefaultCase& c, std::ostream* os)
{
    *os << c.key;
}

class SettingsDefaults : public ::testing::TestWithParam<DefaultCase>
{
};

TEST_P(SettingsDefaults, EmptyStoreGivesTheDefault)
{
    const DefaultCase& c = GetParam();
    // The key must be absent from the store, so the test fails here instead of reading a stored
    // value as the default.
    ASSERT_FALSE(QSettings("QORM", "ZENTA").contains(c.key));
    AppSettings settings;
    const QVariant got = c.get(settings);
    // Types are compared as well, so a double default of 16.0 cannot pass as the int 16, nor an
    // int theme as a double.
    EXPECT_EQ(got.metaType(), c.expected.metaType()) << c.key;
    EXPECT_EQ(got, c.expected) << c.key;
    // Reading never writes.
    EXPECT_FALSE(QSettings("QORM", "ZENTA").contains(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKey, SettingsDefaults,
    ::testing::Values(
        DefaultCase{"Theme", [](const AppSettings& s) { return QVariant(s.theme()); }, QVariant(0)},
        DefaultCase{"BlockWidth", [](const AppSettings& s) { return QVariant(s.blockWidth()); },
                    QVariant(16.0)},
        DefaultCase{"SpaceHeight", [](const AppSettings& s) { return QVariant(s.spaceHeight()); },
                    QVariant(4.0)},
        DefaultCase{"AddFirstLastSpace",
                    [](const AppSettings& s) { return QVariant(s.addFirstLastSpace()); },
                    QVariant(false)},
        DefaultCase{"Connectors",
                    [](const AppSettings& s) { return QVariant(QStringList(s.Connectors())); },
                    QVariant(kDefaultConnectors)},
        DefaultCase{"UseMillimeters",
                    [](const AppSettings& s) { return QVariant(s.useMillimeters()); },
                    QVariant(true)},
        DefaultCase{"PatchPanelWidth",
                    [](const AppSettings& s) { return QVariant(s.PatchPanelWidth()); },
                    QVariant(14.0)},
        DefaultCase{"TerminationPanelWidth",
                    [](const AppSettings& s) { return QVariant(s.TerminationPanelWidth()); },
                    QVariant(14.0)},
        DefaultCase{"AlignType", [](const AppSettings& s) { return QVariant(s.alignType()); },
                    QVariant(QString("Horizontal"))},
        DefaultCase{"AlignDistance",
                    [](const AppSettings& s) { return QVariant(s.alignDistance()); },
                    QVariant(20.0)},
        DefaultCase{"FeatherHeight",
                    [](const AppSettings& s) { return QVariant(s.FeatherHeight()); },
                    QVariant(6.4)},
        DefaultCase{"FeatherLegWidth",
                    [](const AppSettings& s) { return QVariant(s.FeatherLegWidth()); },
                    QVariant(25.0)},
        DefaultCase{"TwoLinesInText",
                    [](const AppSettings& s) { return QVariant(s.TwoLinesInText()); },
                    QVariant(false)}),
    [](const ::testing::TestParamInfo<DefaultCase>& paramInfo) {
        // Test names come from the keys, which are unique identifiers.
        return std::string(paramInfo.param.key);
    });

// One key: set writes it through a setter, get reads it through a getter, and expected is what the
// getter must return afterwards.
struct StoreCase
{
    const char* key;
    std::function<void(AppSettings&)> set;
    std::function<QVariant(const AppSettings&)> get;
    QVariant expected;
};

void PrintTo(const StoreCase& c, std::ostream* os)
{
    *os << c.key;
}

class SettingsStore : public ::testing::TestWithParam<StoreCase>
{
};

// A value written through one object is in the store under the exact key and is read back
// through another object.
TEST_P(SettingsStore, SetterWritesTheKeyAndAnotherObjectReadsIt)
{
    const StoreCase& c = GetParam();
    {
        // The writer is destroyed before the store is checked, so the value must be in the store
        // and not only in that object.
        AppSettings writer;
        c.set(writer);
    }
    QSettings raw("QORM", "ZENTA");
    // The raw store must hold the value under exactly this key, so a renamed key fails here.
    ASSERT_TRUE(raw.contains(c.key)) << c.key;
    AppSettings reader;
    EXPECT_EQ(c.get(reader), c.expected) << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    EveryKey, SettingsStore,
    ::testing::Values(
        StoreCase{"Theme", [](AppSettings& s) { s.setTheme(AppTheme::Dark); },
                  [](const AppSettings& s) { return QVariant(s.theme()); }, QVariant(1)},
        StoreCase{"BlockWidth", [](AppSettings& s) { s.setBlockWidth(21.5); },
                  [](const AppSettings& s) { return QVariant(s.blockWidth()); }, QVariant(21.5)},
        StoreCase{"SpaceHeight", [](AppSettings& s) { s.setSpaceHeight(2.5); },
                  [](const AppSettings& s) { return QVariant(s.spaceHeight()); }, QVariant(2.5)},
        StoreCase{"AddFirstLastSpace", [](AppSettings& s) { s.setAddFirstLastSpace(true); },
                  [](const AppSettings& s) { return QVariant(s.addFirstLastSpace()); },
                  QVariant(true)},
        StoreCase{"Connectors",
                  [](AppSettings& s) {
                      // The setter replaces the whole list, so the defaults are gone and only
                      // these two are read back.
                      s.setConnectors({"SC", "LC"});
                  },
                  [](const AppSettings& s) { return QVariant(QStringList(s.Connectors())); },
                  QVariant(QStringList{"SC", "LC"})},
        StoreCase{"UseMillimeters", [](AppSettings& s) { s.setUseMillimeters(false); },
                  [](const AppSettings& s) { return QVariant(s.useMillimeters()); },
                  QVariant(false)},
        StoreCase{"PatchPanelWidth", [](AppSettings& s) { s.setPatchPanelWidth(19); },
                  [](const AppSettings& s) { return QVariant(s.PatchPanelWidth()); },
                  QVariant(19.0)},
        StoreCase{"TerminationPanelWidth", [](AppSettings& s) { s.setTerminationPanelWidth(9.5); },
                  [](const AppSettings& s) { return QVariant(s.TerminationPanelWidth()); },
                  QVariant(9.5)},
        StoreCase{"AlignType", [](AppSettings& s) { s.setAlignType("Vertical"); },
                  [](const AppSettings& s) { return QVariant(s.alignType()); },
                  QVariant(QString("Vertical"))},
        StoreCase{"AlignDistance", [](AppSettings& s) { s.setAlignDistance(7.25); },
                  [](const AppSettings& s) { return QVariant(s.alignDistance()); }, QVariant(7.25)},
        StoreCase{"FeatherHeight", [](AppSettings& s) { s.setFeatherHeight(3.2); },
                  [](const AppSettings& s) { return QVariant(s.FeatherHeight()); }, QVariant(3.2)},
        StoreCase{"FeatherLegWidth", [](AppSettings& s) { s.setFeatherLegWidth(12.5); },
                  [](const AppSettings& s) { return QVariant(s.FeatherLegWidth()); },
                  QVariant(12.5)},
        StoreCase{"TwoLinesInText", [](AppSettings& s) { s.setTwoLinesInText(true); },
                  [](const AppSettings& s) { return QVariant(s.TwoLinesInText()); },
                  QVariant(true)}),
    [](const ::testing::TestParamInfo<StoreCase>& paramInfo) {
        return std::string(paramInfo.param.key);
    });

TEST(Settings, ThemeAnyValueIsStoredAsItsInteger)
{
    AppSettings a;
    a.setTheme(AppTheme::Dark);
    // Dark is stored as the integer 1; setting Light then reads back through another object as 0.
    EXPECT_EQ(QSettings("QORM", "ZENTA").value("Theme").toInt(), 1);
    a.setTheme(AppTheme::Light);
    AppSettings b;
    EXPECT_EQ(b.theme(), 0);
}

TEST(Settings, StoredTextThatIsNoNumberReadsAsZero)
{
    // Text that cannot be read as a number gives 0.0, not the default of 16.0.
    QSettings("QORM", "ZENTA").setValue("BlockWidth", "wide");
    AppSettings s;
    EXPECT_EQ(s.blockWidth(), 0.0);
}

TEST(Settings, VersionIsAConstantWhateverTheStoreHolds)
{
    QSettings("QORM", "ZENTA").setValue("versionNumber", "1.0");
    QSettings("QORM", "ZENTA").setValue("Version", "1.0");
    AppSettings s;
    // The version comes from the code: values stored under "versionNumber" or "Version" are not
    // read.
    EXPECT_EQ(s.versionNumber(), QString("0.9.4"));
}

TEST(SettingsConnectors, AddingAKnownNameInAnyCaseChangesNothing)
{
    AppSettings s;
    // "hdmi" matches "HDMI" without case, so nothing changes and the key is never written.
    s.addConnector("hdmi");
    EXPECT_FALSE(QSettings("QORM", "ZENTA").contains("Connectors"));
    EXPECT_EQ(QStringList(s.Connectors()), kDefaultConnectors);
}

TEST(SettingsConnectors, AddingANewNameAppendsItAndStoresTheWholeList)
{
    AppSettings s;
    // A new name goes to the end, and the whole list of 10 is written, the nine defaults included.
    s.addConnector("SC");
    QStringList expected = kDefaultConnectors;
    expected << "SC";
    EXPECT_EQ(QSettings("QORM", "ZENTA").value("Connectors").toStringList(), expected);
    EXPECT_EQ(s.Connectors().size(), 10);
}

TEST(SettingsConnectors, RemovingMatchesWithoutCase)
{
    AppSettings s;
    // "usb-a" removes "USB-A", and the other defaults keep their order.
    s.removeConnector("usb-a");
    QStringList expected = kDefaultConnectors;
    expected.removeAll("USB-A");
    EXPECT_EQ(QStringList(s.Connectors()), expected);
}

TEST(SettingsConnectors, RemovingAnUnknownNameStoresNothing)
{
    AppSettings s;
    // No row matches, so the store is not written and the key stays absent.
    s.removeConnector("Toslink");
    EXPECT_FALSE(QSettings("QORM", "ZENTA").contains("Connectors"));
}

TEST(SettingsConnectors, RemovingADuplicateTakesOnlyTheFirst)
{
    AppSettings s;
    // Each call removes only the first match: {RJ45, BNC, RJ45} becomes {BNC, RJ45} and then
    // {BNC}.
    s.setConnectors({"RJ45", "BNC", "RJ45"});
    s.removeConnector("rj45");
    EXPECT_EQ(QStringList(s.Connectors()), (QStringList{"BNC", "RJ45"}));
    s.removeConnector("rj45");
    EXPECT_EQ(QStringList(s.Connectors()), (QStringList{"BNC"}));
}

} // namespace
