// String helpers shared by every text reader: conversion, case, trimming, splitting,
// formatting and token reading. Free functions without state, independent of the
// process locale (narrow text is Latin-1, case changes touch the ASCII letters only).
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/MathHelpers.h"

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

// White space is the fixed ASCII set (space, tab, line feed, vertical tab, form feed,
// carriage return) whatever the process locale, so text files read the same everywhere.
bool IsWhitespace(wchar_t c);
bool IsWhitespace(char c);

// Leading and trailing white space removed; an all-space text gives the empty text.
std::wstring TrimWhitespace(std::wstring_view text);
std::string TrimWhitespace(std::string_view text);
// Only the leading white space removed.
std::wstring TrimLeadingWhitespace(std::wstring_view text);

// Appends the pieces of the text between separators, in order, each trimmed. Pieces that
// are empty before trimming are dropped; a piece of white space only is kept as "".
void SplitAndTrim(std::vector<std::wstring>& out, std::wstring_view text, wchar_t separator);

// Splits at ',' and appends the signed decimal number at the start of each piece. A piece
// without a number repeats the value before it (0 for the first piece); a number beyond
// the 32-bit range gives the nearest limit, as stream extraction does.
void ParseIntList(std::wstring_view text, std::vector<int32_t>& out);

// True when text begins with prefix. The narrow form takes the prefix first.
bool StartsWith(std::wstring_view text, std::wstring_view prefix);
bool StartsWith(std::string_view prefix, std::string_view text);

// Exact, case-sensitive comparison of the last four UTF-16 units with the four of the
// suffix (file extensions such as ".dgr"); false for a text shorter than four.
bool EndsWithSuffix4(std::wstring_view text, std::wstring_view suffix);

// The element at RandomBelow(count) of a non-empty list: a list of one draws nothing.
// An empty list is refused with std::invalid_argument.
const std::wstring& PickRandomString(const std::vector<std::wstring>& list);

// {name, value}, with the name in place of an empty value.
std::pair<std::wstring, std::wstring> MakeNamePair(std::wstring_view value, std::wstring_view name);

// "(" x ", " y ")".
std::wstring PointToString(const Point& point);
// Whole minutes, ':', then the seconds in two digits: 75 gives "1:15".
std::wstring FormatMinutesSeconds(uint32_t seconds);
// The value in decimal, a minus sign before a negative one: -12 gives "-12".
std::wstring FormatInt64(int64_t value);

// Token readers over wide text streams. A token is a run of units that are not white
// space; reading one skips the white space before it, like stream extraction.

// Skips white space; false (with eofbit and failbit set) when the input ends first or the
// stream was not good to begin with.
bool SkipToToken(std::wistream& in);
// Reads a token into out; false (with failbit set and out empty) when the input ends first.
bool ReadToken(std::wistream& in, std::wstring& out);
// Reads the next token and compares it with word exactly.
bool ExpectWord(std::wistream& in, std::wstring_view word);
// The same, but false at once when no token could be read.
bool ExpectWordChecked(std::wistream& in, std::wstring_view word);
// Skips white space and reads "text" into out (the quotes are not stored). False when the
// first unit is not a quote (it is consumed) or the stream is no longer good afterwards.
bool ReadQuotedString(std::wistream& in, std::wstring& out);
bool ReadQuotedString(std::wistream& in, std::string& out);
// Reads a token that starts a quoted text, possibly over several white-space separated
// words (kept exactly as in the input), and returns the text between the quotes. An
// unquoted token gives ""; a missing closing quote prints a line on the console and gives "".
std::wstring ReadQuotedToken(std::wistream& in);
// Reads one line of at most 255 units without its line feed (and without a carriage return
// before it). False with out empty when nothing could be read or the line is too long
// (the stream is then left failed).
bool ReadLine(std::wistream& in, std::wstring& out);

}  // namespace Utility
