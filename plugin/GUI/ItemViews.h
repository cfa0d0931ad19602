#pragma once

class QAbstractItemModel;
class QAbstractItemView;

// Gives the view its new model and deletes the one it had, with that model's selection
// model, when the view owned it: windows that rebuild a model on every click leak nothing.
void ReplaceViewModel(QAbstractItemView* view, QAbstractItemModel* model);
