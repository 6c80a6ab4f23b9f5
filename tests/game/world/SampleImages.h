#pragma once
// The sample game's pictures for the world tests: every picture its asset list makes, at its size and
// with its columns and rows, handed out by a fake image host.

#include "../draw/DrawTestSupport.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <string>

namespace worldtest {

inline void AddSampleImages(drawtest::FakeImageHost& host)
{
    pugi::xml_document assets;
    ASSERT_TRUE(assets.load_file((std::string(HARROWIND_SOURCE_DIR) + "/data/assets.xml").c_str()));
    for (const pugi::xml_node& image : assets.first_child().children("image")) {
        int width = 0;
        int height = 0;
        ASSERT_EQ(std::sscanf(image.attribute("size").value(), "%dx%d", &width, &height), 2)
            << image.attribute("id").value();
        Sexy::SexyImage* picture = host.AddImage(image.attribute("id").value(), width, height);
        picture->SetColumns(image.attribute("cols").as_int(1));
        picture->SetRows(image.attribute("rows").as_int(1));
    }
}

}  // namespace worldtest
