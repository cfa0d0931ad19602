// The editor input: a queue of answer lines that every prompt reads, and the point and text
// prompts.
#include "app_internal.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <vector>

#include "zhost_sdk.h"

namespace zhost::detail {

namespace {

// Answer lines in order; the front is the next answer any prompt reads.
std::deque<std::string>& inputQueue()
{
    static std::deque<std::string> queue;
    return queue;
}

// from_chars rejects a leading '+', so one is skipped first, and "+" alone fails. The whole text
// must be a number: "1x" and "1 2" fail at the leftover characters.
bool parseNumber(const std::string& text, double& value)
{
    const char* first = text.data();
    const char* last = first + text.size();
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    const auto result = std::from_chars(first, last, value);
    // "nan" and "inf" are no coordinates, as "1e400" (out of range) is none.
    return result.ec == std::errc() && result.ptr == last && std::isfinite(value);
}

// "1 , 2   3,4" -> "1,2 3,4": blanks around commas belong to the point.
std::string normaliseBlanks(const std::string& text)
{
    // A run of blanks becomes one space, but only between two non-comma characters. Leading,
    // trailing and comma-adjacent runs vanish: " a  b ," gives "a b,".
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t') {
            size_t j = i;
            while (j < text.size() && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            const bool nextToComma =
                (j < text.size() && text[j] == ',') || (!out.empty() && out.back() == ',');
            if (!nextToComma && !out.empty() && j < text.size())
                out += ' ';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

// Splits at single spaces, relying on normaliseBlanks so that no empty word appears. Empty text
// gives no words.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        const size_t next = text.find(' ', i);
        out.push_back(text.substr(i, next == std::string::npos ? std::string::npos : next - i));
        if (next == std::string::npos)
            break;
        i = next + 1;
    }
    return out;
}

} // namespace

// "1,2" gives (1,2,0) with has3d false. An empty part ("1,,2"), four parts, or a blank left inside
// a part ("1 2,3") fails, and point is then left unwritten.
bool parsePoint(const std::string& text, AcGePoint3d& point, bool* has3d)
{
    const std::string t = normaliseBlanks(trimmed(text));
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = t.find(',', start);
        parts.push_back(
            t.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (parts.size() != 2 && parts.size() != 3)
        return false;
    double v[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < parts.size(); ++i)
        if (!parseNumber(parts[i], v[i]))
            return false;
    point = AcGePoint3d(v[0], v[1], v[2]);
    if (has3d)
        *has3d = parts.size() == 3;
    return true;
}

// Checks run in order: Enter, Escape, the verb forms, then a bare point. "pick 1,2" is a Pick, "1
// , 2" normalises to the single word "1,2" and is a Point, and a verb with a bad point keeps the
// Answer's default kind with the text kept. Only p1 records whether a z was given.
Answer parseAnswer(const std::string& line)
{
    Answer a;
    a.text = trimmed(line);
    const std::string t = normaliseBlanks(a.text);
    const std::string low = lower(t);
    if (low.empty() || low == "enter") {
        a.kind = AnswerKind::Enter;
        return a;
    }
    if (low == "escape" || low == "esc") {
        a.kind = AnswerKind::Escape;
        return a;
    }
    const std::vector<std::string> w = words(t);
    const std::string verb = lower(w.front());
    if ((verb == "pick" || verb == "move") && w.size() == 2) {
        if (parsePoint(w[1], a.p1, &a.p1Has3d))
            a.kind = verb == "pick" ? AnswerKind::Pick : AnswerKind::Move;
        return a;
    }
    if ((verb == "window" || verb == "crossing") && w.size() == 3) {
        if (parsePoint(w[1], a.p1, &a.p1Has3d) && parsePoint(w[2], a.p2))
            a.kind = verb == "window" ? AnswerKind::Window : AnswerKind::Crossing;
        return a;
    }
    if (w.size() == 1 && parsePoint(t, a.p1, &a.p1Has3d))
        a.kind = AnswerKind::Point;
    return a;
}

namespace {

struct Interactive
{
    zhost::InputProvider provider;
    // Set while the provider runs, so that a prompt inside a nested event loop cannot call it
    // again.
    bool asking = false;
    // The prompt now reading the input; selections set none and are the default.
    std::vector<zhost::InputRequest> prompts;
};

Interactive& interactive()
{
    static Interactive state;
    return state;
}

// An empty input at a prompt: the provider (a person at the interactive host) may answer.
// Prompts also come from the slots of modeless windows, outside any command; a peek from
// neither (the script runner looking ahead) asks nobody.
void askProvider()
{
    // Nobody is asked without a provider, while it is already asking, or when no prompt is open
    // and no command is running.
    Interactive& in = interactive();
    if (!in.provider || in.asking || (in.prompts.empty() && !commandRunning()))
        return;
    zhost::InputRequest request;
    if (!in.prompts.empty()) {
        // The innermost open prompt is the one waiting; otherwise a command is reading input
        // outside any prompt, which is treated as a selection.
        request = in.prompts.back();
    } else {
        request.kind = zhost::PromptKind::Selection;
        request.prompt = L"Select objects: ";
    }
    in.asking = true;
    // Clears asking on every exit, also when the provider throws.
    struct Done
    {
        bool& flag;
        ~Done() { flag = false; }
    } done{in.asking};
    // Copied: the provider may replace itself while it runs.
    const zhost::InputProvider provider = in.provider;
    provider(request);
}

} // namespace

void beginPrompt(const zhost::InputRequest& request)
{
    interactive().prompts.push_back(request);
}

void endPrompt()
{
    auto& prompts = interactive().prompts;
    if (!prompts.empty())
        prompts.pop_back();
}

// After the provider has been asked once, an input that is still empty gives null. The pointer
// stays valid only until the queue changes.
const std::string* peekInput()
{
    auto& q = inputQueue();
    if (q.empty())
        askProvider();
    return q.empty() ? nullptr : &q.front();
}

void consumeInput()
{
    auto& q = inputQueue();
    if (!q.empty())
        q.pop_front();
}

void resetInput()
{
    inputQueue().clear();
}

size_t inputSize()
{
    return inputQueue().size();
}

namespace {

std::wstring promptText(const ACHAR* prompt)
{
    return prompt ? std::wstring(prompt) : std::wstring();
}

// Pops the prompt on every return path of the caller, so the provider always sees the innermost
// prompt still open.
struct PromptScope
{
    explicit PromptScope(const zhost::InputRequest& request) { beginPrompt(request); }
    ~PromptScope() { endPrompt(); }
    PromptScope(const PromptScope&) = delete;
    PromptScope& operator=(const PromptScope&) = delete;
};

// A null base point leaves hasBasePoint false.
zhost::InputRequest pointRequest(zhost::PromptKind kind, const std::wstring& prompt,
                                 const ads_point basePoint)
{
    zhost::InputRequest request;
    request.kind = kind;
    request.prompt = prompt;
    if (basePoint) {
        request.hasBasePoint = true;
        request.basePoint = AcGePoint3d(basePoint[0], basePoint[1], basePoint[2]);
    }
    return request;
}

// A plug-in asks for the first corner of its selection window with a plain point prompt
// (MarkCables, ABOC: "Select the connectors on ..."); the host tells it by its words, as the
// host's own selection prompts say "Select" and window prompts name a corner.
bool asksForASelectionCorner(const std::wstring& prompt)
{
    // Lowercases the prompt and tests two things: a first word starting with "select", or "corner"
    // anywhere. "\nSelect the connectors" and "Specify opposite corner" match; "Pick a point" does
    // not.
    std::wstring words;
    for (const wchar_t c : prompt)
        words += static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    const size_t start = words.find_first_not_of(L" \t\r\n");
    if (start == std::wstring::npos)
        return false;
    return words.compare(start, 6, L"select") == 0 || words.find(L"corner") != std::wstring::npos;
}

// The point prompts: a point answers, Enter gives RTNONE, anything else Escape.
int getPoint(const zhost::InputRequest& request, ads_point result)
{
    // An answer of another kind, such as "pick 1,2" or a word, is not consumed, yet the prompt
    // still cancels. A 2D answer gets z 0. An input that stays empty also cancels.
    const std::wstring& text = request.prompt;
    const PromptScope scope(request);
    const std::string* line = peekInput();
    if (!line) {
        echoPrompt(text, kCancelEcho);
        return RTCAN;
    }
    const Answer a = parseAnswer(*line);
    switch (a.kind) {
    case AnswerKind::Point:
        consumeInput();
        echoPrompt(text, a.text);
        if (result) {
            result[0] = a.p1.x;
            result[1] = a.p1.y;
            result[2] = a.p1Has3d ? a.p1.z : 0.0;
        }
        return RTNORM;
    case AnswerKind::Enter:
        consumeInput();
        echoPrompt(text, std::string());
        return RTNONE;
    case AnswerKind::Escape:
        consumeInput();
        echoPrompt(text, kCancelEcho);
        return RTCAN;
    default:
        // Left for whoever reads the input next.
        echoPrompt(text, kCancelEcho);
        return RTCAN;
    }
}

} // namespace

} // namespace zhost::detail

using namespace zhost::detail;

// The base point is the last point of the path; an empty path gives no base point.
int zhost::detail::getPointAlong(const std::vector<AcGePoint3d>& path, const ACHAR* prompt,
                                 ads_point result)
{
    ads_point last = {0, 0, 0};
    if (!path.empty()) {
        last[0] = path.back().x;
        last[1] = path.back().y;
        last[2] = path.back().z;
    }
    zhost::InputRequest request =
        pointRequest(zhost::PromptKind::Point, promptText(prompt), path.empty() ? nullptr : last);
    request.path = path;
    return getPoint(request, result);
}

int acedGetPoint(const ads_point basePoint, const ACHAR* prompt, ads_point result)
{
    zhost::InputRequest request =
        pointRequest(zhost::PromptKind::Point, promptText(prompt), basePoint);
    // A plain point prompt is marked as a selection corner only when its words ask for one.
    request.selectionCorner = asksForASelectionCorner(request.prompt);
    return getPoint(request, result);
}

// A null base point gives RTERROR before any prompt opens or any input is read.
int acedGetCorner(const ads_point basePoint, const ACHAR* prompt, ads_point result)
{
    // The host needs the first corner to draw the rectangle from.
    if (!basePoint)
        return RTERROR;
    zhost::InputRequest request =
        pointRequest(zhost::PromptKind::Corner, promptText(prompt), basePoint);
    request.selectionCorner = true;
    return getPoint(request, result);
}

// Every answer except Escape is consumed as text, even one such as "pick 1,2". The text is trimmed
// but not normalised, and Enter gives an empty string with RTNORM. With cronly zero the text is
// cut at its first blank, so "ab cd" becomes "ab".
int acedGetString(int cronly, const ACHAR* prompt, ACHAR* result, size_t bufLen)
{
    if (!result || bufLen == 0)
        return RTERROR;
    result[0] = L'\0';
    const std::wstring text = promptText(prompt);
    zhost::InputRequest request;
    request.kind = zhost::PromptKind::String;
    request.prompt = text;
    const PromptScope scope(request);
    const std::string* line = peekInput();
    if (!line) {
        echoPrompt(text, kCancelEcho);
        return RTCAN;
    }
    const Answer a = parseAnswer(*line);
    if (a.kind == AnswerKind::Escape) {
        consumeInput();
        echoPrompt(text, kCancelEcho);
        return RTCAN;
    }
    std::string answer = a.kind == AnswerKind::Enter ? std::string() : a.text;
    if (!cronly) {
        const size_t blank = answer.find_first_of(" \t");
        if (blank != std::string::npos)
            answer.resize(blank);
    }
    consumeInput();
    echoPrompt(text, answer);
    const std::wstring wide = fromUtf8(answer);
    // One wide character is kept for the terminator. With bufLen 4, "hello" becomes "hel" and the
    // call returns RTINPUTTRUNCATED.
    const size_t n = std::min(wide.size(), bufLen - 1);
    std::wmemcpy(result, wide.data(), n);
    result[n] = L'\0';
    return n < wide.size() ? RTINPUTTRUNCATED : RTNORM;
}

namespace zhost {

// Appends behind any lines still waiting, so earlier answers are read first.
void pushInput(const std::string& line)
{
    inputQueue().push_back(line);
}

void pushInput(std::initializer_list<std::string> lines)
{
    for (const std::string& line : lines)
        inputQueue().push_back(line);
}

void pushInput(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        inputQueue().push_back(line);
}

void clearInput()
{
    inputQueue().clear();
}

std::vector<std::string> remainingInput()
{
    const auto& q = inputQueue();
    return std::vector<std::string>(q.begin(), q.end());
}

// An empty function removes the provider; prompts then cancel on empty input, as before.
void setInputProvider(InputProvider provider)
{
    interactive().provider = std::move(provider);
}

bool hasInputProvider()
{
    return static_cast<bool>(interactive().provider);
}

} // namespace zhost
