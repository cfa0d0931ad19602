// The preview canvas: the body, the pins and the texts of a device, read back from the scene.
#include "catalogue_support.h"

#include "GUI/SqliteMethods.h"
#include "GUI/ZentaCanvasWidget.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

using namespace catalogue;

namespace {

// One drawn text item: its plain text, its left and top position in scene units, its right edge
// and its font's point size.
struct Text
{
    QString text;
    // right is left plus the width of the text's bounding rectangle, so a test can check right
    // alignment, and centring as (left + right) / 2.
    double left, top, right;
    int pointSize;
};

// The scene's items split by kind, each list in the order the canvas added them; order records the
// same sequence across kinds, so one comparison checks the whole drawing order.
struct Drawn
{
    std::vector<QRectF> rects;
    std::vector<QLineF> lines;
    std::vector<Text> texts; // in drawing order
    QStringList order;       // "rect", "line" or the text, in drawing order

    // Returns the nth text equal to text, counting from 0, or nullptr. The post-decrement compares
    // first: for find("HDMI", 1) the first HDMI sees nth 1 (false, nth becomes 0) and the second
    // sees 0 and is returned.
    const Text* find(const QString& text, int nth = 0) const
    {
        for (const Text& t : texts)
            if (t.text == text && nth-- == 0)
                return &t;
        return nullptr;
    }
};

// The canvas keeps its scene in a child QGraphicsView; nullptr when no view is found.
QGraphicsScene* sceneOf(ZentaCanvasWidget& canvas)
{
    auto* view = canvas.findChild<QGraphicsView*>();
    return view ? view->scene() : nullptr;
}

// Walks the items bottom to top and records rectangles, lines and texts; every body and pin is
// also checked to be gray and the body unfilled, so each test checks the style too. Other item
// kinds are ignored.
Drawn drawn(ZentaCanvasWidget& canvas)
{
    Drawn d;
    // Equal stacking values keep the order of insertion.
    for (QGraphicsItem* item : sceneOf(canvas)->items(Qt::AscendingOrder)) {
        if (auto* rect = qgraphicsitem_cast<QGraphicsRectItem*>(item)) {
            d.rects.push_back(rect->rect());
            d.order.append("rect");
            EXPECT_EQ(rect->pen().color(), QColor(Qt::gray));
            EXPECT_EQ(rect->brush().style(), Qt::NoBrush);
        } else if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item)) {
            d.lines.push_back(line->line());
            d.order.append("line");
            EXPECT_EQ(line->pen().color(), QColor(Qt::gray));
        } else if (auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item)) {
            // boundingRect is in item coordinates, so adding its width to pos().x() gives the
            // scene x of the text's right side.
            const double w = text->boundingRect().width();
            d.texts.push_back({text->toPlainText(), text->pos().x(), text->pos().y(),
                               text->pos().x() + w, text->font().pointSize()});
            d.order.append(text->toPlainText());
        }
    }
    return d;
}

// A device with fixed names (sysname DEV, manufacturer Acme, model M-1) and the given connector
// strings. Each entry reads type:count_connector(note), entries joined by a backslash;
// VideoD:2_HDMI(In) gives two HDMI pins of type VideoD, noted In 01 and In 02.
Device device(const std::string& inputs, const std::string& outputs, double power = 0)
{
    Device d;
    d.manufacturer = "Acme";
    d.model = "M-1";
    d.sysname = "DEV";
    d.inputs = inputs;
    d.outputs = outputs;
    d.power = power;
    return d;
}

class Preview : public ZentaTest
{
};

} // namespace

// Rows are 15 apart and the first pin sits at y 41; the body starts at y 20 and is 30 + 15 × rows
// high, rows being the larger side, so 2 inputs and 1 output give 30 + 30 = 60. Input pins run
// from x -15 to the body's left edge, output pins from its right edge at 130 to 145.
TEST_F(Preview, PinsAndTextsOfBothSides)
{
    ZentaCanvasWidget canvas(nullptr);
    canvas.drawDevice(device("VideoD:2_HDMI(In)", "LAN:1_RJ45(Net)", 12), {}, false);
    const Drawn d = drawn(canvas);

    ASSERT_EQ(d.rects.size(), 1u);
    EXPECT_EQ(d.rects[0], QRectF(0, 20, 130, 60));
    ASSERT_EQ(d.lines.size(), 3u);
    EXPECT_EQ(d.lines[0], QLineF(-15, 41, 0, 41));
    EXPECT_EQ(d.lines[1], QLineF(-15, 56, 0, 56));
    EXPECT_EQ(d.lines[2], QLineF(130, 41, 145, 41));

    // The order of drawing: body, name, pins, the other top texts, then the connector texts.
    EXPECT_EQ(d.order, (QStringList{"rect", "DEV", "line", "line", "line", "Acme", "M-1", "12 W",
                                    "HDMI", "In 01", "HDMI", "In 02", "RJ45", "Net"}));

    // Connector texts sit 14 above their pin (41 → 27, 56 → 42) and notes 8 above it (41 → 33); on
    // the input side the connector text ends 5 left of the body and the note starts 5 inside it,
    // mirrored on the output side at 135 and 125.
    const Text* hdmi1 = d.find("HDMI", 0);
    const Text* hdmi2 = d.find("HDMI", 1);
    ASSERT_TRUE(hdmi1 && hdmi2);
    EXPECT_DOUBLE_EQ(hdmi1->right, -5);
    EXPECT_DOUBLE_EQ(hdmi1->top, 27);
    EXPECT_DOUBLE_EQ(hdmi2->right, -5);
    EXPECT_DOUBLE_EQ(hdmi2->top, 42);
    EXPECT_DOUBLE_EQ(d.find("In 01")->left, 5);
    EXPECT_DOUBLE_EQ(d.find("In 01")->top, 33);
    EXPECT_DOUBLE_EQ(d.find("In 02")->left, 5);
    EXPECT_DOUBLE_EQ(d.find("In 02")->top, 48);
    EXPECT_DOUBLE_EQ(d.find("RJ45")->left, 135);
    EXPECT_DOUBLE_EQ(d.find("RJ45")->top, 27);
    EXPECT_DOUBLE_EQ(d.find("Net")->right, 125);
    EXPECT_DOUBLE_EQ(d.find("Net")->top, 33);
    // The power text sits 15 above the body's bottom: 20 + 60 - 15 = 65.
    EXPECT_DOUBLE_EQ(d.find("12 W")->top, 65);

    // The top texts are centred 5 right of the body's middle.
    for (const char* text : {"DEV", "Acme", "M-1", "12 W"}) {
        const Text* t = d.find(text);
        ASSERT_NE(t, nullptr) << text;
        EXPECT_DOUBLE_EQ((t->left + t->right) / 2, 70) << text;
    }
    EXPECT_DOUBLE_EQ(d.find("DEV")->top, 5);
    EXPECT_DOUBLE_EQ(d.find("Acme")->top, 17);
    EXPECT_DOUBLE_EQ(d.find("M-1")->top, 25);
    for (const Text& t : d.texts)
        EXPECT_EQ(t.pointSize, 8) << t.text.toStdString();
}

// The filter list names connector types; only LAN is kept, so one row remains: a body 30 + 15 = 45
// high and the power text at 20 + 45 - 15 = 50. Power defaults to 0 and is drawn as "0 W".
TEST_F(Preview, FilterKeepsOnlyTheListedTypes)
{
    ZentaCanvasWidget canvas(nullptr);
    canvas.drawDevice(device("VideoD:2_HDMI(In)", "LAN:1_RJ45(Net)"), {"LAN"}, false);
    const Drawn d = drawn(canvas);
    EXPECT_EQ(d.rects[0], QRectF(0, 20, 130, 45));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0], QLineF(130, 41, 145, 41));
    EXPECT_EQ(d.find("HDMI"), nullptr);
    EXPECT_DOUBLE_EQ(d.find("0 W")->top, 50);
}

// A SPACE connector takes a row but draws neither pin nor texts: three rows give a body 75 high,
// and the B pin lands at 41 + 2 × 15 = 71, leaving 56 empty.
TEST_F(Preview, EmptySlotKeepsItsRowFree)
{
    ZentaCanvasWidget canvas(nullptr);
    canvas.drawDevice(device("VideoD:1_HDMI(A)\\VideoD:1_SPACE(SPACE)\\VideoD:1_HDMI(B)", ""), {},
                      false);
    const Drawn d = drawn(canvas);
    EXPECT_EQ(d.rects[0], QRectF(0, 20, 130, 75));
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(d.lines[0], QLineF(-15, 41, 0, 41));
    EXPECT_EQ(d.lines[1], QLineF(-15, 71, 0, 71));
    EXPECT_DOUBLE_EQ(d.find("A")->top, 33);
    EXPECT_DOUBLE_EQ(d.find("B")->top, 63);
    EXPECT_EQ(d.find("SPACE"), nullptr);
}

// A default Device has no connector strings: a body 30 high and four texts, the last being the
// power at 20 + 30 - 15 = 35.
TEST_F(Preview, DeviceWithoutConnectorsIsOnlyTheBodyAndTopTexts)
{
    ZentaCanvasWidget canvas(nullptr);
    canvas.drawDevice(Device(), {}, false);
    const Drawn d = drawn(canvas);
    EXPECT_EQ(d.rects[0], QRectF(0, 20, 130, 30));
    EXPECT_TRUE(d.lines.empty());
    ASSERT_EQ(d.texts.size(), 4u);
    EXPECT_EQ(d.texts[3].text, "0 W");
    EXPECT_DOUBLE_EQ(d.texts[3].top, 35);

    // A count of 0 adds no row and no text.
    canvas.drawDevice(device("VideoD:0_HDMI(In)", "No"), {}, false);
    const Drawn again = drawn(canvas);
    EXPECT_EQ(again.rects.size(), 1u); // the earlier draw is gone
    EXPECT_EQ(again.rects[0], QRectF(0, 20, 130, 30));
    EXPECT_EQ(again.find("HDMI"), nullptr);
}

// Twelve entries are numbered with two digits, 01 to 12; 12 input pins plus 1 output pin give 13
// lines.
TEST_F(Preview, NotesOfAnEntryAreNumberedFromOne)
{
    ZentaCanvasWidget canvas(nullptr);
    canvas.drawDevice(device("AudioA:12_XLR(In)", "AudioA:1_XLR(Out)"), {}, false);
    const Drawn d = drawn(canvas);
    EXPECT_NE(d.find("In 01"), nullptr);
    EXPECT_NE(d.find("In 10"), nullptr);
    EXPECT_NE(d.find("In 12"), nullptr);
    EXPECT_NE(d.find("Out"), nullptr); // a single connector has no number
    EXPECT_EQ(d.lines.size(), 13u);
}

// One power value and the text expected for it; name labels the case in listings.
struct PowerCase
{
    const char* name;
    double power;
    const char* text;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const PowerCase& c, std::ostream* os)
{
    *os << c.name;
}

class PreviewPower : public Preview, public ::testing::WithParamInterface<PowerCase>
{
};

// The expected texts match C's %g with its default six significant digits: 1234567 rounds to
// 1.23457e+06, while 45.5 and 0.5 stay as they are.
TEST_P(PreviewPower, PowerTextHasSixSignificantDigits)
{
    ZentaCanvasWidget canvas(nullptr);
    canvas.drawDevice(device("", "", GetParam().power), {}, false);
    EXPECT_NE(drawn(canvas).find(GetParam().text), nullptr) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, PreviewPower,
                         ::testing::Values(PowerCase{"Whole", 1500, "1500 W"},
                                           PowerCase{"Half", 0.5, "0.5 W"},
                                           PowerCase{"Large", 1234567, "1.23457e+06 W"},
                                           PowerCase{"Fraction", 45.5, "45.5 W"}),
                         [](const ::testing::TestParamInfo<PowerCase>& paramInfo) {
                             // The case name becomes the test's suffix, as in
                             // Cases/PreviewPower.PowerTextHasSixSignificantDigits/Large.
                             return std::string(paramInfo.param.name);
                         });

// With the flag set, rows are 25 apart (41 → 66), the body is 100 high and moved 30 right, and
// pins start at 15. Drawing again without the flag moves the body back to x 0 but keeps the 25
// spacing and the 100 height.
TEST_F(Preview, SpacingFlagWidensTheRowsForGood)
{
    ZentaCanvasWidget canvas(nullptr);
    const Device d = device("VideoD:2_HDMI(In)", "");
    canvas.drawDevice(d, {}, true);
    Drawn first = drawn(canvas);
    EXPECT_EQ(first.rects[0], QRectF(30, 20, 130, 100));
    EXPECT_EQ(first.lines[0], QLineF(15, 41, 30, 41));
    EXPECT_EQ(first.lines[1], QLineF(15, 66, 30, 66));

    canvas.drawDevice(d, {}, false);
    Drawn second = drawn(canvas);
    EXPECT_EQ(second.rects[0], QRectF(0, 20, 130, 100));
    EXPECT_EQ(second.lines[1], QLineF(-15, 66, 0, 66));
}

// Reads AX-SW84 from the sample catalogue: 11 input rows, the empty slot counted, give 30 + 11 ×
// 15 = 195, while the 16 pins leave the slot out.
TEST_F(Preview, SampleDeviceRendersToAPicture)
{
    buildSampleCatalogue();
    const Device sw = SqliteMethods::GetDeviceInfo("Altrivox", "Full_Table", "Altrivox", "AX-SW84");
    ASSERT_EQ(sw.model, "AX-SW84");
    ZentaCanvasWidget canvas(nullptr);
    canvas.resize(321, 551);
    canvas.drawDevice(sw, {}, false);
    const Drawn d = drawn(canvas);
    // 8 HDMI, an empty slot, 2 SPDIF in; 4 HDBaseT, 1 BNC, 1 USB out.
    EXPECT_EQ(d.lines.size(), 16u);
    EXPECT_EQ(d.rects[0], QRectF(0, 20, 130, 195));

    QGraphicsScene* scene = sceneOf(canvas);
    // The image covers every item plus a 10-unit margin, drawn at three times scene size on white.
    const QRectF area = scene->itemsBoundingRect().adjusted(-10, -10, 10, 10);
    QImage image((area.size() * 3).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene->render(&painter, QRectF(QPointF(0, 0), QSizeF(image.size())), area);
    }
    // The picture is left in the build folder's test-output for a person to look at; only the save
    // is checked.
    const QString folder = QStringLiteral(ZENTA_BINARY_DIR) + "/test-output";
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(image.save(folder + "/preview.png"));
}

// The bound applies to the sum of a side's counts: 600 + 401 = 1001 is refused. A refused device
// draws no body and no pins, only the sysname among its texts and a message containing "at most
// 1000 can be drawn".
TEST_F(Preview, HugeConnectorCountsAreRefusedWithAMessage)
{
    struct Case
    {
        const char* name;
        std::string inputs, outputs;
        bool refused;
    };
    const Case cases[] = {
        {"fifty million inputs", "VideoD:50000000_HDMI(In)", "", true},
        {"fifty million outputs", "", "VideoD:50000000_HDMI(Out)", true},
        {"one past the bound over two entries", "LAN:600_RJ45(a)\\PWR:401_IEC(b)", "", true},
        {"at the bound", "LAN:1000_RJ45(a)", "LAN:1_RJ45(b)", false},
    };
    // One canvas serves all cases, each draw replacing the one before.
    ZentaCanvasWidget canvas(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas.drawDevice(device(c.inputs, c.outputs), {}, false);
        const Drawn d = drawn(canvas);
        bool message = false;
        for (const Text& t : d.texts)
            message = message || t.text.contains("at most 1000 can be drawn");
        EXPECT_EQ(message, c.refused);
        if (c.refused) {
            EXPECT_TRUE(d.lines.empty());
            EXPECT_TRUE(d.rects.empty());
            EXPECT_NE(d.find("DEV"), nullptr);
        } else {
            // At the bound: 1000 input pins plus 1 output pin, and a body 30 + 1000 × 15 = 15030 =
            // 1002 × 15 high.
            EXPECT_EQ(d.lines.size(), 1001u);
            EXPECT_EQ(d.rects[0], QRectF(0, 20, 130, 1002 * 15));
        }
    }
}
