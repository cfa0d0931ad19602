// The connector catalogue of the Panels window: search, choosing, custom names, the selected
// list, and import and export of catalogue files.
#include "window_support.h"

#include "GUI/AppSettings.h"
#include "GUI/ConnectorCatalogueFile.h"
#include "filesizelimit.h"
#include "sealedpath.h"
#include "workingfolder.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <functional>
#include <optional>
#include <ostream>

using namespace panels;

namespace {

// The catalogue a fresh window shows when the settings hold no other list, in the order the tests
// compare against.
const QStringList kDefaults{"HDMI", "DVI", "BNC", "X3M", "X3F", "RJ45", "USB-A", "USB-B", "USB-C"};

// Helpers that drive the Panels window through its widgets' object names, plus file helpers
// working in the home folder.
class ConnectorCatalogue : public PanelsWindowTest
{
protected:
    void click(const char* name) { child<QPushButton>(name)->click(); }
    void search(const QString& text)
    {
        // Setting the text is enough to filter; the tests expect the list to update with no
        // further step.
        child<QTextEdit>("TermCustomConnectorSearch")->setPlainText(text);
    }
    void addCustom(const QString& text)
    {
        child<QLineEdit>("TermCustomConnectorsTextBox")->setText(text);
        click("TermAddCustomBtn");
    }
    // occurrence picks among rows of equal text. ASSERT inside this void helper ends only the
    // helper, so the caller goes on and fails on its own checks.
    void choose(const QString& name, int occurrence = 0)
    {
        ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", name, occurrence))
            << name.toStdString();
        click("TermAddConnectorToSelectedBtn");
    }
    // The persisted list, compared with the shown one to prove each change is written through to
    // the settings.
    QStringList stored() const { return AppSettings().Connectors(); }

    // The write result is not checked; a short write would surface later as a content mismatch.
    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = QDir::homePath() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QByteArray readFile(const QString& path) const
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }
    // `box` is the text of the warning box expected after the dialog ("" for none).
    void importFile(const QString& path, bool force = false, const QString& box = QString())
    {
        answerFileDialog("Import connectors", path, force);
        expectBox(box);
        click("ImportTxtBTN");
    }
    void exportFile(const QString& path, const QString& box = QString(), bool replace = false)
    {
        answerFileDialog("Export connectors", path);
        // The file dialog itself asks before it replaces a file.
        if (replace)
            zentatest::clickInNextModal("Yes");
        expectBox(box);
        click("ExportTxtBTN");
    }
    // m_box is only replaced when a box is expected, so it stays null in a test that never expects
    // one, which the sealed-folder test relies on.
    void expectBox(const QString& text)
    {
        if (!text.isEmpty())
            m_box = zentatest::clickInNextModal("OK", "Error", text);
    }
    std::shared_ptr<const zentatest::ModalAnswerState> m_box;
};

} // namespace

TEST_F(ConnectorCatalogue, SearchMatchesAnywhereIgnoringCase)
{
    open();
    struct Case
    {
        const char* text;
        QStringList shown;
    };
    // Matching is case-insensitive and by substring anywhere: "b-c" matches only USB-C, and the
    // empty text shows all nine names.
    const Case cases[] = {
        {"usb", {"USB-A", "USB-B", "USB-C"}},
        {"-", {"USB-A", "USB-B", "USB-C"}},
        {"x3", {"X3M", "X3F"}},
        {"b-c", {"USB-C"}},
        {"zz", {}},
        {"", kDefaults},
    };
    for (const Case& c : cases) {
        search(c.text);
        EXPECT_EQ(catalogue(), c.shown) << c.text;
    }
    // The filter stays through a change of the catalogue.
    search("usb");
    addCustom("usb-mini");
    // usb-mini is added while the filter is on and appears at once because it matches.
    EXPECT_EQ(catalogue(), (QStringList{"USB-A", "USB-B", "USB-C", "usb-mini"}));
}

TEST_F(ConnectorCatalogue, ChosenNamesAreAppendedInOrderWithRepeats)
{
    open();
    choose("BNC");
    choose("BNC");
    search("usb");
    choose("USB-B");
    // A double-click chooses the row it hits.
    auto* view = child<QListView>("TermAvailableConnectorsListBox");
    // Row 2 of the filtered view (USB-A, USB-B, USB-C) is USB-C, not row 2 of the full catalogue.
    emit view->doubleClicked(view->model()->index(2, 0));
    EXPECT_EQ(selected(), (QStringList{"BNC", "BNC", "USB-B", "USB-C"}));
    // Without a current row "> Add >" does nothing.
    view->setCurrentIndex(QModelIndex());
    click("TermAddConnectorToSelectedBtn");
    EXPECT_EQ(selected().size(), 4);
}

TEST_F(ConnectorCatalogue, CustomNamesAreStoredUnlessPresentIgnoringCase)
{
    open();
    // Refused because HDMI is present when case is ignored; the empty text is refused too.
    addCustom("hdmi");
    EXPECT_EQ(catalogue(), kDefaults);
    addCustom("");
    EXPECT_EQ(catalogue(), kDefaults);
    addCustom("XLR");
    // A single space is accepted as a name, since the added text is not trimmed.
    addCustom(" ");
    EXPECT_EQ(catalogue(), (kDefaults + QStringList{"XLR", " "}));
    EXPECT_EQ(stored(), (kDefaults + QStringList{"XLR", " "}));
    // The box keeps the last text after adding.
    EXPECT_EQ(child<QLineEdit>("TermCustomConnectorsTextBox")->text(), " ");
}

TEST_F(ConnectorCatalogue, RemovedNameStaysGone)
{
    open();
    choose("HDMI");
    ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", "HDMI"));
    click("TermRemoveCustomBtn");
    // HDMI goes from both the shown and the persisted list, while the selected list keeps it.
    EXPECT_EQ(catalogue(), kDefaults.mid(1));
    EXPECT_EQ(stored(), kDefaults.mid(1));
    // Names already chosen stay chosen.
    EXPECT_EQ(selected(), QStringList{"HDMI"});
    open();
    EXPECT_EQ(catalogue(), kDefaults.mid(1));

    // Through the search filter the chosen row itself goes.
    search("usb");
    ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", "USB-B"));
    click("TermRemoveCustomBtn");
    // Row 1 of the filtered view is USB-B; row 1 of the full list would have been BNC, which
    // stays.
    EXPECT_EQ(catalogue(), (QStringList{"USB-A", "USB-C"}));
    EXPECT_EQ(stored(), (QStringList{"DVI", "BNC", "X3M", "X3F", "RJ45", "USB-A", "USB-C"}));

    // Without a current row nothing goes.
    child<QListView>("TermAvailableConnectorsListBox")->setCurrentIndex(QModelIndex());
    click("TermRemoveCustomBtn");
    EXPECT_EQ(stored().size(), 7);
}

TEST_F(ConnectorCatalogue, RemovingALowerCaseTwinRemovesThatRow)
{
    AppSettings().setConnectors({"RJ45", "BNC", "rj45"});
    open();
    ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", "rj45"));
    // The current row decides what goes: the lower-case twin, not the first case-insensitive
    // match.
    click("TermRemoveCustomBtn");
    EXPECT_EQ(catalogue(), (QStringList{"RJ45", "BNC"}));
    EXPECT_EQ(stored(), (QStringList{"RJ45", "BNC"}));
}

TEST_F(ConnectorCatalogue, SelectedListMovesDeletesAndClears)
{
    open();
    for (const char* name : {"HDMI", "DVI", "BNC", "RJ45"})
        choose(name);
    auto* list = child<QListView>("TermSelectedConnectorsListBox");
    auto current = [&]() { return list->currentIndex().row(); };

    ASSERT_TRUE(makeCurrent("TermSelectedConnectorsListBox", "HDMI"));
    click("TermSelectedConnectorUpBtn");
    // Up on the first row is a no-op, as is down on the last row just below.
    EXPECT_EQ(selected(), (QStringList{"HDMI", "DVI", "BNC", "RJ45"}));
    ASSERT_TRUE(makeCurrent("TermSelectedConnectorsListBox", "RJ45"));
    click("TermSelectedConnectorDownBtn");
    EXPECT_EQ(selected(), (QStringList{"HDMI", "DVI", "BNC", "RJ45"}));

    ASSERT_TRUE(makeCurrent("TermSelectedConnectorsListBox", "BNC"));
    click("TermSelectedConnectorUpBtn");
    EXPECT_EQ(selected(), (QStringList{"HDMI", "BNC", "DVI", "RJ45"}));
    // The current row follows the moved name, so repeated clicks keep moving the same entry.
    EXPECT_EQ(current(), 1);
    click("TermSelectedConnectorUpBtn");
    EXPECT_EQ(selected(), (QStringList{"BNC", "HDMI", "DVI", "RJ45"}));
    EXPECT_EQ(current(), 0);
    click("TermSelectedConnectorDownBtn");
    click("TermSelectedConnectorDownBtn");
    EXPECT_EQ(selected(), (QStringList{"HDMI", "DVI", "BNC", "RJ45"}));
    // After two downs from row 0, BNC is back at row 2, so the delete below removes BNC.
    EXPECT_EQ(current(), 2);

    click("TermSelectedConnectorDeleteBtn");
    EXPECT_EQ(selected(), (QStringList{"HDMI", "DVI", "RJ45"}));
    list->setCurrentIndex(QModelIndex());
    // With no current row, delete, up and down all leave the list unchanged.
    click("TermSelectedConnectorDeleteBtn");
    click("TermSelectedConnectorUpBtn");
    click("TermSelectedConnectorDownBtn");
    EXPECT_EQ(selected(), (QStringList{"HDMI", "DVI", "RJ45"}));
    click("TermSelectedConnectorsClearBtn");
    EXPECT_TRUE(selected().isEmpty());
    // The catalogue is not touched by any of it.
    EXPECT_EQ(catalogue(), kDefaults);
}

TEST_F(ConnectorCatalogue, ImportTrimsLinesAndDropsEmptyOnes)
{
    const QByteArray longName(100000, 'L');
    // Surrounding spaces, tabs and the CR of a CRLF end are trimmed, and whitespace-only lines are
    // dropped. Case twins and a 100000-character line are kept, as is a last line without a line
    // end.
    const QString path =
        writeFile("connectors.txt", "  XLR  \n"
                                    "\n"
                                    "   \t \n"
                                    "BNC\r\n"
                                    "bnc\n"
                                        + longName
                                        + "\n"
                                          "K\xe4"
                                          "bel Stecker\n"
                                          "\xd0\x90\xd1\x83\xd0\xb4\xd0\xb8\xd0\xbe\n"
                                          "last without line end");
    open();
    choose("HDMI");
    importFile(path);
    const QStringList expected{"XLR",
                               "BNC",
                               "bnc",
                               QString::fromLatin1(longName),
                               QString::fromUtf8("K\xc3\xa4"
                                                 "bel Stecker"),
                               QString::fromUtf8("\xd0\x90\xd1\x83\xd0\xb4\xd0\xb8\xd0\xbe"),
                               "last without line end"};
    // The import replaces the whole catalogue; none of the defaults remain.
    EXPECT_EQ(catalogue(), expected);
    EXPECT_EQ(stored(), expected);
    // The selected list is not touched by an import.
    EXPECT_EQ(selected(), QStringList{"HDMI"});
}

TEST_F(ConnectorCatalogue, ImportOfAnEmptyFileEmptiesTheCatalogue)
{
    const QString path = writeFile("empty.txt", "");
    open();
    // An empty file is a valid, empty catalogue, and it persists across reopening the window.
    importFile(path);
    EXPECT_TRUE(catalogue().isEmpty());
    open();
    EXPECT_TRUE(catalogue().isEmpty());
}

TEST_F(ConnectorCatalogue, CancelledDialogsChangeNothing)
{
    open();
    // An empty path answers the dialog as cancelled, so neither file operation runs.
    importFile("");
    exportFile("");
    EXPECT_EQ(catalogue(), kDefaults);
    EXPECT_EQ(QDir::home().entryList(QDir::Files), QStringList());
}

TEST_F(ConnectorCatalogue, UnreadableFileIsReportedAndChangesNothing)
{
    // A file that is gone by the time it is opened (a path under a regular file).
    const QString blocker = writeFile("plain.txt", "HDMI\n");
    open();
    // The box is queued as well as the dialog answer, and m_box records that it was answered with
    // this text.
    importFile(blocker + "/connectors.txt", true, "Cannot read file");
    ASSERT_TRUE(m_box);
    EXPECT_TRUE(m_box->answered);
    EXPECT_EQ(m_box->text, "Cannot read file");
    EXPECT_EQ(catalogue(), kDefaults);
    EXPECT_EQ(stored(), kDefaults);
}

// Names Qt takes for its resources are no files: one of the program's pictures is not read as a
// catalogue, and nothing is written into the working folder, where the system would put it.
TEST_F(ConnectorCatalogue, ResourceNamesAreNoFiles)
{
    // The working folder is moved to an empty folder, so anything written relative to it would
    // show up below.
    const QString work = tempDir() + "/work";
    const zentatest::WorkingFolder folder(work);
    open();
    importFile(":/pictures/pictures/1_1.png", true, "Cannot read file");
    ASSERT_TRUE(m_box);
    EXPECT_TRUE(m_box->answered);
    // A leading colon marks a Qt resource path, so the export is refused instead of creating a
    // file.
    exportFile(":Colon.txt", "Cannot write file");
    ASSERT_TRUE(m_box);
    EXPECT_TRUE(m_box->answered);
    EXPECT_EQ(catalogue(), kDefaults);
    EXPECT_EQ(stored(), kDefaults);
    EXPECT_TRUE(
        QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST_F(ConnectorCatalogue, ExportWritesTheWholeCatalogueWhateverTheFilter)
{
    open();
    // A custom name is added first, so the export must include names beyond the defaults.
    addCustom(QString::fromUtf8("\xd0\x90\xd1\x83\xd0\xb4\xd0\xb8\xd0\xbe"));
    // The filter hides all but three names, yet the file holds them all.
    search("usb");
    const QString path = QDir::homePath() + "/out.txt";
    exportFile(path);
    // One UTF-8 line per name in catalogue order, each ending in a newline, with no header.
    QByteArray expected;
    for (const QString& name : kDefaults)
        expected += name.toUtf8() + "\n";
    expected += "\xd0\x90\xd1\x83\xd0\xb4\xd0\xb8\xd0\xbe\n";
    EXPECT_EQ(readFile(path), expected);

    // Written again over the old contents.
    search("");
    ASSERT_TRUE(makeCurrent("TermAvailableConnectorsListBox", "HDMI"));
    click("TermRemoveCustomBtn");
    exportFile(path, QString(), true);
    // Drops the 5 bytes of "HDMI\n", the removed first line.
    expected.remove(0, 5);
    EXPECT_EQ(readFile(path), expected);
}

TEST_F(ConnectorCatalogue, ExportedFileImportsToTheSameCatalogue)
{
    // A 5000-character name, a non-ASCII name and case twins all survive the round trip, in order.
    const QStringList names{"XLR", QString(5000, 'x'),
                            QString::fromUtf8("K\xc3\xa4"
                                              "bel"),
                            "rj45", "RJ45"};
    AppSettings().setConnectors(names);
    open();
    const QString path = QDir::homePath() + "/round.txt";
    exportFile(path);
    AppSettings().setConnectors({"HDMI"});
    open();
    importFile(path);
    EXPECT_EQ(catalogue(), names);
    EXPECT_EQ(stored(), names);
}

TEST_F(ConnectorCatalogue, ExportOfAnEmptyCatalogueWritesAnEmptyFile)
{
    // An empty list is stored as such rather than falling back to the defaults.
    AppSettings().setConnectors({});
    open();
    const QString path = QDir::homePath() + "/none.txt";
    exportFile(path);
    // Even with no names the export creates the file.
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(readFile(path), QByteArray());
}

TEST_F(ConnectorCatalogue, UnwritablePathIsReportedAndNothingIsWritten)
{
    const QString blocker = writeFile("plain.txt", "HDMI\n");
    open();
    exportFile(blocker + "/out.txt", "Cannot write file");
    ASSERT_TRUE(m_box);
    EXPECT_TRUE(m_box->answered);
    EXPECT_EQ(m_box->text, "Cannot write file");
    // The regular file in the way keeps its contents.
    EXPECT_EQ(readFile(blocker), QByteArray("HDMI\n"));
    EXPECT_FALSE(QFileInfo::exists(blocker + "/out.txt"));
    EXPECT_EQ(catalogue(), kDefaults);
}

TEST_F(ConnectorCatalogue, ExportThatFailsPartWayKeepsTheOldFileWhole)
{
    QStringList names;
    QByteArray old;
    // 2000 names of 15 bytes each make about 30000 bytes, well past the 4096-byte limit. The old
    // file has 2000 lines of 9 bytes.
    for (int i = 0; i < 2000; ++i) {
        names.append(QString("Connector-%1").arg(i, 4, 10, QChar('0')));
        old += QString("Old-%1\n").arg(i, 4, 10, QChar('0')).toUtf8();
    }
    AppSettings().setConnectors(names);
    const QString path = writeFile("connectors.txt", old);
    open();
    {
        // The disk fills after 4 KB of the new file.
        zentatest::FileSizeLimit full(4096);
        ASSERT_TRUE(full.active());
        // Accepted as chosen: the dialog's own question before a replace is not the point.
        answerFileDialog("Export connectors", path, true);
        expectBox("Cannot write file");
        click("ExportTxtBTN");
    }
    ASSERT_TRUE(m_box);
    EXPECT_TRUE(m_box->answered);
    // The failed export left the old contents byte for byte.
    EXPECT_EQ(readFile(path), old);
    // Nothing is left beside it.
    EXPECT_EQ(QDir::home().entryList(QDir::Files | QDir::Hidden), QStringList{"connectors.txt"});
}

// A folder that takes no new file while the file in it stays writable: the export writes the
// file in place, as the workbook export does; a new file there cannot be made at all.
TEST_F(ConnectorCatalogue, AFolderTakingNoNewFileGetsTheFileWrittenInPlace)
{
    QDir().mkpath(QDir::homePath() + "/sealed");
    const QString path = writeFile("sealed/connectors.txt", "Old\n");
    open();
    {
        zentatest::SealedPath sealed(QDir::homePath() + "/sealed");
        // The test is skipped rather than failed when the folder cannot be sealed.
        if (!sealed.isSealed())
            GTEST_SKIP() << "this machine cannot make a folder refuse new files";
        exportFile(path, QString(), true);
        // Writing over the existing file succeeds, so no box was queued and m_box stays null.
        EXPECT_FALSE(m_box);
        exportFile(QDir::homePath() + "/sealed/new.txt", "Cannot write file");
        ASSERT_TRUE(m_box);
        EXPECT_TRUE(m_box->answered);
    }
    QByteArray expected;
    for (const QString& name : kDefaults)
        expected += name.toUtf8() + "\n";
    // The in-place write holds the nine defaults.
    EXPECT_EQ(readFile(path), expected);
    EXPECT_EQ(QDir(QDir::homePath() + "/sealed").entryList(QDir::Files | QDir::Hidden),
              QStringList{"connectors.txt"});
}

namespace {

struct UnreadableCatalogue
{
    // Label for the test name and for PrintTo.
    const char* what;
    // Makes the file to import in home and gives its path.
    std::function<QString(const QString& home)> make;
};

void PrintTo(const UnreadableCatalogue& c, std::ostream* os)
{
    *os << c.what;
}

class UnreadableCatalogueImport : public ConnectorCatalogue,
                                  public ::testing::WithParamInterface<UnreadableCatalogue>
{
};

} // namespace

TEST_P(UnreadableCatalogueImport, IsReportedAndChangesNothing)
{
    // make returns an empty path when it could not build the file, and the assertion stops the
    // case there.
    const QString path = GetParam().make(QDir::homePath());
    ASSERT_FALSE(path.isEmpty());
    open();
    // force is passed through to the file dialog's answer, unlike in the other import calls.
    importFile(path, true, "Cannot read file");
    ASSERT_TRUE(m_box);
    EXPECT_TRUE(m_box->answered);
    EXPECT_EQ(catalogue(), kDefaults);
    EXPECT_EQ(stored(), kDefaults);
}

INSTANTIATE_TEST_SUITE_P(
    NotARegularFileOrTooLarge, UnreadableCatalogueImport,
    ::testing::Values(
        // Read until memory ran out before.
        UnreadableCatalogue{"LinkToDevZero",
                            [](const QString& home) {
                                const QString link = home + "/zero.txt";
                                // A link to an endless source; it must be refused rather than
                                // read.
                                return QFile::link("/dev/zero", link) ? link : QString();
                            }},
        // Would wait for a writer for ever.
        UnreadableCatalogue{"NamedPipe",
                            [](const QString& home) {
                                const QString pipe = home + "/pipe.txt";
                                // Mode 0600 gives the owner read and write only.
                                return mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0
                                           ? pipe
                                           : QString();
                            }},
        UnreadableCatalogue{"OneByteOverTheBound",
                            [](const QString& home) {
                                const QString big = home + "/big.txt";
                                QFile file(big);
                                if (!file.open(QIODevice::WriteOnly))
                                    return QString();
                                QByteArray line("HDMI\n");
                                QByteArray bytes;
                                // "HDMI\n" is repeated past the bound, then cut to exactly
                                // kMaxFileBytes + 1. The content is otherwise a valid list, so
                                // only the size can cause the refusal.
                                while (bytes.size() < ConnectorCatalogueFile::kMaxFileBytes + 1)
                                    bytes += line;
                                bytes.truncate(ConnectorCatalogueFile::kMaxFileBytes + 1);
                                return file.write(bytes) == bytes.size() ? big : QString();
                            }}),
    [](const ::testing::TestParamInfo<UnreadableCatalogue>& paramInfo) {
        return paramInfo.param.what;
    });

TEST(ConnectorCatalogueFileBound, AFileOfTheBoundIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/full.txt";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // kMaxFileBytes - 5 spaces plus the 5 bytes "BNC\nX" give exactly the bound. The leading
    // spaces are trimmed from the first line, leaving "BNC", and "X" is a last line with no line
    // end.
    QByteArray bytes(ConnectorCatalogueFile::kMaxFileBytes - 5, ' ');
    bytes += "BNC\nX";
    ASSERT_EQ(file.write(bytes), ConnectorCatalogueFile::kMaxFileBytes);
    file.close();
    // Read gives no value for an unreadable file and a list otherwise.
    const std::optional<QStringList> names = ConnectorCatalogueFile::Read(path);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(*names, (QStringList{"BNC", "X"}));
    // A link to a regular file is read like the file.
    ASSERT_TRUE(QFile::link(path, dir.path() + "/link.txt"));
    // Comparing optionals checks both that a value is present and that it is equal.
    EXPECT_EQ(ConnectorCatalogueFile::Read(dir.path() + "/link.txt"), names);
}
