// Default and custom layers, the layer list file and its CustomLayer objects.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QSignalSpy>

#include "zentatest.h"
#include "zhost.h"

#include "Classes/AutoCAD/AutoCADLayers.h"
#include "Classes/AutoCAD/CustomLayer.h"
#include "Classes/AutoCAD/LayersManager.h"
#include "drawing_support.h"

namespace {

const char* const kAudioUtf8 = "\xD0\x90\xD1\x83\xD0\xB4\xD0\xB8\xD0\xBE"; // Аудио
const wchar_t* const kAudioWide = L"\u0410\u0443\u0434\u0438\u043E";

std::vector<std::wstring> expectedDefaults()
{
    return {L"Device_Sysname",
            L"Device_Manuf",
            L"Device_Model",
            L"Device_Comment",
            L"Device_Border",
            L"VideoA",
            L"VideoD",
            L"AudioA",
            L"AudioD",
            L"LAN",
            L"CTRL",
            L"PWR",
            L"Sync",
            L"VideoA_Note",
            L"VideoD_Note",
            L"AudioA_Note",
            L"AudioD_Note",
            L"LAN_Note",
            L"CTRL_Note",
            L"PWR_Note",
            L"Sync_Note",
            L"VideoA_Conn",
            L"VideoD_Conn",
            L"AudioA_Conn",
            L"AudioD_Conn",
            L"LAN_Conn",
            L"CTRL_Conn",
            L"PWR_Conn",
            L"Sync_Conn",
            L"Comment",
            L"Fibre",
            L"Fibre_Note",
            L"Fibre_Conn",
            L"Data",
            L"Data_Note",
            L"Data_Conn",
            L"PoE",
            L"PoE_Note",
            L"PoE_Conn",
            L"RF",
            L"RF_Note",
            L"RF_Conn",
            L"Hybrid",
            L"Hybrid_Note",
            L"Hybrid_Conn",
            L"Intercom",
            L"Intercom_Note",
            L"Intercom_Conn",
            L"RackBorder",
            L"RackUnits",
            L"RackName",
            L"RackLines",
            L"RackProperties",
            L"RackDeviceBorder",
            L"RackDeviceSysname",
            L"RackDeviceProperties",
            L"FrameDeviceSysname",
            L"FrameDeviceProperties"};
}

// Each test in this fixture runs with HOME pointed at a fresh folder, so the layer list file lives
// under that folder.
class Layers : public ZentaTest
{
protected:
    // Each test gets a home folder of its own, so the layer list never comes from the real one
    // nor from an earlier test of the same process.
    void SetUp() override
    {
        ZentaTest::SetUp();
        // The static counter survives across tests in one process, so each test gets its own
        // folder name (layers-home-1, layers-home-2, …). The folder is removed first because
        // leftovers from an earlier run in the same temp directory would otherwise break
        // LoadCreatesMissingFolderAndEmptyFile.
        static int counter = 0;
        // HOME is saved before it is changed, so TearDown can put it back even when a later ASSERT
        // in SetUp stops the setup early.
        savedHome = qgetenv("HOME");
        const QString home = tempDir() + QString("/layers-home-%1").arg(++counter);
        QDir(home).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        qputenv("HOME", home.toLocal8Bit());
        // This proves QDir::homePath reads the new HOME value, which every layerFolder path
        // depends on.
        ASSERT_EQ(QDir::homePath(), home);
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        ZentaTest::TearDown();
    }

    QByteArray savedHome;

    // A layer made beforehand with colour index 1 (red), locked.
    void addRedLockedLayer(const wchar_t* name)
    {
        AcDbLayerTable* table = nullptr;
        // An ASSERT inside this void helper returns only from the helper, not from the calling
        // test.
        ASSERT_EQ(database()->getLayerTable(table, AcDb::kForWrite), Acad::eOk);
        auto* layer = new AcDbLayerTableRecord();
        layer->setName(name);
        AcCmColor red;
        red.setColorIndex(1);
        layer->setColor(red);
        layer->setIsLocked(true);
        // The table takes the record once add succeeds. The layer is closed before its table, the
        // same order used throughout this file.
        ASSERT_EQ(table->add(layer), Acad::eOk);
        layer->close();
        table->close();
    }

    // Colour index and lock state of a layer; -1 when missing.
    std::pair<int, bool> layerState(const std::wstring& name)
    {
        AcDbLayerTable* table = nullptr;
        database()->getLayerTable(table, AcDb::kForRead);
        AcDbLayerTableRecord* layer = nullptr;
        // {-1, false} is what a missing layer reports, since no real colour index is negative.
        std::pair<int, bool> state{-1, false};
        // getAt is used for the lookup, so the DefaultLayersCreatedOnceAndNeverChanged test relies
        // on it finding "comment" when asked for "Comment".
        if (table->getAt(name.c_str(), layer, AcDb::kForRead) == Acad::eOk) {
            state = {layer->color().colorIndex(), layer->isLocked()};
            layer->close();
        }
        table->close();
        return state;
    }

    static QString layerFolder() { return QDir::homePath() + "/Library/Application Support/ZENTA"; }

    static void writeLayerFile(const QByteArray& content)
    {
        ASSERT_TRUE(QDir().mkpath(layerFolder()));
        QFile file(layerFolder() + "/Layers.txt");
        // WriteOnly truncates the file, so each call replaces whatever the previous call wrote.
        // LoadReadsCrLfLikeLf depends on this.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
    }

    // Besides collecting the names, this checks that each loaded layer starts unselected and
    // without a parent. That is why the callers delete them with qDeleteAll.
    static QStringList names(const QList<CustomLayer*>& layers)
    {
        QStringList out;
        for (CustomLayer* layer : layers) {
            EXPECT_FALSE(layer->isSelected());
            EXPECT_EQ(layer->parent(), nullptr);
            out << layer->layer();
        }
        return out;
    }
};

TEST_F(Layers, DefaultLayersInTheirOrderWithHostDefaults)
{
    // 58 is the length of expectedDefaults: 5 device layers, 8 families with their _Note and _Conn
    // layers (24), Comment, 6 more families of three (18), and 10 rack and frame layers.
    EXPECT_EQ(AutoCADLayers::DefaultLayerNames().size(), 58u);
    AutoCADLayers::AddDefaultLayers();
    std::vector<std::wstring> expected = expectedDefaults();
    // The database already holds layer "0", so the defaults follow it in list order.
    expected.insert(expected.begin(), L"0");
    EXPECT_EQ(adraw::layerNames(database()), expected);
    // Colour index 7 and unlocked are what a layer gets when the code creates it itself. The red,
    // locked pair in the next test shows that existing layers are not restyled.
    EXPECT_EQ(layerState(L"Device_Border"), (std::pair<int, bool>{7, false}));
    EXPECT_EQ(layerState(L"FrameDeviceProperties"), (std::pair<int, bool>{7, false}));
}

TEST_F(Layers, DefaultLayersCreatedOnceAndNeverChanged)
{
    addRedLockedLayer(L"LAN");
    addRedLockedLayer(L"comment"); // names compare ignoring case
    AutoCADLayers::AddDefaultLayers();

    // The existing LAN and comment keep their places right after "0". Every other default is
    // appended in list order. No second "Comment" is made, because "comment" already matches it
    // when case is ignored.
    std::vector<std::wstring> expected{L"0", L"LAN", L"comment"};
    for (const std::wstring& name : expectedDefaults())
        if (name != L"LAN" && name != L"Comment")
            expected.push_back(name);
    EXPECT_EQ(adraw::layerNames(database()), expected);
    EXPECT_EQ(layerState(L"LAN"), (std::pair<int, bool>{1, true}));
    EXPECT_EQ(layerState(L"Comment"), (std::pair<int, bool>{1, true}));

    // The object count is the evidence that nothing is created on the second call. Comparing names
    // alone would miss records that were added and then discarded.
    const Adesk::Int32 objects = database()->approxNumObjects();
    AutoCADLayers::AddDefaultLayers();
    EXPECT_EQ(database()->approxNumObjects(), objects) << "nothing added the second time";
    EXPECT_EQ(adraw::layerNames(database()), expected);
}

TEST_F(Layers, CustomFamiliesGetThreeLayers)
{
    AutoCADLayers::AddDefaultLayers();
    const size_t before = adraw::layerNames(database()).size();
    // VideoA and its two companions already exist among the defaults, so only Mixer adds a family,
    // and its three layers land at the end.
    AutoCADLayers::AddCustomLayers({"VideoA", "Mixer"});
    std::vector<std::wstring> all = adraw::layerNames(database());
    ASSERT_EQ(all.size(), before + 3);
    EXPECT_EQ(std::vector<std::wstring>(all.end() - 3, all.end()),
              (std::vector<std::wstring>{L"Mixer", L"Mixer_Note", L"Mixer_Conn"}));

    // An empty list and a repeated family both leave the count at before + 3.
    AutoCADLayers::AddCustomLayers({});
    AutoCADLayers::AddCustomLayers({"Mixer"});
    EXPECT_EQ(adraw::layerNames(database()).size(), before + 3);
}

TEST_F(Layers, CustomLayerKeepsItsColour)
{
    addRedLockedLayer(L"Mixer_Note");
    AutoCADLayers::AddCustomLayers({"Mixer"});
    // The pre-existing Mixer_Note stays where it was, after "0". Only the two missing layers are
    // appended, in family order (base name, then _Conn).
    EXPECT_EQ(adraw::layerNames(database()),
              (std::vector<std::wstring>{L"0", L"Mixer_Note", L"Mixer", L"Mixer_Conn"}));
    EXPECT_EQ(layerState(L"Mixer_Note"), (std::pair<int, bool>{1, true}));
    EXPECT_EQ(layerState(L"Mixer"), (std::pair<int, bool>{7, false}));
}

TEST_F(Layers, NonAsciiFamilyNamesArriveIntact)
{
    // The family names come in as UTF-8 std::string and must reach the database as the wide
    // strings built on the next lines.
    AutoCADLayers::AddCustomLayers({kAudioUtf8, "M\xC3\xBCller\xF0\x9F\x98\x80"});
    const std::wstring audio = kAudioWide;
    // The expected name stores the code point 0x1F600 as a single wchar_t element, so the
    // comparison relies on wchar_t holding a full code point.
    const std::wstring mueller = std::wstring(L"M\u00FCller") + wchar_t(0x1F600);
    EXPECT_EQ(adraw::layerNames(database()),
              (std::vector<std::wstring>{L"0", audio, audio + L"_Note", audio + L"_Conn", mueller,
                                         mueller + L"_Note", mueller + L"_Conn"}));
}

TEST_F(Layers, RefusedNamesAreSkipped)
{
    const int liveBefore = zhost::liveNonResidentCount();
    // Of five names, only "Good" survives. The one with '/', the empty one and the one with a tab
    // are refused, and the second "Good" is a duplicate.
    AutoCADLayers::AddLayersInternal({"Bad/Name", "", "Good", "Tab\tName", "Good"});
    EXPECT_EQ(adraw::layerNames(database()), (std::vector<std::wstring>{L"0", L"Good"}));
    // An unchanged live count means each refused record is deleted rather than left unowned.
    EXPECT_EQ(zhost::liveNonResidentCount(), liveBefore) << "refused records are deleted";
}

TEST_F(Layers, NothingWithoutWorkingDatabaseOrWritableTable)
{
    AcApDocument* doc = document();
    // With no current document there is no working database, so the call must do nothing. The
    // document is restored before the check reads the database.
    zhost::setCurrentDocument(nullptr);
    AutoCADLayers::AddDefaultLayers();
    zhost::setCurrentDocument(doc);
    EXPECT_EQ(adraw::layerNames(database()), std::vector<std::wstring>{L"0"});

    AcDbLayerTable* reading = nullptr;
    // Holding the table open for read makes the write open inside AddCustomLayers fail, so no
    // layer is added. The table is closed afterwards so later code can open it.
    ASSERT_EQ(database()->getLayerTable(reading, AcDb::kForRead), Acad::eOk);
    AutoCADLayers::AddCustomLayers({"Mixer"});
    reading->close();
    EXPECT_EQ(adraw::layerNames(database()), std::vector<std::wstring>{L"0"});
}

TEST_F(Layers, LoadCreatesMissingFolderAndEmptyFile)
{
    // The fresh HOME from SetUp guarantees that the folder does not exist yet.
    ASSERT_FALSE(QDir(layerFolder()).exists());
    const QList<CustomLayer*> layers = LayersManager::loadLayers();
    EXPECT_TRUE(layers.isEmpty());
    QFile file(layerFolder() + "/Layers.txt");
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.size(), 0);
}

TEST_F(Layers, LoadTrimsAndSkipsEmptyLines)
{
    // Surrounding spaces and tabs are trimmed, empty and blank lines are dropped, duplicates are
    // kept, and a last line without a newline is still read.
    writeLayerFile("  Mixer  \n\n   \n\tMixer\nIntercom2");
    const QList<CustomLayer*> layers = LayersManager::loadLayers();
    EXPECT_EQ(names(layers), (QStringList{"Mixer", "Mixer", "Intercom2"}));
    qDeleteAll(layers);
}

TEST_F(Layers, LoadReadsCrLfLikeLf)
{
    writeLayerFile("Mixer\r\nRouter\r\n");
    QList<CustomLayer*> crlf = LayersManager::loadLayers();
    writeLayerFile("Mixer\nRouter\n");
    QList<CustomLayer*> lf = LayersManager::loadLayers();
    // Both lists are compared before either is deleted. names() only reads them.
    EXPECT_EQ(names(crlf), names(lf));
    EXPECT_EQ(names(lf), (QStringList{"Mixer", "Router"}));
    qDeleteAll(crlf);
    qDeleteAll(lf);
}

TEST_F(Layers, LoadLeavesAnExistingFileAlone)
{
    writeLayerFile("Mixer\n");
    // Loading an existing file must not rewrite it. The bytes read back are exactly what
    // writeLayerFile wrote.
    qDeleteAll(LayersManager::loadLayers());
    QFile file(layerFolder() + "/Layers.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("Mixer\n"));
}

TEST_F(Layers, NonAsciiNamesFromTheFileBecomeLayers)
{
    writeLayerFile(QByteArray(kAudioUtf8) + "\r\n");
    const QList<CustomLayer*> layers = LayersManager::loadLayers();
    ASSERT_EQ(layers.size(), 1);
    // The file is read as UTF-8, and the trailing CRLF does not end up in the name.
    EXPECT_EQ(layers.first()->layer(), QString::fromUtf8(kAudioUtf8));

    // As device placement does: the file's names, then the device's connector types.
    std::vector<std::string> families;
    for (CustomLayer* layer : layers)
        families.push_back(layer->layer().toStdString());
    qDeleteAll(layers);
    AutoCADLayers::AddDefaultLayers();
    AutoCADLayers::AddCustomLayers(families);
    // The connector type repeats a family taken from the file, so this call adds nothing.
    AutoCADLayers::AddCustomLayers({kAudioUtf8});

    const std::vector<std::wstring> all = adraw::layerNames(database());
    const std::wstring audio = kAudioWide;
    // 1 + 58 + 3 = 62: layer "0", the defaults, and one family of three for the name from the
    // file.
    ASSERT_EQ(all.size(), 1u + 58u + 3u);
    EXPECT_EQ(std::vector<std::wstring>(all.end() - 3, all.end()),
              (std::vector<std::wstring>{audio, audio + L"_Note", audio + L"_Conn"}));
    EXPECT_EQ(layerState(audio + L"_Conn"), (std::pair<int, bool>{7, false}));
}

TEST_F(Layers, LoadGivesEmptyListWhenTheFolderCannotBeMade)
{
    // A file where the folder should be.
    const QString parent = QDir::homePath() + "/Library/Application Support";
    ASSERT_TRUE(QDir().mkpath(parent));
    // A regular file named ZENTA sits where the folder belongs, so creating the folder fails.
    // loadLayers must then return an empty list instead of failing.
    QFile blocker(parent + "/ZENTA");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(LayersManager::loadLayers().isEmpty());
}

TEST(CustomLayerObject, PropertiesAndSignals)
{
    CustomLayer layer;
    EXPECT_FALSE(layer.isSelected());
    EXPECT_TRUE(layer.layer().isEmpty());
    EXPECT_EQ(layer.parent(), nullptr);

    QSignalSpy selected(&layer, &CustomLayer::isSelectedChanged);
    QSignalSpy named(&layer, &CustomLayer::layerChanged);
    // Setting a value equal to the current one emits nothing. This covers both the default false
    // and the empty QString.
    layer.setIsSelected(false);
    layer.setLayer(QString());
    EXPECT_EQ(selected.count(), 0);
    EXPECT_EQ(named.count(), 0);

    // Only real changes emit: two identical calls give one signal each for the flag and the name.
    layer.setIsSelected(true);
    layer.setIsSelected(true);
    layer.setLayer("Mixer");
    layer.setLayer("Mixer");
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(named.count(), 1);
    layer.setLayer("mixer"); // case-sensitive
    EXPECT_EQ(named.count(), 2);

    const QMetaObject* meta = layer.metaObject();
    // propertyOffset skips the properties inherited from QObject, so exactly the two own
    // properties remain, in declaration order.
    const int first = meta->propertyOffset();
    ASSERT_EQ(meta->propertyCount() - first, 2);
    EXPECT_STREQ(meta->property(first).name(), "isSelected");
    EXPECT_STREQ(meta->property(first + 1).name(), "layer");
    // setProperty returns true for a declared property and goes through the setter, which is why
    // the selection signal count rises to 2.
    EXPECT_TRUE(layer.setProperty("isSelected", false));
    EXPECT_EQ(selected.count(), 2);
    EXPECT_EQ(layer.property("layer").toString(), "mixer");

    QObject owner;
    // The child is destroyed with owner when the test scope ends, so it is never deleted by hand.
    auto* child = new CustomLayer(&owner);
    EXPECT_EQ(child->parent(), &owner);
}

} // namespace
