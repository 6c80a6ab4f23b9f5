// Loading effect files: what a good file gives, and that every kind of bad file is refused with a message.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ParticleTestSupport.h"
#include "platform/particles/ParticleLibrary.h"

namespace particles_test {
namespace {

// Feeds effect files as in-memory text to the particle library and checks what comes out: the
// emitters and textures of a good file, or the message of the exception a bad one throws. Text
// goes through the fixture's Load to a file object, Prepare turns its emitters into device
// textures, and EffectRun creates, steps and renders the live emitters. The recording device keeps
// what was made and drawn, so the checks read its lists and its counts of live objects. Tests that
// use a fixture build their own, so those lists start empty.
TEST(ParticleLibrary, CreatesOnlyForItsInterfaceVersion)
{
    // The accepted number is pinned as a literal here, while the fixture passes
    // kPyroLibraryVersion. A number just one lower is refused with a null pointer, not with an
    // exception.
    IPyroParticleLibrary* library = CreateParticleLibrary(0x1010A);
    ASSERT_NE(library, nullptr);
    // A library goes back through DestroyParticleLibrary, never through a plain delete;
    // LibraryDeleter does the same for fixtures.
    DestroyParticleLibrary(library);
    EXPECT_EQ(CreateParticleLibrary(0x10109), nullptr);
    EXPECT_EQ(CreateParticleLibrary(0), nullptr);
}

TEST(ParticleLibrary, LoadsEmittersInFileOrderAndMakesTheirTextures)
{
    ParticleFixture fixture;
    // The two emitters cover both sources of a texture: "glow" names a drawn shape and its size,
    // "dots" carries a 2 x 1 image in the file itself.
    FilePtr file = fixture.Load(R"(<?xml version="1.0"?>
<pyro version="1">
  <!-- a comment is fine -->
  <emitter name="glow" texture="disc" texture_px="16" burst="3"/>
  <emitter name="dots" texture="pixels" rate_per_s="10">
    <pixels width_px="2" height_px="1">FF102030 00ABCDEF</pixels>
  </emitter>
</pyro>)");
    // An ASSERT, because the lines below use emitters 0 and 1 without a null check.
    ASSERT_EQ(file->GetNumEmitters(), 2);
    EXPECT_STREQ(file->GetFileEmitter(0)->GetName(), "glow");
    EXPECT_STREQ(file->GetFileEmitter(1)->GetName(), "dots");
    // CreateEmitter is given a handle and not an index, so two emitters with equal handles could
    // not be told apart.
    EXPECT_NE(file->GetFileEmitter(0)->GetHandle(), file->GetFileEmitter(1)->GetHandle());
    // An index off either end gives null instead of throwing.
    EXPECT_EQ(file->GetFileEmitter(-1), nullptr);
    EXPECT_EQ(file->GetFileEmitter(2), nullptr);

    // Nothing reaches the device before Prepare; Prepare makes one texture per emitter, once.
    EXPECT_TRUE(fixture.mDevice.mTextures.empty());
    file->Prepare();
    file->Prepare();
    // Two emitters and two calls of Prepare: a second call that made textures again would leave
    // four entries. The list is in creation order, so index i belongs to emitter i.
    ASSERT_EQ(fixture.mDevice.mTextures.size(), 2u);
    EXPECT_EQ(fixture.mDevice.mTextures[0]->mWidth, 16);
    EXPECT_EQ(fixture.mDevice.mTextures[0]->mHeight, 16);
    // The AARRGGBB words reach the texture unchanged and in file order. The second has alpha 00
    // and still keeps its colour bits ABCDEF.
    EXPECT_EQ(fixture.mDevice.mTextures[1]->mPixels, (std::vector<uint32_t>{0xFF102030u, 0x00ABCDEFu}));
}

// Samples single pixels where the shapes differ. At the centre (16, 16) disc, star and spark are
// nearly opaque and ring is empty; star is strong along an axis (16, 8) but faint on the diagonal
// (6, 6); spark reaches sideways (8, 16) and has nothing above (16, 6).
TEST(ParticleLibrary, DrawsEachTextureShape)
{
    struct Case {
        const char* shape;
        int32_t x, y;  // pixel of a 32 x 32 texture
        // Both bounds are inclusive, on the 0 to 255 alpha scale; 0, 0 demands a fully transparent
        // pixel.
        int32_t minAlpha, maxAlpha;
    };
    const Case cases[] = {
        {"disc", 16, 16, 240, 255}, {"disc", 0, 0, 0, 0},        {"disc", 16, 1, 0, 40},     {"ring", 16, 16, 0, 0},
        {"ring", 16, 5, 200, 255},  {"ring", 0, 0, 0, 0},        {"star", 16, 16, 240, 255}, {"star", 16, 8, 60, 255},
        {"star", 6, 6, 0, 10},      {"spark", 16, 16, 240, 255}, {"spark", 8, 16, 80, 255},  {"spark", 16, 6, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shape) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        ParticleFixture fixture;
        FilePtr file = fixture.Load(
            ParticleFixture::OneEmitter(std::string("burst=\"1\" texture_px=\"32\" texture=\"") + c.shape + "\""));
        file->Prepare();
        // Pixels lie row by row, so (16, 5) is word 5 * 32 + 16 = 176. With at(), a missing or too
        // small texture throws instead of being read past its end.
        const uint32_t pixel = fixture.mDevice.mTextures.at(0)->mPixels.at(size_t(c.y * 32 + c.x));
        EXPECT_EQ(pixel & 0xFFFFFFu, 0xFFFFFFu) << "the colour comes from the vertices";
        // Alpha is the top byte. The shift is done while the word is unsigned, so 0xFFFFFFFF gives
        // 255 and not a negative number.
        EXPECT_GE(int32_t(pixel >> 24), c.minAlpha);
        EXPECT_LE(int32_t(pixel >> 24), c.maxAlpha);
    }
}

// Drawn shapes are kept by shape and size: each emitter gets its own shape at its own size, in whatever
// order files ask for them.
TEST(ParticleLibrary, KeptShapesMatchTheirShapeAndSize)
{
    // Shapes and sizes overlap on purpose: disc and ring come at both 16 and 8, and each size is
    // shared by three shapes. A lookup by shape alone or by size alone would hand some emitter the
    // wrong pixels.
    const std::vector<std::pair<std::string, int32_t>> emitters = {{"disc", 16}, {"star", 16}, {"disc", 8},
                                                                   {"ring", 8},  {"spark", 8}, {"ring", 16}};
    // Loads the emitters as one file in the given order and returns their pixels under names such
    // as "disc16", so results of different orders can be compared whatever position an emitter
    // had.
    const auto texturesOf = [](const std::vector<std::pair<std::string, int32_t>>& order) {
        std::string text = "<?xml version=\"1.0\"?>\n<pyro version=\"1\">\n";
        for (const auto& e : order)
            text += "<emitter name=\"" + e.first + std::to_string(e.second) + "\" texture=\"" + e.first +
                    "\" texture_px=\"" + std::to_string(e.second) + "\" burst=\"1\"/>\n";
        text += "</pyro>";
        ParticleFixture fixture;
        FilePtr file = fixture.Load(text);
        file->Prepare();
        std::map<std::string, std::vector<uint32_t>> pixels;
        // Pairs textures with emitters by position, which holds because Prepare makes them in file
        // order.
        for (size_t i = 0; i < order.size(); ++i)
            pixels[order[i].first + std::to_string(order[i].second)] = fixture.mDevice.mTextures.at(i)->mPixels;
        return pixels;
    };
    const std::map<std::string, std::vector<uint32_t>> first = texturesOf(emitters);
    // Textures are square: size 16 must give 256 words, size 8 must give 64.
    for (const auto& e : emitters)
        EXPECT_EQ(first.at(e.first + std::to_string(e.second)).size(), size_t(e.second * e.second)) << e.first;
    // Different shapes at one size must differ, or the comparison of the two orders below would
    // also pass if every emitter got the same picture.
    EXPECT_NE(first.at("disc16"), first.at("star16"));
    EXPECT_NE(first.at("disc16"), first.at("ring16"));
    EXPECT_NE(first.at("ring8"), first.at("spark8"));
    const std::vector<std::pair<std::string, int32_t>> reversed(emitters.rbegin(), emitters.rend());
    // Maps are ordered by key, so they are equal exactly when each name has the same pixels in
    // both orders.
    EXPECT_EQ(texturesOf(reversed), first);
}

TEST(ParticleLibrary, RefusesBadFilesWithAMessage)
{
    // 33 emitters is one more than the 32 the expected message names, so this is the smallest file
    // that breaks the limit.
    const std::string emitter33 = [] {
        std::string text = "<pyro version=\"1\">";
        for (int i = 0; i < 33; ++i) {
            text += "<emitter burst=\"1\"/>";
        }
        return text + "</pyro>";
    }();
    // OneEmitter is a static function, so this is a plain function pointer that keeps the table
    // rows short.
    const auto one = ParticleFixture::OneEmitter;
    struct Case {
        std::string text;
        const char* message;  // expected after "bad.pyro: "
    };
    // Rows carry burst="1" when the fault lies elsewhere, so that "emits nothing" cannot be the
    // reason for the refusal. Number syntax and range are separate checks: "nan", "inf", "1e3" and
    // a 1 with twenty zeros are "not a number", though the C library would convert them, while
    // life_ms="0" is a number and fails against 1 .. 600000. Colours take exactly six hex digits,
    // so 0xFFFFD060 is refused as well.
    const Case cases[] = {
        {"<pyro version=\"1\"><emitter", "not well-formed XML"},
        {"\xEF\xBB\xBF<\x01>", "not well-formed XML"},
        {"<effect version=\"1\"><emitter burst=\"1\"/></effect>", "the root element is not <pyro>"},
        {"<pyro version=\"1\"><emitter burst=\"1\"/></pyro><pyro version=\"1\"/>", "more than one root element"},
        {"<pyro><emitter burst=\"1\"/></pyro>", "<pyro> has no version"},
        {"<pyro version=\"2\"><emitter burst=\"1\"/></pyro>", "version \"2\" is not supported"},
        {"<pyro version=\"1\" speed=\"2\"><emitter burst=\"1\"/></pyro>", "unknown attribute \"speed\" of <pyro>"},
        {"<pyro version=\"1\"/>", "no <emitter>"},
        {"<pyro version=\"1\"><emitter burst=\"1\"/><smoke/></pyro>", "unexpected element <smoke> in <pyro>"},
        {emitter33, "more than 32 emitters"},
        {one("rate_per_s=\"0\""), "emitter 1: emits nothing"},
        {one("burst=\"1\" speed=\"3\""), "emitter 1: unknown attribute \"speed\""},
        {one("burst=\"1\" life_ms=\"abc\""), "emitter 1: attribute \"life_ms\": \"abc\" is not a number"},
        {one("burst=\"1\" life_ms=\"nan\""), "attribute \"life_ms\": \"nan\" is not a number"},
        {one("burst=\"1\" life_ms=\"inf\""), "attribute \"life_ms\": \"inf\" is not a number"},
        {one("burst=\"1\" life_ms=\"1e3\""), "attribute \"life_ms\": \"1e3\" is not a number"},
        {one("burst=\"1\" life_ms=\"100000000000000000000\""), "is not a number"},
        {one("burst=\"1\" life_ms=\"0\""), "attribute \"life_ms\": 0 is outside 1 .. 600000"},
        {one("burst=\"1\" life_ms=\"\""), "attribute \"life_ms\": expects one or two numbers"},
        {one("burst=\"1\" size_px=\"1 2 3\""), "attribute \"size_px\": expects one or two numbers"},
        {one("burst=\"1\" size_px=\"-1\""), "attribute \"size_px\": -1 is outside 0 .. 1024"},
        {one("burst=\"1\" accel_px_per_s2=\"5\""), "attribute \"accel_px_per_s2\": expects two numbers"},
        {one("burst=\"1\" offset_px=\"1 2 3\""), "attribute \"offset_px\": expects two numbers"},
        {one("burst=\"1\" duration_ms=\"0\""), "attribute \"duration_ms\": 0 is outside 1 .. 3600000"},
        {one("burst=\"5000\""), "attribute \"burst\": 5000 is outside 0 .. 4096"},
        {one("burst=\"1\" max_particles=\"0\""), "attribute \"max_particles\": 0 is outside 1 .. 4096"},
        {one("burst=\"1\" max_particles=\"99999999999999999999\""), "is not a whole number"},
        {one("burst=\"1.5\""), "attribute \"burst\": \"1.5\" is not a whole number"},
        {one("burst=\"1\" loop=\"2\""), "attribute \"loop\": 2 is outside 0 .. 1"},
        {one("burst=\"1\" texture_px=\"100000\""), "attribute \"texture_px\": 100000 is outside 2 .. 256"},
        {one("burst=\"1\" texture=\"cube\""), "attribute \"texture\": \"cube\" is not disc"},
        {one("burst=\"1\" blend=\"screen\""), "attribute \"blend\": \"screen\" is not add or normal"},
        {one("burst=\"1\" color=\"red\""), "attribute \"color\": \"red\" is not a colour 0xRRGGBB"},
        {one("burst=\"1\" color=\"0xFFFFD060\""), "\"0xFFFFD060\" is not a colour 0xRRGGBB"},
        {one("burst=\"1\" alpha=\"256\""), "attribute \"alpha\": 256 is outside 0 .. 255"},
        {one("burst=\"1\" spread_deg=\"361\""), "attribute \"spread_deg\": 361 is outside 0 .. 360"},
        {one("burst=\"1\" texture=\"pixels\""), "texture=\"pixels\" needs a <pixels> element"},
        {"<pyro version=\"1\"><emitter burst=\"1\"><pixels width_px=\"1\" height_px=\"1\">FFFFFFFF</pixels>"
         "</emitter></pyro>",
         "<pixels> is only read with texture=\"pixels\""},
        {"<pyro version=\"1\"><emitter burst=\"1\" texture=\"pixels\"><pixels width_px=\"2\" height_px=\"2\">"
         "FFFFFFFF FFFFFFFF FFFFFFFF</pixels></emitter></pyro>",
         "<pixels> holds 3 words, 4 expected"},
        {"<pyro version=\"1\"><emitter burst=\"1\" texture=\"pixels\"><pixels width_px=\"1\" height_px=\"1\">"
         "GG000000</pixels></emitter></pyro>",
         "<pixels> word 1 \"GG000000\" is not AARRGGBB"},
        {"<pyro version=\"1\"><emitter burst=\"1\" texture=\"pixels\"><pixels width_px=\"65\" height_px=\"1\">"
         "</pixels></emitter></pyro>",
         "attribute \"width_px\": 65 is outside 1 .. 64"},
        {"<pyro version=\"1\"><emitter burst=\"1\" texture=\"pixels\"><pixels width_px=\"1\">FFFFFFFF</pixels>"
         "</emitter></pyro>",
         "<pixels> needs width_px and height_px"},
        {"<pyro version=\"1\"><emitter burst=\"1\"><trail/></emitter></pyro>", "unexpected element <trail>"},
    };
    for (const Case& c : cases) {
        // The rows have no names, so a failure is traced by the whole text of its file.
        SCOPED_TRACE(c.text);
        ParticleFixture fixture;
        const std::string message = fixture.LoadError(c.text);
        // LoadError gives "" when the file loads. ASSERT ends the whole test there, so later rows
        // are not tried.
        ASSERT_FALSE(message.empty()) << "loaded";
        // rfind with start 0 can match only at the beginning, so this is a "starts with" check: 0
        // when the prefix is there, npos otherwise.
        EXPECT_EQ(message.rfind("bad.pyro: ", 0), 0u) << message;
        // A search, not an equality, so a row may give just the telling part of the message and
        // leave out "emitter 1: ".
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

// Covers refusals that come from the file object and not from the text. MemoryFile is told to fail
// its reads or to report a false size, and the messages must tell these cases apart.
TEST(ParticleLibrary, RefusesFilesItCannotRead)
{
    // This text loads when read normally, so in the rows that use it only the reading can be at
    // fault.
    const std::string good = ParticleFixture::OneEmitter("burst=\"1\"");
    struct Case {
        const char* what;
        std::string bytes;
        bool failReads;
        // -1 lets MemoryFile report its true size; a value of 0 or more is reported instead.
        int reportedSize;
        const char* message;
    };
    // "Shorter than its size" reports 10 bytes more than there are, and the whole read then fails.
    // "Too large" reports (1 << 20) + 1 = 1048577 bytes, one over the limit. Reading that many
    // would fail too, so its own message shows that the size is checked before the read.
    const Case cases[] = {
        {"empty", "", false, -1, "the file is empty"},
        {"read fails", good, true, -1, "the file cannot be read"},
        {"shorter than its size", good, false, int(good.size()) + 10, "the file cannot be read"},
        {"too large", good, false, (1 << 20) + 1, "1048577 bytes, more than the 1048576 an effect file may have"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParticleFixture fixture;
        MemoryFile file(c.bytes);
        file.mFailReads = c.failReads;
        file.mReportedSize = c.reportedSize;
        try {
            delete fixture.mLibrary->LoadPyroFile(&file, "res/fx/x.pyro");
            ADD_FAILURE() << "loaded";
        } catch (const CPyroException& error) {
            // The whole message is compared here. The name passed to LoadPyroFile leads it
            // unchanged, folders included.
            EXPECT_EQ(std::string(error.GetExceptionMessage()), std::string("res/fx/x.pyro: ") + c.message);
        }
    }
}

TEST(ParticleLibrary, LoadingNeedsADevice)
{
    ParticleFixture fixture;
    // The fixture's constructor has already called Init, so Done is needed to bring the library
    // back to having no device.
    fixture.mLibrary->Done();
    EXPECT_EQ(fixture.LoadError(ParticleFixture::OneEmitter("burst=\"1\"")),
              "bad.pyro: the particle library has no device");
    // The same library can be given a device again after Done, and loading works at once.
    fixture.mLibrary->Init(&fixture.mDevice);
    EXPECT_EQ(fixture.LoadError(ParticleFixture::OneEmitter("burst=\"1\"")), "");
}

// Walks one file through a refused texture and then a refused vertex buffer. The inner block ends
// the file's life before the counts are read.
TEST(ParticleLibrary, DeviceRefusalsThrowAndLeakNothing)
{
    ParticleFixture fixture;
    const std::string text = "<pyro version=\"1\"><emitter burst=\"1\"/><emitter burst=\"1\"/></pyro>";
    {
        FilePtr file = fixture.Load(text);
        fixture.mDevice.mRefuseTextures = true;
        // Loading has not touched the device, so its refusal first shows here, as an exception
        // from Prepare.
        EXPECT_THROW(file->Prepare(), CPyroException);
        fixture.mDevice.mRefuseTextures = false;
        EXPECT_THROW(file->CreateEmitter(file->GetFileEmitter(0)->GetHandle()), CPyroException)
            << "no emitter before a successful Prepare";
        // A failed Prepare must not leave the file marked as prepared: this call has to make the
        // textures after all.
        file->Prepare();
        fixture.mDevice.mRefuseBuffers = true;
        // The textures exist by now, so it is the refused vertex buffer that makes CreateEmitter
        // throw.
        EXPECT_THROW(file->CreateEmitter(file->GetFileEmitter(0)->GetHandle()), CPyroException);
        EXPECT_THROW(file->CreateEmitter(7), CPyroException);
    }
    // Zero also covers the objects made on the way to a refusal, such as bitmaps meant for
    // textures the device then declined.
    EXPECT_EQ(fixture.mDevice.mAlive.bitmaps, 0);
    EXPECT_EQ(fixture.mDevice.mAlive.textures, 0);
    EXPECT_EQ(fixture.mDevice.mAlive.buffers, 0);
}

// Emitters must hold on to their texture themselves. Releasing the file first would otherwise free
// it while they still draw with it.
TEST(ParticleLibrary, EmittersKeepTheirTexturesAfterTheFileIsReleased)
{
    ParticleFixture fixture;
    FilePtr file = fixture.Load(ParticleFixture::OneEmitter("burst=\"4\" life_ms=\"1000\""));
    // Held by pointer so that the run can be ended with reset before the last checks, while the
    // fixture and its counts are still there.
    auto run = std::make_unique<EffectRun>(*file);
    run->Step(0.04f);
    file.reset();
    EXPECT_EQ(fixture.mDevice.mAlive.textures, 1);
    // At 0.04 s the four particles of the burst are well inside their 1000 ms life, so each gives
    // one quad.
    EXPECT_EQ(run->Render(fixture.mDevice), 4);
    // Comparing pointers shows that the original texture is drawn and not one made anew. It has to
    // come before run.reset(), which destroys the texture.
    EXPECT_EQ(fixture.mDevice.mRendered.back().texture, fixture.mDevice.mTextures.at(0));
    run.reset();
    EXPECT_EQ(fixture.mDevice.mAlive.bitmaps, 0);
    EXPECT_EQ(fixture.mDevice.mAlive.textures, 0);
    EXPECT_EQ(fixture.mDevice.mAlive.buffers, 0);
}

// A level loads the same effect file for many items: the second load of the same bytes takes the emitters
// parsed before, and must give the same emitters, textures and particles as a fresh parse would.
TEST(ParticleLibrary, ALoadOfBytesReadBeforeGivesTheSameEffect)
{
    const std::string glow = R"(<pyro version="1">
  <emitter name="glow" texture="disc" texture_px="8" burst="3" life_ms="1000" speed_px_per_s="20"/>
  <emitter name="dots" texture="pixels" burst="2" life_ms="1000">
    <pixels width_px="2" height_px="1">FF102030 00ABCDEF</pixels>
  </emitter>
</pyro>)";
    // The same bytes but one digit: a different file, parsed on its own.
    std::string glowMore = glow;
    const std::string burst = "burst=\"3\"";
    // The replacement is as long as the original, so the two texts differ in content but not in
    // size. If find missed, replace would throw, so an edit of the text above cannot quietly leave
    // both files equal.
    glowMore.replace(glowMore.find(burst), burst.size(), "burst=\"5\"");
    // Loads the text twice in one library and returns what each of the two files drew: entry 0
    // from the first load, entry 1 from the repeated one.
    const auto rendered = [](const std::string& text, const char* name) {
        ParticleFixture fixture;
        // KeptFileCount is reached through the concrete class, hence the cast.
        auto* library = static_cast<ParticleLibrary*>(fixture.mLibrary.get());
        std::vector<FilePtr> files;
        // Loaded first from other bytes, or twice in a row, the file renders alike.
        files.push_back(fixture.Load(ParticleFixture::OneEmitter("burst=\"1\"")));
        files.push_back(fixture.Load(text, name));
        files.push_back(fixture.Load(text, "again.pyro"));
        // Three loads but two different contents. The repeat came under another name, so files are
        // matched by their bytes and not by name.
        EXPECT_EQ(library->KeptFileCount(), 2u);
        std::vector<std::vector<Rendered>> runs;
        // Starts at 1 to pass over the unrelated first file, which is therefore never prepared and
        // makes no textures.
        for (size_t i = 1; i < files.size(); ++i) {
            EffectRun run(*files[i]);
            // 0.25 s is a quarter of the 1000 ms life: the particles have had time to move and
            // none has ended.
            run.Step(0.25f);
            // mRendered grows as long as the device lives, so the count before the call marks
            // where this run's records begin.
            const size_t before = fixture.mDevice.mRendered.size();
            run.Render(fixture.mDevice);
            runs.emplace_back(fixture.mDevice.mRendered.begin() + std::ptrdiff_t(before),
                              fixture.mDevice.mRendered.end());
        }
        // Each file object makes its own textures.
        EXPECT_EQ(fixture.mDevice.mTextures.size(), 4u);
        EXPECT_EQ(fixture.mDevice.mTextures[1]->mPixels, fixture.mDevice.mTextures[3]->mPixels);
        EXPECT_NE(fixture.mDevice.mTextures[1], fixture.mDevice.mTextures[3]);
        return runs;
    };
    const auto glowRuns = rendered(glow, "glow.pyro");
    // The ASSERTs guard the indexing below, which would read past the end if a run had drawn
    // nothing.
    ASSERT_EQ(glowRuns.size(), 2u);
    ASSERT_FALSE(glowRuns[0].empty());
    ASSERT_EQ(glowRuns[0].size(), glowRuns[1].size());
    for (size_t i = 0; i < glowRuns[0].size(); ++i) {
        EXPECT_EQ(glowRuns[0][i].quadCount, glowRuns[1][i].quadCount);
        // Raw bytes must match, so the vertices have to be identical and not merely close.
        // Whatever steers the particles must start the same way for a repeated load.
        EXPECT_EQ(glowRuns[0][i].bytes, glowRuns[1][i].bytes);
    }
    const auto moreRuns = rendered(glowMore, "more.pyro");
    ASSERT_FALSE(moreRuns[0].empty());
    // "glow" is the first emitter and so the first record; its quad count is its burst, 3 in one
    // text and 5 in the other.
    EXPECT_EQ(glowRuns[0][0].quadCount, 3);
    EXPECT_EQ(moreRuns[0][0].quadCount, 5);
}

TEST(ParticleLibrary, KeepsNoBadFileAndAtMostItsLimitOfFiles)
{
    ParticleFixture fixture;
    auto* library = static_cast<ParticleLibrary*>(fixture.mLibrary.get());
    // A refused file is refused with its message at every load, and nothing of it is kept.
    const std::string bad = ParticleFixture::OneEmitter("rate_per_s=\"0\"");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fixture.LoadError(bad), "bad.pyro: emitter 1: emits nothing: give rate_per_s or burst");
    EXPECT_EQ(library->KeptFileCount(), 0u);
    // Past the limit, files load as before without being kept.
    const size_t files = ParticleLibrary::kMaxKeptFiles + 3;
    for (size_t i = 0; i < files; ++i) {
        // Burst i + 1 makes the bytes of each file unique and also identifies it: file 4 has burst
        // 5 and must draw 5 quads. Emitters taken from another file would show as a wrong count.
        const FilePtr file = fixture.Load(ParticleFixture::OneEmitter("burst=\"" + std::to_string(i + 1) + "\""));
        ASSERT_EQ(file->GetNumEmitters(), 1);
        EffectRun run(*file);
        run.Step(0.01f);
        EXPECT_EQ(run.Render(fixture.mDevice), int32_t(i + 1)) << "file " << i;
    }
    // An exact count: the store fills up to its limit, and the three files beyond it neither enter
    // nor empty it.
    EXPECT_EQ(library->KeptFileCount(), ParticleLibrary::kMaxKeptFiles);
}

TEST(ParticleLibrary, KeepsNoLargeFile)
{
    ParticleFixture fixture;
    auto* library = static_cast<ParticleLibrary*>(fixture.mLibrary.get());
    // A comment fills the file past the size the library keeps; the file still loads at every try.
    const std::string large = "<pyro version=\"1\"><!--" + std::string(ParticleLibrary::kMaxKeptFileBytes, ' ') +
                              "--><emitter name=\"big\" burst=\"1\"/></pyro>";
    // The temporary file lives until the end of the full expression, so the name it hands out is
    // still valid while it is compared.
    for (int i = 0; i < 2; ++i) EXPECT_STREQ(fixture.Load(large)->GetFileEmitter(0)->GetName(), "big");
    // The spaces alone are as long as the limit, so the tags around them put the file over it.
    EXPECT_EQ(library->KeptFileCount(), 0u);
}

}  // namespace
}  // namespace particles_test
