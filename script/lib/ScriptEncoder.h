#pragma once
// The third stage of the script compiler: syntax tree to the code string, the instruction words the
// machine runs (see script/vm/TpInterpreter.h). Every construct has a fixed shape of code (the shapes
// are described with each member below); registers are numbered from 0 per scope. Every encoding limit
// (registers per scope, 16-bit distances, string and line-record lengths, items per LIST, PARAMS and
// DICT) is checked: what does not fit fails with the context "encode" instead of being cut.

#include "script/lib/ScriptCodeWriter.h"
#include "script/lib/ScriptScope.h"
#include "script/lib/ScriptToken.h"

#include <functional>
#include <string>
#include <vector>

namespace tinypy {

class ScriptEncoder {
public:
    // noPos: no line records, file or function names at all (the "-nopos" switch of the compiler).
    ScriptEncoder(const std::string& source, const std::string& fileName, bool noPos);

    // The code string of a module tree. Throws ScriptCompileError ("encode", "UnboundLocalError").
    std::string Encode(const ScriptToken& tree);

    // Texts to report after encoding (a scope that ended with temporaries in use).
    const std::vector<std::string>& Warnings() const { return mWarnings; }

private:
    class NodeGuard;
    struct Arg {
        int reg;                  // a register already holding the value, or -1
        const ScriptToken* node;  // otherwise the node to evaluate
    };

    [[noreturn]] void Fail(const std::string& context) const;
    [[noreturn]] void FailAt(const std::string& context, const ScriptToken& at) const;
    ScriptScope& Scope() { return mScopes.back(); }

    // Registers.
    int Tmp(int r = -1);
    int Temps(int n);
    void Free(int r) { Scope().Free(r); }
    int Pick(int r, int b, int c);
    int NewLocal(const ScriptToken& name);
    bool IsGlobalRead(const std::string& name);
    bool IsGlobalWrite(const std::string& name);

    // Words.
    void Op(int op, int a = 0, int b = 0, int c = 0);
    void JumpTo(int op, int a, int label);
    void SetPos(int line);
    void Info(const std::string& name);
    int StringConst(const std::string& text, int r = -1);
    int NumberConst(double value, int r = -1);
    int NoneConst(int r = -1);
    int GlobalGet(const std::string& name, int r = -1);
    void BeginScope(bool module);
    void EndScope();

    // Nodes. Do returns the register holding the value, or -1 for a statement; with r given the value
    // ends in r.
    int Do(const ScriptToken& t, int r = -1);
    int Value(const ScriptToken& t, int r = -1);
    int Dispatch(const ScriptToken& t, int r);
    void Statement(const ScriptToken& t);
    void Block(const ScriptToken& t);
    int Symbol(const ScriptToken& t, int r);
    int Name(const ScriptToken& t, int r);
    int Binary(int op, const ScriptToken& left, const ScriptToken& right, int r);
    int Logic(const ScriptToken& t, int r);
    int Unary(int op, const ScriptToken& operand, int r);
    int Assign(const ScriptToken& t, int r);
    int Augmented(const ScriptToken& t, int r);
    void StoreName(const ScriptToken& name, int v);
    void StoreTo(const ScriptToken& target, int v);
    void Unpack(const ScriptToken& targets, const ScriptToken& value);
    int Call(const ScriptToken& t, int r);
    int EvalArgs(const std::vector<Arg>& args);
    int EmitCall(int fn, int base, int n, int star, int keywords, int r);
    int CallBuiltin(const std::string& name, const std::vector<Arg>& args, int r = -1);
    int Get(const ScriptToken& t, int r);
    int Sequence(int op, const std::vector<ScriptToken>& items, int r);
    int Comp(const ScriptToken& t, int r);
    void ForLoop(const ScriptToken& target, const ScriptToken& seq, const std::function<void()>& body);
    void Def(const ScriptToken& t);
    void Function(const ScriptToken& t, int dest);
    void Params(const ScriptToken& params);
    void Class(const ScriptToken& t);
    void If(const ScriptToken& t);
    void While(const ScriptToken& t);
    void For(const ScriptToken& t);
    void Try(const ScriptToken& t);
    void Exit(int op, const ScriptToken& t);
    void Import(const ScriptToken& t);
    void From(const ScriptToken& t);
    void PublicNames(int module);
    void Globals(const ScriptToken& t);
    void Del(const ScriptToken& t);
    void LoopJump(bool isBreak);

    std::string mSource;
    std::string mFileName;
    bool mNoPos;
    std::vector<std::string> mLines;
    ScriptCodeWriter mOut;
    std::vector<ScriptScope> mScopes;
    std::vector<const ScriptToken*> mNodes;  // the nodes being encoded, innermost last
    std::vector<std::string> mWarnings;
};

}  // namespace tinypy
