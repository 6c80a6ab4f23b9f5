/*
 * Decodes compiled script code, a run of 4-byte words, into text that tests can compare.
 * Disassemble walks the string by word index, splits each instruction word into an opcode byte and
 * three operand bytes, formats them by opcode and steps over the inline data that follows NUMBER,
 * STRING and POS. DisassembleJoined flattens the resulting list into one string.
 */
#pragma once
// Test helper: a code string as readable lines, one per instruction, inline data shown with it:
//   "NUMBER 1 -3", "STRING 2 'x'", "JUMP +4", "DEF 0 +12", "POS 3 'text'", "ADD 1 2 3".
// Function bodies are listed in place after their DEF.

#include "script/vm/TpInterpreter.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tptest {

// The range check comes before the table lookup, so a byte outside the instruction set prints as
// "?".
inline const char* OpName(int op)
{
    return op >= 0 && op < tinypy::TP_ITOTAL ? tinypy::tp_op(static_cast<uint8_t>(op)).name : "?";
}

inline std::vector<std::string> Disassemble(const std::string& code)
{
    std::vector<std::string> lines;
    const auto* w = reinterpret_cast<const unsigned char*>(code.data());
    const size_t words = code.size() / 4;
    for (size_t i = 0; i < words;) {
        const int op = w[i * 4], a = w[i * 4 + 1], b = w[i * 4 + 2], c = w[i * 4 + 3];
        // The last two bytes form a big-endian 16-bit value. Jumps read it as signed: JUMP -6
        // holds the bytes 255 and 250, so 65530 becomes -6.
        const int uvbc = b * 256 + c;
        const int svbc = static_cast<int16_t>(static_cast<uint16_t>(uvbc));
        std::string line = OpName(op);
        char buf[64];
        size_t next = i + 1;
        switch (op) {
        case tinypy::TP_INUMBER: {
            double v;
            std::memcpy(&v, w + (i + 1) * 4, 8);
            std::snprintf(buf, sizeof buf, " %d %.17g", a, v);
            line += buf;
            next = i + 3;
            break;
        }
        case tinypy::TP_ISTRING:
            line += " " + std::to_string(a) + " '" + std::string(code, (i + 1) * 4, static_cast<size_t>(uvbc)) + "'";
            // A string of n bytes fills n / 4 + 1 words: 'abcd' takes two, so at least one padding
            // byte follows the text.
            next = i + 2 + static_cast<size_t>(uvbc / 4);
            break;
        case tinypy::TP_IPOS: {
            const std::string text(code, (i + 1) * 4, static_cast<size_t>(a) * 4);
            // Operand a counts words of text, not bytes; going through c_str() cuts the zero
            // padding off the end.
            line += " " + std::to_string(uvbc) + " '" + std::string(text.c_str()) + "'";
            next = i + 1 + static_cast<size_t>(a);
            break;
        }
        case tinypy::TP_IJUMP:
        // to_string writes the minus sign itself, so a plus is added only for offsets from 0 up.
        case tinypy::TP_ISETJMP: line += (svbc >= 0 ? " +" : " ") + std::to_string(svbc); break;
        case tinypy::TP_IDEF: line += " " + std::to_string(a) + " +" + std::to_string(svbc); break;
        case tinypy::TP_IEOF:
        case tinypy::TP_IPASS: break;
        case tinypy::TP_IREGS:
        case tinypy::TP_INONE:
        case tinypy::TP_IRETURN:
        case tinypy::TP_IRAISE:
        case tinypy::TP_IIF:
        case tinypy::TP_IIFN:
        case tinypy::TP_IFILE:
        case tinypy::TP_INAME: line += " " + std::to_string(a); break;
        case tinypy::TP_IGGET:
        case tinypy::TP_IGSET:
        case tinypy::TP_IMOVE:
        case tinypy::TP_INOT:
        case tinypy::TP_IDEL: line += " " + std::to_string(a) + " " + std::to_string(b); break;
        default: line += " " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c); break;
        }
        lines.push_back(line);
        i = next;
    }
    return lines;
}

// The lines joined by "; ", for compact expectations.
inline std::string DisassembleJoined(const std::string& code)
{
    std::string out;
    for (const std::string& line : Disassemble(code)) {
        if (!out.empty()) out += "; ";
        out += line;
    }
    return out;
}

}  // namespace tptest
