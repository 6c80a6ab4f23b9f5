#include "script/vm/private/TpVerify.h"

#include "script/vm/TpInterpreter.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpString.h"

#include <vector>

namespace tinypy {

namespace {

// Instructions after which execution never falls through to the next word.
constexpr bool EndsFlow(uint8_t op)
{
    return tp_op(op).flow == TP_FLOW_END || tp_op(op).flow == TP_FLOW_JUMP;
}

// Instructions that skip the next word when their test holds.
constexpr bool SkipsNext(uint8_t op)
{
    return tp_op(op).flow == TP_FLOW_SKIP;
}

class Verifier {
public:
    Verifier(const unsigned char* code, std::string* why) : mCode(code), mWhy(why) {}

    // Checks the words [first, first + n) as one function body.
    bool Scope(int32_t first, int32_t n, int depth)
    {
        if (depth > TP_MAX_FUNCTION_NESTING) return Fail("functions nested too deeply", first);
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
            const int32_t len = Length(at);
            if (len < 1 || len > n - p) return Fail("instruction runs past the end of the code", at);
            if (op == TP_IDEF && !Scope(at + 1, len - 1, depth + 1)) return false;
            p += len;
        }
        // Pass 2: control flow lands on instruction boundaries inside this body.
        for (int32_t p = 0; p < n; p++) {
            if (!boundary[static_cast<size_t>(p)]) continue;
            const int32_t at = first + p;
            const uint8_t op = Op(at);
            const int32_t next = p + Length(at);
            if (!EndsFlow(op) && next >= n) return Fail("code ends without EOF, RETURN, JUMP or RAISE", at);
            if (SkipsNext(op) && (next + 1 >= n || !boundary[static_cast<size_t>(next + 1)]))
                return Fail("skip lands outside an instruction", at);
            const tp_op_flow flow = tp_op(op).flow;
            if (flow == TP_FLOW_JUMP || (flow == TP_FLOW_HANDLER && Svbc(at) != 0)) {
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

    int32_t Length(int32_t at) const { return tp_op_length(mCode + at * 4); }

    bool Registers(int32_t at, uint8_t op, int regs)
    {
        const uint8_t used = tp_op(op).reads | tp_op(op).writes;
        if (((used & TP_REGS_A) && A(at) >= regs) || ((used & TP_REGS_B) && B(at) >= regs) ||
            ((used & TP_REGS_C) && C(at) >= regs))
            return Fail("register beyond the function's register count", at);
        if ((used & TP_REGS_RUN) && C(at) > 0 && B(at) + C(at) > regs)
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
