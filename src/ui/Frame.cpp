// Frame.
#include "ui/Frame.h"

#include "ui/ControlTypes.h"

namespace UI {

Frame::Frame()
{
    AddTypeId(kFrameTypeId);
    SetMouseEnabled(false);
}

}  // namespace UI
