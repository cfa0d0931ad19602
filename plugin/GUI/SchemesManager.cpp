#include "GUI/SchemesManager.h"

#include "ui_SchemesManager.h"

#include "Classes/Excel/ExcelExport.h"
#include "Classes/Records/ItemToMapConversion.h"
#include "GUI/AppSettings.h"
#include "GUI/CatalogueTroubleNotice.h"
#include "GUI/DeviceValueTables.h"
#include "GUI/FilterProxy.h"
#include "GUI/OperationGuard.h"
#include "GUI/ProjectAttributes.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SafeExecute.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaTableWidget.h"
#include "GUI/ZentaThemes.h"
#include "GUI/autocad_create.h"
#include "GUI/autocad_get.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QTableView>

#include <functional>

namespace {

AppSettings appSettingsSm;

// Errors of the window's own work are titled after the command that opened it.
const char* const kCommand = "SchemesManager";

// The header texts of a table's columns, in order: the keys of its row maps.
QList<QString> HeaderTexts(const QStandardItemModel* model)
{
    QList<QString> headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers.append(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return headers;
}

// One source row of a table as its cells' texts, in column order.
RowTexts SourceRow(const QStandardItemModel* model, int row)
{
    RowTexts texts;
    texts.reserve(model->columnCount());
    for (int c = 0; c < model->columnCount(); ++c) {
        const QStandardItem* item = model->item(row, c);
        texts.append(item ? item->text() : QString());
    }
    return texts;
}

// The selected rows (proxy indexes) as their cells' texts; with no indexes, every data row
// straight from the source model in source order, hidden rows included, so a filter never
// changes an export. *headers gets the texts' columns.
QList<RowTexts> SelectedRowTexts(ZentaTableWidget* table, const QList<QModelIndex>& indexes,
                                 QList<QString>* headers)
{
    QList<RowTexts> rows;
    if (!table || !table->GetSourceModel() || !table->GetProxy())
        return rows;
    const QStandardItemModel* model = table->GetSourceModel();
    *headers = HeaderTexts(model);
    if (indexes.isEmpty()) {
        rows.reserve(model->rowCount());
        for (int row = 1; row < model->rowCount(); ++row)
            rows.append(SourceRow(model, row));
        return rows;
    }
    for (const QModelIndex& index : indexes) {
        // An index of a model the table no longer shows names no row.
        if (index.model() != table->GetProxy())
            continue;
        const QModelIndex source = table->GetProxy()->mapToSource(index);
        if (source.isValid() && source.row() > 0)
            rows.append(SourceRow(model, source.row()));
    }
    return rows;
}

QList<EquipmentItem> GetEquipmentItemsFromIndexes(ZentaTableWidget* table,
                                                  const QList<QModelIndex>& indexes)
{
    QList<QString> headers;
    const QList<RowTexts> rows = SelectedRowTexts(table, indexes, &headers);
    return ItemToMapConversion::ConvertRowTextsToEquipmentItemList(rows, headers);
}

QList<CableItem> GetCableItemsFromIndexes(ZentaTableWidget* table,
                                          const QList<QModelIndex>& indexes)
{
    QList<QString> headers;
    const QList<RowTexts> rows = SelectedRowTexts(table, indexes, &headers);
    return ItemToMapConversion::ConvertRowTextsToCableItemList(rows, headers);
}

QList<Assignment> GetAssignmentsFromIndexes(ZentaTableWidget* table,
                                            const QList<QModelIndex>& indexes)
{
    QList<QString> headers;
    const QList<RowTexts> rows = SelectedRowTexts(table, indexes, &headers);
    return ItemToMapConversion::ConvertRowTextsToAssignmentList(rows, headers);
}

// A table filled anew (opening, rescans), or brought in place to the same rows after an edit,
// which changes only the rows the edit changed.
enum class Fill { Anew, InPlace };

template <typename Record>
void ShowRecords(ZentaTableWidget* table, const QList<Record>& records,
                 const QList<QString>& headers, Fill fill)
{
    // The rows go as their cells' texts: no row maps are made for a table.
    const QList<RowTexts> rows = ItemToMapConversion::ConvertToRowTexts(records);
    if (fill == Fill::InPlace)
        table->RefreshTable(rows, headers);
    else
        table->SetupTableFromTexts(rows, headers);
}

void ShowEquipment(ZentaTableWidget* table, const QList<EquipmentItem>& equipment,
                   Fill fill = Fill::Anew)
{
    ShowRecords(table, equipment, ItemToMapConversion::EquipmentColumns(), fill);
}

// The equipment list read anew for the window; each catalogue that lent no descriptions (locked
// by another program past the wait, or not readable as a catalogue) is named to the user once
// per window.
QList<EquipmentItem> ReadEquipment(QWidget* window)
{
    CatalogueTroubleNotice notice(window,
                                  CatalogueTroubleNotice::Consequence::ListedWithoutDescriptions);
    QList<EquipmentItem> equipment = AutoCAD_Get::GetEquipmentList();
    notice.tell();
    return equipment;
}

void RefillEquipment(ZentaTableWidget* table, Fill fill)
{
    ShowEquipment(table, ReadEquipment(table->window()), fill);
}

void RefillCables(ZentaTableWidget* table, Fill fill)
{
    ShowRecords(table, AutoCAD_Get::GetCableList(), ItemToMapConversion::CableColumns(), fill);
}

void RefillAssignments(ZentaTableWidget* table, Fill fill)
{
    ShowRecords(table, AutoCAD_Get::GetAssignmentList(), ItemToMapConversion::AssignmentColumns(),
                fill);
}

// Adds an entry whose action converts the rows, edits the drawing and rebuilds the tables;
// with no row selected it does nothing at all.
template <typename Record>
void AddEntry(QMenu* menu, const QString& text, const QList<QModelIndex>& indexes,
              std::function<QList<Record>(const QList<QModelIndex>&)> read,
              std::function<void(QList<Record>)> edit, std::function<void()> rebuild)
{
    QAction* action = menu->addAction(text);
    QObject::connect(action, &QAction::triggered, [indexes, read, edit, rebuild]() {
        SafeExecute(kCommand, [&]() {
            if (indexes.isEmpty())
                return;
            const QList<Record> records = read(indexes);
            if (records.isEmpty())
                return;
            edit(records);
            rebuild();
        });
    });
}

ZentaTableWidget::MenuGenerator EquipmentMenu(ZentaTableWidget* equipmentTable,
                                              ZentaTableWidget* cableTable)
{
    return [equipmentTable, cableTable](QMenu* menu, const QList<QModelIndex>& indexes) {
        auto read = [equipmentTable](const QList<QModelIndex>& rows) {
            return GetEquipmentItemsFromIndexes(equipmentTable, rows);
        };
        auto rebuild = [equipmentTable, cableTable]() {
            RefillEquipment(equipmentTable, Fill::InPlace);
            RefillCables(cableTable, Fill::InPlace);
        };
        AddEntry<EquipmentItem>(menu, "Rename", indexes, read,
                                &AutoCAD_Create::RenameSelectedEquipmentItems, rebuild);
        AddEntry<EquipmentItem>(menu, "Delete", indexes, read,
                                &AutoCAD_Create::DeleteSelectedEquipmentItems, rebuild);
    };
}

ZentaTableWidget::MenuGenerator CableMenu(ZentaTableWidget* cableTable)
{
    return [cableTable](QMenu* menu, const QList<QModelIndex>& indexes) {
        auto read = [cableTable](const QList<QModelIndex>& rows) {
            return GetCableItemsFromIndexes(cableTable, rows);
        };
        auto rebuild = [cableTable]() { RefillCables(cableTable, Fill::InPlace); };
        AddEntry<CableItem>(menu, "Rename", indexes, read,
                            &AutoCAD_Create::RenameSelectedCableItems, rebuild);
        AddEntry<CableItem>(menu, "Delete", indexes, read,
                            &AutoCAD_Create::DeleteSelectedCableItems, rebuild);
    };
}

ZentaTableWidget::MenuGenerator AssignmentMenu(ZentaTableWidget* equipmentTable,
                                               ZentaTableWidget* assignmentTable)
{
    return [equipmentTable, assignmentTable](QMenu* menu, const QList<QModelIndex>& indexes) {
        auto read = [assignmentTable](const QList<QModelIndex>& rows) {
            return GetAssignmentsFromIndexes(assignmentTable, rows);
        };
        auto rebuild = [equipmentTable, assignmentTable]() {
            RefillAssignments(assignmentTable, Fill::InPlace);
            RefillEquipment(equipmentTable, Fill::InPlace);
        };
        AddEntry<Assignment>(menu, "Delete", indexes, read,
                             &AutoCAD_Create::DeleteSelectedAssignments, rebuild);
    };
}

void SetUpDeviceView(QTableView* view, QStandardItemModel* model)
{
    view->setModel(model);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

} // namespace

SchemesManager::SchemesManager(const QString& drawingFolder, QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui_SchemesManager)
    , m_projectDatabasePath(drawingFolder)
{
    ui->setupUi(this);

    ZentaThemes::ApplyTheme(appSettingsSm.theme());

    m_projectDatabasePath += "ZentaParameters.sqlite3";
    CreateProjectTables();

    const QList<CableItem> cables = AutoCAD_Get::GetCableList();
    const QList<Assignment> assignments = AutoCAD_Get::GetAssignmentList();
    const QList<EquipmentItem> equipment = ReadEquipment(this);

    FillEquipmentTable(equipment);

    ShowRecords(ui->CableListTable, cables, ItemToMapConversion::CableColumns(), Fill::Anew);
    ui->CableListTable->SetContextMenuGenerator(CableMenu(ui->CableListTable));

    ShowRecords(ui->AssignmentsListTable, assignments, ItemToMapConversion::AssignmentColumns(),
                Fill::Anew);
    ui->AssignmentsListTable->SetContextMenuGenerator(
        AssignmentMenu(ui->EquipmentListTable, ui->AssignmentsListTable));

    // The list just read serves the device lists too.
    FillDeviceLists(equipment);
}

SchemesManager::~SchemesManager()
{
    delete ui;
}

void SchemesManager::CreateProjectTables()
{
    // A link or another program's database is never made into the project database.
    QString reason;
    if (!ProjectDatabase::IsUsable(m_projectDatabasePath, &reason)) {
        QMessageBox::warning(this, "Warning", reason);
        return;
    }
    // The project database's text columns are declared TEXT, so values such as "007" read
    // back exactly as saved.
    ProjectDatabase::CreateTables(m_projectDatabasePath);
}

void SchemesManager::FillEquipmentTable(const QList<EquipmentItem>& equipment)
{
    ShowEquipment(ui->EquipmentListTable, equipment);
    ui->EquipmentListTable->SetContextMenuGenerator(
        EquipmentMenu(ui->EquipmentListTable, ui->CableListTable));
}

void SchemesManager::FillCableTable()
{
    RefillCables(ui->CableListTable, Fill::Anew);
    ui->CableListTable->SetContextMenuGenerator(CableMenu(ui->CableListTable));
}

void SchemesManager::FillAssignmentsTable()
{
    RefillAssignments(ui->AssignmentsListTable, Fill::Anew);
    ui->AssignmentsListTable->SetContextMenuGenerator(
        AssignmentMenu(ui->EquipmentListTable, ui->AssignmentsListTable));
}

void SchemesManager::FillDeviceLists(const QList<EquipmentItem>& equipment)
{
    auto* model = new QStandardItemModel(this);
    model->setColumnCount(3);
    model->setHorizontalHeaderLabels(ItemToMapConversion::DeviceColumns());
    for (const EquipmentItem& item : equipment) {
        if (item.Sysname.isEmpty())
            continue;
        model->appendRow({new QStandardItem(item.Sysname), new QStandardItem(item.Manufacturer),
                          new QStandardItem(item.Model)});
    }
    QAbstractItemModel* previous = ui->ParametersTableView->model();
    QItemSelectionModel* previousParameters = ui->ParametersTableView->selectionModel();
    QItemSelectionModel* previousAttributes = ui->ProjectAttributesTableView->selectionModel();
    SetUpDeviceView(ui->ParametersTableView, model);
    SetUpDeviceView(ui->ProjectAttributesTableView, model);
    // Nothing refers to the replaced list any more.
    if (previousParameters)
        previousParameters->deleteLater();
    if (previousAttributes)
        previousAttributes->deleteLater();
    if (previous && previous != model)
        previous->deleteLater();
}

void SchemesManager::on_ScanAgainBtn_clicked()
{
    SafeExecute(kCommand, [this]() {
        CreateProjectTables();
        const QList<EquipmentItem> equipment = ReadEquipment(this);
        FillEquipmentTable(equipment);
        FillDeviceLists(equipment);
    });
}

void SchemesManager::on_ScanAginCableListBtn_clicked()
{
    SafeExecute(kCommand, [this]() { FillCableTable(); });
}

void SchemesManager::on_ScanAgainEquipmentAssignmentsBtn_clicked()
{
    SafeExecute(kCommand, [this]() { FillAssignmentsTable(); });
}

void SchemesManager::on_ExportEquip_BTN_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    SafeExecute(kCommand, [this]() {
        // The look-ups run before the file is asked for.
        AutoCAD_Create::ExportEquipmentListToExcel(EquipmentForExport(), m_projectDatabasePath);
    });
}

QList<EquipmentItem> SchemesManager::EquipmentForExport() const
{
    QList<EquipmentItem> items = GetEquipmentItemsFromIndexes(ui->EquipmentListTable, {});
    ExcelExport::AttachParameters(items, SqliteMethods::GetLibraryDatabasePath(),
                                  m_projectDatabasePath.toStdString());
    return items;
}

void SchemesManager::on_ExportCable_BTN_clicked()
{
    OperationGuard busy(this); // no close deletes the window under this slot
    SafeExecute(kCommand, [this]() {
        AutoCAD_Create::ExportCableListToExcel(GetCableItemsFromIndexes(ui->CableListTable, {}));
    });
}

void SchemesManager::on_ParametersTableView_clicked(const QModelIndex& index)
{
    SafeExecute(kCommand, [this, &index]() {
        DeviceValueTables::ShowParameters(index, ui->ParameterSysname, ui->ParameterFullModel,
                                          ui->parametersFromSqliteTableView);
    });
}

void SchemesManager::on_ProjectAttributesTableView_clicked(const QModelIndex& index)
{
    SafeExecute(kCommand, [this, &index]() {
        DeviceValueTables::ShowProjectAttributes(
            index, m_projectDatabasePath, ui->ProjectAttributeSysname,
            ui->ProjectAttributesFullModel, ui->pasFromSqliteTableView);
    });
}

void SchemesManager::on_PasBtn_clicked()
{
    SafeExecute(kCommand, [this]() {
        // Modeless, a child of the window: closing only hides it; it goes with the window.
        auto* dialog = new ProjectAttributes(m_projectDatabasePath, this);
        dialog->show();
    });
}

void SchemesManager::on_SavePaBtn_clicked()
{
    SafeExecute(kCommand, [this]() {
        // For the device whose values the table shows, wherever the list's current row is.
        DeviceValueTables::SaveProjectAttributes(m_projectDatabasePath, ui->pasFromSqliteTableView);
    });
}
