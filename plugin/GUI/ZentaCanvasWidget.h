#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "Classes/Records/Device.h"

class QGraphicsScene;
class QGraphicsView;

// The preview of one catalogue device: a hollow body with its name texts, input pins on the
// left and output pins on the right, each with its label outside and its note inside. Drawn in
// scene units (pixels), not drawing units.
class ZentaCanvasWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZentaCanvasWidget(QWidget* parent = nullptr);
    ~ZentaCanvasWidget() override;

    // One text item with its top-left corner placed by alignment "Left", "Right" or "Center".
    void drawText(double x, double y, const QString& text, const QString& alignment);

public slots:
    // Replaces the scene's contents with the device, keeping only the connector types of the
    // filter list (all of them when it is empty). The spacing flag widens the rows for good.
    void drawDevice(const Device& device, const QList<QString>& filters, bool spacing);

private:
    QGraphicsScene* scene;
    QGraphicsView* view;
    int rowPitch = 15;
};
