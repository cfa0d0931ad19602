#include "Classes/EquipmentList/CatalogueLookups.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <QDir>

#include "Classes/EquipmentList/CatalogueScan.h"
#include "Classes/Platform/BumpArena.h"
#include "Classes/Platform/FileSignature.h"
#include "Classes/Platform/Workers.h"
#include "GUI/CatalogueNotices.h"
#include "GUI/SqliteMethods.h"

namespace {

// The catalogue files GetDatabaseCache reads, in the order it reads them, and their signature.
std::string folderSignature(std::vector<std::string>& files)
{
    std::string signature =
        QDir(SqliteMethods::GetDatabasesFolder()).absolutePath().toStdString() + "\n";
    bool complete = false;
    files = SqliteMethods::CatalogueFiles(&complete);
    for (const std::string& file : files)
        signature += file + "|" + zenta::FileSignature(file) + "\n";
    if (!complete)
        signature += "unreadable\n";
    return signature;
}

std::string fileStem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
        name.resize(name.size() - 4);
    return name;
}

// The key of an answer: its kind, then the manufacturer (devices, options) or catalogue (sizes)
// with its length before it, then the model or option name. Lengths keep texts holding NUL apart.
enum class Kind : char { Device = 'D', Option = 'O', Size = 'S' };

// Sizes are written in 7-bit groups, lowest first, the high bit set on all but the last: a byte
// for the texts of a catalogue row.
size_t sizeBytes(uint64_t size)
{
    size_t bytes = 1;
    while (size >= 0x80) {
        size >>= 7;
        ++bytes;
    }
    return bytes;
}

char* putSize(char* at, uint64_t size)
{
    while (size >= 0x80) {
        *at++ = static_cast<char>((size & 0x7f) | 0x80);
        size >>= 7;
    }
    *at++ = static_cast<char>(size);
    return at;
}

const char* takeSize(const char* at, uint64_t& size)
{
    size = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        size |= uint64_t(byte & 0x7f) << shift;
        if (byte < 0x80)
            return at;
    }
}

size_t keySize(std::string_view owner, std::string_view name)
{
    return 1 + sizeBytes(owner.size()) + owner.size() + name.size();
}

char* putKey(char* at, Kind kind, std::string_view owner, std::string_view name)
{
    *at++ = static_cast<char>(kind);
    at = putSize(at, owner.size());
    at = std::copy(owner.begin(), owner.end(), at);
    return std::copy(name.begin(), name.end(), at);
}

// A look-up's key, made as a row's is: on the stack when it fits, for the models are made side
// by side and a key on the heap would cost each worker an allocation a look-up.
class LookupKey
{
public:
    LookupKey(Kind kind, std::string_view owner, std::string_view name)
    {
        m_size = keySize(owner, name);
        char* at = m_small;
        if (m_size > sizeof m_small) {
            m_large.resize(m_size);
            at = m_large.data();
        }
        m_data = at;
        putKey(at, kind, owner, name);
    }
    LookupKey(const LookupKey&) = delete;
    LookupKey& operator=(const LookupKey&) = delete;

    std::string_view view() const { return {m_data, m_size}; }

private:
    char m_small[160];
    std::string m_large;
    const char* m_data = nullptr;
    size_t m_size = 0;
};
} // namespace

// What one catalogue file holds for the list, read on a worker thread: each row's key and its
// texts (a comment, or the three sizes as CatalogueRow::keepSize keeps them), in table order.
class CatalogueFileRows : public CatalogueVisitor
{
public:
    // The rows are kept in an arena of `arenas`, lent for the file's read.
    explicit CatalogueFileRows(zenta::BumpArenas& arenas) : m_arenas(arenas) {}

    // A first list writes every row into memory the process has not touched yet: a row is its
    // hash and where its entry lies, the entry its key's size, the key, the number of texts and
    // each text with its size before it, one after the other in the arena.
    struct Row
    {
        uint64_t hash = 0;
        const char* entry = nullptr;
    };

    bool opened() const { return m_opened; }
    bool isLocked() const { return m_locked; }
    const std::string& path() const { return m_path; }
    // Why the file cannot be read as a catalogue; empty when it could.
    const std::string& unreadable() const { return m_unreadable; }
    const std::string& stem() const { return m_stem; }
    const auto& rows() const { return m_rows; }
    static std::string_view key(const Row& row)
    {
        uint64_t size = 0;
        const char* at = takeSize(row.entry, size);
        return {at, static_cast<size_t>(size)};
    }
    static void texts(const Row& row, std::string_view (&found)[3])
    {
        const std::string_view name = key(row);
        const char* at = name.data() + name.size();
        const auto count = static_cast<unsigned char>(*at++);
        for (size_t i = 0; i < 3; ++i) {
            uint64_t size = 0;
            if (i < count)
                at = takeSize(at, size);
            found[i] = {at, static_cast<size_t>(size)};
            at += size;
        }
    }

    void file(const std::string& path, bool hasSizes) override
    {
        m_opened = true;
        m_stem = fileStem(path);
        m_hasSizes = hasSizes;
        m_arena = m_arenas.take();
        m_rows = Rows(zenta::ArenaAllocator<Row>(m_arena));
        // Room for all rows at once, not regrown and copied as rows come; the entries are
        // allocated one by one, packed.
        std::error_code ec;
        const auto bytes = static_cast<size_t>(std::filesystem::file_size(path, ec));
        if (!ec && bytes < (size_t(256) << 20))
            m_rows.reserve(bytes / kFileBytesPerRow);
    }
    void device(const CatalogueRow& row) override
    {
        add(Kind::Device, row.manufacturer, row.model, {row.comment});
        if (!m_hasSizes || row.sizeModelIsNull)
            return;
        m_upper.assign(row.sizeModel);
        m_upper = SqliteMethods::UpperAscii(std::move(m_upper));
        for (int i = 0; i < 3; ++i) {
            m_sizes[i].clear();
            row.keepSize(i, m_sizes[i]);
        }
        add(Kind::Size, m_stem, m_upper, {m_sizes[0], m_sizes[1], m_sizes[2]});
    }
    void option(const CatalogueRow& row) override
    {
        add(Kind::Option, row.manufacturer, row.model, {row.comment});
    }
    void end() override
    {
        if (m_arena)
            m_arenas.give(m_arena);
        m_arena = nullptr;
    }
    // Nothing of it is listed, sizes included (as a look-up of its own would give after the
    // same wait).
    void locked(const std::string& path) override
    {
        m_opened = true;
        m_locked = true;
        zenta::catalogue::NoteLocked(path);
        m_stem = fileStem(path);
        m_rows.clear();
    }
    // None of its rows is listed, not even those read before the damage showed; unlike a locked
    // file it is not read again until it changes. Its sizes are looked up model by model, as a
    // look-up of its own gives them (rows before the damage answer).
    void unreadable(const std::string& path, const std::string& reason) override
    {
        m_opened = false;
        m_path = path;
        m_unreadable = reason;
        zenta::catalogue::NoteUnreadable(path, reason);
        m_stem = fileStem(path);
        m_rows.clear();
    }

private:
    void add(Kind kind, std::string_view owner, std::string_view name,
             std::initializer_list<std::string_view> texts)
    {
        // The key is made where it is kept.
        const size_t keyBytes = keySize(owner, name);
        size_t bytes = sizeBytes(keyBytes) + keyBytes + 1;
        for (std::string_view text : texts)
            bytes += sizeBytes(text.size()) + text.size();
        char* const entry = static_cast<char*>(m_arena->allocate(bytes, 1));
        char* at = putSize(entry, keyBytes);
        const char* const keyAt = at;
        at = putKey(at, kind, owner, name);
        *at++ = static_cast<char>(texts.size());
        for (std::string_view text : texts) {
            at = putSize(at, text.size());
            at = std::copy(text.begin(), text.end(), at);
        }
        m_rows.push_back({std::hash<std::string_view>()({keyAt, keyBytes}), entry});
    }

    // About the bytes of a catalogue file per row of its three tables.
    static constexpr size_t kFileBytesPerRow = 64;

    bool m_opened = false;
    bool m_locked = false;
    std::string m_path;
    std::string m_unreadable;
    std::string m_stem;
    bool m_hasSizes = false;
    using Rows = std::vector<Row, zenta::ArenaAllocator<Row>>;
    zenta::BumpArenas& m_arenas;
    zenta::BumpArena* m_arena = nullptr;
    Rows m_rows;
    std::string m_upper;
    std::string m_sizes[3];
};

namespace {

// The rows of the files as the answer table takes them.
class AnswerRows
{
public:
    explicit AnswerRows(const std::vector<std::unique_ptr<CatalogueFileRows>>& files)
        : m_files(files)
    {
    }
    size_t files() const { return m_files.size(); }
    size_t rows(size_t file) const { return m_files[file]->rows().size(); }
    uint64_t hash(size_t file, size_t row) const { return m_files[file]->rows()[row].hash; }
    std::string_view key(size_t file, size_t row) const
    {
        return CatalogueFileRows::key(m_files[file]->rows()[row]);
    }

private:
    const std::vector<std::unique_ptr<CatalogueFileRows>>& m_files;
};

} // namespace

CatalogueAnswers::CatalogueAnswers(std::vector<std::unique_ptr<CatalogueFileRows>> files,
                                   std::unique_ptr<zenta::BumpArenas> arenas)
    : m_arenas(std::move(arenas))
    , m_files(std::move(files))
{
    for (const auto& file : m_files) {
        if (file->opened())
            m_catalogues.insert(file->stem());
        m_complete = m_complete && !file->isLocked();
        if (!file->unreadable().empty())
            m_unreadable.push_back({file->path(), file->unreadable()});
    }
    // A key's first row takes its slot, later ones find it taken.
    m_table.fill(AnswerRows(m_files), CatalogueReadThreads());
}

CatalogueAnswers::~CatalogueAnswers() = default;

uint64_t CatalogueAnswers::keyHash(char kind, std::string_view owner, std::string_view name)
{
    return std::hash<std::string_view>()(LookupKey(static_cast<Kind>(kind), owner, name).view());
}

const std::string_view* CatalogueAnswers::texts(char kind, std::string_view owner,
                                                std::string_view name,
                                                std::string_view (&found)[3]) const
{
    // A local, not a thread_local: the host unloads the plug-in before it exits, and the main
    // thread's copy of a thread-local would outlive the library.
    const LookupKey lookup(static_cast<Kind>(kind), owner, name);
    const std::string_view key = lookup.view();
    zenta::equipmentlist::FirstRowTable::Place place;
    if (!m_table.find(AnswerRows(m_files), std::hash<std::string_view>()(key), key, place))
        return nullptr;
    CatalogueFileRows::texts(m_files[place.file]->rows()[place.row], found);
    return found;
}

bool CatalogueAnswers::comment(char kind, std::string_view owner, std::string_view name,
                               std::string& comment) const
{
    std::string_view found[3];
    if (!texts(kind, owner, name, found))
        return false;
    comment.assign(found[0]);
    return true;
}

bool CatalogueAnswers::deviceComment(std::string_view manufacturer, std::string_view model,
                                     std::string& found) const
{
    return comment(static_cast<char>(Kind::Device), manufacturer, model, found);
}

bool CatalogueAnswers::optionComment(std::string_view manufacturer, std::string_view name,
                                     std::string& found) const
{
    return comment(static_cast<char>(Kind::Option), manufacturer, name, found);
}

bool CatalogueAnswers::hasCatalogue(const std::string& catalogue) const
{
    return m_catalogues.count(catalogue) != 0;
}

bool CatalogueAnswers::sizes(std::string_view catalogue, std::string_view upperModel,
                             Dimensions& value) const
{
    std::string_view found[3];
    if (!texts(static_cast<char>(Kind::Size), catalogue, upperModel, found))
        return false;
    value = {CatalogueSizeNumber(found[0]), CatalogueSizeNumber(found[1]),
             CatalogueSizeNumber(found[2])};
    return true;
}

namespace {

// The catalogue files read on worker threads while the caller goes on (the list build walks the
// drawing meanwhile); take() waits for them.
class CatalogueRead
{
public:
    // Reads these files; with `listFiles`, the folder's files, listed with their signature
    // before they are read.
    CatalogueRead(std::vector<std::string> files, bool listFiles)
        : m_paths(std::move(files))
        , m_listFiles(listFiles)
    {
        try {
            m_thread = StartThread([this] {
                try {
                    read();
                } catch (...) {
                    m_failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: take() reads them.
        }
    }
    ~CatalogueRead()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    CatalogueRead(const CatalogueRead&) = delete;
    CatalogueRead& operator=(const CatalogueRead&) = delete;

    const CatalogueAnswers& take()
    {
        if (m_thread.joinable())
            m_thread.join();
        else if (!m_answers && !m_failure)
            read();
        if (m_failure)
            std::rethrow_exception(m_failure);
        return *m_answers;
    }
    // After take(): whether the read listed the files, which, and their signature.
    bool listedFiles() const { return m_listFiles; }
    const std::vector<std::string>& files() const { return m_paths; }
    const std::string& signature() const { return m_signature; }

private:
    void read()
    {
        if (m_listFiles)
            m_signature = folderSignature(m_paths);
        // Before the rows, so they go first should the read fail.
        auto arenas = std::make_unique<zenta::BumpArenas>();
        std::vector<std::unique_ptr<CatalogueFileRows>> files;
        std::vector<std::pair<std::string, CatalogueVisitor*>> work;
        for (const std::string& path : m_paths) {
            files.push_back(std::make_unique<CatalogueFileRows>(*arenas));
            work.emplace_back(path, files.back().get());
        }
        ScanCatalogues(work, CatalogueReadThreads());
        m_answers = std::make_unique<CatalogueAnswers>(std::move(files), std::move(arenas));
    }

    std::vector<std::string> m_paths;
    const bool m_listFiles;
    std::string m_signature;
    std::unique_ptr<CatalogueAnswers> m_answers;
    std::exception_ptr m_failure;
    std::thread m_thread;
};

} // namespace

struct CatalogueLookups::State
{
    std::string folderSignature;
    std::vector<std::string> files;
    bool filled = false;
    // A file was locked: what was made of the files is made again next build.
    bool incomplete = false;
    // Files that could not be read as catalogues, named again at every build that keeps what
    // was made of them, as a read of them would.
    std::vector<zenta::catalogue::Trouble> unreadable;
    // Last, so its thread is joined before the rest goes.
    std::unique_ptr<CatalogueRead> reading;
};

CatalogueLookups::CatalogueLookups() : m_state(std::make_unique<State>())
{
}

CatalogueLookups::~CatalogueLookups()
{
    joinRelease();
}

bool CatalogueLookups::startBuild()
{
    // Nothing read yet: the read lists the files and takes their signature itself, while the
    // caller goes on.
    if (!m_state->filled) {
        forget();
        m_state->filled = true;
        return false;
    }
    // Taken before reading, so a file written meanwhile is read again next time.
    std::vector<std::string> files;
    std::string signature = folderSignature(files);
    if (!m_state->incomplete && signature == m_state->folderSignature) {
        for (const zenta::catalogue::Trouble& file : m_state->unreadable)
            zenta::catalogue::NoteUnreadable(file.path, file.unreadable);
        return true;
    }
    forget();
    m_state->folderSignature = std::move(signature);
    m_state->files = std::move(files);
    m_state->filled = true;
    return false;
}

void CatalogueLookups::forget()
{
    m_state = std::make_unique<State>();
}

void CatalogueLookups::startReading()
{
    if (m_state->reading)
        return;
    // No signature taken yet: the read takes it.
    m_state->reading =
        std::make_unique<CatalogueRead>(m_state->files, m_state->folderSignature.empty());
}

const CatalogueAnswers& CatalogueLookups::answers()
{
    startReading();
    CatalogueRead& read = *m_state->reading;
    const CatalogueAnswers& answers = read.take();
    if (read.listedFiles()) {
        m_state->files = read.files();
        m_state->folderSignature = read.signature();
    }
    m_state->incomplete = m_state->incomplete || !answers.complete();
    m_state->unreadable = answers.unreadable();
    return answers;
}

void CatalogueLookups::release()
{
    if (!m_state->reading)
        return;
    joinRelease();
    // What was read gives tens of megabytes back to the system page by page: freed on a thread
    // of its own, the list does not wait for it. Without a thread it is freed here.
    try {
        m_releasing = StartThread([read = std::move(m_state->reading)]() mutable { read.reset(); });
    } catch (const std::system_error&) {
    }
}

void CatalogueLookups::joinRelease()
{
    if (m_releasing.joinable())
        m_releasing.join();
}
