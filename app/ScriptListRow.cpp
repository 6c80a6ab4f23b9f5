/*
 * Answers for a list row by testing its run-time type; a null row counts as clickable and adds no
 * values.
 */
#include "app/ScriptListRow.h"

namespace Sexy {

bool IsRowClickable(ListItem* row)
{
    auto* scripted = dynamic_cast<ScriptListRow*>(row);
    return !scripted || scripted->IsClickable();
}

void AddRowClickValues(ListItem* row, AvHashDict<std::string, std::string>& values)
{
    if (auto* scripted = dynamic_cast<ScriptListRow*>(row)) scripted->AddClickValues(values);
}

}  // namespace Sexy
