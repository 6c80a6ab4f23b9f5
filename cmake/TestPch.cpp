// The one source of the object library that owns the test executables' shared precompiled header.
