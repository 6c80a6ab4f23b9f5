#pragma once
// The game window's class name and the single-instance test made with it. The test is a lock file named
// from the class name in the per-user data folder: the first instance holds an exclusive lock on it for
// its whole run and listens on a local socket of the same name; a later instance asks it there to come
// forward (its window restores and raises itself when it next processes its messages) and ends.

// Builds the class name "__vizid_wclass_<text>__" (at most 255 characters) and tries to take the
// instance lock; true when another instance already holds it (the caller then ends).
bool checkSingleInstance(const char* text);
// The class name built by checkSingleInstance, else "__vizid_default_wclass_".
const char16_t* getWindowClassName();
