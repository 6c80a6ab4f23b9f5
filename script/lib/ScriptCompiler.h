#pragma once
// The script compiler in one call: source text to the code string the machine runs, through the
// tokenizer, the parser and the encoder. A compile error is a ScriptCompileError whose text names the
// context, the line and the column.

#include "script/lib/ScriptToken.h"

#include <string>
#include <vector>

namespace tinypy {

class ScriptCompiler {
public:
    static std::vector<ScriptToken> Tokenize(const std::string& source);
    static ScriptToken Parse(const std::string& source, std::vector<ScriptToken> tokens);
    // warnings (optional) receives texts to report, such as a register leak of the encoder.
    static std::string Encode(const std::string& fileName, const std::string& source, const ScriptToken& tree,
                              bool noPos, std::vector<std::string>* warnings = nullptr);
    static std::string Compile(const std::string& source, const std::string& fileName, bool noPos,
                               std::vector<std::string>* warnings = nullptr);
};

}  // namespace tinypy
