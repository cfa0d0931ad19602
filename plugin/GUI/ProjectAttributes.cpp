/*
 * Lists the project attribute names of the database at m_databasePath in a one-column, read-only
 * table and lets the user add, change and delete them. Adding and changing go through an
 * AddParameter dialog, deleting goes through ProjectDatabase::DeleteName, and each accepted change
 * calls UpdateDataList again, which builds a fresh model and puts it into the view. Each slot that
 * opens a nested dialog holds OperationGuards on this dialog and on its parent. Its work runs
 * inside SafeExecute under the schemes manager's command name.
 */
#include "GUI/ProjectAttributes.h"
#include "ui_ProjectAttributes.h"

#include "GUI/AddParameter.h"
#include "GUI/AppSettings.h"
#include "GUI/ItemViews.h"
#include "GUI/OperationGuard.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QStandardItemModel>

#include <utility>

namespace {

// File-scope settings object; this file reads only the theme from it.
AppSettings paSettings;

// Opened from the schemes manager: its errors carry that command's name.
const char* const kCommandName = "SchemesManager";

} // namespace

// Neither UpdateDataList nor the theme is called here, so m_databasePath stays empty and the table
// has no model until someone fills it.
ProjectAttributes::ProjectAttributes(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ProjectAttributes)
{
    ui->setupUi(this);
}

ProjectAttributes::ProjectAttributes(QString databasePath, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_ProjectAttributes)
    , m_databasePath(std::move(databasePath))
{
    ui->setupUi(this);
    // The theme is set before the first fill, so the table is drawn in it from the start.
    ZentaThemes::ApplyTheme(paSettings.theme());
    SafeExecute(kCommandName, [this] { UpdateDataList(); });
}

ProjectAttributes::~ProjectAttributes()
{
    delete ui;
}

void ProjectAttributes::UpdateDataList()
{
    const QList<QString> names = ProjectDatabase::Names(m_databasePath);
    // The model is parented to the table view, so Qt deletes it with the view at the latest; its
    // rows are preallocated to the name count and filled in the order Names returns.
    auto* model = new QStandardItemModel(static_cast<int>(names.size()), 1, ui->tableView);
    model->setHorizontalHeaderLabels({"Project Attribute"});
    int row = 0;
    for (const QString& name : names) {
        auto* item = new QStandardItem(name);
        // Without the editable flag a double-click opens no in-place editor, which would change
        // the text without touching the database; it only raises doubleClicked.
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        model->setItem(row++, 0, item);
    }
    ReplaceViewModel(ui->tableView, model);
    ui->tableView->horizontalHeader()->setStretchLastSection(true);
    ui->tableView->verticalHeader()->setVisible(false);
}

void ProjectAttributes::on_AddPaBtn_clicked()
{
    // No close deletes the dialog, or the window that deletes it with itself, under the slot.
    OperationGuard busy(this);
    OperationGuard owner(parentWidget());
    SafeExecute(kCommandName, [this] {
        // A stack dialog: the table is refilled only on Accepted, and a rejected dialog leaves it
        // as it was.
        AddParameter dialog(m_databasePath, this);
        if (dialog.exec() == QDialog::Accepted)
            UpdateDataList();
    });
}

void ProjectAttributes::on_tableView_doubleClicked(const QModelIndex& index)
{
    // No close deletes the dialog, or the window that deletes it with itself, under the slot.
    OperationGuard busy(this);
    OperationGuard owner(parentWidget());
    SafeExecute(kCommandName, [this, &index] {
        // Besides the path, the dialog is given the text of the double-clicked row.
        AddParameter dialog(index.data().toString(), m_databasePath, this);
        if (dialog.exec() == QDialog::Accepted)
            UpdateDataList();
    });
}

void ProjectAttributes::on_DeleteBtn_clicked()
{
    // No close deletes the dialog, or the window that deletes it with itself, under the slot.
    OperationGuard busy(this);
    OperationGuard owner(parentWidget());
    SafeExecute(kCommandName, [this] {
        const QModelIndex current = ui->tableView->currentIndex();
        // With no current row, no question is asked and nothing changes.
        if (!current.isValid())
            return;
        const QString name = current.data().toString();
        const auto answer = QMessageBox::question(
            this, "Warning", "Do you really want to delete this Project Attribute?",
            QMessageBox::Yes | QMessageBox::No);
        // Any answer but Yes leaves the database untouched.
        if (answer != QMessageBox::Yes)
            return;
        // This removes the name's device values before the name itself, and the refill then drops
        // the row.
        ProjectDatabase::DeleteName(m_databasePath, name);
        UpdateDataList();
    });
}

void ProjectAttributes::on_SubmitBtn_clicked()
{
    // close() only hides a QDialog unless WA_DeleteOnClose is set, and this file does not set it.
    close();
}
