// The character panel.
#include "ingameui/panels/CharacterPanel.h"

#include "actions/Skill.h"
#include "ingame/ClientWorld.h"
#include "ingameui/FormatNumber.h"
#include "ingameui/panels/SkillSelector.h"
#include "ingameui/windows/WindowConstants.h"
#include "items/CharacterTables.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "ui/ControlInterfaces.h"
#include "ui/ImageReference.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/Table.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace UI {

namespace {

// Builds the character window's controls once and then ties them to the local player of a session.
// The constructor loads the layout and adds the icon, summary table, skill strip and tabs;
// SetPlayer later registers listeners, reloads the row file, attaches rows to tables and pushes
// the first values. After that, callbacks update the labels, and changes to the action table or
// skill bar refill the strip, whose selection becomes the source of the "skill" rows. Pointers to
// the session, components and action table belong to one binding, so Unbind runs before they are
// replaced, while the session is still alive.
constexpr uint32_t kShadow = 0xFF000000;
// The two columns make 840 together, a split of 4 to 1. BuildTabs keeps that split on a narrower
// table: at a width of 420 the columns become 336 and 84.
constexpr float kTabNameWidth = 672.0f;
constexpr float kTabValueWidth = 168.0f;
// Stat ids count from 1, while the row file reader looks up id minus 1 in the stats table, so id
// 584 is row 583 there.
constexpr Stats::StatId kStrength = 584;
constexpr Stats::StatId kIntelligence = 587;
constexpr Stats::StatId kDexterity = 590;
// Indexed by the player's class number, so the order is fixed: class 4 loads
// ".../Social/IconStrDex". Entry 0 also serves when there is no player.
constexpr const wchar_t* kClassArtSuffixes[] = {L"StrDexInt", L"Str", L"Dex", L"Int", L"StrDex", L"StrInt", L"DexInt"};
constexpr const wchar_t* kDifficultyArt[] = {L"Art/2DArt/UIImages/Social/DifficultyNormal",
                                             L"Art/2DArt/UIImages/Social/DifficultyCruel",
                                             L"Art/2DArt/UIImages/Social/DifficultyMerciless"};

// The pieces run row by row from the top left and leave out the centre. A prefix ending in
// "Border3" gives "Border3TopLeft" first and "Border3BottomRight" last.
std::array<std::wstring, 8> BorderPieces(const std::wstring& prefix)
{
    return {prefix + L"TopLeft", prefix + L"Top",        prefix + L"TopRight", prefix + L"Left",
            prefix + L"Right",   prefix + L"BottomLeft", prefix + L"Bottom",   prefix + L"BottomRight"};
}

// Turns a missing control into an exception that names both the layout and the control, so callers
// can keep the address without a null check. Thrown during LoadLayout, it makes the panel's
// construction fail.
Control& Require(const Control& parent, const wchar_t* name)
{
    Control* found = parent.FindChildByPath(name);
    if (found == nullptr)
        throw std::runtime_error(Platform::Utf8FromWide(std::wstring(CharacterPanel::kLayout)) + ": no control named \"" +
                                 Platform::Utf8FromWide(name) + "\"");
    return *found;
}

// A control without a text interface is passed over silently, so callers need not know the
// concrete type behind a layout name.
void SetText(Control& control, const std::wstring& text)
{
    if (TextInterface* textInterface = control.GetTextInterface()) textInterface->SetText(text);
}

void Shadow(Control& control)
{
    if (auto* label = dynamic_cast<Label*>(&control)) label->SetShadowColour(kShadow);
}

// Three mouse-button then five key skill ids, 16 bits little-endian each.
struct SkillBar {
    std::array<uint16_t, 3> mouse{};
    std::array<uint16_t, 5> keys{};
};
SkillBar ReadSkillBar(const std::array<uint8_t, 16>& bytes)
{
    SkillBar bar;
    // The shift binds tighter than the "or", so the second byte of a pair is the high one: 0x34
    // followed by 0x12 reads as 0x1234.
    const auto at = [&](size_t i) { return static_cast<uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8); };
    for (size_t i = 0; i < bar.mouse.size(); ++i) bar.mouse[i] = at(i);
    // The keys follow the three mouse ids, so key 0 is at(3), bytes 6 and 7, and key 4 is at(7),
    // bytes 14 and 15. That uses up the 16 bytes exactly.
    for (size_t i = 0; i < bar.keys.size(); ++i) bar.keys[i] = at(3 + i);
    return bar;
}

// Gives null both when the control has no tooltip part 0 and when that part is some other kind of
// control; callers have to check.
Popup* TooltipOf(const Control& control)
{
    return dynamic_cast<Popup*>(control.GetTooltipPart(0));
}

}  // namespace

Game::Actor* GetActorComponent(const Game::GameObject& object)
{
    return Game::FindComponentAs<Game::Actor>(object, "Actor");
}

Popup& AttachPopupTooltip(Control& control)
{
    auto popup = std::make_unique<Popup>();
    // The reference is taken before release() empties the unique_ptr. Ownership passes to the
    // control, so the returned reference is good for as long as the control keeps this tooltip.
    Popup& made = *popup;
    control.SetMouseEnabled(true);
    control.SetTooltipPart(0, popup.release());
    return made;
}

CharacterPanel::CharacterPanel(std::shared_ptr<SkillIconMaker> icons)
    : InGamePanel(PanelPlacement::Left, L"Character", L"Art/2DArt/UIImages/IconCharacterPanel", false, true,
                  L"Art/2DArt/UIImages/CharacterPanel/CharacterBackdrop"),
      icons_(std::move(icons))
{
    SetName(L"CharacterPanel");
    // icons_ is already set by the initialiser list, which matters because BuildStack, at the end
    // of LoadLayout, hands it to the skill selector. No player is bound yet; that waits for
    // SetPlayer.
    LoadLayout();
}

CharacterPanel::~CharacterPanel()
{
    // Unbinding comes first because it still uses the selector, the tabs and the session. The
    // selector's own subscription was made in BuildStack and lasts across bindings, so SetPlayer
    // does not remove it and it has to be dropped here.
    SetPlayer(nullptr);
    skillSelector_->SelectionChanged.Remove(this, &CharacterPanel::OnSkillSelected);
}

void CharacterPanel::LoadLayout()
{
    // The layout goes into a frame of its own over the panel: a load that fails empties
    // the frame it loads into, which must not take the panel's decoration with it. The
    // frame lets the mouse through to what lies under it.
    auto* layout = AppendNew<Frame>(*this);
    layout->SetName(L"character_layout");
    layout->SetSize(GetWidth(), GetHeight());
    layout->SetMouseEnabled(false);
    layout->LoadUiFile(kLayout);
    nameLabel_ = &Require(*layout, L"label_character_name");
    // The one optional control of the layout: a layout without it leaves a null pointer, which
    // SetPlayer checks before setting the art.
    difficultyIcon_ = dynamic_cast<Picture*>(layout->FindChildByPath(L"pic_difficulty_icon"));
    areaLabel_ = &Require(*layout, L"label_area_name");
    levelLabel_ = &Require(*layout, L"label_level");
    attributeLabels_ = {&Require(*layout, L"label_strength_value"), &Require(*layout, L"label_dexterity_value"),
                        &Require(*layout, L"label_intelligence_value")};
    summaryFrame_ = dynamic_cast<Frame*>(&Require(*layout, L"frame_character_summary"));
    // Require has already dealt with a missing control, so this catches one that exists under the
    // name but is of another type. The summary table needs a frame as its parent.
    if (summaryFrame_ == nullptr)
        throw std::runtime_error(Platform::Utf8FromWide(std::wstring(kLayout)) +
                                 ": \"frame_character_summary\" is not a frame");
    for (Control* label : {nameLabel_, areaLabel_, levelLabel_}) Shadow(*label);
    for (Control* label : attributeLabels_) Shadow(*label);
    const std::pair<const wchar_t*, const wchar_t*> captions[] = {
        {L"label_intelligence", L"Intelligence"}, {L"label_dexterity", L"Dexterity"}, {L"label_strength", L"Strength"}};
    for (const auto& [name, text] : captions) {
        Control& caption = Require(*layout, name);
        Shadow(caption);
        SetText(caption, L"");
        SetText(caption, text);
    }

    AttachPopupTooltip(*attributeLabels_[0]).SetText(L"2 Strength = +1 Life\n5 Strength = +1% Melee Physical Damage");
    AttachPopupTooltip(*attributeLabels_[1]).SetText(L"1 Dexterity = +2 Accuracy\n5 Dexterity = +1% Evasion");
    AttachPopupTooltip(*attributeLabels_[2]).SetText(L"2 Intelligence = +1 Mana\n5 Intelligence = +1% Energy Shield");
    // This pop-up starts without text; OnExperienceChanged finds it again through TooltipOf and
    // fills it.
    AttachPopupTooltip(*levelLabel_);

    classIcon_ = AppendNew<Picture>(*this);
    classIcon_->SetName(L"pic_class_icon");
    classIcon_->SetPosition(43.0f, 164.0f);

    summaryTable_ = AppendNew<Table>(*summaryFrame_);
    summaryTable_->SetName(L"summary_table");
    summaryTable_->HeaderRow()->SetVisible(false);
    summaryTable_->header_height = 0.0f;
    summaryTable_->SetAutoSize(false, false);
    // The table takes its size from the frame, not from its content, and the columns below split
    // the same width 80 to 20, so they fill it exactly.
    summaryTable_->SetSize(summaryFrame_->GetWidth(), summaryFrame_->GetHeight());
    summaryTable_->Columns().reserve(2);
    summaryTable_->AddColumn(L"Name", summaryFrame_->GetWidth() * 0.8f);
    summaryTable_->AddColumn(L"Value", summaryFrame_->GetWidth() * 0.2f);
    for (TableColumn& column : summaryTable_->Columns()) column.alignment = kTableAlignLeft;
    summaryTable_->row_height = static_cast<float>(summaryTable_->GetFont().PointSize()) * 2.0f;
    summaryTable_->LayoutHeader();

    BuildStack();
}

// Builds the lower part as a vertical stack: a top strip, a bordered box holding the skill
// selector above the stat tabs, and a bottom strip. The tabs stay empty until BuildTabs runs for a
// binding.
void CharacterPanel::BuildStack()
{
    stack_ = AppendNew<VerticalLayout>(*ContentFrame());
    stack_->SetName(L"stack");
    stack_->SetAutoSize(true, true);
    stack_->SetY(508.0f);
    stack_->SetHorizontalAnchor(kAnchorCentre, 0.0f);

    auto* box = AppendNew<VerticalLayout>(*stack_);
    box->SetName(L"box");
    box->SetBackgroundImage(GetImageReference(L"Art/2DArt/UIImages/Background1"));
    box->SetBackgroundDisplayType(kBackgroundTile);
    box->SetAutoSize(true, true);
    box->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    FrameBorder border = MakeFrameBorder(BorderPieces(L"Art/2DArt/UIImages/Borders/Border3"));
    border.tint = WindowColour(L"$defaultTabColour");
    box->SetBorder(border);
    // The padding equals the thickness of the border's edges, which keeps the selector and the
    // tabs from covering the border art.
    box->SetPadding(border.LeftEdge(), border.TopEdge(), border.RightEdge(), border.BottomEdge());

    skillSelector_ = AppendNew<SkillSelector>(*box, icons_);
    skillSelector_->SetName(L"skill_selector");
    skillSelector_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    skillSelector_->SelectionChanged.Add(this, &CharacterPanel::OnSkillSelected);

    statTabs_ = AppendNew<TabContainerItemPopup>(*box);
    statTabs_->SetName(L"stat_tabs");
    statTabs_->SetFont(WindowFont(L"$fontName", L"$globalFontSizeNormal"));
    statTabs_->SetForegroundColour(WindowColour(L"$globalTextColour"));
    // The selector has to exist before the tabs, since they copy its width.
    statTabs_->SetSize(skillSelector_->GetWidth(), 545.0f);
    statTabs_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    statTabs_->Layout();

    const ImageReference top = GetImageReference(L"Art/2DArt/UIImages/PanelFrameTop");
    auto* topFrame = AppendNew<Frame>(*stack_);
    topFrame->SetBackgroundImage(top);
    topFrame->SetSize(top.Width(), top.Height());
    topFrame->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // The box was appended before this strip, so the strip is moved to the front of the children
    // to come out above it. The bottom strip is appended last and needs no move.
    stack_->Children().MoveToFront(topFrame);
    const ImageReference bottom = GetImageReference(L"Art/2DArt/UIImages/PanelFrameBottom");
    auto* bottomFrame = AppendNew<Frame>(*stack_);
    bottomFrame->SetBackgroundImage(bottom);
    bottomFrame->SetSize(bottom.Width(), bottom.Height());
    bottomFrame->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    stack_->RequestLayout();
}

Game::GameObject* CharacterPanel::LocalPlayer() const
{
    return session_ != nullptr ? session_->World().LocalPlayer() : nullptr;
}

// Looks up the player's components afresh and compares them with the stored pointers, which are
// not dereferenced unless they match. Needs a non-null session_, which SetPlayer checks before
// calling.
void CharacterPanel::Unbind()
{
    // Only what the player still holds is touched: a player object gone with its world
    // took its listener lists along.
    Game::GameObject* object = LocalPlayer();
    // The null test on the bound pointer keeps "nothing found" and "nothing bound" from counting
    // as a match, which would call RemoveListener through null.
    const auto same = [](auto* now, auto* bound) { return bound != nullptr && now == bound; };
    Game::Player* player =
        object != nullptr ? Game::GetPlayerComponent(*object) : nullptr;
    Game::StatsComponent* stats = object != nullptr ? Game::GetStatsComponent(*object) : nullptr;
    Game::Actor* actor = object != nullptr ? GetActorComponent(*object) : nullptr;
    Game::Life* life = object != nullptr ? Game::GetLifeComponent(*object) : nullptr;
    if (same(player, player_)) player_->RemoveListener(this);
    if (same(stats, stats_)) stats_->RemoveListener(this);
    if (same(actor, actor_)) {
        actor_->RemoveListener(this);
        // The action table is compared on its own, because the actor may be the same while the
        // table it returns is no longer the one registered with.
        if (&actor_->GetActionTable() == actions_) actions_->RemoveListener(this);
    }
    if (same(life, life_)) life_->RemoveListener(this);
    session_->StatusRecordReceived.Remove(this, &CharacterPanel::OnSkillBarChanged);
    // The player context was given the same stats pointer when the row file was loaded. If that
    // component is no longer the player's, the context has to forget it before Clear reaches the
    // context below.
    if (!same(stats, stats_))
        if (StatContext* context = groups_.Context(L"player")) context->ForgetSource();
    // Done while the contexts still exist, so that a change of selection reported from here can
    // still find the "skill" context.
    skillSelector_->SetSkills(nullptr);
    player_ = nullptr;
    stats_ = nullptr;
    actor_ = nullptr;
    life_ = nullptr;
    actions_ = nullptr;
    Clear();
}

void CharacterPanel::Clear()
{
    // The contexts go before the tabs because they were handed row bindings that refer to the
    // tables inside those tabs.
    groups_.Clear();
    statTabs_->RemoveAllTabs();
}

void CharacterPanel::SetPlayer(Network::InstanceSession* session)
{
    // Passing the session that is already bound is not a shortcut: it unbinds and binds again in
    // full, which also rereads the row file.
    if (session_ != nullptr) Unbind();
    session_ = session;
    if (session_ == nullptr) return;

    // With no local player the four pointers stay null, and each later step checks the ones it
    // needs. The row file is still loaded and the tabs are still built.
    if (Game::GameObject* object = LocalPlayer()) {
        player_ = Game::GetPlayerComponent(*object);
        stats_ = Game::GetStatsComponent(*object);
        actor_ = GetActorComponent(*object);
        life_ = Game::GetLifeComponent(*object);
    }
    if (player_ != nullptr) player_->AddListener(this);
    if (stats_ != nullptr) stats_->AddListener(this);
    if (actor_ != nullptr) {
        actor_->AddListener(this);
        actions_ = &actor_->GetActionTable();
        actions_->AddListener(this);
    }
    if (life_ != nullptr) life_->AddListener(this);
    session_->StatusRecordReceived.Add(this, &CharacterPanel::OnSkillBarChanged);

    // Without a player the class falls back to 0, the first suffix. A class number of 7 or more is
    // past the list and leaves the icon as it was.
    const uint32_t characterClass = player_ != nullptr ? static_cast<uint32_t>(player_->Type().characterClass) : 0;
    if (characterClass < std::size(kClassArtSuffixes))
        classIcon_->SetImageByName(std::wstring(L"Art/2DArt/UIImages/Social/Icon") + kClassArtSuffixes[characterClass],
                                   true);

    // Has to follow the lookup of stats_, which becomes the source of the "player" context, and
    // precede the attaching of rows, because loading replaces the contexts and id lists that the
    // rows are attached to.
    LoadStatDescriptions();

    if (const auto* ids = groups_.IdsOf(L"player", L"Summary"); ids != nullptr && !ids->empty())
        groups_.Context(L"player")->AttachRows(std::make_shared<StatRowBinding>(*ids, *summaryTable_));
    BuildTabs();

    if (player_ != nullptr) {
        FontDescription font;
        font.CopyFrom(nameLabel_->GetFont());
        font.ShrinkToFit(kNameMinimumSize, player_->Name(), kNameWidth);
        nameLabel_->SetFont(font);
        SetText(*nameLabel_, player_->Name());
        SetText(*levelLabel_, FormatNumber(player_->Level()));
    }
    if (const Game::CurrentArea* area = session_->World().GetCurrentArea()) {
        // The area's difficulty is a row number from 1; its row index picks the art.
        if (difficultyIcon_ != nullptr && area->difficultyIndex >= 1 &&
            area->difficultyIndex - 1 < std::size(kDifficultyArt))
            difficultyIcon_->SetImageByName(kDifficultyArt[area->difficultyIndex - 1], true);
        SetText(*areaLabel_, area->name);
    }
    if (stats_ != nullptr) UpdateAttributes(stats_->Lookup());
    // Works out the level again from the experience and writes it over the label text set above;
    // it also fills the level tooltip.
    if (player_ != nullptr) OnExperienceChanged(player_->Experience());
    OnActionsChanged(actions_);
    // Comes last, when the rows are attached and filling the strip may have given the "skill"
    // context its source. A context without a source has nothing to show and is skipped.
    for (const std::wstring& name : groups_.ContextNames())
        if (StatContext* context = groups_.Context(name); context->HasSource()) context->RefreshAll();
}

void CharacterPanel::LoadStatDescriptions()
{
    groups_.Load(kCharacterStatsPath, *CharacterStatsTable(), stats_);
}

// Makes one page with a two-column table for each pair from Tabs, skill groups first, and attaches
// the group's stat ids to it as rows. The row file must be loaded before this runs.
void CharacterPanel::BuildTabs()
{
    statTabs_->RemoveAllTabs();
    const FontDescription font = WindowFont(L"$fontNameSmallcaps", L"$globalFontSizeSmall");
    for (const auto& [context, group] : groups_.Tabs()) {
        Frame* page = statTabs_->AddTab(group);
        auto* frame = AppendNew<Frame>(*page);
        const FrameBorder border = MakeFrameBorder(BorderPieces(L"Art/2DArt/UIImages/Borders/Border2"));
        frame->SetBorder(border);
        frame->SetPadding(border.LeftEdge(), border.TopEdge(), border.RightEdge(), border.BottomEdge());
        frame->SetAutoSpan(true, true);
        auto* table = AppendNew<Table>(*frame);
        table->SetFont(font);
        table->SetAutoSize(false, false);
        table->SetAutoSpan(true, true);
        table->HeaderRow()->SetVisible(false);
        table->header_height = 0.0f;
        table->AddColumn(L"Name", kTabNameWidth);
        table->AddColumn(L"Value", kTabValueWidth);
        for (TableColumn& column : table->Columns()) column.alignment = kTableAlignLeft;
        table->row_height = static_cast<float>(font.PointSize()) * 2.0f;
        table->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
        table->SetMouseEnabled(true);
        // The frame is laid out before the table because the table spans it; the width read below
        // is meaningful only after both calls.
        frame->ApplyAutoLayout();
        table->ApplyAutoLayout();
        // A strip narrower than the two columns keeps their proportion, so that the values
        // stay inside the page.
        const float width = table->GetWidth();
        // A table that has no width yet keeps the full column widths instead of having them scaled
        // to zero.
        if (width > 0.0f && width < kTabNameWidth + kTabValueWidth) {
            table->SetColumnWidth(0, width * kTabNameWidth / (kTabNameWidth + kTabValueWidth));
            table->SetColumnWidth(1, width * kTabValueWidth / (kTabNameWidth + kTabValueWidth));
        }
        table->LayoutHeader();
        if (const auto* ids = groups_.IdsOf(context, group))
            groups_.Context(context)->AttachRows(std::make_shared<StatRowBinding>(*ids, *table));
    }
    statTabs_->Layout();
}

// The labels run strength, dexterity, intelligence, but the ids run strength, intelligence,
// dexterity (584, 587, 590), so a label's index cannot be derived from its id.
void CharacterPanel::UpdateAttributes(const Stats::StatLookup& lookup)
{
    SetText(*attributeLabels_[0], FormatNumber(lookup.GetStat(kStrength)));
    SetText(*attributeLabels_[1], FormatNumber(lookup.GetStat(kDexterity)));
    SetText(*attributeLabels_[2], FormatNumber(lookup.GetStat(kIntelligence)));
}

void CharacterPanel::OnExperienceChanged(uint32_t experience)
{
    // The table belonging to the player's own type wins; the common character table stands in when
    // there is no player or its type has none.
    const Data::ExperienceThresholds& thresholds =
        player_ != nullptr && player_->Type().thresholds != nullptr ? *player_->Type().thresholds
                                                                    : Items::CharacterExperienceTable();
    const uint32_t level = Items::LevelFromExperience(thresholds, experience);
    SetText(*levelLabel_, std::to_wstring(level));
    Popup* tooltip = TooltipOf(*levelLabel_);
    if (tooltip == nullptr) return;
    // Checked before the lookup below, since the top level has no next threshold to read.
    if (level >= Data::MaxCharacterLevel) {
        tooltip->SetText(L"Max Level");
        return;
    }
    // Entry "level" holds the experience at which the next level starts. At level 5 with 3000
    // experience and an entry of 5000, the tooltip names level 6 and 5000, with 2000 remaining.
    const uint32_t threshold = thresholds[level];
    // Experience past the threshold (a table that does not grow) counts nothing left.
    const uint32_t remaining = threshold > experience ? threshold - experience : 0;
    tooltip->SetText(L"Next level (" + std::to_wstring(level + 1) + L") requires " + FormatGroupedNumber(threshold) +
                     L" experience \n\t" + FormatGroupedNumber(remaining) + L" remaining");
}

std::wstring CharacterPanel::LevelTooltip() const
{
    const Popup* tooltip = TooltipOf(*levelLabel_);
    return tooltip != nullptr ? tooltip->GetText() : std::wstring();
}

void CharacterPanel::StatChanged(const Stats::StatLookup& source, Stats::StatId statId)
{
    // The new values are read from the lookup passed in, and one changed attribute rewrites all
    // three labels. Other stats do not touch the labels.
    if (statId == kStrength || statId == kIntelligence || statId == kDexterity) UpdateAttributes(source);
}

// First half of a pair with AfterChange: between the two calls neither the strip nor the "skill"
// context should hold on to skills of the changing table.
void CharacterPanel::BeforeChange(Actions::ActionTable&)
{
    // The table may be on its way out: the strip lets go of it until the change is over.
    OnActionsCleared();
    skillSelector_->SetSkills(nullptr);
}

void CharacterPanel::AfterChange(Actions::ActionTable& table)
{
    OnActionsChanged(&table);
}

// The common path for a new binding, a changed table and a changed skill bar. A null table is
// accepted and leaves the strip without skills.
void CharacterPanel::OnActionsChanged(Actions::ActionTable* table)
{
    if (session_ != nullptr) {
        // Keeps the ids the strip was built with, so that OnSkillBarChanged can tell a real change
        // from a repeated record.
        const SkillBar bar = ReadSkillBar(session_->StatusRecord());
        skillBarMouse_ = bar.mouse;
        skillBarKeys_ = bar.keys;
    }
    ++skillRebuilds_;
    skillSelector_->SetSkills(table);
    // The selected skill left the table and nothing took its place: its rows empty.
    if (StatContext* skill = groups_.Context(L"skill"); skill != nullptr && skill->SkillGone()) skill->RefreshAll();
}

void CharacterPanel::OnActionsCleared()
{
    if (StatContext* skill = groups_.Context(L"skill")) skill->ClearSource();
}

// Joins the two parts back into the 16-byte record: the first 6 bytes are the mouse ids, the last
// 10 the key ids. The strip is rebuilt only if an id differs from the stored ones.
void CharacterPanel::OnSkillBarChanged(std::array<uint8_t, 6> first, std::array<uint8_t, 10> last)
{
    std::array<uint8_t, 16> bytes{};
    std::copy(first.begin(), first.end(), bytes.begin());
    std::copy(last.begin(), last.end(), bytes.begin() + 6);
    const SkillBar bar = ReadSkillBar(bytes);
    if (bar.mouse == skillBarMouse_ && bar.keys == skillBarKeys_) return;
    // The arrays serve for the comparison alone. OnActionsChanged reads the ids from the session's
    // own record, so the session must have stored the new record before it raises this event.
    OnActionsChanged(actor_ != nullptr ? &actor_->GetActionTable() : nullptr);
}

void CharacterPanel::OnSkillSelected(std::shared_ptr<Actions::Skill> skill)
{
    // After Clear there is no "skill" context, and a selection reported then is ignored.
    if (StatContext* context = groups_.Context(L"skill")) context->SetSource(skill);
}

}  // namespace UI
