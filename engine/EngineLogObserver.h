#pragma once
// An observer of the engine log: receives every line written (the text without time stamp), on the
// writing thread, while the log's lock is held, so it must not write to the log itself. Null removes
// it. The developer's test-input driver waits for log lines through it.

using EngineLogObserverFn = void (*)(const char* line);
void EngineLogSetObserver(EngineLogObserverFn observer);
