// The device picker over the sample catalogue: catalogue files, group tables, models, the
// searches in one and in all catalogues, and the device it reads and sends to the preview.
#include "catalogue_support.h"

#include "GUI/SqliteMethods.h"
#include "GUI/ZentaDevicesSelectWidget.h"
#include "GUI/ZentaFilterWidget.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QTextEdit>

using namespace catalogue;

namespace {

// What the picker asked the preview to draw.
struct Request
{
    Device device;
    // The filter panel's selected codes as the picker passed them with the request.
    QList<QString> filters;
    // The signal's third argument; every request these tests inspect has it false.
    bool spacing;
};

// Each test gets the sample catalogue freshly written, then writes any extra files before calling
// build.
class Picker : public ZentaTest
{
protected:
    // The base setup runs first, and only then is the sample catalogue written.
    void SetUp() override
    {
        ZentaTest::SetUp();
        buildSampleCatalogue();
    }

    // Builds the picker (after any extra files a test writes) and records its requests.
    void build()
    {
        // The picker is built before the signal is connected, so anything it requests while being
        // built is not recorded.
        picker = std::make_unique<ZentaDevicesSelectWidget>(nullptr);
        QObject::connect(picker.get(), &ZentaDevicesSelectWidget::requestDrawDevice,
                         [this](const Device& d, const QList<QString>& f, bool s) {
                             requests.push_back({d, f, s});
                         });
        // Shown so that clickRow finds the rows at their real positions.
        picker->show();
        manufacturers = picker->findChild<QComboBox*>("manufacturersComboBox");
        groups = picker->findChild<QComboBox*>("groupsCombobox");
        models = picker->findChild<QListView*>("devicesListView");
        search = picker->findChild<QTextEdit*>("SearchDeviceTextBox");
        everywhere = picker->findChild<QCheckBox*>("SearchEverywhereCheckBox");
        description = picker->findChild<QTextEdit*>("descriptionTextEdit");
        filters = picker->findChild<ZentaFilterWidget*>("FiltersWidget");
        ASSERT_TRUE(manufacturers && groups && models && search && everywhere && description
                    && filters);
    }

    // Only the current index is set; the groups and models follow from the picker's own reaction
    // to that change.
    void chooseManufacturer(const QString& name)
    {
        const int index = manufacturers->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        manufacturers->setCurrentIndex(index);
    }

    void chooseGroup(const QString& name)
    {
        const int index = groups->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        groups->setCurrentIndex(index);
    }

    // Selects manufacturer, group and model in that order; making the model current reads the
    // device and sends one request, as the preview test counts.
    void chooseModel(const QString& manufacturer, const QString& group, const QString& model)
    {
        chooseManufacturer(manufacturer);
        chooseGroup(group);
        const int row = rowOf(models, model);
        ASSERT_GE(row, 0) << model.toStdString();
        models->setCurrentIndex(models->model()->index(row, 0));
    }

    std::unique_ptr<ZentaDevicesSelectWidget> picker;
    // Grows for the whole test; tests clear it before the step whose requests they count.
    std::vector<Request> requests;
    QComboBox* manufacturers = nullptr;
    QComboBox* groups = nullptr;
    QListView* models = nullptr;
    QTextEdit* search = nullptr;
    QCheckBox* everywhere = nullptr;
    QTextEdit* description = nullptr;
    ZentaFilterWidget* filters = nullptr;
};

} // namespace

// Besides the layout, checks that the first model is current from the start and yet no request was
// recorded.
TEST_F(Picker, FormHasItsControls)
{
    build();
    EXPECT_EQ(picker->objectName(), "ZentaDevicesSelectWidget");
    EXPECT_EQ(picker->windowTitle(), "Form");
    EXPECT_EQ(picker->size(), QSize(462, 697));
    EXPECT_EQ(models->geometry(), QRect(10, 190, 261, 421));
    EXPECT_EQ(models->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(manufacturers->geometry(), QRect(5, 30, 275, 32));
    EXPECT_TRUE(manufacturers->isEditable());
    EXPECT_EQ(description->geometry(), QRect(10, 620, 441, 61));
    EXPECT_EQ(picker->findChild<QLabel*>("label")->text(), "Manufacturers");
    EXPECT_EQ(picker->findChild<QLabel*>("label_2")->text(), "Groups of devices");
    EXPECT_EQ(groups->geometry(), QRect(5, 88, 275, 32));
    EXPECT_EQ(search->geometry(), QRect(10, 150, 261, 31));
    EXPECT_EQ(search->placeholderText(), "...type for searching...");
    EXPECT_FALSE(search->acceptRichText());
    EXPECT_EQ(search->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(search->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(everywhere->text(), "Search in all databases");
    EXPECT_FALSE(everywhere->isChecked());
    EXPECT_EQ(everywhere->geometry(), QRect(10, 120, 261, 20));
    EXPECT_EQ(filters->geometry(), QRect(290, 190, 161, 411));
    // The first model of the first catalogue's first group is chosen while the picker is built,
    // before anything is connected to it.
    ASSERT_TRUE(models->currentIndex().isValid());
    EXPECT_EQ(picker->ReturnDevice().model, models->currentIndex().data().toString().toStdString());
    EXPECT_EQ(models->currentIndex().row(), 0);
    EXPECT_TRUE(requests.empty());
}

// Only visible files named *.xml are catalogues: ".Old.xml" and the folder "X.xml" are left out,
// while "Acme.Pro.xml" lists as "Acme.Pro", with only its last suffix dropped.
TEST_F(Picker, ListsCatalogueFilesOnly)
{
    // A manufacturer with a dot in its name, a hidden file and a folder that looks like one.
    buildCatalogueFile("Acme.Pro.xml", "CREATE TABLE Full_Table (Model TEXT);");
    buildCatalogueFile(".Old.xml", "CREATE TABLE Full_Table (Model TEXT);");
    QDir().mkpath(databasesFolder() + "/X.xml");
    build();

    QStringList names = itemTexts(manufacturers);
    // Sorted because this test does not depend on the order of the box.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Acme.Pro", "Altrivox", "Orbilon", "Søndervik"}));
    // Each item carries the absolute path of its file as data.
    for (int i = 0; i < manufacturers->count(); ++i)
        EXPECT_EQ(manufacturers->itemData(i).toString(),
                  QDir(databasesFolder()).absoluteFilePath(manufacturers->itemText(i) + ".xml"));
}

TEST_F(Picker, BuildingFillsGroupsAndModelsOfTheFirstCatalogue)
{
    build();
    ASSERT_GT(manufacturers->count(), 0);
    EXPECT_EQ(manufacturers->currentIndex(), 0);
    EXPECT_GT(groups->count(), 0);
    EXPECT_EQ(groups->currentIndex(), 0);
    EXPECT_FALSE(rowTexts(models).isEmpty());
}

// With the folder gone, building creates it again and lists no catalogue.
TEST_F(Picker, MissingCatalogueFolderIsCreated)
{
    QDir(databasesFolder()).removeRecursively();
    build();
    EXPECT_TRUE(QDir(databasesFolder()).exists());
    EXPECT_EQ(manufacturers->count(), 0);
    EXPECT_EQ(groups->count(), 0);
}

// Full_Table, Options and Options_Hard are not groups, and neither is sqlite_sequence, which
// AUTOINCREMENT creates and which dropping t leaves behind.
TEST_F(Picker, GroupsAreSortedByteWiseAndModelsByCodeUnit)
{
    buildCatalogueFile("Zed.xml",
                       "CREATE TABLE Full_Table (Model TEXT);"
                       "CREATE TABLE Options (Model TEXT);"
                       "CREATE TABLE Options_Hard (Model TEXT);"
                       "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, Model TEXT);"
                       "DROP TABLE t;"
                       "CREATE TABLE Cameras (Model TEXT);"
                       "CREATE TABLE amplifiers (Model TEXT);"
                       "CREATE TABLE Speakers (Model TEXT);"
                       "CREATE TABLE \"Odd \"\"Group\" (Model TEXT);"
                       "INSERT INTO Cameras VALUES ('b10'), ('B2'), ('A1'), ('10X'), ('B2');"
                       "INSERT INTO \"Odd \"\"Group\" VALUES ('Q1');");
    build();
    chooseManufacturer("Zed");
    // Byte order puts uppercase before lowercase, so "amplifiers" comes last.
    EXPECT_EQ(itemTexts(groups), (QStringList{"Cameras", "Odd \"Group", "Speakers", "amplifiers"}));
    EXPECT_EQ(groups->currentText(), "Cameras");
    // By code unit, "10X" < "A1" < "B2" < "b10", and the duplicate "B2" is kept.
    EXPECT_EQ(rowTexts(models), (QStringList{"10X", "A1", "B2", "B2", "b10"}));

    // A group name holding a quote still reads its own table.
    chooseGroup("Odd \"Group");
    EXPECT_EQ(rowTexts(models), QStringList{"Q1"});
}

TEST_F(Picker, ChoosingAModelReadsTheDeviceAndAsksForAPreview)
{
    build();
    filters->findChild<QCheckBox*>("networkCheckbox")->setChecked(true);
    requests.clear(); // the filter change redraws the (empty) current device

    chooseModel("Orbilon", "Amplifiers", "OB-AMP2");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].device.manufacturer, "Orbilon");
    EXPECT_EQ(requests[0].device.model, "OB-AMP2");
    // The inputs are given as the catalogue holds them.
    EXPECT_EQ(requests[0].device.inputs, "AudioA:2_XLR(In)\\CTRL:1_RS485(Remote)");
    EXPECT_DOUBLE_EQ(requests[0].device.power, 350);
    EXPECT_EQ(requests[0].filters, QList<QString>{"LAN"});
    // The device and the filter codes arrive together in one request.
    EXPECT_FALSE(requests[0].spacing);
    EXPECT_EQ(picker->ReturnDevice().model, "OB-AMP2");
    EXPECT_EQ(description->toPlainText(), "Two channel amplifier");
    EXPECT_EQ(picker->GetFilters(), QList<QString>{"LAN"});

    // A click on the current row reads it once more.
    clickRow(models, rowOf(models, "OB-AMP2"));
    EXPECT_EQ(requests.size(), 2u);

    // A click on another row: once for the new current row, once for the click.
    chooseGroup("Rack Accessories");
    requests.clear();
    clickRow(models, rowOf(models, "Blank Panel 1U"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].device.comment, "Blank panel");
    EXPECT_EQ(picker->ReturnDevice().model, "Blank Panel 1U");
}

// Checking a family box sends one new request for the device already chosen, carrying the new
// filter codes.
TEST_F(Picker, FilterChangeRedrawsTheCurrentDevice)
{
    build();
    chooseModel("Søndervik", "Power", "SV-PDU8");
    requests.clear();
    filters->findChild<QCheckBox*>("powerSupplyCheckbox")->setChecked(true);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].device.model, "SV-PDU8");
    EXPECT_EQ(requests[0].filters, QList<QString>{"PWR"});
    EXPECT_EQ(picker->ReturnDevice().model, "SV-PDU8");
}

// The search matches regardless of case: "ob-" finds the "OB-" models.
TEST_F(Picker, SearchInOneCatalogue)
{
    build();
    chooseManufacturer("Orbilon");
    search->setPlainText("ob-");
    EXPECT_EQ(rowTexts(models), (QStringList{"OB-AMP2", "OB-DSP16", "OB-IC4"}));

    // A search result is read on a click only, from the catalogue in the box.
    requests.clear();
    // Moving the current row over search results sends nothing.
    models->setCurrentIndex(models->model()->index(2, 0));
    EXPECT_TRUE(requests.empty());
    clickRow(models, 2);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].device.model, "OB-IC4");
    EXPECT_EQ(description->toPlainText(), "Four channel intercom station");

    // Emptying the text keeps the list and reads the current row again.
    search->clear();
    EXPECT_EQ(rowTexts(models), (QStringList{"OB-AMP2", "OB-DSP16", "OB-IC4"}));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].device.model, "OB-IC4");

    // A quote in the search text is a character to look for.
    search->setPlainText("19'");
    EXPECT_EQ(rowTexts(models), QStringList{"19' Rack Shelf"});
}

// Two catalogues each hold a "Blank Panel 1U"; a click must read each hit from the catalogue it
// came from.
TEST_F(Picker, SearchInAllCataloguesKeepsSharedModelNamesApart)
{
    build();
    everywhere->setChecked(true);
    search->setPlainText("blank");
    ASSERT_EQ(rowTexts(models), (QStringList{"Blank Panel 1U", "Blank Panel 1U"}));

    // Hits come in the order of the manufacturer box.
    const bool orbilonFirst =
        manufacturers->findText("Orbilon") < manufacturers->findText("Søndervik");
    const QStringList catalogues =
        orbilonFirst ? QStringList{"Orbilon", "Søndervik"} : QStringList{"Søndervik", "Orbilon"};
    // The two panels differ only in their comments, which tell which catalogue was read.
    const std::map<QString, QString> comments{{"Orbilon", "Blank panel"},
                                              {"Søndervik", "Vented blank panel"}};

    for (int row = 0; row < 2; ++row) {
        requests.clear();
        clickRow(models, row);
        const QString catalogue = catalogues[row];
        ASSERT_EQ(requests.size(), 1u) << row;
        EXPECT_EQ(QString::fromStdString(requests[0].device.manufacturer), catalogue);
        EXPECT_EQ(QString::fromStdString(requests[0].device.comment), comments.at(catalogue));
        EXPECT_EQ(description->toPlainText(), comments.at(catalogue));
        // A click on a hit also switches the manufacturer box to its catalogue.
        EXPECT_EQ(manufacturers->currentText(), catalogue);
        // The catalogue's groups are listed with none chosen; the hits stay.
        EXPECT_EQ(groups->currentIndex(), -1);
        EXPECT_TRUE(itemTexts(groups).contains("Rack Accessories"));
        EXPECT_EQ(rowTexts(models).size(), 2);
    }
    // The record of the search is still written as the catalogue layer keeps it.
    EXPECT_EQ(SqliteMethods::_searchEverywhere.count("Blank Panel 1U"), 1u);
}

// While searching every catalogue, choosing a manufacturer changes neither the hits nor the
// catalogue a clicked hit is read from.
TEST_F(Picker, SearchInAllCataloguesIgnoresTheBoxesMeanwhile)
{
    build();
    everywhere->setChecked(true);
    search->setPlainText("sv-");
    const QStringList hits = rowTexts(models);
    EXPECT_EQ(hits, (QStringList{"SV-NET24P", "SV-PDU8", "SV-RX2"}));

    // Altrivox holds none of the hits, yet they stay listed.
    chooseManufacturer("Altrivox");
    EXPECT_EQ(rowTexts(models), hits);
    clickRow(models, rowOf(models, "SV-RX2"));
    EXPECT_EQ(picker->ReturnDevice().manufacturer, "Søndervik");
    EXPECT_EQ(picker->ReturnDevice().model, "SV-RX2");
}

// The record of a search over all catalogues stays after the box is unchecked, and is used again
// when the box is checked later.
TEST_F(Picker, CheckingSearchEverywhereLaterUsesTheLastRecord)
{
    build();
    everywhere->setChecked(true);
    search->setPlainText("ax-");
    // Unchecked, the next search looks in Orbilon only, and the record still holds the "ax-"
    // models.
    everywhere->setChecked(false);
    chooseManufacturer("Orbilon");
    search->setPlainText("ob-");
    EXPECT_EQ(rowTexts(models), (QStringList{"OB-AMP2", "OB-DSP16", "OB-IC4"}));

    // The list came from one catalogue; the record holds the models of the last search
    // over all catalogues, which has none of these.
    everywhere->setChecked(true);
    requests.clear();
    const std::string before = picker->ReturnDevice().model;
    // The clicked model is not in the record, so nothing is read: no request is sent and the
    // device stays as it was.
    clickRow(models, 0);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(picker->ReturnDevice().model, before);
}

// With an empty search text, choosing a model reads it from the chosen catalogue, as if the box
// were unchecked.
TEST_F(Picker, SearchEverywhereWithoutTextWorksAsUnchecked)
{
    build();
    everywhere->setChecked(true);
    chooseModel("Altrivox", "Cameras", "AX-CAM20");
    EXPECT_EQ(picker->ReturnDevice().model, "AX-CAM20");
    EXPECT_EQ(picker->ReturnDevice().comment, "PTZ camera, 20x zoom");
}

// A name typed into the editable manufacturer box is never made into a path that leaves the
// catalogue folder, nor does it create a file.
TEST_F(Picker, TypedManufacturerOutsideTheFolderOpensNothing)
{
    build();
    chooseModel("Altrivox", "Displays", "AX-D55");
    const QStringList before = QDir(databasesFolder()).entryList(QDir::Files);
    // Only the edit text changes; the chosen item is still Altrivox.
    manufacturers->setEditText("../Altrivox");
    requests.clear();
    clickRow(models, 0);
    // A click still sends one request, but the device in it is empty.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].device.model, ""); // nothing read from outside the folder
    // A name with no catalogue file behind it creates none.
    manufacturers->setEditText("Ghost");
    clickRow(models, 0);
    EXPECT_EQ(QDir(databasesFolder()).entryList(QDir::Files), before);
    // Nor is anything read or written next to the catalogue folder.
    EXPECT_FALSE(QFile::exists(zentaFolder() + "/Altrivox.xml"));
}
