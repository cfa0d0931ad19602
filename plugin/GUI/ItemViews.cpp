/*
 * Swaps a view's model, freeing the displaced selection model and, when the keeper owns it, the
 * displaced model.
 */
#include "GUI/ItemViews.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

void ReplaceViewModel(QAbstractItemView* view, QAbstractItemModel* model, const QObject* owner)
{
    const QObject* keeper = owner != nullptr ? owner : view;
    QAbstractItemModel* old = view->model();
    QItemSelectionModel* oldSelection = view->selectionModel();
    view->setModel(model);
    // Setting the same model again keeps the selection model, which then must survive.
    if (oldSelection != nullptr && oldSelection != view->selectionModel())
        delete oldSelection;
    if (old != nullptr && old != model && old->parent() == keeper)
        delete old;
}
