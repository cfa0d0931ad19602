#pragma once

class QAbstractItemModel;
class QAbstractItemView;
class QObject;

// Gives the view its new model and deletes the one it had, with that model's selection
// model, when the model was a child of owner (the view itself when owner is null): windows
// that rebuild a model on every click leak nothing.
void ReplaceViewModel(QAbstractItemView* view, QAbstractItemModel* model,
                      const QObject* owner = nullptr);
