#include "framework/widgets/TextBoxCheck.h"

#include <vector>

#include "engine/EngineLog.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetContainer.h"

namespace Sexy {

namespace {

// Texts that change every frame (a clock, a count) would report a new line each time: a run reports no
// more than this many.
constexpr size_t kMostReports = 200;

bool Overlaps(const TRect<int32_t>& a, const TRect<int32_t>& b)
{
    return int64_t(a.x) < int64_t(b.x) + b.width && int64_t(b.x) < int64_t(a.x) + a.width &&
           int64_t(a.y) < int64_t(b.y) + b.height && int64_t(b.y) < int64_t(a.y) + a.height;
}

}  // namespace

bool TextBoxCheck::Fits(const DrawnText& line)
{
    const TRect<int32_t>& box = line.box;
    if ((!line.widget && !line.part) || line.rect.width <= 0 || line.rect.height <= 0) return true;
    if (!Overlaps(line.rect, line.clip)) return true;
    const TRect<int32_t>& r = line.rect;
    return r.x >= box.x && r.y >= box.y && int64_t(r.x) + r.width <= int64_t(box.x) + box.width &&
           int64_t(r.y) + r.height <= int64_t(box.y) + box.height;
}

std::string TextBoxCheck::OwnerName(const DrawnText& line)
{
    std::vector<const std::string*> names;
    for (const WidgetContainer* at = line.widget; at; at = at->mParent)
        if (!at->mName.empty()) names.push_back(&at->mName);
    std::string name;
    for (auto it = names.rbegin(); it != names.rend(); ++it) name += (name.empty() ? "" : "/") + **it;
    if (name.empty()) name = line.widget ? "(a widget without a name)" : "(no widget)";
    if (line.part) name += std::string(" ") + line.part;
    return name;
}

bool TextBoxCheck::TextDrawn(const DrawnText& line)
{
    if (Fits(line) || mReported.size() >= kMostReports) return true;
    const std::string text = line.text ? WStringToString(*line.text) : std::string();
    const std::string owner = OwnerName(line);
    if (!mReported.insert(owner + '\n' + text).second) return true;
    const TRect<int32_t>& r = line.rect;
    const TRect<int32_t>& b = line.box;
    EngineLog("Sexy::TextBoxCheck : WARNING : text outside its box: \"%s\" of %s drawn at (%d, %d) %d x %d, its box "
              "(%d, %d) %d x %d",
              text.c_str(), owner.c_str(), r.x, r.y, r.width, r.height, b.x, b.y, b.width, b.height);
    if (mReported.size() == kMostReports)
        EngineLog("Sexy::TextBoxCheck : further texts outside their boxes are not reported");
    return true;
}

}  // namespace Sexy
