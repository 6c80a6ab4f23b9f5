/*
 * Builds bytecode as a string of four-byte words, so a word index times 4 is a byte offset. Jumps
 * take two passes: EmitTo writes a zero distance and records a fixup, Mark gives the label its
 * position, and Resolve patches the bytes. Resolve therefore has to run after the last Mark and
 * before Take.
 */
#include "script/lib/ScriptCodeWriter.h"

#include <cstring>

namespace tinypy {

int32_t ScriptCodeWriter::Emit(int op, int a, int b, int c)
{
    const int32_t at = Words();
    mBytes += static_cast<char>(op);
    mBytes += static_cast<char>(a);
    mBytes += static_cast<char>(b);
    mBytes += static_cast<char>(c);
    return at;
}

int32_t ScriptCodeWriter::Emit16(int op, int a, int value)
{
    return Emit(op, a, (value >> 8) & 0xff, value & 0xff);
}

void ScriptCodeWriter::Text(const char* text, size_t n)
{
    mBytes.append(text, n);
    // Adds one to four zeros: "abc" gets one, "abcd" gets four.
    mBytes.append(4 - n % 4, '\0');
}

void ScriptCodeWriter::Double(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // Shifting fixes the byte order whatever the processor's own order is.
    for (int i = 0; i < 8; i++) mBytes += static_cast<char>((bits >> (8 * i)) & 0xff);
}

void ScriptCodeWriter::SetA(int32_t word, int a)
{
    mBytes[static_cast<size_t>(word) * 4 + 1] = static_cast<char>(a);
}

int ScriptCodeWriter::NewLabel()
{
    mLabels.push_back(-1);
    return static_cast<int>(mLabels.size()) - 1;
}

void ScriptCodeWriter::Mark(int label)
{
    mLabels[static_cast<size_t>(label)] = Words();
}

void ScriptCodeWriter::EmitTo(int op, int a, int label, int line, int col)
{
    mFixups.push_back({Emit(op, a, 0, 0), label, line, col});
}

bool ScriptCodeWriter::Resolve(int* line, int* col)
{
    for (const Fixup& f : mFixups) {
        const int32_t target = mLabels[static_cast<size_t>(f.label)];
        const int32_t distance = target - f.word;
        if (target < 0 || distance < -32768 || distance > 32767) {
            *line = f.line;
            *col = f.col;
            return false;
        }
        // Backward jumps are stored in two's complement: -3 becomes 0xfffd, written as ff then fd,
        // high byte first as in Emit16.
        const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>(distance));
        mBytes[static_cast<size_t>(f.word) * 4 + 2] = static_cast<char>(v >> 8);
        mBytes[static_cast<size_t>(f.word) * 4 + 3] = static_cast<char>(v & 0xff);
    }
    return true;
}

}  // namespace tinypy
