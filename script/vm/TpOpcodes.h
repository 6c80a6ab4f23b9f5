#pragma once
// Every instruction's facts in one list. The opcode numbers, the interpreter's dispatch table, the
// verifier, the method-call analysis and the disassembler's names are all made from TP_OPCODES, so an
// instruction is added, changed or reordered here and nowhere else.
//
// An instruction word: byte 0 the opcode, then a, b and c (register numbers, counts, or b and c as one
// 16-bit operand, b high). Compiled ".tpc" files and the compiler depend on the list's order: an entry's
// position is its opcode byte.
//
// X(name, reads, writes, flow, size):
//   reads   registers the instruction reads: 0, A, B, C, AB, BC, ABC, or RUN (registers b .. b + c - 1)
//   writes  registers it writes (without reading them first): 0, A or AC
//   flow    NEXT (falls through), END (never falls through), SKIP (falls through or skips the next word),
//           JUMP (goes to its signed bc distance), HANDLER (falls through; a non-zero bc distance names an
//           exception handler)
//   size    words taken with inline data: WORD (one), NUMBER (three: a double follows), STRING (bc bytes
//           of text follow, padded, plus one word), BODY (the signed bc distance: a function body follows),
//           LINE (a words of line text follow)

#include <cstdint>

#define TP_OPCODES(X)                                                                                                  \
    X(EOF, 0, 0, END, WORD)                                                                                            \
    X(ADD, BC, A, NEXT, WORD)                                                                                          \
    X(SUB, BC, A, NEXT, WORD)                                                                                          \
    X(MUL, BC, A, NEXT, WORD)                                                                                          \
    X(DIV, BC, A, NEXT, WORD)                                                                                          \
    X(POW, BC, A, NEXT, WORD)                                                                                          \
    X(BITAND, BC, A, NEXT, WORD)                                                                                       \
    X(BITOR, BC, A, NEXT, WORD)                                                                                        \
    X(CMP, BC, A, NEXT, WORD)                                                                                          \
    X(GET, BC, A, NEXT, WORD)                                                                                          \
    X(SET, ABC, 0, NEXT, WORD)                                                                                         \
    X(NUMBER, 0, A, NEXT, NUMBER)                                                                                      \
    X(STRING, 0, A, NEXT, STRING)                                                                                      \
    X(GGET, B, A, NEXT, WORD)                                                                                          \
    X(GSET, AB, 0, NEXT, WORD)                                                                                         \
    X(MOVE, B, A, NEXT, WORD)                                                                                          \
    X(DEF, 0, A, NEXT, BODY)                                                                                           \
    X(PASS, 0, 0, NEXT, WORD)                                                                                          \
    X(JUMP, 0, 0, JUMP, WORD)                                                                                          \
    X(CALL, BC, A, NEXT, WORD)                                                                                         \
    X(RETURN, A, 0, END, WORD)                                                                                         \
    X(IF, A, 0, SKIP, WORD)                                                                                            \
    X(DEBUG, A, 0, NEXT, WORD)                                                                                         \
    X(EQ, BC, A, NEXT, WORD)                                                                                           \
    X(LE, BC, A, NEXT, WORD)                                                                                           \
    X(LT, BC, A, NEXT, WORD)                                                                                           \
    X(DICT, RUN, A, NEXT, WORD)                                                                                        \
    X(LIST, RUN, A, NEXT, WORD)                                                                                        \
    X(NONE, 0, A, NEXT, WORD)                                                                                          \
    X(LEN, B, A, NEXT, WORD)                                                                                           \
    X(POS, 0, 0, NEXT, LINE)                                                                                           \
    X(PARAMS, RUN, A, NEXT, WORD)                                                                                      \
    X(IGET, ABC, A, NEXT, WORD)                                                                                        \
    X(FILE, A, 0, NEXT, WORD)                                                                                          \
    X(NAME, A, 0, NEXT, WORD)                                                                                          \
    X(NE, BC, A, NEXT, WORD)                                                                                           \
    X(HAS, BC, A, NEXT, WORD)                                                                                          \
    X(RAISE, A, 0, END, WORD)                                                                                          \
    X(SETJMP, 0, 0, HANDLER, WORD)                                                                                     \
    X(MOD, BC, A, NEXT, WORD)                                                                                          \
    X(LSH, BC, A, NEXT, WORD)                                                                                          \
    X(RSH, BC, A, NEXT, WORD)                                                                                          \
    X(ITER, BC, AC, SKIP, WORD)                                                                                        \
    X(DEL, AB, 0, NEXT, WORD)                                                                                          \
    X(REGS, 0, 0, NEXT, WORD)                                                                                          \
    X(BITXOR, BC, A, NEXT, WORD)                                                                                       \
    X(IFN, A, 0, SKIP, WORD)                                                                                           \
    X(NOT, B, A, NEXT, WORD)                                                                                           \
    X(BITNOT, B, A, NEXT, WORD)

namespace tinypy {

#define TP_OPCODE_ENUM(name, reads, writes, flow, size) TP_I##name,
enum tp_opcode : uint8_t {
    TP_OPCODES(TP_OPCODE_ENUM) TP_ITOTAL  // number of opcodes
};
#undef TP_OPCODE_ENUM

// Function bodies (DEF) nest at most this deep below the module's body: the verifier refuses deeper code
// (it checks each level by a native recursion), the compiler deeper source.
constexpr int TP_MAX_FUNCTION_NESTING = 64;

// Register operands, as bits.
enum : uint8_t {
    TP_REGS_0 = 0,
    TP_REGS_A = 1,
    TP_REGS_B = 2,
    TP_REGS_C = 4,
    TP_REGS_AB = TP_REGS_A | TP_REGS_B,
    TP_REGS_AC = TP_REGS_A | TP_REGS_C,
    TP_REGS_BC = TP_REGS_B | TP_REGS_C,
    TP_REGS_ABC = TP_REGS_A | TP_REGS_B | TP_REGS_C,
    TP_REGS_RUN = 8,  // registers b .. b + c - 1
};

enum tp_op_flow : uint8_t { TP_FLOW_NEXT, TP_FLOW_END, TP_FLOW_SKIP, TP_FLOW_JUMP, TP_FLOW_HANDLER };

enum tp_op_size : uint8_t { TP_SIZE_WORD, TP_SIZE_NUMBER, TP_SIZE_STRING, TP_SIZE_BODY, TP_SIZE_LINE };

struct tp_op_facts {
    const char* name;
    uint8_t reads;  // TP_REGS_* bits
    uint8_t writes;
    tp_op_flow flow;
    tp_op_size size;
};

#define TP_OPCODE_FACTS(name, reads, writes, flow, size)                                                               \
    {#name, TP_REGS_##reads, TP_REGS_##writes, TP_FLOW_##flow, TP_SIZE_##size},
inline constexpr tp_op_facts tp_op_table[TP_ITOTAL] = {TP_OPCODES(TP_OPCODE_FACTS)};
#undef TP_OPCODE_FACTS

// The facts of an opcode below TP_ITOTAL.
constexpr const tp_op_facts& tp_op(uint8_t op)
{
    return tp_op_table[op];
}

// The signed 16-bit bc operand of the instruction word at `word`.
constexpr int32_t tp_op_svbc(const unsigned char* word)
{
    return static_cast<int16_t>(static_cast<uint16_t>((word[2] << 8) | word[3]));
}

// Words the instruction at `word` occupies, inline data included (its opcode below TP_ITOTAL). A function
// body's distance may be zero or negative in code that was not verified.
constexpr int32_t tp_op_length(const unsigned char* word)
{
    switch (tp_op(word[0]).size) {
    case TP_SIZE_NUMBER: return 3;
    case TP_SIZE_STRING: return ((word[2] << 8) | word[3]) / 4 + 2;
    case TP_SIZE_BODY: return tp_op_svbc(word);
    case TP_SIZE_LINE: return word[1] + 1;
    default: return 1;
    }
}

// Whether the instruction at `word` reads register r.
constexpr bool tp_op_reads(const unsigned char* word, int r)
{
    const uint8_t used = tp_op(word[0]).reads;
    if (used & TP_REGS_RUN) return word[3] > 0 && word[2] <= r && r < word[2] + word[3];
    return ((used & TP_REGS_A) && word[1] == r) || ((used & TP_REGS_B) && word[2] == r) ||
           ((used & TP_REGS_C) && word[3] == r);
}

// Whether the instruction at `word` writes register r.
constexpr bool tp_op_writes(const unsigned char* word, int r)
{
    const uint8_t used = tp_op(word[0]).writes;
    return ((used & TP_REGS_A) && word[1] == r) || ((used & TP_REGS_C) && word[3] == r);
}

}  // namespace tinypy
