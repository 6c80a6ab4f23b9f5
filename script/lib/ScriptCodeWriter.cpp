#include "script/lib/ScriptCodeWriter.h"

#include <cstring>

namespace tinypy {

int32_t ScriptCodeWriter::Emit(int op, int a, int b, int c)
{
    const int32_t at = Words();
    bytes_ += static_cast<char>(op);
    bytes_ += static_cast<char>(a);
    bytes_ += static_cast<char>(b);
    bytes_ += static_cast<char>(c);
    return at;
}

int32_t ScriptCodeWriter::Emit16(int op, int a, int value)
{
    return Emit(op, a, (value >> 8) & 0xff, value & 0xff);
}

void ScriptCodeWriter::Text(const char* text, size_t n)
{
    bytes_.append(text, n);
    bytes_.append(4 - n % 4, '\0');
}

void ScriptCodeWriter::Double(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; i++)
        bytes_ += static_cast<char>((bits >> (8 * i)) & 0xff);
}

void ScriptCodeWriter::SetA(int32_t word, int a)
{
    bytes_[static_cast<size_t>(word) * 4 + 1] = static_cast<char>(a);
}

int ScriptCodeWriter::NewLabel()
{
    labels_.push_back(-1);
    return static_cast<int>(labels_.size()) - 1;
}

void ScriptCodeWriter::Mark(int label)
{
    labels_[static_cast<size_t>(label)] = Words();
}

void ScriptCodeWriter::EmitTo(int op, int a, int label, int line, int col)
{
    fixups_.push_back({Emit(op, a, 0, 0), label, line, col});
}

bool ScriptCodeWriter::Resolve(int* line, int* col)
{
    for (const Fixup& f : fixups_) {
        const int32_t target = labels_[static_cast<size_t>(f.label)];
        const int32_t distance = target - f.word;
        if (target < 0 || distance < -32768 || distance > 32767) {
            *line = f.line;
            *col = f.col;
            return false;
        }
        const uint16_t v = static_cast<uint16_t>(static_cast<int16_t>(distance));
        bytes_[static_cast<size_t>(f.word) * 4 + 2] = static_cast<char>(v >> 8);
        bytes_[static_cast<size_t>(f.word) * 4 + 3] = static_cast<char>(v & 0xff);
    }
    return true;
}

} // namespace tinypy
