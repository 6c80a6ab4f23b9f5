#include "script/vm/TpMethodCalls.h"

#include "script/vm/TpInterpreter.h"
#include "script/vm/TpMachine.h"

#include <vector>

namespace tinypy {

namespace {

// How far after its GET the CALL may come (instructions), and how much of a body the liveness search may
// visit per GET; beyond either the GET keeps making bound methods.
constexpr int kMaxGap = 64;
constexpr int kMaxVisits = 4096;

class Body {
public:
    Body(const unsigned char* code, int32_t words) : mCode(code), mWords(words) {}

    uint8_t Op(int32_t w) const { return mCode[w * 4]; }
    int A(int32_t w) const { return mCode[w * 4 + 1]; }
    int B(int32_t w) const { return mCode[w * 4 + 2]; }
    int C(int32_t w) const { return mCode[w * 4 + 3]; }
    int32_t Svbc(int32_t w) const { return static_cast<int16_t>(static_cast<uint16_t>(B(w) * 256 + C(w))); }

    int32_t Length(int32_t w) const { return tp_op_length(mCode + w * 4); }
    bool Reads(int32_t w, int r) const { return tp_op_reads(mCode + w * 4, r); }
    bool Writes(int32_t w, int r) const { return tp_op_writes(mCode + w * 4, r); }
    bool EndsFlow(int32_t w) const { return tp_op(Op(w)).flow == TP_FLOW_END || tp_op(Op(w)).flow == TP_FLOW_JUMP; }

    // The instructions control may reach after w (exception handlers aside).
    int Successors(int32_t w, int32_t* out) const
    {
        const uint8_t op = Op(w);
        const int32_t next = w + Length(w);
        if (tp_op(op).flow == TP_FLOW_JUMP) {
            out[0] = w + Svbc(w);
            return 1;
        }
        if (EndsFlow(w)) return 0;
        if (tp_op(op).flow == TP_FLOW_SKIP) {
            out[0] = next;
            out[1] = next + 1;
            return 2;
        }
        out[0] = next;
        return 1;
    }

    // Whether register r is read on some path from w before it is written (paths into exception handlers
    // are searched from the handlers themselves).
    bool LiveFrom(int32_t w, int r, std::vector<bool>& seen, int& budget) const
    {
        std::vector<int32_t> stack{w};
        while (!stack.empty()) {
            const int32_t at = stack.back();
            stack.pop_back();
            if (at < 0 || at >= mWords || seen[static_cast<size_t>(at)]) continue;
            seen[static_cast<size_t>(at)] = true;
            if (--budget < 0 || Reads(at, r)) return true;
            if (Writes(at, r)) continue;
            int32_t next[2];
            const int n = Successors(at, next);
            for (int i = 0; i < n; i++) stack.push_back(next[i]);
        }
        return false;
    }

    // The instruction starts, and the exception handlers' entries.
    void Scan(std::vector<int32_t>* starts, std::vector<int32_t>* handlers) const
    {
        for (int32_t w = 0; w < mWords; w += Length(w)) {
            starts->push_back(w);
            if (tp_op(Op(w)).flow == TP_FLOW_HANDLER && Svbc(w) != 0) handlers->push_back(w + Svbc(w));
        }
    }

    // Whether the GET at word w qualifies: its register is read by one CALL as the function (not as the
    // parameters) before anything else touches it, with straight-line code in between, and read nowhere
    // after that CALL (nor in any exception handler) before it is written again.
    bool Qualifies(int32_t w, const std::vector<int32_t>& handlers) const
    {
        const int r = A(w);
        int32_t call = -1;
        int32_t at = w + Length(w);
        for (int gap = 0; gap < kMaxGap && at < mWords; gap++) {
            const uint8_t op = Op(at);
            if (op == TP_ICALL && B(at) == r) {
                if (C(at) != r) call = at;
                break;
            }
            if (Reads(at, r) || Writes(at, r) || tp_op(op).flow != TP_FLOW_NEXT) break;
            at += Length(at);
        }
        if (call < 0) return false;
        int budget = kMaxVisits;
        std::vector<bool> seen(static_cast<size_t>(mWords), false);
        if (A(call) != r && LiveFrom(call + 1, r, seen, budget)) return false;
        for (int32_t handler : handlers) {
            std::fill(seen.begin(), seen.end(), false);
            if (LiveFrom(handler, r, seen, budget)) return false;
        }
        return true;
    }

private:
    const unsigned char* mCode;
    int32_t mWords;
};

// A body's table. Kept behind a pointer, so that it stays in place while the index grows.
struct Table {
    const char* body;   // first byte of the body
    const void* block;  // the code string's block
    std::vector<uint64_t> bits;
    tp_method_calls calls;
};

// The tables of a machine, found by the body's first byte through an open-addressed index.
struct Tables {
    std::vector<Table*> index;  // a power of two of places, half full at most
    size_t count = 0;

    ~Tables()
    {
        for (Table* t : index) delete t;
    }

    size_t Home(const char* body) const
    {
        return (reinterpret_cast<uintptr_t>(body) >> 2) * 0x9E3779B97F4A7C15ull >> 40 & (index.size() - 1);
    }

    Table* Find(const char* body) const
    {
        if (index.empty()) return nullptr;
        for (size_t i = Home(body);; i = (i + 1) & (index.size() - 1)) {
            if (!index[i] || index[i]->body == body) return index[i];
        }
    }

    void Add(Table* table)
    {
        if ((count + 1) * 2 > index.size()) Rebuild(index.empty() ? 64 : index.size() * 2);
        Place(table);
        count++;
    }

    // Drops the tables of the bodies inside a freed code block.
    void Forget(const void* block)
    {
        std::vector<Table*> kept;
        for (Table*& t : index) {
            if (!t) continue;
            if (t->block == block)
                delete t;
            else
                kept.push_back(t);
            t = nullptr;
        }
        count = kept.size();
        for (Table* t : kept) Place(t);
    }

private:
    void Place(Table* table)
    {
        size_t i = Home(table->body);
        while (index[i]) i = (i + 1) & (index.size() - 1);
        index[i] = table;
    }

    void Rebuild(size_t size)
    {
        std::vector<Table*> old;
        old.swap(index);
        index.assign(size, nullptr);
        for (Table* t : old) {
            if (t) Place(t);
        }
    }
};

Tables& TablesOf(tp_machine* tp)
{
    if (!tp->method_calls) tp->method_calls = new Tables();
    return *static_cast<Tables*>(tp->method_calls);
}

std::vector<uint64_t> Analyse(const unsigned char* code, int32_t words)
{
    const Body body(code, words);
    std::vector<int32_t> starts, handlers;
    body.Scan(&starts, &handlers);
    std::vector<uint64_t> bits(static_cast<size_t>((words + 63) / 64), 0);
    for (int32_t w : starts) {
        if (body.Op(w) == TP_IGET && body.Qualifies(w, handlers))
            bits[static_cast<size_t>(w >> 6)] |= uint64_t(1) << (w & 63);
    }
    return bits;
}

const uint64_t kNoBits[1] = {0};
const tp_method_calls kNoCalls = {kNoBits, 0};

}  // namespace

const tp_method_calls* tp_method_calls_of(tp_machine* tp, const tp_obj& code)
{
    if (code.type != TP_STRING || !code.sblock || code.len < 4) return &kNoCalls;
    Tables& tables = TablesOf(tp);
    const int32_t words = code.len / 4;
    Table* table = tables.Find(code.chars);
    if (!table) {
        table =
            new Table{code.chars, code.sblock, Analyse(reinterpret_cast<const unsigned char*>(code.chars), words), {}};
        table->calls = {table->bits.data(), words};
        tables.Add(table);
        code.sblock->reach |= TP_HAS_METHOD_CALLS;
    }
    // A table stays as it was made while its code lives (running frames use it); other code starting at
    // the same byte goes without one.
    return table->calls.words == words ? &table->calls : &kNoCalls;
}

void tp_method_calls_forget(tp_machine* tp, const void* code_block)
{
    if (tp->method_calls) TablesOf(tp).Forget(code_block);
}

void tp_method_calls_clear(tp_machine* tp)
{
    delete static_cast<Tables*>(tp->method_calls);
    tp->method_calls = nullptr;
}

bool tp_method_call_qualifies(const unsigned char* code, int32_t words, int32_t word)
{
    const std::vector<uint64_t> bits = Analyse(code, words);
    return bits[static_cast<size_t>(word >> 6)] >> (word & 63) & 1;
}

}  // namespace tinypy
