/*
 * A read-only list model over two parallel string lists. Row i shows the i-th model and returns
 * the i-th catalogue under the catalogue role.
 */
#include "GUI/ModelSearchHits.h"

#include "GUI/SqliteMethods.h"

ModelSearchHits::ModelSearchHits(QStringList models, QStringList catalogues, QObject* parent)
    : QAbstractListModel(parent)
    , m_models(std::move(models))
    , m_catalogues(std::move(catalogues))
{
}

int ModelSearchHits::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_models.size());
}

QVariant ModelSearchHits::data(const QModelIndex& index, int role) const
{
    // The catalogue list is indexed by the model row, so it must be at least as long as the model
    // list.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_models.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_models.at(index.row());
    if (role == SqliteMethods::CatalogueRole)
        return m_catalogues.at(index.row());
    return QVariant();
}

Qt::ItemFlags ModelSearchHits::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
