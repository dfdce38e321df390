// The display-settings record.
#include "settings/DisplaySettings.h"

namespace Settings {

int32_t ShadowTypeFromName(const std::wstring& keyName)
{
    for (const ShadowTypeRow& row : kShadowTypes)
        if (keyName == row.keyName) return row.id;
    return 0;
}

bool DisplaySettings::Equals(const DisplaySettings& other) const
{
    DisplaySettings same = other;
    same.adapter = adapter;
    return *this == same;
}

}  // namespace Settings
