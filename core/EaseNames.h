#pragma once
// Easing names found in XML data, turned into the tween kit's numbers. Names are compared exactly
// (case-sensitive, no trimming); an unknown name gives 0 ("linear", "in").

#include <cstdint>
#include <string>

namespace Sexy {

// "linear" 0, "sine" 1, "quint" 2, "quart" 3, "quad" 4, "expo" 5, "elastic" 6, "cubic" 7, "circ" 8,
// "bounce" 9, "back" 10.
int32_t ParseEaseEquation(const std::string& name);

// "in" 0, "out" 1, "inout" 2.
int32_t ParseEaseType(const std::string& name);

}  // namespace Sexy
