#pragma once
// The parser's binding table: for each token kind its left binding power (used while it waits as an
// infix operator), its right binding power (used to parse what follows it), its prefix rule (when it
// starts an expression) and its infix rule (when it follows one). The parser is driven by this table
// alone; precedence lives nowhere else.

#include "script/lib/ScriptToken.h"

namespace tinypy {

enum class ScriptPrefix {
    None,        // cannot start an expression: unknown
    Itself,      // the token is the expression
    Keyword,     // break, continue, pass: the token re-typed as the statement
    Paren,       // parenthesised expression or tuple
    List,        // list literal or comprehension
    Dict,        // dict literal
    Negate,      // -x: folded into a number literal, else 0 - x
    Not,         // not x
    StarArg,     // *x in calls and parameter lists
    DoubleStar,  // **x in calls and parameter lists
    Def,
    Class,
    If,
    While,
    For,
    Try,
    Return,
    Raise,
    Import,
    From,
    Global,
    Del,
};

enum class ScriptInfix {
    None,
    Binary,     // operator node with the two operands as items
    Tuple,      // a, b, ...
    NotIn,      // not must be followed by in
    Is,         // is, or is not
    Call,       // f(...)
    Subscript,  // x[k] and x[a:b:c]
    Attribute,  // x.name
};

struct ScriptGrammarRule {
    const char* key;  // the symbol's text, or the token type for rules keyed by type
    bool byType;
    int lbp;
    int rbp;
    ScriptPrefix prefix;
    ScriptInfix infix;
};

// The rule of a token, or null when the table does not know it.
const ScriptGrammarRule* FindGrammarRule(const ScriptToken& token);

}  // namespace tinypy
