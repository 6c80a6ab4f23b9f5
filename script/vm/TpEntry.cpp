#include "script/vm/private/TpEntry.h"

#include "script/vm/TpInterpreter.h"

#include <cstdlib>
#include <cstring>

namespace tinypy {

namespace {

// Register r is left holding value (arg -1) or parameter arg; false, changing nothing, when the entry has
// no room for one more register.
bool SetWrite(tp_entry* e, int r, int arg, const tp_obj& value)
{
    int c = -1, t = -1;
    for (int i = 0; i < e->consts; i++) {
        if (e->const_reg[i] == r) c = i;
    }
    for (int i = 0; i < e->takes; i++) {
        if (e->take_reg[i] == r) t = i;
    }
    if (arg < 0 ? c < 0 && e->consts >= TP_ENTRY_WRITES : t < 0 && e->takes >= TP_ENTRY_WRITES) return false;
    // The register's earlier write goes; the other list's last entry fills its place.
    if (c >= 0) {
        e->consts--;
        e->const_reg[c] = e->const_reg[e->consts];
        e->value[c] = e->value[e->consts];
    }
    if (t >= 0) {
        e->takes--;
        e->take_reg[t] = e->take_reg[e->takes];
        e->take_arg[t] = e->take_arg[e->takes];
    }
    if (arg < 0) {
        e->const_reg[e->consts] = static_cast<uint8_t>(r);
        e->value[e->consts++] = value;
    } else {
        e->take_reg[e->takes] = static_cast<uint8_t>(r);
        e->take_arg[e->takes++] = static_cast<uint8_t>(arg);
    }
    return true;
}

// The value of the entry register r is left holding, or null when it holds a parameter or nothing known.
const tp_obj* KnownValue(const tp_entry* e, int r)
{
    for (int i = 0; i < e->consts; i++) {
        if (e->const_reg[i] == r) return &e->value[i];
    }
    return nullptr;
}

// Covers one instruction; false (changing nothing) when it is not one of a body's usual first ones or its
// effect cannot be kept.
bool Cover(tp_entry* e, const tp_obj& code, const unsigned char* p, bool* paramsKept)
{
    const auto* first = reinterpret_cast<const unsigned char*>(code.chars);
    const int a = p[1];
    switch (p[0]) {
    case TP_IREGS: e->cregs = a; return true;
    case TP_IPOS: e->line_at = static_cast<int32_t>(p - first); return true;
    case TP_INONE:
        if (!SetWrite(e, a, -1, tp_None)) return false;
        if (a == 0) *paramsKept = false;
        return true;
    case TP_ISTRING: {
        // The text shares the code's block, as STRING makes it.
        const int32_t n = (p[2] << 8) | p[3];
        tp_obj text;
        tp_write_head(text, TP_STRING, n, reinterpret_cast<uintptr_t>(code.sblock));
        text.chars = reinterpret_cast<const char*>(p + 4);
        if (!SetWrite(e, a, -1, text)) return false;
        if (a == 0) *paramsKept = false;
        return true;
    }
    case TP_INUMBER: {
        double v;
        std::memcpy(&v, p + 4, sizeof v);
        if (!SetWrite(e, a, -1, tp_number(v))) return false;
        if (a == 0) *paramsKept = false;
        return true;
    }
    case TP_IFILE:
    case TP_INAME: {
        const tp_obj* text = KnownValue(e, a);
        if (!text || text->type != TP_STRING) return false;
        if (p[0] == TP_IFILE) {
            e->fname = *text;
            e->noted |= TP_NOTED_FILE;
        } else {
            e->name = *text;
            e->noted |= TP_NOTED_NAME;
        }
        return true;
    }
    case TP_IGET: {
        // The next parameter: register 0 still holding the list, the key register known to hold none.
        const tp_obj* key = KnownValue(e, p[3]);
        if (p[2] != 0 || !*paramsKept || a == 0 || !key || key->type != TP_NONE || e->args >= 255) return false;
        if (!SetWrite(e, a, e->args, tp_None)) return false;
        e->args++;
        return true;
    }
    default: return false;
    }
}

}  // namespace

void tp_entry_analyse(tp_entry* e, const tp_obj& code)
{
    *e = tp_entry{};
    e->code = code.chars;
    e->len = code.len;
    e->block = code.sblock;
    e->line_at = -1;
    e->cregs = -1;
    const auto* first = reinterpret_cast<const unsigned char*>(code.chars);
    const unsigned char* end = first + (code.len > 0 ? code.len : 0);
    bool paramsKept = true;
    for (const unsigned char* p = first; end - p >= 4 && p[0] < TP_ITOTAL;) {
        const int32_t words = tp_op_length(p);
        if (words < 1 || end - p < 4 * int64_t(words)) break;
        // A global's name read or stored at once is left to the STRING: the instruction pair then runs as
        // one, through the site that knows its instruction.
        const unsigned char* next = p + 4 * words;
        if (p[0] == TP_ISTRING && end - next >= 4 &&
            ((next[0] == TP_IGGET && next[2] == p[1]) || (next[0] == TP_IGSET && next[1] == p[1])))
            break;
        if (!Cover(e, code, p, &paramsKept)) break;
        p += 4 * words;
        e->start = static_cast<int32_t>(p - first);
    }
    e->frame_cregs = e->cregs >= 0 ? e->cregs : 0;
    e->frame_noted = e->noted << TP_NOTED_ENTRY_SHIFT;
    e->frame_line = e->line_at >= 0 ? first + e->line_at : nullptr;
}

tp_entry* tp_entry_make(tp_machine* tp, tp_entry* place, const tp_obj& code)
{
    if (code.type != TP_STRING || !code.sblock || code.len < 4) return nullptr;
    if (!place) {
        // The first script call of the machine: the table is made (a machine without it runs every body from
        // its first word).
        if (!tp->entries) tp->entries = static_cast<tp_entry*>(std::calloc(TP_ENTRY_SLOTS, sizeof(tp_entry)));
        if (!tp->entries) return nullptr;
        place = tp_entry_place(tp->entries, code.chars);
        if (place->code == code.chars && place->len == code.len) return place;
    }
    tp_entry_analyse(place, code);
    if (place->cregs > 0) {
        // The registers the body may read before writing them (the entry's own writes come first).
        const uint64_t* reads = tp_method_calls_of(tp, code)->first_reads;
        for (int r = 1; r < place->cregs; r++) {
            if (!(reads[r >> 6] >> (r & 63) & 1)) continue;
            if (place->clears == TP_ENTRY_CLEARS) {
                place->clears = -1;
                break;
            }
            place->clear_reg[place->clears++] = static_cast<uint8_t>(r);
        }
    }
    code.sblock->reach |= TP_HAS_ENTRIES;
    return place;
}

const tp_entry* tp_entry_of_function_slow(tp_machine* tp, tp_func_block* fn)
{
    const tp_entry* e = tp_entry_of(tp, fn->code);
    if (e) fn->entry_at = static_cast<int32_t>(e - tp->entries) + 1;
    return e;
}

void tp_entry_forget(tp_machine* tp, const void* code_block)
{
    if (!tp->entries) return;
    for (int i = 0; i < TP_ENTRY_SLOTS; i++) {
        if (tp->entries[i].block == code_block) tp->entries[i] = tp_entry{};
    }
}

void tp_entry_clear(tp_machine* tp)
{
    std::free(tp->entries);
    tp->entries = nullptr;
}

}  // namespace tinypy
