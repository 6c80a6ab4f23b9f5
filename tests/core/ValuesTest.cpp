/*
 * Checks the list container and the tagged value that can hold such lists of itself. Copying a
 * value goes by its tag: the field that the tag names is copied and nested lists are duplicated in
 * depth. The tests therefore change or destroy the source and then look at the copy.
 */
#include "core/AvList.h"
#include "core/VariantType.h"

#include <gtest/gtest.h>

#include <cstring>

using Sexy::AvList;
using Sexy::VariantType;

TEST(AvList, CountsAndClears)
{
    AvList<int> list;
    EXPECT_EQ(list.Count(), 0);
    // Clearing an empty list must be harmless.
    list.Clear();
    list.PushBack(1);
    list.PushBack(2);
    auto third = list.PushBack(3);
    EXPECT_EQ(*third, 3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(list.front(), 1);
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(VariantType, ConstructorsSetTagAndScalar)
{
    VariantType none;
    EXPECT_EQ(none.type, VariantType::None);
    EXPECT_TRUE(none.str.empty());
    EXPECT_EQ(none.point.x, 0.0f);
    EXPECT_EQ(none.cell.row, 0);
    EXPECT_EQ(none.list.Count(), 0);

    VariantType yes(true);
    EXPECT_EQ(yes.type, VariantType::Bool);
    unsigned char firstByte = 0;
    // The bool is checked through the first byte of the scalar's storage, without relying on the
    // remaining bytes.
    std::memcpy(&firstByte, &yes.scalar, 1);
    EXPECT_NE(firstByte, 0);

    VariantType number(int32_t(-5));
    EXPECT_EQ(number.type, VariantType::Int);
    EXPECT_EQ(number.scalar.intValue, -5);
}

TEST(VariantType, CopiesOnlyTheTaggedFieldAndDeepCopiesLists)
{
    VariantType text;
    text.type = VariantType::String;
    text.str = "stone";
    text.point.x = 3.0f;  // not named by the tag: not copied
    VariantType copy(text);
    copy.str += "s";
    EXPECT_EQ(text.str, "stone");
    EXPECT_EQ(copy.str, "stones");
    EXPECT_EQ(copy.point.x, 0.0f);

    VariantType* outer = new VariantType();
    outer->type = VariantType::List;
    VariantType inner;
    inner.type = VariantType::List;
    VariantType leaf;
    leaf.type = VariantType::Float;
    leaf.scalar.floatValue = 2.5f;
    inner.list.PushBack(leaf);
    outer->list.PushBack(inner);
    outer->list.PushBack(VariantType(true));

    VariantType tree(*outer);
    // The source goes before the copy is read, so a copy sharing list nodes with it would be left
    // with dangling ones. The tree holds two entries: a list with the single float 2.5, and a
    // bool.
    delete outer;
    ASSERT_EQ(tree.list.Count(), 2);
    const VariantType& innerCopy = tree.list.front();
    EXPECT_EQ(innerCopy.type, VariantType::List);
    ASSERT_EQ(innerCopy.list.Count(), 1);
    EXPECT_EQ(innerCopy.list.front().scalar.floatValue, 2.5f);
    EXPECT_EQ(tree.list.back().type, VariantType::Bool);

    VariantType assigned;
    assigned = tree;
    const VariantType& same = assigned;
    // This is self-assignment through a reference. Clearing the target before copying would lose
    // both entries.
    assigned = same;
    EXPECT_EQ(assigned.list.Count(), 2);

    VariantType cell;
    cell.type = VariantType::Cell;
    cell.cell = Sexy::NCell(4, 9);
    EXPECT_EQ(VariantType(cell).cell, Sexy::NCell(4, 9));
}
