#pragma once
// A small assembler of instruction words for tests: builds code strings the way the compiler lays them out
// (inline numbers, zero-padded strings and source lines, nested function bodies, relative jumps to labels).

#include "script/vm/TpInterpreter.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tptest {

class TpAsm {
public:
    // Plain instruction with three byte operands.
    TpAsm& Op(uint8_t op, int a = 0, int b = 0, int c = 0)
    {
        Word(op, a, b, c);
        return *this;
    }
    // Instruction whose b and c form one 16-bit operand.
    TpAsm& OpV(uint8_t op, int a, int vbc)
    {
        const uint16_t v = static_cast<uint16_t>(vbc);
        Word(op, a, v >> 8, v & 0xff);
        return *this;
    }
    TpAsm& Regs(int n) { return Op(tinypy::TP_IREGS, n); }
    TpAsm& Number(int a, double v)
    {
        Op(tinypy::TP_INUMBER, a);
        unsigned char bytes[8];
        std::memcpy(bytes, &v, 8);
        Raw(bytes, 8);
        return *this;
    }
    // STRING with its text, zero-padded so that a whole zero word follows a text of a multiple of four.
    TpAsm& String(int a, const std::string& text)
    {
        OpV(tinypy::TP_ISTRING, a, static_cast<int>(text.size()));
        Padded(text, text.size() / 4 + 1);
        return *this;
    }
    // POS with the line's text in the given number of words (VA).
    TpAsm& Pos(int line, const std::string& text)
    {
        const size_t words = text.size() / 4 + 1;
        OpV(tinypy::TP_IPOS, static_cast<int>(words), line);
        Padded(text, words);
        return *this;
    }
    // DEF of a function whose body is another assembly.
    TpAsm& Def(int a, const TpAsm& body)
    {
        const std::string bytes = body.Bytes();
        OpV(tinypy::TP_IDEF, a, static_cast<int>(bytes.size() / 4) + 1);
        mCode += bytes;
        return *this;
    }

    int NewLabel()
    {
        mLabels.push_back(-1);
        return static_cast<int>(mLabels.size()) - 1;
    }
    TpAsm& Mark(int label)
    {
        mLabels[static_cast<size_t>(label)] = Here();
        return *this;
    }
    // JUMP or SETJMP (any opcode with a 16-bit relative operand) to a label, resolved in Bytes().
    TpAsm& To(uint8_t op, int label, int a = 0)
    {
        mFixups.push_back({Here(), label});
        return OpV(op, a, 0);
    }
    TpAsm& Jump(int label) { return To(tinypy::TP_IJUMP, label); }
    TpAsm& Setjmp(int label) { return To(tinypy::TP_ISETJMP, label); }

    int Here() const { return static_cast<int>(mCode.size() / 4); }

    std::string Bytes() const
    {
        std::string out = mCode;
        for (const Fixup& f : mFixups) {
            const uint16_t v = static_cast<uint16_t>(mLabels[static_cast<size_t>(f.label)] - f.word);
            out[static_cast<size_t>(f.word) * 4 + 2] = static_cast<char>(v >> 8);
            out[static_cast<size_t>(f.word) * 4 + 3] = static_cast<char>(v & 0xff);
        }
        return out;
    }

    // Raw bytes (for broken code in verifier tests).
    TpAsm& Raw(const void* bytes, size_t n)
    {
        mCode.append(static_cast<const char*>(bytes), n);
        return *this;
    }

private:
    struct Fixup {
        int word;
        int label;
    };

    void Word(int op, int a, int b, int c)
    {
        const char w[4] = {static_cast<char>(op), static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)};
        mCode.append(w, 4);
    }
    void Padded(const std::string& text, size_t words)
    {
        std::string padded = text;
        padded.resize(words * 4, '\0');
        mCode += padded;
    }

    std::string mCode;
    std::vector<int> mLabels;
    std::vector<Fixup> mFixups;
};

}  // namespace tptest
