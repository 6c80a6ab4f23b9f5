#pragma once
// What a checkbox tells its owner: its new state after a click or a SetChecked that asks for it.

namespace Sexy {

class Checkbox;

class CheckboxListener {
public:
    virtual ~CheckboxListener() = default;
    virtual void CheckboxChecked(Checkbox*, bool) {}
};

}  // namespace Sexy
