// Reading ASCII DXF: the file as groups (code and value) and records.
#include "dxf_read.h"
#include "page_release.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>

namespace zhost::dxfread {

std::string trim(std::string_view s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string shortValue(std::string_view v)
{
    std::string s = v.size() > 40 ? std::string(v.substr(0, 40)) + "..." : std::string(v);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return s;
}

bool parseHandle(std::string_view value, unsigned long long& handle)
{
    const std::string v = trim(value);
    auto res = std::from_chars(v.data(), v.data() + v.size(), handle, 16);
    return !v.empty() && res.ec == std::errc() && res.ptr == v.data() + v.size();
}

std::string ownHandle(TagRange tags)
{
    for (const Tag& t : tags)
        if (t.code == 5)
            return trim(t.value());
    return std::string();
}

bool validLineWeight(long v)
{
    static const std::set<long> valid{-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                      50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    return valid.count(v) != 0;
}

namespace {

std::string_view trimmed(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return std::string_view();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

bool groupCode(std::string_view line, int& code)
{
    const std::string_view c = trimmed(line);
    const auto res = std::from_chars(c.data(), c.data() + c.size(), code);
    return !c.empty() && res.ec == std::errc() && res.ptr == c.data() + c.size() && code >= 0
           && code <= 1071;
}

void Parser::tokenize()
{
    size_t pos = 0;
    if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    if (m_text.compare(pos, 18, "AutoCAD Binary DXF") == 0)
        fail(0, "binary DXF files are not supported; save the drawing as ASCII DXF");
    // A DWG file starts with its version ("AC1032", "AC2.10"), never with a group code.
    if (m_text.compare(pos, 2, "AC") == 0 && m_text.size() > pos + 2 && m_text[pos + 2] >= '0'
        && m_text[pos + 2] <= '9')
        fail(0, "this is a DWG drawing, which the host cannot open: it opens DXF files; save "
                "the drawing as DXF in the program that made it");
    // What the drawing would take is counted before any of it is taken.
    const DxfMemoryNeed need = dxfMemoryNeed(std::string_view(m_text).substr(pos));
    if (need.bytes > static_cast<unsigned long long>(zhost::kMaxDxfMemory))
        fail(0, "the drawing would need more than " + std::to_string(zhost::kMaxDxfMemory >> 20)
                    + " MB of memory to open (" + std::to_string(need.bytes >> 20) + " MB for "
                    + std::to_string(need.records) + " records); the limit is "
                    + std::to_string(zhost::kMaxDxfMemory >> 20) + " MB");
    const unsigned long long groups = need.groups;
    m_tags.reserve(groups);
    const std::string_view text(m_text);
    int line = 0;
    auto nextLine = [&](std::string_view& out) {
        if (pos >= text.size())
            return false;
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        out = text.substr(pos, end - pos);
        if (!out.empty() && out.back() == '\r')
            out.remove_suffix(1);
        pos = end + 1;
        ++line;
        return true;
    };
    std::string_view codeLine, value;
    while (nextLine(codeLine)) {
        int codeAt = line;
        if (pos >= m_text.size() && trimmed(codeLine).empty())
            break; // a blank last line
        int code = 0;
        if (!groupCode(codeLine, code))
            fail(codeAt, "\"" + shortValue(codeLine) + "\" is not a DXF group code");
        if (!nextLine(value))
            fail(codeAt, "the file ends inside a group (cut short?)");
        if (code == 999)
            continue; // comment
        m_tags.emplace_back(code, value);
    }
    if (m_tags.empty())
        fail(0, "the file is empty");
}

void Parser::giveBack(std::string_view value) const
{
    if (m_textOwned)
        zhost::releaseWholePages(value.data(), value.size());
}

int Parser::lineOf(const Tag& t) const
{
    // The code stands on the line before the value: its number is the line breaks before it.
    const char* const begin = m_text.data();
    const char* const at = t.value().data();
    if (at < begin || at > begin + m_text.size())
        return 0;
    if (!m_lineCursor || at < m_lineCursor) {
        m_lineCursor = begin;
        m_linesBefore = 0;
    }
    m_linesBefore += static_cast<int>(std::count(m_lineCursor, at, '\n'));
    m_lineCursor = at;
    return m_linesBefore;
}

const Tag& Parser::next(const char* what)
{
    if (atEnd())
        fail(m_tags.empty() ? 0 : lineOf(m_tags.back()),
             std::string("the file ends before ") + what + " (cut short?)");
    return m_tags[m_pos++];
}

std::vector<Record> Parser::records(const std::string& section)
{
    std::vector<Record> out;
    // As many records as the section has (at most): no copies while growing.
    size_t count = 0;
    for (size_t at = m_pos; at < m_tags.size(); ++at)
        if (m_tags[at].code == 0 && m_tags[at].value().find("ENDSEC") != std::string::npos)
            break;
        else
            count += m_tags[at].code == 0;
    out.reserve(count);
    const std::string end = "the end of section " + section;
    while (true) {
        const Tag& t = next(end.c_str());
        if (t.code == 0) {
            std::string type = upper(trim(t.value()));
            if (type == "ENDSEC")
                return out;
            if (type == "EOF" || type == "SECTION")
                fail(lineOf(t), "section " + section + " is not closed by ENDSEC");
            out.push_back(
                {TypeName(&*m_typeNames.insert(type).first), lineOf(t), {&t + 1, &t + 1}});
            continue;
        }
        if (out.empty())
            fail(lineOf(t), "group " + std::to_string(t.code) + " outside of any object in section "
                                + section);
        out.back().tags.last = &t + 1;
    }
}

Entity Parser::entity(const Record& r)
{
    Entity e;
    e.type = r.type;
    e.line = r.line;
    // Each group is held once: the record's groups are put in order in the one list, the body
    // first, then the extended data, then the links (102 groups), then an embedded object's.
    enum Kind : unsigned char { kBody, kXdata, kLink, kEmbedded };
    Tag* const first = m_tags.data() + (r.tags.first - m_tags.data());
    Tag* const last = first + r.tags.size();
    Tag* const xdata = std::find_if(first, last, [](const Tag& t) { return t.code == 1001; });
    if (std::none_of(first, xdata, [](const Tag& t) { return t.code == 102 || t.code == 101; })) {
        e.setRanges(first, xdata, last, last); // most records: nothing to put in order
        return e;
    }
    std::vector<unsigned char> kinds;
    kinds.reserve(r.tags.size());
    bool inGroup = false, embedded = false, inXdata = false;
    for (const Tag* t = first; t != last; ++t) {
        if (inXdata || t->code == 1001) {
            inXdata = true;
            kinds.push_back(kXdata);
        } else if (t->code == 102) {
            // Application groups ("{ACAD_REACTORS" ... "}") hold links, not geometry.
            inGroup = trim(t->value()).rfind("{", 0) == 0;
            kinds.push_back(kLink);
        } else if (inGroup) {
            kinds.push_back(kLink);
        } else {
            // An embedded object (101) runs to the extended data.
            embedded = embedded || t->code == 101;
            kinds.push_back(embedded ? kEmbedded : kBody);
        }
    }
    if (inGroup)
        fail(r.line, std::string(r.type) + ": a group opened with 102 is not closed");
    e.embeddedObject = embedded;
    if (!std::is_sorted(kinds.begin(), kinds.end())) {
        std::vector<Tag> sorted;
        sorted.reserve(kinds.size());
        for (unsigned char kind : {kBody, kXdata, kLink, kEmbedded})
            for (size_t i = 0; i < kinds.size(); ++i)
                if (kinds[i] == kind)
                    sorted.push_back(first[i]);
        std::copy(sorted.begin(), sorted.end(), first);
        std::sort(kinds.begin(), kinds.end());
    }
    auto end = [&](unsigned char kind) {
        return first + (std::upper_bound(kinds.begin(), kinds.end(), kind) - kinds.begin());
    };
    e.setRanges(first, end(kBody), end(kXdata), end(kLink));
    return e;
}

} // namespace zhost::dxfread

namespace {

// How the groups of a record are kept.
enum class Keeping { Modelled, Kept, Packed };

// The codes a record the reader builds into the drawing does not keep beside it: for a kind the
// model holds, the codes it holds, the common ones, subclass markers and extended data (held
// apart); for the records around them (a block's BLOCK and ENDBLK, a SEQEND), their handle,
// owner and markers (a BLOCK's extended data is its block's, a SEQEND's layer as a rule that of
// what it closes). Null for a kind kept whole.
const std::bitset<1072>* notKeptBeside(std::string_view type)
{
    static const std::map<std::string, std::bitset<1072>, std::less<>> byType = [] {
        std::map<std::string, std::bitset<1072>, std::less<>> out;
        const auto set = [](std::bitset<1072>& bits, std::initializer_list<int> codes) {
            for (int code : codes)
                bits.set(static_cast<size_t>(code));
        };
        for (const char* kind :
             {"LINE", "CIRCLE", "LWPOLYLINE", "TEXT", "ATTDEF", "ATTRIB", "MTEXT", "INSERT",
              "LAYER", "STYLE", "BLOCK_RECORD", "APPID", "BLOCK", "ENDBLK", "SEQEND"}) {
            std::bitset<1072> bits;
            for (int code : zhost::dxfread::heldCodes(kind))
                bits.set(static_cast<size_t>(code));
            const std::string_view around(kind);
            if (around == "ENDBLK" || around == "SEQEND" || around == "BLOCK")
                set(bits, {5, 105, 330, 100});
            else
                set(bits, {5, 105, 330, 8, 6, 62, 420, 370, 60, 67, 100});
            if (around == "SEQEND")
                bits.set(8);
            if (around == "MTEXT")
                bits.reset(41); // kept as given beside the width
            if (around != "ENDBLK" && around != "SEQEND")
                for (size_t code = 1000; code < bits.size(); ++code)
                    bits.set(code);
            out.emplace(kind, bits);
        }
        return out;
    }();
    const auto it = byType.find(type);
    return it == byType.end() ? nullptr : &it->second;
}

} // namespace

zhost::DxfMemoryNeed zhost::dxfMemoryNeed(std::string_view text)
{
    DxfMemoryNeed need;
    // A string of up to 15 bytes is held in its group.
    constexpr size_t kInline = 15;
    unsigned long long lines = 0, recordGroups = 0;
    const auto recordEnds = [&] {
        if (recordGroups > kDxfManyGroups)
            need.groupsOfMany += recordGroups;
        recordGroups = 0;
    };
    // Where the groups stand: the section, the record's type and how its groups are kept.
    std::string_view section, type;
    bool sectionNamed = false;
    Keeping keeping = Keeping::Kept;
    bool xdataApart = false, lightweight = false;
    const std::bitset<1072>* modelled = nullptr;
    int code = -1;
    const char* const stop = text.data() + text.size();
    for (const char* at = text.data(); at < stop; ++lines) {
        const char* end = static_cast<const char*>(std::memchr(at, '\n', stop - at));
        if (!end)
            end = stop;
        const std::string_view line(at, static_cast<size_t>(end - at));
        if (lines % 2 != 0) {
            if (line.size() > kInline)
                need.stringBytes += line.size() - kInline;
            // Strings the model holds (names, texts) and those of extended data are held wide.
            const bool named = code == 1 || code == 2 || code == 3 || code == 6 || code == 7
                               || code == 8; // a text, name, tag, prompt, linetype, style, layer
            if ((keeping == Keeping::Modelled && named && modelled->test(static_cast<size_t>(code)))
                || (xdataApart && code >= 1000 && code <= 1009))
                need.wideChars += std::min(line.size(), kInline);
            if (code == 0) {
                const std::string_view read = dxfread::trimmed(line);
                sectionNamed = read == "SECTION";
                if (read == "ENDSEC")
                    section = std::string_view();
                if (read != type) {
                    type = read;
                    modelled = notKeptBeside(type);
                }
                const bool drawn = section == "ENTITIES" || section == "BLOCKS";
                const bool tableModelled = section == "TABLES"
                                           && (type == "LAYER" || type == "STYLE"
                                               || type == "BLOCK_RECORD" || type == "APPID");
                keeping = (drawn && modelled) || tableModelled ? Keeping::Modelled
                          : drawn                              ? Keeping::Packed
                                                               : Keeping::Kept;
                // The extended data of what becomes an object of the drawing is held apart, as
                // the result buffers the plug-in reads; a vertex's goes with its polyline.
                xdataApart = (drawn && type != "VERTEX" && type != "ENDBLK" && type != "SEQEND")
                             || tableModelled;
                // A layer, text style, application or block is a symbol of the drawing.
                if (tableModelled || (section == "BLOCKS" && type == "BLOCK"))
                    ++need.symbols;
                lightweight = drawn && type == "LWPOLYLINE";
            } else if (code == 2 && sectionNamed) {
                section = dxfread::trimmed(line);
                sectionNamed = false;
            }
        } else if (!dxfread::groupCode(line, code)) {
            code = -1;
            ++recordGroups;
        } else if (code == 0) {
            ++need.records;
            recordEnds();
        } else {
            ++recordGroups;
            if (code == 10 && lightweight)
                ++need.vertices;
            if (code >= 1000 && xdataApart)
                ++need.xdataGroups;
            else if (keeping == Keeping::Kept)
                ++need.keptGroups;
            else if (keeping == Keeping::Packed)
                ++need.packedGroups;
            else if (!modelled->test(static_cast<size_t>(code)))
                ++need.groupsBeside;
        }
        at = end + 1;
    }
    recordEnds();
    need.groups = lines / 2 + 1;
    need.bytes =
        text.size() + need.groups * kDxfBytesPerGroup + need.records * kDxfBytesPerRecord
        + need.groupsOfMany * kDxfBytesPerGroupOfMany + need.keptGroups * kDxfBytesPerKeptGroup
        + need.packedGroups * kDxfBytesPerPackedGroup + need.groupsBeside * kDxfBytesPerGroupBeside
        + need.xdataGroups * kDxfBytesPerXDataGroup + need.stringBytes * kDxfBytesPerStringByte
        + need.wideChars * kDxfBytesPerWideChar + need.symbols * kDxfBytesPerSymbol
        + need.vertices * kDxfBytesPerVertex + zhost::detail::OutlineRoom::kBytes;
    return need;
}
