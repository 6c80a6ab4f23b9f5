/*
 * Plays a chain of timed comics pages in fixed steps and fades between them through black. Update
 * advances the animation and the current page, and near the page's end calls SwitchToNext, which
 * starts the block "hide". When the action "fade_out" completes, OnEffectComplete loads the next
 * page and starts "show". The flags active, finished, complete and switching carry the state
 * between these calls. A page that cannot be read ends the chain, which the next Update reports to
 * the dialog.
 */
#include "game/level/NComics.h"

#include "engine/EngineLog.h"
#include "framework/SexyAppBase.h"
#include "framework/SexyProperties.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/GraphicsAutoState.h"
#include "ui/IDialog.h"
#include "ui/XmlAttribute.h"
#include "ui/XmlControl.h"
#include "ui/XmlEffect.h"
#include "ui/XmlEffectAction.h"
#include "ui/XmlStyle.h"

#include <algorithm>
#include <cmath>

namespace Sexy {

NComics::NComics(IDialog* owner, const yasper::ptr<XmlControl>& description)
    : NControl(description, owner), owner(owner), comics(std::make_shared<ComicsXml>())
{
    type = "comics_control";
    if (description) {
        mName = description->GetId();
        const XmlStyle& style = *description->GetStyle();
        if (const yasper::ptr<XmlAttribute> clip = style.GetAttribute("clip")) mClips = clip->GetBool();
        if (const yasper::ptr<XmlAttribute> wait = style.GetAttribute("wait_for_player"))
            waitsForPlayer = wait->GetBool();
        ApplyRect(this, style, nullptr);
    }

    animation.reset(new XmlEffect());
    animation->Load("comics");
    animation->SetListener(this);
    // A missing, non-finite or non-positive time gives 0, and the cap keeps the conversion to
    // int32_t in range. Update starts the switch this long before the page's end: with a page of
    // 5000 ms and a fade of 500 ms, at 4500 ms. The last page reports "comics_complete" just as
    // early.
    if (const yasper::ptr<XmlEffectAction> fadeIn = animation->GetAction("fade_in"))
        fadeTime = std::isfinite(fadeIn->mTime) && fadeIn->mTime > 0.0f ? int32_t(std::min(fadeIn->mTime, 1e9f)) : 0;
    animation->Stop();
    animation->Reset();
    animation->StartBlock("init");
    if (animation->HasFailed()) {
        inert = true;
        EngineLog("comics control '%s': the animation 'comics' is not usable", mName.c_str());
    }
}

NComics::~NComics()
{
    animation->SetListener(nullptr);
}

void NComics::StopAll()
{
    // Clearing active makes Update and Draw return early. The switching flag and the elapsed time
    // are left to the callers.
    active = false;
    finished = true;
    complete = true;
}

void NComics::SetComics(const std::string& name)
{
    comicsName = name;
    skipped = false;
    if (!name.empty() && ComicsXml::IsPlainName(name)) {
        if (!comics->Load(name)) {
            SkipUnreadable(name);
            return;
        }
        active = true;
        finished = false;
        complete = false;
    } else {
        if (!name.empty()) EngineLog("comics name '%s' refused", name.c_str());
        StopAll();
    }
    switching = false;
    elapsed = 0;
}

// A story is not told with a page missing: the player reads why in a box, and the story ends.
void NComics::SkipUnreadable(const std::string& name)
{
    const std::string file = name + ".xml";
    EngineLog("comics: the story file 'res/xml/comics/%s' could not be read; the story is skipped", file.c_str());
    StopAll();
    // The event waits for the next Update, so the dialog is not called back from inside SetComics
    // or OnEffectComplete.
    skipped = true;
    switching = false;
    elapsed = 0;
    SexyAppBase* app = SexyAppBase::Current();
    if (!app) return;
    SexyProperties* strings = app->GetLanguageStrings();
    const std::u16string text =
        strings ? strings->GetString(u"UI_STORY_SKIPPED", u"UI_STORY_SKIPPED") : std::u16string(u"UI_STORY_SKIPPED");
    app->ShowMessageBox(text + u" " + std::u16string(file.begin(), file.end()), u"Message");
}

void NComics::PlayBlock(const char* block)
{
    animation->Stop();
    animation->Reset();
    animation->StartBlock(block);
}

void NComics::SendEvent(const char* parameter)
{
    if (owner != nullptr) owner->OnCommand(this, "comics_event", parameter);
}

void NComics::SwitchToNext()
{
    switching = true;
    if (!comics->next.empty()) {
        PlayBlock("hide");
    } else {
        complete = true;
        SendEvent("comics_complete");
    }
}

void NComics::Update()
{
    // Tested before the other conditions because StopAll has already cleared active, which would
    // hide the pending report.
    if (skipped) {
        skipped = false;
        SendEvent("comics_complete");
        return;
    }
    if (!mVisible || !active || inert) return;
    Widget::Update();
    animation->Update(kStep);
    // The animation has been stepped above, so a fade still runs to its end after the page's own
    // time is over.
    if (finished) return;
    elapsed += kStep;
    const int32_t total = comics->time;
    if (elapsed <= total) {
        comics->Advance(kStep);
    } else {
        const int64_t over = int64_t(elapsed) - total;
        // The last step is shortened so that the pictures stop exactly at the page's time: for
        // 1005 ms, elapsed reaches 1010, over is 5, and the page advances by the remaining 5.
        if (over < kStep) comics->Advance(int32_t(kStep - over));
        finished = true;
    }
    // A control that waits for its player holds the page's last picture until SwitchToNext.
    if (!waitsForPlayer && !switching && int64_t(elapsed) >= int64_t(total) - fadeTime && !complete) SwitchToNext();
    MarkDirty();
}

void NComics::OnEffectComplete(std::string, std::string, std::string action)
{
    if (action != "fade_out") return;
    // A copy, because the object that holds the name is replaced below.
    const std::string next = comics->next;
    if (!next.empty()) {
        if (ComicsXml::IsPlainName(next)) {
            comics = std::make_shared<ComicsXml>();
            if (!comics->Load(next)) {
                SkipUnreadable(next);
                return;
            }
            comicsName = next;
            elapsed = 0;
            active = true;
            finished = false;
            // Sent once the new page's state is set, so a dialog that asks during the event sees
            // the new page; switching is still true then.
            SendEvent("comics_switched");
            if (comics->next.empty()) SendEvent("no_next_comics");
        } else {
            EngineLog("comics name '%s' refused", next.c_str());
            StopAll();
        }
    }
    PlayBlock("show");
    switching = false;
}

void NComics::Draw(Graphics* g)
{
    if (!mVisible || !active || inert || !comics) return;
    GraphicsAutoState state(g);
    g->SetLinearFilter(true);
    g->SetColorizeImages(false);
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, mWidth, mHeight);
    comics->Draw(*g, float(mWidth / 2), float(mHeight / 2));
    g->SetColor(Color(0, 0, 0, 255));
    // The animation's alpha is the picture's visibility, so the black cover takes the complement:
    // 255 leaves the picture clear, 55 gives a cover of 200. A non-finite value covers it fully.
    const float cover = 255.0f - animation->GetAlphaValue();
    g->SetAlpha(std::isfinite(cover) ? int32_t(std::clamp(cover, 0.0f, 255.0f)) : 255);
    g->FillRect(0, 0, mWidth, mHeight);
}

NControlPtr CreateLevelControl(const yasper::ptr<XmlControl>& description, IDialog* owner)
{
    if (!description || description->GetType() != "comics_control") return NControlPtr();
    return NControlPtr(new NComics(owner, description));
}

}  // namespace Sexy
