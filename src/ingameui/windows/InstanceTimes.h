// The instance manager's two time texts: how long an empty instance stays open, and when
// an instance was made, told against the current local day.
#pragma once

#include <cstdint>
#include <string>

namespace UI {

// At most two units, largest first, a unit counting only when the remaining seconds
// exceed it strictly; numbers and words are joined by a no-break space (U+00A0). A unit
// other than the seconds keeps a blank after its word, so two such units end in one.
std::wstring FormatTimeLeft(double seconds);

// "Today at HH:MM:SS", "Wkd at HH:MM:SS" for another day of this month, else
// "DD Month[ YYYY], HH:MM:SS" (the year only when it differs from now's), in the
// process's time zone and the C library's current locale. Times the local conversion
// rejects give an empty text.
std::wstring FormatCreationTime(int64_t created, int64_t now);

}  // namespace UI
