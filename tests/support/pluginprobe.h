// What several plug-in test folders need of the plug-in's own world: the sample catalogue and
// catalogue files of a test's own under the test's home, the user's layer list, and the answer
// to the system-name dialog. Header only: the support library does not link the sample or the
// plug-in, the test executables do.
#pragma once

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "SampleCatalogue.h"
#include "modalanswer.h"

namespace zentatest {

// <home>/Library/Application Support/ZENTA of the test's home.
inline QString zentaFolder()
{
    return zenta::sample::zentaFolder(QDir::homePath());
}

// The catalogue folder under the test's home.
inline QString databasesFolder()
{
    return zenta::sample::databasesFolder(QDir::homePath());
}

// Builds the sample catalogue under the test's own home folder.
inline void buildSampleCatalogue()
{
    QString error;
    ASSERT_TRUE(zenta::sample::buildCatalogue(QDir::homePath(), &error)) << error.toStdString();
}

// A catalogue file of the test's own in the catalogue folder, from SQL text.
inline void buildCatalogueFile(const QString& fileName, const QString& sql)
{
    QDir().mkpath(databasesFolder());
    QString error;
    ASSERT_TRUE(zenta::sample::buildDatabase(databasesFolder() + "/" + fileName, sql, &error))
        << error.toStdString();
}

// Writes the user's layer list file.
inline void writeLayerList(const QString& text)
{
    QDir().mkpath(zentaFolder());
    QFile file(zentaFolder() + "/Layers.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Fills the system-name dialog and presses Ok; `during` runs first, inside the dialog's loop.
inline std::shared_ptr<const ModalAnswerState>
answerSysname(const QString& sysname, const QString& number, const QString& quantity,
              const QString& location, std::function<void()> during = {})
{
    return answerNextModal([=](QWidget* dialog) {
        if (during)
            during();
        dialog->findChild<QLineEdit*>("SysnameTextBox")->setText(sysname);
        dialog->findChild<QLineEdit*>("NumberTextBox")->setText(number);
        dialog->findChild<QLineEdit*>("QuantityTextBox")->setText(quantity);
        dialog->findChild<QLineEdit*>("LocationTextBox")->setText(location);
        dialog->findChild<QPushButton*>("pushButton_2")->click();
    });
}

} // namespace zentatest
