/*
 * Turns the resource manifest into a flat list of entries with defaults applied, and works out how
 * long each picture's animation lasts. ReadManifest walks the sections in document order, since a
 * SetDefaults element changes the path and id prefix for the elements after it. For an Image it
 * passes the element and its cel count to AnimationTime, which combines the delay attributes,
 * parsed by NumberList, in 64-bit arithmetic and clamps the result to 32 bits at the end.
 */
#include "tools/datacheck/Manifest.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>

namespace datacheck {

namespace {

// An empty text gives an empty list, which the caller takes as "not specified". Otherwise each
// comma starts another number and a gap reads as 0: "5,,7" gives 5, 0 and 7.
std::vector<int64_t> NumberList(const char* text)
{
    std::vector<int64_t> numbers;
    if (!*text) return numbers;
    for (const char* p = text;;) {
        numbers.push_back(std::strtol(p, nullptr, 10));
        p = std::strchr(p, ',');
        if (!p) break;
        ++p;
    }
    return numbers;
}

int32_t Clamped(int64_t time)
{
    return int32_t(std::clamp<int64_t>(time, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The picture's animation length the way the game's resource reader and image work it out: the frames are
// the cels, or the frame map (a ping-pong runs there and back); each lasts the frame delay unless the
// per-frame delays (with the begin and end delays) say otherwise; with frames per sequence, one sequence.
int32_t AnimationTime(const pugi::xml_node& n, int32_t cels)
{
    std::string type = n.attribute("anim").value();
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const int64_t perSequence = n.attribute("frames_per_sequence").as_int(0);
    // Without an animation type the delays are ignored and each cel counts as 1 ms: 6 cels last 6
    // ms, or 3 ms with frames_per_sequence 3.
    if (type.empty() || type == "none") return Clamped(perSequence >= 1 ? perSequence : cels);
    int64_t delay = n.attribute("framedelay") ? n.attribute("framedelay").as_int() : 1;
    if (delay <= 0) delay = 1;
    std::vector<int64_t> delays = NumberList(n.attribute("perframedelay").value());
    std::vector<int64_t> frameMap = NumberList(n.attribute("framemap").value());
    // There and back without repeating either end: 4 cels give 2 * 4 - 2 = 6 frames. Only the size
    // of the map matters for the length, so its entries are zeros, and a given framemap is
    // replaced.
    if (type == "pingpong" && cels > 1) frameMap.assign(size_t(2 * cels - 2), 0);
    const int64_t frames = !frameMap.empty() ? int64_t(frameMap.size()) : std::max(cels, 1);
    const int64_t begin = n.attribute("begindelay").as_int(), end = n.attribute("enddelay").as_int();
    // The begin delay overrides the first per-frame delay, creating the list if there was none.
    if (begin > 0) {
        if (delays.empty()) delays.resize(1, 0);
        delays[0] = begin;
    }
    // The list must reach the last frame before its entry is set. With a single frame this is the
    // same entry as the begin delay's, so the end delay wins.
    if (end > 0) {
        if (int64_t(delays.size()) < frames) delays.resize(size_t(frames), 0);
        delays[size_t(frames) - 1] = end;
    }
    int64_t total = delay * frames, sequence = perSequence > 0 ? perSequence * delay : total;
    if (!delays.empty()) {
        // Entries beyond the frame count are dropped and missing ones become 0, which stands for
        // the plain frame delay. With 4 frames, framedelay 100 and begindelay 500 the total is 500
        // + 3 * 100 = 800; with frames_per_sequence 2 there are 4 / 2 = 2 sequences of 400 each.
        delays.resize(size_t(frames), 0);
        total = 0;
        for (int64_t d : delays) total += d <= 0 ? delay : d;
        sequence = perSequence > 0 && frames / perSequence > 0 ? total / (frames / perSequence) : total;
    }
    if (sequence > 0) return Clamped(sequence);
    return Clamped(delay * (perSequence >= 1 ? perSequence : cels));
}

}  // namespace

// Entries are appended to the list, which is not cleared first. A malformed manifest still returns
// true, because the file exists, and adds a problem instead of entries.
bool ReadManifest(CheckContext& ctx, std::vector<ManifestEntry>* out)
{
    const std::string file = ctx.Res("res/xml/resources.xml");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    pugi::xml_document doc;
    if (!doc.load_file(file.c_str())) {
        ctx.Problem("res/xml/resources.xml is not well-formed XML");
        return true;
    }
    // Declared outside the section loop, so defaults set in one Resources section stay in force in
    // the next until another SetDefaults replaces them.
    std::string defaultPath, prefix;
    auto trim = [](std::string s) {
        if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
        return s;
    };
    for (pugi::xml_node section : doc.child("ResourceManifest").children("Resources")) {
        for (pugi::xml_node n : section.children()) {
            const std::string kind = n.name();
            if (kind == "SetDefaults") {
                if (n.attribute("path")) defaultPath = trim(n.attribute("path").value()) + "/";
                if (n.attribute("idprefix")) prefix = trim(n.attribute("idprefix").value());
                continue;
            }
            ManifestEntry e;
            e.kind = kind;
            const std::string path = n.attribute("path").value();
            // A path starting with '!' is kept as written; the others get the default folder in
            // front.
            e.path = !path.empty() && path[0] == '!' ? path : defaultPath + path;
            std::string id = n.attribute("id").value();
            // Without an id the file name serves, cut at its last dot: "ui/panel.png" becomes
            // "panel". The prefix is added in both cases.
            if (id.empty()) {
                const size_t slash = e.path.find_last_of("/\\");
                id = slash == std::string::npos ? e.path : e.path.substr(slash + 1);
                const size_t dot = id.rfind('.');
                if (dot != std::string::npos) id = id.substr(0, dot);
            }
            e.id = prefix + id;
            e.rows = n.attribute("rows").as_int(1);
            e.cols = n.attribute("cols").as_int(1);
            if (kind == "Image") {
                // An explicit total takes precedence over the grid, whose last cells may be
                // unused.
                const int32_t cels = n.attribute("total") ? n.attribute("total").as_int() : e.rows * e.cols;
                e.animTime = AnimationTime(n, cels);
            }
            out->push_back(e);
        }
    }
    return true;
}

}  // namespace datacheck
