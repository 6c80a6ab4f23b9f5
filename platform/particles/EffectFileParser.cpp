/*
 * Turns XML text into a list of emitter parameters in one pass, stopping at the first fault with
 * an exception. Parse checks the root and its version, then ReadEmitter takes each emitter element
 * through its attributes and, where the texture calls for it, its pixels element. The small
 * readers split an attribute into words, check form and bounds, and return numbers that
 * ReadAttribute converts to simulation units. One Context travels through the calls; its emitter
 * number and attribute name must be set and cleared as the reading moves on, since they form the
 * error message.
 */
#include "platform/particles/EffectFileParser.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <pugixml.hpp>

#include "platform/particles/CPyroException.h"

namespace PyroParticles {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kRadiansPerDegree = kPi / 180.0f;

// Where a fault lies, for the message: "file: emitter 2: attribute "life_ms": ...".
class Context {
public:
    // Keeps a reference to the name, not a copy, so the string must outlive the Context. Parse
    // meets this with its own parameter.
    explicit Context(const std::string& fileName) : mFileName(fileName) {}

    // Being noreturn, it lets callers use their values right after a failed check without an else
    // or a dummy return.
    [[noreturn]] void Fail(const std::string& what) const
    {
        std::string text = mFileName + ": ";
        if (mEmitter > 0) {
            text += "emitter " + std::to_string(mEmitter) + ": ";
        }
        if (!mAttribute.empty()) {
            text += "attribute \"" + mAttribute + "\": ";
        }
        throw CPyroException(text + what);
    }

    // Counted from 1; 0 means that no emitter is being read and leaves that part out of the
    // message.
    int32_t mEmitter = 0;
    std::string mAttribute;

private:
    const std::string& mFileName;
};

// Runs of blanks, tabs and line ends count as one separator, so no empty word comes out: " 10  20"
// gives "10" and "20", and blank text gives an empty list.
std::vector<std::string> SplitWords(const char* text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') {
            if (!word.empty()) {
                words.push_back(word);
                word.clear();
            }
        } else {
            word += *p;
        }
    }
    // The last word has no separator behind it, so the loop has not stored it yet.
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

// Plain decimals only: an optional minus, digits, optionally a point and digits. No exponents, "inf" or "nan",
// so every accepted number is finite and reads the same in every locale.
bool ReadDecimal(const std::string& word, double* value)
{
    size_t i = 0;
    if (i < word.size() && word[i] == '-') {
        ++i;
    }
    const size_t digitsStart = i;
    while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
        ++i;
    }
    // At least one digit must stand before the point, so ".5" fails. At most 12 are taken, which
    // keeps the whole part below 10^12.
    if (i == digitsStart || i - digitsStart > 12) {
        return false;
    }
    if (i < word.size() && word[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < word.size() && word[i] >= '0' && word[i] <= '9') {
            ++i;
        }
        if (i == fractionStart) {
            return false;
        }
    }
    // Anything left over, such as the "e3" in "1e3" or a second point, makes the word invalid. For
    // "-0.5" the index goes 1, 2, 3, 4 and ends at the word's size.
    if (i != word.size()) {
        return false;
    }
    const auto result = std::from_chars(word.data(), word.data() + word.size(), *value);
    // The form is already checked, so this catches only values the conversion itself reports as
    // out of range.
    return result.ec == std::errc() && std::isfinite(*value);
}

// One or (when allowed) two numbers within [low, high]; a single number stands for both.
std::pair<double, double> ReadNumbers(const Context& context, const pugi::xml_attribute& attribute, double low,
                                      double high, size_t maxCount)
{
    const std::vector<std::string> words = SplitWords(attribute.value());
    // maxCount must not exceed 2, because the array below has two places.
    if (words.empty() || words.size() > maxCount) {
        context.Fail(maxCount == 1 ? "expects one number" : "expects one or two numbers");
    }
    double values[2] = {0.0, 0.0};
    for (size_t i = 0; i < words.size(); ++i) {
        if (!ReadDecimal(words[i], &values[i])) {
            context.Fail("\"" + words[i] + "\" is not a number");
        }
        if (values[i] < low || values[i] > high) {
            // The bounds are printed as whole numbers, which loses nothing because the callers
            // pass whole bounds.
            context.Fail(words[i] + " is outside " + std::to_string(int64_t(low)) + " .. " +
                         std::to_string(int64_t(high)));
        }
    }
    // A single "7" returns {7, 7}, so callers get a range of no width, or equal start and end
    // values, without a special case.
    if (words.size() == 1) {
        values[1] = values[0];
    }
    return {values[0], values[1]};
}

std::pair<double, double> ReadPair(const Context& context, const pugi::xml_attribute& attribute, double low,
                                   double high)
{
    // ReadNumbers alone would take "100" as 100 for both axes. Offsets and accelerations must name
    // x and y, so the count is checked first.
    if (SplitWords(attribute.value()).size() != 2) {
        context.Fail("expects two numbers");
    }
    return ReadNumbers(context, attribute, low, high, 2);
}

// Bounds are 64-bit so that the comparison happens before narrowing. Callers must keep them within
// int32_t, or the final cast would change the value.
int32_t ReadInteger(const Context& context, const pugi::xml_attribute& attribute, int64_t low, int64_t high)
{
    const std::vector<std::string> words = SplitWords(attribute.value());
    if (words.size() != 1) {
        context.Fail("expects one whole number");
    }
    int64_t value = 0;
    const std::string& word = words[0];
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    // Conversion stops at the first character it can't use, so "1.5" is caught by the end pointer.
    // A number too large for 64 bits sets the error code and gets the same message.
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) {
        context.Fail("\"" + word + "\" is not a whole number");
    }
    if (value < low || value > high) {
        context.Fail(word + " is outside " + std::to_string(low) + " .. " + std::to_string(high));
    }
    return int32_t(value);
}

// The exact length keeps the value within 32 bits for the 6 and 8 digits used here. The conversion
// takes no "0x" and, for an unsigned type, no minus, so every character must be a hex digit.
bool ReadHexWord(const std::string& word, size_t digits, uint32_t* value)
{
    if (word.size() != digits) {
        return false;
    }
    const auto result = std::from_chars(word.data(), word.data() + word.size(), *value, 16);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

// One or two colours "0xRRGGBB".
std::pair<uint32_t, uint32_t> ReadColors(const Context& context, const pugi::xml_attribute& attribute)
{
    const std::vector<std::string> words = SplitWords(attribute.value());
    if (words.empty() || words.size() > 2) {
        context.Fail("expects one or two colours");
    }
    uint32_t values[2] = {0, 0};
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // The length test comes first, which makes word[0], word[1] and substr(2) valid. The
        // prefix is checked by hand because the hex conversion does not accept it: "0xFF8000"
        // passes on "FF8000".
        if (word.size() != 8 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X') ||
            !ReadHexWord(word.substr(2), 6, &values[i])) {
            context.Fail("\"" + word + "\" is not a colour 0xRRGGBB");
        }
    }
    if (words.size() == 1) {
        values[1] = values[0];
    }
    return {values[0], values[1]};
}

// Scales both values and keeps their order without sorting. A life_ms of "500 1500" with scale
// 0.001 becomes 0.5 to 1.5 seconds.
FloatRange ToRange(std::pair<double, double> values, double scale)
{
    return FloatRange{float(values.first * scale), float(values.second * scale)};
}

// Runs after all attributes of the emitter are read, so the size given here replaces one from
// texture_px, whatever the order in the file.
void ReadPixels(Context& context, const pugi::xml_node& node, EmitterParams* params)
{
    context.mAttribute.clear();
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        context.mAttribute = attribute.name();
        if (std::strcmp(attribute.name(), "width_px") == 0) {
            params->textureWidth = ReadInteger(context, attribute, 1, EffectFileParser::kMaxPixelsSide);
        } else if (std::strcmp(attribute.name(), "height_px") == 0) {
            params->textureHeight = ReadInteger(context, attribute, 1, EffectFileParser::kMaxPixelsSide);
        } else {
            // The message names the attribute itself; without the clearing it would appear twice.
            context.mAttribute.clear();
            context.Fail("unknown attribute \"" + std::string(attribute.name()) + "\" of <pixels>");
        }
    }
    context.mAttribute.clear();
    // Both sides must be present, because the parameters already hold a size from the defaults or
    // texture_px that would otherwise stand in unnoticed.
    if (!node.attribute("width_px") || !node.attribute("height_px")) {
        context.Fail("<pixels> needs width_px and height_px");
    }
    const std::vector<std::string> words = SplitWords(node.child_value());
    // Each side is at most 64 by now, so the product is at most 4096. The word count must match
    // exactly before anything is stored: 4 by 2 pixels need 8 words.
    const size_t expected = size_t(params->textureWidth) * size_t(params->textureHeight);
    if (words.size() != expected) {
        context.Fail("<pixels> holds " + std::to_string(words.size()) + " words, " + std::to_string(expected) +
                     " expected");
    }
    params->pixels.resize(expected);
    for (size_t i = 0; i < expected; ++i) {
        if (!ReadHexWord(words[i], 8, &params->pixels[i])) {
            // Words are counted from 1 in the message, so index 0 is reported as word 1.
            context.Fail("<pixels> word " + std::to_string(i + 1) + " \"" + words[i] + "\" is not AARRGGBB");
        }
    }
}

// Matches the name against the known attributes, and overwrites only the fields that attribute
// stands for; the rest keep their defaults. Rules that involve several attributes are left to
// ReadEmitter, so the order of attributes does not matter.
void ReadAttribute(const Context& context, const pugi::xml_attribute& attribute, EmitterParams* params)
{
    const char* name = attribute.name();
    const char* value = attribute.value();
    auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
    if (is("name")) {
        // The limit counts bytes, not characters: a name of two-byte UTF-8 letters can hold 32.
        if (std::strlen(value) > 64) {
            context.Fail("longer than 64 bytes");
        }
        params->name = value;
    } else if (is("texture")) {
        static const std::pair<const char*, TextureShape> kShapes[] = {{"disc", TextureShape::Disc},
                                                                       {"ring", TextureShape::Ring},
                                                                       {"star", TextureShape::Star},
                                                                       {"spark", TextureShape::Spark},
                                                                       {"pixels", TextureShape::Pixels}};
        for (const auto& [shapeName, shape] : kShapes) {
            if (std::strcmp(value, shapeName) == 0) {
                params->shape = shape;
                return;
            }
        }
        context.Fail("\"" + std::string(value) + "\" is not disc, ring, star, spark or pixels");
    } else if (is("texture_px")) {
        // Drawn textures are square, so one number sets both sides.
        params->textureWidth = ReadInteger(context, attribute, 2, EffectFileParser::kMaxTextureSide);
        params->textureHeight = params->textureWidth;
    } else if (is("blend")) {
        if (std::strcmp(value, "add") == 0) {
            params->additive = true;
        } else if (std::strcmp(value, "normal") == 0) {
            params->additive = false;
        } else {
            context.Fail("\"" + std::string(value) + "\" is not add or normal");
        }
    } else if (is("seed")) {
        // The upper bound is the largest int32_t, the type ReadInteger returns.
        params->seed = uint32_t(ReadInteger(context, attribute, 0, 2147483647));
    } else if (is("rate_per_s")) {
        params->ratePerSecond = float(ReadNumbers(context, attribute, 0, 10000, 1).first);
    } else if (is("burst")) {
        params->burst = ReadInteger(context, attribute, 0, EffectFileParser::kMaxParticles);
    } else if (is("duration_ms")) {
        // Stays a double, unlike the other times and rates: 1500 becomes 1.5 seconds.
        params->durationSeconds = ReadNumbers(context, attribute, 1, 3600000, 1).first * 0.001;
    } else if (is("loop")) {
        params->loop = ReadInteger(context, attribute, 0, 1) == 1;
    } else if (is("max_particles")) {
        params->maxParticles = ReadInteger(context, attribute, 1, EffectFileParser::kMaxParticles);
    } else if (is("life_ms")) {
        params->lifeSeconds = ToRange(ReadNumbers(context, attribute, 1, 600000, 2), 0.001);
    } else if (is("speed_px_per_s")) {
        params->speed = ToRange(ReadNumbers(context, attribute, -10000, 10000, 2), 1.0);
    } else if (is("direction_deg")) {
        // Degrees become radians here, so 90 is stored as about 1.5708.
        params->direction = float(ReadNumbers(context, attribute, -3600, 3600, 1).first) * kRadiansPerDegree;
    } else if (is("spread_deg")) {
        params->spread = float(ReadNumbers(context, attribute, 0, 360, 1).first) * kRadiansPerDegree;
    } else if (is("accel_px_per_s2")) {
        const auto accel = ReadPair(context, attribute, -100000, 100000);
        params->accelX = float(accel.first);
        params->accelY = float(accel.second);
    } else if (is("size_px")) {
        // The range only carries two numbers in file order, first as start and second as end. "32
        // 8" therefore shrinks a particle from 32 to 8 pixels, and "16" keeps it constant.
        const FloatRange size = ToRange(ReadNumbers(context, attribute, 0, 1024, 2), 1.0);
        params->sizeStart = size.min;
        params->sizeEnd = size.max;
    } else if (is("color")) {
        const auto colors = ReadColors(context, attribute);
        params->colorStart = colors.first;
        params->colorEnd = colors.second;
    } else if (is("alpha")) {
        const FloatRange alpha = ToRange(ReadNumbers(context, attribute, 0, 255, 2), 1.0);
        params->alphaStart = alpha.min;
        params->alphaEnd = alpha.max;
    } else if (is("rotation_deg")) {
        params->rotation = ToRange(ReadNumbers(context, attribute, -3600, 3600, 2), kRadiansPerDegree);
    } else if (is("spin_deg_per_s")) {
        params->spin = ToRange(ReadNumbers(context, attribute, -36000, 36000, 2), kRadiansPerDegree);
    } else if (is("offset_px")) {
        const auto offset = ReadPair(context, attribute, -10000, 10000);
        params->offsetX = float(offset.first);
        params->offsetY = float(offset.second);
    } else {
        // The context is const here, so a copy is cleared to keep the attribute's name from
        // appearing twice in the message.
        Context outer = context;
        outer.mAttribute.clear();
        outer.Fail("unknown attribute \"" + std::string(name) + "\"");
    }
}

// Attributes come first, because only they tell whether a pixels element is required or forbidden.
// The index counts from 1 and doubles as the default seed, which a seed attribute overwrites.
EmitterParams ReadEmitter(Context& context, const pugi::xml_node& node, int32_t index)
{
    EmitterParams params;
    // Emitters without a seed of their own still differ from each other, and repeat.
    params.seed = uint32_t(index);
    for (const pugi::xml_attribute& attribute : node.attributes()) {
        context.mAttribute = attribute.name();
        ReadAttribute(context, attribute, &params);
    }
    context.mAttribute.clear();
    const pugi::xml_node pixels = node.child("pixels");
    for (const pugi::xml_node& child : node.children()) {
        // The lookup above finds the first pixels element, and a second one is a different node,
        // so it fails here as unexpected.
        if (child.type() == pugi::node_element && child != pixels) {
            context.Fail("unexpected element <" + std::string(child.name()) + ">");
        }
    }
    if (params.shape == TextureShape::Pixels) {
        if (!pixels) {
            context.Fail("texture=\"pixels\" needs a <pixels> element");
        }
        ReadPixels(context, pixels, &params);
    } else if (pixels) {
        context.Fail("<pixels> is only read with texture=\"pixels\"");
    }
    // Checked last, when both values are final. Either one alone is enough: a burst of 20 with no
    // rate is valid.
    if (params.ratePerSecond == 0.0f && params.burst == 0) {
        context.Fail("emits nothing: give rate_per_s or burst");
    }
    return params;
}

}  // namespace

// Everything returned is copied out of the document, which is destroyed on return, so neither it
// nor the input buffer is needed afterwards.
std::vector<EmitterParams> EffectFileParser::Parse(const char* data, size_t size, const std::string& fileName)
{
    Context context(fileName);
    pugi::xml_document document;
    // The encoding is fixed to UTF-8 instead of being detected from the bytes.
    const pugi::xml_parse_result parsed = document.load_buffer(data, size, pugi::parse_default, pugi::encoding_utf8);
    if (!parsed) {
        context.Fail(std::string("not well-formed XML (") + parsed.description() + " at byte " +
                     std::to_string(parsed.offset) + ")");
    }
    pugi::xml_node root;
    for (const pugi::xml_node& node : document.children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        // An empty node tests false, so root is true only once an element has been found.
        if (root) {
            context.Fail("more than one root element");
        }
        root = node;
    }
    if (!root || std::strcmp(root.name(), "pyro") != 0) {
        context.Fail("the root element is not <pyro>");
    }
    for (const pugi::xml_attribute& attribute : root.attributes()) {
        if (std::strcmp(attribute.name(), "version") != 0) {
            context.Fail("unknown attribute \"" + std::string(attribute.name()) + "\" of <pyro>");
        }
    }
    const pugi::xml_attribute version = root.attribute("version");
    if (!version) {
        context.Fail("<pyro> has no version");
    }
    if (std::strcmp(version.value(), "1") != 0) {
        context.Fail("version \"" + std::string(version.value()) + "\" is not supported (this library reads 1)");
    }

    std::vector<EmitterParams> emitters;
    for (const pugi::xml_node& node : root.children()) {
        if (node.type() != pugi::node_element) {
            continue;
        }
        if (std::strcmp(node.name(), "emitter") != 0) {
            context.Fail("unexpected element <" + std::string(node.name()) + "> in <pyro>");
        }
        // Tested before reading, so the 32nd emitter is still accepted and the 33rd fails without
        // being parsed.
        if (int32_t(emitters.size()) == kMaxEmitters) {
            context.Fail("more than " + std::to_string(kMaxEmitters) + " emitters");
        }
        // Set before the call, so that faults inside name the emitter, and reset after it, so that
        // later faults in the root element do not.
        context.mEmitter = int32_t(emitters.size()) + 1;
        emitters.push_back(ReadEmitter(context, node, context.mEmitter));
        context.mEmitter = 0;
    }
    if (emitters.empty()) {
        context.Fail("no <emitter>");
    }
    return emitters;
}

}  // namespace PyroParticles
