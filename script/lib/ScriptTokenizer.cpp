#include "script/lib/ScriptTokenizer.h"

#include "script/lib/ScriptCompileError.h"

#include <cstring>

namespace tinypy {

namespace {

const char* const kKeywords[] = {"def", "class", "yield", "return", "pass", "and", "or", "not", "in",
    "import", "is", "while", "break", "for", "continue", "if", "else", "elif", "try", "except", "raise", "True",
    "False", "None", "global", "del", "from"};

const char* const kOperators[] = {"-", "+", "*", "**", "/", "%", "<<", ">>", "-=", "+=", "*=", "/=", "=", "==",
    "!=", "<", ">", "|=", "&=", "^=", "<=", ">=", "[", "]", "{", "}", "(", ")", ".", ":", ",", ";", "&", "|", "!",
    "^"};

// Characters that may form an operator.
const char kSymbolChars[] = "`-=[];,./~!@$%^&*()+{}:<>?|";

bool IsSymbolChar(char c)
{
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

} // namespace

ScriptTokenizer::ScriptTokenizer(const std::string& source) : original_(source), s_(NormalizeLineEnds(source)) {}

bool ScriptTokenizer::IsKeyword(const std::string& text)
{
    for (const char* k : kKeywords) {
        if (text == k)
            return true;
    }
    return false;
}

bool ScriptTokenizer::IsSymbol(const std::string& text)
{
    if (IsKeyword(text))
        return true;
    for (const char* op : kOperators) {
        if (text == op)
            return true;
    }
    return false;
}

void ScriptTokenizer::Fail(int line, int col) const
{
    throw ScriptCompileError::At("tokenize", original_, line, col);
}

void ScriptTokenizer::Add(const char* type, std::string val, int line, int col)
{
    tokens_.emplace_back(line, col, type, std::move(val));
}

std::vector<ScriptToken> ScriptTokenizer::Run()
{
    indents_.assign(1, 0);
    bool atLineStart = true;
    while (i_ < s_.size()) {
        if (atLineStart) {
            atLineStart = false;
            StartLine();
            continue;
        }
        const char c = s_[i_];
        if (c == '\n') {
            if (depth_ == 0)
                Add("nl", "nl", line_, Col(i_));
            NewLine(i_);
            atLineStart = true;
        } else if (c == ' ' || c == '\t') {
            i_++;
        } else if (c == '#') {
            while (i_ < s_.size() && s_[i_] != '\n')
                i_++;
        } else if (c == '\\' && i_ + 1 < s_.size() && s_[i_ + 1] == '\n') {
            NewLine(i_ + 1); // joined lines: no line end, no indentation
        } else if (IsLetter(c)) {
            Name();
        } else if (IsDigit(c)) {
            Number();
        } else if (c == '"' || c == '\'') {
            String();
        } else if (IsSymbolChar(c)) {
            Operator();
        } else {
            Fail(line_, Col(i_));
        }
    }
    if (!tokens_.empty() && tokens_.back().type != "nl")
        Add("nl", "nl", line_, Col(i_));
    while (indents_.back() > 0) {
        indents_.pop_back();
        Add("dedent", "dedent", line_, Col(i_));
    }
    return std::move(tokens_);
}

void ScriptTokenizer::NewLine(size_t at)
{
    i_ = at + 1;
    lineStart_ = i_;
    line_++;
}

// Measures the indentation of a line; a line with code outside brackets opens or closes blocks.
void ScriptTokenizer::StartLine()
{
    size_t j = i_;
    int width = 0;
    while (j < s_.size() && (s_[j] == ' ' || s_[j] == '\t')) {
        j++;
        width++;
    }
    const char c = j < s_.size() ? s_[j] : '\n';
    const bool joined = c == '\\' && j + 1 < s_.size() && s_[j + 1] == '\n';
    if (depth_ == 0 && c != '\n' && c != '#' && !joined)
        Indent(width, Col(j));
    i_ = j;
}

void ScriptTokenizer::Indent(int width, int col)
{
    if (width > indents_.back()) {
        indents_.push_back(width);
        Add("indent", "indent", line_, col);
        return;
    }
    if (width == indents_.back())
        return;
    bool known = false;
    for (int w : indents_)
        known = known || w == width;
    if (!known)
        Fail(line_, col);
    while (indents_.back() > width) {
        indents_.pop_back();
        Add("dedent", "dedent", line_, col);
    }
}

void ScriptTokenizer::Name()
{
    const size_t start = i_;
    while (i_ < s_.size() && (IsLetter(s_[i_]) || IsDigit(s_[i_])))
        i_++;
    std::string text = s_.substr(start, i_ - start);
    const bool keyword = IsKeyword(text);
    Add(keyword ? "symbol" : "name", std::move(text), line_, Col(start));
}

// Digits, the letters a to f and x (so hexadecimal literals are one token), then an optional fraction.
void ScriptTokenizer::Number()
{
    const size_t start = i_;
    while (i_ < s_.size() && (IsDigit(s_[i_]) || (s_[i_] >= 'a' && s_[i_] <= 'f') || s_[i_] == 'x'))
        i_++;
    if (i_ < s_.size() && s_[i_] == '.') {
        i_++;
        while (i_ < s_.size() && IsDigit(s_[i_]))
            i_++;
    }
    Add("number", s_.substr(start, i_ - start), line_, Col(start));
}

void ScriptTokenizer::String()
{
    const char q = s_[i_];
    const int line = line_;
    const int col = Col(i_);
    const size_t n = s_.size();
    std::string value;
    if (n - i_ >= 5 && s_[i_ + 1] == q && s_[i_ + 2] == q) {
        // Triple-quoted: taken as it stands, line feeds included.
        const std::string close(3, q);
        const size_t end = s_.find(close, i_ + 3);
        if (end == std::string::npos)
            Fail(line, col);
        value = s_.substr(i_ + 3, end - (i_ + 3));
        for (size_t k = i_; k < end; k++) {
            if (s_[k] == '\n') {
                line_++;
                lineStart_ = k + 1;
            }
        }
        i_ = end + 3;
        Add("string", std::move(value), line, col);
        return;
    }
    i_++;
    while (i_ < n && s_[i_] != q) {
        char c = s_[i_];
        if (c == '\\' && i_ + 1 < n) {
            c = s_[++i_];
            if (c == 'n')
                c = '\n';
            else if (c == 'r')
                c = '\r';
            else if (c == 't')
                c = '\t';
            else if (c == '0')
                c = '\0';
        }
        if (s_[i_] == '\n') {
            line_++;
            lineStart_ = i_ + 1;
        }
        value += c;
        i_++;
    }
    if (i_ >= n)
        Fail(line, col);
    i_++;
    Add("string", std::move(value), line, col);
}

// The longest prefix of the run of symbol characters that is a known symbol.
void ScriptTokenizer::Operator()
{
    size_t end = i_;
    while (end < s_.size() && IsSymbolChar(s_[end]))
        end++;
    for (size_t len = end - i_; len > 0; len--) {
        std::string text = s_.substr(i_, len);
        if (!IsSymbol(text))
            continue;
        if (text == "(" || text == "[" || text == "{")
            depth_++;
        else if ((text == ")" || text == "]" || text == "}") && depth_ > 0)
            depth_--;
        Add("symbol", std::move(text), line_, Col(i_));
        i_ += len;
        return;
    }
    Fail(line_, Col(i_));
}

} // namespace tinypy
