// The item pictures of the dialogs: every "template_image" control has a size of its own (it has no
// picture to take one from), integer alignments and a 0/1 clip flag, and the building information
// dialog has its picture control.

#include "tools/datacheck/DataCheck.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

namespace datacheck {

namespace {

bool IsInteger(const std::string& text)
{
    if (text.empty()) return false;
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 0);
    return *end == '\0';
}

// A width or height a control without picture can have: a positive number or the parent's or screen's.
bool IsOwnExtent(const std::string& text)
{
    if (text == "parent" || text == "screen") return true;
    return IsInteger(text) && std::strtol(text.c_str(), nullptr, 0) > 0;
}

// The attribute of the control, or else of its named style.
std::string Value(const pugi::xml_node& control, const pugi::xml_node& style, const char* element, const char* name)
{
    const pugi::xml_node own = element ? control.child(element) : control;
    if (own.attribute(name)) return own.attribute(name).value();
    const pugi::xml_node styled = element ? style.child(element) : style;
    return styled.attribute(name).value();
}

int CheckControls(CheckContext& ctx, const std::map<std::string, pugi::xml_node>& styles,
                  const pugi::xml_node& controls, const std::string& dialog, int depth = 1)
{
    int found = 0;
    if (depth > kMaxControlNesting) return found;  // the dialogs check reports the nesting
    for (pugi::xml_node control : controls.children("control")) {
        found += CheckControls(ctx, styles, control.child("controls"), dialog, depth + 1);
        if (std::string(control.attribute("type").value()) != "template_image") continue;
        ++found;
        const auto named = styles.find(control.attribute("style").value());
        const pugi::xml_node style = named == styles.end() ? pugi::xml_node() : named->second;
        const std::string where = "dialog " + dialog + ", control " + control.attribute("id").value();
        for (const char* side : {"w", "h"}) {
            const std::string extent = Value(control, style, "rect", side);
            if (!IsOwnExtent(extent))
                ctx.Problem(where + " (template_image) has no size of its own for " + side + " (\"" + extent + "\")");
        }
        for (const char* align : {"halign", "valign"}) {
            const std::string value = Value(control, style, nullptr, align);
            if (!value.empty() && !IsInteger(value)) ctx.Problem(where + " has the " + align + " \"" + value + "\"");
        }
        const std::string clip = Value(control, style, nullptr, "clip");
        if (!clip.empty() && clip != "0" && clip != "1") ctx.Problem(where + " has the clip flag \"" + clip + "\"");
    }
    return found;
}

}  // namespace

void CheckTemplateImages(CheckContext& ctx)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(ctx.Res("res/xml/dialogs.xml"), ec)) return;
    pugi::xml_document doc;
    if (!doc.load_file(ctx.Res("res/xml/dialogs.xml").c_str())) return;  // the dialogs check reports it
    const pugi::xml_node root = doc.child("root");
    std::map<std::string, pugi::xml_node> styles;
    for (pugi::xml_node style : root.child("styles").children("style")) styles[style.attribute("name").value()] = style;
    for (pugi::xml_node dialog : root.child("dialogs").children("dialog")) {
        const std::string id = dialog.attribute("id").value();
        const int pictures = CheckControls(ctx, styles, dialog.child("controls"), id);
        if (id == "BuildingInfoDlg" && pictures == 0)
            ctx.Problem("dialog BuildingInfoDlg has no template_image control");
    }
}

}  // namespace datacheck
