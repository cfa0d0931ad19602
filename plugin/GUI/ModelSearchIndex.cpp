/*
 * Caches, per catalogue database path, its model names sorted by the query, and reloads them only
 * when the file signature changes. A search finds the models whose names contain the text the way
 * SQLite's LIKE '%text%' would. Plain text over all-ASCII names is found by a byte search in one
 * folded buffer. Any other case runs a LIKE re-implementation over each name. Hits are indices
 * into the list that models(path) returns, appended to the caller's vector.
 */
#include "GUI/ModelSearchIndex.h"

#include <algorithm>
#include <cstring>

#include "Classes/Platform/FileSignature.h"
#include "GUI/SqliteMethods.h"

namespace {

// SQLite refuses longer LIKE patterns (its default limit), so such a search finds nothing.
constexpr size_t kLikePatternLimit = 50000;

char upperAscii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// One character of UTF-8 text as SQLite's LIKE reads it; a malformed sequence is U+FFFD.
unsigned readCharacter(const unsigned char*& p, const unsigned char* end)
{
    // Bytes below 0xC0, including stray continuation bytes, stand for themselves.
    unsigned c = *p++;
    if (c < 0xC0)
        return c;
    static const unsigned char leadBits[] = {0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
    const int group = c < 0xE0 ? 0 : c < 0xF0 ? 1 : c < 0xF8 ? 2 : c < 0xFC ? 3 : c < 0xFE ? 4 : 5;
    c &= leadBits[group];
    while (p < end && (*p & 0xC0) == 0x80)
        c = (c << 6) + (0x3F & *p++);
    // Overlong forms, surrogates and U+FFFE or U+FFFF all become U+FFFD.
    if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
        c = 0xFFFD;
    return c;
}

unsigned fold(unsigned c)
{
    // Only ASCII letters fold, so letters outside ASCII match only in the same case.
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// SQLite's LIKE without an escape character, ASCII letters in either case.
bool likeMatch(const unsigned char* p, const unsigned char* pEnd, const unsigned char* s,
               const unsigned char* sEnd)
{
    while (p < pEnd) {
        const unsigned c = readCharacter(p, pEnd);
        if (c == '%') {
            // A run of "%" and "_": each "_" still takes one character.
            while (p < pEnd && (*p == '%' || *p == '_')) {
                if (*p++ == '_') {
                    if (s >= sEnd)
                        return false;
                    readCharacter(s, sEnd);
                }
            }
            if (p >= pEnd)
                return true;
            // Tries the rest of the pattern at each position of the text: %B against ABC fails at
            // A and matches at B.
            while (s < sEnd) {
                if (likeMatch(p, pEnd, s, sEnd))
                    return true;
                readCharacter(s, sEnd);
            }
            return false;
        }
        if (s >= sEnd)
            return false;
        const unsigned d = readCharacter(s, sEnd);
        if (c != '_' && fold(c) != fold(d))
            return false;
    }
    // The pattern is used up, so the match holds only if the text is used up too.
    return s >= sEnd;
}

} // namespace

ModelSearchIndex::Catalogue& ModelSearchIndex::load(const std::string& path)
{
    // A new path gets an empty entry whose empty signature forces the load below.
    Catalogue& catalogue = m_catalogues[path];
    // Taken before reading, so a file written meanwhile is read again next time.
    std::string signature = zenta::FileSignature(path);
    if (!catalogue.signature.empty() && catalogue.signature == signature)
        return catalogue;

    // The stale entry is cleared first so old offsets and the old ascii flag cannot survive a
    // reload.
    catalogue = Catalogue();
    catalogue.models = SqliteMethods::ReturnList(
        path, "SELECT Model FROM Full_Table WHERE Model IS NOT NULL ORDER BY Model", "Model");
    catalogue.starts.reserve(catalogue.models.size());
    for (const std::string& model : catalogue.models) {
        // starts[i] is model i's offset in folded, and each name ends in a NUL so a byte search
        // never spans two names: AB and C give AB\0C\0 with starts 0 and 3.
        catalogue.starts.push_back(catalogue.folded.size());
        for (char c : model) {
            // One non-ASCII byte or embedded NUL in any name sends every search of this catalogue
            // to the LIKE path.
            if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
                catalogue.ascii = false;
            catalogue.folded += upperAscii(c);
        }
        catalogue.folded += '\0';
    }
    catalogue.signature = std::move(signature);
    return catalogue;
}

const std::vector<std::string>& ModelSearchIndex::models(const std::string& path) const
{
    static const std::vector<std::string> none;
    const auto found = m_catalogues.find(path);
    return found == m_catalogues.end() ? none : found->second.models;
}

void ModelSearchIndex::search(const std::string& path, const std::string& text,
                              std::vector<size_t>& hits)
{
    const Catalogue& catalogue = load(path);
    // With the two percent signs added, a longer pattern passes SQLite's limit, so it finds
    // nothing here as well.
    if (text.size() + 2 > kLikePatternLimit)
        return;

    // Plain means no LIKE wildcard and no NUL, which could otherwise match a name terminator in
    // folded.
    const bool plain =
        text.find_first_of("%_") == std::string::npos && text.find('\0') == std::string::npos;
    if (plain && catalogue.ascii) {
        // Plain ASCII models: the text is found as a run of bytes, ASCII letters folded.
        std::string wanted = text;
        for (char& c : wanted)
            c = upperAscii(c);
        const char* begin = catalogue.folded.data();
        const char* end = begin + catalogue.folded.size();
        const char* from = begin;
        while (from < end) {
            // Empty text matches every model, since each step lands on the next model's start.
            const void* at = wanted.empty() ? from
                                            : memmem(from, static_cast<size_t>(end - from),
                                                     wanted.data(), wanted.size());
            if (!at)
                break;
            const size_t offset = static_cast<size_t>(static_cast<const char*>(at) - begin);
            const auto next =
                std::upper_bound(catalogue.starts.begin(), catalogue.starts.end(), offset);
            // upper_bound finds the first start after the hit, and the one before it owns the hit:
            // with starts 0 and 3 and a hit at 1, next points at 3 and the index is 0.
            const size_t index = static_cast<size_t>(next - catalogue.starts.begin()) - 1;
            hits.push_back(index);
            // Searching resumes at the next model, so a name appears once even when the text
            // occurs in it twice.
            from = next == catalogue.starts.end() ? end : begin + *next;
        }
        return;
    }

    const std::string pattern = "%" + text + "%";
    const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
    for (size_t i = 0; i < catalogue.models.size(); ++i) {
        const auto* s = reinterpret_cast<const unsigned char*>(catalogue.models[i].data());
        if (likeMatch(p, p + pattern.size(), s, s + catalogue.models[i].size()))
            hits.push_back(i);
    }
}
