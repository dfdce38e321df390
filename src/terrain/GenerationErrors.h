// The two errors of terrain generation. Both are resource errors with a fixed name;
// the attempt loop catches them by type and tries again, and any other error ends the
// generation. A failure is a layout dead end that a new attempt can avoid; a critical
// error is anything else a layout step cannot go on from.
#pragma once

#include <string_view>

#include "Resource/Exception.h"
#include "app/MathHelpers.h"

namespace Terrain::Generation {

template <class Derived> class GenerationError : public Resource::Exception {
public:
    using Resource::Exception::Exception;

    // Appends keep the thrown type, so `throw Failure() << ...` throws the derived error.
    template <class T> Derived& operator<<(const T& value)
    {
        DetailStream() << value;
        return static_cast<Derived&>(*this);
    }
    // Appends "(x, y)".
    Derived& operator<<(const Utility::Point& point)
    {
        AppendPoint(point.x, point.y);
        return static_cast<Derived&>(*this);
    }
};

class CriticalTerrainGenerationError : public GenerationError<CriticalTerrainGenerationError> {
public:
    CriticalTerrainGenerationError() : GenerationError(L"Critical Terrain Generation Error") {}
};

class TerrainGenerationFailure : public GenerationError<TerrainGenerationFailure> {
public:
    TerrainGenerationFailure() : GenerationError(L"Terrain Generation Failure") {}
};

// Appends a text to an error's details and gives the error back, so appends chain.
// Raises CriticalTerrainGenerationError with the text.
[[noreturn]] inline void FailGeneration(const wchar_t* text)
{
    throw CriticalTerrainGenerationError() << text;
}

template <class Error> Error& AppendErrorString(std::wstring_view text, Error& error)
{
    return error << text;
}

}  // namespace Terrain::Generation
