// The compiler's tokenizer and parser: token streams, indentation, literals, the binding table's
// precedence and associativity, the tree shapes of statements, and the compile error texts.

#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptCompiler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tinypy;

namespace {

// Tokens as "type:val" (symbols and names by their text alone).
std::string Tokens(const std::string& source)
{
    std::string out;
    // Tokens such as nl, indent and dedent have no useful text, so their type is printed instead.
    // Symbols and names look alike in the result; only numbers and strings carry a type prefix.
    for (const ScriptToken& t : ScriptCompiler::Tokenize(source)) {
        if (!out.empty()) out += ' ';
        if (t.type == "symbol" || t.type == "name")
            out += t.val;
        else if (t.type == "number" || t.type == "string")
            out += t.type + ":" + t.val;
        else
            out += t.type;
    }
    return out;
}

// A tree as an s-expression: a node is "(label items...)", its label the symbol text or the node type.
std::string Sexp(const ScriptToken& t)
{
    // Strings keep quotes in the label, which tells the attribute in a.b, shown as 'b', from a
    // plain name b.
    const std::string label = t.type == "symbol" || t.type == "name" || t.type == "number" ? t.val
                              : t.type == "string"                                         ? "'" + t.val + "'"
                                                                                           : t.type;
    // A symbol with an empty item list prints bare, like pass, while other node types keep their
    // brackets, so an empty dictionary is (dict) and a bare return is (return).
    if (!t.hasItems || (t.items.empty() && t.type == "symbol")) return label;
    std::string out = "(" + label;
    for (const ScriptToken& item : t.items) out += " " + Sexp(item);
    return out + ")";
}

// The first statement of a source text.
std::string Tree(const std::string& source)
{
    const ScriptToken module = ScriptCompiler::Parse(source, ScriptCompiler::Tokenize(source));
    // An empty source has no statement, so it gives an empty string instead of indexing the item
    // list.
    return module.items.empty() ? std::string() : Sexp(module.items[0]);
}

std::string CompileError(const std::string& source)
{
    try {
        ScriptCompiler::Compile(source, "t.py", true);
    } catch (const ScriptCompileError& e) {
        return e.what();
    }
    return "no error";
}

// The first line of a compile error: "error: <context>".
std::string SyntaxErrorContext(const std::string& source)
{
    const std::string e = CompileError(source);
    // For "no error" there is no newline: find gives npos and substr returns the whole text.
    return e.substr(0, e.find('\n'));
}

// Shared by the token, tree and error tables; expected is the output of whichever helper the test
// calls.
struct SyntaxCase {
    const char* source;
    const char* expected;
};

TEST(CompilerTokenizerTest, TokenStreams)
{
    // A missing final newline still yields nl, and newlines inside brackets or after a backslash
    // yield none. Operators are at most two characters long, so **= splits into ** and =. Only a
    // lowercase 0x starts a hexadecimal number: 0X10 becomes the number 0 and the name X10.
    // Triple-quoted text keeps its backslashes as written.
    const SyntaxCase cases[] = {
        {"x = 1\n", "x = number:1 nl"},
        {"x=1", "x = number:1 nl"},
        {"a+=-2", "a += - number:2 nl"},
        {"0x10 0X10", "number:0x10 number:0 X10 nl"},
        {"1.5 3. 1e5 12abc", "number:1.5 number:3. number:1e5 number:12abc nl"},
        {"a<<=b", "a << = b nl"},
        {"f(a,\n  b)\n", "f ( a , b ) nl"},
        {"x = [1,\n2]\ny", "x = [ number:1 , number:2 ] nl y nl"},
        {"a = 1 + \\\n    2\n", "a = number:1 + number:2 nl"},
        {"# comment\nx # tail\n", "nl x nl"},
        {"\"\"\"two\nlines\\n\"\"\"", "string:two\nlines\\n nl"},
        {"''", "string: nl"},
        {"x\r\ny\rz", "x nl y nl z nl"},
        {"yield !", "yield ! nl"},
        {"not in is", "not in is nl"},
        {"a**=-b", "a ** = - b nl"},
        {"a!==b<=>c", "a != = b <= > c nl"},
        {"f())]}", "f ( ) ) ] } nl"},
    };
    for (const SyntaxCase& c : cases) EXPECT_EQ(Tokens(c.source), c.expected) << c.source;
    // Known escapes are converted, while \q just loses its backslash. The zero byte is added with
    // append because a plain C string literal would end there.
    EXPECT_EQ(Tokens("'a\\nb\\t\\0\\q\\''"), std::string("string:a\nb\t").append(1, '\0').append("q' nl"));
}

TEST(CompilerTokenizerTest, IndentationOpensAndClosesBlocks)
{
    EXPECT_EQ(Tokens("if a:\n  b\n  c\nd\n"), "if a : nl indent b nl c nl dedent d nl");
    // One dedent is emitted for each block closed, so returning from the inner body straight to
    // column one gives two.
    EXPECT_EQ(Tokens("if a:\n  if b:\n\t\t\tc\nd"), "if a : nl indent if b : nl indent c nl dedent dedent d nl");
    // Blank and comment lines do not change the indentation; a block open at the end is closed.
    EXPECT_EQ(Tokens("if a:\n  b\n\n# x\n      \n  c"), "if a : nl indent b nl nl nl nl c nl dedent");
}

TEST(CompilerTokenizerTest, PositionsCountFromOne)
{
    const std::vector<ScriptToken> tokens = ScriptCompiler::Tokenize("a = 'x'\n  bc");
    // The tokens are a, =, the string, nl, indent and bc. The size check is fatal, so index 5 is
    // read only if it exists.
    ASSERT_GE(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].line, 1);
    EXPECT_EQ(tokens[0].col, 1);
    // The string's column is that of its opening quote, not of its first character.
    EXPECT_EQ(tokens[2].col, 5);
    const ScriptToken& bc = tokens[5];
    EXPECT_EQ(bc.val, "bc");
    EXPECT_EQ(bc.line, 2);
    EXPECT_EQ(bc.col, 3);
}

TEST(CompilerTokenizerTest, LongRunsOfOperatorsAndDeepNesting)
{
    // Each input is refused in one pass over its text, whatever the length of the run.
    const std::string closers(16000, ')');
    const std::vector<ScriptToken> tokens = ScriptCompiler::Tokenize(closers);
    // 16000 brackets plus the closing nl. Unmatched closers are not the tokenizer's concern; the
    // parser refuses them, as the first input below shows.
    ASSERT_EQ(tokens.size(), 16001u);
    EXPECT_EQ(tokens[15999].val, ")");
    EXPECT_EQ(tokens[15999].col, 16000);
    struct Input {
        std::string source;
        const char* expected;
    };
    // Brackets and prefix minus signs both nest the expression, so long runs of either must end in
    // a compile error instead of exhausting the stack.
    const Input inputs[] = {
        {"x = 1" + closers, "error: invalid statement"},
        {std::string(5000, '('), "error: expression nested too deeply"},
        {"x = " + std::string(10000, '-') + "1", "error: expression nested too deeply"},
        {std::string(100000, '('), "error: expression nested too deeply"},
    };
    for (const Input& input : inputs)
        EXPECT_EQ(SyntaxErrorContext(input.source), input.expected) << input.source.size();
}

TEST(CompilerTokenizerTest, Failures)
{
    // A dedent to a width no enclosing block used.
    EXPECT_EQ(CompileError("if a:\n    b\n  c\n"), "error: tokenize\n   3:   c\n        ^\n");
    EXPECT_EQ(SyntaxErrorContext("x = ~1"), "error: tokenize");
    EXPECT_EQ(SyntaxErrorContext("x = 'open"), "error: tokenize");
    // A backslash continues a line only when the newline follows it directly.
    EXPECT_EQ(SyntaxErrorContext("x = 1 \\ 2"), "error: tokenize");
    EXPECT_EQ(SyntaxErrorContext("x = \"\"\"never closed\n"), "error: tokenize");
}

TEST(CompilerParserTest, BindingTable)
{
    // Several results differ from Python: ** groups to the left, | is looser than ==, and << is
    // looser than <. A minus folds into a number literal, so - -3 gives 3, but -2 ** 2 stays 0 -
    // (2 ** 2) because the power binds first. Missing slice parts become None, and dictionary
    // items lie flat as key, value, key, value.
    const SyntaxCase cases[] = {
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"1 - 2 - 3", "(- (- 1 2) 3)"},
        {"2 ** 3 ** 2", "(** (** 2 3) 2)"},
        {"a = b = c", "(= a (= b c))"},
        {"a += b + 1", "(+= a (+ b 1))"},
        {"a or b and c", "(or a (and b c))"},
        {"a | b == c", "(| a (== b c))"},
        {"a ^ b & c", "(^ a (& b c))"},
        {"a << 1 < b", "(<< a (< 1 b))"},
        {"not a == b", "(not (== a b))"},
        {"not a and b", "(and (not a) b)"},
        {"a not in b", "(notin a b)"},
        {"a is not b", "(isnot a b)"},
        {"a is b", "(is a b)"},
        {"x in y", "(in x y)"},
        {"-3", "-3"},
        {"- -3", "3"},
        {"-x", "(- 0 x)"},
        {"-2 ** 2", "(- 0 (** 2 2))"},
        {"a.b.c", "(get (get a 'b') 'c')"},
        {"a[1][2]", "(get (get a 1) 2)"},
        {"f(1)(2)", "(call (call f 1) 2)"},
        {"a.b(c)", "(call (get a 'b') c)"},
        {"f(a, b=1, *c, **d)", "(call f a (= b 1) (args c) (nargs d))"},
        {"x[1:2]", "(get x (slice 1 2))"},
        {"x[:2]", "(get x (slice None 2))"},
        {"x[1:]", "(get x (slice 1 None))"},
        {"x[::-1]", "(get x (slice None None -1))"},
        {"a, b = b, a", "(= (tuple a b) (tuple b a))"},
        {"(a, b), c", "(tuple (tuple a b) c)"},
        {"(1,)", "(tuple 1)"},
        {"()", "(tuple)"},
        {"[1, 2]", "(list 1 2)"},
        {"[x * 2 for x in y]", "(comp (* x 2) x y)"},
        {"{1: 2, 'a': b}", "(dict 1 2 'a' b)"},
        {"{}", "(dict)"},
        {"True", "True"},
    };
    for (const SyntaxCase& c : cases) EXPECT_EQ(Tree(c.source), c.expected) << c.source;
}

TEST(CompilerParserTest, Statements)
{
    // A block of one statement stands directly in its parent; two or more are wrapped in a
    // statements node. The first branch of an if is stored as an elif too, a class without a base
    // gets object, and a bare except gets None. Parameters hang under a "():" node, which prints
    // without brackets when there are none.
    const SyntaxCase cases[] = {
        {"def f(a, b=2, *c, **d):\n    return a\n", "(def f ((): a (= b 2) (args c) (nargs d)) (return a))"},
        {"def f(): pass", "(def f (): pass)"},
        {"class A(B):\n    x = 1\n    def m(self): return 2\n",
         "(class A B (methods (= x 1) (def m ((): self) (return 2))))"},
        {"class A: pass", "(class A object (methods pass))"},
        {"if a: b\nelif c: d\nelse: e\n", "(if (elif a b) (elif c d) (else e))"},
        {"if a:\n    b\n    c\nelse:\n    d\n", "(if (elif a (statements b c)) (else d))"},
        {"while a: a = a - 1", "(while a (= a (- a 1)))"},
        {"for a, b in c: pass", "(for (tuple a b) c pass)"},
        {"try:\n    a\nexcept:\n    b\nexcept X:\n    c\n", "(try a (except None b) (except X c))"},
        {"return", "(return)"},
        {"return 1, 2", "(return (tuple 1 2))"},
        {"raise 'x'", "(raise 'x')"},
        {"import a, b", "(import a b)"},
        {"from m import x", "(from m x)"},
        {"from m import *", "(from m *)"},
        {"global a, b", "(globals a b)"},
        {"del a[1], b.c", "(del (get a 1) (get b 'c'))"},
        {"if a: b; c", "(if (elif a (statements b c)))"},
        {"while 1:\n    break\n    continue\n", "(while 1 (statements break continue))"},
    };
    for (const SyntaxCase& c : cases) EXPECT_EQ(Tree(c.source), c.expected) << c.source;
}

TEST(CompilerParserTest, ModuleHoldsEveryStatement)
{
    const std::string src = "a = 1; b = 2\n\nif a:\n    c = 3\nd = 4\n";
    const ScriptToken module = ScriptCompiler::Parse(src, ScriptCompiler::Tokenize(src));
    // Checks the whole module, since Tree shows only the first statement. Statements split by a
    // semicolon become direct children of the module, not a statements node.
    EXPECT_EQ(Sexp(module), "(module (= a 1) (= b 2) (if (elif a (= c 3))) (= d 4))");
}

TEST(CompilerParserTest, Failures)
{
    // The messages come from different stages. "0X10" is split into a number and a name, which
    // then reads as two statements on one line. There is no prefix plus, so + is unknown there. "x
    // =" gets through the parser and fails only when encoded.
    const SyntaxCase cases[] = {
        {"a b", "error: invalid statement"},
        {"x = 1 2", "error: invalid statement"},
        {"f(1", "error: expected )"},
        {"def f(a:\n  pass", "error: expected )"},
        {"if a\n  b", "error: expected :"},
        {"if a:\nb", "error: expected indent"},
        {"try:\n  a\nb", "error: expected except"},
        {"x = !a", "error: unknown \"!\""},
        {"yield x", "error: unknown \"yield\""},
        {"x = +1", "error: unknown \"+\""},
        {"x.1", "error: expected name"},
        {"0X10", "error: invalid statement"},
        {"x =", "error: encode"},
    };
    for (const SyntaxCase& c : cases) EXPECT_EQ(SyntaxErrorContext(c.source), c.expected) << c.source;
    // The brackets balance here, so it is the depth alone that is refused.
    EXPECT_EQ(SyntaxErrorContext(std::string(300, '(') + "1" + std::string(300, ')')),
              "error: expression nested too deeply");
}

TEST(CompilerErrorTest, LineNumberAndCaretFormat)
{
    EXPECT_EQ(CompileError("a b"), "error: invalid statement\n   1: a b\n        ^\n");
    std::string src(41, '\n');
    src += "x yy";
    EXPECT_EQ(CompileError(src), "error: invalid statement\n 42: x yy\n        ^\n");
    std::string far(122, '\n');
    far += "q r";
    EXPECT_EQ(CompileError(far), "error: invalid statement\n123: q r\n        ^\n");
}

}  // namespace
