#pragma once
// One task shown in the in-level interface: its picture, text, counter and state. Every change a
// player can see is announced as a global event ("task_added", "task_info_change"), which the task
// panel picks up on the events manager's next update.

#include "core/AvDictionary.h"
#include "core/AvString.h"
#include "serialize/ISerializeItem.h"

namespace Sexy {

class TaskSlot : public ISerializeItem {
public:
    TaskSlot() = default;
    ~TaskSlot() override = default;

    // Back to empty; the index stays.
    void Clear();
    // Takes a task: the picture and a copy of the extra info; text, count and state are kept.
    void SetTask(const AvString& imageName, int imageFrame, const AvString& templateName,
                 const AvDictionary<AvString, AvString>& extraInfo);
    void SetText(const AvString& textId);
    void SetCount(int value);
    void SetHiding();
    void SetComplete();

    void Serialize(SerializeContainer* container) override;

    bool is_empty = true;
    bool is_complete = false;
    bool is_hiding = false;
    int count = 0;
    int index = -1;
    AvString text_id;
    AvString template_name;
    AvString image_name;
    int image_frame = 0;
    int location_index = 0;
    AvDictionary<AvString, AvString> extraInfo;
};

}  // namespace Sexy
