#pragma once

#include <QMainWindow>

#include "GUI/DeviceListTable.h"

QT_BEGIN_NAMESPACE
class Ui_QORM;
QT_END_NAMESPACE

// The equipment catalogue window: the device picker with its preview, the block configuration
// fields, placement of the chosen device, and the "External Sources" page with a device list
// placed row by row.
class QORM : public QMainWindow
{
    Q_OBJECT

public:
    explicit QORM(QWidget* parent = nullptr);
    ~QORM() override;

private slots:
    void on_addToDrawingButton_clicked();
    void on_BlockWidthEditingFinished();
    void on_SpaceHeightEditingFinished();
    void on_AddFirstLastSpaceClicked(bool checked);
    void on_ChangeFiltersBtn_clicked();
    void on_ChangeConnectorsBtn_clicked();
    void on_addKitToDrawingButton_clicked();
    void on_LoadExcelBtn_clicked();
    void on_AddDeviceBtn_clicked();
    void on_CheckUpdatesBtn_clicked();

private:
    Ui_QORM* ui;
};
