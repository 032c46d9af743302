//! The `hostgen` command. Its `main` is the C++ one of cli/main.cpp, which
//! the build script compiles with the engine and the rest of cli/ into the
//! archive linked here, so this is the same program the CMake build makes.
#![no_main]
