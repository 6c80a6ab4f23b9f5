#pragma once
// The core item tests' world: the templates of tests/fixtures/templates/core_items.xml loaded as the
// program's templates, the pictures they name, hit masks made from small PNG pictures by the bit-matrix
// maker, the engine log in a file of the test's own, and the helpers the item tests share.

#include "../draw/DrawTestSupport.h"
#include "MapFixtures.h"
#include "core/SuperFastHash.h"
#include "engine/TestFiles.h"
#include "game/items/TemplatesReader.h"
#include "script/services/BitMatrix.h"
#include "tools/BitMatrixMaker.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

namespace worldtest {

// Writes a fully solid RGBA picture.
inline void WriteSolidPng(const std::string& path, int width, int height)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 255);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr)) << image.message;
}

class CoreItemWorld : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Solid pictures: every point of the picture hits its mask. IMAGE_PLAIN has no mask.
        const struct {
            const char* id;
            int side;
        } pictures[] = {{"IMAGE_BODY", 16}, {"IMAGE_ROOF", 8}, {"IMAGE_BUTTON", 8}};
        std::vector<bitmatrix_maker::MaskPicture> masks;
        for (const auto& picture : pictures) {
            images.AddImage(picture.id, picture.side, picture.side);
            bitmatrix_maker::MaskPicture mask;
            mask.id = picture.id;
            mask.pngPath = scratch / (std::string(picture.id) + ".png");
            WriteSolidPng(mask.pngPath, picture.side, picture.side);
            masks.push_back(mask);
        }
        images.AddImage("IMAGE_PLAIN", 8, 8);
        std::string error;
        const std::string masksFile = scratch / "bitmatrixes.xml";
        ASSERT_TRUE(bitmatrix_maker::WriteBitMatrixFile(masks, masksFile, error)) << error;
        Sexy::BitMatrix::LoadAllFrom(masksFile.c_str());

        LoadTemplates(enginetest::readText(std::string(HARROWIND_FIXTURES_DIR) + "/templates/core_items.xml"));
    }

    void TearDown() override
    {
        Sexy::TemplatesReader::ReleaseInstance();
        Sexy::BitMatrix::GetRegistry().Clear();
    }

    // Makes the text the program's templates file.
    void LoadTemplates(const std::string& text)
    {
        templates.write("templates.xml", text);
        ASSERT_TRUE(Sexy::TemplatesReader::CreateInstance()->LoadFolder(templates.path().substr(8)));
    }

    enginetest::LogCapture log;
    drawtest::FakeImageHost images;
    enginetest::ScratchFolder scratch{"coreitem-masks"};
    enginetest::ScratchFolder templates{"res/xml/coreitems"};
};

// An item of the kind made from the attributes (attribute name, text), without overrides or actions.
template <class T>
yasper::ptr<T> FromTemplate(const std::vector<std::pair<std::string, std::string>>& attributes,
                            const std::vector<std::pair<std::string, std::string>>& overrides = {})
{
    Sexy::CoreItem::Attributes attrs;
    for (const auto& a : attributes) attrs.Insert(a.first, a.second);
    Sexy::CoreItem::Attributes over;
    for (const auto& a : overrides) over.Insert(a.first, a.second);
    yasper::ptr<T> item(new T());
    EXPECT_TRUE(item->InitFromTemplate(attrs, over, Sexy::AvArray<yasper::ptr<Sexy::NGameAction>>()));
    return item;
}

inline uint32_t Hash(const std::string& text)
{
    return Sexy::SuperFastHash(text.data(), static_cast<int32_t>(text.size()));
}

inline bool Visited(const Sexy::CoreItem& item, const std::string& variantName)
{
    return item.visitedVariants.find(Hash(variantName)) != item.visitedVariants.end();
}

inline yasper::ptr<Sexy::ItemTemplate> Hut()
{
    return Sexy::TemplatesReader::GetInstance()->GetTemplate("hut");
}

// The names of the queued messages, with their first parameter ("name:param1").
inline std::vector<std::string> Queued(const Sexy::CoreItem& item)
{
    std::vector<std::string> out;
    for (int i = 0; i < item.messages.GetQueueSize(); ++i)
        out.push_back(item.messages.GetQueued(i)->name + ":" + item.messages.GetQueued(i)->param1);
    return out;
}

}  // namespace worldtest
