#include "script/vm/private/TpVerify.h"

#include "script/vm/TpInterpreter.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpString.h"

#include <vector>

namespace tinypy {

namespace {

// Function bodies nested deeper than this are refused (each level is a native recursion here).
constexpr int kMaxNesting = 64;

// Which operand bytes name registers.
enum : uint8_t {
    kA = 1,
    kB = 2,
    kC = 4,
    kRun = 8,  // registers b .. b + c - 1
};

constexpr uint8_t OperandsOf(uint8_t op)
{
    switch (op) {
    case TP_IADD:
    case TP_ISUB:
    case TP_IMUL:
    case TP_IDIV:
    case TP_IPOW:
    case TP_IBITAND:
    case TP_IBITOR:
    case TP_ICMP:
    case TP_IGET:
    case TP_ISET:
    case TP_ICALL:
    case TP_IEQ:
    case TP_ILE:
    case TP_ILT:
    case TP_IIGET:
    case TP_INE:
    case TP_IHAS:
    case TP_IMOD:
    case TP_ILSH:
    case TP_IRSH:
    case TP_IITER:
    case TP_IBITXOR: return kA | kB | kC;
    case TP_IGGET:
    case TP_IGSET:
    case TP_IMOVE:
    case TP_ILEN:
    case TP_IDEL:
    case TP_INOT:
    case TP_IBITNOT: return kA | kB;
    case TP_INUMBER:
    case TP_ISTRING:
    case TP_IDEF:
    case TP_IRETURN:
    case TP_IIF:
    case TP_IDEBUG:
    case TP_INONE:
    case TP_IFILE:
    case TP_INAME:
    case TP_IRAISE:
    case TP_IIFN: return kA;
    case TP_IDICT:
    case TP_ILIST:
    case TP_IPARAMS: return kA | kRun;
    default: return 0;
    }
}

// Instructions after which execution never falls through to the next word.
constexpr bool EndsFlow(uint8_t op)
{
    return op == TP_IJUMP || op == TP_IRETURN || op == TP_IEOF || op == TP_IRAISE;
}

// Instructions that skip the next word when their test holds.
constexpr bool SkipsNext(uint8_t op)
{
    return op == TP_IIF || op == TP_IIFN || op == TP_IITER;
}

class Verifier {
public:
    Verifier(const unsigned char* code, std::string* why) : mCode(code), mWhy(why) {}

    // Checks the words [first, first + n) as one function body.
    bool Scope(int32_t first, int32_t n, int depth)
    {
        if (depth > kMaxNesting) return Fail("functions nested too deeply", first);
        if (n <= 0) return Fail("empty function body", first);
        if (Op(first) != TP_IREGS) return Fail("function body does not start with REGS", first);
        const int regs = mCode[first * 4 + 1];
        std::vector<bool> boundary(static_cast<size_t>(n), false);
        // Pass 1: decode in order, checking lengths, registers and nested bodies.
        for (int32_t p = 0; p < n;) {
            boundary[static_cast<size_t>(p)] = true;
            const int32_t at = first + p;
            const uint8_t op = Op(at);
            if (op >= TP_ITOTAL) return Fail("invalid instruction", at);
            if (op == TP_IREGS && p != 0) return Fail("REGS inside a function body", at);
            if (!Registers(at, op, regs)) return false;
            const int32_t len = Length(at, op);
            if (len < 1 || len > n - p) return Fail("instruction runs past the end of the code", at);
            if (op == TP_IDEF && !Scope(at + 1, len - 1, depth + 1)) return false;
            p += len;
        }
        // Pass 2: control flow lands on instruction boundaries inside this body.
        for (int32_t p = 0; p < n; p++) {
            if (!boundary[static_cast<size_t>(p)]) continue;
            const int32_t at = first + p;
            const uint8_t op = Op(at);
            const int32_t next = p + Length(at, op);
            if (!EndsFlow(op) && next >= n) return Fail("code ends without EOF, RETURN, JUMP or RAISE", at);
            if (SkipsNext(op) && (next + 1 >= n || !boundary[static_cast<size_t>(next + 1)]))
                return Fail("skip lands outside an instruction", at);
            if (op == TP_IJUMP || (op == TP_ISETJMP && Svbc(at) != 0)) {
                const int32_t target = p + Svbc(at);
                if (target < 0 || target >= n || !boundary[static_cast<size_t>(target)])
                    return Fail("jump target outside an instruction", at);
            }
        }
        return true;
    }

private:
    uint8_t Op(int32_t word) const { return mCode[word * 4]; }
    int A(int32_t word) const { return mCode[word * 4 + 1]; }
    int B(int32_t word) const { return mCode[word * 4 + 2]; }
    int C(int32_t word) const { return mCode[word * 4 + 3]; }
    int32_t Uvbc(int32_t word) const { return B(word) * 256 + C(word); }
    int32_t Svbc(int32_t word) const { return static_cast<int16_t>(static_cast<uint16_t>(Uvbc(word))); }

    // Words the instruction occupies, inline data included.
    int32_t Length(int32_t at, uint8_t op) const
    {
        switch (op) {
        case TP_INUMBER: return 3;
        case TP_ISTRING: return Uvbc(at) / 4 + 2;
        case TP_IDEF: return Svbc(at);
        case TP_IPOS: return A(at) + 1;
        default: return 1;
        }
    }

    bool Registers(int32_t at, uint8_t op, int regs)
    {
        const uint8_t used = OperandsOf(op);
        if (((used & kA) && A(at) >= regs) || ((used & kB) && B(at) >= regs) || ((used & kC) && C(at) >= regs))
            return Fail("register beyond the function's register count", at);
        if ((used & kRun) && C(at) > 0 && B(at) + C(at) > regs)
            return Fail("register run beyond the function's register count", at);
        if (op == TP_IITER && A(at) == C(at)) return Fail("ITER writes its item over its counter", at);
        return true;
    }

    bool Fail(const char* what, int32_t word)
    {
        if (mWhy) *mWhy = std::string(what) + " at word " + std::to_string(word);
        return false;
    }

    const unsigned char* mCode;
    std::string* mWhy;
};

}  // namespace

bool tp_code_is_valid(const unsigned char* code, int32_t len, std::string* why)
{
    if (len <= 0 || len % 4 != 0) {
        if (why) *why = "code is not a whole number of instruction words";
        return false;
    }
    return Verifier(code, why).Scope(0, len / 4, 0);
}

void tp_verify_code(tp_machine* tp, const tp_obj& code)
{
    if (code.type != TP_STRING) tp_raise(tp, "(tp_verify) RuntimeError: code is not a string");
    std::string why;
    if (!tp_code_is_valid(reinterpret_cast<const unsigned char*>(code.chars), code.len, &why))
        tp_throw(tp, tp_format_string(tp, "(tp_verify) RuntimeError: %s", why.c_str()));
}

}  // namespace tinypy
