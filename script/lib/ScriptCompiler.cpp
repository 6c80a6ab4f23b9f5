/*
 * Chains three stages, each a short-lived object: text to tokens, tokens to a tree, tree to code.
 * The source text goes to each stage; the encoder quotes it in its errors.
 */
#include "script/lib/ScriptCompiler.h"

#include "script/lib/ScriptEncoder.h"
#include "script/lib/ScriptParser.h"
#include "script/lib/ScriptTokenizer.h"

namespace tinypy {

std::vector<ScriptToken> ScriptCompiler::Tokenize(const std::string& source)
{
    return ScriptTokenizer(source).Run();
}

ScriptToken ScriptCompiler::Parse(const std::string& source, std::vector<ScriptToken> tokens)
{
    return ScriptParser(source, std::move(tokens)).Run();
}

std::string ScriptCompiler::Encode(const std::string& fileName, const std::string& source, const ScriptToken& tree,
                                   bool noPos, std::vector<std::string>* warnings)
{
    ScriptEncoder encoder(source, fileName, noPos);
    std::string code = encoder.Encode(tree);
    // Replaces the caller's list instead of appending to it. When encoding throws, the list stays
    // as it was.
    if (warnings) *warnings = encoder.Warnings();
    return code;
}

std::string ScriptCompiler::Compile(const std::string& source, const std::string& fileName, bool noPos,
                                    std::vector<std::string>* warnings)
{
    // An error in one stage leaves as an exception, so the later stages do not run.
    return Encode(fileName, source, Parse(source, Tokenize(source)), noPos, warnings);
}

}  // namespace tinypy
