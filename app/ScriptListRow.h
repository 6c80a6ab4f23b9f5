#pragma once
// What a script dialog asks of a list row it made when the row is clicked or highlighted: whether it
// may be clicked, and the values it adds to the dictionary sent to the script. Rows of other kinds are
// clickable and add nothing.

#include "core/AvHashDict.h"
#include "framework/widgets/ListItem.h"

#include <string>

namespace Sexy {

class ScriptListRow : public ListItem {
public:
    using ListItem::ListItem;
    virtual bool IsClickable() { return true; }
    virtual void AddClickValues(AvHashDict<std::string, std::string>& values) { (void)values; }
};

// The answers for any row.
bool IsRowClickable(ListItem* row);
void AddRowClickValues(ListItem* row, AvHashDict<std::string, std::string>& values);

}  // namespace Sexy
