// What a plug-in window changes after its last prompt, or with no prompt at all, shows at once:
// the picture equals a fresh render when the host is idle again.
#include "interactive_support.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>
#include <QTableView>

#include "GUI/FilterProxy.h"
#include "GUI/ZentaTableWidget.h"
#include "popupanswer.h"
#include "rackprobe.h"
#include "watchdog.h"

namespace {

// The item of the view that shows the text becomes current and is clicked, as a person's click.
void clickItem(QAbstractItemView* view, const QString& text)
{
    ASSERT_NE(view->model(), nullptr);
    const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                      text, 1, Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1) << text.toStdString();
    view->setCurrentIndex(hits[0]);
    QMetaObject::invokeMethod(view, "clicked", Q_ARG(QModelIndex, hits[0]));
}

void chooseText(QComboBox* box, const QString& text)
{
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
}

// Selects the table's row whose cell under the header reads the value (the first row filters).
void selectRow(ZentaTableWidget* table, const QString& header, const QString& value)
{
    const QStandardItemModel* model = table->GetSourceModel();
    int column = -1;
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->headerData(c, Qt::Horizontal).toString() == header)
            column = c;
    ASSERT_GE(column, 0) << header.toStdString();
    const FilterProxy* proxy = table->GetProxy();
    for (int r = 1; r < proxy->rowCount(); ++r)
        if (proxy->index(r, column).data().toString() == value) {
            table->GetTableView()->selectionModel()->select(proxy->index(r, 0),
                                                            QItemSelectionModel::ClearAndSelect
                                                                | QItemSelectionModel::Rows);
            return;
        }
    ADD_FAILURE() << "no row " << value.toStdString();
}

int referencesOf(const std::string& tag, const std::string& value)
{
    return static_cast<int>(racks::referencesWith(tag, value).size());
}

int modelSpaceEntities()
{
    int n = 0;
    zhost::forEachReadableEntity(zhost::blockRecordId(workingDb(), L"*Model_Space"),
                                 [&n](AcDbObjectId, const AcDbEntity*) { ++n; });
    return n;
}

} // namespace

// Each window's action, then the picture once the host is idle: the catalogue's device placed by
// its last prompt, a device filled into a rack after the selection that ends the prompts, one
// dropped into a rack by its last prompt, and a cable deleted from the Schemes Manager's menu
// with no prompt at all.
TEST_F(InteractivePlugin, WhatAWindowChangesAfterItsLastPromptIsShown)
{
    // A window that waits for an answer nobody gives would hang the run.
    const zentatest::Watchdog watchdog(std::chrono::seconds(120), "windows' work shown");
    session->runLine(QStringLiteral("save ") + tempDir() + QStringLiteral("/work.dxf"));

    // The catalogue window: the device is placed by the drag's last point.
    session->runLine(QStringLiteral("QORM"));
    QWidget* catalogue = pluginWindow(QStringLiteral("QORM"));
    ASSERT_NE(catalogue, nullptr);
    chooseText(zentatest::namedChild<QComboBox>(catalogue, "manufacturersComboBox"),
               QStringLiteral("Orbilon"));
    chooseText(zentatest::namedChild<QComboBox>(catalogue, "groupsCombobox"),
               QStringLiteral("Amplifiers"));
    clickItem(zentatest::namedChild<QAbstractItemView>(catalogue, "devicesListView"),
              QStringLiteral("OB-AMP2"));
    auto named = zentatest::answerSysname("AMP", "1", "1", "");
    auto submitted = zentatest::answerNextModal([](QWidget* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("SubmitBtn"))->click();
    });
    answers({"100,-20"}); // among the devices, in the view fitted to them
    window->zoomExtentsAction()->trigger();
    expectPictureCurrent("with the catalogue window open");
    QTest::mouseClick(zentatest::namedChild<QPushButton>(catalogue, "addToDrawingButton"),
                      Qt::LeftButton);
    EXPECT_TRUE(named->answered && submitted->answered);
    EXPECT_EQ(referencesOf("SYSNAME", "AMP1"), 1) << zhost::transcript();
    expectPictureCurrent("after the catalogue window placed a device");
    catalogue->close();
    expectPictureCurrent("after the catalogue window closed");

    // The Racks window's fill: the copy is drawn after the selection ended.
    racks::drawRack("Front", "R1", "12", "0,200");
    racks::placeDeviceBlock(L"DSP", L"Orbilon OB-DSP16", 400, 100);
    expectPictureCurrent("after the rack and the device were drawn");
    session->runLine(QStringLiteral("FillRack"));
    QWidget* filling = pluginWindow(QStringLiteral("FillRack"));
    ASSERT_NE(filling, nullptr);
    clickItem(zentatest::namedChild<QAbstractItemView>(filling, "RacksListView"),
              QStringLiteral("R1"));
    chooseText(zentatest::namedChild<QComboBox>(filling, "StartUnitComboBox"), QStringLiteral("1"));
    zentatest::namedChild<QCheckBox>(filling, "FrontViewCheckBox")->setChecked(true);
    answers({"pick 400,100", "enter"});
    window->zoomExtentsAction()->trigger(); // the rack in the view
    expectPictureCurrent("with the FillRack window open");
    QTest::mouseClick(zentatest::namedChild<QPushButton>(filling, "AddToRackBtn"), Qt::LeftButton);
    EXPECT_EQ(referencesOf("SYSNAME", "DSP"), 2) << "the device and its copy in the rack";
    expectPictureCurrent("after FillRack filled the rack");

    // The Racks window's free placement: the copy is drawn after the drop, the last prompt.
    session->runLine(QStringLiteral("DrawRack"));
    QWidget* racksWindow = pluginWindow(QStringLiteral("Racks"));
    ASSERT_NE(racksWindow, nullptr);
    racks::placeDeviceBlock(L"AMP", L"Orbilon OB-AMP2", 450, 100);
    answers({"pick 450,100", "-24.13,156.2"}); // into the front view, at its third unit
    window->zoomExtentsAction()->trigger();
    expectPictureCurrent("with the Racks window open");
    auto* drawFree = zentatest::namedChild<QPushButton>(racksWindow, "DrawFreeBtn");
    ASSERT_TRUE(drawFree->isEnabled());
    drawFree->click(); // on a page of the window not shown
    // The window sends the command to the command line; it runs, drop and all, once the host
    // is idle.
    expectPictureCurrent("after DrawFree placed a device in the rack");
    EXPECT_EQ(referencesOf("SYSNAME", "AMP"), 2) << "the device and its copy in the rack";
    racksWindow->close();

    // MarkCables numbers a cable from the camera to the first decoder.
    QWidget* marking = openMarkCables(1);
    ASSERT_NE(marking, nullptr);
    answers({"21,-7", "23,-5", "enter", "177,-7", "179,-5", "enter"});
    clickArrows(marking);
    marking->close();
    const int marked = modelSpaceEntities();

    // The Schemes Manager deletes the cable from its table's menu: no prompt, no command.
    session->runLine(QStringLiteral("SchemesManager"));
    QWidget* schemes = pluginWindow(QStringLiteral("SchemesManager"));
    ASSERT_NE(schemes, nullptr);
    auto* cables = schemes->findChild<ZentaTableWidget*>(QStringLiteral("CableListTable"));
    ASSERT_NE(cables, nullptr);
    selectRow(cables, QStringLiteral("CableNumber"), QStringLiteral("C1"));
    window->zoomExtentsAction()->trigger();
    expectPictureCurrent("with the Schemes Manager open");
    auto deleted = zentatest::chooseInNextPopup(QStringLiteral("Delete"));
    cables->ShowContextMenu(QPoint(5, 5));
    EXPECT_TRUE(deleted->answered);
    EXPECT_LT(modelSpaceEntities(), marked) << "the cable's markers are erased";
    expectPictureCurrent("after the Schemes Manager deleted a cable");
    schemes->close();
    EXPECT_EQ(zentatest::pendingModalAnswers(), 0);
    EXPECT_EQ(unplannedPrompts, 0);
}
