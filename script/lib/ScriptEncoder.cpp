#include "script/lib/ScriptEncoder.h"

#include "script/lib/ScriptCompileError.h"
#include "script/lib/ScriptNumber.h"
#include "script/vm/TpInterpreter.h"

#include <unordered_map>

namespace tinypy {

namespace {

constexpr int kMaxRun = 255;            // items of one LIST or PARAMS (the c operand)
constexpr int kMaxStringBytes = 65535;  // the 16-bit length of STRING
constexpr int kMaxLineBytes = 1019;     // POS holds at most 255 words, the last byte a zero
constexpr int kMaxLineNumber = 65535;   // the 16-bit line of POS

struct OperatorCode {
    const char* symbol;
    int op;
    bool swap;  // operands swapped: a > b is b < a
};

// The binary operators that map to one instruction.
const OperatorCode kOperators[] = {
    {"+", TP_IADD, false},    {"-", TP_ISUB, false},   {"*", TP_IMUL, false},     {"/", TP_IDIV, false},
    {"**", TP_IPOW, false},   {"%", TP_IMOD, false},   {"<<", TP_ILSH, false},    {">>", TP_IRSH, false},
    {"&", TP_IBITAND, false}, {"|", TP_IBITOR, false}, {"^", TP_IBITXOR, false},  {"==", TP_IEQ, false},
    {"!=", TP_INE, false},    {"<", TP_ILT, false},    {"<=", TP_ILE, false},     {">", TP_ILT, true},
    {">=", TP_ILE, true},     {"is", TP_IEQ, false},   {"isnot", TP_ICMP, false}, {"in", TP_IHAS, true},
};

const char* const kAugmented[] = {"+=", "-=", "*=", "/=", "&=", "|=", "^="};

ScriptToken Made(const ScriptToken& at, const char* type, const std::string& val)
{
    return ScriptToken(at.line, at.col, type, val);
}

}  // namespace

// Keeps the node being encoded on the stack, so that a failure names its place.
class ScriptEncoder::NodeGuard {
public:
    NodeGuard(ScriptEncoder& e, const ScriptToken& t) : mE(e) { mE.mNodes.push_back(&t); }
    ~NodeGuard() { mE.mNodes.pop_back(); }

private:
    ScriptEncoder& mE;
};

ScriptEncoder::ScriptEncoder(const std::string& source, const std::string& fileName, bool noPos)
    : mSource(source), mFileName(fileName), mNoPos(noPos)
{
    const std::string text = NormalizeLineEnds(source);
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        mLines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
}

void ScriptEncoder::Fail(const std::string& context) const
{
    if (mNodes.empty()) throw ScriptCompileError::At(context, mSource, 1, 1);
    FailAt(context, *mNodes.back());
}

void ScriptEncoder::FailAt(const std::string& context, const ScriptToken& at) const
{
    throw ScriptCompileError::At(context, mSource, at.line, at.col);
}

// The module: REGS, the line record of line 1, FILE, NAME "?", the statements, EOF.
std::string ScriptEncoder::Encode(const ScriptToken& tree)
{
    NodeGuard guard(*this, tree);
    BeginScope(true);
    SetPos(1);
    Info("?");
    if (tree.type == "module" || tree.type == "statements") {
        for (const ScriptToken& s : tree.items) Statement(s);
    } else {
        Statement(tree);
    }
    Op(TP_IEOF);
    EndScope();
    int line = 0;
    int col = 0;
    if (!mOut.Resolve(&line, &col)) throw ScriptCompileError::At("encode", mSource, line, col);
    return mOut.Take();
}

// ---- registers ----

int ScriptEncoder::Tmp(int r)
{
    return r >= 0 ? r : Temps(1);
}

int ScriptEncoder::Temps(int n)
{
    const int first = Scope().Temps(n);
    if (first < 0) Fail("encode");
    return first;
}

// The register for a result computed from b and c: the one asked for, else a temporary among the
// operands, else a new one.
int ScriptEncoder::Pick(int r, int b, int c)
{
    if (r >= 0) return r;
    if (Scope().IsTemp(b)) return b;
    if (Scope().IsTemp(c)) return c;
    return Tmp();
}

int ScriptEncoder::NewLocal(const ScriptToken& name)
{
    if (!Scope().IsModule() && Scope().WasReadAsGlobal(name.val)) FailAt("UnboundLocalError", name);
    const int reg = Scope().AddLocal(name.val);
    if (reg < 0) Fail("encode");
    return reg;
}

bool ScriptEncoder::IsGlobalRead(const std::string& name)
{
    return Scope().IsDeclaredGlobal(name) || Scope().Local(name) < 0;
}

// In the module scope names are globals unless they are already locals (loop targets are); in a
// function every assigned name is a local unless declared global.
bool ScriptEncoder::IsGlobalWrite(const std::string& name)
{
    return Scope().IsDeclaredGlobal(name) || (Scope().IsModule() && Scope().Local(name) < 0);
}

// ---- words ----

void ScriptEncoder::Op(int op, int a, int b, int c)
{
    mOut.Emit(op, a, b, c);
}

void ScriptEncoder::JumpTo(int op, int a, int label)
{
    const ScriptToken* at = mNodes.empty() ? nullptr : mNodes.back();
    mOut.EmitTo(op, a, label, at ? at->line : 1, at ? at->col : 1);
}

// A line record before the code of a node on a new line: POS with the line number and the line's text.
void ScriptEncoder::SetPos(int line)
{
    if (mNoPos || line <= 0 || line == Scope().lastLine) return;
    const std::string& text =
        static_cast<size_t>(line) <= mLines.size() ? mLines[static_cast<size_t>(line) - 1] : std::string();
    if (line > kMaxLineNumber || text.size() > static_cast<size_t>(kMaxLineBytes)) Fail("encode");
    Scope().lastLine = line;
    mOut.Emit16(TP_IPOS, static_cast<int>(text.size() / 4 + 1), line);
    mOut.Text(text.data(), text.size());
}

// FILE and NAME for tracebacks.
void ScriptEncoder::Info(const std::string& name)
{
    if (mNoPos) return;
    int s = StringConst(mFileName);
    Op(TP_IFILE, s);
    Free(s);
    s = StringConst(name);
    Op(TP_INAME, s);
    Free(s);
}

int ScriptEncoder::StringConst(const std::string& text, int r)
{
    if (text.size() > static_cast<size_t>(kMaxStringBytes)) Fail("encode");
    r = Tmp(r);
    mOut.Emit16(TP_ISTRING, r, static_cast<int>(text.size()));
    mOut.Text(text.data(), text.size());
    return r;
}

int ScriptEncoder::NumberConst(double value, int r)
{
    r = Tmp(r);
    Op(TP_INUMBER, r);
    mOut.Double(value);
    return r;
}

int ScriptEncoder::NoneConst(int r)
{
    r = Tmp(r);
    Op(TP_INONE, r);
    return r;
}

int ScriptEncoder::GlobalGet(const std::string& name, int r)
{
    r = Tmp(r);
    const int s = StringConst(name);
    Op(TP_IGGET, r, s);
    Free(s);
    return r;
}

void ScriptEncoder::BeginScope(bool module)
{
    mScopes.emplace_back(module);
    Scope().regsWord = mOut.Words();
    Op(TP_IREGS);
}

void ScriptEncoder::EndScope()
{
    mOut.SetA(Scope().regsWord, Scope().Count());
    if (Scope().TempsInUse() != 0) mWarnings.push_back("Warning:\nencode.py contains a register leak\n");
    mScopes.pop_back();
}

// ---- nodes ----

int ScriptEncoder::Do(const ScriptToken& t, int r)
{
    NodeGuard guard(*this, t);
    SetPos(t.line);
    int v = Dispatch(t, r);
    if (r >= 0 && v >= 0 && v != r) {
        Op(TP_IMOVE, r, v);
        Free(v);
        v = r;
    }
    return v;
}

int ScriptEncoder::Value(const ScriptToken& t, int r)
{
    const int v = Do(t, r);
    if (v < 0) FailAt("encode", t);
    return v;
}

void ScriptEncoder::Statement(const ScriptToken& t)
{
    Free(Do(t));
}

void ScriptEncoder::Block(const ScriptToken& t)
{
    if (t.type != "statements") {
        Statement(t);
        return;
    }
    NodeGuard guard(*this, t);
    for (const ScriptToken& s : t.items) Statement(s);
}

// The encoding of each node type, found by the type's name. Statements return -1.
int ScriptEncoder::Dispatch(const ScriptToken& t, int r)
{
    using Encode = int (*)(ScriptEncoder & e, const ScriptToken& t, int r);
    static constexpr auto statement = [](void (ScriptEncoder::*encode)(const ScriptToken&), ScriptEncoder& e,
                                         const ScriptToken& t) {
        (e.*encode)(t);
        return -1;
    };
    static const std::unordered_map<std::string, Encode> kEncodings = {
        {"number",
         [](ScriptEncoder& e, const ScriptToken& t, int r) {
             double value = 0;
             if (!ParseScriptNumber(t.val, &value)) e.Fail("encode");
             return e.NumberConst(value, r);
         }},
        {"string", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.StringConst(t.val, r); }},
        {"name", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Name(t, r); }},
        {"symbol", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Symbol(t, r); }},
        {"tuple", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Sequence(TP_ILIST, t.items, r); }},
        {"list", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Sequence(TP_ILIST, t.items, r); }},
        {"dict", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Sequence(TP_IDICT, t.items, r); }},
        {"slice", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Sequence(TP_ILIST, t.items, r); }},
        {"comp", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Comp(t, r); }},
        {"call", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Call(t, r); }},
        {"get", [](ScriptEncoder& e, const ScriptToken& t, int r) { return e.Get(t, r); }},
        {"def", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Def, e, t); }},
        {"class", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Class, e, t); }},
        {"if", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::If, e, t); }},
        {"while", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::While, e, t); }},
        {"for", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::For, e, t); }},
        {"try", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Try, e, t); }},
        {"return",
         [](ScriptEncoder& e, const ScriptToken& t, int) {
             e.Exit(TP_IRETURN, t);
             return -1;
         }},
        {"raise",
         [](ScriptEncoder& e, const ScriptToken& t, int) {
             e.Exit(TP_IRAISE, t);
             return -1;
         }},
        {"import", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Import, e, t); }},
        {"from", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::From, e, t); }},
        {"globals",
         [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Globals, e, t); }},
        {"del", [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Del, e, t); }},
        {"break",
         [](ScriptEncoder& e, const ScriptToken&, int) {
             e.LoopJump(true);
             return -1;
         }},
        {"continue",
         [](ScriptEncoder& e, const ScriptToken&, int) {
             e.LoopJump(false);
             return -1;
         }},
        {"pass",
         [](ScriptEncoder& e, const ScriptToken&, int) {
             e.Op(TP_IPASS);
             return -1;
         }},
        {"statements",
         [](ScriptEncoder& e, const ScriptToken& t, int) { return statement(&ScriptEncoder::Block, e, t); }},
    };
    const auto found = kEncodings.find(t.type);
    if (found == kEncodings.end()) Fail("encode");
    return found->second(*this, t, r);
}

int ScriptEncoder::Symbol(const ScriptToken& t, int r)
{
    const std::string& v = t.val;
    if (v == "None") return NoneConst(r);
    if (v == "True") return NumberConst(1, r);
    if (v == "False") return NumberConst(0, r);
    if (v == "not" && t.items.size() == 1) return Unary(TP_INOT, t.items[0], r);
    if (t.items.size() != 2) Fail("encode");
    if (v == "and" || v == "or") return Logic(t, r);
    if (v == "=") return Assign(t, r);
    for (const char* aug : kAugmented) {
        if (v == aug) return Augmented(t, r);
    }
    if (v == "notin") {
        // not in: HAS, then EQ with 0
        r = Binary(TP_IHAS, t.items[1], t.items[0], r);
        const int zero = NumberConst(0);
        Op(TP_IEQ, r, r, zero);
        Free(zero);
        return r;
    }
    for (const OperatorCode& code : kOperators) {
        if (v == code.symbol) {
            const ScriptToken& left = code.swap ? t.items[1] : t.items[0];
            const ScriptToken& right = code.swap ? t.items[0] : t.items[1];
            return Binary(code.op, left, right, r);
        }
    }
    Fail("encode");
}

// A local is its own register; any other name is read from the globals (GGET with the name).
int ScriptEncoder::Name(const ScriptToken& t, int r)
{
    if (!IsGlobalRead(t.val)) return Scope().Local(t.val);
    if (!Scope().IsModule() && !Scope().IsDeclaredGlobal(t.val)) Scope().NoteGlobalRead(t.val);
    return GlobalGet(t.val, r);
}

int ScriptEncoder::Binary(int op, const ScriptToken& left, const ScriptToken& right, int r)
{
    const int b = Value(left);
    const int c = Value(right);
    r = Pick(r, b, c);
    Op(op, r, b, c);
    if (b != r) Free(b);
    if (c != r) Free(c);
    return r;
}

int ScriptEncoder::Unary(int op, const ScriptToken& operand, int r)
{
    const int b = Value(operand);
    r = Pick(r, b, -1);
    Op(op, r, b);
    if (b != r) Free(b);
    return r;
}

// and / or: the left operand into the result, IF (and) or IFN (or) over a JUMP to the end, then the
// right operand into the same register; the operand that decided is the result.
int ScriptEncoder::Logic(const ScriptToken& t, int r)
{
    r = Tmp(r);
    Value(t.items[0], r);
    Op(t.val == "and" ? TP_IIF : TP_IIFN, r);
    const int end = mOut.NewLabel();
    JumpTo(TP_IJUMP, 0, end);
    Value(t.items[1], r);
    mOut.Mark(end);
    return r;
}

int ScriptEncoder::Assign(const ScriptToken& t, int r)
{
    (void)r;
    const ScriptToken& target = t.items[0];
    const ScriptToken& value = t.items[1];
    if (target.type == "name") {
        const int v = Value(value);
        StoreName(target, v);
        if (IsGlobalWrite(target.val)) return v;
        Free(v);
        return Scope().Local(target.val);
    }
    if (target.type == "get") {
        NodeGuard guard(*this, target);
        if (target.items.size() != 2) Fail("encode");
        const int c = Value(target.items[0]);
        const int k = Value(target.items[1]);
        const int v = Value(value);
        Op(TP_ISET, c, k, v);
        Free(c);
        Free(k);
        return v;
    }
    if (target.type == "tuple" || target.type == "list") {
        Unpack(target, value);
        return -1;
    }
    FailAt("encode", target);
}

// x op= y is compiled as x = x op y.
int ScriptEncoder::Augmented(const ScriptToken& t, int r)
{
    ScriptToken op = Made(t, "symbol", t.val.substr(0, t.val.size() - 1));
    op.Add(t.items[0]);
    op.Add(t.items[1]);
    ScriptToken assign = Made(t, "symbol", "=");
    assign.Add(t.items[0]);
    assign.Add(std::move(op));
    return Assign(assign, r);
}

// To a local MOVE; to a global GSET with the name.
void ScriptEncoder::StoreName(const ScriptToken& name, int v)
{
    if (IsGlobalWrite(name.val)) {
        const int s = StringConst(name.val);
        Op(TP_IGSET, s, v);
        Free(s);
        return;
    }
    int reg = Scope().Local(name.val);
    if (reg < 0) reg = NewLocal(name);
    if (reg != v) Op(TP_IMOVE, reg, v);
}

void ScriptEncoder::StoreTo(const ScriptToken& target, int v)
{
    NodeGuard guard(*this, target);
    if (target.type == "name") {
        StoreName(target, v);
    } else if (target.type == "get" && target.items.size() == 2) {
        const int c = Value(target.items[0]);
        const int k = Value(target.items[1]);
        Op(TP_ISET, c, k, v);
        Free(c);
        Free(k);
    } else if (target.type == "tuple" || target.type == "list") {
        for (size_t i = 0; i < target.items.size(); i++) {
            const int k = NumberConst(static_cast<double>(i));
            const int item = Tmp();
            Op(TP_IGET, item, v, k);
            Free(k);
            StoreTo(target.items[i], item);
            Free(item);
        }
    } else {
        Fail("encode");
    }
}

// a, b = x, y: every value into a temporary first, then each target from its temporary.
// a, b = v: each target i from item i of the value.
void ScriptEncoder::Unpack(const ScriptToken& targets, const ScriptToken& value)
{
    if (value.type == "tuple" || value.type == "list") {
        if (value.items.size() != targets.items.size()) FailAt("encode", value);
        std::vector<int> temps;
        for (const ScriptToken& item : value.items) temps.push_back(Value(item, Tmp()));
        for (size_t i = 0; i < temps.size(); i++) {
            StoreTo(targets.items[i], temps[i]);
            Free(temps[i]);
        }
        return;
    }
    const int v = Value(value);
    StoreTo(targets, v);
    Free(v);
}

int ScriptEncoder::Call(const ScriptToken& t, int r)
{
    if (t.items.empty()) Fail("encode");
    std::vector<Arg> positional;
    std::vector<const ScriptToken*> keywords;
    const ScriptToken* star = nullptr;
    const ScriptToken* doubleStar = nullptr;
    for (size_t i = 1; i < t.items.size(); i++) {
        const ScriptToken& a = t.items[i];
        if (a.type == "args" && a.items.size() == 1 && !star)
            star = &a.items[0];
        else if (a.type == "nargs" && a.items.size() == 1 && !doubleStar)
            doubleStar = &a.items[0];
        else if (a.IsSymbol("=") && a.items.size() == 2 && a.items[0].type == "name")
            keywords.push_back(&a);
        else if (a.type == "args" || a.type == "nargs")
            FailAt("encode", a);
        else
            positional.push_back({-1, &a});
    }
    // In source order: the function, the positional arguments into consecutive temporaries, the "*"
    // argument, the keyword dict. Everything is evaluated before PARAMS, because a call made meanwhile
    // would reuse this level's parameter list.
    const int fn = Value(t.items[0]);
    const int base = EvalArgs(positional);
    const int starReg = star ? Value(*star) : -1;
    int keywordReg = -1;
    if (!keywords.empty() || doubleStar) {
        keywordReg = Tmp();
        Op(TP_IDICT, keywordReg, 0, 0);
        for (const ScriptToken* kw : keywords) {
            const int k = StringConst(kw->items[0].val);
            const int v = Value(kw->items[1]);
            Op(TP_ISET, keywordReg, k, v);
            Free(k);
            Free(v);
        }
        if (doubleStar) {
            const int d = Value(*doubleStar);
            Free(CallBuiltin("merge", {{keywordReg, nullptr}, {d, nullptr}}));
            Free(d);
        }
    }
    const int result = EmitCall(fn, base, static_cast<int>(positional.size()), starReg, keywordReg, r);
    Free(fn);
    Free(starReg);
    Free(keywordReg);
    return result;
}

// The arguments into consecutive temporaries; returns the first (-1 for none).
int ScriptEncoder::EvalArgs(const std::vector<Arg>& args)
{
    const int n = static_cast<int>(args.size());
    if (n > kMaxRun) Fail("encode");
    const int base = n > 0 ? Temps(n) : -1;
    for (int i = 0; i < n; i++) {
        const Arg& a = args[static_cast<size_t>(i)];
        if (a.node)
            Value(*a.node, base + i);
        else
            Op(TP_IMOVE, base + i, a.reg);
    }
    return base;
}

// PARAMS over the n argument registers from base, the items of a "*" argument appended (SET with the
// key "*"), the keyword dict appended (SET with the key None), then CALL; the result replaces the
// parameter list in its register. Frees the argument registers.
int ScriptEncoder::EmitCall(int fn, int base, int n, int star, int keywords, int r)
{
    const int dest = r >= 0 ? r : (n > 0 ? base : Tmp());
    Op(TP_IPARAMS, dest, n > 0 ? base : 0, n);
    if (star >= 0) {
        const int k = StringConst("*");
        Op(TP_ISET, dest, k, star);
        Free(k);
    }
    if (keywords >= 0) {
        const int k = NoneConst();
        Op(TP_ISET, dest, k, keywords);
        Free(k);
    }
    Op(TP_ICALL, dest, fn, dest);
    for (int i = 0; i < n; i++) {
        if (base + i != dest) Free(base + i);
    }
    return dest;
}

int ScriptEncoder::CallBuiltin(const std::string& name, const std::vector<Arg>& args, int r)
{
    const int fn = GlobalGet(name);
    const int base = EvalArgs(args);
    const int result = EmitCall(fn, base, static_cast<int>(args.size()), -1, -1, r);
    Free(fn);
    return result;
}

int ScriptEncoder::Get(const ScriptToken& t, int r)
{
    if (t.items.size() != 2) Fail("encode");
    const int c = Value(t.items[0]);
    const int k = Value(t.items[1]);
    r = Pick(r, c, k);
    Op(TP_IGET, r, c, k);
    if (c != r) Free(c);
    if (k != r) Free(k);
    return r;
}

// List, tuple, slice and dict literals: the items into consecutive temporaries, then LIST or DICT.
int ScriptEncoder::Sequence(int op, const std::vector<ScriptToken>& items, int r)
{
    const int n = static_cast<int>(items.size());
    const int limit = op == TP_IDICT ? 2 * 127 : kMaxRun;
    if (n > limit || (op == TP_IDICT && n % 2 != 0)) Fail("encode");
    const int base = n > 0 ? Temps(n) : -1;
    for (int i = 0; i < n; i++) Value(items[static_cast<size_t>(i)], base + i);
    const int dest = r >= 0 ? r : (n > 0 ? base : Tmp());
    Op(op, dest, n > 0 ? base : 0, n);
    for (int i = 0; i < n; i++) {
        if (base + i != dest) Free(base + i);
    }
    return dest;
}

// [e for x in seq]: a new list in a hidden local, then a for loop whose body appends e (SET with None).
int ScriptEncoder::Comp(const ScriptToken& t, int r)
{
    (void)r;
    if (t.items.size() != 3) Fail("encode");
    const int list = Scope().AddLocal("$comp" + std::to_string(Scope().NextHiddenNumber()));
    if (list < 0) Fail("encode");
    Op(TP_ILIST, list, 0, 0);
    ForLoop(t.items[1], t.items[2], [&] {
        const int e = Value(t.items[0]);
        const int k = NoneConst();
        Op(TP_ISET, list, k, e);
        Free(k);
        Free(e);
    });
    return list;
}

// The target register, the sequence into a temporary, 0 into a counter; at the loop label ITER (target,
// sequence, counter) over a JUMP to the end; the body; a JUMP back to the label. A target that is not a
// plain local (a global, an item, several names) gets each item through a temporary.
void ScriptEncoder::ForLoop(const ScriptToken& target, const ScriptToken& seq, const std::function<void()>& body)
{
    const bool direct = target.type == "name" && !Scope().IsDeclaredGlobal(target.val);
    int item = -1;
    if (direct) {
        item = Scope().Local(target.val);
        if (item < 0) item = NewLocal(target);
    } else {
        item = Tmp();
    }
    const int s = Value(seq, Tmp());
    const int counter = NumberConst(0);
    const int loop = mOut.NewLabel();
    const int end = mOut.NewLabel();
    mOut.Mark(loop);
    Op(TP_IITER, item, s, counter);
    JumpTo(TP_IJUMP, 0, end);
    if (!direct) StoreTo(target, item);
    Scope().loops.push_back({loop, end});
    body();
    Scope().loops.pop_back();
    JumpTo(TP_IJUMP, 0, loop);
    mOut.Mark(end);
    Free(s);
    Free(counter);
    if (!direct) Free(item);
}

// def: DEF into the register that will hold the function (in a function, the name's local; elsewhere a
// temporary stored as a global afterwards).
void ScriptEncoder::Def(const ScriptToken& t)
{
    if (t.items.size() != 3 || t.items[0].type != "name") Fail("encode");
    const ScriptToken& name = t.items[0];
    const bool local = !Scope().IsModule() && !Scope().IsDeclaredGlobal(name.val);
    int dest;
    if (local) {
        dest = Scope().Local(name.val);
        if (dest < 0) dest = NewLocal(name);
    } else {
        dest = Tmp();
    }
    Function(t, dest);
    if (!local) {
        StoreName(name, dest);
        Free(dest);
    }
}

// DEF with the distance to the end of the body; the body is a new scope whose register 0 holds the call's
// parameter list: REGS, the line record of the def line, FILE, NAME, the parameters, the statements, EOF.
void ScriptEncoder::Function(const ScriptToken& t, int dest)
{
    // The body nests one level below the scopes open now (the module's is the first).
    if (static_cast<int>(mScopes.size()) > TP_MAX_FUNCTION_NESTING) FailAt("functions nested too deeply", t);
    const int end = mOut.NewLabel();
    JumpTo(TP_IDEF, dest, end);
    BeginScope(false);
    Scope().AddLocal("__params");
    SetPos(t.line);
    Info(t.items[0].val);
    Params(t.items[1]);
    Block(t.items[2]);
    Op(TP_IEOF);
    EndScope();
    mOut.Mark(end);
}

// Plain parameters: GET from the list with the key None (taken from the front); name=default: the
// default into the name's register, then IGET with the key None (taken only when a value was passed);
// *name: GET with the key "*" (the rest of the list); **name: a new dict, then IGET with the key None.
void ScriptEncoder::Params(const ScriptToken& params)
{
    std::vector<const ScriptToken*> plain, defaults;
    const ScriptToken* star = nullptr;
    const ScriptToken* doubleStar = nullptr;
    for (const ScriptToken& p : params.items) {
        if (p.type == "name")
            plain.push_back(&p);
        else if (p.IsSymbol("=") && p.items.size() == 2 && p.items[0].type == "name")
            defaults.push_back(&p);
        else if (p.type == "args" && p.items.size() == 1 && p.items[0].type == "name" && !star)
            star = &p.items[0];
        else if (p.type == "nargs" && p.items.size() == 1 && p.items[0].type == "name" && !doubleStar)
            doubleStar = &p.items[0];
        else
            FailAt("encode", p);
    }
    auto localOf = [&](const ScriptToken& name) {
        const int reg = Scope().Local(name.val);
        return reg >= 0 ? reg : NewLocal(name);
    };
    // One register holds the None key of every GET and IGET below.
    const bool needsNone = !plain.empty() || !defaults.empty() || doubleStar;
    const int none = needsNone ? NoneConst() : -1;
    for (const ScriptToken* p : plain) Op(TP_IGET, localOf(*p), 0, none);
    for (const ScriptToken* p : defaults) {
        const int v = localOf(p->items[0]);
        Value(p->items[1], v);
        Op(TP_IIGET, v, 0, none);
    }
    if (star) {
        const int v = localOf(*star);
        const int k = StringConst("*");
        Op(TP_IGET, v, 0, k);
        Free(k);
    }
    if (doubleStar) {
        const int v = localOf(*doubleStar);
        Op(TP_IDICT, v, 0, 0);
        Op(TP_IIGET, v, 0, none);
    }
    Free(none);
}

// class: a new dict stored as a global under the class name, setmeta(class, parent or object), then
// each def of the body stored into the class dict, and each assignment of a name stored into it; other
// statements of the body are skipped.
void ScriptEncoder::Class(const ScriptToken& t)
{
    if (t.items.size() != 3 || t.items[0].type != "name") Fail("encode");
    const std::string& name = t.items[0].val;
    const int cls = Tmp();
    Op(TP_IDICT, cls, 0, 0);
    const int s = StringConst(name);
    Op(TP_IGSET, s, cls);
    Free(s);
    const int parent = Value(t.items[1]);
    Free(CallBuiltin("setmeta", {{cls, nullptr}, {parent, nullptr}}));
    Free(parent);
    for (const ScriptToken& m : t.items[2].items) {
        NodeGuard guard(*this, m);
        if (m.type == "def" && m.items.size() == 3 && m.items[0].type == "name") {
            SetPos(m.line);
            const int fn = Tmp();
            Function(m, fn);
            const int k = StringConst(m.items[0].val);
            Op(TP_ISET, cls, k, fn);
            Free(k);
            Free(fn);
        } else if (m.IsSymbol("=") && m.items.size() == 2 && m.items[0].type == "name") {
            SetPos(m.line);
            const int v = Value(m.items[1]);
            const int k = StringConst(m.items[0].val);
            Op(TP_ISET, cls, k, v);
            Free(k);
            Free(v);
        }
    }
    Free(cls);
}

// For each test: the test, IF, a JUMP to the next clause, the block, a JUMP to the end; else last.
void ScriptEncoder::If(const ScriptToken& t)
{
    const int end = mOut.NewLabel();
    for (const ScriptToken& clause : t.items) {
        NodeGuard guard(*this, clause);
        SetPos(clause.line);
        if (clause.type == "else" && clause.items.size() == 1) {
            Block(clause.items[0]);
            continue;
        }
        if (clause.type != "elif" || clause.items.size() != 2) Fail("encode");
        const int next = mOut.NewLabel();
        const int v = Value(clause.items[0]);
        Op(TP_IIF, v);
        Free(v);
        JumpTo(TP_IJUMP, 0, next);
        Block(clause.items[1]);
        JumpTo(TP_IJUMP, 0, end);
        mOut.Mark(next);
    }
    mOut.Mark(end);
}

void ScriptEncoder::While(const ScriptToken& t)
{
    if (t.items.size() != 2) Fail("encode");
    const int loop = mOut.NewLabel();
    const int end = mOut.NewLabel();
    mOut.Mark(loop);
    const int v = Value(t.items[0]);
    Op(TP_IIF, v);
    Free(v);
    JumpTo(TP_IJUMP, 0, end);
    Scope().loops.push_back({loop, end});
    Block(t.items[1]);
    Scope().loops.pop_back();
    JumpTo(TP_IJUMP, 0, loop);
    mOut.Mark(end);
}

void ScriptEncoder::For(const ScriptToken& t)
{
    if (t.items.size() != 3) Fail("encode");
    ForLoop(t.items[0], t.items[1], [&] { Block(t.items[2]); });
}

// SETJMP to the handler; the block; SETJMP 0; a JUMP past the handler; the handler is the block of the
// first except clause only (its expression is not evaluated and binds nothing).
void ScriptEncoder::Try(const ScriptToken& t)
{
    if (t.items.size() < 2 || t.items[1].type != "except" || t.items[1].items.size() != 2) Fail("encode");
    const int handler = mOut.NewLabel();
    const int end = mOut.NewLabel();
    JumpTo(TP_ISETJMP, 0, handler);
    Block(t.items[0]);
    Op(TP_ISETJMP, 0, 0, 0);
    JumpTo(TP_IJUMP, 0, end);
    mOut.Mark(handler);
    {
        NodeGuard guard(*this, t.items[1]);
        SetPos(t.items[1].line);
        Block(t.items[1].items[1]);
    }
    mOut.Mark(end);
}

// return / raise: the value (or None) into a register, then RETURN or RAISE.
void ScriptEncoder::Exit(int op, const ScriptToken& t)
{
    const int v = t.items.empty() ? NoneConst() : Value(t.items[0]);
    Op(op, v);
    Free(v);
}

// import x: x = import("x").
void ScriptEncoder::Import(const ScriptToken& t)
{
    for (const ScriptToken& name : t.items) {
        if (name.type != "name") FailAt("encode", name);
        const ScriptToken text = Made(name, "string", name.val);
        const int module = CallBuiltin("import", {{-1, &text}});
        StoreName(name, module);
        Free(module);
    }
}

// from m import x: the module's x stored into this module's "__dict__" under "x"; from m import *:
// every public name of m stored the same way (PublicNames).
void ScriptEncoder::From(const ScriptToken& t)
{
    if (t.items.size() != 2 || t.items[0].type != "name") Fail("encode");
    const ScriptToken text = Made(t.items[0], "string", t.items[0].val);
    const int module = CallBuiltin("import", {{-1, &text}});
    const ScriptToken& what = t.items[1];
    if (what.IsSymbol("*")) {
        PublicNames(module);
    } else if (what.type == "name") {
        const int k = StringConst(what.val);
        const int v = Tmp();
        Op(TP_IGET, v, module, k);
        const int dict = GlobalGet("__dict__");
        Op(TP_ISET, dict, k, v);
        Free(dict);
        Free(v);
        Free(k);
    } else {
        FailAt("encode", what);
    }
    Free(module);
}

// The names of a module that do not begin with "_" copied into this module's "__dict__". The module's
// own "__name__", "__dict__" and "__code__" stay behind, so the importing module keeps its identity, and
// so do its private helpers. A key begins with "_" exactly when "_" <= key < "`" (the next character).
void ScriptEncoder::PublicNames(int module)
{
    const int dict = GlobalGet("__dict__");
    const int key = Tmp();
    const int test = Tmp();
    const int counter = NumberConst(0);
    const int low = StringConst("_");
    const int high = StringConst("`");
    const int loop = mOut.NewLabel();
    const int upper = mOut.NewLabel();
    const int copy = mOut.NewLabel();
    const int end = mOut.NewLabel();
    mOut.Mark(loop);
    Op(TP_IITER, key, module, counter);
    JumpTo(TP_IJUMP, 0, end);
    Op(TP_ILT, test, key, low);
    Op(TP_IIF, test);
    JumpTo(TP_IJUMP, 0, upper);
    JumpTo(TP_IJUMP, 0, copy);  // below "_"
    mOut.Mark(upper);
    Op(TP_ILT, test, key, high);
    Op(TP_IIF, test);
    JumpTo(TP_IJUMP, 0, copy);  // from "`" on
    JumpTo(TP_IJUMP, 0, loop);  // begins with "_"
    mOut.Mark(copy);
    Op(TP_IGET, test, module, key);
    Op(TP_ISET, dict, key, test);
    JumpTo(TP_IJUMP, 0, loop);
    mOut.Mark(end);
    Free(high);
    Free(low);
    Free(counter);
    Free(test);
    Free(key);
    Free(dict);
}

void ScriptEncoder::Globals(const ScriptToken& t)
{
    for (const ScriptToken& name : t.items) {
        if (name.type != "name") FailAt("encode", name);
        Scope().DeclareGlobal(name.val);
    }
}

// del x[k]: DEL (container, key).
void ScriptEncoder::Del(const ScriptToken& t)
{
    for (const ScriptToken& item : t.items) {
        NodeGuard guard(*this, item);
        if (item.type != "get" || item.items.size() != 2) Fail("encode");
        const int c = Value(item.items[0]);
        const int k = Value(item.items[1]);
        Op(TP_IDEL, c, k);
        Free(c);
        Free(k);
    }
}

void ScriptEncoder::LoopJump(bool isBreak)
{
    if (Scope().loops.empty()) Fail("encode");
    const ScriptScope::Loop& loop = Scope().loops.back();
    JumpTo(TP_IJUMP, 0, isBreak ? loop.breakLabel : loop.continueLabel);
}

}  // namespace tinypy
