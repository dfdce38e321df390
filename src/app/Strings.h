// String helpers shared by every text reader: conversion, case, trimming, splitting,
// formatting and token reading. Free functions without state, independent of the
// process locale (narrow text is Latin-1, case changes touch the ASCII letters only).
#pragma once

#include <string>
#include <string_view>

namespace Utility {

// Each UTF-16 unit on its own: units up to 0xFF become that byte, others are left out.
std::string NarrowString(std::wstring_view text);
// Each byte becomes the unit of the same value.
std::wstring WidenString(std::string_view text);
// Only 'A'-'Z' / 'a'-'z' change; the length never changes.
std::wstring ToLower(std::wstring_view text);
std::wstring ToUpper(std::wstring_view text);
wchar_t ToLower(wchar_t c);
wchar_t ToUpper(wchar_t c);

}  // namespace Utility
