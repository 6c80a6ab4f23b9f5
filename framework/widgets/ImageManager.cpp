/*
 * Turns image requests into shared items: an entry in mItems is found or made under mLock, one
 * thread marks it as loading and reads the file outside that lock, and others sleep on mLoadDone
 * until mLoading clears. A successful load also enters mLoaded, whose own reference is the one
 * PurgeUnused expects to find alone on an unused image. The pixel functions work on 32-bit pixels
 * with alpha in the top byte, either in place followed by SetDirty or through a new buffer handed
 * to SetPixels. The last two functions resolve a global name through the widgets host.
 */
#include "framework/widgets/ImageManager.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "engine/EngineLog.h"
#include "engine/image/KImage.h"
#include "framework/widgets/AutoCrit.h"
#include "framework/widgets/IWidgetsHost.h"
#include "framework/widgets/NumberText.h"
#include "framework/widgets/SexyImage.h"

namespace Sexy {

namespace {

// A new image loaded from the path (either kind of string), or null when it cannot be loaded.
template <class Path>
SexyImage* LoadNewImage(const Path& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB)
{
    // The image is deleted again when Load fails, so a caller sees either a loaded image it owns
    // or null.
    auto* image = new SexyImage();
    if (!image->Load(path, loadAlpha, pictureFlagA, pictureFlagB)) {
        delete image;
        return nullptr;
    }
    return image;
}

}  // namespace

// Images go by force, whoever still has a handle, and the items behind the handles go with mItems
// right after; handles must not be used past the manager's life.
ImageManager::~ImageManager()
{
    PurgeUnused(true);
}

// isNew comes back false both for an image already held and for one that another thread was
// loading. A failed load leaves the item without an object and out of mLoaded, so the handle is
// empty and the next request tries the load again.
SharedItemRef<SexyImage>& ImageManager::GetSharedImage(SharedItemRef<SexyImage>& handle, const std::u16string& id,
                                                       const std::u16string& path, const std::u16string&,
                                                       bool loadAlpha, bool* isNew, bool pictureFlagA,
                                                       bool pictureFlagB)
{
    SharedItem<SexyImage>* item = nullptr;
    bool loadHere = false;
    {
        AutoCrit hold(mLock);
        std::unique_ptr<SharedItem<SexyImage>>& slot = mItems[id];
        if (!slot) slot = std::make_unique<SharedItem<SexyImage>>();
        // The raw pointer stays good once the lock is released: the item lives on the heap and its
        // entry is not erased from mItems while the manager exists.
        item = slot.get();
        // Taken while mLock is held, so the reference is counted before a purge can look at the
        // item and judge its image unused.
        handle = SharedItemRef<SexyImage>(item);
        // Test and mark share one hold of the lock, so of several threads that find the item empty
        // just one goes on to load.
        if (!item->GetObject() && !item->mLoading) {
            item->mLoading = true;
            loadHere = true;
        }
    }
    if (isNew) *isNew = loadHere;

    if (!loadHere) {
        // Another thread is loading this identifier: wait for its result.
        std::unique_lock<std::mutex> wait(mWaitLock);
        // One condition variable serves all identifiers, so a wake-up may belong to another load;
        // the predicate puts this thread back to sleep until its own item is done.
        mLoadDone.wait(wait, [item] { return !item->mLoading.load(); });
        return handle;
    }

    SexyImage* image = nullptr;
    if (!path.empty() && path[0] == u'!')
        image = new SexyImage();
    else
        image = LoadImage(path, loadAlpha, pictureFlagA, pictureFlagB);
    // The object is set before mLoading is cleared: a waiter uses the item as soon as it wakes and
    // would otherwise find it empty.
    item->SetObject(image);
    if (image) {
        AutoCrit hold(mLock);
        mLoaded.emplace_back(id, SharedItemRef<SexyImage>(item));
    }
    {
        // The flag changes under the waiters' mutex. Without it, a waiter could test the flag,
        // miss the notification and then sleep with nobody left to wake it.
        std::lock_guard<std::mutex> wait(mWaitLock);
        item->mLoading = false;
    }
    mLoadDone.notify_all();
    return handle;
}

SexyImage* ImageManager::LoadImage(const std::u16string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB)
{
    return LoadNewImage(path, loadAlpha, pictureFlagA, pictureFlagB);
}

SexyImage* ImageManager::LoadImage(const std::string& path, bool loadAlpha, bool pictureFlagA, bool pictureFlagB)
{
    return LoadNewImage(path, loadAlpha, pictureFlagA, pictureFlagB);
}

void ImageManager::PurgeUnused(bool force)
{
    AutoCrit hold(mLock);
    for (size_t i = 0; i < mLoaded.size();) {
        SharedItem<SexyImage>* item = mLoaded[i].second.GetItem();
        // A count of 1 is the reference in mLoaded itself, so no handle outside the manager is
        // left.
        const bool unused = item && item->GetObject() && item->GetRefCount() == 1;
        if (force || unused) {
            if (item) {
                delete item->GetObject();
                // The item outlives its image, so the pointer is cleared; GetSharedImage then sees
                // an empty item and loads again.
                item->SetObject(nullptr);
            }
            // The last entry fills the gap and i stays put, so the moved entry is examined next:
            // purging A from A, B, C gives C, B and looks at C. Order in mLoaded therefore means
            // nothing.
            if (i + 1 != mLoaded.size()) mLoaded[i] = mLoaded.back();
            mLoaded.pop_back();
            continue;
        }
        i++;
    }
}

bool ImageManager::HasImage(const std::u16string& id)
{
    AutoCrit hold(mLock);
    auto found = mItems.find(id);
    // Finding the entry is not enough, since a failed load or a purge leaves one behind without an
    // image.
    return found != mItems.end() && (found->second->GetObject() || found->second->mLoading);
}

size_t ImageManager::GetLoadedCount()
{
    AutoCrit hold(mLock);
    return mLoaded.size();
}

namespace {

// Runs op over the image's pixels and marks them changed; nothing for no image or no pixels.
template <class Op>
void EachPixel(SexyImage* image, Op op)
{
    if (!image) return;
    uint32_t* pixels = image->GetPixels();
    if (!pixels) return;
    const size_t count = size_t(image->GetPictureWidth()) * size_t(image->GetPictureHeight());
    for (size_t i = 0; i < count; i++) pixels[i] = op(pixels[i]);
    image->SetDirty();
}

}  // namespace

// Multiplies the channels by the colour's, taken in the order alpha, red, green, blue to match the
// shifts from the top byte down.
void ColorizeImage(SexyImage* image, const Color& color)
{
    const int32_t c[4] = {color.mAlpha, color.mRed, color.mGreen, color.mBlue};
    // One component above 255 switches all four channels to the brightening formula, where 255
    // means unchanged.
    const bool bright = std::any_of(c, c + 4, [](int32_t v) { return v > 255; });
    EachPixel(image, [&](uint32_t p) {
        uint32_t result = 0;
        for (int k = 0; k < 4; k++) {
            const int64_t v = (p >> (24 - 8 * k)) & 0xFF;
            const int64_t f = std::max<int64_t>(c[k], 0);
            // Brightening divides by 255 and caps: a channel of 100 with factor 512 gives 200, and
            // 200 gives 401, held at 255. The plain case shifts by 8 instead, so a factor of 255
            // turns 255 into 254.
            const int64_t out = bright ? std::min<int64_t>(255, v * f / 255) : (v * f) >> 8;
            result |= uint32_t(std::clamp<int64_t>(out, 0, 255)) << (24 - 8 * k);
        }
        return result;
    });
}

void MirrorImageX(SexyImage* image)
{
    if (!image) return;
    uint32_t* pixels = image->GetPixels();
    if (!pixels) return;
    const int32_t w = image->GetPictureWidth(), h = image->GetPictureHeight();
    // Each row is reversed by itself, so the pixels stay in their rows.
    for (int32_t y = 0; y < h; y++) std::reverse(pixels + size_t(y) * size_t(w), pixels + size_t(y + 1) * size_t(w));
    image->SetDirty();
}

void MirrorImageY(SexyImage* image)
{
    if (!image) return;
    uint32_t* pixels = image->GetPixels();
    if (!pixels) return;
    const int32_t w = image->GetPictureWidth(), h = image->GetPictureHeight();
    // Half the rows are enough, as each swap settles two. With five rows, 0 and 4 then 1 and 3
    // change places, and the middle row stays.
    for (int32_t y = 0; y < h / 2; y++)
        std::swap_ranges(pixels + size_t(y) * size_t(w), pixels + size_t(y + 1) * size_t(w),
                         pixels + size_t(h - 1 - y) * size_t(w));
    image->SetDirty();
}

// Takes each pixel to hue, saturation and lightness in integers, turns the hue and converts back,
// keeping alpha. Pure red turned by 85 has l 127, s 255 and hue 85, which gives q 254, lo 0,
// sector 1 and f 254, so the result is (1, 254, 0), nearly pure green.
void HueShiftImage(SexyImage* image, int32_t amount)
{
    // A turn of the hue circle is 256 steps: only the amount's last byte counts, which also keeps the sum
    // below from overflowing for any amount a manifest gives.
    amount &= 0xFF;
    EachPixel(image, [amount](uint32_t p) {
        const int32_t r = int32_t((p >> 16) & 0xFF), g = int32_t((p >> 8) & 0xFF), b = int32_t(p & 0xFF);
        const int32_t max = std::max({r, g, b}), min = std::min({r, g, b});
        const int32_t l = (max + min) / 2;
        int32_t s = 0, hue = 0;
        if (max != min) {
            // Neither divisor can be zero here: max differs from min, so their sum is at least 1
            // and at most 509. A full saturation comes out as 256 and is capped at 255 below.
            s = l < 129 ? (max - min) * 256 / (max + min) : (max - min) * 256 / (512 - max - min);
            const int32_t d = max - min;
            // A circle of 1536 steps: six sectors of 256.
            int32_t h1536;
            if (max == r)
                h1536 = g >= b ? (g - b) * 256 / d : 1536 - (b - g) * 256 / d;
            else if (max == g)
                h1536 = 512 + (b - r) * 256 / d;
            else
                h1536 = 1024 + (r - g) * 256 / d;
            hue = ((h1536 % 1536 + 1536) % 1536) / 6;
        }
        s = std::min(s, 255);
        hue = (hue + amount) % 256;
        // q is the level of the strongest channel and lo that of the weakest. The other channel
        // climbs or falls between them with f, its position inside the sector.
        int32_t q = l < 128 ? l * (s + 255) / 255 : s + l - s * l / 255;
        const int32_t lo = 2 * l - q;
        const int32_t sector = hue * 6 / 256;
        const int32_t f = (hue * 6) % 256;
        auto clamp = [](int32_t v) { return std::clamp(v, 0, 255); };
        const int32_t rising = clamp(lo + f * (q - lo) / 255);
        const int32_t falling = clamp(q - f * (q - lo) / 255);
        // q is clamped after both ramps are worked out, because they need its unclamped value.
        q = clamp(q);
        const int32_t p0 = clamp(lo);
        int32_t nr, ng, nb;
        switch (sector) {
        case 0: nr = q, ng = rising, nb = p0; break;
        case 1: nr = falling, ng = q, nb = p0; break;
        case 2: nr = p0, ng = q, nb = rising; break;
        case 3: nr = p0, ng = falling, nb = q; break;
        case 4: nr = rising, ng = p0, nb = q; break;
        default: nr = q, ng = p0, nb = falling; break;
        }
        // A grey has no hue to turn, so it keeps its lightness in all three channels.
        if (max == min) nr = ng = nb = clamp(l);
        return (p & 0xFF000000u) | uint32_t(nr) << 16 | uint32_t(ng) << 8 | uint32_t(nb);
    });
}

bool ImageManager::ScaleImage(SexyImage* image, float scaleX, float scaleY)
{
    if (!image) {
        EngineLog("Sexy::ImageManager::ScaleImage :ERROR: Attempting to pass NULL Pointer");
        return false;
    }
    // With a zero scale the pixels are not asked for, and the failure is logged with null bits.
    uint32_t* pixels = (scaleX == 0.0f || scaleY == 0.0f) ? nullptr : image->GetPixels();
    const int32_t w = image->GetPictureWidth(), h = image->GetPictureHeight();
    if (scaleX == 0.0f || scaleY == 0.0f || w == 0 || h == 0 || !pixels) {
        EngineLog("Sexy::ImageManager::ScaleImage :ERROR: ScaleX: %f ScaleY: %f ImageWidth: %d ImageHeight: %d Bits %X",
                  double(scaleX), double(scaleY), w, h, unsigned(reinterpret_cast<uintptr_t>(pixels)));
        return false;
    }
    const double newW = double(scaleX) * w, newH = double(scaleY) * h;
    // Written as a negated comparison so that a NaN size fails too, before it is converted to an
    // integer. Negative scales and results under one pixel are refused here as well.
    if (!(newW >= 1.0 && newH >= 1.0) || !KImage::isAcceptableSize(int64_t(newW), int64_t(newH))) {
        EngineLog("Sexy::ImageManager::ScaleImage :ERROR: ScaleX: %f ScaleY: %f ImageWidth: %d ImageHeight: %d Bits %X",
                  double(scaleX), double(scaleY), w, h, unsigned(reinterpret_cast<uintptr_t>(pixels)));
        return false;
    }
    KImage resized;
    resized.copyPixels(w, h, true, pixels);
    // The fraction is cut off: a width of 101 at scale 0.5 becomes 50.
    resized.resample(int32_t(newW), int32_t(newH));
    image->SetPixels(resized.GetPixels(), resized.getWidth(), resized.getHeight());
    return true;
}

bool ImageManager::RotateImage(SexyImage* image, int32_t degrees)
{
    if (!image) {
        EngineLog("Sexy::ImageManager::RotateImage :ERROR: NULL Pointer Passed ");
        return false;
    }
    if (degrees != 90 && degrees != 180 && degrees != 270) {
        EngineLog("Sexy::ImageManager::CreateRotatedImage :Warning: Attempt to call  with invalid rotation: %d",
                  degrees);
        return false;
    }
    const uint32_t* pixels = image->GetPixels();
    if (!pixels) return false;
    const int32_t w = image->GetPictureWidth(), h = image->GetPictureHeight();
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    int32_t outW = w, outH = h;
    if (degrees == 180) {
        // Reading the whole buffer backwards reverses rows and columns together, which is a half
        // turn.
        std::reverse_copy(pixels, pixels + out.size(), out.begin());
    } else {
        // A quarter turn swaps the sides. At 90 the top right pixel lands at the top left, a turn
        // anticlockwise; 270 turns clockwise. In a 3 x 2 image at 90, pixel (0, 1) goes to (1, 2)
        // of the 2 x 3 result, index 5.
        outW = h;
        outH = w;
        for (int32_t y = 0; y < h; y++)
            for (int32_t x = 0; x < w; x++) {
                const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
                // 90: (x, y) -> (y, w - 1 - x); 270: (x, y) -> (h - 1 - y, x); in a h x w image.
                const int32_t nx = degrees == 90 ? y : h - 1 - y;
                const int32_t ny = degrees == 90 ? w - 1 - x : x;
                out[size_t(ny) * size_t(outW) + size_t(nx)] = p;
            }
    }
    image->SetPixels(out.data(), outW, outH);
    return true;
}

SexyImage* GetGlobalImage(const std::string& name, bool load)
{
    IWidgetsHost* host = GetWidgetsHost();
    const std::u16string id = host->ResolveGlobalName(name);
    SharedItemRef<SexyImage> handle = load ? host->GetImageThrow(id) : host->GetLoadedImage(id);
    // The local handle ends with the call, so the raw pointer carries no reference: the caller
    // must not delete it and relies on another holder to keep the image alive.
    return handle.Get();
}

int32_t GetGlobalImageNumber(const std::string& name, const std::string& attribute, int32_t fallback)
{
    IWidgetsHost* host = GetWidgetsHost();
    int32_t value = 0;
    // A missing attribute and a text that is no number take the same way on, to the warning and
    // the fallback.
    if (WStringToInt(host->GetImageAttribute(host->ResolveGlobalName(name), attribute), value)) return value;
    // Drawing code that needs a picture's geometry would silently misplace what it draws over a picture
    // that does not give it: the runs fail on this line.
    static std::mutex lock;
    static std::set<std::string> warned;
    std::lock_guard<std::mutex> hold(lock);
    // insert reports true for a new name and attribute pair, so repeated calls from drawing code
    // log once while still getting the fallback.
    if (warned.insert(name + " " + attribute).second)
        EngineLog("Sexy::GetGlobalImageNumber : WARNING : the picture %s gives no whole number \"%s\"; %d is used",
                  name.c_str(), attribute.c_str(), fallback);
    return fallback;
}

}  // namespace Sexy
