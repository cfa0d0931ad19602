/*
 * Runs the assignments window: two tables loaded from the library database, each rebuilt as its
 * filter text changes, and two buttons that turn the chosen rows into records for the drawing.
 * Every load first calls the table-existence check and then builds a fresh model. The assign slots
 * read the selected rows' display text back into Assignment or DeviceAssignment records. When any
 * row is chosen, they hide the window while the user picks objects.
 */
#include "GUI/EquipmentAssignment.h"
#include "ui_EquipmentAssignment.h"

#include "GUI/AppSettings.h"
#include "GUI/CommandNames.h"
#include "GUI/ItemViews.h"
#include "GUI/OperationGuard.h"
#include "GUI/SafeExecute.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>

#include <vector>

namespace {

// There is one settings object for the file; the constructor reads only its theme.
AppSettings eaSettings;

// Error boxes of this window carry the name of the command that opens it.
const char* const kWindowName = CommandNames::kAssignments;

void selectWholeRows(QAbstractItemView* view)
{
    // With MultiSelection, each click toggles a row, so several rows can be chosen without
    // modifier keys.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::MultiSelection);
}

QStandardItemModel* assignmentsModel(const std::vector<Assignment>& rows, QObject* parent)
{
    // The column order Family, Description, Quantity is the order on_assignBtn_clicked reads back
    // by index.
    auto* model = new QStandardItemModel(0, 3, parent);
    model->setHorizontalHeaderLabels({"Family", "Description", "Quantity"});
    for (const Assignment& row : rows) {
        model->appendRow({new QStandardItem(row.Family), new QStandardItem(row.Description),
                          new QStandardItem(row.Quantity)});
    }
    return model;
}

QStandardItemModel* deviceAssignmentsModel(const std::vector<DeviceAssignment>& rows,
                                           QObject* parent)
{
    // Columns 0 to 3 must keep this order, because on_assignDevBtn_clicked reads Family,
    // Manufacturer, Model and Description by index.
    auto* model = new QStandardItemModel(0, 4, parent);
    model->setHorizontalHeaderLabels({"Family", "Manufacturer", "Model", "Description"});
    for (const DeviceAssignment& row : rows) {
        model->appendRow({new QStandardItem(QString::fromStdString(row.Family)),
                          new QStandardItem(QString::fromStdString(row.Manufacturer)),
                          new QStandardItem(QString::fromStdString(row.Model)),
                          new QStandardItem(QString::fromStdString(row.Description))});
    }
    return model;
}

void fitColumns(QTableView* view)
{
    view->resizeColumnsToContents();
    view->horizontalHeader()->setStretchLastSection(true);
}

QString cellText(const QAbstractItemModel* model, int row, int column)
{
    // This is the display text of the cell; an index outside the model gives an empty string.
    return model->data(model->index(row, column), Qt::DisplayRole).toString();
}

// Rows chosen in the view, in the order its selection model gives them.
QList<int> selectedRows(QAbstractItemView* view)
{
    QList<int> rows;
    if (QItemSelectionModel* selection = view->selectionModel()) {
        // selectedRows(0) lists a row only when every cell of it is selected, which the SelectRows
        // behaviour makes true for each clicked row.
        for (const QModelIndex& index : selection->selectedRows(0))
            rows.append(index.row());
    }
    return rows;
}

} // namespace

EquipmentAssignment::EquipmentAssignment(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_EquipmentAssignment)
{
    ui->setupUi(this);

    ZentaThemes::ApplyTheme(eaSettings.theme());

    const std::string library = SqliteMethods::GetLibraryDatabasePath();

    selectWholeRows(ui->tableView);
    SqliteMethods::CheckIfTableExistsAssignments(library);
    ReplaceViewModel(ui->tableView,
                     assignmentsModel(SqliteMethods::LoadAssignments(library, ""), this), this);
    QHeaderView* header = ui->tableView->horizontalHeader();
    // The first table starts with its own layout: Family fits its contents, Description takes the
    // rest, and Quantity stays 100 pixels wide.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    header->resizeSection(2, 100);

    selectWholeRows(ui->tableView_2);
    SqliteMethods::CheckIfTableExistsDeviceAssignments(library);
    ReplaceViewModel(
        ui->tableView_2,
        deviceAssignmentsModel(SqliteMethods::LoadDeviceAssignments(library, ""), this), this);
    // The device table sizes its columns to their contents with the last one stretched, the same
    // as after each filter change.
    fitColumns(ui->tableView_2);
}

EquipmentAssignment::~EquipmentAssignment()
{
    delete ui;
}

void EquipmentAssignment::on_lineEdit_textChanged(const QString& text)
{
    OperationGuard busy(this); // no close deletes the window under this slot
    // A failure inside the reload goes to SafeExecute's error box, titled after this window's
    // command.
    SafeExecute(kWindowName, [this, &text]() {
        const std::string library = SqliteMethods::GetLibraryDatabasePath();
        selectWholeRows(ui->tableView);
        SqliteMethods::CheckIfTableExistsAssignments(library);
        // Each keystroke builds a new model from the filtered query, with the text passed as
        // typed.
        ReplaceViewModel(
            ui->tableView,
            assignmentsModel(SqliteMethods::LoadAssignments(library, text.toStdString()), this),
            this);
        fitColumns(ui->tableView);
    });
}

void EquipmentAssignment::on_lineEdit_2_textChanged(const QString& text)
{
    OperationGuard busy(this); // no close deletes the window under this slot
    SafeExecute(kWindowName, [this, &text]() {
        const std::string library = SqliteMethods::GetLibraryDatabasePath();
        SqliteMethods::CheckIfTableExistsDeviceAssignments(library);
        ReplaceViewModel(
            ui->tableView_2,
            deviceAssignmentsModel(
                SqliteMethods::LoadDeviceAssignments(library, text.toStdString()), this),
            this);
        fitColumns(ui->tableView_2);
    });
}

void EquipmentAssignment::on_assignBtn_clicked()
{
    const QAbstractItemModel* model = ui->tableView->model();
    if (model == nullptr)
        return;

    std::vector<Assignment> assignments;
    // Rows come in selection-model order, which need not be top to bottom, and each becomes one
    // Assignment from its three cells.
    for (int row : selectedRows(ui->tableView)) {
        Assignment assignment;
        assignment.Family = cellText(model, row, 0);
        assignment.Description = cellText(model, row, 1);
        assignment.Quantity = cellText(model, row, 2);
        assignments.push_back(assignment);
    }
    qDebug() << "Assignments count:" << assignments.size();
    // Nothing chosen: the picked objects would only be rewritten with what they hold.
    if (assignments.empty())
        return;

    // The user picks the objects in the drawing meanwhile; the window comes back whatever
    // happens there.
    OperationGuard::RunHidden(this, kWindowName,
                              [&assignments]() { AutoCAD_Create::CreateAssignments(assignments); });
}

void EquipmentAssignment::on_assignDevBtn_clicked()
{
    const QAbstractItemModel* model = ui->tableView_2->model();
    if (model == nullptr)
        return;

    std::vector<DeviceAssignment> deviceAssignments;
    for (int row : selectedRows(ui->tableView_2)) {
        DeviceAssignment assignment;
        // Cells are read as display text and converted to std::string for DeviceAssignment.
        assignment.Family = cellText(model, row, 0).toStdString();
        assignment.Manufacturer = cellText(model, row, 1).toStdString();
        assignment.Model = cellText(model, row, 2).toStdString();
        assignment.Description = cellText(model, row, 3).toStdString();
        deviceAssignments.push_back(assignment);
    }
    qDebug() << "Device Assignments count:" << deviceAssignments.size();
    // As with assignments, no chosen row means there is nothing to attach.
    if (deviceAssignments.empty())
        return;

    // The window is hidden for the pick and shown again, as in on_assignBtn_clicked.
    OperationGuard::RunHidden(this, kWindowName, [&deviceAssignments]() {
        AutoCAD_Create::CreateDeviceAssignments(deviceAssignments);
    });
}
