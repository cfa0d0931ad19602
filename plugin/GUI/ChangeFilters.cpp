/*
 * Dialog that copies the connector types ticked in its filter widget into selectedTypes when "Ok"
 * is pressed, and then accepts; callers read them through GetSelectedTypes.
 */
#include "GUI/ChangeFilters.h"
#include "ui_ChangeFilters.h"

#include "GUI/AppSettings.h"
#include "GUI/ZentaFilterWidget.h"
#include "GUI/ZentaThemes.h"

#include <QApplication>

namespace {

AppSettings cfSettings;

} // namespace

ChangeFilters::ChangeFilters(QWidget* parent) : QDialog(parent), ui(new Ui_ChangeFilters)
{
    ui->setupUi(this);

    ZentaThemes::ApplyTheme(cfSettings.theme());
}

ChangeFilters::~ChangeFilters()
{
    delete ui;
}

QList<QString> ChangeFilters::GetSelectedTypes() const
{
    return selectedTypes;
}

void ChangeFilters::on_SubmitBtn_clicked()
{
    // Copied before accept(), so the list is ready as soon as exec() returns.
    selectedTypes = ui->FiltersWidget->GetSelectedTypes();
    accept();
    close();
}
