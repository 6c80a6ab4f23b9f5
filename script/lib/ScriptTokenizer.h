#pragma once
// The first stage of the script compiler: source text to tokens. Types made here: "symbol" (keywords and
// operators), "name", "number" (the literal's text; the encoder converts it), "string" (escapes
// resolved), "nl", "indent" and "dedent". Indentation follows a stack of widths (a blank or a tab counts
// 1); line feeds inside brackets neither end a line nor open a block.

#include "script/lib/ScriptToken.h"

#include <string>
#include <vector>

namespace tinypy {

class ScriptTokenizer {
public:
    explicit ScriptTokenizer(const std::string& source);

    // Throws ScriptCompileError with the context "tokenize".
    std::vector<ScriptToken> Run();

    // The keywords and operators reported as "symbol".
    static bool IsSymbol(const std::string& text);
    static bool IsKeyword(const std::string& text);

private:
    [[noreturn]] void Fail(int line, int col) const;
    int Col(size_t at) const { return static_cast<int>(at - mLineStart) + 1; }
    void Add(const char* type, std::string val, int line, int col);
    void StartLine();
    void Indent(int width, int col);
    void Name();
    void Number();
    void String();
    void Operator();
    void NewLine(size_t at);

    std::string mOriginal;
    std::string mS;
    size_t mI = 0;
    size_t mLineStart = 0;
    int mLine = 1;
    int mDepth = 0;  // open brackets
    std::vector<int> mIndents;
    std::vector<ScriptToken> mTokens;
};

}  // namespace tinypy
