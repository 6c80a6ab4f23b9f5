/*
 * Splits script source into a flat token list in one forward pass over text whose line ends were
 * normalized first. Run looks at the current character and hands over to the scanner for names,
 * numbers, strings or operators, which moves the shared position mI past what it took. Bracket
 * depth decides whether a line feed ends a line, and the stack mIndents turns changes of leading
 * blanks into "indent" and "dedent" tokens. Positions come from mLine and mLineStart, so whatever
 * passes a line feed must update both.
 */
#include "script/lib/ScriptTokenizer.h"

#include "script/lib/ScriptCompileError.h"

#include <cstring>

namespace tinypy {

namespace {

const char* const kKeywords[] = {"def",    "class",  "yield", "return", "pass",  "and",      "or",     "not",  "in",
                                 "import", "is",     "while", "break",  "for",   "continue", "if",     "else", "elif",
                                 "try",    "except", "raise", "True",   "False", "None",     "global", "del",  "from"};

const char* const kOperators[] = {"-", "+",  "*",  "**", "/", "%",  "<<", ">>", "-=", "+=", "*=", "/=",
                                  "=", "==", "!=", "<",  ">", "|=", "&=", "^=", "<=", ">=", "[",  "]",
                                  "{", "}",  "(",  ")",  ".", ":",  ",",  ";",  "&",  "|",  "!",  "^"};

// Characters that may form an operator.
const char kSymbolChars[] = "`-=[];,./~!@$%^&*()+{}:<>?|";

bool IsSymbolChar(char c)
{
    // strchr also finds the terminating zero of the table, so a zero byte in the source has to be
    // ruled out first.
    return c != 0 && std::strchr(kSymbolChars, c) != nullptr;
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

}  // namespace

ScriptTokenizer::ScriptTokenizer(const std::string& source) : mOriginal(source), mS(NormalizeLineEnds(source)) {}

bool ScriptTokenizer::IsKeyword(const std::string& text)
{
    for (const char* k : kKeywords) {
        if (text == k) return true;
    }
    return false;
}

bool ScriptTokenizer::IsSymbol(const std::string& text)
{
    if (IsKeyword(text)) return true;
    for (const char* op : kOperators) {
        if (text == op) return true;
    }
    return false;
}

void ScriptTokenizer::Fail(int line, int col) const
{
    throw ScriptCompileError::At("tokenize", mOriginal, line, col);
}

void ScriptTokenizer::Add(const char* type, std::string val, int line, int col)
{
    mTokens.emplace_back(line, col, type, std::move(val));
}

std::vector<ScriptToken> ScriptTokenizer::Run()
{
    // The bottom width 0 is never popped, so back() stays valid and a return to the left margin is
    // always a known width.
    mIndents.assign(1, 0);
    bool atLineStart = true;
    while (mI < mS.size()) {
        if (atLineStart) {
            atLineStart = false;
            StartLine();
            // Starts the loop over because StartLine may have moved mI to the end of the text.
            continue;
        }
        const char c = mS[mI];
        if (c == '\n') {
            // A blank line outside brackets gives an "nl" too, so several can follow each other.
            if (mDepth == 0) Add("nl", "nl", mLine, Col(mI));
            NewLine(mI);
            atLineStart = true;
        } else if (c == ' ' || c == '\t') {
            mI++;
        } else if (c == '#') {
            while (mI < mS.size() && mS[mI] != '\n') mI++;
        } else if (c == '\\' && mI + 1 < mS.size() && mS[mI + 1] == '\n') {
            NewLine(mI + 1);  // joined lines: no line end, no indentation
        } else if (IsLetter(c)) {
            Name();
        } else if (IsDigit(c)) {
            Number();
        } else if (c == '"' || c == '\'') {
            String();
        } else if (IsSymbolChar(c)) {
            Operator();
        } else {
            Fail(mLine, Col(mI));
        }
    }
    // A last line without a line feed still gets its "nl", ahead of the dedents that close the
    // open blocks; widths {0, 4, 8} give two of them.
    if (!mTokens.empty() && mTokens.back().type != "nl") Add("nl", "nl", mLine, Col(mI));
    while (mIndents.back() > 0) {
        mIndents.pop_back();
        Add("dedent", "dedent", mLine, Col(mI));
    }
    return std::move(mTokens);
}

void ScriptTokenizer::NewLine(size_t at)
{
    mI = at + 1;
    mLineStart = mI;
    mLine++;
}

// Measures the indentation of a line; a line with code outside brackets opens or closes blocks.
void ScriptTokenizer::StartLine()
{
    size_t j = mI;
    int width = 0;
    while (j < mS.size() && (mS[j] == ' ' || mS[j] == '\t')) {
        j++;
        width++;
    }
    // The end of the text counts as a line feed, so trailing blanks there leave the indentation
    // alone.
    const char c = j < mS.size() ? mS[j] : '\n';
    const bool joined = c == '\\' && j + 1 < mS.size() && mS[j + 1] == '\n';
    if (mDepth == 0 && c != '\n' && c != '#' && !joined) Indent(width, Col(j));
    mI = j;
}

void ScriptTokenizer::Indent(int width, int col)
{
    if (width > mIndents.back()) {
        mIndents.push_back(width);
        Add("indent", "indent", mLine, col);
        return;
    }
    if (width == mIndents.back()) return;
    bool known = false;
    // Checked before anything is popped: with widths {0, 4, 8}, a line at 4 gives one "dedent" and
    // a line at 6 is an error.
    for (int w : mIndents) known = known || w == width;
    if (!known) Fail(mLine, col);
    while (mIndents.back() > width) {
        mIndents.pop_back();
        Add("dedent", "dedent", mLine, col);
    }
}

void ScriptTokenizer::Name()
{
    const size_t start = mI;
    while (mI < mS.size() && (IsLetter(mS[mI]) || IsDigit(mS[mI]))) mI++;
    std::string text = mS.substr(start, mI - start);
    const bool keyword = IsKeyword(text);
    Add(keyword ? "symbol" : "name", std::move(text), mLine, Col(start));
}

// Digits, the letters a to f and x (so hexadecimal literals are one token), then an optional fraction.
void ScriptTokenizer::Number()
{
    const size_t start = mI;
    while (mI < mS.size() && (IsDigit(mS[mI]) || (mS[mI] >= 'a' && mS[mI] <= 'f') || mS[mI] == 'x')) mI++;
    if (mI < mS.size() && mS[mI] == '.') {
        mI++;
        while (mI < mS.size() && IsDigit(mS[mI])) mI++;
    }
    Add("number", mS.substr(start, mI - start), mLine, Col(start));
}

void ScriptTokenizer::String()
{
    const char q = mS[mI];
    const int line = mLine;
    const int col = Col(mI);
    const size_t n = mS.size();
    std::string value;
    if (n - mI >= 5 && mS[mI + 1] == q && mS[mI + 2] == q) {
        // Triple-quoted: taken as it stands, line feeds included.
        const std::string close(3, q);
        const size_t end = mS.find(close, mI + 3);
        if (end == std::string::npos) Fail(line, col);
        value = mS.substr(mI + 3, end - (mI + 3));
        // Counts the lines passed; the token itself keeps the line and column of its opening
        // quote.
        for (size_t k = mI; k < end; k++) {
            if (mS[k] == '\n') {
                mLine++;
                mLineStart = k + 1;
            }
        }
        mI = end + 3;
        Add("string", std::move(value), line, col);
        return;
    }
    mI++;
    while (mI < n && mS[mI] != q) {
        char c = mS[mI];
        if (c == '\\' && mI + 1 < n) {
            // An escape without a meaning of its own stands for its second character, so a
            // backslash before the quote puts the quote in the value and does not end the string.
            c = mS[++mI];
            if (c == 'n')
                c = '\n';
            else if (c == 'r')
                c = '\r';
            else if (c == 't')
                c = '\t';
            else if (c == '0')
                c = '\0';
        }
        // Tests the source character, not c: an escaped n adds a line feed to the value but starts
        // no new source line.
        if (mS[mI] == '\n') {
            mLine++;
            mLineStart = mI + 1;
        }
        value += c;
        mI++;
    }
    if (mI >= n) Fail(line, col);
    mI++;
    Add("string", std::move(value), line, col);
}

// The longest operator starting here (every operator is made of symbol characters), compared in place.
void ScriptTokenizer::Operator()
{
    const char* text = nullptr;
    size_t len = 0;
    for (const char* op : kOperators) {
        const size_t n = std::strlen(op);
        // "**" replaces the shorter "*" whatever their order in the table, and compare stops at
        // the end of the text.
        if (n > len && mS.compare(mI, n, op) == 0) {
            text = op;
            len = n;
        }
    }
    // Some symbol characters, such as "$" or "?", begin no operator and end up here.
    if (!text) Fail(mLine, Col(mI));
    // A closing bracket with none open leaves the depth at 0; the kinds of bracket are not matched
    // here.
    if (len == 1 && (*text == '(' || *text == '[' || *text == '{'))
        mDepth++;
    else if (len == 1 && (*text == ')' || *text == ']' || *text == '}') && mDepth > 0)
        mDepth--;
    Add("symbol", text, mLine, Col(mI));
    mI += len;
}

}  // namespace tinypy
