// The search over all catalogues answered from the models kept in memory gives the same hits, in
// the same order and with the same catalogue record, as the statement run on every file; a
// catalogue file that changes is read again.
#include <QComboBox>
#include <QListView>

#include "GUI/ModelSearchIndex.h"
#include "db_support.h"

namespace {

using dbtest::capture;

struct Hits
{
    QStringList models;
    QStringList catalogues;
    std::map<std::string, std::string> record;
};

Hits search(const std::string& text, QComboBox& box, ModelSearchIndex* index)
{
    QListView view;
    capture([&] { SqliteMethods::GetModelsFromAllDatabases(text, &box, &view, index); });
    Hits hits;
    QAbstractItemModel* model = view.model();
    for (int row = 0; model && row < model->rowCount(); ++row) {
        hits.models.append(model->index(row, 0).data().toString());
        hits.catalogues.append(model->index(row, 0).data(SqliteMethods::CatalogueRole).toString());
    }
    hits.record = SqliteMethods::_searchEverywhere;
    return hits;
}

class ModelSearch : public dbtest::SqliteMethodsTest
{
protected:
    // Both ways, compared; the hits the statement gives.
    QStringList expectSame(const std::string& text)
    {
        const Hits plain = search(text, m_box, nullptr);
        const Hits kept = search(text, m_box, &m_index);
        EXPECT_EQ(kept.models, plain.models) << text;
        EXPECT_EQ(kept.catalogues, plain.catalogues) << text;
        EXPECT_EQ(kept.record, plain.record) << text;
        return plain.models;
    }

    void boxOf(const QStringList& names) { m_box.addItems(names); }

    QComboBox m_box;
    ModelSearchIndex m_index;
};

TEST_F(ModelSearch, SameHitsAsTheStatementOnEveryFile)
{
    buildSample();
    // Mixed case, LIKE's wild characters, a quote, non-ASCII letters, numbers, NULL, an empty
    // model and one model in two catalogues.
    makeCatalogue("Mixed",
                  "INSERT INTO Full_Table (Manufacturer, Model) VALUES "
                  "('M','cam-10'),('M','CAM_20'),('M','Cam%30'),('M','x''y'),('M','Øre-CAM'),"
                  "('M','øre-cam'),('M',NULL),('M',''),('M',1234),('M',12.5),('M','AX-D55'),"
                  "('M','a_b'),('M','aXb'),('M','ÉCRAN'),('M','écran'),('M','zz'),('M','Z z');");
    boxOf({"Altrivox", "Orbilon", "Mixed", "Parameters", "Søndervik", "Ghost", "../x", ""});

    for (const char* text :
         {"cam", "CAM",    "Cam",    "-",   "a", "zz",  "z z", "nothing", "%",    "_",
          "a_b", "cam_",   "%30",    "_2",  "ø", "Ø",   "É",   "é",       "'",    "12",
          "2.5", "ax-d55", "AX-D55", "x'y", " ", "c%m", "%%",  "__",      "re-c", "€"})
        expectSame(text);

    // What the statement gives, for the record.
    EXPECT_EQ(expectSame("cam_"), (QStringList{"AX-CAM20", "CAM_20", "Cam%30", "cam-10"}));
    EXPECT_EQ(expectSame("ax-d55"), (QStringList{"AX-D55", "AX-D55"}));
    EXPECT_EQ(expectSame("ø"), (QStringList{"øre-cam"}));
}

TEST_F(ModelSearch, ChangedCatalogueIsReadAgain)
{
    makeCatalogue("Acme", "INSERT INTO Full_Table (Manufacturer, Model) VALUES ('A','CAM-1');");
    boxOf({"Acme", "Later"});
    EXPECT_EQ(expectSame("cam"), (QStringList{"CAM-1"}));

    ASSERT_TRUE(SqliteMethods::RunQuery(catalogue("Acme"),
                                        "INSERT INTO Full_Table (Manufacturer, Model) VALUES "
                                        "('A', ?1)",
                                        {"CAM-2"}));
    EXPECT_EQ(expectSame("cam"), (QStringList{"CAM-1", "CAM-2"}));

    // A catalogue that appears after the first search.
    makeCatalogue("Later", "INSERT INTO Full_Table (Manufacturer, Model) VALUES ('L','cam-9');");
    EXPECT_EQ(expectSame("cam"), (QStringList{"CAM-1", "CAM-2", "cam-9"}));

    // And one that goes.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(catalogue("Acme"))));
    EXPECT_EQ(expectSame("cam"), (QStringList{"cam-9"}));
}

TEST_F(ModelSearch, LongPatternFindsNothing)
{
    makeCatalogue("Acme", "INSERT INTO Full_Table (Manufacturer, Model) VALUES ('A','CAM-1');");
    boxOf({"Acme"});
    EXPECT_TRUE(expectSame(std::string(60000, 'a')).isEmpty());
}

} // namespace
