// The MarkCables window: its form, the feather settings stored with their bounds and restored,
// "Default Values", "Get First Available", and the marker and label runs started from it.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Classes/AutoCAD/StaticGeometry.h"
#include "Classes/AutoCAD/XDataClass.h"
#include "GUI/AppSettings.h"
#include "GUI/MarkCables.h"
#include "labels_support.h"

using namespace labels;

namespace {

class MarkCablesWindow : public ZentaTest
{
protected:
    // The window is destroyed before the base fixture tears down the host state it may still use.
    void TearDown() override
    {
        m_window.reset();
        ZentaTest::TearDown();
    }

    // Any earlier window is replaced. A second call destroys it and builds a fresh one, which
    // reads the stored settings anew.
    MarkCables* open()
    {
        m_window = std::make_unique<MarkCables>();
        m_window->show();
        return m_window.get();
    }

    template <class T>
    T* child(const char* name)
    {
        return zentatest::namedChild<T>(m_window.get(), name);
    }

    // QLineEdit::setText does not emit editingFinished. Emitting it by hand runs the window's
    // checking and storing, just as leaving the field would.
    void finishEditing(const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(name);
        edit->setText(text);
        emit edit->editingFinished();
    }

    // Draws a text at (0,300) with report data under the MarkCablesReport application name. "Get
    // First Available" counts numbers from texts like this one.
    void addCableNumber(const std::wstring& number)
    {
        const AcDbObjectId id = StaticGeometry::AddMText(AcGePoint2d(0, 300), AcString(number));
        XDataClass xdata;
        xdata.AttachXDataToObject(id, AcString(number), AcString(L"A|B|C||D|E"),
                                  AcString(L"F|G|H||I|J"), AcString(L"QORMMarkCablesReport"));
    }

    std::unique_ptr<MarkCables> m_window;
};

TEST_F(MarkCablesWindow, FormHasTheFixedSizeTitleAndDefaults)
{
    MarkCables* window = open();
    EXPECT_EQ(window->objectName(), "MarkCables");
    EXPECT_EQ(window->windowTitle(), "ZENTA. Mark Cables");
    // Size, minimum and maximum are equal, so the window cannot be resized.
    EXPECT_EQ(window->size(), QSize(800, 530));
    EXPECT_EQ(window->minimumSize(), QSize(800, 530));
    EXPECT_EQ(window->maximumSize(), QSize(800, 530));
    EXPECT_EQ(child<QPushButton>("ARR_OK_2")->text(), "Arrows");
    EXPECT_EQ(child<QPushButton>("OK_BTN_2")->text(), "Feathers");
    EXPECT_EQ(child<QPushButton>("RectanglesButton_2")->text(), "Rectangles");
    EXPECT_EQ(child<QPushButton>("ChamferedRectanglesButton_2")->text(), "Hexagons");
    EXPECT_EQ(child<QPushButton>("OK_2")->text(), "Choose Reference Block");
    EXPECT_EQ(child<QPushButton>("GetFirstAvailbaleButton_2")->text(), "Get First Available");
    EXPECT_EQ(child<QPushButton>("OK_BTN_2")->geometry(), QRect(21, 92, 141, 32));
    EXPECT_TRUE(child<QRadioButton>("OUT_RBTN_2")->isChecked());
    EXPECT_FALSE(child<QRadioButton>("IN_RBTN_2")->isChecked());
    EXPECT_TRUE(child<QCheckBox>("CheckForDuplicatesCheckbox_2")->isChecked());
    EXPECT_EQ(child<QSpinBox>("StartNumber_TextBox_2")->maximum(), 1000);
    EXPECT_EQ(child<QSpinBox>("StartNumber_TextBox_2")->value(), 0);
    for (const char* name : {"label_17", "label_18", "label_19", "label_20"}) {
        SCOPED_TRACE(name);
        const QPixmap picture = child<QLabel>(name)->pixmap();
        EXPECT_FALSE(picture.isNull());
        EXPECT_EQ(picture.width(), std::string(name) == "label_17" ? 567 : 566);
    }
    // No stored settings: 6.4, 25 and one line.
    EXPECT_EQ(child<QLineEdit>("FeatherHeightTextBox")->text(), "6.4");
    EXPECT_EQ(child<QLineEdit>("FeatherLegWidthTextBox")->text(), "25");
    EXPECT_FALSE(child<QCheckBox>("TextInTwoLinesCheckBox")->isChecked());
}

// Heights below 3.2, and values that are not finite numbers, show 3.2. Leg widths below 25 show
// 25. A large value shows as "1.23457e+06", with six significant digits. Only the last accepted
// values are stored: 7.5 and 30.25.
TEST_F(MarkCablesWindow, FeatherValuesAreBoundedStoredAndRestored)
{
    struct Case
    {
        const char* box;
        QString typed;
        QString shown;
    };
    const std::vector<Case> cases = {
        {"FeatherHeightTextBox", "abc", "3.2"},
        {"FeatherHeightTextBox", "2", "3.2"},
        {"FeatherHeightTextBox", "nan", "3.2"},
        {"FeatherHeightTextBox", "inf", "3.2"},
        {"FeatherHeightTextBox", "-inf", "3.2"},
        {"FeatherHeightTextBox", "1234567", "1.23457e+06"},
        {"FeatherHeightTextBox", "7.5", "7.5"},
        {"FeatherLegWidthTextBox", "10", "25"},
        {"FeatherLegWidthTextBox", "nan", "25"},
        {"FeatherLegWidthTextBox", "inf", "25"},
        {"FeatherLegWidthTextBox", "30.25", "30.25"},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString());
        finishEditing(c.box, c.typed);
        EXPECT_EQ(child<QLineEdit>(c.box)->text(), c.shown);
    }
    // A separate settings object created after the edits still reads them, so each accepted value
    // is written to storage at once.
    AppSettings settings;
    EXPECT_DOUBLE_EQ(settings.FeatherHeight(), 7.5);
    EXPECT_DOUBLE_EQ(settings.FeatherLegWidth(), 30.25);

    child<QCheckBox>("TextInTwoLinesCheckBox")->setChecked(true);
    // Checking the box alone stores the setting, with no other button pressed.
    EXPECT_TRUE(settings.TwoLinesInText());

    open();
    EXPECT_EQ(child<QLineEdit>("FeatherHeightTextBox")->text(), "7.5");
    EXPECT_EQ(child<QLineEdit>("FeatherLegWidthTextBox")->text(), "30.25");
    EXPECT_TRUE(child<QCheckBox>("TextInTwoLinesCheckBox")->isChecked());
}

// "Default Values" restores a height of 3.2, not the 6.4 a window shows when no settings are
// stored. It writes all three values to storage as well as to the form.
TEST_F(MarkCablesWindow, DefaultValuesRestoreTheSmallestHeight)
{
    AppSettings settings;
    settings.setTwoLinesInText(true);
    settings.setFeatherHeight(9);
    open();
    child<QPushButton>("defaultValuesBtn")->click();
    EXPECT_EQ(child<QLineEdit>("FeatherHeightTextBox")->text(), "3.2");
    EXPECT_EQ(child<QLineEdit>("FeatherLegWidthTextBox")->text(), "25");
    EXPECT_FALSE(child<QCheckBox>("TextInTwoLinesCheckBox")->isChecked());
    EXPECT_DOUBLE_EQ(settings.FeatherHeight(), 3.2);
    EXPECT_DOUBLE_EQ(settings.FeatherLegWidth(), 25);
    EXPECT_FALSE(settings.TwoLinesInText());
}

// "C" counts C01 and C07 but not C100 (three digits), c09 (case differs), XC20 (text before) or
// C30x (text after), so it gives 7 + 1 = 8. "A.B" takes only A.B05, giving 6, because the dot
// matches only a dot. "" takes 42 and 7, giving 43. "Z" finds nothing, giving 1. "C" with "-x"
// takes C5-x but not C12-xx, giving 6. "C" with "x" gives 31. "XC" gives 21.
TEST_F(MarkCablesWindow, FirstAvailableCountsOneOrTwoDigitsBetweenPrefixAndSuffix)
{
    struct Case
    {
        QString prefix, suffix;
        int expected;
    };
    // Text before the prefix or after the suffix makes another number ("XC20", "C30x").
    for (const wchar_t* number : {L"C01", L"C07", L"C100", L"CX3", L"c09", L"A.B05", L"A-B07",
                                  L"42", L"7", L"XC20", L"C30x", L"C5-x", L"XC9-x", L"C12-xx"})
        addCableNumber(number);
    open();
    const std::vector<Case> cases = {{"C", "", 8},   {"A.B", "", 6}, {"", "", 43},  {"Z", "", 1},
                                     {"C", "-x", 6}, {"C", "x", 31}, {"XC", "", 21}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix.toStdString());
        child<QLineEdit>("FirstPart_TextBox_2")->setText(c.prefix);
        child<QLineEdit>("Suffix_TextBox_2")->setText(c.suffix);
        child<QPushButton>("GetFirstAvailbaleButton_2")->click();
        EXPECT_EQ(child<QSpinBox>("StartNumber_TextBox_2")->value(), c.expected);
    }
}

class MarkCablesRuns : public MarkCablesWindow
{
protected:
    // Only CAM1 and DEC1 are placed, so each shape run connects CAM1's output at (22,-6) to DEC1's
    // input at (178,-6).
    void SetUp() override
    {
        MarkCablesWindow::SetUp();
        zentatest::buildSampleCatalogue();
        zentatest::placeCatalogueDevice("Altrivox", "AX-CAM20", "CAM1", 0, 0);
        zentatest::placeCatalogueDevice("Altrivox", "dm-100", "DEC1", 200, 0);
    }
};

// The start number 4 is used unpadded, giving "V4-x". One outline is drawn at each end, two
// polylines in all. The window stays open after the run.
TEST_F(MarkCablesRuns, ShapeButtonMarksWithTheWindowsNumbering)
{
    open();
    child<QLineEdit>("FirstPart_TextBox_2")->setText("V");
    child<QSpinBox>("StartNumber_TextBox_2")->setValue(4);
    child<QLineEdit>("Suffix_TextBox_2")->setText("-x");
    zhost::pushInput(windowAround(22, -6));
    pushInput("enter");
    zhost::pushInput(windowAround(178, -6));
    pushInput("enter");
    child<QPushButton>("ChamferedRectanglesButton_2")->click();
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"V4-x"}));
    EXPECT_EQ(zentatest::polylines(database()).size(), 2u);
    EXPECT_TRUE(m_window->isVisible());
}

struct ShapeButtonCase
{
    const char* button;
    // The outline at CAM1's output (leg to the right) and at DEC1's input (leg to the left):
    // the connector end, then the body. Leg 25, half height 3.2, notch 1.6; the body is as
    // long as the far end's text ("DEC1 Stream": 19.5, "CAM1 Main": 16.5).
    std::vector<std::string> atCam1;
    std::vector<std::string> atDec1;
};

void PrintTo(const ShapeButtonCase& c, std::ostream* os)
{
    *os << c.button;
}

class MarkCablesShapeButtons : public MarkCablesRuns,
                               public ::testing::WithParamInterface<ShapeButtonCase>
{
};

// The settings are written before open() so the new window reads them. Leg 25 and height 6.4 give
// a half height of 3.2. At CAM1 the leg runs 22→47, and the body runs 47→66.5, the 19.5 length of
// "DEC1 Stream". At DEC1 the leg ends at 178 - 25 = 153, and the body reaches 153 - 16.5 = 136.5.
TEST_P(MarkCablesShapeButtons, ButtonDrawsItsShapeAtBothEnds)
{
    const ShapeButtonCase& c = GetParam();
    AppSettings settings;
    settings.setFeatherLegWidth(25);
    settings.setFeatherHeight(6.4);
    settings.setTwoLinesInText(false);
    open();
    zhost::pushInput(windowAround(22, -6));
    pushInput("enter");
    zhost::pushInput(windowAround(178, -6));
    pushInput("enter");
    child<QPushButton>(c.button)->click();

    const auto lines = zentatest::polylines(database());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].points(), c.atCam1);
    EXPECT_EQ(lines[1].points(), c.atDec1);
    for (const auto& line : lines) {
        EXPECT_FALSE(line.closed);
        for (const auto& vertex : line.vertices)
            EXPECT_EQ(vertex.bulge, 0.0);
    }
    // Each body carries the far end's name, inside it past the leg.
    std::vector<std::string> texts;
    // Only texts that contain a space are kept: the far-end names.
    for (const auto& text : zentatest::mtexts(database()))
        if (text.contents.find(' ') != std::string::npos)
            texts.push_back(text.contents + "@"
                            + zentatest::pointText(text.location.x, text.location.y));
    EXPECT_EQ(texts, (std::vector<std::string>{"DEC1 Stream@50,-5", "CAM1 Main@141.1,-5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, MarkCablesShapeButtons,
    ::testing::Values(
        // Notched at the leg, pointed at the far end, both pointing along the cable.
        ShapeButtonCase{"OK_BTN_2",
                        {"22,-6", "47,-6", "45.4,-9.2", "64.9,-9.2", "66.5,-6", "64.9,-2.8",
                         "45.4,-2.8", "47,-6"},
                        {"178,-6", "154.6,-6", "153,-9.2", "136.5,-9.2", "138.1,-6", "136.5,-2.8",
                         "153,-2.8", "154.6,-6"}},
        // Square corners at both ends.
        ShapeButtonCase{
            "RectanglesButton_2",
            {"22,-6", "47,-6", "47,-9.2", "66.5,-9.2", "66.5,-6", "66.5,-2.8", "47,-2.8", "47,-6"},
            {"178,-6", "153,-6", "153,-9.2", "136.5,-9.2", "136.5,-6", "136.5,-2.8", "153,-2.8",
             "153,-6"}},
        // Corners cut at both ends.
        ShapeButtonCase{"ChamferedRectanglesButton_2",
                        {"22,-6", "47,-6", "48.6,-9.2", "64.9,-9.2", "66.5,-6", "64.9,-2.8",
                         "48.6,-2.8", "47,-6"},
                        {"178,-6", "153,-6", "151.4,-9.2", "138.1,-9.2", "136.5,-6", "138.1,-2.8",
                         "151.4,-2.8", "153,-6"}}),
    [](const ::testing::TestParamInfo<ShapeButtonCase>& paramInfo) {
        // Names each instance after its button, so each case reports under the button it clicks.
        return std::string(paramInfo.param.button);
    });

// Start 3 becomes "03" here, padded as in the label runs, unlike the unpadded "V4-x" of the shape
// run. The crossing window spans x 60..70 and y -10..0 and cuts only this cable.
TEST_F(MarkCablesRuns, LabelRunPassesTheChosenSide)
{
    const AcDbObjectId cable = addCable(178, -6, 22, -6);
    open();
    child<QRadioButton>("IN_RBTN_2")->setChecked(true);
    child<QSpinBox>("StartNumber_TextBox_2")->setValue(3);
    // DEC1 is the reference; the cable starts there, so with side IN it is reversed to end
    // there (with OUT it would stay as drawn).
    pushInput({"pick 181,-6", "crossing 60,-10 70,0"});
    child<QPushButton>("OK_2")->click();
    EXPECT_EQ(zentatest::polylineOf(cable).points(), (std::vector<std::string>{"22,-6", "178,-6"}));
    EXPECT_EQ(cableNumbers(), (std::vector<std::string>{"03"}));
    EXPECT_TRUE(m_window->isVisible());
}

// The window around (500,500) finds no block. When the host then prints "No blocks selected", the
// sink throws. The window catches the exception and shows it in an error box, and afterwards it is
// visible again. No host lock is left held, and no circle is left.
TEST_F(MarkCablesRuns, FailureInARunShowsTheErrorAndTheWindowComesBack)
{
    open();
    zhost::setCommandLineSink([](const std::string& text) {
        if (text.find("No blocks selected") != std::string::npos)
            throw std::runtime_error("host failure");
    });
    zhost::pushInput(windowAround(22, -6));
    zhost::pushInput(windowAround(500, 500));
    auto box = zentatest::clickInNextModal("OK", "MarkCables Error", "Exception:\nhost failure");
    child<QPushButton>("ARR_OK_2")->click();
    // Cleared so later tests print without the throwing sink.
    zhost::setCommandLineSink(nullptr);
    EXPECT_TRUE(box->answered);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(zhost::totalLockDepth(), 0);
    EXPECT_EQ(zentatest::circles(database()).live, 0);
}

} // namespace
