#pragma once
// The picture recipes: each draws one whole picture (all of its cels) for an entry of the assets file.
// The interface family (panels, buttons, bars, icons, clouds, faces, cursors, logos, thumbnails, comics)
// and the map family (buildings, units, trees, rocks, items, fog, clouds, rays, ripples, terrain).

#include "tools/mkassets/AssetCatalogue.h"
#include "tools/mkassets/Canvas.h"
#include "tools/mkassets/TextPainter.h"

#include <functional>
#include <map>
#include <string>

namespace mkassets {

struct RecipeContext {
    TextPainter* regular = nullptr;
    TextPainter* bold = nullptr;
    std::string dataDir;  // where the assets file lies; maps are found from here
};

using ImageRecipe = std::function<Canvas(const AssetEntry&, RecipeContext&)>;

const std::map<std::string, ImageRecipe>& InterfaceRecipes();
const std::map<std::string, ImageRecipe>& MapRecipes();

// Draws the small icon `name` centred in the square (x, y, size, size); false for an unknown name.
bool DrawIcon(Canvas& canvas, const std::string& name, float x, float y, float size, uint32_t seed);
// Cel states shared by several recipes: 0 normal, 1 hovered, 2 pressed, 3 disabled, 4 alarm (red).
Color StateTint(const Color& c, int32_t state);

}  // namespace mkassets
