/*
 * Dialog that takes one project attribute name and writes it to the project database, adding it or
 * renaming an existing one according to the constructor used. Pressing "Add" first checks the line
 * edit's text with ReportDataText, then stores it through ProjectDatabase inside SafeExecute, and
 * then accepts the dialog. The caller can then read NewName and IsAdding.
 */
#include "GUI/AddParameter.h"
#include "ui_AddParameter.h"

#include "GUI/AppSettings.h"
#include "GUI/OperationGuard.h"
#include "GUI/ProjectDatabase.h"
#include "GUI/ReportDataText.h"
#include "GUI/SafeExecute.h"
#include "GUI/ZentaThemes.h"

#include <QApplication>

#include <utility>

namespace {

AppSettings addParameterSettings;

// Opened from the schemes manager's attribute dialog: its errors carry that command's name.
const char* const kCommandName = "SchemesManager";

} // namespace

// Only the form: no theme is applied, and m_adding keeps its default of true.
AddParameter::AddParameter(QWidget* parent) : QDialog(parent), ui(new Ui_AddParameter)
{
    ui->setupUi(this);
}

AddParameter::AddParameter(QString databasePath, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_AddParameter)
    , m_databasePath(std::move(databasePath))
    , m_adding(true)
{
    ui->setupUi(this);
    // The stored theme number is applied each time the dialog is built, so a change of theme in
    // the settings shows at the next opening.
    ZentaThemes::ApplyTheme(addParameterSettings.theme());
}

AddParameter::AddParameter(QString oldName, QString databasePath, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_AddParameter)
    , m_oldName(std::move(oldName))
    , m_databasePath(std::move(databasePath))
    , m_adding(false)
{
    ui->setupUi(this);
    ZentaThemes::ApplyTheme(addParameterSettings.theme());
    // In changing mode, m_oldName is the key that RenameName looks up, whatever the user then
    // types.
    ui->lineEdit->setText(m_oldName);
}

AddParameter::~AddParameter()
{
    delete ui;
}

void AddParameter::on_AddBtn_clicked()
{
    OperationGuard busy(this); // no close deletes the dialog under this slot
    // The name goes to the project database, never to the cable data.
    if (!ReportDataText::Accept(this, QString::fromLatin1(kCommandName), ui->lineEdit,
                                QStringLiteral("The project attribute"),
                                ReportDataText::Separator::Allowed))
        return;
    SafeExecute(kCommandName, [this] {
        // m_newName is taken inside the guarded call, right before the database write.
        m_newName = ui->lineEdit->text();
        if (m_adding)
            ProjectDatabase::AddName(m_databasePath, m_newName);
        else
            ProjectDatabase::RenameName(m_databasePath, m_oldName, m_newName);
    });
    accept();
}

void AddParameter::on_CloseBtn_clicked()
{
    reject();
}
