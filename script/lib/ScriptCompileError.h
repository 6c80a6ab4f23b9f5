#pragma once
// A compile error of the script compiler. Its text is what scripts catch:
//   "error: <context>\n<line>: <source line>\n     <column blanks>^\n"
// with the line number led by three blanks below 10, one below 100 and none from 100 on.

#include <stdexcept>
#include <string>

namespace tinypy {

class ScriptCompileError : public std::runtime_error {
public:
    explicit ScriptCompileError(const std::string& message) : std::runtime_error(message) {}

    // The error at a place of the source (line and column from 1).
    static ScriptCompileError At(const std::string& context, const std::string& source, int line, int col);
    // The text of one source line (from 1) after line-end normalisation; empty past the end.
    static std::string SourceLine(const std::string& source, int line);
};

// "\r\n" and a lone "\r" become "\n".
std::string NormalizeLineEnds(const std::string& source);

}  // namespace tinypy
