// The accept and decline bar now lives with the in-game windows, which the report window
// builds on; the HUD and the pre-game screens reach it through here.
#pragma once

#include "ingameui/windows/InvitationNotice.h"
