#include "scriptactions.h"

#include <cstdio>

int runHostScript(const std::vector<zhost::ScriptLine>& lines)
{
    zhost::ScriptRunner runner;
    // No person is there to answer what the script does not.
    runner.setCloseUnansweredModals(true);
    // What the in-process tests check after every operation, the program checks after every
    // line: a run that leaves objects open or documents locked fails.
    runner.setWatchLedger(true);
    runner.runLines(lines);
    if (runner.stopped()) {
        std::fprintf(stderr, "zenta-host: %s\n", runner.error().c_str());
        return 1;
    }
    if (runner.ledgerTroubled()) {
        std::fprintf(stderr, "zenta-host: the script left objects open, documents locked or "
                             "ledger faults (see the command line)\n");
        return 1;
    }
    return 0;
}
