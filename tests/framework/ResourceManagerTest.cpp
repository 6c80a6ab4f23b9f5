// The resource manager over the real image, font, sound and music managers: the manifest reader (its
// value forms, defaults, grid and animation rules and every rejected value), group loading with the
// failure latch, the getters, unloading and counting, the pixel steps of image loading (alpha image,
// alpha grid, scale), loading threads stepping groups while the main thread looks resources up, and the
// sample game's manifest and fonts.

#include "framework/ResourceManager.h"
#include "engine/KMiscTools.h"
#include "engine/KSysLock.h"
#include "engine/TestFiles.h"
#include "engine/text/KTextEncoding.h"
#include "engine/text/KTrueText.h"
#include "fakes/render/FakeGraphic.h"
#include "framework/SexyAppBase.h"
#include "framework/SexyProperties.h"
#include "framework/SexyPropertiesParser.h"
#include "framework/widgets/FontManager.h"
#include "framework/widgets/ImageDataItem.h"
#include "framework/widgets/ImageLoading.h"
#include "framework/widgets/ImageManager.h"
#include "framework/widgets/KGraphicItem.h"
#include "framework/widgets/MusicManager.h"
#include "framework/widgets/ResourceManagerException.h"
#include "framework/widgets/SexyFont.h"
#include "framework/widgets/SexyImage.h"
#include "framework/widgets/SexyMovie.h"
#include "framework/widgets/SoundManager.h"
#include "framework/widgets/SoundTestSupport.h"
#include "framework/widgets/TextConversion.h"
#include "framework/widgets/WidgetsTestSupport.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace Sexy;
using Res = ResourceManager;

namespace {

class TestResourceManager : public ResourceManager {
public:
    using ResourceManager::ResourceManager;
    // Parses a manifest given as text, as ParseResourcesFile does after reading the file.
    bool ParseText(const std::string& xml)
    {
        mXMLDoc = std::make_shared<pugi::xml_document>();
        mXMLDoc->load_string(xml.c_str());
        return DoParseResources();
    }
    KSysLock& Lock() { return mLock; }
};

// An application owning real managers; its "FATAL ERROR" boxes are recorded.
class ResApp : public SexyAppBase {
public:
    ResApp()
    {
        (void)soundtest::gNoAudioDevice;
        mFontManager = new FontManager();
        mSoundManager = new SoundManager();
        mMusicManager = new MusicManager();
        soundtest::HoldSoundClock();
        mResourceManager = mRes = new TestResourceManager(this);
    }
    ~ResApp() override
    {
        delete mResourceManager;
        mResourceManager = nullptr;
        delete mFontManager;
        delete mSoundManager;
        delete mMusicManager;
        mFontManager = nullptr;
        mSoundManager = nullptr;
        mMusicManager = nullptr;
    }
    void FatalErrorW(const std::u16string& text) override
    {
        std::lock_guard<std::mutex> hold(mBoxLock);
        mBoxes.push_back(text);
    }
    std::vector<std::u16string> Boxes()
    {
        std::lock_guard<std::mutex> hold(mBoxLock);
        return mBoxes;
    }
    TestResourceManager* Res() { return mRes; }
    void EndResourceManager()
    {
        delete mResourceManager;
        mResourceManager = mRes = nullptr;
    }

private:
    TestResourceManager* mRes = nullptr;
    std::mutex mBoxLock;
    std::vector<std::u16string> mBoxes;
};

std::string Manifest(const std::string& sections)
{
    return "<?xml version=\"1.0\"?><ResourceManifest>" + sections + "</ResourceManifest>";
}

std::string Section(const std::string& body, const std::string& id = "G")
{
    return "<Resources id=\"" + id + "\">" + body + "</Resources>";
}

Res::ImageRes* Image(ResApp& app, const std::u16string& id)
{
    return static_cast<Res::ImageRes*>(app.Res()->FindRes(Res::kImageRes, id));
}

std::vector<int32_t> List(const std::u16string& text)
{
    TestResourceManager manager(nullptr);
    std::vector<int32_t> list{99};
    EXPECT_TRUE(manager.ParseIntList(text, list));
    return list;
}

// The decodes of files (loads of mode 1) with the thread that made each; a test may act in the middle of
// the next one.
struct Decodes {
    std::mutex lock;
    std::vector<std::pair<std::string, std::thread::id>> made;
    std::function<void()> whileDecoding;

    void Note(const char* path)
    {
        std::function<void()> act;
        {
            std::lock_guard<std::mutex> hold(lock);
            made.emplace_back(path ? path : "", std::this_thread::get_id());
            act = std::exchange(whileDecoding, nullptr);
        }
        if (act) act();
    }
    // Those of the file whose path ends with the name.
    std::vector<std::thread::id> Of(const std::string& name)
    {
        std::lock_guard<std::mutex> hold(lock);
        std::vector<std::thread::id> threads;
        for (const auto& entry : made)
            if (entry.first.size() >= name.size() &&
                entry.first.compare(entry.first.size() - name.size(), name.size(), name) == 0)
                threads.push_back(entry.second);
        return threads;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> hold(lock);
        made.clear();
        whileDecoding = nullptr;
    }
};

Decodes& TheDecodes()
{
    static Decodes decodes;
    return decodes;
}

// Recording pictures that take the size of the PNG they are loaded from, so that the images' sizes
// are the files' sizes. A test may act in the middle of an upload (a load of decoded pixels, mode 2).
class SizedGraphic : public fakes::FakeGraphic {
public:
    std::function<void()> whileUploading;

    bool loadPictureFromPtr(const char* path, const unsigned char* data, uint32_t size, bool hq, bool alpha, bool split,
                            int32_t mode, const KPictureTile* tiles) override
    {
        if (mode == 2 && whileUploading) std::exchange(whileUploading, nullptr)();
        if (mode == 1) TheDecodes().Note(path);
        KImage image;
        if (data && (image.decode(K_IMAGE_PNG, data, size) || image.decode(K_IMAGE_JPG, data, size))) {
            loadedWidth = float(image.getWidth());
            loadedHeight = float(image.getHeight());
        } else if (mode == 1 && data) {
            return false;  // a damaged file fails its decode, as it does in the engine's pictures
        }
        return FakeGraphic::loadPictureFromPtr(path, data, size, hq, alpha, split, mode, tiles);
    }
};

class SizedBackends : public fakes::FakeRenderBackends {
public:
    // Pictures are also made on the decode-ahead's thread.
    KGraphic* makeGraphic(int32_t) override
    {
        auto* made = new SizedGraphic();
        std::lock_guard<std::mutex> hold(mLock);
        graphics.push_back(made);
        return made;
    }

private:
    std::mutex mLock;
};

class ResourceManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        setRenderBackends(&mBackends);
        mWindow = createWindow(K_RENDERER_GL, 0);
        mApp = std::make_unique<ResApp>();
    }
    void TearDown() override
    {
        mApp.reset();
        delete mWindow;
        setRenderBackends(nullptr);
        setRendererType(K_RENDERER_NONE);
    }
    SizedBackends mBackends;
    KWindow* mWindow = nullptr;
    TestResourceManager* Manager() { return mApp->Res(); }
    // One application at a time: the old one goes before the new one is made.
    ResApp& Fresh()
    {
        mApp.reset();
        mApp = std::make_unique<ResApp>();
        return *mApp;
    }
    std::unique_ptr<ResApp> mApp;
};

// The sample data the build assembles: a test of it runs in its folder wherever it is started, so that it
// is never skipped (the working folder returns when the test ends, whatever its outcome).
struct RunFolder {
    RunFolder() { entered = getcwd(previous, sizeof previous) != nullptr && chdir(HARROWIND_RUN_DIR) == 0; }
    ~RunFolder()
    {
        if (entered && chdir(previous) != 0) std::abort();
    }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;
    char previous[4096] = {};
    bool entered = false;
};

}  // namespace

TEST(ResourceManagerParse, IntegerListsFollowTheListRule)
{
    EXPECT_EQ(List(u""), (std::vector<int32_t>{0}));
    EXPECT_EQ(List(u"1,,2"), (std::vector<int32_t>{1, 0, 2}));
    EXPECT_EQ(List(u"3,"), (std::vector<int32_t>{3, 0}));
    EXPECT_EQ(List(u" -4x, +5"), (std::vector<int32_t>{-4, 5}));
    EXPECT_EQ(List(u"99999999999,-99999999999"), (std::vector<int32_t>{INT32_MAX, INT32_MIN}));

    TestResourceManager manager(nullptr);
    std::vector<int32_t> list;
    std::u16string many(Res::kMaxListNumbers - 1, u',');
    EXPECT_TRUE(manager.ParseIntList(many, list));
    EXPECT_EQ(list.size(), Res::kMaxListNumbers);
    EXPECT_FALSE(manager.ParseIntList(many + u",", list));
    EXPECT_TRUE(list.empty());
}

TEST_F(ResourceManagerTest, ManifestRecordsTakeDefaultsGridsAndTiming)
{
    const std::string manifest = Manifest(
        Section("<SetDefaults path=\"gfx\\\" idprefix=\"IMG_\"/>"
                "<Image path=\"images/title.png\"/>"
                "<Image path=\"!program\" id=\"PROG\"/><Image path=\"!other\" id=\"OTHER\"/>"
                "<Image path=\"a.b\\c\" id=\"NODOT\"/><Image path=\"x\\y.z/w.png\"/>"
                "<Image path=\"p\" id=\"ROWS\" rows=\"4\"/><Image path=\"p\" id=\"COLS\" cols=\"3\"/>"
                "<Image path=\"p\" id=\"FORCED\" mode=\"vertical\" cols=\"5\"/>"
                "<Image path=\"p\" id=\"VER\" mode=\"ver\" rows=\"2\" cols=\"2\"/>"
                "<Image path=\"p\" id=\"PP\" anim=\"PingPong\" cols=\"4\" total=\"4\" framedelay=\"50\"/>"
                "<Image path=\"p\" id=\"STILL\" framedelay=\"50\" framemap=\"1,2\" rows=\"3\" splice=\"True\"/>"
                "<Image path=\"p\" id=\"SEQ\" anim=\"sequence\" rows=\"2\" cols=\"4\" framedelay=\"10\" "
                "perframedelay=\"0,30\" begindelay=\"5\" enddelay=\"70\" frames_per_sequence=\"4\"/>"
                "<Image path=\"p\" id=\"LOOK\" colorize=\"255,255,255,255\" rotation=\"90\" nopurge=\"false\" "
                "noalpha=\"1\" wrapmode=\"Repeat\" rect=\"1,2,3,4,5\" alias=\"kept\"/>",
                "Menu") +
        Section("<SetDefaults path=\"\" idprefix=\"\"/>"
                "<Sound path=\"snd\" id=\"IMG_title\"/>"
                "<Sound path=\"snd2\" volume=\"0\" channels_count=\"100\"/>"
                "<Font path=\"f/Face.TTF\" id=\"TTF\" size=\"12\"/><Font path=\"f/bitmap\" id=\"BMP\"/>"
                "<Music path=\"m.ogg\" id=\"MUS\" forceload=\"no\"/><Movie path=\"v.ogv\" id=\"MOV\" preload=\"\"/>",
                "MENU"));
    ASSERT_TRUE(Manager()->ParseText(manifest)) << WStringToString(Manager()->GetErrorText());
    EXPECT_TRUE(mApp->Boxes().empty());
    EXPECT_EQ(Manager()->GetDefaultPath(), u"/");

    Res::ImageRes* title = Image(*mApp, u"IMG_title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->mPath, u"gfx/images/title.png");
    EXPECT_EQ(title->mResGroup, u"Menu");
    EXPECT_TRUE(title->mSplice);
    EXPECT_TRUE(title->mAs32Bit);
    EXPECT_TRUE(Image(*mApp, u"IMG_PROG")->mFromProgram);
    EXPECT_EQ(Image(*mApp, u"IMG_PROG")->mPath, u"!program");
    EXPECT_FALSE(Image(*mApp, u"IMG_OTHER")->mFromProgram);
    EXPECT_EQ(Image(*mApp, u"IMG_OTHER")->mPath, u"!other");
    EXPECT_NE(Image(*mApp, u"IMG_w"), nullptr);  // the later separator, then the last dot after it

    struct Grid {
        const char16_t* id;
        int32_t rows, cols;
        bool horizontal;
    };
    for (const Grid& g : {Grid{u"IMG_ROWS", 4, 1, false}, Grid{u"IMG_COLS", 1, 3, true},
                          Grid{u"IMG_FORCED", 1, 5, true}, Grid{u"IMG_VER", 2, 2, false}}) {
        SCOPED_TRACE(WStringToString(g.id));
        Res::ImageRes* res = Image(*mApp, g.id);
        ASSERT_NE(res, nullptr);
        EXPECT_EQ(res->mRows, g.rows);
        EXPECT_EQ(res->mCols, g.cols);
        EXPECT_EQ(res->mTotal, g.rows * g.cols);
        EXPECT_EQ(res->mHorizontal, g.horizontal);
    }

    const ImageAnimInfo& pp = Image(*mApp, u"IMG_PP")->mAnimInfo;
    EXPECT_EQ(pp.mType, kAnimPingPong);
    EXPECT_EQ(pp.mFrameMap, (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_EQ(pp.mTotalTime, 300);

    Res::ImageRes* still = Image(*mApp, u"IMG_STILL");
    EXPECT_EQ(still->mAnimInfo.mType, kAnimNone);
    EXPECT_EQ(still->mAnimInfo.mFrameDelay, 1);
    EXPECT_TRUE(still->mAnimInfo.mFrameMap.empty());
    EXPECT_EQ(still->mAnimInfo.mCelCount, 3);
    EXPECT_FALSE(still->mSplice);

    // Eight frames: delays 5 (begin), 30, six of the frame delay with the last replaced by 70.
    const ImageAnimInfo& seq = Image(*mApp, u"IMG_SEQ")->mAnimInfo;
    EXPECT_EQ(seq.mPerFrameDelays, (std::vector<int32_t>{5, 30, 10, 10, 10, 10, 10, 70}));
    EXPECT_EQ(seq.mTotalTime, 155);
    EXPECT_EQ(seq.mSequenceTotalTime, 77);

    Res::ImageRes* look = Image(*mApp, u"IMG_LOOK");
    EXPECT_EQ(look->mColorizeAlpha, 255);
    EXPECT_EQ(look->mRotation, 90);
    EXPECT_FALSE(look->mPurgeBits);
    EXPECT_FALSE(look->mAutoFindAlpha);
    EXPECT_EQ(look->mWrapMode, 1);
    EXPECT_TRUE(look->mHasRect);
    EXPECT_EQ(look->mRectHeight, 4);
    EXPECT_EQ(look->mXMLAttributes[u"alias"], u"kept");

    auto* sound = static_cast<Res::SoundRes*>(Manager()->FindRes(Res::kSoundRes, u"IMG_title"));
    ASSERT_NE(sound, nullptr);  // an image and a sound may share an identifier
    EXPECT_EQ(sound->mPath, u"/snd");
    EXPECT_EQ(sound->mVolume, 100);
    EXPECT_EQ(sound->mChannels, 2);
    EXPECT_EQ(sound->mSoundId, -1);
    auto* ttf = static_cast<Res::FontRes*>(Manager()->FindRes(Res::kFontRes, u"TTF"));
    EXPECT_TRUE(ttf->mTrueType);
    EXPECT_EQ(ttf->mSize, 12);
    EXPECT_FALSE(static_cast<Res::FontRes*>(Manager()->FindRes(Res::kFontRes, u"BMP"))->mTrueType);
    EXPECT_TRUE(static_cast<Res::MusicRes*>(Manager()->FindRes(Res::kMusicRes, u"MUS"))->mForceLoad);
    EXPECT_TRUE(static_cast<Res::MovieRes*>(Manager()->FindRes(Res::kMovieRes, u"MOV"))->mPreload);

    // "Menu" and "MENU" are one group, in document order.
    const Res::ResList* group = Manager()->GetGroupList(u"menu");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->size(), 19u);
    EXPECT_EQ(group->front()->mId, u"IMG_title");
    EXPECT_EQ(group->back()->mId, u"MOV");
}

TEST_F(ResourceManagerTest, FrameTimesOfHugeDelaysStopAtTheLargestTime)
{
    // Delays near the int32_t bound, times the frame count, used to wrap to negative times.
    const std::string manifest =
        Manifest(Section("<Image path=\"p\" id=\"LOOP\" anim=\"loop\" cols=\"4\" framedelay=\"2147483647\"/>"
                         "<Image path=\"p\" id=\"SEQ\" anim=\"sequence\" cols=\"4\" framedelay=\"2000000000\" "
                         "frames_per_sequence=\"2\"/>"
                         "<Image path=\"p\" id=\"LIST\" anim=\"loop\" cols=\"3\" "
                         "perframedelay=\"2147483647,2147483647,2147483647\"/>",
                         "G"));
    ASSERT_TRUE(Manager()->ParseText(manifest)) << WStringToString(Manager()->GetErrorText());
    const int32_t most = std::numeric_limits<int32_t>::max();
    for (const char16_t* id : {u"LOOP", u"SEQ", u"LIST"}) {
        SCOPED_TRACE(WStringToString(id));
        const ImageAnimInfo& anim = Image(*mApp, id)->mAnimInfo;
        EXPECT_EQ(anim.mTotalTime, most);
        EXPECT_GT(anim.mSequenceTotalTime, 0);
        EXPECT_GT(anim.GetTotalTime(), 0);
    }
    ImageAnimInfo bare;
    bare.mFrameDelay = most;
    bare.mCelCount = 3;
    EXPECT_EQ(bare.GetTotalTime(), most);
}

TEST_F(ResourceManagerTest, InvalidManifestValuesFailOnceAndStopTheParse)
{
    const std::string img = "<Image path=\"p\" id=\"X\" ";
    const std::string parse = "Sexy::ResourceManager::ParseImageResource : ERROR : ";
    struct Case {
        std::string body;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"<Bogus/>", "Sexy::ResourceManager::ParseResources : ERROR : Invalid Section 'Bogus'."},
        {"text", "Sexy::ResourceManager::ParseResources : ERROR : Invalid Section ''."},
        {"<Image id=\"X\" path=\"\"/>", "Sexy::ResourceManager::ParseCommonResource : ERROR : No path specified."},
        {"<Image path=\"a\" id=\"X\"/><Image path=\"b\" id=\"X\"/>",
         "Sexy::ResourceManager::ParseCommonResource : ERROR : Resource 'X' already defined."},
        {img + "wrapmode=\"Clamp\"/>", parse + "Invalid wrap mode: 'Clamp'"},
        {img + "anim=\"Bounce\"/>", parse + "Invalid animation type: 'Bounce'"},
        {img + "colorize=\"1,2,3\"/>", parse + "Colorize color out of range."},
        {img + "colorize=\"1,2,3,256\"/>", parse + "Colorize color out of range."},
        {img + "rotation=\"0\"/>", parse + "Invalid rotation value."},
        {img + "rect=\"1,2,3\"/>", parse + "Invalid rect value."},
        {img + "rows=\"0\"/>", parse + "Invalid rows value."},
        {img + "cols=\"-1\"/>", parse + "Invalid cols value."},
        {img + "cols=\"4097\"/>", parse + "Invalid cols value."},
        {img + "rows=\"2\" cols=\"2\" total=\"5\"/>", parse + "Invalid total value."},
        {img + "anim=\"pingpong\" rows=\"4096\" cols=\"4096\"/>", parse + "Invalid cel count."},
        {img + "rows=\"257\" cols=\"256\"/>", parse + "Invalid cel count."},
        {img + "anim=\"sequence\" rows=\"4\" frames_per_sequence=\"5\" perframedelay=\"1\"/>",
         parse + "Invalid frames_per_sequence value."},
        {img + "anim=\"loop\" framemap=\"" + std::string(Res::kMaxListNumbers, ',') + "\"/>",
         parse + "Too many numbers in 'framemap'."},
        {"<Sound path=\"s\" channels_count=\"0\"/>", "Sexy::ResourceManager::ParseSoundResource : ERROR : Failed to "
                                                     "load sound: s, modifier 'channels_count' must be in range "
                                                     "[1..100]."},
        {"<Sound path=\"s\" volume=\"101\"/>", "Sexy::ResourceManager::ParseSoundResource : ERROR : Failed to load "
                                               "sound: s, modifier volume must be in range [MIN_VOLUME..MAX_VOLUME]."},
        {"<Music path=\"m\" volume=\"-1\"/>", "Sexy::ResourceManager::ParseMusicResource : ERROR : Failed to load "
                                              "stream: m, modifier volume must be in range [MIN_VOLUME..MAX_VOLUME]"},
        {"<Font path=\"f.ttf\"/>", "Sexy::ResourceManager::ParseFontResource : ERROR : FreeType Font needs modifier "
                                   "'size'."},
        {"<Font path=\"f.ttf\" size=\"0\"/>", "Sexy::ResourceManager::ParseFontResource : ERROR : Free Type Font "
                                              "modifier 'size' out of range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 80));
        ResApp* app = &Fresh();
        // A second bad element and a later section must not be read.
        EXPECT_FALSE(
            app->Res()->ParseText(Manifest(Section(c.body + "<Image path=\"q\" id=\"AFTER\" rotation=\"1\"/>") +
                                           Section("<Image path=\"r\" id=\"LATER\"/>", "H"))));
        EXPECT_EQ(WStringToString(app->Res()->GetErrorText()), c.message);
        ASSERT_EQ(app->Boxes().size(), 1u);
        EXPECT_EQ(WStringToString(app->Boxes()[0]), c.message);
        EXPECT_EQ(app->Res()->FindRes(Res::kImageRes, u"AFTER"), nullptr);
        EXPECT_EQ(app->Res()->FindRes(Res::kImageRes, u"LATER"), nullptr);
    }
}

// A picture's geometry that drawing code needs (where a count stands on it, how a cloud shares its height)
// comes with the picture as attributes of its record; drawing code asks for a number through the widgets'
// host, and a picture that does not give it is logged once as a warning, the fallback used.
TEST_F(ResourceManagerTest, AnImagesGeometryAttributesReachDrawingCodeAndAPictureWithoutThemIsLogged)
{
    ASSERT_TRUE(
        Manager()->ParseText(Manifest(Section("<Image path=\"p\" id=\"CLOUD\" tail_share=\"5\" body_edge=\"four\"/>"
                                              "<Sound path=\"s\" id=\"SOUND\" tail_share=\"7\"/>"))));
    EXPECT_EQ(Manager()->GetImageAttribute(u"CLOUD", u"tail_share"), u"5");
    EXPECT_EQ(Manager()->GetImageAttribute(u"CLOUD", u"count_x"), u"");
    EXPECT_EQ(Manager()->GetImageAttribute(u"SOUND", u"tail_share"), u"") << "not an image";
    EXPECT_EQ(Manager()->GetImageAttribute(u"NOPE", u"tail_share"), u"");

    enginetest::LogCapture log;
    const struct {
        const char* picture;
        const char* attribute;
        int32_t expected;
        bool warned;
    } cases[] = {
        {"CLOUD", "tail_share", 5, false},
        {"CLOUD", "body_edge", 9, true},  // not a whole number
        {"CLOUD", "count_x", 9, true},
        {"NOPE", "tail_share", 9, true},
    };
    for (const auto& c : cases) {
        for (int32_t asked = 0; asked < 2; ++asked)
            EXPECT_EQ(GetGlobalImageNumber(c.picture, c.attribute, 9), c.expected) << c.picture << " " << c.attribute;
        const std::string line = std::string("WARNING : the picture ") + c.picture + " gives no whole number \"" +
                                 c.attribute + "\"; 9 is used";
        const std::string text = log.text();
        const size_t first = text.find(line);
        EXPECT_EQ(first != std::string::npos, c.warned) << line << "\n" << text;
        if (c.warned) {
            EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged once: " << line;
        }
    }
}

TEST_F(ResourceManagerTest, ManifestStructureErrors)
{
    {
        enginetest::LogCapture log;
        EXPECT_FALSE(Manager()->ParseText("<Other><Resources id=\"G\"/></Other>"));
        EXPECT_TRUE(log.contains("Sexy::ResourceManager::DoParseResources : ERROR : Expecting ResourceManifest tag."));
        EXPECT_TRUE(mApp->Boxes().empty());
    }
    EXPECT_FALSE(Manager()->ParseText(Manifest("<Other/>")));
    EXPECT_EQ(Manager()->GetErrorText(),
              u"Sexy::ResourceManager::DoParseResources : ERROR : XML has no section 'Resources'.");

    // A section without id is reported and still read, into the group of the empty name.
    ResApp& app = Fresh();
    EXPECT_TRUE(app.Res()->ParseText(Manifest("<Resources><Image path=\"a\" id=\"A\"/></Resources>")));
    EXPECT_EQ(app.Res()->GetErrorText(), u"Sexy::ResourceManager::DoParseResources : ERROR : No id specified.");
    EXPECT_EQ(app.Res()->CountGroupResources(u""), 1);
    ASSERT_NE(app.Res()->GetGroupList(u""), nullptr);
    EXPECT_EQ(app.Res()->GetGroupList(u"")->size(), 1u);
}

TEST_F(ResourceManagerTest, ManifestFileAndItsPlainOverride)
{
    enginetest::ScratchFolder folder("manifest");
    folder.write("given.xml", Manifest(Section("<Image path=\"a\" id=\"GIVEN\"/>")));
    {
        enginetest::LogCapture log;
        EXPECT_FALSE(Manager()->ParseResourcesFile(u"absent/resources.xml"));
        EXPECT_TRUE(log.contains("Sexy::ResourceManager::ParseResourcesFile : ERROR : Resource file not found: "
                                 "absent/resources.xml, error: File was not found"));
        EXPECT_TRUE(mApp->Boxes().empty());
    }
    EXPECT_TRUE(Manager()->ParseResourcesFile(StringToWString(folder / "given.xml")));
    EXPECT_NE(Manager()->FindRes(Res::kImageRes, u"GIVEN"), nullptr);

    // The override is looked for in the working folder, which the other tests of this program share while they
    // run at once: it is written in a folder of this process's own, made the working folder for the parse.
    const std::string own = "override-" + std::to_string(getpid());
    mkdir(own.c_str(), 0755);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(own.c_str()), 0);
    mkdir("res", 0755);
    mkdir("res/xml", 0755);
    widgets_test::WriteText("res/xml/res_processed.xml", Manifest(Section("<Image path=\"b\" id=\"PROCESSED\"/>")));
    widgets_test::WriteText("given.xml", Manifest(Section("<Image path=\"a\" id=\"GIVEN\"/>")));
    ResApp& other = Fresh();
    const bool parsed = other.Res()->ParseResourcesFile(u"given.xml");
    std::remove("res/xml/res_processed.xml");
    std::remove("given.xml");
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(parsed);
    EXPECT_NE(other.Res()->FindRes(Res::kImageRes, u"PROCESSED"), nullptr);
    EXPECT_EQ(other.Res()->FindRes(Res::kImageRes, u"GIVEN"), nullptr);
}

namespace {

// Media of the loading tests, written into a scratch folder of the working folder.
class LoadingTest : public ResourceManagerTest {
protected:
    void SetUp() override
    {
        ResourceManagerTest::SetUp();
        widgets_test::WriteSolidPng(mDir + "/red.png", 8, 8, 0xFF0000FFu);
        widgets_test::WriteSolidPng(mDir + "/wide.png", 64, 64, 0xFF00FF00u);
        mHaveFont = widgets_test::CopyDejaVu(mDir + "/face.ttf");
        widgets_test::WriteText(mDir + "/broken.wav", "RIFF....WAVEnot a sound");
        using namespace soundfixtures;
        const fixturebytes::Bytes wav = SimpleWav(1, 22050, Tone(1, 22050, 0.05));
        const fixturebytes::Bytes ogg = Vorbis(2, 22050, Tone(2, 22050, 1.0, 330.0));
        widgets_test::WriteText(mDir + "/beep.wav", std::string(wav.begin(), wav.end()));
        widgets_test::WriteText(mDir + "/music.ogg", std::string(ogg.begin(), ogg.end()));
    }
    void TearDown() override
    {
        ResourceManagerTest::TearDown();
        std::system(("rm -rf '" + mDir + "'").c_str());
    }
    bool Parse(const std::string& sections)
    {
        return Manager()->ParseText(
            Manifest("<Resources id=\"_\"><SetDefaults path=\"" + mDir + "\"/></Resources>" + sections));
    }
    std::u16string Path(const std::string& name) { return StringToWString(mDir + "/" + name); }

    const std::string mDir = "resmedia-" + std::to_string(getpid());
    bool mHaveFont = false;
};

int32_t Alpha(uint32_t pixel)
{
    return int32_t(pixel >> 24);
}

}  // namespace

TEST_F(LoadingTest, GroupsLoadOnceAndTheGettersHandOutWhatTheyLoaded)
{
    ASSERT_TRUE(Parse(Section("<Image path=\"red\" id=\"RED\" rows=\"2\" anim=\"loop\"/>"
                              "<Image path=\"!program\" id=\"PROG\"/>"
                              "<Sound path=\"beep.wav\" id=\"BEEP\" volume=\"50\"/>"
                              "<Music path=\"music.ogg\" id=\"MUS\" volume=\"40\"/>"
                              "<Font path=\"face.ttf\" id=\"FACE\" size=\"14\"/>",
                              "MAIN") +
                      Section("<Image path=\"wide\" id=\"WIDE\"/>", "OTHER")));
    EXPECT_EQ(Manager()->CountGroupResources(u"MAIN"), 4);  // the program's image is not counted
    EXPECT_EQ(Manager()->CountGroupResources(u"main"), 0);  // exact names here
    EXPECT_EQ(Manager()->CountGroupResources(u""), 6);
    EXPECT_EQ(Manager()->GetImage(u"RED").Get(), nullptr);
    EXPECT_EQ(Manager()->GetSound(u"BEEP"), -1);

    ASSERT_TRUE(Manager()->LoadGroup(u"MAIN"));
    EXPECT_TRUE(Manager()->IsGroupLoaded(u"main"));
    SharedItemRef<SexyImage> red = Manager()->GetImageThrow(u"RED");
    ASSERT_NE(red.Get(), nullptr);
    EXPECT_EQ(red->GetRows(), 2);
    EXPECT_EQ(red->GetAnimInfo().mType, kAnimLoop);
    EXPECT_EQ(red->GetFrames().size(), 2u);
    EXPECT_EQ(Manager()->GetImage(u"RED").Get(), red.Get());
    EXPECT_GE(Manager()->GetSoundThrow(u"BEEP"), 0);
    EXPECT_EQ(Manager()->GetSound(u"BEEP"), Manager()->GetSoundThrow(u"BEEP"));
    EXPECT_EQ(mApp->GetGlobalSound("BEEP"), Manager()->GetSoundThrow(u"BEEP"));
    EXPECT_EQ(mApp->GetGlobalSound("NOPE"), -1);
    const int32_t stream = Manager()->GetMusicThrow(u"MUS");
    EXPECT_EQ(static_cast<MusicManager*>(mApp->GetMusicManager())->GetCurrentStreamVolume(stream), 40);
    if (mHaveFont) {
        EXPECT_NE(Manager()->GetFontThrow(u"FACE").Get(), nullptr);
        EXPECT_NE(mApp->GetFontThrow(u"FACE").Get(), nullptr);  // the application answers through the manager
    }
    EXPECT_EQ(mApp->GetImageThrow(u"RED").Get(), red.Get());
    EXPECT_EQ(mApp->GetLoadedImage(u"RED").Get(), red.Get());

    // Loaded twice: nothing new is loaded.
    const size_t loaded = mApp->GetImageManager()->GetLoadedCount();
    ASSERT_TRUE(Manager()->LoadGroup(u"MAIN"));
    EXPECT_EQ(mApp->GetImageManager()->GetLoadedCount(), loaded);
    EXPECT_EQ(Manager()->GetImageThrow(u"RED").Get(), red.Get());

    // An unknown group loads nothing and succeeds.
    EXPECT_TRUE(Manager()->LoadGroup(u"NO_SUCH_GROUP"));

    // The empty name unloads every kind.
    ASSERT_TRUE(Manager()->LoadGroup(u"OTHER"));
    Manager()->UnloadGroup(u"");
    EXPECT_EQ(Manager()->GetImage(u"WIDE").Get(), nullptr);
    EXPECT_EQ(Manager()->GetImage(u"RED").Get(), nullptr);
    EXPECT_EQ(Manager()->GetSound(u"BEEP"), -1);
    EXPECT_EQ(static_cast<Res::MusicRes*>(Manager()->FindRes(Res::kMusicRes, u"MUS"))->mStreamId, -1);
    EXPECT_FALSE(Manager()->FindRes(Res::kFontRes, u"FACE")->IsLoaded());
    EXPECT_TRUE(mApp->Boxes().empty());
}

TEST_F(LoadingTest, LoadedPicturesGiveTheirFileBytesBackUnlessTheyKeepTheirBits)
{
    ASSERT_TRUE(
        Parse(Section("<Image path=\"red\" id=\"RED\"/><Image path=\"wide\" id=\"WIDE\" nopurge=\"\"/>", "MAIN")));
    const size_t before = CountImageDataItems();
    ASSERT_TRUE(Manager()->LoadGroup(u"MAIN"));
    // Only the picture that keeps its bits keeps its file's bytes.
    EXPECT_EQ(CountImageDataItems(), before + 1);
    EXPECT_EQ(AcquireImageDataItem(WStringToString(Path("red"))), nullptr);

    // The pixels of a picture without its bytes are read from its file again: the same as from the bytes.
    SexyImage fromBytes;
    ASSERT_TRUE(fromBytes.Load(Path("red"), false, true, false));
    const uint32_t* expected = fromBytes.GetPixels();
    SharedItemRef<SexyImage> red = Manager()->GetImageThrow(u"RED");
    const uint32_t* pixels = red->GetPixels();
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(red->GetPictureWidth(), 8);
    EXPECT_EQ(red->GetPictureHeight(), 8);
    EXPECT_TRUE(std::equal(pixels, pixels + 64, expected));
}

TEST_F(LoadingTest, TheLatchKeepsTheFirstFailureUntilTheNextGroupBegins)
{
    ASSERT_TRUE(Parse(Section("<Image path=\"red\" id=\"RED\"/>", "GOOD") +
                      Section("<Sound path=\"broken\" id=\"BROKEN\"/><Image path=\"absent\" id=\"GONE\"/>"
                              "<Image path=\"wide\" id=\"WIDE\"/>",
                              "BAD")));
    {
        enginetest::LogCapture log;
        EXPECT_FALSE(Manager()->LoadGroup(u"BAD"));
        EXPECT_TRUE(log.contains("Failed to load sound: " + mDir + "/broken"));
    }
    const std::u16string first = u"Failed to load image: " + Path("absent");
    EXPECT_EQ(Manager()->GetErrorText(), first);
    EXPECT_FALSE(Manager()->IsGroupLoaded(u"BAD"));
    EXPECT_EQ(Manager()->GetImage(u"WIDE").Get(), nullptr);  // the walk stopped at the failure
    EXPECT_EQ(mApp->Boxes(), std::vector<std::u16string>{first});

    // A sound that cannot be decoded did not stop the group, but its getter fails, with the first error.
    try {
        Manager()->GetSoundThrow(u"BROKEN");
        ADD_FAILURE() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_EQ(e.GetMessage(), first);
    }
    Res::ResourceGroupCursor cursor;
    cursor.mName = u"GOOD";
    cursor.mList = nullptr;
    EXPECT_FALSE(Manager()->LoadNextGroupResource(cursor));  // no list yet

    // BeginGroupLoad clears the latch; steps load one resource each.
    Manager()->BeginGroupLoad(cursor);
    EXPECT_TRUE(Manager()->GetErrorText().empty());
    EXPECT_TRUE(Manager()->LoadNextGroupResource(cursor));
    EXPECT_FALSE(Manager()->LoadNextGroupResource(cursor));
    EXPECT_FALSE(Manager()->HadError());
    SharedItemRef<SexyImage> red = Manager()->GetImageThrow(u"RED");
    EXPECT_NE(red.Get(), nullptr);

    // After an unload the getter throws with the not-found message as the first failure.
    Manager()->UnloadGroup(u"GOOD");
    try {
        Manager()->GetImageThrow(u"RED");
        ADD_FAILURE() << "no exception";
    } catch (const ResourceManagerException& e) {
        EXPECT_EQ(e.GetMessage(), u"Sexy::ResourceManager::GetImageThrow : ERROR : Image resource not found: RED");
    }
    EXPECT_THROW(Manager()->GetMovieThrow(u"NONE"), ResourceManagerException);
    EXPECT_EQ(Manager()->GetErrorText(),
              u"Sexy::ResourceManager::GetImageThrow : ERROR : Image resource not found: RED");
}

TEST_F(LoadingTest, AFailedMovieLeavesItsRecordEmpty)
{
    ASSERT_TRUE(Parse(Section("<Movie path=\"missing.ogv\" id=\"MOV\" preload=\"\"/>", "MOVIES")));
    EXPECT_FALSE(Manager()->LoadGroup(u"MOVIES"));
    EXPECT_EQ(Manager()->GetErrorText(),
              u"Sexy::ResourceManager::DoLoadMovie : ERROR : Failed to load Movie: " + Path("missing.ogv"));
    EXPECT_FALSE(Manager()->FindRes(Res::kMovieRes, u"MOV")->IsLoaded());
    EXPECT_THROW(Manager()->GetMovieThrow(u"MOV"), ResourceManagerException);
}

// The game plays on without a piece of music: its group loads the rest with no error and no box.
TEST_F(LoadingTest, AMissingPieceOfMusicLeavesItsGroupLoading)
{
    ASSERT_TRUE(Parse(Section("<Music path=\"missing.ogg\" id=\"MUS\"/><Image path=\"red\" id=\"RED\"/>", "MUSIC")));
    EXPECT_TRUE(Manager()->LoadGroup(u"MUSIC"));
    EXPECT_FALSE(Manager()->HadError());
    EXPECT_TRUE(mApp->Boxes().empty());
    EXPECT_NE(Manager()->GetImage(u"RED").Get(), nullptr);
    EXPECT_FALSE(Manager()->FindRes(Res::kMusicRes, u"MUS")->IsLoaded());
}

TEST_F(LoadingTest, AFontWhoseFileIsMissingOrBrokenFailsItsGroup)
{
    widgets_test::WriteText(mDir + "/junk.ttf", "not a font");
    widgets_test::WriteText(mDir + "/junk.xml", "<VizidFont");
    for (const char* name : {"missing.ttf", "junk.ttf", "missing.xml", "junk.xml"}) {
        SCOPED_TRACE(name);
        ResApp* app = &Fresh();
        ASSERT_TRUE(app->Res()->ParseText(
            Manifest("<Resources id=\"_\"><SetDefaults path=\"" + mDir + "\"/></Resources>" +
                     Section("<Font path=\"" + std::string(name) + "\" id=\"F\" size=\"12\"/>", "FONTS"))));
        EXPECT_FALSE(app->Res()->LoadGroup(u"FONTS"));
        EXPECT_EQ(app->Res()->GetErrorText(), u"Failed to load font: " + Path(name));
        EXPECT_FALSE(app->Res()->FindRes(Res::kFontRes, u"F")->IsLoaded());
    }
}

TEST_F(LoadingTest, ScalesFollowTheirTextForms)
{
    struct Case {
        const char* x;
        const char* y;
        int32_t width, height;  // 0: the load fails
        const char* error;
    };
    const Case cases[] = {
        {"50%", "32px", 32, 32, ""},
        {"", "", 64, 64, ""},
        {"1.5", "25%", 96, 16, ""},
        {"0%", "", 0, 0, "Scale X out of range: "},
        {"99999999999%", "", 0, 0, "Scale X out of range: "},
        {"", "99999999999%", 0, 0, "Scale Y out of range: "},
        {"0px", "", 0, 0, "Scale X out of range: "},
        {"", "4294967360px", 0, 0, "Scale Y out of range: "},
        {"wide", "", 0, 0, "Scale X out of range: "},
        {"", "-2", 0, 0, "Scale Y out of range: "},
        {"1000", "", 0, 0, "Scale X out of range: "},
        {"500", "500", 0, 0, "Scale Y out of range: "},  // each side fits, the picture does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " / " + c.y);
        Fresh();
        std::string attributes;
        if (*c.x) attributes += std::string(" scalex=\"") + c.x + "\"";
        if (*c.y) attributes += std::string(" scaley=\"") + c.y + "\"";
        ASSERT_TRUE(Parse(Section("<Image path=\"wide\" id=\"W\"" + attributes + "/>", "S")));
        const bool loaded = Manager()->LoadGroup(u"S");
        if (c.width == 0) {
            EXPECT_FALSE(loaded);
            EXPECT_EQ(WStringToString(Manager()->GetErrorText()),
                      std::string("Sexy::ResourceManager::DoLoadImage : ERROR : ") + c.error + "W");
            continue;
        }
        ASSERT_TRUE(loaded);
        SharedItemRef<SexyImage> image = Manager()->GetImageThrow(u"W");
        EXPECT_EQ(image->GetWidth(), c.width);
        EXPECT_EQ(image->GetHeight(), c.height);
    }
}

TEST_F(LoadingTest, APictureStillHeldWhenItsGroupLoadsAgainIsTakenUpWithItsChangesMadeOnce)
{
    // Each change would show twice on a second pass: the size halved again, the colour darkened again.
    const char* const cases[] = {"scalex=\"50%\"", "colorize=\"128,128,128,255\"", "hue=\"60\"",
                                 "scalex=\"50%\" colorize=\"128,128,128,255\""};
    for (const char* attributes : cases) {
        SCOPED_TRACE(attributes);
        Fresh();
        ASSERT_TRUE(Parse(Section(std::string("<Image path=\"wide\" id=\"W\" ") + attributes + "/>", "G")));
        ASSERT_TRUE(Manager()->LoadGroup(u"G"));
        const SharedItemRef<SexyImage> held = Manager()->GetImageThrow(u"W");
        ASSERT_NE(held.Get(), nullptr);
        const int32_t width = held->GetWidth();
        const int32_t height = held->GetHeight();
        ASSERT_NE(held->GetPixels(), nullptr);
        const std::vector<uint32_t> pixels(held->GetPixels(), held->GetPixels() + size_t(width) * size_t(height));

        Manager()->UnloadGroup(u"G");
        EXPECT_EQ(Manager()->GetImage(u"W").Get(), nullptr);
        ASSERT_TRUE(Manager()->LoadGroup(u"G"));
        const SharedItemRef<SexyImage> again = Manager()->GetImageThrow(u"W");
        EXPECT_EQ(again.Get(), held.Get());
        EXPECT_EQ(again->GetWidth(), width);
        EXPECT_EQ(again->GetHeight(), height);
        ASSERT_NE(again->GetPixels(), nullptr);
        EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), again->GetPixels()));
        EXPECT_FALSE(Manager()->HadError());
    }
}

TEST_F(LoadingTest, AlphaImagesAndGridsSetTheAlphaOfEveryPixel)
{
    // The alpha source's blue channel (byte 0 of an image pixel) goes into the alpha byte.
    std::vector<uint32_t> alpha(8 * 8);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = 0xFF000000u | uint32_t(i * 3) << 16;
    widgets_test::WritePng(mDir + "/alpha.png", 8, 8, alpha);
    widgets_test::WriteSolidPng(mDir + "/alpha9.png", 9, 8, 0xFFFFFFFFu);
    // A 2 x 2 grid of 4 x 4 cels; the grid alpha is one cel.
    std::vector<uint32_t> cel(4 * 4);
    for (size_t i = 0; i < cel.size(); ++i) cel[i] = 0xFF000000u | uint32_t(i * 10) << 16;
    widgets_test::WritePng(mDir + "/cel.png", 4, 4, cel);
    widgets_test::WriteSolidPng(mDir + "/cel5.png", 5, 4, 0xFFFFFFFFu);

    ASSERT_TRUE(
        Parse(Section("<Image path=\"red\" id=\"A\" alphaimage=\"" + mDir +
                          "/alpha.png\"/>"
                          "<Image path=\"red\" id=\"G\" rows=\"2\" cols=\"2\" alphagrid=\"" +
                          mDir + "/cel.png\"/>",
                      "OK") +
              Section("<Image path=\"red\" id=\"A9\" alphaimage=\"" + mDir + "/alpha9.png\"/>", "WIDE_ALPHA") +
              Section("<Image path=\"red\" id=\"G5\" rows=\"2\" cols=\"2\" alphagrid=\"" + mDir + "/cel5.png\"/>",
                      "WIDE_GRID")));
    ASSERT_TRUE(Manager()->LoadGroup(u"OK"));
    SharedItemRef<SexyImage> a = Manager()->GetImageThrow(u"A");
    const uint32_t* pixels = a->GetPixels();
    ASSERT_NE(pixels, nullptr);
    for (int32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(Alpha(pixels[i]), i * 3) << i;
        EXPECT_EQ(pixels[i] & 0xFFFFFFu, 0xFF0000u) << i;  // red, in the image's own order
    }
    SharedItemRef<SexyImage> g = Manager()->GetImageThrow(u"G");
    pixels = g->GetPixels();
    ASSERT_NE(pixels, nullptr);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(Alpha(pixels[y * 8 + x]), ((y % 4) * 4 + x % 4) * 10) << x << "," << y;

    EXPECT_FALSE(Manager()->LoadGroup(u"WIDE_ALPHA"));
    EXPECT_EQ(Manager()->GetErrorText(), u"Sexy::ResourceManager::LoadAlphaImage : ERROR : AlphaImage size mismatch "
                                         u"between " +
                                             Path("red") + u" and " + Path("alpha9.png"));
    EXPECT_FALSE(Manager()->LoadGroup(u"WIDE_GRID"));
    EXPECT_EQ(Manager()->GetErrorText(), u"Sexy::ResourceManager::LoadAlphaGridImage : ERROR : AlphaGridImage size "
                                         u"mismatch between " +
                                             Path("red") + u" and " + Path("cel5.png"));
}

TEST_F(LoadingTest, LoadingThreadsStepGroupsWhileTheMainThreadLooksUp)
{
    std::string sections;
    for (int group = 0; group < 3; ++group) {
        std::string body;
        for (int i = 0; i < 20; ++i)
            body += "<Image path=\"red\" id=\"I" + std::to_string(group) + "_" + std::to_string(i) +
                    "\" rows=\"2\" cols=\"2\" scalex=\"50%\"/>";
        sections += Section(body, "T" + std::to_string(group));
    }
    ASSERT_TRUE(Parse(sections));
    std::atomic<int> running{3};
    std::vector<std::thread> threads;
    for (int group = 0; group < 3; ++group) {
        threads.emplace_back([this, group, &running] {
            Res::ResourceGroupCursor cursor;
            cursor.mName = u"T" + StringToWString(std::to_string(group));
            Manager()->BeginGroupLoad(cursor);
            while (Manager()->LoadNextGroupResource(cursor)) std::this_thread::yield();
            --running;
        });
    }
    int seen = 0;
    while (running.load() > 0 || seen == 0) {
        for (int group = 0; group < 3; ++group) {
            for (int i = 0; i < 20; ++i) {
                const std::u16string id = StringToWString("I" + std::to_string(group) + "_" + std::to_string(i));
                SharedItemRef<SexyImage> image = Manager()->GetImage(id);
                if (!image.Get()) continue;
                // A published image is complete: grid, frames and scale are all in place.
                ++seen;
                EXPECT_EQ(image->GetColumns(), 2);
                EXPECT_EQ(image->GetFrames().size(), 4u);
                EXPECT_EQ(image->GetWidth(), 4);
            }
        }
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_FALSE(Manager()->HadError());
    for (int group = 0; group < 3; ++group)
        for (int i = 0; i < 20; ++i)
            EXPECT_NE(Manager()->GetImage(StringToWString("I" + std::to_string(group) + "_" + std::to_string(i))).Get(),
                      nullptr);
}

namespace {

// Uploads of the picture behind an image (the decode at its load included).
int PictureLoads(const SharedItemRef<SexyImage>& image)
{
    auto* picture = dynamic_cast<fakes::FakeGraphic*>(image->PeekPicture());
    return picture ? picture->log.count("loadPictureFromPtr") : -1;
}

}  // namespace

TEST_F(LoadingTest, WaitingPicturesUploadInTheOrderHandedOutWhileALevelLoads)
{
    widgets_test::WriteSolidPng(mDir + "/blue.png", 8, 8, 0xFFFF0000u);
    ASSERT_TRUE(Parse(Section("<Image path=\"red\" id=\"RED\"/><Image path=\"wide\" id=\"WIDE\"/>"
                              "<Image path=\"blue\" id=\"BLUE\"/><Image path=\"red\" id=\"SCALED\" scalex=\"50%\"/>",
                              "MAIN") +
                      Section("<Image path=\"blue\" id=\"GONE\"/>", "LEVEL")));
    ASSERT_TRUE(Manager()->LoadGroup(u"MAIN"));
    // Nothing handed out yet: nothing is uploaded.
    EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 0);

    SharedItemRef<SexyImage> wide = Manager()->GetImageThrow(u"WIDE");
    SharedItemRef<SexyImage> red = Manager()->GetImage(u"RED");
    SharedItemRef<SexyImage> scaled = Manager()->GetImage(u"SCALED");
    ASSERT_TRUE(wide->IsUploadWaiting());
    ASSERT_TRUE(red->IsUploadWaiting());
    // A picture with pixels of its own (scaled at its load) is no picture waiting for its file's upload.
    EXPECT_FALSE(scaled->IsUploadWaiting());
    const int wideLoads = PictureLoads(wide);
    const int redLoads = PictureLoads(red);

    // No time given: nothing is uploaded, and the pictures still wait.
    EXPECT_EQ(Manager()->UploadWaitingPictures(0.0), 0);
    EXPECT_TRUE(wide->IsUploadWaiting());

    // Another thread holding either lock: nothing is done, and nothing waits for the lock.
    for (KSysLock* held : {&GetImageLoadLock(), &Manager()->Lock()}) {
        std::atomic<bool> holding{false};
        std::atomic<bool> done{false};
        std::thread holder([&] {
            held->acquire();
            holding = true;
            while (!done) std::this_thread::yield();
            held->release();
        });
        while (!holding) std::this_thread::yield();
        EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 0);
        done = true;
        holder.join();
        EXPECT_TRUE(wide->IsUploadWaiting());
    }

    // Each handed-out picture is uploaded once; a second getter call or round uploads nothing again.
    EXPECT_EQ(Manager()->GetImage(u"WIDE").Get(), wide.Get());
    EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 2);
    EXPECT_FALSE(wide->IsUploadWaiting());
    EXPECT_FALSE(red->IsUploadWaiting());
    EXPECT_EQ(PictureLoads(wide), wideLoads + 1);
    EXPECT_EQ(PictureLoads(red), redLoads + 1);
    EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 0);
    // Their first use finds them uploaded.
    EXPECT_NE(wide->GetPicture(), nullptr);
    EXPECT_EQ(PictureLoads(wide), wideLoads + 1);

    // A record handed out and then unloaded is passed over.
    ASSERT_TRUE(Manager()->LoadGroup(u"LEVEL"));
    EXPECT_NE(Manager()->GetImage(u"GONE").Get(), nullptr);
    Manager()->UnloadGroup(u"LEVEL");
    EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 0);

    // The application's update uploads them only while the level loader runs.
    SharedItemRef<SexyImage> blue = Manager()->GetImage(u"BLUE");
    ASSERT_TRUE(blue->IsUploadWaiting());
    mApp->UpdateFrames();
    EXPECT_TRUE(blue->IsUploadWaiting());
    mApp->SetLevelLoaderRunning(true);
    mApp->UpdateFrames();
    mApp->SetLevelLoaderRunning(false);
    EXPECT_FALSE(blue->IsUploadWaiting());
    EXPECT_TRUE(mApp->Boxes().empty());
}

// The sample game's manifest, in the run folder the build assembles: the ctest entry
// "sample_manifest_loads" runs this test there; elsewhere it has nothing to read.
TEST_F(ResourceManagerTest, SampleManifestLoadsEveryGroup)
{
    RunFolder folder;
    ASSERT_TRUE(folder.entered) << "no run folder " << HARROWIND_RUN_DIR;
    ASSERT_TRUE(KMiscTools::fileExists("res/xml/resources.xml")) << "the build assembles the sample data";
    ASSERT_TRUE(Manager()->ParseResourcesFile(u"res/xml/resources.xml"));
    const char16_t* groups[] = {u"INIT",          u"LOADING_SCREEN",   u"SOUNDS",   u"MAIN_MENU",    u"MAP_MENU",
                                u"MENU",          u"INGAME_INTERFACE", u"COMICS",   u"COMICS_DEBUG", u"TUTORIAL",
                                u"LEVELS_SHARED", u"LEVEL_1_1",        u"LEVEL_1_2"};
    int32_t total = 0;
    for (const char16_t* group : groups) {
        SCOPED_TRACE(WStringToString(group));
        total += Manager()->CountGroupResources(group);
        EXPECT_TRUE(Manager()->LoadGroup(group)) << WStringToString(Manager()->GetErrorText());
    }
    EXPECT_EQ(total, Manager()->CountGroupResources(u""));
    EXPECT_EQ(Manager()->CountGroupResources(u"COMICS_DEBUG"), 0);
    EXPECT_TRUE(mApp->Boxes().empty());

    SharedItemRef<SexyImage> small = Manager()->GetImageThrow(u"IMG_I_INVENTORY_SMALL");
    EXPECT_EQ(small->GetWidth(), 32);
    EXPECT_EQ(small->GetHeight(), 32);
    SharedItemRef<SexyImage> general = Manager()->GetImageThrow(u"IMG_GENERAL1");
    EXPECT_EQ(general->GetAnimInfo().mType, kAnimSequence);
    EXPECT_EQ(general->GetTotalCels(), 32);
    EXPECT_EQ(Manager()->GetImageThrow(u"IMG_I_BUILDING_BTN")->GetTotalCels(), 18);
    EXPECT_EQ(Manager()->GetImageThrow(u"IMG_WAVES1")->GetAnimInfo().mFrameMap,
              (std::vector<int32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_NE(Manager()->GetImageThrow(u"IMG_TREE").Get(), nullptr);
    EXPECT_NE(Manager()->GetMovieThrow(u"MOV_INTRO"), nullptr);
    EXPECT_GE(Manager()->GetSoundThrow(u"SND_COIN"), 0);
    EXPECT_GE(Manager()->GetSoundThrow(u"SND_AMB_NIGHT"), 0);
    EXPECT_GE(Manager()->GetMusicThrow(u"MUS_WIN"), 0);
    EXPECT_NE(Manager()->GetFontThrow(u"FONT_DIGIT_20").Get(), nullptr);
    EXPECT_NE(Manager()->GetFontThrow(u"LFONT_21B").Get(), nullptr);
    EXPECT_FALSE(Manager()->HadError());
}

TEST_F(ResourceManagerTest, AResourceErrorWithExitEndsTheProcessAsAFailure)
{
    Manager()->Fail(u"broken");
    Manager()->ShowResourceError(false);  // shows the box and returns
    EXPECT_FALSE(mApp->IsShuttingDown());
    EXPECT_EXIT(Manager()->ShowResourceError(true), testing::ExitedWithCode(1), "");
}

TEST_F(LoadingTest, TheLoadingThreadGoesOnWhileAWaitingPictureUploads)
{
    // What a loading thread does while the main thread uploads WIDE. All but a reload of the picture's own
    // group must be done before the upload ends: the upload holds the image loading lock, not the manager's.
    struct Case {
        const char* name;
        bool doneDuringUpload;
        int32_t uploads;           // in the call that uploads WIDE
        int32_t heldDuringUpload;  // pictures the image manager holds once the other thread is done
        std::function<void(ResourceManager&, ImageManager&)> act;
    };
    const Case cases[] = {
        {"a getter of another record (then uploaded too)", true, 2, 2,
         [](ResourceManager& res, ImageManager&) { EXPECT_NE(res.GetImageThrow(u"RED").Get(), nullptr); }},
        {"a getter of the picture being uploaded", true, 1, 2,
         [](ResourceManager& res, ImageManager&) { EXPECT_NE(res.GetImage(u"WIDE").Get(), nullptr); }},
        // The upload's own handle keeps WIDE from the purge; RED, which nobody holds, goes.
        {"the group unloaded and what nobody holds purged", true, 1, 1,
         [](ResourceManager& res, ImageManager& images) {
             res.UnloadGroup(u"LEVEL");
             images.PurgeUnused(false);
         }},
        // Setting the same image up again waits for its upload.
        {"the group unloaded and loaded again", false, 1, 2,
         [](ResourceManager& res, ImageManager&) {
             res.UnloadGroup(u"LEVEL");
             EXPECT_TRUE(res.LoadGroup(u"LEVEL"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResApp& app = Fresh();
        ImageManager& images = *app.GetImageManager();
        ASSERT_TRUE(Parse(Section("<Image path=\"wide\" id=\"WIDE\"/><Image path=\"red\" id=\"RED\"/>", "LEVEL")));
        ASSERT_TRUE(Manager()->LoadGroup(u"LEVEL"));
        const int livePictures = fakes::FakeGraphic::liveCount();

        std::mutex lock;
        std::condition_variable changed;
        bool uploading = false;
        bool done = false;
        bool doneInTime = false;
        int32_t heldDuringUpload = -1;
        const SexyImage* wideImage = nullptr;
        {
            // Handed out and let go of: only the record and the image manager hold WIDE.
            SharedItemRef<SexyImage> wide = Manager()->GetImage(u"WIDE");
            ASSERT_TRUE(wide->IsUploadWaiting());
            wideImage = wide.Get();
            auto* picture = dynamic_cast<SizedGraphic*>(wide->PeekPicture());
            ASSERT_NE(picture, nullptr);
            picture->whileUploading = [&] {
                std::unique_lock<std::mutex> hold(lock);
                uploading = true;
                changed.notify_all();
                if (c.doneDuringUpload) {
                    doneInTime = changed.wait_for(hold, std::chrono::seconds(10), [&] { return done; });
                    heldDuringUpload = int32_t(images.GetLoadedCount());
                } else {
                    // Time for the reload to reach the picture.
                    hold.unlock();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            };
        }
        std::thread loader([&] {
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return uploading; });
            }
            c.act(*Manager(), images);
            std::lock_guard<std::mutex> hold(lock);
            done = true;
            changed.notify_all();
        });
        EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), c.uploads);
        loader.join();
        EXPECT_TRUE(uploading);
        EXPECT_FALSE(Manager()->HadError());
        if (c.doneDuringUpload) {
            EXPECT_TRUE(doneInTime);
            EXPECT_EQ(heldDuringUpload, c.heldDuringUpload);
        }

        const SharedItemRef<SexyImage> wide = Manager()->GetImage(u"WIDE");
        if (wide.Get()) {
            // Still held (or taken up again as it is): uploaded once, and not waiting any more.
            EXPECT_EQ(wide.Get(), wideImage);
            EXPECT_FALSE(wide->IsUploadWaiting());
            auto* picture = dynamic_cast<fakes::FakeGraphic*>(wide->PeekPicture());
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->log.count("loadPictureFromPtr"), 2);
            continue;
        }
        // Unloaded: the upload's handle is gone with the upload, and the next purge frees the picture.
        EXPECT_EQ(images.GetLoadedCount(), 1u);
        images.PurgeUnused(false);
        EXPECT_EQ(images.GetLoadedCount(), 0u);
        EXPECT_EQ(fakes::FakeGraphic::liveCount(), livePictures - 2);
    }
}

namespace {

// The PNG file's bytes with a text chunk whose check sum is wrong after its header: the decoder warns
// and goes on without the chunk.
std::string WithBadTextChunk(const std::string& png)
{
    const std::string chunk = std::string("\0\0\0\5tEXta\0bcd\0\0\0\0", 17);
    return png.substr(0, 33) + chunk + png.substr(33);
}

// The log's lines without their time stamps.
std::vector<std::string> LogLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        const size_t space = line.find(' ');
        lines.push_back(space == std::string::npos ? line : line.substr(space + 1));
        at = end + 1;
    }
    return lines;
}

}  // namespace

TEST_F(LoadingTest, PicturesDecodedAheadAreTakenUpByTheirGroupsLoad)
{
    TheDecodes().Clear();
    // RED has a colour of its own and is left to the load; WIDE is listed twice and decoded once.
    ASSERT_TRUE(Parse(Section("<Image path=\"wide\" id=\"WIDE\"/><Image path=\"wide\" id=\"WIDE2\"/>"
                              "<Image path=\"red\" id=\"RED\" colorize=\"128,128,128,255\"/>",
                              "LEVEL") +
                      Section("<Image path=\"red\" id=\"OTHER_RED\"/>", "OTHER")));
    const size_t pictures = CountKGraphicItems();
    Manager()->DecodeGroupAhead(u"level");  // group names are matched without regard to case
    EXPECT_EQ(Manager()->WaitForDecodeAhead(), 1u);
    ASSERT_EQ(TheDecodes().Of("wide.png").size(), 1u);
    EXPECT_NE(TheDecodes().Of("wide.png")[0], std::this_thread::get_id());
    EXPECT_EQ(CountKGraphicItems(), pictures + 1);

    // Another group's load leaves it be.
    ASSERT_TRUE(Manager()->LoadGroup(u"OTHER"));
    EXPECT_EQ(Manager()->WaitForDecodeAhead(), 1u);

    ASSERT_TRUE(Manager()->LoadGroup(u"LEVEL"));
    EXPECT_EQ(Manager()->WaitForDecodeAhead(), 0u);     // ended with the load
    EXPECT_EQ(TheDecodes().Of("wide.png").size(), 1u);  // the load decoded WIDE no more
    {
        const SharedItemRef<SexyImage> wide = Manager()->GetImageThrow(u"WIDE");
        EXPECT_EQ(wide->GetWidth(), 64);
        EXPECT_TRUE(wide->IsUploadWaiting());
        EXPECT_NE(wide->GetPixels(), nullptr);
        EXPECT_EQ(Manager()->GetImageThrow(u"WIDE2")->PeekPicture(), wide->PeekPicture());
    }
    EXPECT_FALSE(Manager()->HadError());

    // Unloaded, the pictures stay with the image manager until its purge: a decode-ahead meanwhile has
    // nothing to decode. Purged, they go.
    Manager()->UnloadGroup(u"");
    Manager()->DecodeGroupAhead(u"LEVEL");
    EXPECT_EQ(Manager()->WaitForDecodeAhead(), 0u);
    EXPECT_EQ(TheDecodes().Of("wide.png").size(), 1u);
    mApp->GetImageManager()->PurgeUnused(false);
    EXPECT_EQ(CountKGraphicItems(), pictures);
}

// A getter that hands out a picture waiting for its upload has the picture ask for its storage ahead (which
// it does only while a level opens), once while it is listed for its upload.
TEST_F(LoadingTest, AGetterHasAPictureWaitingForItsUploadAskForItsStorageAhead)
{
    ASSERT_TRUE(Parse(Section("<Image path=\"wide\" id=\"WIDE\"/>", "MAIN")));
    ASSERT_TRUE(Manager()->LoadGroup(u"MAIN"));
    const SharedItemRef<SexyImage> wide = Manager()->GetImageThrow(u"WIDE");
    ASSERT_TRUE(wide->IsUploadWaiting());
    auto* picture = dynamic_cast<fakes::FakeGraphic*>(wide->PeekPicture());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->log.count("prepareDecodedUpload"), 1);
    EXPECT_EQ(Manager()->GetImageThrow(u"WIDE").Get(), wide.Get());
    EXPECT_EQ(picture->log.count("prepareDecodedUpload"), 1);
}

// The decode-ahead's thread places, after its pictures, the glyphs of the loaded fonts of the group named
// with it (the interface the level's first frame measures), not those of other groups; with no picture to
// decode it is started for the fonts alone. A loading thread places a group's fonts itself likewise.
TEST_F(LoadingTest, TheGlyphsOfAGroupsFontsArePlacedAheadOfTheirFirstMeasure)
{
    if (!mHaveFont) GTEST_SKIP() << "no TrueType font to copy";
    ASSERT_TRUE(Parse(Section("<Image path=\"wide\" id=\"WIDE\"/>", "LEVEL") +
                      Section("<Font path=\"face.ttf\" id=\"FACE\" size=\"14\"/>", "HUD") +
                      Section("<Font path=\"face.ttf\" id=\"OTHER_FACE\" size=\"20\"/>", "OTHER") +
                      Section("<Font path=\"face.ttf\" id=\"MENU_FACE\" size=\"16\"/>", "MENU")));
    ASSERT_TRUE(Manager()->LoadGroup(u"HUD"));
    ASSERT_TRUE(Manager()->LoadGroup(u"OTHER"));
    ASSERT_TRUE(Manager()->LoadGroup(u"MENU"));
    const SharedItemRef<SexyFont> face = Manager()->GetFontThrow(u"FACE");
    const SharedItemRef<SexyFont> other = Manager()->GetFontThrow(u"OTHER_FACE");
    ASSERT_FALSE(face->IsFacePrepared());
    ASSERT_FALSE(other->IsFacePrepared());

    Manager()->DecodeGroupAhead(u"LEVEL", u"HUD");
    EXPECT_EQ(Manager()->WaitForDecodeAhead(), 1u);
    EXPECT_TRUE(face->IsFacePrepared());
    EXPECT_FALSE(other->IsFacePrepared());

    // A group without pictures: the fonts alone.
    Manager()->DecodeGroupAhead(u"HUD", u"OTHER");
    EXPECT_EQ(Manager()->WaitForDecodeAhead(), 0u);
    EXPECT_TRUE(other->IsFacePrepared());
    EXPECT_GT(other->StringWidth(u"Harrowind"), face->StringWidth(u"Harrowind"));

    const SharedItemRef<SexyFont> menu = Manager()->GetFontThrow(u"MENU_FACE");
    ASSERT_FALSE(menu->IsFacePrepared());
    Manager()->PlaceGroupFonts(u"MENU");
    EXPECT_TRUE(menu->IsFacePrepared());
    EXPECT_FALSE(Manager()->HadError());
}

namespace {

// The picture shared under a file's path (held by whoever loaded it), for a test to act in the middle of
// its upload; null when nobody holds one.
SizedGraphic* SharedPicture(const std::u16string& path)
{
    const std::string key = WStringToString(path);
    KGraphicItem* item = AcquireKGraphicItem(key);
    auto* picture = item ? dynamic_cast<SizedGraphic*>(item->mPicture) : nullptr;
    if (item) ReleaseKGraphicItem(key);
    return picture;
}

}  // namespace

TEST_F(LoadingTest, PicturesDecodedAheadAreUploadedWhileTheLoadWaitsAndTakenUpUploaded)
{
    TheDecodes().Clear();
    ASSERT_TRUE(Parse(Section("<Image path=\"red\" id=\"SHOWN\"/>", "MAIN") +
                      Section("<Image path=\"wide\" id=\"WIDE\"/><Image path=\"wide\" id=\"WIDE2\"/>", "LEVEL")));
    ASSERT_TRUE(Manager()->LoadGroup(u"MAIN"));
    const SharedItemRef<SexyImage> shown = Manager()->GetImage(u"SHOWN");
    Manager()->DecodeGroupAhead(u"LEVEL");
    ASSERT_EQ(Manager()->WaitForDecodeAhead(), 1u);

    // The picture decoded ahead first, then those handed out; each once.
    std::vector<std::string> uploads;
    SizedGraphic* red = SharedPicture(Path("red"));
    SizedGraphic* wide = SharedPicture(Path("wide"));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(wide, nullptr);
    red->whileUploading = [&] { uploads.push_back("red"); };
    wide->whileUploading = [&] { uploads.push_back("wide"); };
    EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 2);
    EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 0);
    EXPECT_EQ(uploads, (std::vector<std::string>{"wide", "red"}));
    EXPECT_FALSE(shown->IsUploadWaiting());

    // The group's load shares the uploaded picture: neither the load nor the first use decodes or
    // uploads it again, and both records show the one picture.
    const int livePictures = fakes::FakeGraphic::liveCount();
    ASSERT_TRUE(Manager()->LoadGroup(u"LEVEL"));
    const SharedItemRef<SexyImage> image = Manager()->GetImageThrow(u"WIDE");
    EXPECT_EQ(image->PeekPicture(), wide);
    EXPECT_EQ(Manager()->GetImageThrow(u"WIDE2")->PeekPicture(), wide);
    EXPECT_FALSE(image->IsUploadWaiting());
    EXPECT_EQ(image->GetPicture(), wide);
    EXPECT_EQ(wide->log.count("loadPictureFromPtr"), 2);  // the decode ahead and its upload
    EXPECT_EQ(TheDecodes().Of("wide.png").size(), 1u);
    EXPECT_EQ(image->GetWidth(), 64);
    EXPECT_EQ(fakes::FakeGraphic::liveCount(), livePictures);
    EXPECT_FALSE(Manager()->HadError());
}

TEST_F(LoadingTest, ADecodeAheadThatNoLoadTakesLeavesNothingBehind)
{
    // When the case acts: while the picture is decoded, once it is, once the main thread has uploaded it,
    // or (on another thread) while the main thread uploads it.
    enum Stage { kDecoding, kDecoded, kUploaded, kUploading };
    struct Case {
        const char* name;
        Stage stage;
        std::function<void(ResApp&)> act;
    };
    const auto drop = [](ResApp& app) { app.Res()->DropDecodeAhead(); };
    const auto unloadGroup = [](ResApp& app) { app.Res()->UnloadGroup(u"LEVEL"); };
    const auto endManager = [](ResApp& app) { app.EndResourceManager(); };
    const Case cases[] = {
        {"dropped", kDecoded, drop},
        {"its group unloaded meanwhile", kDecoding, unloadGroup},
        {"every group unloaded meanwhile", kDecoding, [](ResApp& app) { app.Res()->UnloadGroup(u""); }},
        {"replaced by another group's", kDecoded,
         [](ResApp& app) {
             app.Res()->DecodeGroupAhead(u"OTHER");
             EXPECT_EQ(app.Res()->WaitForDecodeAhead(), 1u);
             app.Res()->DropDecodeAhead();
         }},
        {"the manager ended meanwhile", kDecoding, endManager},
        {"uploaded and dropped", kUploaded, drop},
        {"uploaded and its group unloaded", kUploaded, unloadGroup},
        {"uploaded and the manager ended", kUploaded, endManager},
        {"dropped during its upload", kUploading, drop},
        {"its group unloaded during its upload", kUploading, unloadGroup},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResApp& app = Fresh();
        TheDecodes().Clear();
        ASSERT_TRUE(Parse(Section("<Image path=\"wide\" id=\"WIDE\"/>", "LEVEL") +
                          Section("<Image path=\"red\" id=\"RED\"/>", "OTHER")));
        const size_t pictures = CountKGraphicItems();
        const size_t files = CountImageDataItems();
        const int live = fakes::FakeGraphic::liveCount();
        std::mutex lock;
        std::condition_variable changed;
        bool decoding = false;
        if (c.stage == kDecoding) {
            std::lock_guard<std::mutex> hold(TheDecodes().lock);
            TheDecodes().whileDecoding = [&] {
                {
                    std::lock_guard<std::mutex> hold(lock);
                    decoding = true;
                }
                changed.notify_all();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            };
        }
        Manager()->DecodeGroupAhead(u"LEVEL");
        if (c.stage == kDecoding) {
            std::unique_lock<std::mutex> hold(lock);
            ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(10), [&] { return decoding; }));
        } else {
            EXPECT_EQ(Manager()->WaitForDecodeAhead(), 1u);
        }
        if (c.stage == kUploading) {
            // The picture the upload holds goes once the upload is over.
            SizedGraphic* wide = SharedPicture(Path("wide"));
            ASSERT_NE(wide, nullptr);
            wide->whileUploading = [&] { std::thread([&] { c.act(app); }).join(); };
        }
        if (c.stage == kUploaded || c.stage == kUploading) {
            EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 1);
        }
        if (c.stage != kUploading) c.act(app);
        EXPECT_EQ(CountKGraphicItems(), pictures);
        EXPECT_EQ(CountImageDataItems(), files);
        EXPECT_EQ(fakes::FakeGraphic::liveCount(), live);
        if (!app.Res()) continue;
        // The group loads as ever, decoding its picture itself.
        ASSERT_TRUE(Manager()->LoadGroup(u"LEVEL"));
        ASSERT_EQ(TheDecodes().Of("wide.png").size(), 2u);
        EXPECT_EQ(TheDecodes().Of("wide.png")[1], std::this_thread::get_id());
    }
}

TEST_F(LoadingTest, APictureWhoseDecodeSaysAnythingIsDecodedAndLoggedByItsGroupsLoad)
{
    // A damaged file fails the group; a decode that warns succeeds. Either way the log and the outcome
    // are those of a load without a decode-ahead.
    const std::string png = enginetest::readText(mDir + "/wide.png");
    widgets_test::WriteText(mDir + "/damaged.png", png.substr(0, png.size() / 2));
    widgets_test::WriteText(mDir + "/warns.png", WithBadTextChunk(png));
    for (const char* name : {"damaged", "warns"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> logs[2];
        std::u16string errors[2];
        bool loaded[2] = {};
        for (int ahead = 0; ahead < 2; ++ahead) {
            Fresh();
            TheDecodes().Clear();
            ASSERT_TRUE(Parse(Section(std::string("<Image path=\"") + name + "\" id=\"PIC\"/>", "LEVEL")));
            // The process's first clock reading logs the system's lines once; take it before either capture
            // so the two logs hold only what the loads wrote, whatever test ran first.
            KMiscTools::startUp();
            enginetest::LogCapture log;
            if (ahead) {
                Manager()->DecodeGroupAhead(u"LEVEL");
                EXPECT_EQ(Manager()->WaitForDecodeAhead(), 0u);  // nothing kept
                EXPECT_EQ(Manager()->UploadWaitingPictures(1000.0), 0);
            }
            loaded[ahead] = Manager()->LoadGroup(u"LEVEL");
            errors[ahead] = Manager()->GetErrorText();
            logs[ahead] = LogLines(log.text());
            // The load decoded the file itself, after any decode-ahead.
            ASSERT_EQ(TheDecodes().Of(std::string(name) + ".png").size(), size_t(1 + ahead));
            EXPECT_EQ(TheDecodes().Of(std::string(name) + ".png").back(), std::this_thread::get_id());
        }
        EXPECT_EQ(loaded[1], loaded[0]);
        EXPECT_EQ(loaded[0], std::string(name) == "warns");
        EXPECT_EQ(errors[1], errors[0]);
        EXPECT_EQ(logs[1], logs[0]);
        EXPECT_TRUE(std::any_of(logs[0].begin(), logs[0].end(),
                                [](const std::string& line) { return line.rfind("PNG: library", 0) == 0; }));
    }
}
