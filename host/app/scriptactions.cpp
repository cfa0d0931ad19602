#include "scriptactions.h"

#include <cstdio>

int runHostScript(const std::vector<zhost::ScriptLine>& lines)
{
    zhost::ScriptRunner runner;
    // No person is there to answer what the script does not.
    runner.setCloseUnansweredModals(true);
    runner.runLines(lines);
    if (!runner.stopped())
        return 0;
    std::fprintf(stderr, "zenta-host: %s\n", runner.error().c_str());
    return 1;
}
