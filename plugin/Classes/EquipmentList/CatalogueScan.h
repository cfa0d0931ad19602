#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <sqlite3.h>

// One row of a catalogue as ScanCatalogues hands it over: the texts as
// SqliteMethods::GetDatabaseCache and GetDeviceDimensions read them (NULL and a missing column
// read empty), valid during the call only.
struct CatalogueRow
{
    std::string_view manufacturer;
    std::string_view model; // devices: Model; options: OptName
    std::string_view comment;
    // Devices: the columns GetDeviceDimensions reads; the sizes are read on demand.
    std::string_view sizeModel;
    bool sizeModelIsNull = true;
    sqlite3_stmt* statement = nullptr;
    int widthAt = -1;
    int heightAt = -1;
    int depthAt = -1;
    // A size column of this row (width, height, depth: 0, 1, 2) appended to `kept` as it was
    // read, a number as SQLite holds it or a text, for CatalogueSizeNumber: only the sizes asked
    // for are ever turned into text.
    void keepSize(int which, std::string& kept) const;
};

// What SqliteMethods::GetDouble(text, 0) gives for the text SQLite gives for a size that
// CatalogueRow::keepSize kept, as GetDeviceDimensions reads it.
double CatalogueSizeNumber(std::string_view kept);

// What ScanCatalogues calls for one file, from one thread.
class CatalogueVisitor
{
public:
    virtual ~CatalogueVisitor() = default;
    // A catalogue file begins; `hasSizes` tells whether its Full_Table holds the Model, Width,
    // Height and Depth columns that GetDeviceDimensions reads.
    virtual void file(const std::string& path, bool hasSizes) = 0;
    // A row of its Full_Table, in table order.
    virtual void device(const CatalogueRow& row) = 0;
    // A row of its Options table, then of its Options_Hard table, in table order.
    virtual void option(const CatalogueRow& row) = 0;
    // The file cannot be read for now: a writer holds it locked past the wait, or died and left
    // a journal that only a writer may roll back. What it gave, if anything, is to be dropped;
    // a later read may succeed.
    virtual void locked(const std::string& path) = 0;
    // The file cannot be read as a catalogue (it is empty, no database, damaged or cut short),
    // for the reason given (SQLite's message, or zenta::catalogue::kEmptyFileReason). What it
    // gave, if anything, is to be dropped.
    virtual void unreadable(const std::string& path, const std::string& reason) = 0;
    // The file is done with (read, locked, unreadable, or not opened: then nothing else was
    // called).
    virtual void end() {}
};

// These catalogue files, each read through SQLite on a read-only connection of its own, in one
// read transaction (what is committed when the read starts, all three tables alike), and walked
// once by its own visitor, several files at a time on at most `threads` threads (the calling
// one included). Rows come in table order, whatever index could answer the columns read. Safe
// on any thread: it reads no setting.
void ScanCatalogues(const std::vector<std::pair<std::string, CatalogueVisitor*>>& work,
                    size_t threads);

// Threads that read the catalogues for a list, the reading one included: the list's walk and its
// assignment merge run meanwhile and each keep a core, which the device reads share.
size_t CatalogueReadThreads();
