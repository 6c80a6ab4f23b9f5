#pragma once
// Connects the engine's window, picture and batch factories to the back ends built here: Direct3D 9
// (renderer type 3, the default) and OpenGL (type 1). Direct3D 8 (type 0) is not built, so its factories
// answer null like any unknown type. Call once before createWindow (the application does at start-up).

void installRenderBackends();
