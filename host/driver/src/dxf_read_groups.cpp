// Reading ASCII DXF: the file as groups (code and value) and records.
#include "dxf_read.h"

#include <cstring>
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

bool validLineWeight(long v)
{
    static const std::set<long> valid{-3, -2, -1, 0,  5,  9,  13,  15,  18,  20,  25,  30,  35, 40,
                                      50, 53, 60, 70, 80, 90, 100, 106, 120, 140, 158, 200, 211};
    return valid.count(v) != 0;
}

void Parser::tokenize()
{
    size_t pos = 0;
    if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        pos = 3;
    if (m_text.compare(pos, 18, "AutoCAD Binary DXF") == 0)
        fail(0, "binary DXF files are not supported; save the drawing as ASCII DXF");
    // What the drawing would take is counted before any of it is taken: every group is held
    // once while reading and becomes part of an object.
    size_t lines = 0;
    for (const char* at = m_text.data() + pos;
         (at = static_cast<const char*>(std::memchr(at, '\n', m_text.data() + m_text.size() - at)));
         ++at)
        ++lines;
    const unsigned long long groups = lines / 2 + 1;
    if (groups * zhost::kDxfBytesPerGroup > static_cast<unsigned long long>(zhost::kMaxDxfMemory))
        fail(0, "the drawing would need more than " + std::to_string(zhost::kMaxDxfMemory >> 20)
                    + " MB of memory to open (" + std::to_string(groups) + " groups); the limit is "
                    + std::to_string(zhost::kMaxDxfMemory >> 20) + " MB");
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
        std::string c = trim(codeLine);
        if (c.empty() && pos >= m_text.size())
            break; // a blank last line
        int code = 0;
        auto res = std::from_chars(c.data(), c.data() + c.size(), code);
        if (c.empty() || res.ec != std::errc() || res.ptr != c.data() + c.size() || code < 0
            || code > 1071)
            fail(codeAt, "\"" + shortValue(codeLine) + "\" is not a DXF group code");
        if (!nextLine(value))
            fail(codeAt, "the file ends inside a group (cut short?)");
        if (code == 999)
            continue; // comment
        m_tags.push_back({code, value, codeAt});
    }
    if (m_tags.empty())
        fail(0, "the file is empty");
}

const Tag& Parser::next(const char* what)
{
    if (atEnd())
        fail(m_tags.empty() ? 0 : m_tags.back().line,
             std::string("the file ends before ") + what + " (cut short?)");
    return m_tags[m_pos++];
}

std::vector<Record> Parser::records(const std::string& section)
{
    std::vector<Record> out;
    while (true) {
        const Tag& t = next(("the end of section " + section).c_str());
        if (t.code == 0) {
            std::string type = upper(trim(t.value));
            if (type == "ENDSEC")
                return out;
            if (type == "EOF" || type == "SECTION")
                fail(t.line, "section " + section + " is not closed by ENDSEC");
            out.push_back({type, t.line, {&t + 1, &t + 1}});
            continue;
        }
        if (out.empty())
            fail(t.line, "group " + std::to_string(t.code) + " outside of any object in section "
                             + section);
        out.back().tags.last = &t + 1;
    }
}

Entity Parser::entity(const Record& r)
{
    Entity e;
    e.type = r.type;
    e.line = r.line;
    bool inGroup = false, embedded = false, inXdata = false;
    for (const Tag& t : r.tags) {
        if (inXdata || t.code == 1001) {
            inXdata = true;
            e.xdata.push_back(t);
            continue;
        }
        if (t.code == 102) {
            // Application groups ("{ACAD_REACTORS" ... "}") hold links, not geometry.
            inGroup = trim(t.value).rfind("{", 0) == 0;
            e.links.push_back(t);
            continue;
        }
        if (inGroup) {
            e.links.push_back(t);
            continue;
        }
        if (t.code == 101) {
            embedded = true; // an embedded object runs to the extended data
            e.embeddedObject = true;
        }
        if (embedded)
            continue;
        e.body.push_back(t);
    }
    if (inGroup)
        fail(r.line, r.type + ": a group opened with 102 is not closed");
    return e;
}

} // namespace zhost::dxfread
