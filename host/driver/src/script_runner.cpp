// Host scripts: every line not taken by a prompt of the running command is an action.
#include "app_internal.h"
#include "driver_internal.h"

#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "zhost.h"
#include "zhost_dxf.h"
#include "zhost_files.h"

namespace zhost {

AcApDocument* openDocument(const std::wstring& path, std::string* error)
{
    const std::string absolute = absolutePath(pathFromWide(path));
    // A save that did not finish: its leftovers go, and a file it tore is read from its copy.
    const UnfinishedSaves unfinished = settleUnfinishedSaves(absolute);
    std::string said;
    for (const std::string& line : unfinished.said)
        said += line + "\n";
    std::vector<std::string> leftOut;
    AcDbDatabase* db = nullptr;
    if (!unfinished.tornCopy.empty())
        db =
            loadDxfText(unfinished.earlierText, error, "\"" + unfinished.tornCopy + "\"", &leftOut);
    else if (!unfinished.unreadable)
        db = loadDxf(absolute, error, &leftOut);
    if (!db) {
        if (error && !said.empty())
            *error += (error->empty() ? "" : "\n") + said.substr(0, said.size() - 1);
        return nullptr;
    }
    if (!said.empty()) {
        detail::ensureLineStart();
        detail::writeLine(said);
    }
    // Never dropped silently: the user learns on opening what the next save will not hold.
    if (!leftOut.empty()) {
        detail::ensureLineStart();
        std::string text = "Not kept from " + absolute + ":\n";
        for (const std::string& line : leftOut)
            text += "  " + line + "\n";
        detail::writeLine(text);
    }
    const std::string units = unitsNotice(db, absolute);
    if (!units.empty()) {
        detail::ensureLineStart();
        detail::writeLine(units + "\n");
    }
    return adoptDocument(pathToWide(absolute), db);
}

std::string dumpDocument(AcApDocument* doc)
{
    if (!doc)
        doc = acDocManager->curDocument();
    if (!doc || !doc->database())
        return std::string();
    return dumpDatabase(doc->database());
}

ScriptRunner::ScriptRunner()
{
    for (const HostAction& action : hostActions())
        setAction(action.verb, action.run);
    detail::addWindowActions(*this);
}

ScriptRunner::~ScriptRunner() = default;

std::string LedgerWatch::check()
{
    std::string state;
    if (openObjectCount() > 0)
        state += "*Objects left open*\n" + openObjectsDescription();
    for (const DocumentLock& lock : lockDepths())
        if (lock.depth > 0)
            state += "*Document left locked* " + detail::toUtf8(lock.fileName) + " (depth "
                     + std::to_string(lock.depth) + ")\n";
    std::string report;
    // What stays open is reported when it changes, not after every line again.
    if (state != m_lastState)
        report += state;
    m_lastState = state;
    if (!state.empty())
        m_troubled = true;
    const std::vector<std::string> ledger = faults();
    if (ledger.size() < m_faultsSeen)
        m_faultsSeen = 0; // reset by someone meanwhile
    for (size_t i = m_faultsSeen; i < ledger.size(); ++i)
        report += "*Ledger fault* " + ledger[i] + "\n";
    m_faultsSeen = ledger.size();
    const std::vector<std::string> documents = documentFaults();
    if (documents.size() < m_documentFaultsSeen)
        m_documentFaultsSeen = 0;
    for (size_t i = m_documentFaultsSeen; i < documents.size(); ++i)
        report += "*Document fault* " + documents[i] + "\n";
    m_documentFaultsSeen = documents.size();
    if (!report.empty())
        m_troubled = true;
    return report;
}

const ScriptRunner::Entry* ScriptRunner::find(const std::string& verb) const
{
    for (const Entry& entry : m_actions)
        if (entry.verb == verb)
            return &entry;
    return nullptr;
}

void ScriptRunner::addEntry(const std::string& verb, Action action, bool inModal)
{
    const std::string key = detail::lower(verb);
    for (Entry& entry : m_actions) {
        if (entry.verb == key) {
            entry.action = std::move(action);
            entry.inModal = inModal;
            return;
        }
    }
    m_actions.push_back({key, std::move(action), inModal});
}

void ScriptRunner::setAction(const std::string& verb, Action action)
{
    addEntry(verb, std::move(action), false);
}

void ScriptRunner::setWindowAction(const std::string& verb, Action action)
{
    addEntry(verb, std::move(action), true);
}

std::vector<ScriptLine> ScriptRunner::parseLines(const std::string& text)
{
    std::vector<ScriptLine> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);
        const std::string t = detail::trimmed(line);
        if (t.empty() || t[0] == ';')
            continue;
        lines.push_back({number, t});
    }
    return lines;
}

std::vector<std::string> ScriptRunner::parse(const std::string& text)
{
    std::vector<std::string> lines;
    for (ScriptLine& line : parseLines(text))
        lines.push_back(std::move(line.text));
    return lines;
}

namespace {

// Larger than any script a person writes; a device or a huge file is no script.
constexpr long long kMaxScriptSize = 64LL << 20;

bool readFile(const std::string& path, std::string& text, std::string* error)
{
    std::string reason;
    std::string failure;
    switch (readRegularFile(path, kMaxScriptSize, text, nullptr, &reason)) {
    case ReadResult::Ok:
        return true;
    case ReadResult::Missing:
        failure = "the script \"" + path + "\" does not exist";
        break;
    case ReadResult::NotRegular:
        failure = "the script \"" + path + "\" is no regular file";
        break;
    case ReadResult::TooLarge:
        failure = "the script \"" + path + "\" is too large";
        break;
    case ReadResult::Unreadable:
        failure = "cannot read the script \"" + path + "\": " + reason;
        break;
    }
    if (error)
        *error = failure;
    return false;
}

// The modal window the user would have to deal with now, if any.
QWidget* visibleModal()
{
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal->isVisible() ? modal : nullptr;
}

// Reports the window on the command line and closes it; one that is still up when asked again
// is hidden, which ends its exec() all the same.
void closeModal(QWidget* modal, const char* why, QPointer<QWidget>& closedLast)
{
    if (closedLast == modal) {
        modal->hide();
        return;
    }
    closedLast = modal;
    QString text = modal->windowTitle();
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        text += QStringLiteral(": ") + box->text();
    detail::ensureLineStart();
    detail::writeLine(std::string(why) + " " + text.toStdString() + "\n");
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    else
        modal->close();
}

std::string verbOf(const std::string& line)
{
    return detail::lower(line.substr(0, line.find_first_of(" \t")));
}

} // namespace

bool ScriptRunner::loadFile(const std::string& path, std::vector<std::string>& lines,
                            std::string* error)
{
    std::string text;
    if (!readFile(path, text, error))
        return false;
    lines = parse(text);
    return true;
}

bool ScriptRunner::loadFile(const std::string& path, std::vector<ScriptLine>& lines,
                            std::string* error)
{
    std::string text;
    if (!readFile(path, text, error))
        return false;
    lines = parseLines(text);
    return true;
}

// A script runs from the event loop: a timer looks for work on every pass of whichever loop
// runs (the run's own or a modal window's), and the line itself runs from a posted call, since
// a timer is never delivered again inside its own handler and the modal loop a line opens must
// see the timer.
struct ScriptRunner::Run
{
    std::vector<int> numbers;             // script line numbers of the lines this run queued
    std::vector<QPointer<QWidget>> lines; // per line running: the modal window up when it began
    QObject context;                      // receiver of the posted steps; gone with the run
    QTimer timer;
    QEventLoop loop;
    QPointer<QWidget> closedLast; // the modal window closed last
    bool stepPosted = false;
    bool finished = false;
    bool stopping = false;

    void finish()
    {
        finished = true;
        timer.stop();
        loop.quit();
    }
};

namespace {

// The script line number of the next input line; 0 for a line the run did not queue.
int frontNumber(const std::vector<int>& numbers)
{
    const size_t waiting = detail::inputSize();
    if (waiting == 0 || waiting > numbers.size())
        return 0;
    return numbers[numbers.size() - waiting];
}

} // namespace

void ScriptRunner::run(const std::vector<std::string>& lines)
{
    std::vector<ScriptLine> numbered;
    numbered.reserve(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        numbered.push_back({static_cast<int>(i + 1), lines[i]});
    runLines(numbered);
}

void ScriptRunner::runLines(const std::vector<ScriptLine>& lines)
{
    m_error.clear();
    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const ScriptLine& line : lines)
        texts.push_back(line.text);
    std::vector<int> numbers;
    numbers.reserve(lines.size());
    for (const ScriptLine& line : lines)
        numbers.push_back(line.number);
    pushInput(texts);

    // Without an application there are no windows and no event loop: the lines run one after
    // the other.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        while (detail::peekInput() && !stopped())
            runNext(nullptr, frontNumber(numbers));
        return;
    }

    Run run;
    run.numbers = std::move(numbers);
    Run* const r = &run;

    const auto step = [this, r]() {
        r->stepPosted = false;
        if (r->finished)
            return;
        if (r->closedLast && !r->closedLast->isVisible())
            r->closedLast = nullptr;
        QWidget* modal = visibleModal();
        if (r->stopping) {
            // What the stopped script opened goes away; then the run ends.
            if (modal)
                closeModal(modal, "*Modal window closed, script stopped*", r->closedLast);
            else if (r->lines.empty())
                r->finish();
            return;
        }
        const std::string* next = detail::peekInput();
        const Entry* entry = next ? find(verbOf(detail::trimmed(*next))) : nullptr;
        const bool windowLine = entry && entry->inModal;
        if (!r->lines.empty()) {
            // A line is still running: only a modal window it opened takes the next lines.
            if (!modal || modal == r->lines.back()) {
                r->timer.setInterval(10);
                return;
            }
            if (windowLine) {
                runNext(r, frontNumber(r->numbers));
            } else if (m_closeUnanswered) {
                closeModal(modal, "*Modal window closed, no script answer*", r->closedLast);
            } else {
                r->timer.setInterval(10);
            }
            return;
        }
        if (modal && !windowLine && m_closeUnanswered) {
            closeModal(modal, "*Modal window closed, no script answer*", r->closedLast);
            return;
        }
        if (!next) {
            r->finish();
            return;
        }
        runNext(r, frontNumber(r->numbers));
    };
    QObject::connect(&run.timer, &QTimer::timeout, &run.context, [r, step]() {
        if (r->finished || r->stepPosted)
            return;
        r->stepPosted = true;
        QMetaObject::invokeMethod(&r->context, step, Qt::QueuedConnection);
    });
    run.timer.start(0);
    run.loop.exec();
}

void ScriptRunner::runNext(Run* run, int number)
{
    const std::string line = detail::trimmed(*detail::peekInput());
    detail::consumeInput();
    if (line.empty())
        return;
    if (run) {
        run->timer.setInterval(0);
        run->lines.emplace_back(visibleModal());
    }
    struct LineScope
    {
        Run* run;
        ~LineScope()
        {
            if (run)
                run->lines.pop_back();
        }
    } scope{run};

    const size_t blank = line.find_first_of(" \t");
    const std::string verb = detail::lower(line.substr(0, blank));
    const std::string argument =
        blank == std::string::npos ? std::string() : detail::trimmed(line.substr(blank));
    std::string failure;
    try {
        if (const Entry* entry = find(verb)) {
            // Copied: the action may replace itself.
            const Action action = entry->action;
            action(argument);
            runQueuedCommands();
        } else if (runCommand(line)) {
            ++m_commands;
        } else {
            ++m_unknown;
            throw ScriptError("unknown command \"" + line + "\"");
        }
        // Between lines (not inside a line that a modal window keeps running).
        if (m_watchLedger && (!run || run->lines.size() == 1)) {
            const std::string report = m_ledger.check();
            if (!report.empty()) {
                detail::ensureLineStart();
                detail::writeLine(report);
            }
        }
        return;
    } catch (const ScriptError& e) {
        failure = e.what();
    } catch (const std::exception& e) {
        failure = std::string("\"") + line + "\" failed: " + e.what();
    }
    if (!m_error.empty())
        return; // a line inside this one stopped the script already
    m_error = (number > 0 ? "Script line " + std::to_string(number) : std::string("Script")) + ": "
              + failure + ".";
    detail::ensureLineStart();
    detail::writeLine(m_error + "\n");
    clearInput();
    if (run)
        run->stopping = true;
}

} // namespace zhost
