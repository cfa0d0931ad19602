#pragma once

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class Ui_Racks;
QT_END_NAMESPACE

// The rack window: draws rack views and starts rack filling and free placement.
class Racks : public QMainWindow
{
    Q_OBJECT

public:
    explicit Racks(QWidget* parent = nullptr);
    ~Racks() override;

private slots:
    void on_RackDrawFrontBtn_clicked();
    void on_RackDrawSideBtn_clicked();
    void on_RackDrawRearBtn_clicked();
    void on_RackMmRbtn_toggled(bool checked);
    void on_RackInchesRbtn_toggled(bool checked);
    void on_FillRackBtn_clicked();
    void on_DrawFreeBtn_clicked();
    void on_InsertDeviceBTN_clicked();
    void on_ChangeDeviceViewBtn_clicked();
    void on_MoveAttributesBtn_clicked();
    void on_DrawModularChassisBtn_clicked();
    void on_FillChassisBtn_clicked();
    void on_HuhRowsSlotsBtn_clicked();
    void on_ChassisChangeTextPropertiesBtn_clicked();

private:
    // Stores the unit choice and shows it without re-entering the toggled slots.
    void applyUnits(bool millimetres);
    // Hides the window while the user places the view, then shows it again.
    void drawView(const QString& side);

    Ui_Racks* ui;
};
