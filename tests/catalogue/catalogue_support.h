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

#include "SampleCatalogue.h"
#include "arxhost.h"
#include "modalanswer.h"
#include "zentatest.h"
#include "zhost.h"

namespace catalogue {

inline QString zentaFolder()
{
    return zenta::sample::zentaFolder(QDir::homePath());
}

inline QString databasesFolder()
{
    return zenta::sample::databasesFolder(QDir::homePath());
}

inline void buildSampleCatalogue()
{
    QString error;
    ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
}

// A catalogue file of the test's own, from SQL text.
inline void buildCatalogueFile(const QString& fileName, const QString& sql)
{
    QDir().mkpath(databasesFolder());
    QString error;
    ASSERT_TRUE(zenta::sample::buildDatabase(databasesFolder() + "/" + fileName, sql, &error))
        << error.toStdString();
}

inline void writeLayerList(const QString& text)
{
    QDir().mkpath(zentaFolder());
    QFile file(zentaFolder() + "/Layers.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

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

// Fills the system-name dialog and presses Ok; `during` runs first, inside the dialog's loop.
inline std::shared_ptr<const zentatest::ModalAnswerState>
answerSysname(const QString& sysname, const QString& number, const QString& quantity,
              const QString& location, std::function<void()> during = {})
{
    return zentatest::answerNextModal([=](QWidget* dialog) {
        if (during)
            during();
        dialog->findChild<QLineEdit*>("SysnameTextBox")->setText(sysname);
        dialog->findChild<QLineEdit*>("NumberTextBox")->setText(number);
        dialog->findChild<QLineEdit*>("QuantityTextBox")->setText(quantity);
        dialog->findChild<QLineEdit*>("LocationTextBox")->setText(location);
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
}

inline std::string utf8(const ACHAR* text)
{
    return text ? QString::fromWCharArray(text).toStdString() : std::string();
}

// A block reference of model space with its attributes and the stubs of its definition.
struct Reference {
    std::string block;
    AcGePoint3d position;
    std::map<std::string, std::string> attributes;
    std::map<std::string, int> linesPerLayer; // lines of the block definition

    std::string attribute(const std::string& tag) const
    {
        const auto found = attributes.find(tag);
        return found == attributes.end() ? "not_found" : found->second;
    }
    int lines(const std::string& layer) const
    {
        const auto found = linesPerLayer.find(layer);
        return found == linesPerLayer.end() ? 0 : found->second;
    }
};

inline std::map<std::string, int> linesOfBlock(AcDbObjectId id)
{
    std::map<std::string, int> count;
    AcDbBlockTableRecord* record = nullptr;
    if (acdbOpenObject(record, id, AcDb::kForRead) != Acad::eOk)
        return count;
    AcDbBlockTableRecordIterator* it = nullptr;
    record->newIterator(it);
    for (it->start(); !it->done(); it->step()) {
        AcDbEntity* entity = nullptr;
        if (it->getEntity(entity, AcDb::kForRead) != Acad::eOk)
            continue;
        if (AcDbLine::cast(entity) != nullptr)
            ++count[utf8(entity->layer())];
        entity->close();
    }
    delete it;
    record->close();
    return count;
}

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
            r.position = ref->position();
            AcDbBlockTableRecord* definition = nullptr;
            if (acdbOpenObject(definition, ref->blockTableRecord(), AcDb::kForRead)
                == Acad::eOk) {
                AcString name;
                definition->getName(name);
                r.block = utf8(name.kwszPtr());
                definition->close();
            }
            r.linesPerLayer = linesOfBlock(ref->blockTableRecord());
            AcDbObjectIterator* atts = ref->attributeIterator();
            for (atts->start(); !atts->done(); atts->step()) {
                AcDbAttribute* att = nullptr;
                if (acdbOpenObject(att, atts->objectId(), AcDb::kForRead) != Acad::eOk)
                    continue;
                r.attributes[utf8(att->tagConst())] = utf8(att->textStringConst());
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

} // namespace catalogue
