/*
 * Checks the narrow text what() gives for a resource name and streamed wide details, also after
 * further appends and in copies.
 */
#include "Resource/Exception.h"

#include <gtest/gtest.h>

TEST(ResourceException, WhatQuotesNameThenDetails)
{
    Resource::Exception e(L"Data/Stats.dat");
    e << L"Data file too small";
    EXPECT_STREQ(e.what(), "\"Data/Stats.dat\": Data file too small");
    // A repeated call must not add the text a second time.
    EXPECT_STREQ(e.what(), "\"Data/Stats.dat\": Data file too small");
    e << L" (row " << 3 << L")";
    EXPECT_STREQ(e.what(), "\"Data/Stats.dat\": Data file too small (row 3)");
}

TEST(ResourceException, UnitsOutsideTheNarrowSetAreDroppedAlone)
{
    Resource::Exception e(std::wstring(L"a") + wchar_t(0x4E2D) + L"b");
    // Only 0x4E2D is lost; its neighbours stay, and empty details still leave the colon and space.
    EXPECT_STREQ(e.what(), "\"ab\": ");
}

TEST(ResourceException, AppendPointAndCopy)
{
    Resource::Exception e(L"x");
    e.AppendPoint(3, -4);
    EXPECT_STREQ(e.what(), "\"x\": (3, -4)");
    Resource::Exception copy(e);
    EXPECT_STREQ(copy.what(), e.what());
    copy << L"!";
    EXPECT_STREQ(copy.what(), "\"x\": (3, -4)!");
    EXPECT_STREQ(e.what(), "\"x\": (3, -4)");
}
