#include "engine/render/KFramePacer.h"

#include <algorithm>

void KFramePacer::reset() {
    lastFlip_ = -1;
    count_ = 0;
    average_ = 0.0;
}

double KFramePacer::frameTime() const { return average_ > 0.0 ? average_ : 1000.0 / 60.0; }

void KFramePacer::endFrame(std::int32_t maxFrameRate, const std::function<void(std::int32_t)>& beforeLimiter) {
    std::int32_t now = clock_();
    if (beforeLimiter) beforeLimiter(now - lastFlip_);
    if (maxFrameRate > 0 && lastFlip_ >= 0) {
        const float period = 1000.0f / static_cast<float>(maxFrameRate);
        const std::int32_t target = static_cast<std::int32_t>(period + carry_);
        std::int32_t elapsed = 0;
        for (;;) {
            elapsed = std::max(now - lastFlip_, 1);
            if (elapsed >= target) break;
            sleep_(1);
            now = clock_();
        }
        carry_ = period - static_cast<float>(elapsed) + carry_;
    }
    double duration = 0.0;
    if (lastFlip_ >= 0) duration = std::clamp(static_cast<double>(now - lastFlip_), 0.0, 2000.0);
    lastFlip_ = now;
    for (int i = 0; i < 7; ++i) history_[i] = history_[i + 1];
    history_[7] = duration;
    count_ = std::min(count_ + 1, 8);
    double sum = 0.0;
    for (double d : history_) sum += d;
    average_ = sum / count_;
}
