/*
 * Formats compile errors with the source line and a caret under it. Line ends are normalised
 * before lines are counted, so a line number means the same for each line-end style.
 */
#include "script/lib/ScriptCompileError.h"

namespace tinypy {

std::string NormalizeLineEnds(const std::string& source)
{
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); i++) {
        const char c = source[i];
        if (c == '\r') {
            out += '\n';
            // Skips the second half of a pair, so "a\r\nb\rc" becomes "a\nb\nc" and no empty line
            // appears.
            if (i + 1 < source.size() && source[i + 1] == '\n') i++;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ScriptCompileError::SourceLine(const std::string& source, int line)
{
    const std::string text = NormalizeLineEnds(source);
    size_t start = 0;
    for (int l = 1; l < line; l++) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string::npos) return std::string();
        start = nl + 1;
    }
    // The loop does not run for zero or negative numbers, which would otherwise return the first
    // line.
    if (line < 1) return std::string();
    const size_t end = text.find('\n', start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

ScriptCompileError ScriptCompileError::At(const std::string& context, const std::string& source, int line, int col)
{
    std::string lead;
    if (line < 100) lead += ' ';
    if (line < 10) lead += "  ";
    std::string message = "error: " + context + "\n";
    message += lead + std::to_string(line) + ": " + SourceLine(source, line) + "\n";
    // Column 3 puts eight blanks before the caret. A negative column counts as 0, since as a
    // size_t it would ask for a huge string.
    message += "     " + std::string(static_cast<size_t>(col > 0 ? col : 0), ' ') + "^\n";
    return ScriptCompileError(message);
}

}  // namespace tinypy
