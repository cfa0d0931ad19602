/*
 * A dialog that moves option names from a list of offered names into a chosen list and shows the
 * catalogue description of a clicked name. The constructor fills the offered list from the given
 * names and connects the buttons and list clicks to the slots. Add copies the selected offered
 * names to the end of the chosen list, Remove drops them again, and Submit accepts the dialog. A
 * click on either list looks the name up under the stored manufacturer, as a hard or soft option
 * by the flag given at construction. The caller reads getSelectedOptions() once the dialog is
 * accepted.
 */
#include "GUI/Options.h"
#include "ui_Options.h"

#include "GUI/AppSettings.h"
#include "GUI/CommandNames.h"
#include "GUI/SafeExecute.h"
#include "GUI/SqliteMethods.h"
#include "GUI/ZentaThemes.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QStringListModel>

namespace {

AppSettings optSettings;

} // namespace

Options::Options(const QList<QString>& options, QString manufacturer, bool hard, QWidget* parent)
    : QDialog(parent)
    , ui(new Ui_Options)
    , possibleOptions(new QStringListModel(this))
    , selectedOptions(new QStringListModel(this))
    , m_hard(hard)
{
    ui->setupUi(this);

    // The theme is read from the settings each time a dialog is built.
    ZentaThemes::ApplyTheme(optSettings.theme());

    m_manufacturer = manufacturer;
    possibleOptions->setStringList(options);
    ui->PossibleOptionsListView->setModel(possibleOptions);
    ui->SelectedOptionsListView->setModel(selectedOptions);

    connect(ui->AddBtn, &QPushButton::clicked, this, &Options::onAddBtnClicked);
    connect(ui->RemoveBtn, &QPushButton::clicked, this, &Options::onRemoveBtnClicked);
    connect(ui->SubmitBtn, &QPushButton::clicked, this, &Options::onSubmitBtnClicked);
    connect(ui->PossibleOptionsListView, &QListView::clicked, this,
            &Options::onPossibleOptionClicked);
    connect(ui->SelectedOptionsListView, &QListView::clicked, this,
            &Options::onSelectedOptionClicked);

    setWindowTitle(hard ? QStringLiteral("Choose Hard Options")
                        : QStringLiteral("Choose Soft Options"));
}

Options::~Options()
{
    delete ui;
}

QList<QString> Options::getSelectedOptions() const
{
    return selectedOptions->stringList();
}

void Options::onAddBtnClicked()
{
    const QModelIndexList indexes =
        ui->PossibleOptionsListView->selectionModel()->selectedIndexes();
    // Names are appended with no check against the chosen list, so adding the same offered name
    // twice gives it twice.
    QList<QString> list = selectedOptions->stringList();
    for (const QModelIndex& index : indexes)
        list.append(possibleOptions->data(index, Qt::DisplayRole).toString());
    selectedOptions->setStringList(list);
}

void Options::onRemoveBtnClicked()
{
    const QModelIndexList indexes =
        ui->SelectedOptionsListView->selectionModel()->selectedIndexes();
    QList<QString> list = selectedOptions->stringList();
    // removeOne drops the first equal name, not the selected row: with chosen A, B, A and the last
    // A selected, the first A goes and B, A is left.
    for (const QModelIndex& index : indexes)
        list.removeOne(selectedOptions->data(index, Qt::DisplayRole).toString());
    selectedOptions->setStringList(list);
}

void Options::onSubmitBtnClicked()
{
    accept();
}

void Options::onPossibleOptionClicked(const QModelIndex& index)
{
    showDescription(possibleOptions, index);
}

void Options::onSelectedOptionClicked(const QModelIndex& index)
{
    showDescription(selectedOptions, index);
}

void Options::showDescription(QStringListModel* model, const QModelIndex& index)
{
    // Nothing is looked up for a click that lands on no item.
    if (!index.isValid())
        return;

    // Reads the catalogue: nothing thrown there may leave the slot.
    SafeExecute(CommandNames::kCatalogue, [&]() {
        const std::string name = model->data(index, Qt::DisplayRole).toString().toStdString();
        const std::string maker = m_manufacturer.toStdString();
        // The flag given at construction decides whether the name is looked up as a hard or a soft
        // option; both fill the same two fields.
        if (m_hard) {
            const HardOption option = SqliteMethods::GetHardOption(maker, name);
            ui->DescriptionTextBox->setText(QString::fromStdString(option.Comment));
            ui->ModeLabel->setText(
                QString::fromStdString(option.Manufacturer + " " + option.OptName));
        } else {
            const SoftOption option = SqliteMethods::GetSoftOption(maker, name);
            ui->DescriptionTextBox->setText(QString::fromStdString(option.Comment));
            ui->ModeLabel->setText(
                QString::fromStdString(option.Manufacturer + " " + option.OptName));
        }
    });
}
