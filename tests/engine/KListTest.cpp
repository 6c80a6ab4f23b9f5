/*
 * Checks a doubly linked list whose links live in the nodes themselves, while the list keeps head,
 * tail and count. Appending puts nodes at the tail, so a walk from head meets the oldest first.
 */
#include <gtest/gtest.h>

#include "engine/KList.h"

namespace {

struct Node : KObjectListable {
    explicit Node(int v) : value(v) {}
    int value;
};

TEST(KList, UnlinkingTheMiddleNodeLinksTheOuterTwo)
{
    KList<Node> list;
    Node a(1), b(2), c(3);
    list.append(&a);
    list.append(&b);
    list.append(&c);
    list.unlink(&b);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.head, &a);
    EXPECT_EQ(list.tail, &c);
    EXPECT_EQ(a.next, &c);
    EXPECT_EQ(c.previous, &a);
}

TEST(KList, UnlinkingTheOnlyNodeEmptiesTheList)
{
    KList<Node> list;
    Node a(1);
    list.append(&a);
    list.unlink(&a);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

TEST(KList, WalksFromTheOldestAndDeletesOwnedNodes)
{
    KList<Node> list;
    for (int i = 0; i < 4; ++i) list.append(new Node(i));
    int expected = 0;
    for (Node* n = list.head; n; n = KList<Node>::after(n)) EXPECT_EQ(n->value, expected++);
    EXPECT_EQ(expected, 4);
    // Frees the nodes as well, so it suits only nodes made with new, unlike the stack nodes above,
    // which are just unlinked.
    list.deleteAll();
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
}

}  // namespace
