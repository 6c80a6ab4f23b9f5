/*
 * Builds the tree by recursive calls that all draw on one cursor into the token list. Run reads
 * statements, each of which is an Expression: its first token picks a Prefix handler, then Infix
 * handlers wrap the result while the next operator binds tightly enough. Block statements are
 * prefix handlers too, so they reach Block and through it Statement again. Handlers are entered
 * with their own token already taken and leave the cursor on the first token they do not use. A
 * failure throws, so no partial tree is returned.
 */
#include "script/lib/ScriptParser.h"

#include "script/lib/ScriptCompileError.h"

namespace tinypy {

namespace {

// Expressions nested deeper than this are refused instead of exhausting the native stack.
constexpr int kMaxDepth = 200;

class DepthGuard {
public:
    explicit DepthGuard(int& depth) : mDepth(depth) { mDepth++; }
    ~DepthGuard() { mDepth--; }

private:
    int& mDepth;
};

ScriptToken Node(const ScriptToken& at, const char* type, const std::string& val)
{
    ScriptToken n(at.line, at.col, type, val);
    // Set at once so that a node with no children, such as the tuple for "()", still differs from
    // a leaf token.
    n.hasItems = true;
    return n;
}

}  // namespace

// mSource is a reference, so the text passed in must outlive the parser. The closing "eof" token
// takes the position of the last real token, which is where an error at the end is reported, and
// it keeps the list from being empty, so Cur() has a token to return.
ScriptParser::ScriptParser(const std::string& source, std::vector<ScriptToken> tokens)
    : mSource(source), mTokens(std::move(tokens))
{
    int line = 1;
    int col = 1;
    if (!mTokens.empty()) {
        line = mTokens.back().line;
        col = mTokens.back().col;
    }
    mTokens.emplace_back(line, col, "eof", "eof");
}

void ScriptParser::Fail(const std::string& context, const ScriptToken& at) const
{
    throw ScriptCompileError::At(context, mSource, at.line, at.col);
}

const ScriptToken& ScriptParser::Peek(size_t ahead) const
{
    const size_t at = mPos + ahead;
    return mTokens[at < mTokens.size() ? at : mTokens.size() - 1];
}

ScriptToken ScriptParser::Take()
{
    // A copy, not a move: CheckStatementEnd still reads the type of the token before the cursor.
    ScriptToken t = mTokens[mPos];
    // The cursor never passes "eof", so Cur() stays in range however often a handler takes a
    // token.
    if (mPos + 1 < mTokens.size()) mPos++;
    return t;
}

ScriptToken ScriptParser::Expect(const char* what)
{
    const ScriptToken& t = Cur();
    const bool ok = t.type == "symbol" ? t.val == what : t.type == what;
    if (!ok) Fail(std::string("expected ") + what, t);
    return Take();
}

bool ScriptParser::AtStatementEnd() const
{
    return AtType("nl") || AtSymbol(";") || AtType("dedent") || AtType("eof");
}

int ScriptParser::LeftPower(const ScriptToken& t) const
{
    const ScriptGrammarRule* rule = FindGrammarRule(t);
    return rule ? rule->lbp : 0;
}

ScriptToken ScriptParser::Run()
{
    ScriptToken module = Node(Cur(), "module", "module");
    module.line = 1;
    module.col = 1;
    while (!AtType("eof")) {
        if (AtType("nl") || AtSymbol(";")) {
            Take();
            continue;
        }
        module.Add(Statement());
        CheckStatementEnd();
    }
    return module;
}

ScriptToken ScriptParser::Expression(int rbp)
{
    // Nested blocks count too, since each inner statement is an Expression within the outer one;
    // level 200 is accepted and level 201 fails.
    DepthGuard guard(mDepth);
    if (mDepth > kMaxDepth) Fail("expression nested too deeply", Cur());
    ScriptToken t = Take();
    const ScriptGrammarRule* rule = FindGrammarRule(t);
    if (!rule || rule->prefix == ScriptPrefix::None) Fail("unknown \"" + t.val + "\"", t);
    ScriptToken left = Prefix(*rule, std::move(t));
    // For "1 + 2 * 3" the call with rbp 0 takes "+" and asks for Expression(50); there "*" (60) is
    // above 50 and wraps 2 and 3 first, giving +(1, *(2, 3)). For "1 * 2 + 3" the inner call has
    // rbp 60, "+" (50) ends it, and the result is +(*(1, 2), 3).
    while (rbp < LeftPower(Cur())) {
        ScriptToken op = Take();
        // Not null here: without a rule the left power would be 0, and rbp is at least 0.
        const ScriptGrammarRule* infix = FindGrammarRule(op);
        left = Infix(*infix, std::move(op), std::move(left));
    }
    return left;
}

ScriptToken ScriptParser::Prefix(const ScriptGrammarRule& rule, ScriptToken t)
{
    switch (rule.prefix) {
    case ScriptPrefix::Keyword: t.type = t.val; return t;
    case ScriptPrefix::Paren: return Paren(std::move(t));
    case ScriptPrefix::List: return List(std::move(t));
    case ScriptPrefix::Dict: return Dict(std::move(t));
    case ScriptPrefix::Negate: return Negate(rule, std::move(t));
    case ScriptPrefix::Not:
    case ScriptPrefix::StarArg:
    case ScriptPrefix::DoubleStar: {
        // "not a == b" negates the comparison, as "==" (40) is above 35, while "not a and b" is
        // (not a) and b, as "and" has 32.
        ScriptToken operand = Expression(rule.rbp);
        if (rule.prefix == ScriptPrefix::StarArg)
            t.type = "args";
        else if (rule.prefix == ScriptPrefix::DoubleStar)
            t.type = "nargs";
        t.Add(std::move(operand));
        return t;
    }
    case ScriptPrefix::Def: return Def(std::move(t));
    case ScriptPrefix::Class: return Class(std::move(t));
    case ScriptPrefix::If: return If(std::move(t));
    case ScriptPrefix::While: return While(std::move(t));
    case ScriptPrefix::For: return For(std::move(t));
    case ScriptPrefix::Try: return Try(std::move(t));
    case ScriptPrefix::Return:
    case ScriptPrefix::Raise: {
        t.type = t.val;
        t.hasItems = true;
        // The test comes first because a line end has a prefix rule of its own and Expression
        // would take it as the value. A bare "return" is a node with no items.
        if (!AtStatementEnd()) t.Add(Expression(rule.rbp));
        return t;
    }
    case ScriptPrefix::Import: return NameList(std::move(t), "import", rule.rbp);
    case ScriptPrefix::Global: return NameList(std::move(t), "globals", rule.rbp);
    case ScriptPrefix::From: return From(std::move(t), rule.rbp);
    case ScriptPrefix::Del: {
        t.type = "del";
        ScriptToken what = Expression(rule.rbp);
        // "del a, b" arrives as one tuple; its items are moved up so that the node lists the
        // targets directly.
        if (what.type == "tuple") {
            for (ScriptToken& item : what.items) t.Add(std::move(item));
        } else {
            t.Add(std::move(what));
        }
        return t;
    }
    case ScriptPrefix::Itself:
    case ScriptPrefix::None: break;
    }
    return t;
}

ScriptToken ScriptParser::Infix(const ScriptGrammarRule& rule, ScriptToken t, ScriptToken left)
{
    switch (rule.infix) {
    case ScriptInfix::Binary:
        t.Add(std::move(left));
        t.Add(Expression(rule.rbp));
        return t;
    case ScriptInfix::Tuple: return Tuple(std::move(t), std::move(left), rule.rbp);
    case ScriptInfix::NotIn: {
        const ScriptToken in = Expect("in");
        t.val = "notin";
        t.Add(std::move(left));
        // The right side uses the power of "in" (40), not that of "not" (35), so "a not in b == c"
        // is (a not in b) == c.
        t.Add(Expression(FindGrammarRule(in)->rbp));
        return t;
    }
    case ScriptInfix::Is:
        // "not" must be taken here, or Expression would read "a is not b" as a is (not b).
        if (AtSymbol("not")) {
            Take();
            t.val = "isnot";
        }
        t.Add(std::move(left));
        t.Add(Expression(rule.rbp));
        return t;
    case ScriptInfix::Call: return Call(std::move(t), std::move(left));
    case ScriptInfix::Subscript: return Subscript(std::move(t), std::move(left));
    case ScriptInfix::Attribute: {
        if (!AtType("name")) Fail("expected name", Cur());
        ScriptToken key = Take();
        // With the name as a string, x.name becomes the same "get" node as x["name"].
        key.type = "string";
        ScriptToken get = Node(t, "get", "get");
        get.Add(std::move(left));
        get.Add(std::move(key));
        return get;
    }
    case ScriptInfix::None: break;
    }
    Fail("invalid statement", t);
}

ScriptToken ScriptParser::Statement()
{
    return Expression(0);
}

// A statement ends at a line end, ";", a dedent or the end; a block statement whose indented block has
// just closed is ended by that dedent.
void ScriptParser::CheckStatementEnd() const
{
    if (AtStatementEnd()) return;
    // After "if x:" with an indented body, Block has already taken the dedent, so only the token
    // before the cursor shows that the statement is closed.
    if (mPos > 0 && mTokens[mPos - 1].type == "dedent") return;
    Fail("invalid statement", Cur());
}

ScriptToken ScriptParser::Block()
{
    std::vector<ScriptToken> statements;
    ScriptToken first = Cur();
    if (AtType("nl")) {
        while (AtType("nl")) Take();
        Expect("indent");
        while (!AtType("dedent") && !AtType("eof")) {
            if (AtType("nl") || AtSymbol(";")) {
                Take();
                continue;
            }
            statements.push_back(Statement());
            CheckStatementEnd();
        }
        Expect("dedent");
    } else {
        statements.push_back(Statement());
        while (AtSymbol(";")) {
            Take();
            // A trailing ";" ends the block here, before Statement could take the line end as an
            // expression.
            if (AtStatementEnd()) break;
            statements.push_back(Statement());
        }
    }
    // A lone statement is returned bare, without a "statements" node, so callers must accept both
    // shapes, as Class does.
    if (statements.size() == 1) return std::move(statements[0]);
    ScriptToken block = Node(statements.empty() ? first : statements[0], "statements", "statements");
    for (ScriptToken& s : statements) block.Add(std::move(s));
    return block;
}

void ScriptParser::SkipLineEndsBefore(const char* keyword)
{
    size_t ahead = 0;
    while (Peek(ahead).type == "nl") ahead++;
    // Line ends are taken only when the keyword really follows. Otherwise they stay for
    // CheckStatementEnd, which needs them after a one-line body such as "if x: a".
    if (ahead > 0 && Peek(ahead).IsSymbol(keyword)) {
        while (AtType("nl")) Take();
    }
}

ScriptToken ScriptParser::Paren(ScriptToken t)
{
    if (AtSymbol(")")) {
        Take();
        return Node(t, "tuple", "tuple");
    }
    // Parentheses leave no node of their own, only the grouping: "(1 + 2) * 3" is *(+(1, 2), 3).
    ScriptToken inner = Expression(0);
    Expect(")");
    return inner;
}

ScriptToken ScriptParser::List(ScriptToken t)
{
    ScriptToken list = Node(t, "list", "list");
    if (AtSymbol("]")) {
        Take();
        return list;
    }
    // Power 20 stops before "," (also 20), so each element is read separately; "for" has 0 and
    // ends the element too.
    ScriptToken first = Expression(20);
    if (AtSymbol("for")) {
        Take();
        ScriptToken comp = Node(t, "comp", "comp");
        comp.Add(std::move(first));
        comp.Add(LoopTarget());
        Expect("in");
        comp.Add(Expression(20));
        Expect("]");
        return comp;
    }
    list.Add(std::move(first));
    while (AtSymbol(",")) {
        Take();
        if (AtSymbol("]")) break;
        list.Add(Expression(20));
    }
    Expect("]");
    return list;
}

ScriptToken ScriptParser::Dict(ScriptToken t)
{
    ScriptToken dict = Node(t, "dict", "dict");
    while (!AtSymbol("}")) {
        // Keys and values alternate as items, so {a: 1, b: 2} gives dict(a, 1, b, 2).
        dict.Add(Expression(20));
        Expect(":");
        dict.Add(Expression(20));
        if (!AtSymbol(",")) break;
        Take();
    }
    Expect("}");
    return dict;
}

// A negated number literal becomes the literal of the negated value; anything else becomes 0 - x.
ScriptToken ScriptParser::Negate(const ScriptGrammarRule& rule, ScriptToken t)
{
    // Power 50 lets "*" in but not "+": "-2 * 3" is 0 - (2 * 3), while "-2 + 3" is the literal -2
    // plus 3.
    ScriptToken operand = Expression(rule.rbp);
    if (operand.type == "number") {
        // A second minus removes the first: "- -5" turns "-5" back into "5".
        if (!operand.val.empty() && operand.val[0] == '-')
            operand.val.erase(0, 1);
        else
            operand.val.insert(0, 1, '-');
        operand.line = t.line;
        operand.col = t.col;
        return operand;
    }
    t.Add(ScriptToken(t.line, t.col, "number", "0"));
    t.Add(std::move(operand));
    return t;
}

ScriptToken ScriptParser::Def(ScriptToken t)
{
    t.type = "def";
    if (!AtType("name")) Fail("expected name", Cur());
    t.Add(Take());
    ScriptToken params = Node(Expect("("), "symbol", "():");
    while (!AtSymbol(")")) {
        params.Add(Expression(20));
        if (AtSymbol("=")) {
            // name = default: the parameter with its default value
            ScriptToken eq = Take();
            // The parameter stopped before "=" because 10 is not above 20. It is moved out of the
            // list and its emptied place popped, so "def f(a, b=1)" has the parameters a and =(b,
            // 1).
            eq.Add(std::move(params.items.back()));
            params.items.pop_back();
            eq.Add(Expression(20));
            params.Add(std::move(eq));
        }
        if (!AtSymbol(",")) break;
        Take();
    }
    Expect(")");
    Expect(":");
    t.Add(std::move(params));
    t.Add(Block());
    return t;
}

ScriptToken ScriptParser::Class(ScriptToken t)
{
    t.type = "class";
    if (!AtType("name")) Fail("expected name", Cur());
    t.Add(Take());
    if (AtSymbol("(")) {
        Take();
        t.Add(Expression(0));
        Expect(")");
    } else {
        t.Add(ScriptToken(t.line, t.col, "name", "object"));
    }
    Expect(":");
    ScriptToken body = Block();
    ScriptToken methods = Node(body, "methods", "methods");
    // Block may return one bare statement or a "statements" node; both end up as a list under
    // "methods".
    if (body.type == "statements") {
        for (ScriptToken& s : body.items) methods.Add(std::move(s));
    } else {
        methods.Add(std::move(body));
    }
    t.Add(std::move(methods));
    return t;
}

// if test: block [elif test: block]... [else: block] -> "if" with one "elif" node per test (the first
// included) and an optional "else" node.
ScriptToken ScriptParser::If(ScriptToken t)
{
    t.type = "if";
    ScriptToken clause = Node(t, "elif", "elif");
    clause.Add(Expression(0));
    Expect(":");
    clause.Add(Block());
    t.Add(std::move(clause));
    for (;;) {
        SkipLineEndsBefore("elif");
        if (!AtSymbol("elif")) break;
        ScriptToken elif = Take();
        elif.type = "elif";
        elif.Add(Expression(0));
        Expect(":");
        elif.Add(Block());
        t.Add(std::move(elif));
    }
    SkipLineEndsBefore("else");
    if (AtSymbol("else")) {
        ScriptToken otherwise = Take();
        otherwise.type = "else";
        Expect(":");
        otherwise.Add(Block());
        t.Add(std::move(otherwise));
    }
    return t;
}

ScriptToken ScriptParser::While(ScriptToken t)
{
    t.type = "while";
    t.Add(Expression(0));
    Expect(":");
    t.Add(Block());
    return t;
}

// The target of a for loop or comprehension: a name or several separated by ",". The operands bind more
// tightly than "in", which separates the target from the sequence.
ScriptToken ScriptParser::LoopTarget()
{
    // With power 40, "in" (40) ends the operand; a lower power would read "x in xs" as a
    // membership test and leave nothing for the caller's Expect("in").
    ScriptToken first = Expression(40);
    if (!AtSymbol(",")) return first;
    ScriptToken tuple = Node(first, "tuple", "tuple");
    tuple.Add(std::move(first));
    while (AtSymbol(",")) {
        Take();
        tuple.Add(Expression(40));
    }
    return tuple;
}

ScriptToken ScriptParser::For(ScriptToken t)
{
    t.type = "for";
    t.Add(LoopTarget());
    Expect("in");
    t.Add(Expression(0));
    Expect(":");
    t.Add(Block());
    return t;
}

ScriptToken ScriptParser::Try(ScriptToken t)
{
    t.type = "try";
    Expect(":");
    t.Add(Block());
    SkipLineEndsBefore("except");
    if (!AtSymbol("except")) Fail("expected except", Cur());
    while (AtSymbol("except")) {
        ScriptToken clause = Take();
        clause.type = "except";
        // A bare "except:" gets None in place of the expression, so each clause has two items, the
        // second being its body.
        if (AtSymbol(":"))
            clause.Add(ScriptToken(clause.line, clause.col, "symbol", "None"));
        else
            clause.Add(Expression(0));
        Expect(":");
        clause.Add(Block());
        t.Add(std::move(clause));
        SkipLineEndsBefore("except");
    }
    return t;
}

ScriptToken ScriptParser::NameList(ScriptToken t, const char* type, int rbp)
{
    t.type = type;
    t.Add(Expression(rbp));
    while (AtSymbol(",")) {
        Take();
        t.Add(Expression(rbp));
    }
    return t;
}

ScriptToken ScriptParser::From(ScriptToken t, int rbp)
{
    t.type = "from";
    t.Add(Expression(rbp));
    Expect("import");
    // "*" has to be taken directly, because as a prefix it would ask for an operand.
    if (AtSymbol("*"))
        t.Add(Take());
    else
        t.Add(Expression(rbp));
    return t;
}

// a, b, c: one tuple node for the whole run of commas; a trailing comma before a closing token is allowed.
ScriptToken ScriptParser::Tuple(ScriptToken t, ScriptToken left, int rbp)
{
    ScriptToken tuple = Node(left.line ? left : t, "tuple", "tuple");
    tuple.Add(std::move(left));
    for (;;) {
        // Tested before each element, so "a," makes a tuple of one item; "=" is among the stops
        // for targets such as "a, = x".
        if (AtSymbol(")") || AtSymbol("]") || AtSymbol("}") || AtSymbol("=") || AtSymbol(":") || AtStatementEnd())
            break;
        tuple.Add(Expression(rbp));
        if (!AtSymbol(",")) break;
        Take();
    }
    return tuple;
}

// f(a, b, name=value, *list, **dict): inside the parentheses "," separates arguments.
ScriptToken ScriptParser::Call(ScriptToken t, ScriptToken left)
{
    ScriptToken call = Node(t, "call", "call");
    call.Add(std::move(left));
    while (!AtSymbol(")")) {
        // Power 20 leaves both "," and "=" to this loop, so "f(a, b=1)" is call(f, a, =(b, 1)).
        ScriptToken arg = Expression(20);
        if (AtSymbol("=")) {
            ScriptToken eq = Take();
            eq.Add(std::move(arg));
            eq.Add(Expression(20));
            arg = std::move(eq);
        }
        call.Add(std::move(arg));
        if (!AtSymbol(",")) break;
        Take();
    }
    Expect(")");
    return call;
}

ScriptToken ScriptParser::SlicePart(const char* stop1, const char* stop2)
{
    // The stop token is left in place for Subscript, which decides by it how to go on.
    if (AtSymbol(stop1) || AtSymbol(stop2)) return ScriptToken(Cur().line, Cur().col, "symbol", "None");
    return Expression(0);
}

// x[key], or a slice x[a:b] / x[a:b:c] whose missing parts are None.
ScriptToken ScriptParser::Subscript(ScriptToken t, ScriptToken left)
{
    ScriptToken get = Node(t, "get", "get");
    get.Add(std::move(left));
    // Without this test Expression would take "]" itself as the key.
    if (AtSymbol("]")) Fail("unknown \"]\"", Cur());
    ScriptToken first = SlicePart(":", ":");
    if (!AtSymbol(":")) {
        get.Add(std::move(first));
        Expect("]");
        return get;
    }
    ScriptToken slice = Node(t, "slice", "slice");
    slice.Add(std::move(first));
    Take();
    slice.Add(SlicePart(":", "]"));
    // A slice has two items, or three after a second colon: "x[1:]" holds slice(1, None) and
    // "x[::2]" holds slice(None, None, 2).
    if (AtSymbol(":")) {
        Take();
        slice.Add(SlicePart("]", "]"));
    }
    Expect("]");
    get.Add(std::move(slice));
    return get;
}

}  // namespace tinypy
