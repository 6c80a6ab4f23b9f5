// The templates reader: the file's groups and duplicates, lookups, the game-mode folder from the
// profile, failed loads that keep the old templates, its saved body, and reloads racing lookups.

#include "game/items/TemplatesReader.h"

#include "../draw/DrawTestSupport.h"
#include "StubProgress.h"
#include "WorldSaveSupport.h"
#include "engine/TestFiles.h"
#include "serialize/SerializePointers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace Sexy;

namespace {

// The player's progress as far as the reader asks it: the game-mode folder; counts the questions.
class FakeProfile : public worldtest::StubProgress {
public:
    // Each question leaves its mark in the text, so comparing the whole of it also catches a
    // folder asked for twice in one load.
    AvString GetGameModeFolder() override
    {
        asked += "game_mode_folder;";
        return folder;
    }
    AvString folder;
    std::string asked;
};

// A game-mode folder below res/xml of the working folder, named for this process.
class ModeFolder {
public:
    // The prefix "res/xml/" is eight characters long, which is what name() cuts off. Change both
    // together.
    explicit ModeFolder(const std::string& name) : mFolder("res/xml/" + name) {}
    // The folder name as the profile gives it.
    std::string name() const { return mFolder.path().substr(8); }
    void write(const std::string& text) const { mFolder.write("templates.xml", text); }
    void copy(const std::string& source) const { write(enginetest::readText(source)); }

private:
    enginetest::ScratchFolder mFolder;
};

const std::string kFixtures = std::string(HARROWIND_FIXTURES_DIR) + "/templates/";

}  // namespace

TEST(TemplatesReader, ReadsTheThreeGroupsAndKeepsTheFirstOfEachName)
{
    // Other tests here load the same fixture without registering pictures, so a load does not
    // depend on them to succeed.
    drawtest::FakeImageHost host;
    host.AddImage("IMAGE_TOWER", 40, 80);
    host.AddImage("IMAGE_FLAG", 16, 16);
    host.AddImage("IMAGE_PINE", 30, 60);
    ModeFolder folder("reader");
    folder.copy(kFixtures + "templates.xml");
    // The profile installs itself when constructed, so it has to exist, with its folder set,
    // before Load asks for it.
    FakeProfile profile;
    profile.folder = folder.name();

    TemplatesReader reader;
    ASSERT_TRUE(reader.Load());
    EXPECT_EQ(profile.asked, "game_mode_folder;");
    EXPECT_EQ(reader.GetTemplateCount(), 4u);  // watchtower, twin, raptor, pine
    EXPECT_FALSE(reader.GetTemplate("stray").IsValid());
    EXPECT_FALSE(reader.GetTemplate("ignored_tower").IsValid());
    // The subtype shows which twin was kept. The count above would be the same if a later
    // duplicate had replaced the first.
    EXPECT_EQ(reader.GetTemplateSubtype("twin"), "first");
    EXPECT_EQ(reader.GetTemplateType("pine"), "tree");
    EXPECT_EQ(reader.GetTemplateType("raptor"), "unit");

    // Names are trimmed for GetTemplate only.
    const auto tower = reader.GetTemplate(" \twatchtower\t ");
    ASSERT_TRUE(tower.IsValid());
    EXPECT_EQ(tower->GetAttrInt("hp"), 150);
    EXPECT_EQ(tower->GetDefaultVariant()->clickRect, TRect<int>(-20, -60, 40, 70));
    EXPECT_EQ(tower->GetVariantByName("level_2")->images->size(), 1u);
    // A name that misses only because of a space gives the same empty text as an unknown one, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(reader.GetTemplateType(" watchtower"), "");
    EXPECT_EQ(reader.GetTemplateType("watchtower"), "building");
    EXPECT_EQ(reader.GetTemplateSubtype("missing"), "");
    EXPECT_FALSE(reader.GetTemplate("missing").IsValid());

    // Amounts of a variant; a missing template, variant or bag gives null.
    EXPECT_EQ(reader.GetVariantRes("watchtower", "level_2", "price")->GetValue("gold"), 60);
    EXPECT_EQ(reader.GetVariantRes("watchtower", "level_2", "price")->GetValue("food"), 10);
    EXPECT_FALSE(reader.GetVariantRes("watchtower", "level_9", "price").IsValid());
    EXPECT_FALSE(reader.GetVariantRes("watchtower", "level_1", "reward").IsValid());
    EXPECT_FALSE(reader.GetVariantRes("missing", "level_1", "price").IsValid());
}

TEST(TemplatesReader, FailedLoadsLogAndKeepTheOldTemplates)
{
    ModeFolder good("good");
    good.copy(kFixtures + "templates.xml");
    ModeFolder broken("broken");
    // The buildings element closes while its template is still open, so the file exists but does
    // not parse.
    broken.write("<root><templates><buildings><template name='half'></buildings></root>");
    ModeFolder changed("changed");
    changed.copy(kFixtures + "templates_changed.xml");
    enginetest::LogCapture log;

    TemplatesReader reader;
    ASSERT_TRUE(reader.LoadFolder(good.name()));
    // This reference serves twice: its address shows that failed loads leave the very same
    // template in place, and its values show later that a successful reload does not alter it.
    const auto before = reader.GetTemplate("watchtower");

    // The first five names are refused as folder names, while the last two pass that check and
    // fail on reading the file. The broken file's entry stops after the colon, which leaves the
    // parser's own wording open.
    const struct {
        std::string folder;
        std::string logged;
    } failures[] = {
        {"", "game mode folder '' is not a plain folder name"},
        {"..", "game mode folder '..' is not a plain folder name"},
        {"../xml", "game mode folder '../xml' is not a plain folder name"},
        {"a/b", "game mode folder 'a/b' is not a plain folder name"},
        {"a\\b", "game mode folder 'a\\b' is not a plain folder name"},
        {"nowhere", "cannot read 'res/xml/nowhere/templates.xml': File was not found"},
        {broken.name(), "cannot read 'res/xml/" + broken.name() + "/templates.xml': "},
    };
    for (const auto& failure : failures) {
        EXPECT_FALSE(reader.LoadFolder(failure.folder)) << failure.folder;
        // The log is not cleared between cases. Each expected text carries its folder name in
        // quotes, so an earlier failure cannot satisfy a later check.
        EXPECT_TRUE(log.contains("TemplatesReader::Load : ERROR : " + failure.logged)) << failure.folder;
        EXPECT_EQ(reader.GetTemplate("watchtower").GetRawPointer(), before.GetRawPointer()) << failure.folder;
    }
    // The count also shows that nothing of the half-read file was added.
    EXPECT_EQ(reader.GetTemplateCount(), 4u);

    // Without a profile the folder is empty and the load fails the same way.
    EXPECT_FALSE(reader.Load());

    // A reload replaces every template; items keep what they hold.
    ASSERT_TRUE(reader.LoadFolder(changed.name()));
    EXPECT_EQ(reader.GetTemplateCount(), 1u);
    EXPECT_EQ(reader.GetTemplate("watchtower")->GetAttrInt("hp"), 999);
    EXPECT_EQ(before->GetAttrInt("hp"), 150);
}

TEST(TemplatesReader, VariantCopiesAreBoundedByTheFilesSize)
{
    // Every variant starts as a copy of variant 0: 2,000 attributes and 200 variants made memory grow
    // with the square of the file. The copies stop at the file's bound; the variants before it stay.
    std::string text = "<root><templates><buildings><template type='building' name='wide'>"
                       "<variant index='0' name='v0'><attributes>";
    // These attributes take about 27,000 characters and the 199 short variants below under 7,000,
    // yet full copies would hold 200 * 2000 = 400,000 attributes.
    for (int i = 0; i < 2000; i++) text += "<a k" + std::to_string(i) + "='1'/>";
    text += "</attributes></variant>";
    for (int i = 1; i < 200; i++)
        text += "<variant index='" + std::to_string(i) + "' name='v" + std::to_string(i) + "'/>";
    // The second template has only variant 0, which needs no copy, so it must still be read after
    // the first has reached the bound.
    text += "</template><template type='building' name='after'><variant index='0'/></template>"
            "</buildings></templates></root>";
    ModeFolder folder("wide");
    folder.write(text);
    enginetest::LogCapture log;
    TemplatesReader reader;
    ASSERT_TRUE(reader.LoadFolder(folder.name()));
    const auto wide = reader.GetTemplate("wide");
    ASSERT_TRUE(wide.IsValid());
    // The file gives v1 no attributes of its own, so all 2000 come from the copy.
    EXPECT_EQ(wide->GetVariantByName("v1")->attributes->size(), 2000u);
    // The exact bound is left open: it must allow 20 copies, or 40,000 attributes, and stop before
    // the 199th.
    EXPECT_TRUE(wide->GetVariantByName("v20").IsValid());
    EXPECT_FALSE(wide->GetVariantByName("v199").IsValid());
    EXPECT_TRUE(log.contains("ItemTemplate: template 'wide': variant '")) << log.text();
    EXPECT_TRUE(reader.GetTemplate("after").IsValid());

    // The sample-sized fixture reads whole.
    ModeFolder small("small");
    // The same reader is used again, so copies spent on the wide file must not count against this
    // one.
    small.copy(kFixtures + "templates.xml");
    ASSERT_TRUE(reader.LoadFolder(small.name()));
    EXPECT_TRUE(reader.GetTemplate("watchtower")->GetVariantByName("level_2").IsValid());
}

TEST(TemplatesReader, InstanceAndSavedBody)
{
    ModeFolder folder("saved");
    folder.copy(kFixtures + "templates.xml");
    // The instance is shared by the whole process, so this holds only if tests that ran earlier
    // released theirs.
    EXPECT_FALSE(TemplatesReader::GetInstance().IsValid());
    yasper::ptr<TemplatesReader> reader = TemplatesReader::CreateInstance();
    EXPECT_EQ(TemplatesReader::GetInstance().GetRawPointer(), reader.GetRawPointer());
    ASSERT_TRUE(reader->LoadFolder(folder.name()));
    // The fixture says 150, so reading 151 back proves that the value came from the saved bytes
    // and not from the file.
    reader->GetTemplate("watchtower")->GetDefaultVariant()->SetAttrInt("hp", 151);

    // The same call serves both ways: here it writes the pointer to the container, and below it
    // fills an empty one from the bytes.
    const auto bytes = worldtest::SaveGame([&](SerializeContainer& main) { SerializeSharedPtr(&main, &reader); });
    yasper::ptr<TemplatesReader> read;
    worldtest::LoadGame(bytes, [&](SerializeContainer& main) { SerializeSharedPtr(&main, &read); });
    ASSERT_TRUE(read.IsValid());
    EXPECT_EQ(read->GetTemplateCount(), 4u);
    EXPECT_EQ(read->GetTemplate("watchtower")->GetAttrInt("hp"), 151);
    EXPECT_EQ(read->GetTemplateSubtype("twin"), "first");
    EXPECT_EQ(read->GetVariantRes("watchtower", "level_2", "price")->GetValue("gold"), 60);
    // A template without a default variant is valid: the template itself comes back and only its
    // variant is null.
    EXPECT_FALSE(read->GetTemplate("raptor")->GetDefaultVariant().IsValid());

    TemplatesReader::SetInstance(read);
    EXPECT_EQ(TemplatesReader::GetInstance().GetRawPointer(), read.GetRawPointer());
    // Releasing leaves no instance behind, which the check at the start of this test relies on if
    // it runs again in the same process.
    TemplatesReader::ReleaseInstance();
    EXPECT_FALSE(TemplatesReader::GetInstance().IsValid());
}

TEST(TemplatesReader, ReloadsRaceLookupsSafely)
{
    ModeFolder first("race-a");
    first.copy(kFixtures + "templates.xml");
    ModeFolder second("race-b");
    second.copy(kFixtures + "templates_changed.xml");
    TemplatesReader reader;
    ASSERT_TRUE(reader.LoadFolder(first.name()));

    std::atomic<bool> done{false};
    std::atomic<int> lookups{0};
    std::atomic<int> wrong{0};
    std::thread looker([&] {
        // Both conditions must be met to stop, so at least 200 lookups happen even when the
        // reloads finish first.
        while (!done.load() || lookups.load() < 200) {
            const auto tower = reader.GetTemplate("watchtower");
            // A reload may fall between these two lookups, so the template and the type can come
            // from different files. The check below therefore uses only what holds in both: the
            // type is building and the default variant has index 0. The hp value differs between
            // the files and is not compared.
            const AvString type = reader.GetTemplateType("watchtower");
            const auto variant = tower.IsValid() ? tower->GetDefaultVariant() : yasper::ptr<NVariant>();
            if (!tower.IsValid() || type != "building" || !variant.IsValid() || variant->index != 0) ++wrong;
            // Only the first file has this template, so the result may be null and is ignored. The
            // call just adds a lookup whose answer changes with the reloads.
            reader.GetTemplate("twin");
            ++lookups;
        }
    });
    // Even turns load the second file and odd turns the first. The reader starts on the first, so
    // each of the 40 loads really changes the templates.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(reader.LoadFolder(i % 2 ? first.name() : second.name()));
    // The flag has to be set before the join, because the looker does not leave its loop without
    // it.
    done = true;
    looker.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GE(lookups.load(), 200);
}
