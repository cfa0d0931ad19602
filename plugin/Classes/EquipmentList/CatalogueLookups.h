#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Classes/Records/Dimensions.h"

// What the equipment list asks of the catalogues, kept from one list build to the next while the
// catalogue files stay as they were. A build first names what it wants (device comments, option
// comments, dimensions), then resolve() finds every answer not known yet in one pass over the
// catalogue files, each read into memory whole; no catalogue is read when every answer is
// known. The answers are those of the first matching entry of the caches SqliteMethods::
// GetDatabaseCache fills and of SqliteMethods::GetDeviceDimensions.
class CatalogueLookups
{
public:
    CatalogueLookups();
    ~CatalogueLookups();
    CatalogueLookups(const CatalogueLookups&) = delete;
    CatalogueLookups& operator=(const CatalogueLookups&) = delete;

    // Starts a build: forgets every answer when a catalogue file changed, appeared or went.
    // True when the answers were kept.
    bool startBuild();
    // Forgets every answer: the next build reads the catalogues again.
    void forget();

    // An answer: whether it was looked up, whether an entry was found, and what was found.
    template <class T>
    struct Answer
    {
        bool known = false; // false: wanted, not looked up yet
        bool found = false;
        T value{};
    };

    // What the build wants answered: the answer resolve() fills in, kept until the answers are
    // forgotten. A device's and an option's answer is the comment of its first entry with this
    // manufacturer and model or option name (exact); a size is what SqliteMethods::
    // GetDeviceDimensions(_, "Full_Table", catalogue, model) gives (zero when not found).
    const Answer<std::string>& wantDevice(const std::string& manufacturer,
                                          const std::string& model);
    const Answer<std::string>& wantOption(const std::string& manufacturer, const std::string& name);
    const Answer<Dimensions>& wantDimensions(const std::string& catalogue,
                                             const std::string& model);
    // Finds what was wanted and is not known yet.
    void resolve();

    // The comment of the first device entry with this manufacturer and model (exact); null when
    // none, or when it was never wanted.
    const std::string* deviceComment(const std::string& manufacturer,
                                     const std::string& model) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
