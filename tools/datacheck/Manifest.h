#pragma once
// The resource manifest (res/xml/resources.xml) as the checks see it: each resource's kind, id, path and
// cel grid, and for a picture the length of its animation as the game reckons it.

#include "tools/datacheck/DataCheck.h"

#include <cstdint>
#include <string>
#include <vector>

namespace datacheck {

struct ManifestEntry {
    std::string kind, id, path;
    int32_t rows = 1, cols = 1;
    // A picture's animation length in ms, as the game's image reads it from the attributes "anim",
    // "framedelay", "perframedelay", "framemap", "begindelay", "enddelay", "frames_per_sequence" and the
    // cel count: a still picture lasts 1 ms per cel.
    int32_t animTime = 0;
};

// The manifest's resources, with the defaults of "SetDefaults" applied; false when there is no manifest.
// A manifest that is not well-formed XML is a problem of the check that reads it.
bool ReadManifest(CheckContext& ctx, std::vector<ManifestEntry>* out);

}  // namespace datacheck
