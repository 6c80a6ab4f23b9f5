#pragma once
// The second stage of the script compiler: tokens to a syntax tree, by top-down operator precedence over
// the binding table of ScriptGrammar. The whole text becomes a "module" node around its statements.

#include "script/lib/ScriptGrammar.h"
#include "script/lib/ScriptToken.h"

#include <string>
#include <vector>

namespace tinypy {

class ScriptParser {
public:
    // The source is only used for error texts.
    ScriptParser(const std::string& source, std::vector<ScriptToken> tokens);

    // Throws ScriptCompileError ("expected X", "invalid statement", unknown "X").
    ScriptToken Run();

private:
    [[noreturn]] void Fail(const std::string& context, const ScriptToken& at) const;
    const ScriptToken& Cur() const { return mTokens[mPos]; }
    const ScriptToken& Peek(size_t ahead) const;
    ScriptToken Take();
    // Takes the current token, which must be the symbol (or token type) given.
    ScriptToken Expect(const char* what);
    bool AtSymbol(const char* v) const { return Cur().IsSymbol(v); }
    bool AtType(const char* t) const { return Cur().type == t; }
    bool AtStatementEnd() const;
    int LeftPower(const ScriptToken& t) const;

    ScriptToken Expression(int rbp);
    ScriptToken Prefix(const ScriptGrammarRule& rule, ScriptToken t);
    ScriptToken Infix(const ScriptGrammarRule& rule, ScriptToken t, ScriptToken left);

    ScriptToken Statement();
    void CheckStatementEnd() const;
    ScriptToken Block();
    // Steps over line ends when the next token after them continues the statement (elif, else, except).
    void SkipLineEndsBefore(const char* keyword);

    ScriptToken Paren(ScriptToken t);
    ScriptToken List(ScriptToken t);
    ScriptToken Dict(ScriptToken t);
    ScriptToken Negate(const ScriptGrammarRule& rule, ScriptToken t);
    ScriptToken Def(ScriptToken t);
    ScriptToken Class(ScriptToken t);
    ScriptToken If(ScriptToken t);
    ScriptToken While(ScriptToken t);
    ScriptToken For(ScriptToken t);
    ScriptToken Try(ScriptToken t);
    ScriptToken NameList(ScriptToken t, const char* type, int rbp);
    ScriptToken From(ScriptToken t, int rbp);
    ScriptToken LoopTarget();
    ScriptToken Tuple(ScriptToken t, ScriptToken left, int rbp);
    ScriptToken Call(ScriptToken t, ScriptToken left);
    ScriptToken Subscript(ScriptToken t, ScriptToken left);
    ScriptToken SlicePart(const char* stop1, const char* stop2);

    const std::string& mSource;
    std::vector<ScriptToken> mTokens;
    size_t mPos = 0;
    int mDepth = 0;
};

}  // namespace tinypy
