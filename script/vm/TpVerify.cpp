#include "script/vm/private/TpVerify.h"

#include "script/vm/TpInterpreter.h"
#include "script/vm/private/TpCalls.h"
#include "script/vm/private/TpString.h"

#include <cstring>
#include <mutex>
#include <string_view>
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

// Code strings already found valid, kept whole: the verdict depends on the bytes alone, and a level board's
// machine imports the same stored module code at every load. Only an entry with exactly the same bytes
// stands for a verdict; the sampled hash only picks the candidates. Damaged code is never kept, so it is
// checked (and its reason given) every time.
class VerifiedCodes {
public:
    bool Contains(std::string_view bytes)
    {
        if (bytes.size() < kSmallestKept) return false;
        const uint64_t hash = Sample(bytes);
        const std::lock_guard<std::mutex> hold(mLock);
        for (const Entry& entry : mEntries)
            if (entry.hash == hash && entry.bytes.size() == bytes.size() &&
                std::memcmp(entry.bytes.data(), bytes.data(), bytes.size()) == 0)
                return true;
        return false;
    }

    void Add(std::string_view bytes)
    {
        if (bytes.size() < kSmallestKept) return;
        const uint64_t hash = Sample(bytes);
        const std::lock_guard<std::mutex> hold(mLock);
        if (mEntries.size() >= kMaxEntries || mBytes + bytes.size() > kMaxBytes) return;
        mEntries.push_back(Entry{hash, std::string(bytes)});
        mBytes += bytes.size();
    }

private:
    // Small strings (an evaluated line's code) cost little to check and may be many.
    static constexpr size_t kSmallestKept = 256;
    static constexpr size_t kMaxEntries = 256;
    static constexpr size_t kMaxBytes = size_t{16} << 20;
    static constexpr size_t kSamples = 64;

    struct Entry {
        uint64_t hash;
        std::string bytes;
    };

    // The length and up to 64 bytes spread over the string (FNV-1a).
    static uint64_t Sample(std::string_view bytes)
    {
        uint64_t hash = 14695981039346656037ull ^ bytes.size();
        const size_t step = bytes.size() / kSamples + 1;
        for (size_t i = 0; i < bytes.size(); i += step)
            hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
        return hash;
    }

    std::mutex mLock;
    std::vector<Entry> mEntries;
    size_t mBytes = 0;
};

VerifiedCodes& Verified()
{
    static VerifiedCodes codes;
    return codes;
}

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
    const std::string_view bytes(code.chars, code.len > 0 ? static_cast<size_t>(code.len) : 0);
    if (Verified().Contains(bytes)) return;
    std::string why;
    if (!tp_code_is_valid(reinterpret_cast<const unsigned char*>(code.chars), code.len, &why))
        tp_throw(tp, tp_format_string(tp, "(tp_verify) RuntimeError: %s", why.c_str()));
    Verified().Add(bytes);
}

}  // namespace tinypy
