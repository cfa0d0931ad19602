// Catalogue files the catalogue window cannot read as catalogues: each named once per window in a
// "Warning" box with its reason, the other catalogues' devices still listed and chosen.
#include "catalogue_support.h"

#include "GUI/QORM.h"
#include "GUI/ZentaCanvasWidget.h"
#include "GUI/ZentaDevicesSelectWidget.h"
#include "damagedcatalogues.h"

#include <QCheckBox>
#include <QListView>
#include <QTextEdit>

#include <sqlite3.h>

using namespace catalogue;

namespace {

QString lineFor(const zentatest::DamagedCatalogue& file)
{
    return "The catalogue " + file.path + " cannot be read (" + QString::fromStdString(file.reason)
           + "): its devices cannot be chosen.";
}

class DamagedCatalogues : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        buildSampleCatalogue();
    }

    // The damaged catalogues, made from the sample's Orbilon catalogue.
    std::vector<zentatest::DamagedCatalogue> writeDamaged(bool inside)
    {
        return zentatest::writeDamagedCatalogues(databasesFolder() + "/Orbilon.xml",
                                                 databasesFolder(), "Zz", inside);
    }

    void build()
    {
        window = std::make_unique<QORM>(nullptr);
        window->show();
        picker = window->findChild<ZentaDevicesSelectWidget*>("ZentaDevicesWidget");
        ASSERT_NE(picker, nullptr);
        manufacturers = picker->findChild<QComboBox*>("manufacturersComboBox");
        groups = picker->findChild<QComboBox*>("groupsCombobox");
        models = picker->findChild<QListView*>("devicesListView");
        ASSERT_TRUE(manufacturers && groups && models);
    }

    void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    void searchEverywhere(const QString& text)
    {
        picker->findChild<QCheckBox*>("SearchEverywhereCheckBox")->setChecked(true);
        picker->findChild<QTextEdit*>("SearchDeviceTextBox")->setPlainText(text);
    }

    std::unique_ptr<QORM> window;
    ZentaDevicesSelectWidget* picker = nullptr;
    QComboBox* manufacturers = nullptr;
    QComboBox* groups = nullptr;
    QListView* models = nullptr;
};

} // namespace

// Plain text, cut short and empty: all three show when the window opens, in one box; choosing one
// or searching every catalogue tells nothing more, and the sound catalogues are used as before. A
// second window tells again.
TEST_F(DamagedCatalogues, NamedOncePerWindowWhenItOpens)
{
    const auto damaged = writeDamaged(false);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first window" : "second window");
        auto box = zentatest::clickInNextModal("OK", "Warning");
        build();
        ASSERT_TRUE(box->answered);
        const QStringList lines = box->text.split('\n');
        EXPECT_EQ(lines.size(), static_cast<qsizetype>(damaged.size())) << box->text.toStdString();
        for (const auto& file : damaged)
            EXPECT_TRUE(lines.contains(lineFor(file))) << box->text.toStdString();

        for (const auto& file : damaged) {
            choose(manufacturers, QFileInfo(file.path).completeBaseName());
            EXPECT_EQ(groups->count(), 0) << file.kind;
            EXPECT_EQ(rowTexts(models), QStringList()) << file.kind;
            EXPECT_EQ(picker->ReturnDevice().model, "") << file.kind;
        }
        choose(manufacturers, "Orbilon");
        choose(groups, "Intercom");
        EXPECT_EQ(rowTexts(models), QStringList{"OB-IC4"});
        EXPECT_EQ(picker->ReturnDevice().comment, "Four channel intercom station");
        searchEverywhere("OB-");
        EXPECT_EQ(rowTexts(models), (QStringList{"OB-AMP2", "OB-DSP16", "OB-IC4"}));
        EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
        window.reset();
    }
}

// A catalogue whose first page is sound but whose devices' table is damaged: its groups and
// models list, and the box names it, once, when the first of its devices cannot be read.
TEST_F(DamagedCatalogues, DamageInsideIsNamedOnceWhenADeviceCannotBeRead)
{
    const auto damaged = writeDamaged(true);
    for (const auto& file : damaged)
        if (std::string(file.kind) != "Inside") {
            ASSERT_TRUE(QFile::remove(file.path));
        }
    const zentatest::DamagedCatalogue& inside = damaged.back();
    auto box = zentatest::clickInNextModal("OK", "Warning", lineFor(inside));
    build();
    choose(manufacturers, "ZzInside");
    ASSERT_TRUE(box->answered);
    EXPECT_EQ(box->text, lineFor(inside));
    EXPECT_GT(groups->count(), 0);
    ASSERT_GT(models->model()->rowCount(), 0);
    clickRow(models, models->model()->rowCount() - 1);
    EXPECT_EQ(picker->ReturnDevice().model, "") << "nothing of it is read";
    choose(manufacturers, "Altrivox");
    EXPECT_NE(picker->ReturnDevice().model, "");
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

// A catalogue sound but for one group's table: the group is named when it is chosen, not before.
TEST_F(DamagedCatalogues, DamagedGroupIsNamedWhenItIsChosen)
{
    const QString orbilon = databasesFolder() + "/Orbilon.xml";
    QFile source(orbilon);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray bytes = source.readAll();
    zentatest::spoilTables(bytes, orbilon, {"Intercom"});
    const QString path = databasesFolder() + "/ZzGroup.xml";
    ASSERT_TRUE(zentatest::writeBytes(path, bytes));
    build();
    choose(manufacturers, "ZzGroup");
    EXPECT_EQ(picker->ReturnDevice().model, models->currentIndex().data().toString().toStdString());
    EXPECT_EQ(zentatest::pendingModalAnswers(), 0);

    auto box = zentatest::clickInNextModal(
        "OK", "Warning",
        "The catalogue " + path
            + " cannot be read (database disk image is malformed): its devices cannot be chosen.");
    choose(groups, "Intercom");
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(rowTexts(models), QStringList());
    EXPECT_EQ(picker->ReturnDevice().model, "");
    choose(groups, "Amplifiers");
    choose(groups, "Intercom");
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

// A catalogue another program holds locked past the wait is named as the damaged ones are, once
// per window, when a read of it gives up; once the writer is gone its devices are chosen again.
TEST_F(DamagedCatalogues, LockedCatalogueIsNamedOnceWhenAReadGivesUp)
{
    build();
    const QString path = databasesFolder() + "/Orbilon.xml";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.toStdString().c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
    auto box = zentatest::clickInNextModal(
        "OK", "Warning",
        "The catalogue " + path + " is locked by another program: its devices cannot be chosen.");
    choose(manufacturers, "Orbilon");
    EXPECT_TRUE(box->answered);
    EXPECT_EQ(box->text.split('\n').size(), 1) << box->text.toStdString();
    EXPECT_EQ(groups->count(), 0);
    EXPECT_EQ(picker->ReturnDevice().model, "");
    choose(manufacturers, "Orbilon");
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0) << "told once per window";

    sqlite3_exec(writer, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    choose(manufacturers, "Orbilon");
    choose(groups, "Intercom");
    EXPECT_EQ(picker->ReturnDevice().model, "OB-IC4");
    EXPECT_EQ(zentatest::takeUnexpectedModalCount(), 0);
}

// The picker standing on its own is its own window: what it could not read while it was built is
// named once it stands.
TEST_F(DamagedCatalogues, PickerOnItsOwnNamesWhatItCouldNotRead)
{
    const auto damaged = writeDamaged(false);
    auto box = zentatest::clickInNextModal("OK", "Warning");
    const ZentaDevicesSelectWidget alone(nullptr);
    ASSERT_TRUE(box->answered);
    EXPECT_EQ(box->text.split('\n').size(), static_cast<qsizetype>(damaged.size()));
}
