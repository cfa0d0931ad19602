/*
 * A dialog that lists the kits of the library database. Choosing a kit rebuilds two tables from
 * SQLite queries: its devices and its additional items. Each add button reads the current row back
 * into a record from the shown cells. It then runs a drawing action with the dialog hidden, and
 * marks that row's state cell done when the action succeeds. OpenKitsDialog hides the catalogue
 * window and tracks the parentless dialog. It shows the window again once the dialog is destroyed.
 */
#include "GUI/Kits.h"
#include "GUI/DeviceRowPlacement.h"
#include "ui_Kits.h"

#include "Classes/Attributes/TextNumbers.h"
#include "GUI/AppSettings.h"
#include "GUI/CommandNames.h"
#include "GUI/DeviceListTable.h"
#include "GUI/ItemViews.h"
#include "GUI/ModuleWindows.h"
#include "GUI/OperationGuard.h"
#include "GUI/SafeExecute.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaFilterWidget.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"

#include "Classes/Records/Assignment.h"
#include "Classes/Records/Device.h"
#include "Classes/Records/Kit.h"

#include <QApplication>
#include <QColor>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

#include <vector>

namespace {

// Read here only for the theme applied when a dialog is built.
AppSettings kitsSettings;

// The dialog is opened from the catalogue window: its error boxes carry that window's command.
const char* const kDialogName = CommandNames::kCatalogue;

// Device table columns.
const int kDeviceStateColumn = 4;
// These column numbers are shared by the table builder and by GetSelectedDevice, so both must
// change together.
const int kDeviceQuantityColumn = 5;
// Additional item table columns.
const int kItemStateColumn = 3;
// Shared the same way by the item table builder and GetSelectedAssignments.
const int kItemQuantityColumn = 4;

// Each cell holds the record's string as display text only; no other data role is set.
QStandardItem* textItem(const std::string& text)
{
    return new QStandardItem(QString::fromStdString(text));
}

// Casts to the QStandardItemModel that the combo box slot builds before marking the state cell of
// the given row.
void markDone(QTableView* view, int row, int stateColumn)
{
    DeviceListTable::MarkDone(qobject_cast<QStandardItemModel*>(view->model()), row, stateColumn);
}

// The view's current row; -1 when there is no model or no current cell.
int selectedRow(const QTableView* view)
{
    // A view with no model gives -1 before currentIndex is consulted.
    if (view == nullptr || view->model() == nullptr)
        return -1;
    const QModelIndex current = view->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QString cellText(const QAbstractItemModel* model, int row, int column)
{
    // Reads top-level display text; a row or column out of range gives an invalid index and so an
    // empty string.
    return model->index(row, column).data(Qt::DisplayRole).toString();
}

} // namespace

Kits::Kits(QWidget* parent) : QDialog(parent), ui(new Ui_Kits)
{
    ui->setupUi(this);

    ZentaThemes::ApplyTheme(kitsSettings.theme());

    // The three kit tables are created when missing each time the dialog opens, so a fresh library
    // database yields an empty kit list rather than a failed query.
    const std::string library = SqliteMethods::GetLibraryDatabasePath();
    SqliteMethods::RunQuery(library, SqliteMethods::CreateKitsTableSql);
    SqliteMethods::RunQuery(library, SqliteMethods::CreateKitsDevicesTableSql);
    SqliteMethods::RunQuery(library, SqliteMethods::CreateKitsAdditionalTableSql);

    // The first item becomes current, which fills both tables with its kit.
    for (const Kit& kit : SqliteMethods::ReturnKits(library, "SELECT * FROM Kits"))
        ui->KitsComboBox->addItem(QString::fromStdString(kit.toString()),
                                  QVariant(QString::fromStdString(kit.id)));
}

Kits::~Kits()
{
    delete ui;
}

// Rebuilds both tables from scratch for the kit whose id is stored as the current combo item's
// data.
void Kits::on_KitsComboBox_currentIndexChanged(int)
{
    OperationGuard busy(this); // no close deletes the window under this slot
    SafeExecute(kDialogName, [this]() {
        const std::string library = SqliteMethods::GetLibraryDatabasePath();
        const std::string kitId = ui->KitsComboBox->currentData().toString().toStdString();

        std::vector<KitDevice> devices = SqliteMethods::ReturnKitDevices(
            library, "SELECT * FROM KitsDevices WHERE kit_id=?1", {kitId});
        // Devices missing from the catalogue get the not-in-database state here, and
        // on_AddDeviceBtn_clicked then refuses them.
        for (KitDevice& device : devices) {
            if (!IsDeviceInCatalogue(device.manufacturer, device.model))
                device.state = DeviceListTable::kNotInDatabase;
        }

        // Parented to the view, so ReplaceViewModel deletes the previous kit's model when the next
        // kit is chosen.
        auto* deviceModel =
            new QStandardItemModel(static_cast<int>(devices.size()), 6, ui->devicesTableView);
        deviceModel->setHorizontalHeaderLabels(
            {"ID", "KitID", "Manufacturer", "Model", "State", "Quantity"});
        for (int row = 0; row < static_cast<int>(devices.size()); ++row) {
            const KitDevice& device = devices[static_cast<size_t>(row)];
            deviceModel->setItem(row, 0, textItem(device.id));
            deviceModel->setItem(row, 1, textItem(device.kit_id));
            deviceModel->setItem(row, 2, textItem(device.manufacturer));
            deviceModel->setItem(row, 3, textItem(device.model));
            deviceModel->setItem(row, kDeviceStateColumn, textItem(device.state));
            deviceModel->setItem(row, kDeviceQuantityColumn, textItem(device.quantity));
        }
        // The model is replaced before the header setup, because hidden columns and resize modes
        // are applied to the header of the current model.
        ReplaceViewModel(ui->devicesTableView, deviceModel);
        ui->devicesTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
        // ID and KitID stay in the model, only hidden, because GetSelectedDevice reads them back
        // from columns 0 and 1.
        ui->devicesTableView->hideColumn(0);
        ui->devicesTableView->hideColumn(1);
        QHeaderView* deviceHeader = ui->devicesTableView->horizontalHeader();
        // Manufacturer, Model and State share the spare width; Quantity keeps a fixed 80 pixels.
        for (int column = 2; column <= kDeviceStateColumn; ++column)
            deviceHeader->setSectionResizeMode(column, QHeaderView::Stretch);
        deviceHeader->setSectionResizeMode(kDeviceQuantityColumn, QHeaderView::Fixed);
        ui->devicesTableView->setColumnWidth(kDeviceQuantityColumn, 80);

        const std::vector<KitAdditional> items = SqliteMethods::ReturnKitAdditional(
            library, "SELECT * FROM KitsAdditional WHERE kit_id=?1", {kitId});
        // Parented to its view for the same reason as the device model.
        auto* itemModel =
            new QStandardItemModel(static_cast<int>(items.size()), 5, ui->assignmentsTableView);
        // Selection behaviour belongs to the view and survives the model swap, so setting it
        // before ReplaceViewModel works.
        ui->assignmentsTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
        itemModel->setHorizontalHeaderLabels({"ID", "KitID", "Description", "State", "Quantity"});
        for (int row = 0; row < static_cast<int>(items.size()); ++row) {
            const KitAdditional& item = items[static_cast<size_t>(row)];
            itemModel->setItem(row, 0, textItem(item.id));
            itemModel->setItem(row, 1, textItem(item.kit_id));
            itemModel->setItem(row, 2, textItem(item.description));
            itemModel->setItem(row, kItemStateColumn, textItem(item.state));
            itemModel->setItem(row, kItemQuantityColumn, textItem(item.quantity));
        }
        ReplaceViewModel(ui->assignmentsTableView, itemModel);
        ui->assignmentsTableView->hideColumn(0);
        ui->assignmentsTableView->hideColumn(1);
        QHeaderView* itemHeader = ui->assignmentsTableView->horizontalHeader();
        itemHeader->setSectionResizeMode(2, QHeaderView::Stretch);
        itemHeader->setSectionResizeMode(kItemStateColumn, QHeaderView::Stretch);
        itemHeader->setSectionResizeMode(kItemQuantityColumn, QHeaderView::Fixed);
        ui->assignmentsTableView->setColumnWidth(kItemQuantityColumn, 80);
    });
}

void Kits::on_AddDeviceBtn_clicked()
{
    const std::optional<KitDevice> row = GetSelectedDevice(ui->devicesTableView);
    // A device not in the catalogue cannot be placed, and one marked OK was already placed, so
    // either makes the click do nothing.
    if (!row || row->state == DeviceListTable::kNotInDatabase || row->state == DeviceListTable::kOk)
        return;
    // Taken before the dialog hides, so the mark goes to the row that was current when the button
    // was pressed.
    const int tableRow = ui->devicesTableView->currentIndex().row();

    // The user works in the drawing meanwhile (dialogs, the drag); the dialog comes back
    // whatever happens there.
    OperationGuard::RunHidden(this, kDialogName, [this, &row, tableRow]() {
        // The row is marked only when PlaceDeviceRow reports success; the types chosen in the
        // filter widget go along with the device.
        if (PlaceDeviceRow(*row, ui->FiltersWidget->GetSelectedTypes()))
            markDone(ui->devicesTableView, tableRow, kDeviceStateColumn);
    });
}

void Kits::on_AddAssignmentBtn_clicked()
{
    const std::optional<KitAdditional> item = GetSelectedAssignments(ui->assignmentsTableView);
    // Additional items get no catalogue check, so only an OK state refuses them.
    if (!item || item->state == DeviceListTable::kOk)
        return;
    const int tableRow = ui->assignmentsTableView->currentIndex().row();

    OperationGuard::RunHidden(this, kDialogName, [this, &item, tableRow]() {
        // Only description and quantity reach the assignment; the kit and item ids stay in the
        // table.
        Assignment assignment;
        assignment.Description = QString::fromStdString(item->description);
        assignment.Quantity = QString::fromStdString(item->quantity);
        // True only when at least one picked object took the assignment.
        if (AutoCAD_Create::CreateAssignments({assignment}))
            markDone(ui->assignmentsTableView, tableRow, kItemStateColumn);
    });
}

std::optional<KitDevice> GetSelectedDevice(QTableView* view)
{
    const int row = selectedRow(view);
    if (row < 0)
        return std::nullopt;
    const QAbstractItemModel* model = view->model();
    KitDevice device;
    // Every field comes back as the cell's text, so the record holds exactly what the table shows.
    device.id = cellText(model, row, 0).toStdString();
    device.kit_id = cellText(model, row, 1).toStdString();
    device.manufacturer = cellText(model, row, 2).toStdString();
    device.model = cellText(model, row, 3).toStdString();
    device.state = cellText(model, row, kDeviceStateColumn).toStdString();
    device.quantity = cellText(model, row, kDeviceQuantityColumn).toStdString();
    // Placed is not a table column and always starts at 0.
    device.placed = 0;
    return device;
}

std::optional<KitAdditional> GetSelectedAssignments(QTableView* view)
{
    const int row = selectedRow(view);
    if (row < 0)
        return std::nullopt;
    const QAbstractItemModel* model = view->model();
    KitAdditional item;
    item.id = cellText(model, row, 0).toStdString();
    item.kit_id = cellText(model, row, 1).toStdString();
    item.description = cellText(model, row, 2).toStdString();
    item.state = cellText(model, row, kItemStateColumn).toStdString();
    item.quantity = cellText(model, row, kItemQuantityColumn).toStdString();
    return item;
}

Kits* OpenKitsDialog(QWidget* catalogueWindow)
{
    if (catalogueWindow != nullptr)
        catalogueWindow->hide();
    Kits* dialog = nullptr;
    // The window is already hidden, so a throwing constructor must show it again before the
    // exception leaves.
    try {
        // No parent: the dialog is a top-level window whose lifetime does not follow the catalogue
        // window.
        dialog = new Kits(nullptr);
    } catch (...) {
        // No dialog to wait for: the window must not stay hidden.
        if (catalogueWindow != nullptr)
            catalogueWindow->show();
        throw;
    }
    // Closing deletes the dialog, which emits destroyed and so brings the catalogue window back.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Without a parent the dialog is not deleted with the window: unloading must see it.
    ModuleWindows::track(dialog);
    if (catalogueWindow != nullptr) {
        // The catalogue window is the context object, so if it is deleted first the connection
        // goes with it and show is never called on it.
        QObject::connect(dialog, &QObject::destroyed, catalogueWindow,
                         [catalogueWindow]() { catalogueWindow->show(); });
    }
    ModuleWindows::placeOnScreen(dialog);
    dialog->show();
    // The returned pointer is usable only until the dialog is closed, since closing deletes it.
    return dialog;
}
