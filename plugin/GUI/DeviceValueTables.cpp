/*
 * Fills the device value tables from a clicked row of the device list and saves edited project
 * values back. Both Show methods read the clicked row and set the labels first, and only then
 * check the database, so a missing database leaves the previous table under new labels.
 * ShowProjectAttributes tags its model with the device's three keys. SaveProjectAttributes reads
 * those tags and never the list's current row.
 */
#include "GUI/DeviceValueTables.h"

#include "GUI/ItemViews.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SqliteMethods.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QModelIndex>
#include <QStandardItemModel>
#include <QTableView>

namespace {

// Model properties naming the device whose values the table shows.
const char* const kSysname = "zentaSysname";
const char* const kManufacturer = "zentaManufacturer";
const char* const kModel = "zentaModel";

ProjectDatabase::DeviceKey clickedDevice(const QModelIndex& clicked)
{
    const auto text = [&clicked](int column) {
        // Whatever column was clicked, the sibling cells 0, 1 and 2 of its row give the system
        // name, manufacturer and model.
        return clicked.sibling(clicked.row(), column).data().toString();
    };
    return {text(0), text(1), text(2)};
}

void showLabels(const ProjectDatabase::DeviceKey& device, QLabel* sysnameLabel,
                QLabel* fullModelLabel)
{
    fullModelLabel->setText(device.manufacturer + " " + device.model);
    sysnameLabel->setText(device.sysname);
}

void showTable(QTableView* table, QStandardItemModel* model)
{
    ReplaceViewModel(table, model);
    // "Name" and "Value" share the width; "Action" is as wide as its contents.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
}

} // namespace

bool DeviceValueTables::ShowParameters(const QModelIndex& clicked, QLabel* sysnameLabel,
                                       QLabel* fullModelLabel, QTableView* table)
{
    const ProjectDatabase::DeviceKey device = clickedDevice(clicked);
    showLabels(device, sysnameLabel, fullModelLabel);
    const QString library = QString::fromStdString(SqliteMethods::GetLibraryDatabasePath());
    if (!QFileInfo::exists(library))
        return false;
    const AllParametersResult result =
        SqliteMethods::GetAllParameters(library, device.manufacturer, device.model);
    // This model carries no device properties, so SaveProjectAttributes ignores a table last
    // filled here.
    showTable(table, ProjectDatabase::BuildValueModel(result, false, table));
    return true;
}

bool DeviceValueTables::ShowProjectAttributes(const QModelIndex& clicked,
                                              const QString& databasePath, QLabel* sysnameLabel,
                                              QLabel* fullModelLabel, QTableView* table)
{
    const ProjectDatabase::DeviceKey device = clickedDevice(clicked);
    showLabels(device, sysnameLabel, fullModelLabel);
    if (!ProjectDatabase::Exists(databasePath))
        return false;
    const AllParametersResult result = SqliteMethods::GetAllProjectAttributes(
        databasePath, device.manufacturer, device.model, device.sysname);
    QStandardItemModel* model = ProjectDatabase::BuildValueModel(result, true, table);
    model->setProperty(kSysname, device.sysname);
    model->setProperty(kManufacturer, device.manufacturer);
    model->setProperty(kModel, device.model);
    showTable(table, model);
    return true;
}

void DeviceValueTables::SaveProjectAttributes(const QString& databasePath, const QTableView* table)
{
    const QAbstractItemModel* model = table->model();
    // The system name property is the marker: only a model built by ShowProjectAttributes has it,
    // so a parameter table, or no model at all, saves nothing.
    if (model == nullptr || !model->property(kSysname).isValid())
        return;
    const ProjectDatabase::DeviceKey device{model->property(kSysname).toString(),
                                            model->property(kManufacturer).toString(),
                                            model->property(kModel).toString()};
    QList<QPair<QString, QString>> values;
    // Each row gives its name from column 0 and its edited value from column 1; the "Action"
    // column is not read.
    for (int row = 0; row < model->rowCount(); ++row)
        values.append(
            {model->index(row, 0).data().toString(), model->index(row, 1).data().toString()});
    ProjectDatabase::SaveValues(databasePath, device, values);
}
