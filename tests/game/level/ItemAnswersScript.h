#pragma once
// For the level scripts of tests and benchmarks: a map item class that answers every call the native side
// makes on an item while a level plays. Its actions do nothing, its questions ("is_active",
// "is_action_complete", "Is_tree_normal") answer 1 and its counts answer 0.

#include <initializer_list>
#include <string>

namespace leveltest {

// The script text of the class `name(base)`; moreActions names further methods (with their arguments)
// that do nothing, for classes whose base does not define them.
inline std::string ItemAnswersClass(const char* name, const char* base,
                                    std::initializer_list<const char*> moreActions = {})
{
    std::string text = std::string("class ") + name + "(" + base + "):\n";
    const auto add = [&text](const char* method, const char* body) {
        text += std::string("    def ") + method + ":\n        " + body + "\n";
    };
    for (const char* method :
         {"on_create(self)", "Invalidate(self)", "switch_animation(self)", "on_building_upgrade(self)",
          "Force_highlight(self, on)", "Force_colorize(self, color, on)", "activate(self)",
          "do_game_action(self, params, time=0)", "On_boat_off(self, col, row)", "on_restore_eff_bonus_stop(self)",
          "on_restore_eff_bonus_start(self, k)"})
        add(method, "pass");
    for (const char* method : moreActions) add(method, "pass");
    for (const char* method : {"is_active(self)", "is_action_complete(self)", "Is_tree_normal(self)"})
        add(method, "return 1");
    for (const char* method : {"Get_workers_count(self)", "Get_vacant_places_count(self)", "Get_units_count(self)"})
        add(method, "return 0");
    return text;
}

}  // namespace leveltest
