// The compiler's encoder: the code shape of each construct, line records, scope rules and every encoding
// limit. Code is compiled with no line records unless a test is about them, and read back as text lines.

#include "CompilerDisasm.h"
#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"
#include "script/vm/Tinypy.h"

#include <gtest/gtest.h>

#include <string>

using namespace tinypy;
using namespace tptest;

namespace {

// The file name "t.py" shows up in the expected FILE records when noPos is false.
std::string Code(const std::string& source, bool noPos = true)
{
    return DisassembleJoined(ScriptCompiler::Compile(source, "t.py", noPos));
}

// Keeps only the first line of the exception text, so a test can check the kind of error without
// the source line and caret. Success gives "no error", which lets one comparison serve both
// outcomes.
std::string ErrorContext(const std::string& source)
{
    try {
        ScriptCompiler::Compile(source, "t.py", true);
    } catch (const ScriptCompileError& e) {
        const std::string text = e.what();
        return text.substr(0, text.find('\n'));
    }
    return "no error";
}

struct Case {
    const char* source;
    const char* code;
};

// An empty module needs no register. With line records on, one register is needed just to carry
// the strings that FILE and NAME take; the module's own name is '?'.
TEST(CompilerEncoderTest, ModuleFrame)
{
    EXPECT_EQ(Code(""), "REGS 0; EOF");
    EXPECT_EQ(Code("pass", false), "REGS 1; POS 1 'pass'; STRING 0 't.py'; FILE 0; STRING 0 '?'; NAME 0; PASS; EOF");
}

TEST(CompilerEncoderTest, Expressions)
{
    // Offsets count from the jump's own word. In "a and b", JUMP +4 passes itself, the two words
    // of STRING 1 'b' and the GGET. Both operands land in register 0, so the one evaluated last is
    // the result. There is no "greater" instruction: a > b loads b first and becomes b < a, and
    // "not in" compares the result of HAS with 0.
    const Case cases[] = {
        // A negated literal is one NUMBER; a negated name is 0 - x.
        {"x = -3", "REGS 2; NUMBER 0 -3; STRING 1 'x'; GSET 1 0; EOF"},
        {"x = -y", "REGS 3; NUMBER 0 0; STRING 2 'y'; GGET 1 2; SUB 0 0 1; STRING 1 'x'; GSET 1 0; EOF"},
        {"a > b", "REGS 3; STRING 1 'b'; GGET 0 1; STRING 2 'a'; GGET 1 2; LT 0 0 1; EOF"},
        {"a >= b", "REGS 3; STRING 1 'b'; GGET 0 1; STRING 2 'a'; GGET 1 2; LE 0 0 1; EOF"},
        {"a not in b", "REGS 3; STRING 1 'b'; GGET 0 1; STRING 2 'a'; GGET 1 2; HAS 0 0 1; NUMBER 1 0; EQ 0 0 1; EOF"},
        {"a in b", "REGS 3; STRING 1 'b'; GGET 0 1; STRING 2 'a'; GGET 1 2; HAS 0 0 1; EOF"},
        {"a is b", "REGS 3; STRING 1 'a'; GGET 0 1; STRING 2 'b'; GGET 1 2; EQ 0 0 1; EOF"},
        {"a is not b", "REGS 3; STRING 1 'a'; GGET 0 1; STRING 2 'b'; GGET 1 2; CMP 0 0 1; EOF"},
        {"not a", "REGS 2; STRING 1 'a'; GGET 0 1; NOT 0 0; EOF"},
        {"a and b", "REGS 2; STRING 1 'a'; GGET 0 1; IF 0; JUMP +4; STRING 1 'b'; GGET 0 1; EOF"},
        {"a or b", "REGS 2; STRING 1 'a'; GGET 0 1; IFN 0; JUMP +4; STRING 1 'b'; GGET 0 1; EOF"},
        {"None; True; False", "REGS 1; NONE 0; NUMBER 0 1; NUMBER 0 0; EOF"},
        {"0x1f; 010; 2.5", "REGS 1; NUMBER 0 31; NUMBER 0 8; NUMBER 0 2.5; EOF"},
        {"'abcd'", "REGS 1; STRING 0 'abcd'; EOF"},
        {"[1, 2]", "REGS 2; NUMBER 0 1; NUMBER 1 2; LIST 0 0 2; EOF"},
        {"{1: 2}", "REGS 2; NUMBER 0 1; NUMBER 1 2; DICT 0 0 2; EOF"},
        {"[]; {}", "REGS 1; LIST 0 0 0; DICT 0 0 0; EOF"},
        {"x[1:2]", "REGS 3; STRING 1 'x'; GGET 0 1; NUMBER 1 1; NUMBER 2 2; LIST 1 1 2; GET 0 0 1; EOF"},
        {"x.y", "REGS 2; STRING 1 'x'; GGET 0 1; STRING 1 'y'; GET 0 0 1; EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.source), c.code) << c.source;
}

TEST(CompilerEncoderTest, Assignments)
{
    // Right-hand values are all computed before the first store, which is what makes a swap such
    // as a, b = b, a work. In a chain the rightmost target is stored first. Inside a function
    // register 0 holds the parameter list, so x and y live in registers from 1 up and are written
    // with MOVE. DEF +8 spans the DEF word, REGS, three words of NUMBER, two MOVEs and EOF.
    const Case cases[] = {
        {"x = 1", "REGS 2; NUMBER 0 1; STRING 1 'x'; GSET 1 0; EOF"},
        {"x[1] = 2", "REGS 3; STRING 1 'x'; GGET 0 1; NUMBER 1 1; NUMBER 2 2; SET 0 1 2; EOF"},
        {"x += 1", "REGS 2; STRING 1 'x'; GGET 0 1; NUMBER 1 1; ADD 0 0 1; STRING 1 'x'; GSET 1 0; EOF"},
        {"a = b = 5", "REGS 2; NUMBER 0 5; STRING 1 'b'; GSET 1 0; STRING 1 'a'; GSET 1 0; EOF"},
        {"a, b = 1, 2", "REGS 3; NUMBER 0 1; NUMBER 1 2; STRING 2 'a'; GSET 2 0; STRING 0 'b'; GSET 0 1; EOF"},
        {"a, b = c", "REGS 3; STRING 1 'c'; GGET 0 1; NUMBER 1 0; GET 2 0 1; STRING 1 'a'; GSET 1 2; NUMBER 1 1; "
                     "GET 2 0 1; STRING 1 'b'; GSET 1 2; EOF"},
        {"def f():\n    x = 1\n    y = x\n",
         "REGS 2; DEF 0 +8; REGS 3; NUMBER 1 1; MOVE 2 1; MOVE 1 2; EOF; STRING 1 'f'; GSET 1 0; EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.source), c.code) << c.source;
}

TEST(CompilerEncoderTest, Calls)
{
    // Arguments travel as one list built by PARAMS from consecutive registers. Extras are added to
    // that list with SET: a starred sequence under the key '*', the keyword dictionary under the
    // key None. For **d the dictionary is filled first by a call to the global merge, which is why
    // that case needs six registers.
    const Case cases[] = {
        {"f()", "REGS 2; STRING 1 'f'; GGET 0 1; PARAMS 1 0 0; CALL 1 0 1; EOF"},
        {"f(1, 2)", "REGS 3; STRING 1 'f'; GGET 0 1; NUMBER 1 1; NUMBER 2 2; PARAMS 1 1 2; CALL 1 0 1; EOF"},
        {"f(*a)", "REGS 4; STRING 1 'f'; GGET 0 1; STRING 2 'a'; GGET 1 2; PARAMS 2 0 0; STRING 3 '*'; SET 2 3 1; "
                  "CALL 2 0 2; EOF"},
        {"f(k=1)", "REGS 4; STRING 1 'f'; GGET 0 1; DICT 1 0 0; STRING 2 'k'; NUMBER 3 1; SET 1 2 3; PARAMS 2 0 0; "
                   "NONE 3; SET 2 3 1; CALL 2 0 2; EOF"},
        {"f(**d)", "REGS 6; STRING 1 'f'; GGET 0 1; DICT 1 0 0; STRING 3 'd'; GGET 2 3; STRING 4 'merge'; GGET 3 4; "
                   "MOVE 4 1; MOVE 5 2; PARAMS 4 4 2; CALL 4 3 4; PARAMS 2 0 0; NONE 3; SET 2 3 1; CALL 2 0 2; EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.source), c.code) << c.source;
}

TEST(CompilerEncoderTest, Statements)
{
    // A loop's closing jump returns to its test: in "while a: pass" the words are STRING at 1 and
    // 2, GGET 3, IF 4, JUMP 5, PASS 6 and JUMP 7, and 7 - 6 = 1. A for loop instead jumps back to
    // ITER, so the sequence is evaluated once. In the try case, SETJMP +6 points at the handler,
    // and the body ends with SETJMP +0 and a jump over that handler. A comprehension adds each
    // item with SET under the key None.
    const Case cases[] = {
        {"if a: b\nelse: c", "REGS 2; STRING 1 'a'; GGET 0 1; IF 0; JUMP +5; STRING 1 'b'; GGET 0 1; JUMP +4; "
                             "STRING 1 'c'; GGET 0 1; EOF"},
        {"while a: pass", "REGS 2; STRING 1 'a'; GGET 0 1; IF 0; JUMP +3; PASS; JUMP -6; EOF"},
        {"while 1:\n    break\n    continue", "REGS 1; NUMBER 0 1; IF 0; JUMP +4; JUMP +3; JUMP -6; JUMP -7; EOF"},
        {"for x in y: pass", "REGS 3; STRING 2 'y'; GGET 1 2; NUMBER 2 0; ITER 0 1 2; JUMP +3; PASS; JUMP -3; EOF"},
        {"try: a\nexcept: b",
         "REGS 2; SETJMP +6; STRING 1 'a'; GGET 0 1; SETJMP +0; JUMP +4; STRING 1 'b'; GGET 0 1; EOF"},
        {"return 1", "REGS 1; NUMBER 0 1; RETURN 0; EOF"},
        {"return", "REGS 1; NONE 0; RETURN 0; EOF"},
        {"raise 'x'", "REGS 1; STRING 0 'x'; RAISE 0; EOF"},
        {"del a[1]", "REGS 2; STRING 1 'a'; GGET 0 1; NUMBER 1 1; DEL 0 1; EOF"},
        {"import m", "REGS 2; STRING 1 'import'; GGET 0 1; STRING 1 'm'; PARAMS 1 1 1; CALL 1 0 1; STRING 0 'm'; "
                     "GSET 0 1; EOF"},
        {"from m import x",
         "REGS 5; STRING 1 'import'; GGET 0 1; STRING 1 'm'; PARAMS 1 1 1; CALL 1 0 1; STRING 0 'x'; "
         "GET 2 1 0; STRING 4 '__dict__'; GGET 3 4; SET 3 0 2; EOF"},
        {"[x for x in y]",
         "REGS 5; LIST 0 0 0; STRING 3 'y'; GGET 2 3; NUMBER 3 0; ITER 1 2 3; JUMP +4; NONE 4; SET 0 4 1; "
         "JUMP -4; EOF"},
    };
    for (const Case& c : cases) EXPECT_EQ(Code(c.source), c.code) << c.source;
}

TEST(CompilerEncoderTest, FunctionsAndClasses)
{
    // A required parameter is fetched with GET under the key None. A default is loaded into the
    // parameter's register before IGET, so it stays there when the argument is absent.
    EXPECT_EQ(Code("def f(a, b=2, *c, **d): pass"),
              "REGS 2; DEF 0 +15; REGS 6; NONE 1; GET 2 0 1; NUMBER 3 2; IGET 3 0 1; STRING 5 '*'; "
              "GET 4 0 5; DICT 5 0 0; IGET 5 0 1; PASS; EOF; STRING 1 'f'; GSET 1 0; EOF");
    // The function has its own POS, FILE and NAME, and they count towards the DEF span: 1 for DEF,
    // 1 for REGS, 6 for POS, 3 and 1 for the file, 2 and 1 for the name, 3 for NUMBER, 1 for
    // RETURN and 1 for EOF make 20.
    EXPECT_EQ(Code("def f(): return 1", false),
              "REGS 2; POS 1 'def f(): return 1'; STRING 0 't.py'; FILE 0; STRING 0 '?'; NAME 0; DEF 0 +20; REGS 2; "
              "POS 1 'def f(): return 1'; STRING 1 't.py'; FILE 1; STRING 1 'f'; NAME 1; NUMBER 1 1; RETURN 1; EOF; "
              "STRING 1 'f'; GSET 1 0; EOF");
    // The class dictionary is stored under its global name before setmeta links it to B and before
    // the members are set. Assignments and methods in the body become SETs on that dictionary; the
    // print(2) call leaves no code.
    EXPECT_EQ(Code("class A(B):\n    x = 1\n    def m(self): pass\n    print(2)\n"),
              "REGS 5; DICT 0 0 0; STRING 1 'A'; GSET 1 0; STRING 2 'B'; GGET 1 2; STRING 3 'setmeta'; GGET 2 3; "
              "MOVE 3 0; MOVE 4 1; PARAMS 3 3 2; CALL 3 2 3; NUMBER 1 1; STRING 2 'x'; SET 0 2 1; DEF 1 +6; "
              "REGS 3; NONE 1; GET 2 0 1; PASS; EOF; STRING 2 'm'; SET 0 2 1; EOF");
}

TEST(CompilerEncoderTest, LineRecordsFollowTheSource)
{
    const std::string code = Code("a = 1\n\nb = 2\n", false);
    EXPECT_NE(code.find("POS 1 'a = 1'"), std::string::npos);
    EXPECT_NE(code.find("POS 3 'b = 2'"), std::string::npos);
    EXPECT_EQ(code.find("POS 2"), std::string::npos);
    // With -nopos there is no POS, FILE or NAME at all.
    const std::string bare = Code("def f():\n    return 1\nf()\n", true);
    EXPECT_EQ(bare.find("POS"), std::string::npos);
    EXPECT_EQ(bare.find("FILE"), std::string::npos);
    EXPECT_EQ(bare.find("NAME"), std::string::npos);
}

TEST(CompilerEncoderTest, ScopeRules)
{
    // A function that reads a global and later assigns the name.
    EXPECT_EQ(ErrorContext("def f():\n    print(x)\n    x = 1\n"), "error: UnboundLocalError");
    // An augmented assignment reads its target first, so n counts as read before it is assigned.
    EXPECT_EQ(ErrorContext("def f():\n    n += 1\n"), "error: UnboundLocalError");
    // Declared global: read and written as a global.
    EXPECT_EQ(Code("def f():\n    global n\n    n = n + 1\n"),
              "REGS 2; DEF 0 +13; REGS 3; STRING 2 'n'; GGET 1 2; NUMBER 2 1; ADD 1 1 2; STRING 2 'n'; GSET 2 1; EOF; "
              "STRING 1 'f'; GSET 1 0; EOF");
    // In the module, loop targets are locals; other assignments are globals.
    EXPECT_EQ(
        Code("for i in x: pass\ni = 2"),
        "REGS 3; STRING 2 'x'; GGET 1 2; NUMBER 2 0; ITER 0 1 2; JUMP +3; PASS; JUMP -3; NUMBER 1 2; MOVE 0 1; EOF");
    // The next four sources fail with the "encode" context rather than a parser message. The last
    // one has both counts known at compile time, two targets and three values; for a value like c
    // in "a, b = c" the code fetches the items by index instead.
    EXPECT_EQ(ErrorContext("break"), "error: encode");
    EXPECT_EQ(ErrorContext("del x"), "error: encode");
    EXPECT_EQ(ErrorContext("else"), "error: encode");
    EXPECT_EQ(ErrorContext("a, b = 1, 2, 3"), "error: encode");
}

TEST(CompilerEncoderTest, NumbersThatAreNotNumbersAreRejected)
{
    // The tokenizer takes a whole run such as 1e5 or 12abc as one number token, so it falls to the
    // encoder to refuse it. A leading 0 means octal, as 010 gives 8, which is why 09 is bad and
    // 0777 is good.
    for (const char* bad : {"x = 1e5", "x = 12abc", "x = 0x", "x = 09", "x = 0x1.5", "x = 1x2", "x = 3def"})
        EXPECT_EQ(ErrorContext(bad), "error: encode") << bad;
    for (const char* good : {"x = 0", "x = 0.5", "x = 7.", "x = 0xff", "x = 0777", "x = 123456789012"})
        EXPECT_EQ(ErrorContext(good), "no error") << good;
}

TEST(CompilerEncoderTest, EncodingLimitsFailInsteadOfCorrupting)
{
    // 255 registers fit a scope (REGS is one byte); 256 do not. Here: the parameter list, 253 locals and
    // the temporary each assignment needs first.
    std::string fits = "def f():\n";
    // v0 to v252 are 253 registers; with the parameter list and one temporary that makes 255. The
    // extra local w below would need a 256th.
    for (int i = 0; i < 253; i++) fits += "    v" + std::to_string(i) + " = 0\n";
    EXPECT_EQ(ErrorContext(fits), "no error");
    EXPECT_EQ(ErrorContext(fits + "    w = 1\n"), "error: encode");

    // A jump of more than 32767 words.
    std::string longLoop = "while x:\n";
    // Each module-level y = 1 takes 6 words (NUMBER 3, STRING 2, GSET 1), so the body is 66000
    // words long, about twice the limit.
    for (int i = 0; i < 11000; i++) longLoop += "    y = 1\n";
    EXPECT_EQ(ErrorContext(longLoop), "error: encode");

    // A function body longer than a DEF can span, and a handler too far from its SETJMP.
    std::string longDef = "def f():\n";
    std::string longTry = "try:\n";
    // In the function y is a local, so an assignment takes 4 words (NUMBER 3, MOVE 1) and the body
    // 44000, still over 32767. The try body at module level takes 66000.
    for (int i = 0; i < 11000; i++) {
        longDef += "    y = 1\n";
        longTry += "    y = 1\n";
    }
    EXPECT_EQ(ErrorContext(longDef), "error: encode");
    EXPECT_EQ(ErrorContext(longTry + "except:\n    pass\n"), "error: encode");

    // String constants up to 65535 bytes.
    EXPECT_EQ(ErrorContext("x = '" + std::string(65535, 'a') + "'"), "no error");
    EXPECT_EQ(ErrorContext("x = '" + std::string(65536, 'a') + "'"), "error: encode");

    // Line records hold at most 1019 bytes of text and a 16-bit line number.
    auto withPos = [](const std::string& src) {
        try {
            ScriptCompiler::Compile(src, "t.py", false);
        } catch (const ScriptCompileError& e) {
            const std::string text = e.what();
            return text.substr(0, text.find('\n'));
        }
        return std::string("no error");
    };
    // "x = 1" is 5 bytes, so 1014 spaces make a line of 1019. POS counts its text in words in one
    // byte: 255 words are 1020 bytes, one of them left for the closing zero.
    EXPECT_EQ(withPos("x = 1" + std::string(1014, ' ')), "no error");
    EXPECT_EQ(withPos("x = 1" + std::string(1015, ' ')), "error: encode");
    EXPECT_EQ(withPos(std::string(65535, '\n') + "x = 1"), "error: encode");
    EXPECT_EQ(withPos(std::string(65534, '\n') + "x = 1"), "no error");

    // At most 255 items in a LIST or PARAMS, 127 pairs in a DICT.
    auto items = [](int n, const char* open, const char* close, bool pairs) {
        std::string s = std::string("x = ") + open;
        for (int i = 0; i < n; i++) s += std::to_string(i) + (pairs ? ": 0, " : ", ");
        return s + close;
    };
    EXPECT_EQ(ErrorContext(items(255, "[", "]", false)), "no error");
    EXPECT_EQ(ErrorContext(items(256, "[", "]", false)), "error: encode");
    EXPECT_EQ(ErrorContext(items(254, "f(", ")", false)), "no error");  // the function takes a register
    EXPECT_EQ(ErrorContext(items(256, "f(", ")", false)), "error: encode");
    // Each pair takes two registers, so 127 pairs use 254 and 128 would need 256.
    EXPECT_EQ(ErrorContext(items(127, "{", "}", true)), "no error");
    EXPECT_EQ(ErrorContext(items(128, "{", "}", true)), "error: encode");
}

TEST(CompilerEncoderTest, FunctionsNestAsDeepAsTheVerifierAllows)
{
    // n functions each defined inside the one before.
    auto nested = [](int n) {
        std::string src;
        for (int i = 0; i < n; i++) src += std::string(static_cast<size_t>(i), ' ') + "def f():\n";
        return src + std::string(static_cast<size_t>(n), ' ') + "return 1\n";
    };
    // Compiles the deepest allowed nesting and hands the result to the verifier, so compiler and
    // verifier are held to the same depth of 64. One level more must be stopped by the compiler
    // with its own message, not the general "encode" one.
    const std::string code = ScriptCompiler::Compile(nested(64), "t.py", false);
    std::string why;
    EXPECT_TRUE(
        tp_code_is_valid(reinterpret_cast<const unsigned char*>(code.data()), static_cast<int32_t>(code.size()), &why))
        << why;
    EXPECT_EQ(ErrorContext(nested(65)), "error: functions nested too deeply");
}

TEST(CompilerEncoderTest, EncodeErrorsNameTheNode)
{
    try {
        ScriptCompiler::Compile("a = 1\nb = 2e3\n", "t.py", true);
        FAIL() << "no error";
    } catch (const ScriptCompileError& e) {
        // The prefix "   2: " is 6 characters and 2e3 starts at column 5, so 6 + 4 = 10 spaces put
        // the caret under the bad number.
        EXPECT_STREQ(e.what(), "error: encode\n   2: b = 2e3\n          ^\n");
    }
}

TEST(CompilerEncoderTest, EmittedCodePassesTheVerifier)
{
    // The sources mix constructs whose jumps, nested functions and handlers have to agree with
    // each other, which the single-construct tests above do not cover.
    const char* sources[] = {
        "def f(a, b=1, *c, **d):\n    for x in a:\n        if x: continue\n        while b: break\n    return c\n",
        "class A:\n    def m(self, v=[1, 2]): return [i for i in v]\ntry:\n    A().m()\nexcept:\n    pass\n",
        "x = {'a': [1, {2: 3}], 'b': (4, 5)}\ndel x['a']\nfrom m import *\nimport q\n",
    };
    for (const char* src : sources) {
        // Both modes are checked because line records add words and so change the jump and DEF
        // offsets.
        for (bool noPos : {false, true}) {
            const std::string code = ScriptCompiler::Compile(src, "t.py", noPos);
            std::string why;
            EXPECT_TRUE(tp_code_is_valid(reinterpret_cast<const unsigned char*>(code.data()),
                                         static_cast<int32_t>(code.size()), &why))
                << src << ": " << why;
        }
    }
}

}  // namespace
