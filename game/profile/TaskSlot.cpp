/*
 * Holds one task's state and announces its changes: each setter stores its fields, then posts a
 * global event that carries only a name, so a listener must read the slot for the new values.
 * Clear posts nothing.
 */
#include "game/profile/TaskSlot.h"

#include "game/profile/ProgressEvents.h"
#include "serialize/SerializeContainer.h"
#include "serialize/SerializeContainers.h"

namespace Sexy {

void TaskSlot::Clear()
{
    is_empty = true;
    is_complete = false;
    is_hiding = false;
    count = 0;
    image_frame = 0;
    location_index = 0;
    text_id.clear();
    template_name.clear();
    image_name.clear();
    extraInfo.clear();
}

void TaskSlot::SetTask(const AvString& imageName, int imageFrame, const AvString& templateName,
                       const AvDictionary<AvString, AvString>& extra)
{
    // is_complete and is_hiding are not reset here, so a slot reused after a finished task stays
    // complete unless Clear ran first.
    is_empty = false;
    image_name = imageName;
    image_frame = imageFrame;
    template_name = templateName;
    extraInfo = extra;
    PostGlobalEvent("task_added");
}

void TaskSlot::SetText(const AvString& textId)
{
    text_id = textId;
    PostGlobalEvent("task_info_change");
}

void TaskSlot::SetCount(int value)
{
    count = value;
    // Posted even when the value is unchanged: SetCount(3) twice posts two events.
    PostGlobalEvent("task_info_change");
}

void TaskSlot::SetHiding()
{
    is_hiding = true;
    PostGlobalEvent("task_info_change");
}

void TaskSlot::SetComplete()
{
    is_complete = true;
    PostGlobalEvent("task_info_change");
}

void TaskSlot::Serialize(SerializeContainer* container)
{
    // The fields go through the container in this fixed order, so reordering the calls changes the
    // stored layout.
    container->SerializeBool(&is_empty);
    container->SerializeBool(&is_complete);
    container->SerializeBool(&is_hiding);
    container->SerializeInt(&count);
    container->SerializeInt(&index);
    container->SerializeString(&text_id);
    container->SerializeString(&template_name);
    container->SerializeString(&image_name);
    container->SerializeInt(&image_frame);
    container->SerializeInt(&location_index);
    SerializeOrderedDict(*container, extraInfo);
}

}  // namespace Sexy
