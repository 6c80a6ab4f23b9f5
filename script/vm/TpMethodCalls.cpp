#include "script/vm/private/TpMethodCalls.h"

#include "script/vm/TpInterpreter.h"
#include "script/vm/private/TpMachine.h"

#include <algorithm>
#include <vector>

namespace tinypy {

namespace {

// How far after its GET the CALL may come (instructions); beyond it the GET keeps making bound methods.
constexpr int kMaxGap = 64;
// Bodies longer than this (words) are not analysed: their GETs keep making bound methods. The analysis
// keeps about 80 bytes per instruction while it runs.
constexpr int32_t kMaxWords = 1 << 18;

// A set of registers.
struct Registers {
    uint64_t bits[4] = {0, 0, 0, 0};

    bool Has(int r) const { return bits[r >> 6] >> (r & 63) & 1; }
    void Add(int r) { bits[r >> 6] |= uint64_t(1) << (r & 63); }
    // Adds registers first .. last (at most 255).
    void AddRange(int first, int last)
    {
        for (int i = 0; i < 4; i++) {
            const int lo = first > i * 64 ? first - i * 64 : 0;
            const int hi = last < i * 64 + 63 ? last - i * 64 : 63;
            if (lo > hi) continue;
            const uint64_t upper = hi == 63 ? ~uint64_t(0) : (uint64_t(1) << (hi + 1)) - 1;
            bits[i] |= upper & ~((uint64_t(1) << lo) - 1);
        }
    }
};

// Which registers an instruction reads, and which it writes without reading them first.
Registers ReadsOf(const unsigned char* word)
{
    Registers set;
    const uint8_t used = tp_op(word[0]).reads;
    if (used & TP_REGS_A) set.Add(word[1]);
    if (used & TP_REGS_B) set.Add(word[2]);
    if (used & TP_REGS_C) set.Add(word[3]);
    if ((used & TP_REGS_RUN) && word[3] > 0)
        set.AddRange(word[2], word[2] + word[3] - 1 < 255 ? word[2] + word[3] - 1 : 255);
    return set;
}

Registers WritesOf(const unsigned char* word)
{
    Registers set;
    const uint8_t used = tp_op(word[0]).writes;
    if (used & TP_REGS_A) set.Add(word[1]);
    if (used & TP_REGS_C) set.Add(word[3]);
    return set;
}

// The analysis of one body, in time linear in its length: the instructions are decoded once, the
// registers live at each instruction (read on some path from it before they are written) come from one
// backward data-flow pass over the control-flow graph, and each GET then looks at most kMaxGap
// instructions ahead for its CALL.
class Body {
public:
    Body(const unsigned char* code, int32_t words) : mCode(code), mWords(words) {}

    // The qualifying GETs as one bit per word.
    std::vector<uint64_t> Analyse()
    {
        std::vector<uint64_t> bits(static_cast<size_t>((mWords + 63) / 64), 0);
        for (uint64_t& b : mFirstReads.bits) b = ~uint64_t(0);
        if (mWords > kMaxWords) return bits;
        Decode();
        Link();
        Liveness();
        Registers handlerLive;  // registers some exception handler may read
        for (int32_t h : mHandlers) {
            for (int i = 0; i < 4; i++) handlerLive.bits[i] |= mLive[static_cast<size_t>(h)].bits[i];
        }
        // A handler may be entered before anything of its try block ran.
        for (int i = 0; i < 4; i++) mFirstReads.bits[i] = handlerLive.bits[i] | (mLive.empty() ? 0 : mLive[0].bits[i]);
        for (int32_t w : mStarts) {
            mWork++;
            if (Op(w) == TP_IGET && !handlerLive.Has(A(w)) && Qualifies(w))
                bits[static_cast<size_t>(w >> 6)] |= uint64_t(1) << (w & 63);
        }
        return bits;
    }

    int64_t Work() const { return mWork; }
    const Registers& FirstReads() const { return mFirstReads; }

private:
    uint8_t Op(int32_t w) const { return mCode[w * 4]; }
    int A(int32_t w) const { return mCode[w * 4 + 1]; }
    int B(int32_t w) const { return mCode[w * 4 + 2]; }
    int C(int32_t w) const { return mCode[w * 4 + 3]; }
    int32_t Svbc(int32_t w) const { return tp_op_svbc(mCode + w * 4); }
    int32_t Length(int32_t w) const { return tp_op_length(mCode + w * 4); }
    bool Reads(int32_t w, int r) const { return tp_op_reads(mCode + w * 4, r); }
    bool Writes(int32_t w, int r) const { return tp_op_writes(mCode + w * 4, r); }

    // The instruction (index) starting at word w, or -1.
    int32_t At(int32_t w) const { return w >= 0 && w < mWords ? mIndexOf[static_cast<size_t>(w)] : -1; }

    // The instruction starts, and the exception handlers' entries (as words for now).
    void Decode()
    {
        mIndexOf.assign(static_cast<size_t>(mWords), -1);
        for (int32_t w = 0; w < mWords && Op(w) < TP_ITOTAL;) {
            mWork++;
            mIndexOf[static_cast<size_t>(w)] = static_cast<int32_t>(mStarts.size());
            mStarts.push_back(w);
            if (tp_op(Op(w)).flow == TP_FLOW_HANDLER && Svbc(w) != 0) mHandlers.push_back(w + Svbc(w));
            const int32_t len = Length(w);
            if (len < 1) break;  // unverified code (as an unknown opcode above): the rest is not decoded
            w += len;
        }
        for (int32_t& h : mHandlers) h = At(h);
        mHandlers.erase(std::remove(mHandlers.begin(), mHandlers.end(), -1), mHandlers.end());
    }

    // The instructions control may reach after instruction i (exception handlers aside); up to two.
    int Successors(int32_t i, int32_t* out) const
    {
        const int32_t w = mStarts[static_cast<size_t>(i)];
        const int32_t next = w + Length(w);
        int n = 0;
        auto add = [&](int32_t word) {
            const int32_t j = At(word);
            if (j >= 0) out[n++] = j;
        };
        switch (tp_op(Op(w)).flow) {
        case TP_FLOW_JUMP: add(w + Svbc(w)); break;
        case TP_FLOW_END: break;
        case TP_FLOW_SKIP:
            add(next);
            add(next + 1);
            break;
        default: add(next); break;
        }
        return n;
    }

    // The predecessors of every instruction, in one array (mPredFirst[i] .. mPredFirst[i + 1]).
    void Link()
    {
        const size_t n = mStarts.size();
        mPredFirst.assign(n + 1, 0);
        int32_t next[2];
        for (size_t i = 0; i < n; i++) {
            const int k = Successors(static_cast<int32_t>(i), next);
            for (int e = 0; e < k; e++) mPredFirst[static_cast<size_t>(next[e]) + 1]++;
        }
        for (size_t i = 0; i < n; i++) mPredFirst[i + 1] += mPredFirst[i];
        mPreds.assign(static_cast<size_t>(mPredFirst[n]), 0);
        std::vector<int32_t> fill(mPredFirst.begin(), mPredFirst.end() - 1);
        for (size_t i = 0; i < n; i++) {
            const int k = Successors(static_cast<int32_t>(i), next);
            for (int e = 0; e < k; e++)
                mPreds[static_cast<size_t>(fill[static_cast<size_t>(next[e])]++)] = static_cast<int32_t>(i);
            mWork += k + 1;
        }
    }

    // The registers live at each instruction, by a worklist: an instruction is looked at again only when
    // the registers live at one of its successors grew, which happens at most 256 times per instruction.
    void Liveness()
    {
        const size_t n = mStarts.size();
        mLive.assign(n, Registers());
        std::vector<int32_t> work(n);
        std::vector<bool> queued(n, true);
        for (size_t i = 0; i < n; i++) work[i] = static_cast<int32_t>(i);  // the last instruction first
        int32_t next[2];
        while (!work.empty()) {
            const int32_t i = work.back();
            work.pop_back();
            queued[static_cast<size_t>(i)] = false;
            const int32_t w = mStarts[static_cast<size_t>(i)];
            Registers out;
            const int k = Successors(i, next);
            for (int e = 0; e < k; e++) {
                for (int b = 0; b < 4; b++) out.bits[b] |= mLive[static_cast<size_t>(next[e])].bits[b];
            }
            const Registers reads = ReadsOf(mCode + w * 4);
            const Registers writes = WritesOf(mCode + w * 4);
            Registers& live = mLive[static_cast<size_t>(i)];
            bool grew = false;
            for (int b = 0; b < 4; b++) {
                const uint64_t now = reads.bits[b] | (out.bits[b] & ~writes.bits[b]);
                grew = grew || now != live.bits[b];
                live.bits[b] = now;
            }
            mWork += k + 1;
            if (!grew) continue;
            for (int32_t p = mPredFirst[static_cast<size_t>(i)]; p < mPredFirst[static_cast<size_t>(i) + 1]; p++) {
                const int32_t pred = mPreds[static_cast<size_t>(p)];
                mWork++;
                if (queued[static_cast<size_t>(pred)]) continue;
                queued[static_cast<size_t>(pred)] = true;
                work.push_back(pred);
            }
        }
    }

    // Whether the GET at word w qualifies: its register is read by one CALL as the function (not as the
    // parameters) before anything else touches it, with straight-line code in between, and read nowhere
    // after that CALL before it is written again (exception handlers were checked by the caller).
    bool Qualifies(int32_t w)
    {
        const int r = A(w);
        int32_t call = -1;
        int32_t at = w + Length(w);
        for (int gap = 0; gap < kMaxGap && At(at) >= 0; gap++) {
            mWork++;
            const uint8_t op = Op(at);
            if (op == TP_ICALL && B(at) == r) {
                if (C(at) != r) call = at;
                break;
            }
            if (Reads(at, r) || Writes(at, r) || tp_op(op).flow != TP_FLOW_NEXT) break;
            at += Length(at);
        }
        if (call < 0) return false;
        if (A(call) == r) return true;
        const int32_t after = At(call + 1);
        return after < 0 || !mLive[static_cast<size_t>(after)].Has(r);
    }

    const unsigned char* mCode;
    int32_t mWords;
    int64_t mWork = 0;
    std::vector<int32_t> mStarts;     // the word of each instruction
    std::vector<int32_t> mIndexOf;    // the instruction starting at each word, or -1
    std::vector<int32_t> mHandlers;   // instructions that start an exception handler
    std::vector<int32_t> mPredFirst;  // where each instruction's predecessors start in mPreds
    std::vector<int32_t> mPreds;
    std::vector<Registers> mLive;  // registers live at each instruction
    Registers mFirstReads;         // live at the first instruction or at a handler's entry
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
    return Body(code, words).Analyse();
}

const uint64_t kNoBits[1] = {0};
const tp_method_calls kNoCalls = {kNoBits, 0, {~uint64_t(0), ~uint64_t(0), ~uint64_t(0), ~uint64_t(0)}};

}  // namespace

const tp_method_calls* tp_method_calls_of(tp_machine* tp, const tp_obj& code)
{
    if (code.type != TP_STRING || !code.sblock || code.len < 4) return &kNoCalls;
    Tables& tables = TablesOf(tp);
    const int32_t words = code.len / 4;
    Table* table = tables.Find(code.chars);
    if (!table) {
        Body body(reinterpret_cast<const unsigned char*>(code.chars), words);
        table = new Table{code.chars, code.sblock, body.Analyse(), {}};
        table->calls = {table->bits.data(), words, {}};
        for (int i = 0; i < 4; i++) table->calls.first_reads[i] = body.FirstReads().bits[i];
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

namespace tinypy {

int64_t tp_method_calls_work(const unsigned char* code, int32_t words)
{
    Body body(code, words);
    body.Analyse();
    return body.Work();
}

}  // namespace tinypy
