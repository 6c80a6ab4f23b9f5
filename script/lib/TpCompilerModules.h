#pragma once
// The compiler inside a machine: the modules "tokenize", "parse", "encode" and "py2bc", whose functions are
// the native compiler (script/lib/ScriptCompiler.h). Scripts call them like any module: "tokenize" and
// "parse" hand them their tokens and trees as values; "compile" and "import" are bound to py2bc's
// "_compile" and "_import" by its "_init".

#include "script/vm/Tinypy.h"

namespace tinypy {

// Imports the four compiler modules in the order tokenize, parse, encode, py2bc (each with tp_import_cstr,
// no file name), then calls py2bc's "_init".
void tp_compiler_bootstrap(tp_machine* tp);

// Source text and file name to a new code string; a compile error is raised as a script exception holding
// the error text. With "-nopos" in the builtin "ARGV" no line records, file or function names are
// emitted.
tp_obj tp_compile(tp_machine* tp, const tp_obj& source, const tp_obj& fname);

// Fills the module dict of "py2bc" with its functions and "compiled_files".
void tp_py2bc_register(tp_machine* tp, const tp_obj& module);

}  // namespace tinypy
