#include "Classes/EquipmentList/CatalogueLookups.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include <QDir>

#include "GUI/SqliteMethods.h"

namespace {

// The catalogue files GetDatabaseCache reads, in the order it reads them, each with its
// signature.
std::string folderSignature()
{
    std::string signature =
        QDir(SqliteMethods::GetDatabasesFolder()).absolutePath().toStdString() + "\n";
    bool complete = false;
    for (const std::string& file : SqliteMethods::CatalogueFiles(&complete))
        signature += file + "|" + SqliteMethods::FileSignature(file) + "\n";
    if (!complete)
        signature += "unreadable\n";
    return signature;
}

template <class T>
using Answer = CatalogueLookups::Answer<T>;

std::string fileStem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".xml") == 0)
        name.resize(name.size() - 4);
    return name;
}

} // namespace

struct CatalogueLookups::State
{
    std::string folderSignature;
    bool filled = false;
    // Per manufacturer, per model (devices) or option name (options): its comment. Grouped by
    // manufacturer, the rows of one catalogue look up one small table.
    using Comments =
        std::unordered_map<std::string, std::unordered_map<std::string, Answer<std::string>>>;
    Comments devices;
    Comments options;
    // Per catalogue name, per model upper-cased: its dimensions.
    std::unordered_map<std::string, std::unordered_map<std::string, Answer<Dimensions>>> sizes;
    size_t unknown = 0;
};

CatalogueLookups::CatalogueLookups() : m_state(std::make_unique<State>())
{
}

CatalogueLookups::~CatalogueLookups() = default;

bool CatalogueLookups::startBuild()
{
    // Taken before reading, so a file written meanwhile is read again next time.
    std::string signature = folderSignature();
    if (m_state->filled && signature == m_state->folderSignature)
        return true;
    forget();
    m_state->folderSignature = std::move(signature);
    m_state->filled = true;
    return false;
}

void CatalogueLookups::forget()
{
    m_state = std::make_unique<State>();
}

const CatalogueLookups::Answer<std::string>&
CatalogueLookups::wantDevice(const std::string& manufacturer, const std::string& model)
{
    const auto [entry, added] = m_state->devices[manufacturer].try_emplace(model);
    if (added)
        ++m_state->unknown;
    return entry->second;
}

const CatalogueLookups::Answer<std::string>&
CatalogueLookups::wantOption(const std::string& manufacturer, const std::string& name)
{
    const auto [entry, added] = m_state->options[manufacturer].try_emplace(name);
    if (added)
        ++m_state->unknown;
    return entry->second;
}

const CatalogueLookups::Answer<Dimensions>&
CatalogueLookups::wantDimensions(const std::string& catalogue, const std::string& model)
{
    // A name that is no catalogue name opens nothing: zero, known at once.
    const bool catalogueName = SqliteMethods::IsCatalogueName(catalogue);
    auto& entry = m_state->sizes[catalogue][SqliteMethods::UpperAscii(model)];
    if (!entry.known && catalogueName)
        ++m_state->unknown;
    else
        entry.known = true;
    return entry;
}

void CatalogueLookups::resolve()
{
    if (m_state->unknown == 0)
        return;

    // Files are read side by side, each noting what its rows answer in row order; the notes are
    // applied in file order, so the first matching entry of each wanted key answers, as in one
    // pass over the files. The scan only looks the wanted keys up; nothing changes until then.
    class Finder : public SqliteMethods::CatalogueVisitor
    {
    public:
        explicit Finder(State& state) : m_state(state) {}
        void file(const std::string& path, bool hasSizes) override
        {
            const auto found = m_state.sizes.find(fileStem(path));
            if (found != m_state.sizes.end()) {
                m_catalogue = &found->first;
                if (hasSizes)
                    m_sizes = &found->second;
            }
        }
        void device(const SqliteMethods::CatalogueRow& row) override
        {
            answer(m_state.devices, m_devices, row);
            if (!m_sizes || row.sizeModelIsNull)
                return;
            m_key.assign(row.sizeModel);
            for (char& c : m_key)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            const auto size = m_sizes->find(m_key);
            if (size == m_sizes->end() || size->second.known)
                return;
            Dimensions value;
            value.width = SqliteMethods::GetDouble(row.size(0), 0);
            value.height = SqliteMethods::GetDouble(row.size(1), 0);
            value.depth = SqliteMethods::GetDouble(row.size(2), 0);
            m_sizesFound.emplace_back(&size->second, value);
        }
        void option(const SqliteMethods::CatalogueRow& row) override
        {
            answer(m_state.options, m_options, row);
        }
        // The catalogue the file is named for, when a size of it is wanted.
        const std::string* catalogue() const { return m_catalogue; }
        // Gives what this file found to the keys no earlier file answered.
        void apply()
        {
            for (auto& [entry, comment] : m_commentsFound)
                if (!entry->known)
                    *entry = {true, true, std::move(comment)};
            for (const auto& [entry, value] : m_sizesFound)
                if (!entry->known)
                    *entry = {true, true, value};
        }

    private:
        // The last manufacturer looked up and its table (null: none wanted).
        struct Last
        {
            std::string manufacturer;
            std::unordered_map<std::string, Answer<std::string>>* table = nullptr;
            bool valid = false;
        };
        void answer(State::Comments& comments, Last& last, const SqliteMethods::CatalogueRow& row)
        {
            // Rows of one catalogue mostly share their manufacturer.
            if (!last.valid || last.manufacturer != row.manufacturer) {
                last.manufacturer.assign(row.manufacturer);
                const auto table = comments.find(last.manufacturer);
                last.table = table == comments.end() ? nullptr : &table->second;
                last.valid = true;
            }
            if (!last.table)
                return;
            m_key.assign(row.model);
            const auto found = last.table->find(m_key);
            if (found != last.table->end() && !found->second.known)
                m_commentsFound.emplace_back(&found->second, std::string(row.comment));
        }

        State& m_state;
        const std::string* m_catalogue = nullptr;
        std::unordered_map<std::string, Answer<Dimensions>>* m_sizes = nullptr;
        Last m_devices;
        Last m_options;
        std::string m_key;
        std::vector<std::pair<Answer<std::string>*, std::string>> m_commentsFound;
        std::vector<std::pair<Answer<Dimensions>*, Dimensions>> m_sizesFound;
    };
    std::vector<std::unique_ptr<Finder>> finders;
    SqliteMethods::ScanCatalogues([&](const std::string&) {
        finders.push_back(std::make_unique<Finder>(*m_state));
        return finders.back().get();
    });
    std::vector<std::string> seen;
    for (const auto& finder : finders) {
        finder->apply();
        if (finder->catalogue())
            seen.push_back(*finder->catalogue());
    }

    // A catalogue named by no file of the folder listing (another letter case, where the file
    // system does not tell them apart) is read through its own path.
    for (auto& [catalogue, models] : m_state->sizes) {
        bool pending = false;
        for (const auto& model : models)
            pending = pending || !model.second.known;
        if (!pending || std::find(seen.begin(), seen.end(), catalogue) != seen.end())
            continue;
        std::unordered_map<std::string, Dimensions> all;
        SqliteMethods::GetAllDeviceDimensions("Full_Table", catalogue, all);
        for (auto& [model, answer] : models) {
            if (answer.known)
                continue;
            const auto found = all.find(model);
            if (found != all.end())
                answer = {true, true, found->second};
        }
    }

    // Whatever is still unknown has no entry.
    for (State::Comments* comments : {&m_state->devices, &m_state->options})
        for (auto& table : *comments)
            for (auto& entry : table.second)
                entry.second.known = true;
    for (auto& catalogue : m_state->sizes)
        for (auto& model : catalogue.second)
            model.second.known = true;
    m_state->unknown = 0;
}

namespace {

template <class Comments>
const std::string* commentOf(const Comments& comments, const std::string& manufacturer,
                             const std::string& key)
{
    const auto table = comments.find(manufacturer);
    if (table == comments.end())
        return nullptr;
    const auto found = table->second.find(key);
    return found != table->second.end() && found->second.found ? &found->second.value : nullptr;
}

} // namespace

const std::string* CatalogueLookups::deviceComment(const std::string& manufacturer,
                                                   const std::string& model) const
{
    return commentOf(m_state->devices, manufacturer, model);
}
