#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Classes/EquipmentList/FirstRowTable.h"
#include "Classes/Records/Dimensions.h"
#include "GUI/CatalogueNotices.h"

class CatalogueFileRows;
namespace zenta {
class BumpArenas;
}

// What the catalogue files answer the equipment list, every file read in memory once: the
// comment of the first device entry of a manufacturer and model, of the first option entry of a
// manufacturer and option name, and the sizes of the first device entry of a model in the file
// named for a catalogue. First means first in folder order (SqliteMethods::CatalogueFiles), then
// in table order, as SqliteMethods::GetDatabaseCache and GetDeviceDimensions read them. Queries
// may come from several threads at once.
class CatalogueAnswers
{
public:
    // The files' rows, and the arenas that hold them.
    CatalogueAnswers(std::vector<std::unique_ptr<CatalogueFileRows>> files,
                     std::unique_ptr<zenta::BumpArenas> arenas);
    ~CatalogueAnswers();
    CatalogueAnswers(const CatalogueAnswers&) = delete;
    CatalogueAnswers& operator=(const CatalogueAnswers&) = delete;

    // False when no entry matches (exactly).
    bool deviceComment(std::string_view manufacturer, std::string_view model,
                       std::string& comment) const;
    bool optionComment(std::string_view manufacturer, std::string_view name,
                       std::string& comment) const;
    // Whether a file named for this catalogue was read (or found locked).
    bool hasCatalogue(const std::string& catalogue) const;
    // False when a file was locked by a writer and so added nothing.
    bool complete() const { return m_complete; }
    // The files that could not be read as catalogues, and so added nothing, with the reason.
    const std::vector<zenta::catalogue::Trouble>& unreadable() const { return m_unreadable; }
    // The sizes of the first entry whose model, upper-cased, is `upperModel`, in the file named
    // for the catalogue; false when none (or the file has no size columns).
    bool sizes(std::string_view catalogue, std::string_view upperModel, Dimensions& value) const;
    // The hash of an entry's key, which places it in the table: of a device ('D', manufacturer,
    // model), an option ('O', manufacturer, name) or sizes ('S', catalogue, upper-cased model).
    static uint64_t keyHash(char kind, std::string_view owner, std::string_view name);

private:
    // The texts of the first row with this key (a comment, or the three sizes); null when none.
    const std::string_view* texts(char kind, std::string_view owner, std::string_view name,
                                  std::string_view (&found)[3]) const;
    bool comment(char kind, std::string_view owner, std::string_view name,
                 std::string& comment) const;

    // First, so the rows go before the memory that holds them.
    std::unique_ptr<zenta::BumpArenas> m_arenas;
    std::vector<std::unique_ptr<CatalogueFileRows>> m_files;
    std::unordered_set<std::string> m_catalogues;
    bool m_complete = true;
    std::vector<zenta::catalogue::Trouble> m_unreadable;
    zenta::equipmentlist::FirstRowTable m_table;
};

// The catalogue files as the equipment list reads them: the folder's signature from one build to
// the next, and the files read on worker threads while the caller goes on (the list build walks
// the drawing meanwhile).
class CatalogueLookups
{
public:
    CatalogueLookups();
    ~CatalogueLookups();
    CatalogueLookups(const CatalogueLookups&) = delete;
    CatalogueLookups& operator=(const CatalogueLookups&) = delete;

    // Starts a build: notes the catalogue files (a first build's read notes them). False when a
    // file changed, appeared or went since the last build, or was locked then (or there was
    // none): what was made of them must be made again.
    bool startBuild();
    // Forgets the files: the next build starts as the first.
    void forget();

    // Starts reading the files noted on worker threads, unless that started already.
    void startReading();
    // What the files answer; waits for the read, starting it when it has not started. Valid
    // until release().
    const CatalogueAnswers& answers();
    // Drops what was read.
    void release();

private:
    void joinRelease();

    struct State;
    std::unique_ptr<State> m_state;
    // Frees what release() dropped.
    std::thread m_releasing;
};
