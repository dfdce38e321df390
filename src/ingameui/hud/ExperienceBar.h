// The experience bar: the thin bar along the bottom of the screen between the orbs. It
// fills with the local player's progress through the current level, is cut into equal
// sections by ticks, and carries a tooltip with the level, the percentage and the totals.
// It follows the session world's experience event.
#pragma once

#include "data/ExperienceTables.h"
#include "ingameui/hud/HudMath.h"
#include "ui/Frame.h"
#include "ui/ImageReference.h"

#include <optional>
#include <string>

namespace Network {
class InstanceSession;
}

namespace UI {

class ExperienceBar : public Frame {
public:
    static constexpr const wchar_t* TickArt = L"Art/2DArt/UIImages/HUD/ExperienceBarMarker";
    static constexpr const wchar_t* FillArt = L"Art/2DArt/UIImages/HUD/ExperienceBarFill";
    // Where the bar runs once it has its fill: this far from the screen's left and right
    // edges, in UI units.
    static constexpr float FilledLeftMargin = 816.0f;
    static constexpr float FilledRightMargin = 821.0f;

    // Loads the tick image (throws Resource::Exception when it has no definition) and
    // reads "$numberOfExpBarSections"; a missing constant or one below 1 gives one
    // section (no ticks).
    ExperienceBar();
    ~ExperienceBar() override;
    // One lives in the HUD: the bar is not copied.
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetFillImage(const std::wstring& artName);
    // Spans the screen between the margins at the bar's scale; the height is the fill's.
    void UpdateLayout(Control* = nullptr);

    // Moves the experience subscription from the old session's world to the new one's
    // and shows the local player's total (0 without a local player); null unbinds.
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* GetSession() const { return session_; }
    void SetExperience(uint32_t experience);

    // The level thresholds (default: the character experience table).
    void SetExperienceTable(const Data::ExperienceThresholds& thresholds) { thresholds_ = thresholds; }

    void DrawBorder(const DrawContext& context) override;

    const ExperienceProgress& Progress() const { return progress_; }
    int32_t Sections() const { return sections_; }
    float SectionSpacing() const { return sectionSpacing_; }
    // The fill's drawn width at the bar's current width.
    float FillWidth() const;
    // The tooltip's text (empty before the first experience).
    std::wstring TooltipText() const;

private:
    void UpdateTooltip();

    ImageReference fill_;
    ImageReference tick_;
    float leftMargin_ = 0.0f;
    float rightMargin_ = 0.0f;
    ExperienceProgress progress_;
    int32_t sections_ = 1;
    float sectionSpacing_ = 0.0f;
    std::optional<Data::ExperienceThresholds> thresholds_;
    Network::InstanceSession* session_ = nullptr;
};

}  // namespace UI
