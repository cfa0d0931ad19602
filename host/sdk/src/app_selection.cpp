// Selection sets: picks, windows and crossings over the current space of the working database,
// computed from what each entity draws (zhost::entityOutline) and its extents.
#include "app_internal.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>

#include "dbents.h"
#include "zhost_sdk.h"

namespace zhost::detail {

namespace {

// Cell 1 of a selection-set name; entity names have 0 there.
constexpr Adesk::IntDbId kSetTag = 0x5353;

struct Selections
{
    std::map<Adesk::IntDbId, std::vector<AcDbObjectId>> sets;
    Adesk::IntDbId next = 1;
    double pickBox = 1.0;
    bool forceEmpty = false;
};

Selections& selections()
{
    static Selections state;
    return state;
}

std::vector<AcDbObjectId>* findSet(const ads_name ss)
{
    if (!ss || ss[1] != kSetTag)
        return nullptr;
    auto it = selections().sets.find(ss[0]);
    return it == selections().sets.end() ? nullptr : &it->second;
}

// ---- Geometry --------------------------------------------------------------------------

struct Rect
{
    double x0, y0, x1, y1;
    static Rect of(const AcGePoint3d& a, const AcGePoint3d& b)
    {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    }
};

constexpr double kEps = 1e-9;

bool inside(const Rect& r, double x, double y)
{
    return x >= r.x0 - kEps && x <= r.x1 + kEps && y >= r.y0 - kEps && y <= r.y1 + kEps;
}

// Liang-Barsky clipping: does the segment touch the rectangle?
bool segmentTouches(const Rect& r, const AcGePoint3d& a, const AcGePoint3d& b)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - (r.x0 - kEps), (r.x1 + kEps) - a.x, a.y - (r.y0 - kEps),
                         (r.y1 + kEps) - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

struct Candidate
{
    AcDbObjectId id;
    zhost::Segments outline;
    std::vector<zhost::ShownOutline> shown; // block definitions it shows, shared
    bool hasExtents = false;
    AcDbExtents extents;
};

// True when `hit` holds for a segment of the candidate's outline, shown definitions placed.
template <typename Hit>
bool anySegment(const Candidate& c, const Hit& hit)
{
    for (const auto& s : c.outline)
        if (hit(s.first, s.second))
            return true;
    for (const zhost::ShownOutline& piece : c.shown)
        for (const auto& s : *piece.segments)
            if (hit(piece.placement * s.first, piece.placement * s.second))
                return true;
    return false;
}

bool whollyInside(const Candidate& c, const Rect& r)
{
    if (c.hasExtents)
        return inside(r, c.extents.minPoint().x, c.extents.minPoint().y)
               && inside(r, c.extents.maxPoint().x, c.extents.maxPoint().y);
    const bool any = anySegment(c, [](const AcGePoint3d&, const AcGePoint3d&) { return true; });
    return any && !anySegment(c, [&](const AcGePoint3d& a, const AcGePoint3d& b) {
               return !inside(r, a.x, a.y) || !inside(r, b.x, b.y);
           });
}

bool crosses(const Candidate& c, const Rect& r)
{
    return whollyInside(c, r) || anySegment(c, [&](const AcGePoint3d& a, const AcGePoint3d& b) {
               return segmentTouches(r, a, b);
           });
}

// ---- Filter ----------------------------------------------------------------------------

bool wildcardMatch(const std::wstring& pattern, const std::wstring& text)
{
    // '*' any run, '?' one character; case-insensitive like the host's names.
    size_t p = 0, t = 0, star = std::wstring::npos, mark = 0;
    auto same = [](wchar_t a, wchar_t b) {
        return equalsNoCase(std::wstring(1, a), std::wstring(1, b));
    };
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || same(pattern[p], text[t]))) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = t;
        } else if (star != std::wstring::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*')
        ++p;
    return p == pattern.size();
}

bool matchesList(const std::wstring& list, const std::wstring& value)
{
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(L',', start);
        std::wstring item =
            list.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
        const size_t a = item.find_first_not_of(L' ');
        item = a == std::wstring::npos ? std::wstring()
                                       : item.substr(a, item.find_last_not_of(L' ') - a + 1);
        if (!item.empty() && wildcardMatch(item, value))
            return true;
        if (comma == std::wstring::npos)
            return false;
        start = comma + 1;
    }
}

struct Filter
{
    std::vector<std::wstring> types; // each must match (a node may hold a comma list)
    std::vector<std::wstring> layers;
    bool valid = true;
};

Filter readFilter(const resbuf* chain)
{
    Filter f;
    for (const resbuf* rb = chain; rb; rb = rb->rbnext) {
        if (rb->restype == RTDXF0 || rb->restype == 0) {
            f.types.push_back(rb->resval.rstring ? rb->resval.rstring : L"");
        } else if (rb->restype == 8) {
            f.layers.push_back(rb->resval.rstring ? rb->resval.rstring : L"");
        } else {
            // Other filter groups are not modelled; refusing beats selecting the wrong set.
            f.valid = false;
        }
    }
    return f;
}

// Candidates of the current space in append order, filtered. Read as the host's selection
// reads: beside whatever a command holds open (a space record open for write included); an
// entity open for write is mid-change and cannot be selected.
std::vector<Candidate> candidates(const Filter& filter)
{
    std::vector<Candidate> out;
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    if (!db)
        return out;
    zhost::forEachReadableEntity(db->currentSpaceId(), [&](AcDbObjectId id, const AcDbEntity* ent) {
        if (!filter.types.empty()) {
            const AcRxClass* cls = ent->isA();
            const std::wstring dxf = cls ? cls->dxfName() : L"";
            for (const std::wstring& t : filter.types)
                if (!matchesList(t, dxf))
                    return;
        }
        if (ent->visibility() != AcDb::kVisible)
            return;
        if (!filter.layers.empty()) {
            const std::wstring layer = ent->layer().wstring();
            for (const std::wstring& l : filter.layers)
                if (!matchesList(l, layer))
                    return;
        }
        Candidate c;
        c.id = id;
        zhost::entityOutline(ent, c.outline, c.shown);
        c.hasExtents = ent->getGeomExtents(c.extents) == Acad::eOk;
        out.push_back(std::move(c));
    });
    return out;
}

void addUnique(std::vector<AcDbObjectId>& set, const AcDbObjectId& id)
{
    if (std::find(set.begin(), set.end(), id) == set.end())
        set.push_back(id);
}

// The top-most (last appended) candidate near the point, or null id.
AcDbObjectId pickAt(const std::vector<Candidate>& all, const AcGePoint3d& p)
{
    const double h = selections().pickBox;
    const Rect box{p.x - h, p.y - h, p.x + h, p.y + h};
    for (auto c = all.rbegin(); c != all.rend(); ++c)
        if (crosses(*c, box))
            return c->id;
    return AcDbObjectId();
}

// Adds what the rectangle holds (crossing: or crosses); how many it found.
size_t addArea(std::vector<AcDbObjectId>& set, const std::vector<Candidate>& all,
               const AcGePoint3d& a, const AcGePoint3d& b, bool crossing)
{
    const Rect r = Rect::of(a, b);
    size_t found = 0;
    for (const Candidate& c : all)
        if (crossing ? crosses(c, r) : whollyInside(c, r)) {
            addUnique(set, c.id);
            ++found;
        }
    return found;
}

struct Mode
{
    bool single = false;
    bool pickOnly = false;
    bool prompts = false;
    wchar_t area = 0; // 'C', 'W' or 'X': no input
    bool valid = true;
};

Mode readMode(const ACHAR* text)
{
    Mode m;
    if (!text)
        return m;
    std::wstring s(text);
    size_t i = 0;
    while (i < s.size() && s[i] == L'_')
        ++i;
    s = s.substr(i);
    if (equalsNoCase(s, L"C") || equalsNoCase(s, L"W") || equalsNoCase(s, L"X")) {
        m.area = static_cast<wchar_t>(std::towupper(s[0]));
        return m;
    }
    for (i = 0; i < s.size(); ++i) {
        if (s.compare(i, 2, L"+.") == 0) {
            m.pickOnly = true;
            ++i;
        } else if (s[i] == L':' && i + 1 < s.size()) {
            const wchar_t f = static_cast<wchar_t>(std::towupper(s[i + 1]));
            if (f == L'S')
                m.single = true;
            else if (f == L'$')
                m.prompts = true;
            else if (std::wstring(L"ENUDLKR?").find(f) == std::wstring::npos)
                m.valid = false;
            ++i;
        } else {
            m.valid = false;
        }
    }
    return m;
}

int storeSet(std::vector<AcDbObjectId> ids, ads_name ss, bool allowEmpty)
{
    if (ids.empty() && !allowEmpty)
        return RTERROR;
    Selections& s = selections();
    const Adesk::IntDbId n = s.next++;
    s.sets[n] = std::move(ids);
    ss[0] = n;
    ss[1] = kSetTag;
    return RTNORM;
}

// One selection operation from the input: Found (it ran, found counting what it found), Done
// (Enter) or Cancel.
enum class Step { Found, Done, Cancel };

struct PromptEnd
{
    ~PromptEnd() { endPrompt(); }
};

// The other corner of the window a click beside everything started at first: left to right a
// window, right to left a crossing. Escape, or an answer that is no point (left in the input),
// cancels the selection; Enter drops the window and finds nothing.
Step impliedWindow(const AcGePoint3d& first, const std::vector<Candidate>& all,
                   std::vector<AcDbObjectId>& set, size_t& found)
{
    static const std::wstring prompt = L"Specify opposite corner: ";
    zhost::InputRequest request;
    request.kind = zhost::PromptKind::Corner;
    request.prompt = prompt;
    request.hasBasePoint = true;
    request.basePoint = first;
    request.selectionCorner = true;
    request.selectionWindow = true;
    request.selected = set;
    beginPrompt(request);
    const PromptEnd promptEnd;
    const std::string* next = peekInput();
    const Answer corner = next ? parseAnswer(*next) : Answer();
    switch (corner.kind) {
    case AnswerKind::Point:
        consumeInput();
        echoPrompt(prompt, corner.text);
        found = addArea(set, all, first, corner.p1, corner.p1.x < first.x);
        return Step::Found;
    case AnswerKind::Enter:
        consumeInput();
        echoPrompt(prompt, std::string());
        return Step::Found;
    case AnswerKind::Escape:
        consumeInput();
        echoPrompt(prompt, kCancelEcho);
        return Step::Cancel;
    default:
        echoPrompt(prompt, kCancelEcho);
        return Step::Cancel;
    }
}

Step selectOnce(const std::wstring& prompt, const Mode& mode, const std::vector<Candidate>& all,
                std::vector<AcDbObjectId>& set, size_t& found)
{
    found = 0;
    // Announced like the point prompts, so a person at the interactive host can answer it and
    // see what is selected so far.
    zhost::InputRequest request;
    request.kind = zhost::PromptKind::Selection;
    request.prompt = prompt;
    request.selected = set;
    beginPrompt(request);
    const PromptEnd promptEnd;
    const std::string* line = peekInput();
    if (!line) {
        echoPrompt(prompt, kCancelEcho);
        return Step::Cancel;
    }
    const Answer a = parseAnswer(*line);
    switch (a.kind) {
    case AnswerKind::Enter:
        consumeInput();
        echoPrompt(prompt, std::string());
        return Step::Done;
    case AnswerKind::Escape:
        consumeInput();
        echoPrompt(prompt, kCancelEcho);
        return Step::Cancel;
    case AnswerKind::Pick:
    case AnswerKind::Point: {
        consumeInput();
        echoPrompt(prompt, a.text);
        const AcDbObjectId hit = pickAt(all, a.p1);
        if (!hit.isNull()) {
            addUnique(set, hit);
            found = 1;
            return Step::Found;
        }
        // A pick, or a point where only picks are taken, finds nothing beside everything; a
        // click (a point) there starts a window.
        if (a.kind == AnswerKind::Pick || mode.pickOnly)
            return Step::Found;
        return impliedWindow(a.p1, all, set, found);
    }
    case AnswerKind::Window:
    case AnswerKind::Crossing:
        if (mode.pickOnly)
            break;
        consumeInput();
        echoPrompt(prompt, a.text);
        found = addArea(set, all, a.p1, a.p2, a.kind == AnswerKind::Crossing);
        return Step::Found;
    default:
        break;
    }
    // Not a selection answer: it stays in the input and the selection is cancelled.
    echoPrompt(prompt, kCancelEcho);
    return Step::Cancel;
}

// The prompts of a selection set until it ends: Enter, or with single selection the first
// operation that finds something. One that finds nothing says so and asks again, as the host
// does; a single pick-only prompt (one object by its own prompt) ends there, and the plug-in
// tells its user.
int selectUntilDone(const std::wstring& prompt, const Mode& mode, const std::vector<Candidate>& all,
                    ads_name ss)
{
    std::vector<AcDbObjectId> set;
    while (true) {
        size_t found = 0;
        const Step step = selectOnce(prompt, mode, all, set, found);
        if (step == Step::Cancel)
            return RTCAN;
        if (step == Step::Done || (mode.single && (found > 0 || mode.pickOnly)))
            return storeSet(std::move(set), ss, false);
        if (found == 0) {
            ensureLineStart();
            writeLine("0 found\n");
        }
    }
}

} // namespace

void resetSelections()
{
    Selections& s = selections();
    s.sets.clear();
    s.next = 1;
    s.pickBox = 1.0;
    s.forceEmpty = false;
}

} // namespace zhost::detail

using namespace zhost::detail;

int acedSSGet(const ACHAR* mode, const void* pt1, const void* pt2, const resbuf* filter,
              ads_name ss)
{
    if (!ss)
        return RTERROR;
    ss[0] = 0;
    ss[1] = 0;
    if (selections().forceEmpty)
        return storeSet({}, ss, true);
    const Mode m = readMode(mode);
    const Filter f = readFilter(filter);
    if (!m.valid || !f.valid)
        return RTERROR;
    if (!acdbHostApplicationServices()->workingDatabase())
        return RTERROR;
    const std::vector<Candidate> all = candidates(f);
    std::vector<AcDbObjectId> set;

    if (m.area) {
        if (m.area == L'X') {
            for (const Candidate& c : all)
                set.push_back(c.id);
        } else {
            if (!pt1 || !pt2)
                return RTERROR;
            const auto* a = static_cast<const ads_real*>(pt1);
            const auto* b = static_cast<const ads_real*>(pt2);
            addArea(set, all, AcGePoint3d(a[0], a[1], a[2]), AcGePoint3d(b[0], b[1], b[2]),
                    m.area == L'C');
        }
        return storeSet(std::move(set), ss, false);
    }

    std::wstring prompt = L"Select objects: ";
    if (m.prompts && pt1) {
        const auto* texts = static_cast<const ACHAR* const*>(pt1);
        if (texts[0])
            prompt = texts[0];
    }
    return selectUntilDone(prompt, m, all, ss);
}

int acedSSLength(const ads_name ss, Adesk::Int32* len)
{
    const std::vector<AcDbObjectId>* set = findSet(ss);
    if (!set || !len)
        return RTERROR;
    *len = static_cast<Adesk::Int32>(set->size());
    return RTNORM;
}

int acedSSName(const ads_name ss, Adesk::Int32 i, ads_name entity)
{
    const std::vector<AcDbObjectId>* set = findSet(ss);
    if (!set || !entity || i < 0 || static_cast<size_t>(i) >= set->size())
        return RTERROR;
    ads_name name = {0, 0};
    if (acdbGetAdsName(name, (*set)[static_cast<size_t>(i)]) != Acad::eOk)
        return RTERROR;
    entity[0] = name[0];
    entity[1] = name[1];
    return RTNORM;
}

int acedSSFree(const ads_name ss)
{
    if (!findSet(ss))
        return RTERROR;
    selections().sets.erase(ss[0]);
    return RTNORM;
}

namespace zhost {

void setPickBox(double halfSize)
{
    selections().pickBox = halfSize > 0.0 ? halfSize : 0.0;
}

double pickBox()
{
    return selections().pickBox;
}

void setForceEmptySelection(bool on)
{
    selections().forceEmpty = on;
}

int selectionSetsAllocated()
{
    return static_cast<int>(selections().sets.size());
}

} // namespace zhost
