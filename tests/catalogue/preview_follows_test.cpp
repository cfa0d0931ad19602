// The catalogue window's preview after every change of the manufacturer, the group and the model:
// the manufacturer and model it draws are those the picker shows chosen, and the chosen model is
// one of the group shown, as the catalogue file holds it.
#include "catalogue_support.h"

#include "GUI/QORM.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaCanvasWidget.h"
#include "GUI/ZentaDevicesSelectWidget.h"

#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QListView>

#include <sqlite3.h>

using namespace catalogue;

namespace {

// The texts the preview draws at the top of the body: the manufacturer (top 17) and the model
// (top 25), read from the scene; empty when none is drawn there.
struct Shown
{
    QString manufacturer;
    QString model;
};

Shown shownIn(ZentaCanvasWidget* canvas)
{
    Shown shown;
    const auto* view = canvas->findChild<QGraphicsView*>();
    for (QGraphicsItem* item : view->scene()->items()) {
        if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item)) {
            if (text->pos().y() == 17)
                shown.manufacturer = text->toPlainText();
            else if (text->pos().y() == 25)
                shown.model = text->toPlainText();
        }
    }
    return shown;
}

// The models of a group table of a catalogue file, read with plain SQLite.
QStringList groupModels(const QString& catalogue, const QString& group)
{
    QStringList models;
    sqlite3* db = nullptr;
    const std::string path = (databasesFolder() + "/" + catalogue + ".xml").toStdString();
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        const std::string sql = "SELECT Model FROM \"" + group.toStdString() + "\"";
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                models.append(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return models;
}

class PreviewFollows : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        buildSampleCatalogue();
        // A catalogue without groups: nothing of it can be chosen.
        buildCatalogueFile("Bare.xml",
                           "CREATE TABLE Full_Table (Manufacturer TEXT, Model TEXT, "
                           "Manuf TEXT, Mod TEXT);"
                           "INSERT INTO Full_Table VALUES ('Bare', 'B1', 'Bare', 'B1');");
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
        canvas = window->findChild<ZentaCanvasWidget*>("ZentaCanvas");
        ASSERT_TRUE(manufacturers && groups && models && canvas);
    }

    // A choice in a box as the user makes it: the item becomes current, then is activated.
    static void choose(QComboBox* box, const QString& text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // The preview against what the picker shows chosen.
    void expectPreviewOfTheChoice(const char* step)
    {
        SCOPED_TRACE(step);
        const Shown shown = shownIn(canvas);
        const QModelIndex current = models->currentIndex();
        if (!current.isValid()) {
            EXPECT_EQ(shown.model, "") << "no model is chosen";
            EXPECT_EQ(picker->ReturnDevice().model, "");
            return;
        }
        const QString chosen = current.data().toString();
        EXPECT_EQ(shown.model, chosen);
        EXPECT_EQ(shown.manufacturer, manufacturers->currentText());
        EXPECT_TRUE(
            groupModels(manufacturers->currentText(), groups->currentText()).contains(chosen))
            << chosen.toStdString() << " in " << groups->currentText().toStdString();
        EXPECT_EQ(picker->ReturnDevice().model, chosen.toStdString()) << "the device added";
    }

    std::unique_ptr<QORM> window;
    ZentaDevicesSelectWidget* picker = nullptr;
    QComboBox* manufacturers = nullptr;
    QComboBox* groups = nullptr;
    QListView* models = nullptr;
    ZentaCanvasWidget* canvas = nullptr;
};

} // namespace

TEST_F(PreviewFollows, EveryChangeOfManufacturerGroupAndModelShowsTheChosenModel)
{
    build();
    ASSERT_TRUE(models->currentIndex().isValid()) << "the window opens with a model chosen";
    expectPreviewOfTheChoice("opened");

    struct Step
    {
        const char* what;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"manufacturer Orbilon", [&] { choose(manufacturers, "Orbilon"); }},
        {"group Amplifiers", [&] { choose(groups, "Amplifiers"); }},
        {"model clicked", [&] { clickRow(models, models->model()->rowCount() - 1); }},
        {"manufacturer Altrivox", [&] { choose(manufacturers, "Altrivox"); }},
        {"group of Altrivox", [&] { choose(groups, groups->itemText(groups->count() - 1)); }},
        {"model by keyboard", [&] { models->setCurrentIndex(models->model()->index(0, 0)); }},
        {"manufacturer back to Orbilon", [&] { choose(manufacturers, "Orbilon"); }},
        {"manufacturer without groups", [&] { choose(manufacturers, "Bare"); }},
        {"manufacturer after one without groups", [&] { choose(manufacturers, "Søndervik"); }},
    };
    for (const Step& step : steps) {
        step.act();
        expectPreviewOfTheChoice(step.what);
        if (manufacturers->currentText() == "Bare") {
            EXPECT_EQ(rowTexts(models), QStringList()) << "a catalogue without groups lists none";
        }
    }
}
