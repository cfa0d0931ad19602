// The value tables of the "Parameters" and "Project Attributes" tabs, driven through a device
// list as the schemes manager shows it.
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include "GUI/DeviceValueTables.h"
#include "GUI/ProjectDatabase.h"
#include "export_support.h"
#include "zentatest.h"

namespace {

// Every test gets three device rows: two CAM1 rows that differ only by model, and MON1, whose
// manufacturer and model hold apostrophes. The project database path points into the test's own
// temporary folder and stays absent until a test calls CreateTables.
class ValueTables : public ZentaTest
{
protected:
    void SetUp() override
    {
        ZentaTest::SetUp();
        m_path = tempDir() + "/ZentaParameters.sqlite3";
        // The column order matters to the helpers below: clickProject hands over the Manufacturer
        // cell and clickParameters hands over the Model cell, both from the same row.
        m_devices.setHorizontalHeaderLabels({"Sysname", "Manufacturer", "Model"});
        for (const auto& row :
             {QStringList{"CAM1", "Orbilon", "A"}, QStringList{"CAM1", "Orbilon", "B"},
              QStringList{"MON1", "O'Brien", "19' Screen"}}) {
            QList<QStandardItem*> items;
            for (const QString& text : row)
                items << new QStandardItem(text);
            m_devices.appendRow(items);
        }
        m_deviceView.setModel(&m_devices);
    }
    void TearDown() override
    {
        m_deviceView.setModel(nullptr);
        ZentaTest::TearDown();
    }

    QModelIndex deviceCell(int row, int column = 0) const { return m_devices.index(row, column); }

    bool clickProject(int row)
    {
        // The current row is set first, as a mouse click would set it. The save test later moves
        // it without a click to show that the save does not follow the current row.
        m_deviceView.setCurrentIndex(deviceCell(row));
        return DeviceValueTables::ShowProjectAttributes(deviceCell(row, 1), m_path, &m_sysname,
                                                        &m_fullModel, &m_table);
    }
    bool clickParameters(int row)
    {
        return DeviceValueTables::ShowParameters(deviceCell(row, 2), &m_sysname, &m_fullModel,
                                                 &m_table);
    }
    void setValue(int row, const QString& value)
    {
        // Column 1 is the value column, and rows follow the order in which the names were added.
        m_table.model()->setData(m_table.model()->index(row, 1), value);
    }
    // Reads whatever model the table holds at that moment, so it must only be called after a click
    // that set one.
    QStringList column(int c) const
    {
        QStringList texts;
        for (int row = 0; row < m_table.model()->rowCount(); ++row)
            texts << m_table.model()->index(row, c).data().toString();
        return texts;
    }
    // The look-up uses the whole key, so two devices sharing a system name are told apart. In
    // these tests, a name with no stored value reads back as empty.
    QString stored(const ProjectDatabase::DeviceKey& device, const QString& name) const
    {
        const AllParametersResult r = SqliteMethods::GetAllProjectAttributes(
            m_path, device.manufacturer, device.model, device.sysname);
        return FindValueForParameter(r.values, name, r.ids);
    }

    QString m_path;
    QStandardItemModel m_devices;
    QTableView m_deviceView;
    QLabel m_sysname;
    QLabel m_fullModel;
    QTableView m_table;
};

} // namespace

TEST_F(ValueTables, WithoutTheLibraryOnlyTheLabelsChange)
{
    // Row 2 is MON1. The labels still show the system name, and the manufacturer joined to the
    // model by a space, while the table gets no model.
    EXPECT_FALSE(clickParameters(2));
    EXPECT_EQ(m_sysname.text(), "MON1");
    EXPECT_EQ(m_fullModel.text(), "O'Brien 19' Screen");
    EXPECT_EQ(m_table.model(), nullptr);
}

TEST_F(ValueTables, ParametersShowTheLibraryValuesReadOnly)
{
    const std::string library = exporttest::makeLibrary();
    const std::string weight = exporttest::addName(library, "Weight");
    exporttest::addName(library, "Colour");
    // Only Weight gets a value, so Colour is expected as an empty cell.
    exporttest::addValue(library, "", "O'Brien", "19' Screen", weight, "12 kg");

    ASSERT_TRUE(clickParameters(2));
    EXPECT_EQ(column(0), (QStringList{"Weight", "Colour"}));
    EXPECT_EQ(column(1), (QStringList{"12 kg", ""}));
    // Library values can be seen here but not edited, unlike project attributes (see the save
    // test).
    EXPECT_FALSE(m_table.model()->flags(m_table.model()->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(m_table.horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
    EXPECT_EQ(m_table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    EXPECT_EQ(m_table.horizontalHeader()->sectionResizeMode(2), QHeaderView::ResizeToContents);

    // Another click replaces the table's model; the old one goes.
    QPointer<QAbstractItemModel> first = m_table.model();
    // Row 0 has no library value. The guarded pointer turns null once the replaced model is
    // deleted.
    ASSERT_TRUE(clickParameters(0));
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(column(1), (QStringList{"", ""}));
}

TEST_F(ValueTables, WithoutTheProjectDatabaseOnlyTheLabelsChange)
{
    // CreateTables was never called, so the click fails. The later save then has no model to write
    // and must not create the database file.
    EXPECT_FALSE(clickProject(0));
    EXPECT_EQ(m_sysname.text(), "CAM1");
    EXPECT_EQ(m_fullModel.text(), "Orbilon A");
    EXPECT_EQ(m_table.model(), nullptr);
    DeviceValueTables::SaveProjectAttributes(m_path, &m_table); // nothing to save
    EXPECT_FALSE(QFileInfo::exists(m_path));
}

TEST_F(ValueTables, SaveStoresUnderTheShownDeviceAfterTheCurrentRowMoved)
{
    ProjectDatabase::CreateTables(m_path);
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, "Owner");

    ASSERT_TRUE(clickProject(0));
    EXPECT_TRUE(m_table.model()->flags(m_table.model()->index(0, 1)) & Qt::ItemIsEditable);
    setValue(0, "North");
    // Quotes and a statement separator must come back verbatim and leave the Devices rows in
    // place.
    setValue(1, "x'); DELETE FROM Devices; --");
    m_deviceView.setCurrentIndex(deviceCell(1)); // a keyboard move, no click
    // The save goes to the device of the last clickProject (row 0, model A), not to the current
    // row 1. So A holds both values and B holds none.
    DeviceValueTables::SaveProjectAttributes(m_path, &m_table);

    const ProjectDatabase::DeviceKey a{"CAM1", "Orbilon", "A"};
    const ProjectDatabase::DeviceKey b{"CAM1", "Orbilon", "B"};
    EXPECT_EQ(stored(a, "Room"), "North");
    EXPECT_EQ(stored(a, "Owner"), "x'); DELETE FROM Devices; --");
    EXPECT_EQ(stored(b, "Room"), "");

    // The second device of the same system name keeps its own values.
    ASSERT_TRUE(clickProject(1));
    EXPECT_EQ(column(1), (QStringList{"", ""}));
    setValue(0, "South");
    DeviceValueTables::SaveProjectAttributes(m_path, &m_table);
    EXPECT_EQ(stored(a, "Room"), "North");
    EXPECT_EQ(stored(b, "Room"), "South");

    // Clicking row 0 again reloads A's values from the file after B's save.
    ASSERT_TRUE(clickProject(0));
    EXPECT_EQ(column(1), (QStringList{"North", "x'); DELETE FROM Devices; --"}));
}

TEST_F(ValueTables, ANameDeletedAfterTheClickIsNotSaved)
{
    ProjectDatabase::CreateTables(m_path);
    ProjectDatabase::AddName(m_path, "Room");
    ProjectDatabase::AddName(m_path, "Owner");
    ASSERT_TRUE(clickProject(2));
    setValue(0, "Hall");
    setValue(1, "AV");
    // Room goes away between the click and the save, so its edited value "Hall" has nowhere to go,
    // while Owner is still stored.
    ProjectDatabase::DeleteName(m_path, "Room");
    DeviceValueTables::SaveProjectAttributes(m_path, &m_table);
    // The save leaves exactly one device row, which is MON1's.
    EXPECT_EQ(SqliteMethods::ReturnValue(m_path.toStdString(), "SELECT count(*) FROM Devices"),
              "1");
    EXPECT_EQ(stored({"MON1", "O'Brien", "19' Screen"}, "Owner"), "AV");
}
