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
    int Col(size_t at) const { return static_cast<int>(at - lineStart_) + 1; }
    void Add(const char* type, std::string val, int line, int col);
    void StartLine();
    void Indent(int width, int col);
    void Name();
    void Number();
    void String();
    void Operator();
    void NewLine(size_t at);

    std::string original_;
    std::string s_;
    size_t i_ = 0;
    size_t lineStart_ = 0;
    int line_ = 1;
    int depth_ = 0; // open brackets
    std::vector<int> indents_;
    std::vector<ScriptToken> tokens_;
};

} // namespace tinypy
