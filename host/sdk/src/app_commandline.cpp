// The command line: one transcript of everything written to it, the part acutPrintf wrote,
// and a sink (the host program's standard output).
#include "app_internal.h"

#include "zhost_sdk.h"

namespace zhost::detail {

namespace {

struct CommandLine
{
    std::string transcript;
    std::string printed;
    std::function<void(const std::string&)> sink;
};

CommandLine& commandLine()
{
    static CommandLine state;
    return state;
}

} // namespace

const char* const kCancelEcho = "*Cancel*";

void writeLine(const std::string& textUtf8)
{
    if (textUtf8.empty())
        return;
    CommandLine& cl = commandLine();
    cl.transcript += textUtf8;
    if (cl.sink)
        cl.sink(textUtf8);
}

void writePrinted(const std::wstring& text)
{
    const std::string utf8 = toUtf8(text);
    commandLine().printed += utf8;
    writeLine(utf8);
}

void ensureLineStart()
{
    const std::string& t = commandLine().transcript;
    if (!t.empty() && t.back() != '\n')
        writeLine("\n");
}

void echoPrompt(const std::wstring& prompt, const std::string& answer)
{
    ensureLineStart();
    // The prompt's own leading line breaks only move to a fresh line, which it is already on.
    size_t first = 0;
    while (first < prompt.size() && (prompt[first] == L'\n' || prompt[first] == L'\r'))
        ++first;
    std::string line = toUtf8(prompt.substr(first));
    if (!line.empty() && !answer.empty() && line.back() != ' ')
        line += ' ';
    line += answer;
    line += '\n';
    writeLine(line);
}

void resetCommandLine()
{
    CommandLine& cl = commandLine();
    cl.transcript.clear();
    cl.printed.clear();
}

} // namespace zhost::detail

namespace zhost {

std::string transcript()
{
    return detail::commandLine().transcript;
}

std::string printed()
{
    return detail::commandLine().printed;
}

void clearTranscript()
{
    detail::resetCommandLine();
}

void writeCommandLine(const std::string& textUtf8)
{
    detail::writeLine(textUtf8);
}

void setCommandLineSink(std::function<void(const std::string&)> sink)
{
    detail::commandLine().sink = std::move(sink);
}

} // namespace zhost
