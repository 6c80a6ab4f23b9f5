/*
 * Reads a comics description from XML and works out where and how large each picture is drawn as
 * time passes. Load turns every usable layer into a panel with its start state, its total change
 * and its duration, then has Apply compute the opening state. Advance adds to a panel's elapsed
 * time and runs Apply again, while Draw only uses the results. Panels point at images obtained by
 * name and do not free them.
 */
#include "game/level/ComicsXml.h"

#include "engine/EngineLog.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/Transform.h"
#include "script/services/XmlResource.h"

#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstring>

namespace Sexy {

namespace {

// A decimal integer at the start of the text (leading blanks and a sign allowed); reading stops at the
// first other character; nothing readable gives 0. Values beyond 32 bits saturate.
float LeadingInt(const char* text)
{
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') ++text;
    bool negative = false;
    // Either sign is stepped over, but only '-' is remembered.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    while (std::isdigit(static_cast<unsigned char>(*text))) {
        // Digits stop counting once the value reaches 2147483648, so it never passes 21474836479
        // and cannot overflow 64 bits. The remaining digits are skipped, and the limits below cut
        // the result to 32 bits.
        if (value < 2147483648LL) value = value * 10 + (*text - '0');
        ++text;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) value = 2147483647LL;
    if (value < -2147483648LL) value = -2147483648LL;
    return float(value);
}

// A missing attribute gives 0, and so does an infinite or not-a-number value, which would
// otherwise spread into each offset computed from the zoom.
float FiniteFloat(const pugi::xml_attribute& attribute)
{
    const float value = attribute.as_float();
    return std::isfinite(value) ? value : 0.0f;
}

}  // namespace

void ComicsPanel::Apply()
{
    // Guards the division. With zoom 100, change 20 and duration 3000, an elapsed time of 1500
    // gives zoom 110.
    if (duration > 0.0f) {
        currentZoom = zoomStart + elapsed * zoomChange / duration;
        currentOffset.x = startOffset.x + elapsed * offsetChange.x / duration;
        currentOffset.y = startOffset.y + elapsed * offsetChange.y / duration;
    } else {
        currentZoom = zoomEnd;
        currentOffset = endOffset;
    }
    // The relative growth since the start: zoom 110 from 100 gives k = 0.1, so a zoom centre at x
    // = 50 moves the picture 5 to the left. At the start k is 0 and the centre has no effect.
    const float k = zoomStart != 0.0f ? currentZoom / zoomStart - 1.0f : 0.0f;
    drawOffset.x = currentOffset.x - k * zoomCenterWork.x;
    drawOffset.y = currentOffset.y - k * zoomCenterWork.y;
}

void ComicsPanel::Advance(float dt)
{
    elapsed += dt;
    Apply();
}

bool ComicsXml::IsPlainName(const std::string& name)
{
    // The name is pasted into a resource path, so it must not lead to another folder; a zero byte
    // would cut the path short.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

TPoint<float> ComicsXml::ParsePair(const char* text)
{
    const char* comma = std::strchr(text, ',');
    // "5" gives (5, 5); "40,-10" gives (40, -10) below. A missing attribute arrives as empty text
    // and gives (0, 0).
    if (comma == nullptr) return TPoint<float>(LeadingInt(text), LeadingInt(text));
    return TPoint<float>(LeadingInt(std::string(text, comma).c_str()), LeadingInt(comma + 1));
}

bool ComicsXml::Load(const std::string& name)
{
    if (!IsPlainName(name)) {
        EngineLog("comics name '%s' refused", name.c_str());
        return false;
    }
    const std::string path = "res/xml/comics/" + name + ".xml";
    pugi::xml_document doc;
    if (!LoadXmlResource(path.c_str(), doc)) {
        EngineLog("comics '%s' could not be read", path.c_str());
        return false;
    }
    const pugi::xml_node root = doc.child("comics");
    // A readable file without a "comics" root counts as success and leaves the fields and panels
    // untouched.
    if (!root) return true;
    // An absent attribute keeps the field's present value. The time must be read before the
    // layers, since each panel copies it as its duration.
    if (pugi::xml_attribute a = root.attribute("text")) text = a.value();
    if (pugi::xml_attribute a = root.attribute("next")) next = a.value();
    if (pugi::xml_attribute a = root.attribute("latency_ms")) latency = a.as_int();
    if (pugi::xml_attribute a = root.attribute("time_ms")) time = a.as_int();

    panels.clear();
    for (const pugi::xml_node layer : root.children("layer")) {
        ComicsPanel panel;
        panel.imageName = layer.attribute("image").value();
        if (panel.imageName.empty()) continue;
        panel.image = GetGlobalImage(panel.imageName, false);
        // Only this layer is skipped and the rest still load, so Draw can use each panel's image
        // without a null test.
        if (panel.image == nullptr) {
            EngineLog("comics '%s': image '%s' is not loaded", name.c_str(), panel.imageName.c_str());
            continue;
        }
        panel.startOffset = ParsePair(layer.attribute("image_shift").value());
        panel.endOffset = ParsePair(layer.attribute("moved_shift").value());
        panel.zoomCenter = ParsePair(layer.attribute("zoom_center_shift").value());
        panel.zoomStart = FiniteFloat(layer.attribute("zoom_start"));
        panel.zoomEnd = FiniteFloat(layer.attribute("zoom_end"));
        panel.zoomCenterWork = panel.zoomCenter;
        panel.duration = float(time);
        panel.offsetChange =
            TPoint<float>(panel.endOffset.x - panel.startOffset.x, panel.endOffset.y - panel.startOffset.y);
        panel.zoomChange = panel.zoomEnd - panel.zoomStart;
        // Sets the state for elapsed time 0, so the panel can be drawn before the first Advance.
        panel.Apply();
        panels.push_back(panel);
    }
    return true;
}

void ComicsXml::Advance(int32_t dt)
{
    for (ComicsPanel& panel : panels) panel.Advance(float(dt));
}

void ComicsXml::Draw(Graphics& g, float cx, float cy)
{
    // Panels are drawn in file order, so later layers cover earlier ones.
    for (ComicsPanel& panel : panels) {
        Transform transform;
        // Zoom is in percent: 120 becomes a scale of 1.2.
        transform.Scale(panel.currentZoom * 0.01f, panel.currentZoom * 0.01f);
        g.DrawImageTransform(panel.image, transform, cx + panel.drawOffset.x, cy + panel.drawOffset.y);
    }
}

}  // namespace Sexy
