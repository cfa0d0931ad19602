// Helpers of the catalogue window tests: the sample catalogue, extra catalogue files, the
// widgets of the picker and the window found by name, clicks on list rows, the placement
// dialog's answer, and the drawing read back as plain values.
#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "arxhost.h"
#include "drawingprobe.h"
#include "modalanswer.h"
#include "pluginprobe.h"
#include "zentatest.h"
#include "zhost.h"

namespace catalogue {

using zentatest::answerSysname;
using zentatest::buildCatalogueFile;
using zentatest::buildSampleCatalogue;
using zentatest::databasesFolder;
using zentatest::writeLayerList;
using zentatest::zentaFolder;

// The display texts of a view's rows (column 0).
inline QStringList rowTexts(const QAbstractItemView* view)
{
    QStringList texts;
    const QAbstractItemModel* model = view->model();
    if (model == nullptr)
        return texts;
    for (int row = 0; row < model->rowCount(); ++row)
        texts.append(model->index(row, 0).data().toString());
    return texts;
}

inline QStringList itemTexts(const QComboBox* box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

// A left click in the middle of a row, as the user makes it (the view must be shown).
inline void clickRow(QAbstractItemView* view, int row)
{
    const QModelIndex index = view->model()->index(row, 0);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(index).center());
}

inline int rowOf(const QAbstractItemView* view, const QString& text)
{
    return rowTexts(view).indexOf(text);
}

// A block reference of model space with its attributes and the stubs of its definition.
struct Reference : zentatest::BlockReference
{
    std::map<std::string, int> linesPerLayer; // lines of the block definition

    int lines(const std::string& layer) const
    {
        const auto found = linesPerLayer.find(layer);
        return found == linesPerLayer.end() ? 0 : found->second;
    }
};

inline std::vector<Reference> references(AcDbDatabase* db)
{
    std::vector<Reference> refs;
    for (const zentatest::BlockReference& found : zentatest::blockReferences(db))
        refs.push_back({found, zentatest::linesPerLayer(found.blockId)});
    return refs;
}

} // namespace catalogue
