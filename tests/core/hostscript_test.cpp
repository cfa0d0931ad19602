// "ZentaSettings" end to end: the host program loads the built plug-in and runs a script.
#include "hostscripttest.h"

#include <gtest/gtest.h>

using zentatest::occurrences;

namespace {

class SettingsHostScript : public HostScriptTest
{
};

TEST_F(SettingsHostScript, ZentaSettingsRunsFromAScriptAndTheHostUnloadsCleanly)
{
    const zentatest::HostRun run = runScript("; open the application settings twice\n"
                                             "ZentaSettings\n"
                                             "zentasettings\n");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(occurrences(run.out, "Command: ZentaSettings"), 1u) << run.out;
    EXPECT_EQ(occurrences(run.out, "Command: zentasettings"), 1u) << run.out;
    EXPECT_EQ(run.out.find("Unknown command"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Unhandled exception"), std::string::npos) << run.out;
    // The window is modeless: nothing waited for an answer.
    EXPECT_EQ(run.out.find("Modal window closed"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("ERROR: AddressSanitizer"), std::string::npos) << run.err;
}

} // namespace
