// Helpers of the placement tests: the sample catalogue, a document lock for direct builder
// calls, the drawing read back as plain values, and answers for the placement dialogs.
#pragma once

#include <QListView>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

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

namespace placement {

using zentatest::answerSysname;
using zentatest::blockDefinitions;
using zentatest::blockId;
using zentatest::blockName;
using zentatest::buildSampleCatalogue;
using zentatest::layerNames;
using zentatest::utf8;
using zentatest::wide;
using zentatest::writeLayerList;

// A block reference of model space with its attributes in their order.
using Reference = zentatest::BlockReference;

inline std::vector<Reference> references(AcDbDatabase* db)
{
    return zentatest::blockReferences(db);
}

// Holds the current document's write lock, as a command would around the builder.
class DocumentLock
{
public:
    DocumentLock() : doc(acDocManager->curDocument())
    {
        acDocManager->lockDocument(doc, AcAp::kWrite, nullptr, nullptr, true);
    }
    ~DocumentLock() { acDocManager->unlockDocument(doc); }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    AcApDocument* doc;
};

// One entity of a block definition, as plain values.
struct Item
{
    std::string kind; // "LINE", "ATTDEF" or the class name
    std::string layer;
    AcGePoint3d start, end; // lines
    std::string tag, text;  // attribute definitions
    AcGePoint3d anchor;     // position (left) or alignment point (centred, right)
    AcDb::TextHorzMode mode = AcDb::kTextLeft;
    double height = 0;
    bool constant = false;
    bool verifiable = false;
    bool locked = false;
    bool visible = true;
    bool ownStyle = false; // text style set to the drawing's current one
};

inline std::vector<Item> readBlock(AcDbObjectId id)
{
    std::vector<Item> items;
    zentatest::forEachEntity(id, [&](AcDbEntity* entity) {
        Item item;
        item.kind = utf8(entity->isA()->name());
        item.layer = utf8(entity->layer());
        item.visible = entity->visibility() == AcDb::kVisible;
        if (auto* line = AcDbLine::cast(entity)) {
            item.kind = "LINE";
            item.start = line->startPoint();
            item.end = line->endPoint();
        } else if (auto* def = AcDbAttributeDefinition::cast(entity)) {
            item.kind = "ATTDEF";
            item.tag = utf8(def->tagConst());
            item.text = utf8(def->textStringConst());
            item.mode = def->horizontalMode();
            item.anchor = item.mode == AcDb::kTextLeft ? def->position() : def->alignmentPoint();
            item.height = def->height();
            item.constant = def->isConstant();
            item.verifiable = def->isVerifiable();
            item.locked = def->lockPositionInBlock();
            item.ownStyle = def->textStyle() == entity->database()->textstyle();
        }
        items.push_back(item);
    });
    return items;
}

inline bool hasLayer(AcDbDatabase* db, const std::string& name)
{
    for (const std::string& layer : layerNames(db))
        if (layer == name)
            return true;
    return false;
}

// Counts stubs (lines) of a block per layer.
inline std::map<std::string, int> linesPerLayer(const std::vector<Item>& items)
{
    std::map<std::string, int> count;
    for (const Item& item : items)
        if (item.kind == "LINE")
            ++count[item.layer];
    return count;
}

// ---- Dialog answers ----------------------------------------------------------------------

// Selects each name in the option chooser's possible list, adds it, and presses Ok.
inline void chooseOptions(QWidget* dialog, const QStringList& names)
{
    auto* view = dialog->findChild<QListView*>("PossibleOptionsListView");
    auto* add = dialog->findChild<QPushButton*>("AddBtn");
    for (const QString& name : names) {
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (model->data(index).toString() == name) {
                view->setCurrentIndex(index);
                break;
            }
        }
        add->click();
    }
    dialog->findChild<QPushButton*>("SubmitBtn")->click();
}

inline std::shared_ptr<const zentatest::ModalAnswerState> answerOptions(const QStringList& names)
{
    return zentatest::answerNextModal([=](QWidget* dialog) { chooseOptions(dialog, names); });
}

} // namespace placement
