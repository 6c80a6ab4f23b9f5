#pragma once
// The media tests look for the lines a failure must write through the engine tests' log capture, which
// writes a file of its own per test process (tests run in parallel in one working folder).

#include "engine/TestFiles.h"

using enginetest::LogCapture;
