#include "GUI/ItemViews.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

void ReplaceViewModel(QAbstractItemView* view, QAbstractItemModel* model)
{
    QAbstractItemModel* old = view->model();
    QItemSelectionModel* oldSelection = view->selectionModel();
    view->setModel(model);
    if (oldSelection != nullptr && oldSelection != view->selectionModel())
        delete oldSelection;
    if (old != nullptr && old != model && old->parent() == view)
        delete old;
}
