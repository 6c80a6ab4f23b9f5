#include "framework/widgets/TextBoxCheck.h"

#include <vector>

#include "engine/EngineLog.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetContainer.h"
#include "framework/widgets/WidgetMotion.h"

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

bool Holds(const TRect<int32_t>& box, const TRect<int32_t>& r)
{
    return r.x >= box.x && r.y >= box.y && int64_t(r.x) + r.width <= int64_t(box.x) + box.width &&
           int64_t(r.y) + r.height <= int64_t(box.y) + box.height;
}

}  // namespace

bool TextBoxCheck::Fits(const DrawnText& line)
{
    if ((!line.widget && !line.part) || line.rect.width <= 0 || line.rect.height <= 0) return true;
    // A panel on its way in or out, or out of sight until called, carries its texts past the screen's edge.
    if (WidgetMotion::IsAway(line.widget)) return Holds(line.box, line.rect);
    // A line the clip hides entirely is one the player never sees, however well it lies in its box.
    return Holds(line.box, line.rect) && Holds(line.shown, line.rect) && Overlaps(line.rect, line.clip);
}

std::string TextBoxCheck::Where(const DrawnText& line)
{
    const auto rect = [](const TRect<int32_t>& r) {
        return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ") " + std::to_string(r.width) + " x " +
               std::to_string(r.height);
    };
    std::string where = "drawn at " + rect(line.rect) + ", its box " + rect(line.box);
    if (line.shown.width <= 0 || line.shown.height <= 0)
        where += ", of which nothing shows";
    else if (line.shown != line.box)
        where += ", of which " + rect(line.shown) + " shows";
    if (!Overlaps(line.rect, line.clip)) where += ", clipped away";
    return where;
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
    EngineLog("Sexy::TextBoxCheck : WARNING : text outside its box: \"%s\" of %s %s", text.c_str(), owner.c_str(),
              Where(line).c_str());
    if (mReported.size() == kMostReports)
        EngineLog("Sexy::TextBoxCheck : further texts outside their boxes are not reported");
    return true;
}

}  // namespace Sexy
