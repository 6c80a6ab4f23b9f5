#pragma once
// The standard easing equations of the tween kit, in their in, out and in-out forms.

namespace tween {

// Transition numbers (the equation families).
enum Transition : short {
    LINEAR = 0,
    SINE = 1,
    QUINT = 2,
    QUART = 3,
    QUAD = 4,
    EXPO = 5,
    ELASTIC = 6,
    CUBIC = 7,
    CIRC = 8,
    BOUNCE = 9,
    BACK = 10,
};

// Ease types.
enum Equation : short {
    EASE_IN = 0,
    EASE_OUT = 1,
    EASE_IN_OUT = 2,
};

// The eased value at time t (0..d) of a change from `begin` by `change` over duration d. At t = 0 it is
// `begin`, at t = d it is `begin + change` (elastic and back overshoot in between). An unknown
// transition eases linearly; an unknown ease type eases in. A duration of 0 or less gives the end.
float Ease(short transition, short equation, float t, float begin, float change, float d);

}  // namespace tween
