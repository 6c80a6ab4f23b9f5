#pragma once
// The dialog control that plays comics (type "comics_control"): the current comics' pictures on a black
// field, a fade from one comics of a chain to the next, and "comics_event" commands to its dialog:
// "comics_switched" when the next comics was loaded, "no_next_comics" right after it when that one is
// the last, and "comics_complete" when the last one ends. The fade runs on the animation "comics"
// (blocks "init", "show", "hide"; the time of its action "fade_in" sets how early the switch begins, the
// completion of its action "fade_out" loads the next comics).
//
// Comics names come from scripts and from the files' `next`: only plain names are loaded; anything else
// is refused with a log line and the control shows nothing. Without a usable animation the control stays
// inert.
//
// With the style attribute "wait_for_player" on, a comics never ends by itself: its pictures stop at its
// time and the control holds them until SwitchToNext (a page to be read at the reader's own pace).

#include "framework/widgets/Widget.h"
#include "game/level/ComicsXml.h"
#include "platform/yasper.h"
#include "ui/IXmlEffectListener.h"
#include "ui/NControl.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Sexy {

class IDialog;
class XmlEffect;

class NComics : public Widget, public NControl, public IXmlEffectListener {
public:
    static constexpr int32_t kStep = 10;

    NComics(IDialog* owner, const yasper::ptr<XmlControl>& description);
    ~NComics() override;

    // Plays the comics of that name from its start; an empty name stops everything. A story page whose
    // file cannot be read skips the story: the player is told in a box naming the file, and the next
    // step reports "comics_complete".
    void SetComics(const std::string& name);
    // Ends the current comics: fades to the next one, or reports "comics_complete" for the last.
    void SwitchToNext();
    std::string GetTextID() const { return comics->text; }
    bool HasNext() const { return !comics->next.empty(); }
    int32_t GetTime() const { return comics->time; }

    // One 10 ms step.
    void Update() override;
    void Draw(Graphics* g) override;
    void OnEffectComplete(std::string animation, std::string onComplete, std::string action) override;

    const ComicsXml& GetComics() const { return *comics; }
    int32_t GetElapsed() const { return elapsed; }
    int32_t GetFadeTime() const { return fadeTime; }
    bool IsActive() const { return active; }
    bool IsFinished() const { return finished; }
    bool IsComplete() const { return complete; }
    bool IsSwitching() const { return switching; }
    bool IsInert() const { return inert; }
    bool WaitsForPlayer() const { return waitsForPlayer; }
    XmlEffect* GetAnimation() const { return animation.get(); }

private:
    void PlayBlock(const char* block);
    void SendEvent(const char* parameter);
    // Nothing to show: not active, finished, complete.
    void StopAll();
    void SkipUnreadable(const std::string& name);

    IDialog* owner;
    std::string comicsName;
    std::shared_ptr<ComicsXml> comics;
    int32_t elapsed = 0;
    bool finished = false;
    bool complete = false;
    bool switching = false;
    bool active = false;
    bool inert = false;
    bool waitsForPlayer = false;
    // A story skipped for a page that cannot be read, whose end the next step reports.
    bool skipped = false;
    int32_t fadeTime = 0;
    std::unique_ptr<XmlEffect> animation;
};

// The controls of the level's dialogs that the dialog description's factory does not know: a
// "comics_control" becomes an NComics; other types give an empty pointer.
NControlPtr CreateLevelControl(const yasper::ptr<XmlControl>& description, IDialog* owner);

}  // namespace Sexy
