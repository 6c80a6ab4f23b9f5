#pragma once
// The word buffer of the encoder: instruction words (opcode, a, b, c), their inline data, and labels.
// Jumps, handler registrations and function ends name a label; once everything is written each becomes
// the signed 16-bit distance in words from its instruction to the label.

#include <cstdint>
#include <string>
#include <vector>

namespace tinypy {

class ScriptCodeWriter {
public:
    // Appends one word; returns its index.
    int32_t Emit(int op, int a, int b, int c);
    // One word whose b and c hold a 16-bit operand (b the high byte).
    int32_t Emit16(int op, int a, int value);
    // Text as inline data: floor(n / 4) + 1 words, zero-padded (so at least one zero byte follows it).
    void Text(const char* text, size_t n);
    // A double as two words, little-endian.
    void Double(double value);
    void SetA(int32_t word, int a);
    int32_t Words() const { return static_cast<int32_t>(mBytes.size() / 4); }

    int NewLabel();
    void Mark(int label);
    // An instruction whose 16-bit operand is the distance to a label; the place is kept for errors.
    void EmitTo(int op, int a, int label, int line, int col);

    // Fills in every label distance. False when one is out of range (or a label was never marked), with
    // the place of the instruction that needed it.
    bool Resolve(int* line, int* col);
    std::string Take() { return std::move(mBytes); }

private:
    struct Fixup {
        int32_t word;
        int label;
        int line;
        int col;
    };

    std::string mBytes;
    std::vector<int32_t> mLabels;  // word index of each label, -1 until marked
    std::vector<Fixup> mFixups;
};

}  // namespace tinypy
