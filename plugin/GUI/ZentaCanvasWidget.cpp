/*
 * Draws one device preview into a scene owned by the widget. drawDevice clears the scene, gets the
 * filtered input and output connectors, and lays out a body rectangle, pin lines and texts on a
 * grid of rows rowPitch scene units apart. Inputs sit on the left edge and outputs on the right,
 * and empty slots take up a row. rowPitch starts at 15; once any call passes spacing it becomes 25
 * and stays so for later calls.
 */
#include "GUI/ZentaCanvasWidget.h"

#include "Classes/AutoCAD/BlockCalculations.h"

#include <QFont>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPainter>
#include <QPen>
#include <QVBoxLayout>

namespace {

// The right-hand pins start at m + 130, the body's right edge.
const int kBodyWidth = 130;

// A connector whose label and note are both "SPACE" is a spacer: it takes one row and draws
// nothing.
bool isEmptySlot(const Connector& connector)
{
    return connector.label == QLatin1String("SPACE") && connector.note == QLatin1String("SPACE");
}

// Parsed as base 10; an empty or non-numeric count gives 0, and a zero or negative count draws no
// pin and takes no row.
int countOf(const Connector& connector)
{
    bool ok = false;
    const int count = connector.count.toInt(&ok, 10);
    return ok ? count : 0;
}

// The note of connector i of an entry: numbered from 01 when the entry stands for several.
QString noteText(const Connector& connector, int count, int i)
{
    // For note "Out" with count 3 this gives "Out 01", "Out 02" and "Out 03"; with count 1 it
    // gives just "Out".
    if (count < 2)
        return connector.note;
    return connector.note + ' ' + QString::number(i + 1).rightJustified(2, '0');
}

} // namespace

ZentaCanvasWidget::ZentaCanvasWidget(QWidget* parent) : QWidget(parent)
{
    // The scene, the view and the layout are all children of this widget and are deleted with it.
    scene = new QGraphicsScene(this);
    view = new QGraphicsView(scene, this);
    view->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view);
}

ZentaCanvasWidget::~ZentaCanvasWidget() = default;

void ZentaCanvasWidget::drawText(double x, double y, const QString& text, const QString& alignment)
{
    // The scene owns the item, so scene->clear in drawDevice deletes it.
    QGraphicsTextItem* item = scene->addText(text, QFont());
    QFont font = item->font();
    font.setPointSize(8);
    item->setFont(font);

    // The width is measured after the 8-point font is set, so alignment uses the final size: a
    // 40-unit text at x 100 aligned "Right" starts at 60.
    const double w = item->boundingRect().width();
    if (alignment == QLatin1String("Right"))
        item->setPos(x - w, y);
    else if (alignment == QLatin1String("Center"))
        item->setPos(x - w / 2, y);
    else
        item->setPos(x, y);
}

void ZentaCanvasWidget::drawDevice(const Device& device, const QList<QString>& filters,
                                   bool spacing)
{
    scene->clear();

    // With spacing, the whole drawing moves 30 units right, leaving room for the input labels that
    // are right-aligned left of the body.
    const int m = spacing ? 30 : 0;
    if (spacing)
        rowPitch = 25;
    const int p = rowPitch;

    const QList<Connector> ins =
        BlockCalculations::GetConnectors(QString::fromStdString(device.inputs), filters);
    const QList<Connector> outs =
        BlockCalculations::GetConnectors(QString::fromStdString(device.outputs), filters);
    // A damaged row would add an item per connector until memory runs out: say so instead.
    const QString refusal = BlockCalculations::TooManyConnectors(ins, outs);
    if (!refusal.isEmpty()) {
        drawText(m, 5, QString::fromStdString(device.sysname), "Left");
        drawText(m, 25, refusal, "Left");
        return;
    }
    // The body is (rows + 2) rows tall from y 20: with 4 rows and p 15 it is 90 units high.
    const int rows = BlockCalculations::BlockHeight(ins, outs, true);

    const QPen pen(Qt::gray);
    scene->addRect(m, 20, kBodyWidth, (rows + 2) * p, pen, Qt::NoBrush);

    drawText(m + 70, 5, QString::fromStdString(device.sysname), "Center");

    // Pins: one line per connector; an empty slot only moves to the next row.
    const auto drawPins = [&](const QList<Connector>& side, double x1, double x2) {
        // r counts rows across all connectors of a side, so pin r lies at 41 + r * p: 41, 56, 71
        // and so on with p 15.
        int r = 0;
        for (const Connector& connector : side) {
            if (isEmptySlot(connector)) {
                ++r;
                continue;
            }
            for (int i = 0, n = countOf(connector); i < n; ++i, ++r)
                scene->addLine(x1, 41 + r * p, x2, 41 + r * p, pen);
        }
    };
    drawPins(ins, m - 15, m);
    drawPins(outs, m + 130, m + 145);

    drawText(m + 70, 17, QString::fromStdString(device.manufacturer), "Center");
    drawText(m + 70, 25, QString::fromStdString(device.model), "Center");
    // Power is printed with up to six significant digits, just below the body's bottom edge at y
    // (rows + 2) * p + 5.
    drawText(m + 70, (rows + 2) * p + 5, QString::number(device.power, 'g', 6) + " W", "Center");

    const auto drawTexts = [&](const QList<Connector>& side, double labelX, const char* labelAlign,
                               double noteX, const char* noteAlign) {
        // This is the same row walk as drawPins, so each label (at 27 + r * p) and note (6 units
        // lower) sits beside its own pin.
        int r = 0;
        for (const Connector& connector : side) {
            if (isEmptySlot(connector)) {
                ++r;
                continue;
            }
            const int n = countOf(connector);
            for (int i = 0; i < n; ++i, ++r) {
                drawText(labelX, 27 + r * p, connector.label, labelAlign);
                drawText(noteX, 33 + r * p, noteText(connector, n, i), noteAlign);
            }
        }
    };
    // Input labels are right-aligned outside the left edge and their notes left-aligned inside;
    // outputs mirror this on the right.
    drawTexts(ins, m - 5, "Right", m + 5, "Left");
    drawTexts(outs, m + 135, "Left", m + 125, "Right");
}
