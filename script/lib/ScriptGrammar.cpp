/*
 * Holds the precedence rows and the lookup the parser uses to classify tokens. A token is found by
 * its text when it is a symbol and by its type otherwise, so a string whose text is "if" gets the
 * "string" row and not the keyword's. The rows are constant and live as long as the program, so a
 * returned pointer stays valid after the token is gone. A token without a row, such as the
 * parser's "eof", gives null, which the parser reads as left power 0.
 */
#include "script/lib/ScriptGrammar.h"

#include <cstring>

namespace tinypy {

namespace {

using P = ScriptPrefix;
using I = ScriptInfix;

// An operator continues an expression only while its lbp is above the caller's rbp, so equal
// powers group to the left: "a - b - c" is (a - b) - c. "=" has rbp 9 below its lbp 10, which
// groups "a = b = c" as a = (b = c). "return" and "del" use 10, so a comma (20) is still taken
// into a tuple, while "raise" and "import" use 20 and stop before it. Rows with lbp 0 end an
// expression, as no rbp is negative.
const ScriptGrammarRule kRules[] = {
    // key       byType lbp rbp prefix        infix
    {",", false, 20, 20, P::None, I::Tuple},
    {"=", false, 10, 9, P::None, I::Binary},
    {"+=", false, 10, 10, P::None, I::Binary},
    {"-=", false, 10, 10, P::None, I::Binary},
    {"*=", false, 10, 10, P::None, I::Binary},
    {"/=", false, 10, 10, P::None, I::Binary},
    {"&=", false, 10, 10, P::None, I::Binary},
    {"|=", false, 10, 10, P::None, I::Binary},
    {"^=", false, 10, 10, P::None, I::Binary},
    {"or", false, 30, 30, P::None, I::Binary},
    {"|", false, 30, 30, P::None, I::Binary},
    {"^", false, 31, 31, P::None, I::Binary},
    {"and", false, 32, 32, P::None, I::Binary},
    {"&", false, 32, 32, P::None, I::Binary},
    {"not", false, 35, 35, P::Not, I::NotIn},
    {"<<", false, 36, 36, P::None, I::Binary},
    {">>", false, 36, 36, P::None, I::Binary},
    {"<", false, 40, 40, P::None, I::Binary},
    {">", false, 40, 40, P::None, I::Binary},
    {"<=", false, 40, 40, P::None, I::Binary},
    {">=", false, 40, 40, P::None, I::Binary},
    {"!=", false, 40, 40, P::None, I::Binary},
    {"==", false, 40, 40, P::None, I::Binary},
    {"is", false, 40, 40, P::None, I::Is},
    {"in", false, 40, 40, P::None, I::Binary},
    {"+", false, 50, 50, P::None, I::Binary},
    {"-", false, 50, 50, P::Negate, I::Binary},
    {"*", false, 60, 60, P::StarArg, I::Binary},
    {"/", false, 60, 60, P::None, I::Binary},
    {"%", false, 60, 60, P::None, I::Binary},
    {"**", false, 65, 65, P::DoubleStar, I::Binary},
    {"(", false, 70, 80, P::Paren, I::Call},
    {"[", false, 70, 80, P::List, I::Subscript},
    {".", false, 80, 80, P::None, I::Attribute},
    {"{", false, 0, 0, P::Dict, I::None},
    {"def", false, 0, 0, P::Def, I::None},
    {"class", false, 0, 0, P::Class, I::None},
    {"if", false, 0, 0, P::If, I::None},
    {"while", false, 0, 0, P::While, I::None},
    {"for", false, 0, 0, P::For, I::None},
    {"try", false, 0, 0, P::Try, I::None},
    {"return", false, 0, 10, P::Return, I::None},
    {"del", false, 0, 10, P::Del, I::None},
    {"raise", false, 0, 20, P::Raise, I::None},
    {"import", false, 0, 20, P::Import, I::None},
    {"from", false, 0, 20, P::From, I::None},
    {"global", false, 0, 20, P::Global, I::None},
    {"break", false, 0, 0, P::Keyword, I::None},
    {"continue", false, 0, 0, P::Keyword, I::None},
    {"pass", false, 0, 0, P::Keyword, I::None},
    {")", false, 0, 0, P::Itself, I::None},
    {"}", false, 0, 0, P::Itself, I::None},
    {"]", false, 0, 0, P::Itself, I::None},
    {";", false, 0, 0, P::Itself, I::None},
    {":", false, 0, 0, P::Itself, I::None},
    {"elif", false, 0, 0, P::Itself, I::None},
    {"else", false, 0, 0, P::Itself, I::None},
    {"except", false, 0, 0, P::Itself, I::None},
    {"True", false, 0, 0, P::Itself, I::None},
    {"False", false, 0, 0, P::Itself, I::None},
    {"None", false, 0, 0, P::Itself, I::None},
    {"nl", true, 0, 0, P::Itself, I::None},
    {"indent", true, 0, 0, P::Itself, I::None},
    {"dedent", true, 0, 0, P::Itself, I::None},
    {"name", true, 0, 0, P::Itself, I::None},
    {"string", true, 0, 0, P::Itself, I::None},
    {"number", true, 0, 0, P::Itself, I::None},
};

}  // namespace

const ScriptGrammarRule* FindGrammarRule(const ScriptToken& token)
{
    const bool symbol = token.type == "symbol";
    const std::string& key = symbol ? token.val : token.type;
    for (const ScriptGrammarRule& rule : kRules) {
        // The byType test keeps the two kinds of key apart: a symbol spelled "name" cannot match
        // the row for the type "name".
        if (rule.byType != symbol && key == rule.key) return &rule;
    }
    return nullptr;
}

}  // namespace tinypy
