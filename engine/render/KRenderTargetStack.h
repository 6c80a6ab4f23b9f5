#pragma once
// The render targets a back end is drawing into, newest first: beginning a target pushes it, ending it
// pops it and begins the one below again. The stack holds four; a fifth push lets the oldest fall off.
//
// Only the main thread draws, so only it pushes and pops; but pictures are also deleted on the
// resource-loading threads (a picture freed while a resource group loads), and a deleted picture takes
// itself off the stack. So every operation holds the stack's own lock.

#include <mutex>

template <class Picture>
class KRenderTargetStack {
public:
    static constexpr int kDepth = 4;

    void push(Picture* picture)
    {
        std::lock_guard<std::mutex> hold(mLock);
        for (int i = kDepth - 1; i > 0; --i) mTargets[i] = mTargets[i - 1];
        mTargets[0] = picture;
    }

    // The newest target, taken off the stack; null when it is empty.
    Picture* pop()
    {
        std::lock_guard<std::mutex> hold(mLock);
        Picture* top = mTargets[0];
        for (int i = 0; i < kDepth - 1; ++i) mTargets[i] = mTargets[i + 1];
        mTargets[kDepth - 1] = nullptr;
        return top;
    }

    // The newest target; null when the stack is empty.
    Picture* top() const
    {
        std::lock_guard<std::mutex> hold(mLock);
        return mTargets[0];
    }

    void clear()
    {
        std::lock_guard<std::mutex> hold(mLock);
        for (Picture*& target : mTargets) target = nullptr;
    }

    // A picture that goes leaves an empty place wherever it stood.
    void forget(const Picture* picture)
    {
        std::lock_guard<std::mutex> hold(mLock);
        for (Picture*& target : mTargets) {
            if (target == picture) target = nullptr;
        }
    }

private:
    mutable std::mutex mLock;
    Picture* mTargets[kDepth] = {};
};
