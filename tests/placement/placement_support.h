// Helpers of the placement tests: the sample catalogue, a document lock for direct builder
// calls, the drawing read back as plain values, and answers for the placement dialogs.
#pragma once

#include <QDir>
#include <gtest/gtest.h>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SampleCatalogue.h"
#include "arxhost.h"
#include "modalanswer.h"
#include "zentatest.h"
#include "zhost.h"

namespace placement {

inline std::string utf8(const std::wstring& text)
{
    return QString::fromStdWString(text).toStdString();
}

inline std::string utf8(const ACHAR* text)
{
    return text ? utf8(std::wstring(text)) : std::string();
}

inline std::string utf8(const AcString& text)
{
    return utf8(text.kwszPtr());
}

inline std::wstring wide(const std::string& text)
{
    return QString::fromStdString(text).toStdWString();
}

// Builds the sample catalogue under the test's own home folder.
inline void buildSampleCatalogue()
{
    QString error;
    ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
}

// Writes the user's layer list file.
inline void writeLayerList(const QString& text)
{
    const QString folder = QDir::homePath() + "/Library/Application Support/ZENTA";
    QDir().mkpath(folder);
    QFile file(folder + "/Layers.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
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
struct Item {
    std::string kind; // "LINE", "ATTDEF" or the class name
    std::string layer;
    AcGePoint3d start, end;  // lines
    std::string tag, text;   // attribute definitions
    AcGePoint3d anchor;      // position (left) or alignment point (centred, right)
    AcDb::TextHorzMode mode = AcDb::kTextLeft;
    double height = 0;
    bool constant = false;
    bool verifiable = false;
    bool locked = false;
    bool visible = true;
    bool ownStyle = false;   // text style set to the drawing's current one
};

inline std::string blockName(AcDbObjectId id)
{
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk)
        return std::string();
    AcString name;
    record->getName(name);
    record->close();
    return utf8(name);
}

inline std::vector<Item> readBlock(AcDbObjectId id)
{
    std::vector<Item> items;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk)
        return items;
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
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
            item.ownStyle = def->textStyle() == record->database()->textstyle();
        }
        items.push_back(item);
        entity->close();
    }
    delete it;
    record->close();
    return items;
}

// Names of the block definitions (model and paper space left out), in table order.
inline std::vector<std::string> blockDefinitions(AcDbDatabase* db)
{
    std::vector<std::string> names;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return names;
    AcDbBlockTableIterator* it = nullptr;
    table->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbObjectId id;
        it->getRecordId(id);
        const std::string name = blockName(id);
        if (name != "*Model_Space" && name != "*Paper_Space")
            names.push_back(name);
    }
    delete it;
    table->close();
    return names;
}

inline AcDbObjectId blockId(AcDbDatabase* db, const std::string& name)
{
    AcDbObjectId id;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return id;
    table->getAt(wide(name).c_str(), id);
    table->close();
    return id;
}

inline std::vector<std::string> layerNames(AcDbDatabase* db)
{
    std::vector<std::string> names;
    AcDbLayerTable* table = nullptr;
    if (db->getLayerTable(table, AcDb::kForRead) != Acad::eOk)
        return names;
    AcDbLayerTableIterator* it = nullptr;
    table->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbLayerTableRecord* record = nullptr;
        if (it->getRecord(record, AcDb::kForRead) != Acad::eOk)
            continue;
        AcString name;
        record->getName(name);
        names.push_back(utf8(name));
        record->close();
    }
    delete it;
    table->close();
    return names;
}

inline bool hasLayer(AcDbDatabase* db, const std::string& name)
{
    for (const std::string& layer : layerNames(db))
        if (layer == name)
            return true;
    return false;
}

// A block reference of model space with its attributes in their order.
struct Reference {
    std::string block;
    AcDbObjectId blockId;
    AcGePoint3d position;
    std::vector<std::pair<std::string, std::string>> attributes;

    std::string attribute(const std::string& tag) const
    {
        for (const auto& a : attributes)
            if (a.first == tag)
                return a.second;
        return "not_found";
    }
    std::vector<std::string> tags() const
    {
        std::vector<std::string> result;
        for (const auto& a : attributes)
            result.push_back(a.first);
        return result;
    }
};

inline std::vector<Reference> references(AcDbDatabase* db)
{
    std::vector<Reference> refs;
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk)
        return refs;
    AcDbBlockTableRecord* space = nullptr;
    table->getAt(ACDB_MODEL_SPACE, space, AcDb::kForRead);
    table->close();
    if (space == nullptr)
        return refs;
    AcDbBlockTableRecordIterator* it = nullptr;
    space->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (auto* ref = AcDbBlockReference::cast(entity)) {
            Reference r;
            r.blockId = ref->blockTableRecord();
            r.block = blockName(r.blockId);
            r.position = ref->position();
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                r.attributes.emplace_back(utf8(att->tagConst()), utf8(att->textStringConst()));
                att->close();
            }
            delete atts;
            refs.push_back(r);
        }
        entity->close();
    }
    delete it;
    space->close();
    return refs;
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

// Fills the system-name dialog and presses Ok.
inline std::shared_ptr<const zentatest::ModalAnswerState>
answerSysname(const QString& sysname, const QString& number, const QString& quantity,
              const QString& location)
{
    return zentatest::answerNextModal([=](QWidget* dialog) {
        dialog->findChild<QLineEdit*>("SysnameTextBox")->setText(sysname);
        dialog->findChild<QLineEdit*>("NumberTextBox")->setText(number);
        dialog->findChild<QLineEdit*>("QuantityTextBox")->setText(quantity);
        dialog->findChild<QLineEdit*>("LocationTextBox")->setText(location);
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
}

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
