// The FillRack window: its rack list, start units and views, driven headlessly.
#include "rackprobe.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

#include "pluginprobe.h"

#include "GUI/FillRack.h"

using namespace racks;

namespace {

// Reads the display text of column 0 of every row of the rack list's model, in model order, so a
// test can compare the names shown and their order with one list.
QStringList listed(FillRack* window)
{
    QStringList names;
    QAbstractItemModel* model = zentatest::namedChild<QListView>(window, "RacksListView")->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

// Collects the text of every item of the start-unit box in index order; an empty list means the
// box offers no unit.
QStringList unitsOffered(FillRack* window)
{
    QStringList units;
    auto* box = zentatest::namedChild<QComboBox>(window, "StartUnitComboBox");
    for (int i = 0; i < box->count(); ++i)
        units.append(box->itemText(i));
    return units;
}

// Clicks the row of the rack list that shows `name`.
void clickRack(FillRack* window, const QString& name)
{
    auto* view = zentatest::namedChild<QListView>(window, "RacksListView");
    // Searches from row 0 for rows whose display text equals name exactly, stopping after one hit;
    // the assertion fails the test when no row shows the name.
    const QModelIndexList hits = view->model()->match(view->model()->index(0, 0), Qt::DisplayRole,
                                                      name, 1, Qt::MatchExactly);
    ASSERT_EQ(hits.size(), 1);
    // The current index is set before the clicked signal is emitted, so a slot that reads the
    // current row sees the clicked one. No mouse event is sent headlessly, so invokeMethod emits
    // the view's clicked signal directly with the found index.
    view->setCurrentIndex(hits[0]);
    QMetaObject::invokeMethod(view, "clicked", Q_ARG(QModelIndex, hits[0]));
}

class FillRackWindowTest : public ZentaTest
{
protected:
    // Each window is parentless and deletes itself when closed; m_opened keeps a QPointer to it,
    // which turns null once the window is gone, so TearDown can free only the windows still alive.
    FillRack* open()
    {
        auto* window = new FillRack(nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        m_opened.push_back(window);
        return window;
    }
    void TearDown() override
    {
        // Windows that closed themselves have null pointers here, and deleting null does nothing;
        // posted DeferredDelete events are then flushed so no deletion is left pending when the
        // base fixture tears down.
        for (const QPointer<QWidget>& widget : m_opened)
            delete widget.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ZentaTest::TearDown();
    }
    std::vector<QPointer<QWidget>> m_opened;
};

// A reference is a rack copy when one of its attribute tags is exactly "RACK"; the device block
// itself has no such tag.
bool isCopy(const BlockReference& ref)
{
    const std::vector<std::string> tags = ref.tags();
    return std::find(tags.begin(), tags.end(), "RACK") != tags.end();
}

} // namespace

// Four views carry the rack names B, a, A and A; the list shows A once and sorts by code unit, so
// the uppercase "A" and "B" come before the lowercase "a". No rack is chosen yet, so no unit is
// offered and no view is checked.
TEST_F(FillRackWindowTest, FormAndRackListEachNameOnceInCodeUnitOrder)
{
    drawRack("Front", "B", "4", "0,0");
    drawRack("Front", "a", "4", "100,0");
    drawRack("Front", "A", "4", "200,0");
    drawRack("Side", "A", "4", "300,0");
    // A block with an empty RACKNAME is not listed as a rack.
    placeBlock(L"Plain", {{0, 0, 1, 0}}, AcGePoint3d(500, 0, 0), {{L"RACKNAME", L""}});
    FillRack* window = open();
    EXPECT_EQ(window->windowTitle(), "ZENTA. FillRack");
    EXPECT_EQ(window->size(), QSize(363, 499));
    EXPECT_EQ(listed(window), (QStringList{"A", "B", "a"}));
    EXPECT_EQ(zentatest::namedChild<QComboBox>(window, "StartUnitComboBox")->count(), 0);
    for (const char* box : {"FrontViewCheckBox", "SideViewCheckBox", "RearViewCheckBox"})
        EXPECT_FALSE(zentatest::namedChild<QCheckBox>(window, box)->isChecked()) << box;
}

TEST_F(FillRackWindowTest, ChoosingARackOffersItsUnits)
{
    drawRack("Front", "R42", "42", "0,0");
    drawRack("Front", "R3", "3", "100,0");
    placeBlock(L"Plain", {{0, 0, 1, 0}}, AcGePoint3d(500, 0, 0),
               {{L"RACKNAME", L"Odd"}, {L"SIZE", L"x"}});
    FillRack* window = open();
    clickRack(window, "R42");
    const QStringList units = unitsOffered(window);
    ASSERT_EQ(units.size(), 42);
    EXPECT_EQ(units.first(), "1");
    EXPECT_EQ(units.last(), "42");
    auto* box = zentatest::namedChild<QComboBox>(window, "StartUnitComboBox");
    EXPECT_EQ(box->currentText(), "1");
    // Item data holds the unit as an int: index 41 is the 42nd item, unit 42.
    EXPECT_EQ(box->itemData(41).toInt(), 42);

    // A rack whose size is no whole number offers none.
    clickRack(window, "Odd");
    EXPECT_TRUE(unitsOffered(window).isEmpty());

    // By keyboard: the current row changes without a click.
    auto* view = zentatest::namedChild<QListView>(window, "RacksListView");
    // In code-unit order the list reads "Odd", "R3", "R42" ('3' sorts before '4'), so row 1 is R3;
    // the units change with the current row alone, without a clicked signal.
    view->setCurrentIndex(view->model()->index(1, 0)); // "R3"
    EXPECT_EQ(unitsOffered(window), (QStringList{"1", "2", "3"}));
}

TEST_F(FillRackWindowTest, ASizeNoRackCanHaveOffersNoUnitsAndSaysSo)
{
    struct Case
    {
        const char* size;
        int units; // 0: no size
    };
    // Only whole numbers from 1 to 999 give units, as the tooltip checked below says: "999" gives
    // 999 items, while "0", "-5", "1000", "12.5", "2e9", "NaN", "x", the empty text and values
    // beyond int range give none.
    const Case cases[] = {
        {"1", 1}, {"99", 99}, {"100", 100},       {"2000000000", 0}, {"2e9", 0},
        {"0", 0}, {"-5", 0},  {"NaN", 0},         {"x", 0},          {"12.5", 0},
        {"", 0},  {"42", 42}, {"99999999999", 0}, {"999", 999},      {"1000", 0},
    };
    drawRack("Front", "A", "3", "0,0");
    // Each case becomes its own rack S0, S1, … with its own SIZE, the blocks set 10 apart in y.
    for (size_t i = 0; i < std::size(cases); ++i)
        placeBlock(L"Plain", {{0, 0, 1, 0}}, AcGePoint3d(500, 10.0 * i, 0),
                   {{L"RACKNAME", L"S" + std::to_wstring(i)}, {L"SIZE", wide(cases[i].size)}});
    FillRack* window = open();
    // With a view checked, only the missing start unit can keep AddToRackBtn from acting in the
    // no-size cases.
    zentatest::namedChild<QCheckBox>(window, "FrontViewCheckBox")->setChecked(true);
    auto* box = zentatest::namedChild<QComboBox>(window, "StartUnitComboBox");
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.size);
        // A good rack first, so a bad size must also clear what the box offered before.
        clickRack(window, "A");
        clickRack(window, QString("S%1").arg(i));
        EXPECT_EQ(box->count(), c.units);
        if (c.units == 0) {
            EXPECT_EQ(box->placeholderText(), "No size");
            EXPECT_EQ(box->toolTip(),
                      QString("The rack S%1 has no size from 1 to 999 units.").arg(i));
            // Nothing to start from: the window stays and nothing is asked.
            zentatest::namedChild<QPushButton>(window, "AddToRackBtn")->click();
            EXPECT_TRUE(window->isVisible());
        } else {
            // The last item's text equals the size, so the box holds units 1 to size.
            EXPECT_EQ(box->itemText(c.units - 1).toInt(), c.units);
            EXPECT_TRUE(box->placeholderText().isEmpty());
            EXPECT_TRUE(box->toolTip().isEmpty());
        }
    }
}

// Without a rack or a start unit the window stays; without a view it closes, as with one, and
// the fill starts nothing.
TEST_F(FillRackWindowTest, AddToRackNeedsARackAUnitAndAView)
{
    drawRack("Front", "R1", "12", "0,0");
    placeDeviceBlock(L"AMP", L"Orbilon OB-AMP2", 450, 0);
    FillRack* window = open();
    QPointer<FillRack> guard(window);
    auto* add = zentatest::namedChild<QPushButton>(window, "AddToRackBtn");
    zentatest::namedChild<QCheckBox>(window, "FrontViewCheckBox")->setChecked(true);

    add->click(); // no rack chosen
    auto* view = zentatest::namedChild<QListView>(window, "RacksListView");
    // Blocking the selection model's signals makes R1 the current row without the window hearing
    // of it, so a rack counts as selected but no start unit was ever offered.
    view->selectionModel()->blockSignals(true);
    view->setCurrentIndex(view->model()->index(0, 0));
    view->selectionModel()->blockSignals(false);
    add->click(); // a rack, but no start unit
    EXPECT_TRUE(window->isVisible());

    clickRack(window, "R1");
    zentatest::namedChild<QCheckBox>(window, "FrontViewCheckBox")->setChecked(false);
    // These answers would be used up if the fill asked for a pick; both are still queued
    // afterwards, which shows the fill never started.
    zhost::pushInput({"pick 450,0", "enter"});
    add->click(); // no view
    // The window may already be deleted by WA_DeleteOnClose, so the guard is tested before
    // isVisible is called.
    EXPECT_TRUE(!guard || !window->isVisible());
    // No pick asked for, nothing drawn.
    EXPECT_EQ(zhost::remainingInput().size(), 2u);
    zhost::clearInput();
    // Two block references are all the drawing holds, so no rack copy was drawn.
    EXPECT_EQ(blockReferences(database()).size(), 2u);
}

TEST_F(FillRackWindowTest, EachCombinationOfViewsFillsItsViews)
{
    zentatest::buildSampleCatalogue();
    drawRack("Front", "R1", "12", "0,0");
    drawRack("Side", "R1", "12", "100,0");
    drawRack("Rear", "R1", "12", "200,0");
    placeDeviceBlock(L"AMP", L"Orbilon OB-AMP2", 450, 0);
    struct Case
    {
        bool front;
        bool side;
        bool rear;
        std::vector<std::string> views; // RACKVIEW of the rack view under each copy
    };
    // Every non-empty combination of the three views; the expected views are listed in the order
    // front, side, rear.
    const Case cases[] = {
        {true, false, false, {"FRONT"}},
        {false, true, false, {"SIDE"}},
        {false, false, true, {"REAR"}},
        {true, true, false, {"FRONT", "SIDE"}},
        {false, true, true, {"SIDE", "REAR"}},
        {true, false, true, {"FRONT", "REAR"}},
        {true, true, true, {"FRONT", "SIDE", "REAR"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.front) + std::to_string(c.side) + std::to_string(c.rear));
        // A new window for each case, because a successful Add closes the window and deletes it.
        FillRack* window = open();
        QPointer<FillRack> guard(window);
        clickRack(window, "R1");
        // Index 2 is the third item, unit 3, which the LOCATION check below expects.
        zentatest::namedChild<QComboBox>(window, "StartUnitComboBox")->setCurrentIndex(2);
        zentatest::namedChild<QCheckBox>(window, "FrontViewCheckBox")->setChecked(c.front);
        zentatest::namedChild<QCheckBox>(window, "SideViewCheckBox")->setChecked(c.side);
        zentatest::namedChild<QCheckBox>(window, "RearViewCheckBox")->setChecked(c.rear);
        zhost::pushInput({"pick 450,0", "enter"});
        zentatest::namedChild<QPushButton>(window, "AddToRackBtn")->click();
        // WA_DeleteOnClose deletes the window through deleteLater, so posted deletions are flushed
        // before the guard is expected to be null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());

        std::vector<std::string> views;
        for (const BlockReference& ref : referencesWith("SYSNAME", "AMP")) {
            if (!isCopy(ref))
                continue;
            // The views stand at x 0, 100 and 200.
            views.push_back(ref.position.x < 50 ? "FRONT" : ref.position.x < 150 ? "SIDE" : "REAR");
            EXPECT_NE(ref.attribute("LOCATION").find("R1, Unit 3, "), std::string::npos);
        }
        EXPECT_EQ(views, c.views);
    }
}
