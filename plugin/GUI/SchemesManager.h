#pragma once

#include <QList>
#include <QMainWindow>
#include <QModelIndex>
#include <QString>

#include "Classes/Records/EquipmentItem.h"

class QStandardItemModel;
class Ui_SchemesManager;

// The reporting window: the drawing's equipment, cables and assignments in filterable tables
// (renamed and deleted from their context menus), the device lists of the parameter and
// project attribute tabs, and the drawing's project database beside the drawing.
class SchemesManager : public QMainWindow
{
    Q_OBJECT

public:
    // drawingFolder: the folder of the current drawing, ending in "/".
    SchemesManager(const QString& drawingFolder, QWidget* parent);
    ~SchemesManager() override;

    // drawing folder + "ZentaParameters.sqlite3"; fixed for the window's life.
    const QString& ProjectDatabasePath() const { return m_projectDatabasePath; }

    // What the equipment export writes: every data row of the equipment table, hidden ones
    // included, in the table's order, each with its library parameters and project attributes.
    QList<EquipmentItem> EquipmentForExport() const;

private slots:
    void on_ScanAgainBtn_clicked();
    void on_ScanAginCableListBtn_clicked();
    void on_ScanAgainEquipmentAssignmentsBtn_clicked();
    void on_ExportEquip_BTN_clicked();
    void on_ExportCable_BTN_clicked();
    void on_ParametersTableView_clicked(const QModelIndex& index);
    void on_ProjectAttributesTableView_clicked(const QModelIndex& index);
    void on_PasBtn_clicked();
    void on_SavePaBtn_clicked();

private:
    void CreateProjectTables();
    void FillEquipmentTable(const QList<EquipmentItem>& equipment);
    void FillCableTable();
    void FillAssignmentsTable();
    void FillDeviceLists(const QList<EquipmentItem>& equipment);

    Ui_SchemesManager* ui;
    QString m_projectDatabasePath;
};
