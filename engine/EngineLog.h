#pragma once
// The engine log: one text file in the per-user data folder, every line stamped with the local time of
// day in milliseconds. Callable from any thread at any time; lines written before the file is opened
// wait in a fixed early buffer and are written right after the file's first line.

// Writes one line. Text that comes from outside the program (file names, script text, player names)
// is always passed as an argument ("%s"), never as the format.
void EngineLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line that traces an inner step for the program's developers (each step of a save, of a press on the
// map, of an item's creation): written like EngineLog's, but only while the debug lines are on.
void EngineDebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Switches the debug lines on or off (the application's debug mode does); they start off.
void EngineLogSetDebugLines(bool on);
bool EngineLogDebugLines();

// Opens (or re-opens) the log file; the two texts appear in its first line "Start log: %s %s".
void EngineLogOpen(const char* path, const char* firstText, const char* secondText, bool console);

// Writes the last line and closes the file; does nothing when no file is open.
void EngineLogClose();

// Writes the lines a flush hold (EngineLogFlushHold.h) keeps back to the file now, hold or not: for a
// process about to end at once, which closes nothing.
void EngineLogFlush();

// Where the time of day for each line comes from; null restores the local clock. Lets tests pin times.
using EngineLogClockFn = void (*)(int& hour, int& minute, int& second, int& millisecond);
void EngineLogSetClock(EngineLogClockFn clock);
