// Runtime: the system registry, the dynamic linker, the command stack, running commands and
// the queue of strings sent to the command line.
#include "app_internal.h"

#include <memory>

#include "zhost_sdk.h"

namespace zhost::detail {

namespace {

// A command group: its name and the commands it owns, in registration order; dropping a command or
// the group frees the AcEdCommand objects.
struct Group
{
    std::wstring name;
    std::vector<std::unique_ptr<AcEdCommand>> commands;
};

// One string sent to a document's command line; document becomes null when that document closes,
// and runQueuedCommands then reports and drops the string.
struct QueuedString
{
    AcApDocument* document;
    std::wstring text;
    bool activate;
    bool echo;
};

// All runtime state, one shared instance; resetRuntimeRecords clears the records and the queue but
// keeps groups and active, and only clearCommands empties groups.
struct Runtime
{
    std::vector<Group> groups;
    std::vector<LinkerCall> linkerCalls;
    std::deque<QueuedString> queue;
    std::vector<std::wstring> sent;
    // One token list per acedCommandS call, in call order.
    std::vector<std::vector<std::wstring>> commandS;
    int postCommandPrompts = 0;
    int commandExceptions = 0;
    int regens = 0;
    std::vector<std::wstring> active; // running commands, outermost first
};

// Function-local static, so the state is built on first use by any caller.
Runtime& runtime()
{
    static Runtime state;
    return state;
}

// A typed name: leading "." (the host's own command) and "_" (global name) are dropped.
struct TypedName
{
    std::wstring name;
    bool globalOnly = false;
};

// Any run of leading "_" and "." is stripped, and a "_" anywhere in it sets globalOnly: "._LINE"
// gives "LINE" global-only, ".LINE" gives "LINE" matched by either name.
TypedName splitTyped(const std::wstring& typed)
{
    TypedName t;
    size_t i = 0;
    while (i < typed.size() && (typed[i] == L'_' || typed[i] == L'.')) {
        if (typed[i] == L'_')
            t.globalOnly = true;
        ++i;
    }
    t.name = typed.substr(i);
    return t;
}

// These names are handled inside runOne before the registry is searched, so a registered command
// with either name never runs from a typed line.
bool isHostCommand(const std::wstring& name)
{
    return equalsNoCase(name, L"REGENALL") || equalsNoCase(name, L"PLINE");
}

// A global name always matches; a local name only when the typed text had no "_". Within one group
// the earliest registered command wins.
AcEdCommand* findCommand(const std::wstring& typed)
{
    const TypedName t = splitTyped(typed);
    if (t.name.empty())
        return nullptr;
    auto& groups = runtime().groups;
    // The group registered last wins, as on the host.
    for (auto g = groups.rbegin(); g != groups.rend(); ++g)
        for (const auto& cmd : g->commands)
            if (equalsNoCase(cmd->globalName(), t.name)
                || (!t.globalOnly && equalsNoCase(cmd->localName(), t.name)))
                return cmd.get();
    return nullptr;
}

// Case-insensitive; addCommand relies on it to keep a single group per name.
Group* findGroup(const std::wstring& name)
{
    for (Group& g : runtime().groups)
        if (equalsNoCase(g.name, name))
            return &g;
    return nullptr;
}

// "  LINE\r\n" gives "LINE"; text of whitespace only gives an empty string.
std::wstring trimmedWide(const std::wstring& text)
{
    const wchar_t* ws = L" \t\r\n";
    const size_t first = text.find_first_not_of(ws);
    if (first == std::wstring::npos)
        return std::wstring();
    return text.substr(first, text.find_last_not_of(ws) - first + 1);
}

// Runs one typed line and returns true when a host or registered command ran, even if it threw; an
// empty or unknown name returns false. With echo the "Command:" line is written even for an empty
// name.
bool runOne(const std::wstring& typed, bool echo)
{
    const std::wstring name = trimmedWide(typed);
    if (echo) {
        ensureLineStart();
        writeLine("Command: " + toUtf8(name) + "\n");
    }
    if (name.empty())
        return false;
    const TypedName t = splitTyped(name);
    // PLINE is pushed on active so commandRunning is true while it asks for points and queued
    // strings wait for it.
    if (equalsNoCase(t.name, L"PLINE")) {
        runtime().active.push_back(L"PLINE");
        drawPolyline();
        runtime().active.pop_back();
        return true;
    }
    // Only REGENALL can reach this, since PLINE returned above.
    if (isHostCommand(t.name)) {
        // A redraw: nothing in the drawing changes.
        ++runtime().regens;
        writeLine("Regenerating model.\n");
        return true;
    }
    AcEdCommand* cmd = findCommand(name);
    if (!cmd) {
        ensureLineStart();
        writeLine("Unknown command \"" + toUtf8(name) + "\".\n");
        return false;
    }
    // Function and global name are copied before the call so the message and stack entry never
    // read cmd afterwards, as the command may remove itself through removeCmd and free cmd.
    const AcRxFunctionPtr fn = cmd->functionAddr();
    const std::wstring global = cmd->globalName();
    runtime().active.push_back(global);
    // Every exception is caught and counted, so active is always popped and stays balanced with
    // the push above.
    try {
        fn();
    } catch (const std::exception& e) {
        ++runtime().commandExceptions;
        ensureLineStart();
        writeLine("Unhandled exception in command " + toUtf8(global) + ": " + e.what() + "\n");
    } catch (...) {
        ++runtime().commandExceptions;
        ensureLineStart();
        writeLine("Unhandled exception in command " + toUtf8(global) + ".\n");
    }
    runtime().active.pop_back();
    return true;
}

} // namespace

bool commandRunning()
{
    return !runtime().active.empty();
}

// The text is also kept in sent, which running the queue does not clear.
void queueString(AcApDocument* doc, const std::wstring& text, bool activate, bool echo)
{
    runtime().queue.push_back({doc, text, activate, echo});
    runtime().sent.push_back(text);
}

void noteCommandS(std::vector<std::wstring> tokens)
{
    runtime().commandS.push_back(std::move(tokens));
}

void resetRuntimeRecords()
{
    Runtime& r = runtime();
    r.linkerCalls.clear();
    r.queue.clear();
    r.sent.clear();
    r.commandS.clear();
    r.postCommandPrompts = 0;
    r.commandExceptions = 0;
    r.regens = 0;
}

// Entries are nulled instead of erased so queue order is kept and the drop is reported when the
// entry's turn comes.
void forgetQueuedFor(AcApDocument* doc)
{
    for (QueuedString& q : runtime().queue)
        if (q.document == doc)
            q.document = nullptr;
}

} // namespace zhost::detail

using namespace zhost::detail;

// ---- Commands and registry -------------------------------------------------------------

const ACHAR* AcEdCommand::groupName() const
{
    return m_group.c_str();
}
const ACHAR* AcEdCommand::globalName() const
{
    return m_global.c_str();
}
const ACHAR* AcEdCommand::localName() const
{
    return m_local.c_str();
}
Adesk::Int32 AcEdCommand::commandFlags() const
{
    return m_flags;
}
AcRxFunctionPtr AcEdCommand::functionAddr() const
{
    return m_function;
}
int AcEdCommand::functionCode() const
{
    return m_fcode;
}

ZHOST_RX_DEFINE_MEMBERS(AcRxDictionary, AcRxObject, L"")
ZHOST_RX_DEFINE_MEMBERS(AcRxDynamicLinker, AcRxObject, L"")
ZHOST_RX_DEFINE_MEMBERS(AcEdCommandStack, AcRxObject, L"")

AcRxDictionary::~AcRxDictionary() = default;
AcRxDynamicLinker::~AcRxDynamicLinker() = default;
AcEdCommandStack::~AcEdCommandStack() = default;

namespace {

AcRxDynamicLinker& dynamicLinker()
{
    static AcRxDynamicLinker linker;
    return linker;
}

AcEdCommandStack& commandStack()
{
    static AcEdCommandStack stack;
    return stack;
}

} // namespace

// Only two keys are known; both return function-static objects, the same ones for every
// dictionary.
AcRxObject* AcRxDictionary::at(const ACHAR* key) const
{
    if (!key)
        return nullptr;
    const std::wstring k(key);
    if (k == L"DynamicLinker")
        return &dynamicLinker();
    if (k == L"ACAD_REGISTERED_COMMANDS")
        return &commandStack();
    return nullptr;
}

AcRxDictionary* acrxSysRegistry()
{
    static AcRxDictionary registry;
    return &registry;
}

// Each linker call is recorded with its id; it succeeds for any non-null id.
bool AcRxDynamicLinker::unlockApplication(void* appId) const
{
    runtime().linkerCalls.push_back({"unlockApplication", appId});
    return appId != nullptr;
}

bool AcRxDynamicLinker::registerAppMDIAware(void* appId) const
{
    runtime().linkerCalls.push_back({"registerAppMDIAware", appId});
    return appId != nullptr;
}

// On any failure *cmdPtrRet stays null. An empty local name falls back to the global one; names
// with whitespace are refused, as a typed line is trimmed and split on line breaks. Duplicates are
// checked only inside the group, so another group may reuse a name and then shadows it, being
// searched first.
Acad::ErrorStatus
AcEdCommandStack::addCommand(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName,
                             const ACHAR* cmdLocalName, Adesk::Int32 commandFlags,
                             AcRxFunctionPtr functionAddr, AcEdUIContext* UIContext, int fcode,
                             AcRxResourceInstance hResourceHandle, AcEdCommand** cmdPtrRet)
{
    (void)UIContext;
    (void)hResourceHandle;
    if (cmdPtrRet)
        *cmdPtrRet = nullptr;
    if (!cmdGroupName || !*cmdGroupName || !cmdGlobalName || !*cmdGlobalName || !functionAddr)
        return Acad::eInvalidInput;
    const std::wstring global(cmdGlobalName);
    const std::wstring local = cmdLocalName && *cmdLocalName ? std::wstring(cmdLocalName) : global;
    if (global.find_first_of(L" \t\r\n") != std::wstring::npos
        || local.find_first_of(L" \t\r\n") != std::wstring::npos)
        return Acad::eInvalidInput;
    // The group pointer is taken after any push_back, so a reallocation of groups cannot leave it
    // dangling.
    Group* group = findGroup(cmdGroupName);
    if (group) {
        for (const auto& cmd : group->commands)
            if (equalsNoCase(cmd->m_global, global) || equalsNoCase(cmd->m_local, local))
                return Acad::eDuplicateRecordName;
    } else {
        runtime().groups.push_back(Group{cmdGroupName, {}});
        group = &runtime().groups.back();
    }
    // The group owns the command; the pointer handed back stays valid until removeCmd, removeGroup
    // or clearCommands frees it.
    std::unique_ptr<AcEdCommand> cmd(new AcEdCommand);
    cmd->m_group = group->name;
    cmd->m_global = global;
    cmd->m_local = local;
    cmd->m_flags = commandFlags;
    cmd->m_function = functionAddr;
    cmd->m_fcode = fcode;
    if (cmdPtrRet)
        *cmdPtrRet = cmd.get();
    group->commands.push_back(std::move(cmd));
    return Acad::eOk;
}

// Matches the global name only; a group left empty stays registered.
Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* cmdGroupName, const ACHAR* cmdGlobalName)
{
    if (!cmdGroupName || !cmdGlobalName)
        return Acad::eInvalidInput;
    Group* group = findGroup(cmdGroupName);
    if (!group)
        return Acad::eKeyNotFound;
    for (auto it = group->commands.begin(); it != group->commands.end(); ++it) {
        if (equalsNoCase((*it)->m_global, cmdGlobalName)) {
            group->commands.erase(it);
            return Acad::eOk;
        }
    }
    return Acad::eKeyNotFound;
}

// Erasing the group frees every command it owns.
Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* groupName)
{
    if (!groupName)
        return Acad::eInvalidInput;
    auto& groups = runtime().groups;
    for (auto it = groups.begin(); it != groups.end(); ++it) {
        if (equalsNoCase(it->name, groupName)) {
            groups.erase(it);
            return Acad::eOk;
        }
    }
    return Acad::eKeyNotFound;
}

// Same matching as a typed name, "_" and "." prefixes included.
AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* cmdName) const
{
    return cmdName ? findCommand(cmdName) : nullptr;
}

// ---- Recorded editor calls -------------------------------------------------------------

int acedCommandS(int rtype, ...)
{
    va_list args;
    va_start(args, rtype);
    std::vector<std::wstring> tokens;
    int status = RTNORM;
    for (int type = rtype; type != RTNONE && type != 0; type = va_arg(args, int)) {
        switch (type) {
        case RTSTR: {
            const ACHAR* s = va_arg(args, const ACHAR*);
            tokens.push_back(s ? std::wstring(s) : std::wstring());
            break;
        }
        // Values are printed with std::to_wstring, six decimals: 1.5 gives "1.500000".
        case RTREAL:
        case RTANG:
            tokens.push_back(std::to_wstring(va_arg(args, double)));
            break;
        case RTSHORT:
            // A short arrives as int after default argument promotion, so it is read as int.
            tokens.push_back(std::to_wstring(va_arg(args, int)));
            break;
        case RTLONG:
            tokens.push_back(std::to_wstring(va_arg(args, Adesk::Int32)));
            break;
        case RTPOINT:
        case RT3DPOINT: {
            const ads_real* p = va_arg(args, const ads_real*);
            if (!p) {
                status = RTERROR;
                break;
            }
            // Example: RTPOINT with {1, 2} gives "(1.000000,2.000000)"; RT3DPOINT adds the third
            // value.
            std::wstring text = L"(" + std::to_wstring(p[0]) + L"," + std::to_wstring(p[1]);
            if (type == RT3DPOINT)
                text += L"," + std::to_wstring(p[2]);
            tokens.push_back(text + L")");
            break;
        }
        case RTENAME: {
            const Adesk::IntDbId* n = va_arg(args, const Adesk::IntDbId*);
            tokens.push_back(n ? L"<entity " + std::to_wstring(n[0]) + L">"
                               : std::wstring(L"<null>"));
            break;
        }
        default:
            // An argument type the stand-in does not read: the rest cannot be walked safely.
            status = RTERROR;
            break;
        }
        if (status != RTNORM)
            break;
    }
    va_end(args);
    noteCommandS(tokens);
    std::wstring line;
    for (const std::wstring& t : tokens)
        line += (line.empty() ? L"" : L" ") + (t.empty() ? std::wstring(L"\"\"") : t);
    ensureLineStart();
    writeLine("Command: " + toUtf8(line) + "\n");
    return status;
}

// Only counted; nothing is written.
void acedPostCommandPrompt()
{
    ++runtime().postCommandPrompts;
}

// ---- Test and host program API ---------------------------------------------------------

namespace zhost {

std::vector<std::wstring> commandGroups()
{
    std::vector<std::wstring> out;
    for (const auto& g : runtime().groups)
        out.push_back(g.name);
    return out;
}

std::vector<CommandInfo> registeredCommands()
{
    std::vector<CommandInfo> out;
    for (const auto& g : runtime().groups)
        for (const auto& c : g.commands)
            out.push_back({g.name, c->globalName(), c->localName(), c->commandFlags()});
    return out;
}

std::vector<std::wstring> commandNames(const std::wstring& group)
{
    std::vector<std::wstring> out;
    if (const Group* g = findGroup(group))
        for (const auto& c : g->commands)
            out.push_back(c->globalName());
    return out;
}

// True for the host's own names as well as registered ones, after trimming and prefix rules.
bool isCommand(const std::wstring& name)
{
    const std::wstring n = trimmedWide(name);
    return isHostCommand(splitTyped(n).name) || findCommand(n) != nullptr;
}

void clearCommands()
{
    runtime().groups.clear();
}

// A nested call from inside a running command leaves queued strings for the outermost call to run.
bool runCommand(const std::wstring& name)
{
    const bool ran = runOne(name, true);
    if (!commandRunning())
        runQueuedCommands();
    return ran;
}

bool runCommand(const std::string& nameUtf8)
{
    return runCommand(fromUtf8(nameUtf8));
}

// Returns the number of lines run. The cap is checked once per queued string, so one string with
// many lines can run past it.
int runQueuedCommands()
{
    // Queued strings wait for the outermost command.
    if (commandRunning())
        return 0;
    // A command that queues itself again would never end: stop after a generous number.
    constexpr int kMaxQueued = 10000;
    int ran = 0;
    auto& queue = runtime().queue;
    while (!queue.empty()) {
        if (ran >= kMaxQueued) {
            ensureLineStart();
            writeLine("Too many queued commands; the rest of the queue is dropped.\n");
            queue.clear();
            break;
        }
        // Copied and popped before running, so strings its commands queue go behind the rest of
        // the queue.
        const QueuedString q = queue.front();
        queue.pop_front();
        if (!q.document) {
            ensureLineStart();
            writeLine("Queued text for a closed drawing is dropped: " + toUtf8(trimmedWide(q.text))
                      + "\n");
            continue;
        }
        if (q.activate && acDocManager->curDocument() != q.document)
            setCurrentDocument(q.document);
        // Each line ended by Enter runs; text after the last line break stays typed on the
        // command line and runs nothing.
        size_t start = 0;
        // Example: "LINE\n\nCIRCLE" runs LINE, skips the empty line, and only echoes "CIRCLE" as
        // typed.
        while (true) {
            const size_t end = q.text.find(L'\n', start);
            if (end == std::wstring::npos) {
                const std::wstring rest = trimmedWide(q.text.substr(start));
                if (!rest.empty()) {
                    ensureLineStart();
                    writeLine("Command: " + toUtf8(rest) + "\n");
                }
                break;
            }
            const std::wstring line = trimmedWide(q.text.substr(start, end - start));
            start = end + 1;
            if (line.empty())
                continue;
            runOne(line, q.echo);
            ++ran;
        }
    }
    return ran;
}

// Includes strings of closed documents not yet dropped.
std::vector<std::wstring> queuedStrings()
{
    std::vector<std::wstring> out;
    for (const auto& q : runtime().queue)
        out.push_back(q.text);
    return out;
}

// Every text passed to queueString since the last reset, run or not.
std::vector<std::wstring> sentStrings()
{
    return runtime().sent;
}

// The innermost running command's global name, or PLINE; empty when none runs.
std::wstring activeCommand()
{
    const auto& active = runtime().active;
    return active.empty() ? std::wstring() : active.back();
}

int commandExceptionCount()
{
    return runtime().commandExceptions;
}

int regenCount()
{
    return runtime().regens;
}

std::vector<LinkerCall> linkerCalls()
{
    return runtime().linkerCalls;
}

std::vector<std::vector<std::wstring>> commandSCalls()
{
    return runtime().commandS;
}

int postCommandPromptCount()
{
    return runtime().postCommandPrompts;
}

// Registered commands and groups survive the reset; clearCommands removes them.
void resetForTest()
{
    closeAllDocuments();
    detail::resetDocuments();
    detail::resetInput();
    detail::resetCommandLine();
    detail::resetRuntimeRecords();
    detail::resetSelections();
    detail::resetJigRecords();
}

} // namespace zhost
