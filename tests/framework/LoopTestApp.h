#pragma once
// The test application of the main-loop, loading-thread and start-up tests: it stands in for the game's
// application (hooks that record what ran), follows an injected engine clock, and runs over a fake window
// whose flip takes a frame's time (a 60 Hz display) and whose message pump can run a step per turn.

#include "engine/EngineLog.h"
#include "fakes/render/FakeWindow.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace looptest {

// A window whose flip waits for the display: the engine clock moves on by 17, 17 and 16 ms in turn.
class PacedWindow : public fakes::FakeWindow {
public:
    int32_t* engineTime = nullptr;
    bool flipWaits = true;
    int32_t flips = 0;
    std::function<void()> onTurn;

    int32_t processEvents() override
    {
        if (onTurn) onTurn();
        return 0;
    }
    void flipBackBuffer(bool) override
    {
        if (flipWaits && engineTime) *engineTime += (flips % 3 == 2) ? 16 : 17;
        ++flips;
    }
    void setWorldView(float, float, float, float, bool) override {}
    void setWorldMatrix(const float*) override {}
    void setClipRect(bool, float, float, float, float) override {}
};

class LoopApp : public Sexy::SexyAppBase {
public:
    int32_t engineTime = 1000;
    std::vector<int32_t> sleeps;
    // What ran, in order ("update", "draw", hooks, "key <n>" for loading work).
    std::vector<std::string> calls;
    std::function<void()> onUpdate;
    std::function<void(int32_t)> onLoadingWork;
    std::atomic<int32_t> completedCalls{0};
    bool closeShutsDown = false;
    int32_t updates = 0;
    // The answer of IsFrameWanted (every frame when unset).
    std::function<bool()> frameWanted;

    LoopApp()
    {
        SetClock([this] { return engineTime; },
                 [this](int32_t milliseconds) {
                     sleeps.push_back(milliseconds);
                     engineTime += milliseconds;
                 });
    }
    ~LoopApp() override { mWindow = nullptr; }  // the test's window

    void UseWindow(KWindow* window) { mWindow = window; }
    // A widget tree for the loop to draw (the application deletes it).
    void MakeWidgetManager() { mWidgetManager = new Sexy::WidgetManager(this); }
    void UpdateFrames() override
    {
        ++updates;
        calls.push_back("update");
        SexyAppBase::UpdateFrames();
        if (onUpdate) onUpdate();
    }
    void DrawFrame(Sexy::Graphics* g) override
    {
        calls.push_back("draw");
        SexyAppBase::DrawFrame(g);
        // Without a drawing context nothing is drawn: the widgets are taken as drawn all the same.
        if (!g && mWidgetManager)
            for (Sexy::Widget* widget : mWidgetManager->mChildren) widget->mDirty = false;
    }
    bool IsFrameWanted() override { return frameWanted ? frameWanted() : SexyAppBase::IsFrameWanted(); }
    void InitHook() override { calls.push_back("InitHook"); }
    void ShutdownHook() override { calls.push_back("ShutdownHook"); }
    void LoadingThreadProc(int32_t key) override
    {
        if (onLoadingWork) onLoadingWork(key);
    }
    void LoadingThreadsCompleted() override
    {
        ++completedCalls;
        calls.push_back("LoadingThreadsCompleted");
    }
    void OnCloseRequest() override
    {
        calls.push_back("OnCloseRequest");
        if (closeShutsDown) Shutdown();
    }

    // The longest run of updates between two draws after the first `marker` call.
    int32_t LongestUpdateRunAfter(const std::string& marker) const
    {
        int32_t longest = 0;
        int32_t run = 0;
        bool seen = false;
        for (const std::string& call : calls) {
            if (call == marker) seen = true;
            if (call == "draw") run = 0;
            if (call == "update" && seen) longest = std::max(longest, ++run);
        }
        return longest;
    }

    // The fields the tests look at.
    void SetWaitForVSyncField(bool on) { mWaitForVSync = on; }
    bool VSyncSwitchedOff() const { return mVSyncSwitchedOff; }
    void SetThreadTotal(int32_t total) { mThreadTotal = total; }
    void SetStepsTotal(int32_t total) { mLoadingStepsTotal = total; }
    void SetStepsDone(int32_t done) { mLoadingStepsDone = done; }
    void SetLoadingStarted() { mLoadingStarted = true; }
    void SetAutoStart(bool on) { mAutoStartLoadingThreads = on; }
    void SetCompletionHandled() { mLoadingCompleteHandled = true; }
    void SetLoadingFailed() { mLoadingFailed = true; }
    bool LoadingThreadsDone() const { return mLoadingThreadsDone; }
    bool LoadingFailed() const { return mLoadingFailed; }
    bool CompletionHandled() const { return mLoadingCompleteHandled; }
    int32_t ThreadsStarted() const { return mThreadsStarted; }
    const std::vector<Sexy::ThreadInfo>& Threads() const { return mThreads; }
    int32_t UpdateDepth() const { return mUpdateDepth; }
    void EnterUpdate() { ++mUpdateDepth; }
    void LeaveUpdate() { --mUpdateDepth; }
    // Runs over the paced window on this application's clock; the test starts the loop itself.
    void UsePacedWindow(PacedWindow& window)
    {
        window.engineTime = &engineTime;
        UseWindow(&window);
        SetAutoStart(false);
    }
};

}  // namespace looptest
