// The script dialog's edit filter: which characters an edit field accepts, given its upper-cased text.

#include "app/TPDialog.h"

#include <gtest/gtest.h>

using Sexy::TPDialog;

TEST(EditFilterTest, RefusesPunctuationAndSpaceAcceptsTheRest)
{
    struct Case {
        char16_t character;
        bool accepted;
    };
    const Case cases[] = {
        {u'A', true},  {u'z', true},  {u'7', true},  {u'!', true},    {0x0008, true}, {0x00E9, true}, {0x0416, true},
        {u' ', false}, {u'-', false}, {u'"', false}, {u'/', false},   {u':', false},  {u'@', false},  {u'[', false},
        {u'`', false}, {u'{', false}, {u'~', false}, {0x2116, false}, {0x007F, true}, {0x0021, true},
    };
    for (const Case& c : cases) EXPECT_EQ(TPDialog::IsCharAllowed(u"AB", c.character), c.accepted) << int(c.character);
}

TEST(EditFilterTest, WideLettersLimitTheLength)
{
    struct Case {
        std::u16string text;
        bool accepted;
    };
    const Case cases[] = {
        {u"WWWWWW", false},                                // six wide letters
        {u"WMWMW", true},                                  // five, 5 characters
        {u"WMWMWA", true},                                 // five, 6 characters
        {u"WMWMWAB", false},                               // five, 7 characters
        {u"\u0416\u041C\u0424\u0426\u0428\u0429", false},  // six Cyrillic wide letters
        {u"\u042B\u042E\u0416\u041C", true},               // four
        {u"WWWWWWW", true},                                // seven: neither 5 nor 6
    };
    for (const Case& c : cases) EXPECT_EQ(TPDialog::IsCharAllowed(c.text, u'A'), c.accepted);
}
