// Shared internals of the host's driver (not installed: only host/driver includes it).
#pragma once

namespace zhost {
class ScriptRunner;
}

namespace zhost::detail {

// Adds the window actions (click, type, check, choose, answer, close, ...) to a runner.
void addWindowActions(ScriptRunner& runner);

} // namespace zhost::detail
