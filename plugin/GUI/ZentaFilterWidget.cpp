/*
 * Filter panel for the device preview: fixed check boxes for connector families, plus a drop-down
 * of custom layers whose rows can be checked, loaded once from LayersManager. Any box toggle or
 * layer item change emits filtersChanged. GetSelectedTypes builds the list of family codes and
 * checked layer names at the time of the call. Select-all sets every other check box and every
 * layer row, and each of those changes also emits filtersChanged, so one select-all click emits
 * the signal many times.
 */
#include "GUI/ZentaFilterWidget.h"
#include "ui_ZentaFilterWidget.h"

#include "Classes/AutoCAD/CustomLayer.h"
#include "Classes/AutoCAD/LayersManager.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QEvent>
#include <QMouseEvent>
#include <QStandardItem>
#include <QStandardItemModel>

namespace {

// Sets every check box below parent except skip; walks the whole tree depth first.
void checkChildCheckboxes(QObject* parent, QCheckBox* skip, bool on)
{
    // Recurses into every child, not only into check boxes, so boxes nested in group boxes or
    // layouts are reached; skip keeps select-all from setting itself.
    for (QObject* child : parent->children()) {
        if (auto* box = qobject_cast<QCheckBox*>(child); box && box != skip)
            box->setChecked(on);
        checkChildCheckboxes(child, skip, on);
    }
}

// A click on a custom layer row of the drop-down list toggles its check and keeps the list
// open, so several layers can be ticked in one go.
class ToggleOnClick : public QObject
{
public:
    ToggleOnClick(QAbstractItemView* view, QStandardItemModel* model)
        : QObject(view)
        , m_view(view)
        , m_model(model)
    {
    }

protected:
    // Installed on the list's viewport; only a left-button release over a checkable row is
    // consumed, and presses and other rows pass through to the view.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // The position is in viewport coordinates, which indexAt expects; a click outside any row
        // gives an invalid index and the event is passed on.
        const QModelIndex index = m_view->indexAt(mouse->position().toPoint());
        QStandardItem* item = index.isValid() ? m_model->itemFromIndex(index) : nullptr;
        if (item == nullptr || !item->isCheckable())
            return false;
        // Changing the check state fires the model's itemChanged signal, which reaches
        // OnFilterChanged.
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }

private:
    QAbstractItemView* m_view;
    QStandardItemModel* m_model;
};

} // namespace

ZentaFilterWidget::ZentaFilterWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui_ZentaFilterWidget)
{
    ui->setupUi(this);

    // Null entries are skipped. The items copy only each layer's name and selection state, so the
    // loaded objects can be deleted right after the loop.
    const QList<CustomLayer*> layers = LayersManager::loadLayers();
    auto* model = new QStandardItemModel(this);
    for (CustomLayer* layer : layers) {
        if (layer == nullptr)
            continue;
        auto* item = new QStandardItem(layer->layer());
        // The flags leave out ItemIsSelectable: a row can be checked but not selected.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setData(layer->isSelected() ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
        model->appendRow(item);
    }
    qDeleteAll(layers);
    ui->CustomLayerComboBox->setModel(model);
    QAbstractItemView* list = ui->CustomLayerComboBox->view();
    // The filter is a child of the list view and is deleted with it. It sits on the viewport
    // because the mouse events go there.
    list->viewport()->installEventFilter(new ToggleOnClick(list, model));

    // Select-all is in this list too, so toggling it emits filtersChanged as well, in addition to
    // the signals of the boxes it sets.
    for (QCheckBox* box : {ui->selectAllCheckbox, ui->videoDigitalCheckbox, ui->videoAnalogCheckbox,
                           ui->audioDigitalCheckbox, ui->audioAnalogCheckbox, ui->networkCheckbox,
                           ui->controlCheckbox, ui->syncCheckbox, ui->fiberCheckbox,
                           ui->dataCheckbox, ui->powerSupplyCheckbox, ui->poeCheckbox,
                           ui->rfCheckbox, ui->hybridCheckbox, ui->intercomCheckbox})
        connect(box, &QCheckBox::toggled, this, &ZentaFilterWidget::OnFilterChanged);
    connect(model, &QStandardItemModel::itemChanged, this, &ZentaFilterWidget::OnFilterChanged);
    // stateChanged carries an int, which is cast back to Qt::CheckState; a partially checked state
    // counts as off.
    connect(ui->selectAllCheckbox, &QCheckBox::stateChanged, this, [this](int state) {
        on_selectAllCheckbox_checkStateChanged(static_cast<Qt::CheckState>(state));
    });
}

ZentaFilterWidget::~ZentaFilterWidget()
{
    delete ui;
}

void ZentaFilterWidget::on_selectAllCheckbox_checkStateChanged(const Qt::CheckState& state)
{
    const bool on = state == Qt::Checked;
    checkChildCheckboxes(this, ui->selectAllCheckbox, on);

    // The guard returns before touching the layer rows if the combo box's model is not a
    // QStandardItemModel.
    auto* model = qobject_cast<QStandardItemModel*>(ui->CustomLayerComboBox->model());
    if (model == nullptr)
        return;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (QStandardItem* item = model->item(row, 0))
            item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
}

QList<QString> ZentaFilterWidget::GetSelectedTypes() const
{
    // The order of the codes is fixed and differs from the order of the boxes on screen.
    const std::pair<const QCheckBox*, const char*> families[] = {
        {ui->videoDigitalCheckbox, "VideoD"},
        {ui->audioDigitalCheckbox, "AudioD"},
        {ui->videoAnalogCheckbox, "VideoA"},
        {ui->audioAnalogCheckbox, "AudioA"},
        {ui->networkCheckbox, "LAN"},
        {ui->controlCheckbox, "CTRL"},
        {ui->syncCheckbox, "Sync"},
        {ui->fiberCheckbox, "Fibre"},
        {ui->powerSupplyCheckbox, "PWR"},
        {ui->dataCheckbox, "Data"},
        {ui->poeCheckbox, "PoE"},
        {ui->rfCheckbox, "RF"},
        {ui->hybridCheckbox, "Hybrid"},
        {ui->intercomCheckbox, "Intercom"},
    };

    // Checked family codes come first in the table's order, then checked layer names in row order:
    // video digital and LAN with layer "Cable" gives {"VideoD", "LAN", "Cable"}.
    QList<QString> types;
    for (const auto& [box, code] : families) {
        if (box->isChecked())
            types.append(QString::fromLatin1(code));
    }

    const auto* model = qobject_cast<const QStandardItemModel*>(ui->CustomLayerComboBox->model());
    if (model == nullptr)
        return types;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QStandardItem* item = model->item(row, 0);
        if (item != nullptr && item->checkState() == Qt::Checked)
            types.append(item->text());
    }
    return types;
}

// Every box and layer change is relayed through this slot as the single filtersChanged signal that
// the device picker listens to.
void ZentaFilterWidget::OnFilterChanged()
{
    emit filtersChanged();
}
