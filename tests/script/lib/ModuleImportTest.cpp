// Modules, import and the compiler inside a machine: what a fresh machine holds, importing compiled code,
// the file search of the import statement, the precedence of ".tpc" and ".py" in py2bc's functions, and
// the compiler modules as scripts see them.

#include "ModuleFixture.h"
#include "script/lib/TpMachineSetup.h"

using namespace tinypy;
using namespace tptest;

namespace {

using ModuleImportTest = ScriptMachineTest;

TEST_F(ModuleImportTest, AFreshMachineHoldsTheCompiler)
{
    // The test has imported nothing yet, so whatever is found here was put in the module table by
    // the machine's setup.
    for (const char* m : {"tokenize", "parse", "encode", "py2bc", "sys"})
        EXPECT_TRUE(HasKey(tp_get_modules(tp), m)) << m;
    EXPECT_EQ(tp_len_raw(tp, Global("ARGV")), 0);
    const tp_obj py2bc = tp_get(tp, tp_get_modules(tp), tp_make_string("py2bc"));
    // Comparing "func" shows that the builtin and py2bc's entry are one and the same function, not
    // two that merely act alike.
    EXPECT_EQ(Global("compile").func, tp_get(tp, py2bc, tp_make_string("_compile")).func);
    EXPECT_EQ(Global("import").func, tp_get(tp, py2bc, tp_make_string("_import")).func);
    for (const char* f : {"_compile", "_import", "_init", "import_fname", "opt_compile_fname_dbg", "opt_compile_fname",
                          "opt_exec_compiled", "tinypy", "main", "compiled_files"})
        EXPECT_TRUE(HasKey(py2bc, f)) << f;
}

TEST_F(ModuleImportTest, ImportingCodeRunsItAndRegistersTheModule)
{
    // Run gives back the module's own dict, so the names the code assigned can be read straight
    // from it: 6 * 7 leaves x at 42.
    const tp_obj module = Run("x = 6 * 7\n", "answer");
    EXPECT_EQ(tp_get(tp, module, tp_make_string("x")).num, 42);
    // The dict pointers are compared, not the contents: a copy in the module table would hold the
    // same names but miss later changes.
    EXPECT_EQ(tp_get(tp, tp_get_modules(tp), tp_make_string("answer")).dict, module.dict);
    const tp_obj self = tp_get(tp, module, tp_make_string("__dict__"));
    EXPECT_EQ(self.dict, module.dict);
    EXPECT_EQ(TextOf(tp_get(tp, module, tp_make_string("__name__"))), "answer");
}

TEST_F(ModuleImportTest, ImportingEveryNameCopiesThePublicNamesOnly)
{
    // This run must come first. It registers "shapes" in the module table, which is how the import
    // below finds it without a file on disk.
    const tp_obj shapes = Run("sides = 4\n_cache = 1\n__hidden = 2\ndef area(s): return s * s\n", "shapes");
    const tp_obj module = Run("from shapes import *\nsize = area(sides)\n", "importer");
    // The imported function is called with the imported number, area(4) = 4 * 4 = 16, so both
    // kinds of value came across and work in the importer.
    EXPECT_EQ(tp_get(tp, module, tp_make_string("size")).num, 16);
    EXPECT_EQ(tp_get(tp, module, tp_make_string("sides")).num, 4);
    // The importer keeps its own identity, and the other module's private names stay there.
    EXPECT_EQ(TextOf(tp_get(tp, module, tp_make_string("__name__"))), "importer");
    // A star import that also copied "__dict__" would make this entry point at the dict of
    // "shapes".
    EXPECT_EQ(tp_get(tp, module, tp_make_string("__dict__")).dict, module.dict);
    EXPECT_NE(TextOf(tp_get(tp, module, tp_make_string("__code__"))),
              TextOf(tp_get(tp, shapes, tp_make_string("__code__"))));
    // One leading underscore is enough to keep a name back, and two are treated the same way.
    EXPECT_FALSE(HasKey(module, "_cache"));
    EXPECT_FALSE(HasKey(module, "__hidden"));
    // Names after "_" in character order ("`", lower case) are public.
    Run("abc = 1\nzed = 2\nAbc = 3\n", "late");
    // "Abc" sorts before "_" while "abc" and "zed" sort after it, so the sum 1 + 2 + 3 = 6 needs
    // names from both sides of that character.
    const tp_obj reader = Run("from late import *\ntotal = abc + zed + Abc\n", "reader");
    EXPECT_EQ(tp_get(tp, reader, tp_make_string("total")).num, 6);
}

TEST_F(ModuleImportTest, AFileNameWithTpcLoadsThatFile)
{
    WriteCompiled("mods/loaded.tpc", "y = 'from file'\n");
    // With null code and length 0 there is nothing to run directly, so the ".tpc" in the file name
    // decides that this file is loaded.
    const tp_obj module = tp_import_cstr(tp, "mods/loaded.tpc", "loaded", nullptr, 0);
    EXPECT_EQ(TextOf(tp_get(tp, module, tp_make_string("y"))), "from file");
    // A missing one raises the load error, which is fatal outside any script handler.
    EXPECT_THROW(tp_import_cstr(tp, "mods/missing.tpc", "missing", nullptr, 0), tp_fatal_error);
    // The throw carries no text to check here, so the log is searched for the message of the
    // raised error.
    EXPECT_NE(Log().find("(tp_load) IOError: ?"), std::string::npos);
}

TEST_F(ModuleImportTest, NoFileNameAndNoCodeGoesToTheCompiler)
{
    // Without ".tpc" in the name the compiler's opt_compile_fname is asked: the source wins.
    WriteFile("mods/src_only.py", "z = 5\n");
    const tp_obj module = tp_import_cstr(tp, "mods/src_only", "src_only", nullptr, 0);
    EXPECT_EQ(tp_get(tp, module, tp_make_string("z")).num, 5);
    // The module is registered under the name passed in, not under its path "mods/src_only".
    EXPECT_TRUE(HasKey(tp_get_modules(tp), "src_only"));
}

// Both files exist under one base name and differ only in the text they assign to "origin", so
// that value tells which file was used.
TEST_F(ModuleImportTest, CompiledFileWinsForDbgAndSourceWinsOtherwise)
{
    WriteCompiled("mods/both.tpc", "origin = 'tpc'\n");
    WriteFile("mods/both.py", "origin = 'py'\n");
    // The two compile calls only store code under the names 'dbg' and 'plain'; opt_exec_compiled
    // then runs what is stored under a name and gives the module.
    Run("import py2bc\n"
        "py2bc.opt_compile_fname_dbg('mods/both', 'dbg')\n"
        "py2bc.opt_compile_fname('mods/both', 'plain')\n"
        "a = py2bc.opt_exec_compiled('dbg').origin\n"
        "b = py2bc.opt_exec_compiled('plain').origin\n"
        "c = len(py2bc.compiled_files)\n",
        "precedence");
    const tp_obj m = tp_get(tp, tp_get_modules(tp), tp_make_string("precedence"));
    EXPECT_EQ(TextOf(tp_get(tp, m, tp_make_string("a"))), "tpc");
    EXPECT_EQ(TextOf(tp_get(tp, m, tp_make_string("b"))), "py");
    // Stored code is keyed by module name, so one base file compiled under two names makes two
    // entries.
    EXPECT_EQ(tp_get(tp, m, tp_make_string("c")).num, 2);
}

TEST_F(ModuleImportTest, ImportStatementFindsOnlyCompiledFiles)
{
    WriteCompiled("tpc_mod.tpc", "v = 1\nprint('tpc_mod ran')\n");
    // The second import must be served from the module table, since running the file again would
    // print its line again.
    const tp_obj m = Run("import tpc_mod\nimport tpc_mod\nr = tpc_mod.v\n");
    EXPECT_EQ(tp_get(tp, m, tp_make_string("r")).num, 1);
    const std::string log = Log();
    // Equal first and last positions rule out a second run; that the module ran at all is shown by
    // r being 1 above.
    EXPECT_EQ(log.find("tpc_mod ran"), log.rfind("tpc_mod ran")) << "a module runs once";

    // A source file alone is compiled but, since nothing is saved, the import still fails.
    WriteFile("py_only.py", "w = 2\n");
    // The bare except proves that the failed import is an ordinary script exception: r goes from 0
    // to 'failed' and the machine carries on.
    const tp_obj caught = Run("r = 0\ntry:\n    import py_only\nexcept:\n    r = 'failed'\n");
    EXPECT_EQ(TextOf(tp_get(tp, caught, tp_make_string("r"))), "failed");
    // A failed import must leave no entry behind, or a later import of the name would find a
    // module that never ran.
    EXPECT_FALSE(HasKey(tp_get_modules(tp), "py_only"));
}

TEST_F(ModuleImportTest, CompilerModulesHandScriptsTokensAndTrees)
{
    Run("import tokenize, parse, encode\n", "imports");
    // The expressions evaluated below contain no import statement, so the modules are made
    // builtins to be visible there.
    tp_set(tp, tp_get_builtins(tp), tp_make_string("tokenize"),
           tp_get(tp, tp_get_modules(tp), tp_make_string("tokenize")));
    tp_set(tp, tp_get_builtins(tp), tp_make_string("parse"), tp_get(tp, tp_get_modules(tp), tp_make_string("parse")));
    // Three tokens are visible in the text, and the tokenizer adds one more after them, which
    // makes 4.
    EXPECT_EQ(EvalText("len(tokenize.tokenize('x = 1'))"), "4");
    EXPECT_EQ(EvalText("tokenize.tokenize('x = 1')[1].val"), "=");
    EXPECT_EQ(EvalText("tokenize.tokenize('x = 1')[2].type"), "number");
    // Columns count from 1: after the line break come two spaces, so y stands in column 3. Two
    // other tokens precede it, hence index 2.
    EXPECT_EQ(EvalText("tokenize.tokenize('\\n  y')[2].pos[1]"), "3");
    EXPECT_EQ(EvalText("parse.parse('a + 2', tokenize.tokenize('a + 2')).items[0].val"), "+");
    // The operator token holds its operands as items, left one first, so items[1] under "+" is the
    // 2.
    EXPECT_EQ(EvalText("parse.parse('a + 2', tokenize.tokenize('a + 2')).items[0].items[1].val"), "2");
    // A tree made or changed by a script encodes like the parser's own.
    const tp_obj m = Run("import tokenize, parse, encode\n"
                         "src = 'r = 40 + 2'\n"
                         "tree = parse.parse(src, tokenize.tokenize(src))\n"
                         "tree.items[0].items[1].items[1].val = '3'\n"
                         "g = {}\n"
                         "exec(encode.encode('gen.py', src, tree), g)\n"
                         "value = g['r']\n"
                         "code = compile('q = 9', 'c.py')\n"
                         "h = {}\n"
                         "exec(code, h)\n"
                         "q = h['q']\n");
    // The script replaced the right operand '2' by '3' before encoding, so running the code gives
    // 40 + 3 = 43. The source text still says 42, which shows that the encoder takes values from
    // the tree.
    EXPECT_EQ(tp_get(tp, m, tp_make_string("value")).num, 43);
    EXPECT_EQ(tp_get(tp, m, tp_make_string("q")).num, 9);
}

TEST_F(ModuleImportTest, CompileErrorsAreScriptExceptionsWithTheirText)
{
    // The failing compile sits inside f and the handler outside it, so the exception also has to
    // leave a function call on its way.
    const tp_obj m = Run("err = 'none'\n"
                         "def f():\n"
                         "    compile('a b', 'bad.py')\n"
                         "try:\n"
                         "    f()\n"
                         "except:\n"
                         "    err = 'caught'\n");
    EXPECT_EQ(TextOf(tp_get(tp, m, tp_make_string("err"))), "caught");
    // Without a handler the same kind of error ends in the fatal exception, after its text has
    // gone to the log.
    EXPECT_THROW(Eval("compile('x = (', 'bad.py')"), tp_fatal_error);
    // The message carries the line number and the source line, so a script's author can find the
    // place from the log alone.
    EXPECT_NE(Log().find("error: expected )\n   1: x = (\n"), std::string::npos) << Log();
}

TEST_F(ModuleImportTest, BadTreesFromScriptsAreRefused)
{
    // A token's type is a text such as "number"; the 3 here is a dict entry of the wrong kind.
    EXPECT_THROW(Run("import encode\nencode.encode('f', 's', {'type': 3})\n"), tp_fatal_error);
    EXPECT_NE(Log().find("(encode) TypeError: bad token"), std::string::npos);
}

TEST_F(ModuleImportTest, NoPosInArgvDropsLineRecords)
{
    // The option is given at setup, so the fixture's machine is taken down first and the new one
    // put in the same member, which the helpers below go on using.
    tp_deinit(tp);
    const char* argv[] = {"prog", "-nopos"};
    tp = tp_setup_machine(2, argv);
    const tp_obj code = Eval("compile('x = 1', 'n.py')");
    // The expected words add up as 1 + 3 + 2 + 1 + 1 = 8, at 4 bytes each 32 bytes. A single
    // position record would make the text longer.
    const std::string text = TextOf(code);
    // REGS, NUMBER (3 words), STRING 'x' (2 words), GSET, EOF: no POS, FILE or NAME.
    EXPECT_EQ(text.size(), 8u * 4);
}

TEST_F(ModuleImportTest, ModuleFunctionCallsAndPrecompiling)
{
    const tp_obj code = tp_call_module_function(
        tp, "py2bc", "_compile", tp_params_from_args(tp, tp_make_string("x = 1"), tp_make_string("f.py")));
    // The function reached through the machine must give the same bytes as calling the compiler
    // directly with the same source and file name.
    EXPECT_EQ(TextOf(code), ScriptCompiler::Compile("x = 1", "f.py", false));

    WriteFile("res/scripts/pc.py", "y = 2\n");
    int32_t len = 0;
    // The path is passed without an extension, yet the expected code below is compiled with
    // "res/scripts/pc.py": the name of the file found goes into the code.
    char* bytes = tp_precompile_file(tp, "res/scripts/pc", "pc", &len);
    // The string is built with the length because compiled code can hold zero bytes, where a plain
    // C string would end.
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(len)),
              ScriptCompiler::Compile("y = 2\n", "res/scripts/pc.py", false));
    // The caller owns the returned bytes and must free them with the array form of delete.
    delete[] bytes;
    const tp_obj files =
        tp_get(tp, tp_get(tp, tp_get_modules(tp), tp_make_string("py2bc")), tp_make_string("compiled_files"));
    // The compiled code is also kept in the machine under the module name "pc", not under the
    // path.
    EXPECT_TRUE(HasKey(files, "pc"));

    // An unknown module is a failed key lookup in the module table, which is fatal because no
    // script handler is active.
    EXPECT_THROW(tp_call_module_function(tp, "nosuch", "f", tp_params_from_args(tp)), tp_fatal_error);
    EXPECT_NE(Log().find("(_tp_dict_get) KeyError: nosuch"), std::string::npos);
}

}  // namespace
