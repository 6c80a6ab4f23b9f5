// Bytecode verification: code from files must never read or write outside its bytes or its registers.

#include "VmInternals.h"

using namespace tinypy;
using namespace tptest;

// Feeds hand-built instruction strings to the verifier, both directly through tp_code_is_valid and
// through tp_exec, which has to refuse them with a script error. One table of broken strings
// serves both routes, each entry paired with a piece of the message it must produce. Well-formed
// code comes from TpAsm, whose labels must all be marked before Bytes() works out the jumps. The
// last tests cover code at an odd address and code that differs slightly from a string that has
// already run.
TP_VM_SUITE(VerifyTest);

namespace {

// The reason is only a part of the expected message, so an entry can pin the word number or leave
// it open.
struct BadCode {
    const char* name;
    std::string bytes;
    const char* reason;
};

// The braces build the string from four chars, so zero operands stay in it as real bytes; a C
// string would end at the first one.
std::string Word(int op, int a = 0, int b = 0, int c = 0)
{
    return std::string{static_cast<char>(op), static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
}

std::string Regs(int n)
{
    return Word(TP_IREGS, n);
}

// Apart from the fault it is named for, an entry is kept as small as possible, because the test
// also checks which reason is reported.
std::vector<BadCode> BadCodes()
{
    const std::string eof = Word(TP_IEOF);
    // Jump operands are signed 16-bit word offsets from the jump itself: at word 1, 0xfffe is -2
    // and lands on word -1. Text of n bytes takes n / 4 + 1 words, so four bytes need two words
    // and "abcd" alone is too short. A DEF operand counts the DEF word too, so 1 means an empty
    // body. Word numbers in messages run through the whole string: the bad register in the nested
    // body is at word 3, though it is the body's second word.
    return {
        {"empty", "", "whole number of instruction words"},
        {"partial word", Regs(1) + eof + "ab", "whole number of instruction words"},
        {"opcode 49", Regs(1) + Word(49) + eof, "invalid instruction at word 1"},
        {"opcode 255", Regs(1) + Word(255) + eof, "invalid instruction at word 1"},
        {"no REGS first", Word(TP_IPASS) + eof, "does not start with REGS"},
        {"REGS later", Regs(1) + Regs(2) + eof, "REGS inside a function body"},
        {"register a", Regs(2) + Word(TP_INONE, 2) + eof, "register beyond"},
        {"register b", Regs(2) + Word(TP_IMOVE, 0, 5) + eof, "register beyond"},
        {"register c", Regs(2) + Word(TP_IADD, 0, 1, 2) + eof, "register beyond"},
        {"register run", Regs(4) + Word(TP_ILIST, 0, 2, 3) + eof, "register run beyond"},
        {"wide run", Regs(255) + Word(TP_IPARAMS, 0, 255, 255) + eof, "register"},
        {"iter over its counter", Regs(3) + Word(TP_IITER, 1, 0, 1) + Word(TP_IJUMP, 0, 0, 1) + eof, "ITER"},
        {"number cut short", Regs(1) + Word(TP_INUMBER, 0) + "1234", "past the end"},
        {"string cut short", Regs(1) + Word(TP_ISTRING, 0, 0, 9) + "12345678", "past the end"},
        {"string without padding", Regs(1) + Word(TP_ISTRING, 0, 0, 4) + "abcd", "past the end"},
        {"pos cut short", Regs(1) + Word(TP_IPOS, 3, 0, 1) + std::string("ab\0\0", 4) + eof, "past the end"},
        {"def past the end", Regs(1) + Word(TP_IDEF, 0, 0, 9) + Regs(0) + eof, "past the end"},
        {"def with empty body", Regs(1) + Word(TP_IDEF, 0, 0, 1) + eof, "empty function body"},
        {"def body without REGS", Regs(1) + Word(TP_IDEF, 0, 0, 2) + eof + eof, "does not start with REGS"},
        {"bad register in body", Regs(4) + Word(TP_IDEF, 0, 0, 3) + Regs(1) + Word(TP_INONE, 3) + eof,
         "register beyond the function's register count at word 3"},
        {"jump before the code", Regs(1) + Word(TP_IJUMP, 0, 0xff, 0xfe) + eof, "jump target"},
        {"jump past the code", Regs(1) + Word(TP_IJUMP, 0, 0, 5) + eof, "jump target"},
        {"jump into a number", Regs(1) + Word(TP_IJUMP, 0, 0, 2) + Word(TP_INUMBER, 0) + "12345678" + eof,
         "jump target"},
        {"jump into a nested body", Regs(1) + Word(TP_IJUMP, 0, 0, 3) + Word(TP_IDEF, 0, 0, 3) + Regs(0) + eof + eof,
         "jump target"},
        {"handler into string text", Regs(1) + Word(TP_ISETJMP, 0, 0, 3) + Word(TP_ISTRING, 0, 0, 5) + "abcdefgh" + eof,
         "jump target"},
        {"falls off the end", Regs(1) + Word(TP_INONE, 0), "code ends without"},
        {"call at the end", Regs(2) + Word(TP_ICALL, 0, 0, 1), "code ends without"},
        {"skip into inline data", Regs(1) + Word(TP_IIF, 0) + Word(TP_INUMBER, 0) + "12345678" + eof, "skip"},
        {"skip past the end", Regs(1) + Word(TP_IIF, 0) + eof, "skip"},
    };
}

}  // namespace

TEST_P(VerifyTest, RejectsEveryBrokenCodeString)
{
    for (const BadCode& bad : BadCodes()) {
        std::string why;
        EXPECT_FALSE(tp_code_is_valid(reinterpret_cast<const unsigned char*>(bad.bytes.data()),
                                      static_cast<int32_t>(bad.bytes.size()), &why))
            << bad.name;
        // Checking the reason as well shows that the string failed for its intended fault and not
        // for some other slip in the table.
        EXPECT_NE(why.find(bad.reason), std::string::npos) << bad.name << ": " << why;
    }
}

TEST_P(VerifyTest, AcceptsWellFormedCode)
{
    TpAsm body;
    body.Regs(2).Pos(1, "def f(): return 1").Number(1, 1).Op(TP_IRETURN, 1);
    TpAsm a;
    int top = a.NewLabel(), out = a.NewLabel(), handler = a.NewLabel();
    a.Regs(4).Pos(1, "x").Setjmp(handler).Def(0, body).String(1, "text!").Number(2, 3);
    // IF skips one word, here the jump to out, so it lands on ITER. The jumps back to top have
    // negative offsets: top is word 22, so the one at word 25 stores -3.
    a.Mark(top).Op(TP_IIF, 2).Jump(out).Op(TP_IITER, 3, 1, 2).Jump(top).Jump(top);
    // A SETJMP with offset 0 has to pass as well, and the code may end in RAISE instead of EOF.
    a.Mark(out).OpV(TP_ISETJMP, 0, 0).Op(TP_IEOF);
    a.Mark(handler).Op(TP_IRAISE, 0);
    std::string why;
    std::string bytes = a.Bytes();
    EXPECT_TRUE(tp_code_is_valid(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int32_t>(bytes.size()), &why))
        << why;
}

TEST_P(VerifyTest, BadCodeRaisesAScriptErrorBeforeAnythingRuns)
{
    for (const BadCode& bad : BadCodes()) {
        tp_obj globals = Keep(tp_make_dict(tp));
        tp_obj code = Keep(Copy(bad.bytes));
        std::string error = Uncaught([&] { tp_exec(tp, code, globals); });
        // rfind with position 0 matches only at the start, so this is a prefix test.
        EXPECT_EQ(error.rfind("(tp_verify) RuntimeError: ", 0), 0u) << bad.name << ": " << error;
        EXPECT_EQ(tp->cur, 0) << bad.name;
    }
}

TEST_P(VerifyTest, CodeNeedNotBeAligned)
{
    // A code string cut from the middle of another string starts at any address.
    TpAsm a;
    a.Regs(1).Number(0, 6.25).Op(TP_IRETURN, 0);
    tp_obj padded = Keep(Copy("x" + a.Bytes()));
    // Cutting from byte 1 shares the block of padded, so the words and the inline number begin one
    // byte past its start.
    tp_obj code = tp_substring(padded, 1, padded.len);
    EXPECT_EQ(tp_exec(tp, code, Keep(tp_make_dict(tp))).num, 6.25);
}

TEST_P(VerifyTest, CodeFoundValidBeforeVouchesOnlyForTheSameBytes)
{
    // Long enough to be remembered once it has run; then every copy with one word broken, the string cut
    // short and the string lengthened must still be refused with the reason of a first check.
    constexpr int32_t kWords = 200;
    std::string valid = Regs(1);
    // Fills words 1 to 198 with PASS, leaving word 199 for EOF.
    for (int32_t i = 1; i + 1 < kWords; i++) valid += Word(TP_IPASS);
    valid += Word(TP_IEOF);
    // The second pass runs a fresh copy of bytes that have already run once.
    for (int pass = 0; pass < 2; pass++)
        EXPECT_EQ(tp_exec(tp, Keep(Copy(valid)), Keep(tp_make_dict(tp))).type, TP_NONE);
    const auto run = [&](const std::string& bytes) {
        return Uncaught([&] { tp_exec(tp, Keep(Copy(bytes)), Keep(tp_make_dict(tp))); });
    };
    std::vector<std::pair<std::string, std::string>> damaged;  // bytes, the reason they are refused for
    for (int32_t w = 1; w < kWords; w++) {
        std::string broken = valid;
        // Byte w * 4 is the opcode of word w, so each copy differs from the valid code in a single
        // byte.
        broken[static_cast<size_t>(w) * 4] = static_cast<char>(255);
        damaged.emplace_back(broken, "invalid instruction at word " + std::to_string(w));
    }
    damaged.emplace_back(valid.substr(0, valid.size() - 4), "code ends without");
    damaged.emplace_back(valid + "x", "whole number of instruction words");
    // The length is a whole number of words and EOF is still there, but the last instruction is
    // now PASS.
    damaged.emplace_back(valid + Word(TP_IPASS), "code ends without");
    for (const auto& [bytes, reason] : damaged) {
        // Running each string twice shows that a refusal is not remembered as a success.
        for (int pass = 0; pass < 2; pass++) {
            const std::string error = run(bytes);
            EXPECT_EQ(error.rfind("(tp_verify) RuntimeError: ", 0), 0u) << reason << ": " << error;
            EXPECT_NE(error.find(reason), std::string::npos) << reason << ": " << error;
        }
    }
    EXPECT_EQ(tp->cur, 0);
}
