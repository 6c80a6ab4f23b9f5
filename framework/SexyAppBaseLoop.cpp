// The application's main loop: the application clock, the turn states with their frame pacing, the
// frame operations (update, fractional update, draw, present), the delete-later list and the letterbox
// side bars. Everything here runs on the main thread.

#include "engine/EngineLog.h"
#include "engine/KGraphic.h"
#include "engine/KInput.h"
#include "engine/KMiscTools.h"
#include "framework/RateCounter.h"
#include "framework/SexyAppBase.h"
#include "framework/widgets/Dialog.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/Graphics.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/MemoryTuning.h"
#include "platform/system/TerminationSignals.h"
#include "platform/yasper.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>

namespace Sexy {

namespace {

// The longest step the application clock takes in one read.
constexpr int32_t kMaxClockStep = 250;
// Updates after the level loader went with no level's first frame: the open failed (see
// SetLevelLoaderStarting).
constexpr int32_t kUpdatesToEndStorageAhead = 300;
// The most game time one accumulation owes the game.
constexpr double kMaxAccumulated = 200.0;

double Accumulate(double accumulator, int32_t elapsed)
{
    return std::clamp(accumulator + double(elapsed), 0.0, kMaxAccumulated);
}

}  // namespace

// The state of one run of the main loop (see RunTurn).
struct SexyAppBase::LoopState {
    int32_t state = 0;  // 0 pump, 1 step, 2 catch up, 3 end of turn
    double accumulator = 0.0;
    double carry = 0.0;
    int32_t lastTime = 0;
    int32_t lastCheckTime = 0;
    int32_t fastChecks = 0;
    int32_t updatesSinceDraw = 0;
    bool drawDue = true;
    int32_t turn = -1;
    // The application time and the pointer position of the last present.
    int32_t presentTime = 0;
    int32_t pointerX = -1;
    int32_t pointerY = -1;
    // A wait was woken (a level loader finished): the next turn updates without waiting for its step.
    bool updateNow = false;
};

void SexyAppBase::SetClock(ClockFunction clock, SleepFunction sleep)
{
    mClock = std::move(clock);
    mSleep = std::move(sleep);
}

int32_t SexyAppBase::GetEngineTime() const
{
    return mClock ? mClock() : KMiscTools::getMilliseconds();
}

int32_t SexyAppBase::GetAppTime()
{
    const int32_t engineTime = GetEngineTime();
    if (mLastRawTime == 0) {
        mLastRawTime = engineTime;
        return mAppTime;
    }
    const int32_t delta = int32_t(uint32_t(engineTime) - uint32_t(mLastRawTime));
    if (delta < 0) {
        mAppTime += std::min(mAverageFrameDelta, kMaxClockStep);
    } else if (delta > kMaxClockStep) {
        mAppTime += kMaxClockStep;
    } else if (delta > 0) {
        const uint32_t samples = uint32_t(mFrameDeltaSamples);
        mAverageFrameDelta = int32_t((uint32_t(mAverageFrameDelta) * samples + uint32_t(delta)) / (samples + 1));
        if (++mFrameDeltaSamples > 5000) mFrameDeltaSamples = 1000;
        mAppTime += delta;
    }
    mLastRawTime = engineTime;
    return mAppTime;
}

void SexyAppBase::RunMainLoop()
{
    if (mShuttingDown) return;
    if (mAutoStartLoadingThreads) StartLoadingThreads();
    LoopState state;
    try {
        while (!mShuttingDown && mWindow && !mWindow->isQuitRequested()) RunTurn(state);
    } catch (const yasper::NullPointerException&) {
        EngineLog(">>> Unknown exception! <<<");
        mEndsOnError = true;
    } catch (const std::exception& e) {
        EngineLog(">>> Unhandled exception: %s <<<", e.what());
        // A picture or file missing from a damaged archive: the box names the archive first.
        const std::string damaged = DamagedArchiveText();
        StopOnError(damaged.empty() ? std::string(e.what()) : damaged + "\n" + e.what());
    } catch (...) {
        EngineLog(">>> Unknown exception! <<<");
        mEndsOnError = true;
    }
    // A turn left by an exception did not close its update, which would keep the delete-later list from
    // ever being processed.
    mUpdateDepth = 0;
    RunShutdownSequence();
}

void SexyAppBase::RunTurn(LoopState& st)
{
    mLastTurnMs = EngineNow();
    if (st.state == 3) st.state = 0;
    if (mLoadingFailed) Shutdown();
    // A logout, a system shutdown or a kill: the program ends as the close question's "Yes" ends it,
    // without the question, which nobody would answer.
    if (const int signal = plat::TerminationSignals::pending(); signal != 0 && !mShuttingDown) {
        EngineLog("Sexy::SexyAppBase : %s received: the program ends", plat::TerminationSignals::name(signal));
        Shutdown();
    }
    const int32_t now = GetAppTime();
    ++mUpdateDepth;
    if (++st.turn > 3000000) st.turn -= 3000000;
    const bool paced = mWaitForVSync && !mVSyncSwitchedOff;

    double period = 10.0;
    float stepsPerFrame = 1.0f;
    int32_t rate = 60;
    if (st.turn % 20 == 0) rate = mWindow->getDisplayFrequency();
    if (st.turn % 300000 == 0) EngineLog("FREQ: %d", rate);
    if (rate == 0) rate = 60;
    if (mWaitForVSync) {
        period = 1000.0 / rate;
        stepsPerFrame = float(1000 / (rate * 10.0));
    }

    if (st.state == 0) {
        mWindow->processEvents();
        if (!ProcessEvents()) st.state = 1;
    }

    if (st.state == 1 && !mLoadingFailed && !mShuttingDown) {
        double a = st.accumulator;
        if (!paced) {
            const int32_t t = GetAppTime();
            if (st.lastTime != 0) st.accumulator = Accumulate(st.accumulator, t - st.lastTime);
            a = st.accumulator;
            st.lastTime = t;
        }
        ++st.updatesSinceDraw;
        bool update = false;
        if (st.updatesSinceDraw < 10 || !mLoadingCompleteHandled) {
            if ((paced && !st.drawDue) || st.updateNow)
                update = true;
            else
                update = a >= (paced ? double(int32_t(period * 0.75)) : period);
        }
        st.updateNow = false;
        if (update) {
            if (++mVSyncCheckUpdates >= 100) {
                if (now - st.lastCheckTime > 800) {
                    st.fastChecks = 0;
                } else if (++st.fastChecks >= 3) {
                    mVSyncSwitchedOff = true;
                }
                st.lastCheckTime = now;
                mVSyncCheckUpdates = 0;
            }
            UpdateFrames();
            st.state = 2;
            st.drawDue = true;
        } else if (!mShuttingDown) {
            st.state = 3;
            st.updatesSinceDraw = 0;
            if (st.drawDue && (FrameUnchanged(st) || !IsFrameWanted())) {
                SkipUnchangedFrame(st, period);
                st.drawDue = false;
            } else if (st.drawDue) {
                GetAppTime();
                DrawFrame(mGraphics);
                GetAppTime();
                PresentFrame(st.lastTime, st.accumulator);
                st.drawDue = false;
                st.presentTime = GetAppTime();
                st.pointerX = inputGetPointerX();
                st.pointerY = inputGetPointerY();
            } else {
                const int32_t idle = int32_t(period - a);
                if (idle > 0) st.updateNow = WaitUnlessWoken(idle);
            }
        }
    }

    if (st.state == 2) {
        st.state = 3;
        double steps = double(stepsPerFrame) + st.carry - 1.0;
        while (steps >= 1.0 && !mShuttingDown) {
            ++st.updatesSinceDraw;
            UpdateFrames();
            steps -= 1.0;
        }
        st.carry = steps;
        if (!mShuttingDown) {
            UpdateFramesF(stepsPerFrame);
            st.accumulator -= period;
            if (paced) {
                st.accumulator -= double(0.2f);
                if (st.accumulator <= 0.0) st.accumulator = 0.0;
            }
        }
    }
    if (st.state != 3) st.state = 0;

    --mUpdateDepth;
    ProcessSafeDeleteList();
    if (mFontManager) mFontManager->PurgeUnused(false);
    // While a level loads, pictures let go of stay: a level that is opened again, or a saved game of it
    // loaded, unloads its resource group and loads it again, and its pictures are then taken up as they
    // are, uploaded, rather than read, decoded and uploaded once more. What the new level does not take
    // goes at the first turn after the loader.
    if (mImageManager && !mLevelLoaderRunning.load() && !mLevelLoaderStarting.load()) mImageManager->PurgeUnused(false);
    if (mWindow && mWindow->isQuitRequested()) {
        mWindow->setQuitRequested(false);
        OnCloseRequest();
    }
}

bool SexyAppBase::FrameUnchanged(const LoopState& st)
{
    if (!mPresentChangesOnly || !mWidgetManager || mDiagnosticsFlag || mDiagnosticsValue != 0) return false;
    if (mWidgetManager->HasDirtyWidgets()) return false;
    if (mCustomCursors && (inputGetPointerX() != st.pointerX || inputGetPointerY() != st.pointerY)) return false;
    // Now and then the frame is presented all the same: a window uncovered or a device reset since shows
    // it again.
    return GetAppTime() - st.presentTime < kMaxUnpresentedMs;
}

void SexyAppBase::SkipUnchangedFrame(LoopState& st, double period)
{
    // The wait a present makes for the display's next frame, so that paced turns keep their rate.
    const int32_t idle = int32_t(period) - (GetAppTime() - st.lastTime);
    if (idle > 0) st.updateNow = WaitUnlessWoken(idle);
    const int32_t t = GetAppTime();
    if (st.lastTime != 0) st.accumulator = Accumulate(st.accumulator, t - st.lastTime);
    st.lastTime = t;
}

bool SexyAppBase::WaitUnlessWoken(int32_t milliseconds)
{
    // The tests' clock sleeps on its own terms; a wake is still taken at the next turn.
    if (mSleep) {
        mSleep(milliseconds);
        std::lock_guard<std::mutex> hold(mLoopWakeLock);
        return std::exchange(mLoopWoken, false);
    }
    // One wait, not the engine pause's 1 ms steps: nothing is pumped meanwhile anyway.
    std::unique_lock<std::mutex> hold(mLoopWakeLock);
    mLoopWake.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return mLoopWoken; });
    return std::exchange(mLoopWoken, false);
}

void SexyAppBase::WakeMainLoop()
{
    {
        std::lock_guard<std::mutex> hold(mLoopWakeLock);
        mLoopWoken = true;
    }
    mLoopWake.notify_one();
}

void SexyAppBase::UpdateFrames()
{
    if (mLoadingStarted) ReapLoadingThreads();
    CheckSoundSuspension(true);
    if (mLoadingCompleteHandled && mLoadingThreadsDone) {
        if (mSoundManager) mSoundManager->Update();
        if (mMusicManager) mMusicManager->Update();
    }
    if (mWidgetManager) mWidgetManager->UpdateFrame();
    if (mLevelLoaderRunning.load()) PrepareWhileLevelLoads();
    // A load that ends without a level's start (it failed) gives back the storage it had made ahead too.
    if (mLevelLoaderRunning.load() || mLevelLoaderStarting.load())
        mUpdatesAfterLoader = 0;
    else if (mUploadStorageAhead && ++mUpdatesAfterLoader >= kUpdatesToEndStorageAhead)
        EndUploadStorageAhead();
    GetRateCounters().mUpdate.Tick([this] { return uint32_t(GetAppTime()); });
}

void SexyAppBase::PrepareWhileLevelLoads()
{
    // While a level loads, the main thread only keeps its waiting screen going: meanwhile it uploads the
    // pictures the loader has asked the resource manager for and that are decoded but not uploaded (the
    // level's first frame would upload them), a few milliseconds per update.
    if (mResourceManager) mResourceManager->UploadWaitingPictures(kWaitingUploadMs);
    KeepDialogFonts();
}

void SexyAppBase::ReadyForLevelOpen()
{
    plat::MemoryTuning::preferHugePages();
    ReadyStorageAhead();
    KeepDialogFonts();
}

void SexyAppBase::KeepDialogFonts()
{
    // The dialogs' shared fonts are kept from now on: the waiting screen's dialog loads them, and once it
    // closes nothing would hold them, so the turn's font purge would drop them right before the level's
    // first frame (whose dialogs draw with them) reads and decodes the font file again.
    if (!mDialogFontsKept && GetFontManager()) {
        mDialogFontsKept = true;
        Dialog::KeepSharedFonts(this);
    }
}

void SexyAppBase::UpdateFramesF(float steps)
{
    if (mWidgetManager) mWidgetManager->UpdateFrameF(steps);
    GetRateCounters().mUpdateF.Tick([this] { return uint32_t(GetAppTime()); });
}

void SexyAppBase::DrawFrame(Graphics* g)
{
    if (mWindow) mWindow->setWorldView(0.0f, 0.0f, 0.0f, 1.0f, false);
    if (g) g->PrepareTarget();
    if (mShuttingDown || !mWidgetManager || !g) return;
    if (mWidgetManager->DrawScreen(g)) GetRateCounters().mDirty.Tick([this] { return uint32_t(GetAppTime()); });
}

bool SexyAppBase::IsFrameWanted()
{
    // Every due frame is drawn; an application that knows its screen stands still says otherwise.
    return true;
}

void SexyAppBase::PresentFrame(int32_t& lastTime, double& accumulator)
{
    if (mRenderTargetMode && mScreenImage) {
        // Ends an image target still open as well as the screen target itself.
        EndCurrentRenderTarget();
        if (KGraphic* picture = mScreenImage->PeekPicture()) {
            picture->setFiltering(true);
            picture->setWrapMode(2);
            picture->drawRegion(0.0f, 0.0f, float(mWidth), float(mHeight), 0, 0, false, false);
        }
    }
    SexyImage* cursor = mCursorImages[size_t(mCursorKind)].load();
    if (mCursorKind != 11 && cursor && mCustomCursors) {
        if (KGraphic* picture = cursor->GetPicture()) {
            const float width = picture->getPictureWidth();
            const float height = picture->getPictureHeight();
            const int16_t x = int16_t(float(inputGetPointerX()) - 1.0f - width / 2.0f);
            const int16_t y = int16_t(float(inputGetPointerY()) - 1.0f - height / 2.0f);
            picture->drawRegionBlended(0.0f, 0.0f, width, height, x, y, false, false);
        }
    }
    DrawPerformanceInfo();
    DrawDebugInfo();
    if (mWindow) mWindow->flipBackBuffer(true);
    if (mUploadStorageAheadEnding) EndUploadStorageAhead();
    GetRateCounters().mDraw.Tick([this] { return uint32_t(GetAppTime()); });
    GetAppTime();
    if (mRenderTargetMode && mGraphics) mGraphics->PrepareTarget();
    const int32_t t = GetAppTime();
    if (lastTime != 0) accumulator = Accumulate(accumulator, t - lastTime);
    lastTime = t;
}

void SexyAppBase::SafeDelete(Widget* object)
{
    if (std::find(mSafeDeleteList.begin(), mSafeDeleteList.end(), object) == mSafeDeleteList.end())
        mSafeDeleteList.push_back(object);
}

void SexyAppBase::ProcessSafeDeleteList()
{
    if (mUpdateDepth != 0) return;
    // A destructor may add objects; they are deleted in the same pass.
    for (size_t i = 0; i < mSafeDeleteList.size(); ++i) {
        Widget* object = mSafeDeleteList[i];
        mSafeDeleteList[i] = nullptr;
        delete object;
    }
    mSafeDeleteList.clear();
}

void SexyAppBase::LetterboxCallback(int32_t bars, int32_t, int32_t backBufferWidth, int32_t backBufferHeight,
                                    int32_t gameWidth, int32_t gameHeight)
{
    if (SexyAppBase* app = Current())
        app->DrawLetterbox(bars, backBufferWidth, backBufferHeight, gameWidth, gameHeight);
}

void SexyAppBase::DrawLetterbox(int32_t bars, int32_t backBufferWidth, int32_t backBufferHeight, int32_t gameWidth,
                                int32_t gameHeight)
{
    if (bars != 0 || !mLetterboxImage) return;
    KGraphic* picture = mLetterboxImage->GetPicture();
    if (!picture) return;
    const float bar = float(backBufferWidth - gameWidth) * 0.5f;
    if (bar < 1.0f && float(backBufferHeight - gameHeight) * 0.5f < 1.0f) return;
    const float pictureWidth = picture->getPictureWidth();
    const float pictureHeight = picture->getPictureHeight();
    const float left = std::max(pictureWidth - bar, 0.0f);
    const float height = float(backBufferHeight);
    picture->drawMappedQuad(left, 0.0f, pictureWidth, 0.0f, pictureWidth, pictureHeight, left, pictureHeight, 0.0f,
                            0.0f, bar, 0.0f, bar, height, 0.0f, height);
    // The right bar mirrors the strip: its left edge lands on the screen's right edge.
    const float w = float(gameWidth) + bar - 1.0f;
    picture->drawMappedQuad(left, 0.0f, pictureWidth, 0.0f, pictureWidth, pictureHeight, left, pictureHeight, w + bar,
                            0.0f, w, 0.0f, w, height, w + bar, height);
}

}  // namespace Sexy
