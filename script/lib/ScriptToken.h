#pragma once
// A token of the script compiler. The tokenizer makes them; the parser re-types them into the nodes of
// the syntax tree (a node's items are its operands in source order); the encoder walks that tree. Scripts
// see the same shape through the "tokenize" and "parse" modules: fields "pos", "type", "val", "items".

#include <string>
#include <vector>

namespace tinypy {

struct ScriptToken {
    int line = 0;  // from 1; 0 for tokens made up by the compiler without a place in the source
    int col = 0;   // from 1
    std::string type;
    std::string val;
    std::vector<ScriptToken> items;
    bool hasItems = false;  // items is a list (possibly empty) rather than none

    ScriptToken() = default;
    ScriptToken(int l, int c, std::string t, std::string v) : line(l), col(c), type(std::move(t)), val(std::move(v)) {}

    bool Is(const char* t, const char* v) const { return type == t && val == v; }
    // A symbol token (keyword or operator) with this text.
    bool IsSymbol(const char* v) const { return type == "symbol" && val == v; }

    void Add(ScriptToken item)
    {
        hasItems = true;
        items.push_back(std::move(item));
    }
};

}  // namespace tinypy
