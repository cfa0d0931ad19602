#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The hits of a search over all catalogues for a list view: each row shows a model and carries
// its catalogue's name in SqliteMethods::CatalogueRole.
class ModelSearchHits : public QAbstractListModel
{
    Q_OBJECT

public:
    ModelSearchHits(QStringList models, QStringList catalogues, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList m_models;
    QStringList m_catalogues;
};
