// The target frame.
#include "ingameui/hud/EntityFrame.h"

#include "items/ModSet.h"
#include "network/instance/InstanceSession.h"
#include "objects/GameObject.h"
#include "objects/Player.h"
#include "objects/Stats.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/types/ComponentLookup.h"
#include "scripting/Render.h"
#include "ui/DrawHelpers.h"
#include "ui/SpriteBatch.h"
#include "ui/controls/Label.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <memory>

namespace UI {

namespace {

// The index is the rarity number, as it is for kNameColours and pieces_, so all three must keep
// the same order. The words also become part of the art names, so they cannot be reworded freely.
const wchar_t* const kRarityNames[] = {L"Normal", L"Magic", L"Rare", L"Unique"};
// Normal, magic, rare and unique.
constexpr uint32_t kNameColours[] = {0xFFFFFFFFu, 0xFF8888FFu, 0xFFFFFF77u, 0xFFFF9037u};
constexpr uint32_t kOutlineColour = 0xFF000000u;
// The alpha of 0xC8 is 200 of 255, which leaves the shade about 78% opaque.
constexpr uint32_t kBarShade = 0xC8000000u;
constexpr float kDetailGap = 10.0f;

// The resistance stats.
constexpr Stats::StatId kFire = 314, kCold = 313, kLightning = 315, kChaos = 316;

// "Rare" and "Left" give "Art/2DArt/UIImages/HUD/EntityFrameRareLeft".
std::wstring ArtName(const wchar_t* rarity, const wchar_t* piece)
{
    return std::wstring(L"Art/2DArt/UIImages/HUD/EntityFrame") + rarity + piece;
}

uint16_t ConstantSize(const wchar_t* name)
{
    return static_cast<uint16_t>(GetConstantInt16(name).second);
}

AdvancedLabel* AppendLabel(Frame& owner, const FontDescription& font)
{
    auto label = std::make_unique<AdvancedLabel>();
    AdvancedLabel* added = label.get();
    owner.Children().Append(label.release());
    added->SetFont(font);
    return added;
}

// "Resists X\n" or "Vulnerable to X\n" lines for the stats whose sign matches; the three
// elements together as one line.
void AppendSignedLines(std::wstring& out, const wchar_t* lead, bool fire, bool cold, bool lightning, bool chaos)
{
    // The short form needs all three elements on the same side. Fire and cold alone give two
    // separate lines. Each line ends in its own break, so later text can be appended directly.
    if (fire && cold && lightning) {
        out += std::wstring(lead) + L"Elemental Damage\n";
    } else {
        if (fire) out += std::wstring(lead) + L"Fire\n";
        if (cold) out += std::wstring(lead) + L"Cold\n";
        if (lightning) out += std::wstring(lead) + L"Lightning\n";
    }
    if (chaos) out += std::wstring(lead) + L"Chaos\n";
}

}  // namespace

// Both passes compare strictly, so a stat of 0 appears in neither and no stat appears in both.
// Fire 40, cold 0 and lightning -20 give "Resists Fire\nVulnerable to Lightning\n".
std::wstring ResistanceLines(const Game::StatsComponent& stats)
{
    const int32_t fire = stats.GetStat(kFire), cold = stats.GetStat(kCold), lightning = stats.GetStat(kLightning),
                  chaos = stats.GetStat(kChaos);
    std::wstring lines;
    AppendSignedLines(lines, L"Resists ", fire > 0, cold > 0, lightning > 0, chaos > 0);
    AppendSignedLines(lines, L"Vulnerable to ", fire < 0, cold < 0, lightning < 0, chaos < 0);
    return lines;
}

// Magic properties are looked for first, and the player component only without them. A target with
// neither keeps an empty name, rarity 0 and white, though the corpse mark can still be added.
EntityFrameTexts BuildEntityFrameTexts(const Game::GameObject& target)
{
    EntityFrameTexts texts;
    if (const Game::ObjectMagicProperties* magic = Game::GetObjectMagicPropertiesComponent(target)) {
        const Items::ModSet& mods = magic->Mods();
        texts.rarity = mods.rarity;
        // Name words, when present, are the whole name. Otherwise the name is the object's display
        // text, and for rarity 1 (magic) that text is the base from which BuildMagicItemName makes
        // the full name.
        if (mods.nameWords.empty()) {
            if (const Game::Render* render = Game::GetRenderComponent(target)) texts.name = render->DisplayText();
            if (texts.rarity == 1) texts.name = Items::BuildMagicItemName(texts.name, mods);
        } else {
            texts.name = Items::JoinNameWords(mods.nameWords);
        }
        if (const Game::StatsComponent* stats = Game::GetStatsComponent(target)) texts.detail = ResistanceLines(*stats);
        for (const std::wstring& line : mods.ImplicitTexts()) texts.detail += line + L"\n";
        for (const std::wstring& line : mods.ExplicitTexts()) texts.detail += line + L"\n";
        // Modifiers that carry a buff definition add its text after the implicit and explicit
        // lines. Both references are tested because a modifier may have no row, and a row may have
        // no buff.
        for (const Data::ItemMod& mod : mods.explicitMods)
            if (mod.mod && mod.mod->BuffDefinition) texts.detail += std::wstring(mod.mod->BuffDefinition->Text4) + L"\n";
    } else if (const auto* player = Game::GetPlayerComponent(target)) {
        texts.name = player->Name() + L" (Level " + std::to_wstring(player->Level()) + L")";
    }
    // Less than one point of life marks a corpse. A target without a Life component is never
    // marked.
    if (Game::Life* life = Game::GetLifeComponent(target); life != nullptr && life->LifeOf().Current() < 1)
        texts.name += L" (Corpse)";
    // The range check guards the table index; any other rarity keeps the default white set in the
    // struct.
    if (texts.rarity >= 0 && texts.rarity < 4) texts.colour = kNameColours[texts.rarity];
    return texts;
}

// Works in whole percent, rounded down: 30 of 45 is 66 and so 0.66, and 1 of 200 already draws as
// empty. The test against the maximum comes first, so 5 of 0 is full while 0 of 0 is empty.
float EntityPoolFraction(int32_t current, int32_t maximum)
{
    int32_t percent = 0;
    if (current > maximum) percent = 100;
    // 64 bits: a huge pool does not wrap when multiplied.
    else if (maximum != 0) percent = static_cast<int32_t>(int64_t{current} * 100 / maximum);
    // A pool below zero (or a negative maximum) draws an empty bar, never a negative width.
    return static_cast<float>(std::max(percent, 0)) * 0.01f;
}

float EntityFrameRepeatCount(float nameWidth, float repeatWidth, float middleWidth)
{
    // The count is per side, so 2 means four tiles in all. With tiles of 20 and a middle of 100,
    // names up to 180 wide stay at 2.
    if (nameWidth <= 4.0f * repeatWidth + middleWidth) return 2.0f;
    // A tile of no width never holds the name: stop at the first count past the rule.
    if (!(repeatWidth > 0.0f)) return 3.0f;
    // Continuing with those sizes, a name of 250 is too wide for 3 per side (220) and fits 4
    // (260). The loop ends because the tile width is known to be above zero here.
    float count = 3.0f;
    while (nameWidth > 2.0f * count * repeatWidth + middleWidth) count += 1.0f;
    return count;
}

// The name font is nine tenths of the normal size with the fraction dropped, so 28 gives 25; the
// detail font takes the small size unchanged.
EntityFrame::EntityFrame()
    : nameFont_(GetConstantText(L"$fontName").second, false, false,
                static_cast<uint16_t>(0.9f * static_cast<float>(ConstantSize(L"$globalFontSizeNormal"))), 1.0f, false),
      detailFont_(GetConstantText(L"$fontName").second, false, false, ConstantSize(L"$globalFontSizeSmall"), 1.0f,
                  false)
{
    LoadArt();
    name_ = AppendLabel(*this, nameFont_);
    // A player's name comes from the server: shown as it stands, never read as markup.
    name_->SetFormatter(std::make_shared<PlainTextFormatter>());
    name_->SetY(5.0f);
    detail_ = AppendLabel(*this, detailFont_);
    detail_->SetY(GetHeight() + kDetailGap);
    detail_->SetTextAlign(kTopCentre);
    // Both labels draw their text outlined: the outline is part of each label's base style.
    name_->SetOutlineColour(kOutlineColour);
    detail_->SetOutlineColour(kOutlineColour);
    UpdateLayout();
}

EntityFrame::~EntityFrame()
{
    // This call detaches from the object manager and clears the target when there is a session.
    // The next one covers a target that was set without a session, whose Life would otherwise keep
    // a pointer to the destroyed frame.
    SetSession(nullptr);
    SetEntity(nullptr);
}

void EntityFrame::LoadArt()
{
    // The loop index is used both as rarity number and as position in kRarityNames, so pieces_
    // must not grow beyond that table.
    for (size_t r = 0; r < pieces_.size(); ++r) {
        pieces_[r].left = GetImageReference(ArtName(kRarityNames[r], L"Left"));
        pieces_[r].repeat = GetImageReference(ArtName(kRarityNames[r], L"Repeat"));
        pieces_[r].middle = GetImageReference(ArtName(kRarityNames[r], L"Middle"));
        pieces_[r].right = GetImageReference(ArtName(kRarityNames[r], L"Right"));
    }
    lifeBar_ = GetImageReference(L"Art/2DArt/UIImages/HUD/EntityLifeBar");
    shieldBar_ = GetImageReference(L"Art/2DArt/UIImages/HUD/EntityShieldBar");
}

void EntityFrame::SetSession(Network::InstanceSession* session)
{
    // The old session is left completely before the pointer changes: its target is dropped first,
    // then the listener is removed from the manager it was added to. Once session_ is overwritten,
    // that manager can no longer be reached.
    if (session_ != nullptr) {
        SetEntity(nullptr);
        session_->World().GetObjectManager().RemoveListener(this);
    }
    session_ = session;
    if (session_ != nullptr) session_->World().GetObjectManager().AddListener(this);
}

void EntityFrame::SetEntity(Game::GameObject* target)
{
    // Leaves the old target while target_ still points to it. Clearing the texts here matters for
    // a null target, because the function returns before new ones are written.
    if (target_ != nullptr) {
        if (Game::Life* life = Game::GetLifeComponent(*target_)) life->RemoveListener(this);
        name_->SetText(L"");
        detail_->SetText(L"");
    }
    target_ = target;
    if (target_ == nullptr) return;
    // The listener hears only about later changes, so the handler is called once by hand.
    // Otherwise the bars would show the previous target's fractions until the new target's pools
    // change.
    if (Game::Life* life = Game::GetLifeComponent(*target_)) {
        life->AddListener(this);
        OnPoolsChanged(*life);
    }
    const EntityFrameTexts texts = BuildEntityFrameTexts(*target_);
    // Any other rarity keeps the art shown before (the normal art for the first target).
    if (texts.rarity >= 0 && texts.rarity < 4) artRarity_ = texts.rarity;
    else if (artRarity_ < 0) artRarity_ = 0;
    name_->SetForegroundColour(texts.colour);
    name_->SetText(texts.name);
    detail_->SetText(texts.detail);
    // Comes last because the layout measures the new name and takes its piece widths from the art
    // rarity chosen above.
    UpdateLayout();
}

void EntityFrame::OnObjectRemoved(Game::GameObject& object)
{
    // Without this, target_ would outlive its object. SetEntity still looks up the Life of the old
    // target, so the notification has to arrive while the object is intact.
    if (&object == target_) SetEntity(nullptr);
}

void EntityFrame::OnPoolsChanged(Game::Life& life)
{
    lifeFraction_ = EntityPoolFraction(life.LifeOf().Current(), life.LifeOf().Maximum());
    shieldFraction_ = EntityPoolFraction(life.EnergyShield().Current(), life.EnergyShield().Maximum());
}

void EntityFrame::UpdateLayout()
{
    const Pieces* pieces = Current();
    if (target_ == nullptr || pieces == nullptr || name_->GetText().empty()) return;
    const float width = name_->GetWidth();
    // Written as a negated comparison so that a NaN width is turned away as well as one below
    // 0.01. The frame then keeps its previous size and tile count.
    if (!(width >= 0.01f)) return;
    const float r = pieces->repeat.Width(), m = pieces->middle.Width();
    repeatCount_ = EntityFrameRepeatCount(width, r, m);
    // With end pieces of 60, a middle of 100, tiles of 20 and a count of 4, the width is 60 + 60 +
    // 100 + 160 = 380. The detail and name positions below depend on this size, so it is set
    // first.
    SetSize(pieces->left.Width() + pieces->right.Width() + m + 2.0f * repeatCount_ * r, pieces->middle.Height());
    detail_->SetY(GetHeight() + kDetailGap);
    detail_->CentreHorizontally();
    name_->CentreInParent();
}

void EntityFrame::OnResized()
{
    Frame::OnResized();
    UpdateLayout();
}

void EntityFrame::OnScaleChanged()
{
    Frame::OnScaleChanged();
    UpdateLayout();
}

// Draws from back to front: the shade, the life bar, the shield bar over it, and the frame art on
// top, which covers the edges of the bars. Reordering the calls changes what hides what.
void EntityFrame::DrawBorder(const DrawContext& context)
{
    const Pieces* pieces = Current();
    if (target_ == nullptr || pieces == nullptr) return;
    const float d = pieces->repeat.Width() * repeatCount_;
    const float barHeight = lifeBar_.Height();
    // The bar and its shade both widen by 2 * d, exactly as the frame does, so they keep fitting
    // whatever the name's length. With d at 80 a full bar is 332 wide, and a fraction of 0.5 draws
    // 166.
    const float barWidth = 2.0f * d + 172.0f;
    FillRect(kBarShade, {49.0f, 25.0f, 2.0f * d + 236.0f, barHeight + 40.0f}, context);
    DrawImageSized(lifeBar_, context, 54.0f, 30.0f, lifeFraction_ * barWidth, barHeight);
    // Sprites already queued must be drawn in the mode they were queued for, hence a flush before
    // each switch. The shield shares the life bar's origin, and additive blending lets the life
    // show through it. Normal blending has to return before the frame art.
    if (context.batch != nullptr) {
        context.batch->Flush();
        context.batch->SetBlendMode(kBlendAdditive);
    }
    DrawImageSized(shieldBar_, context, 54.0f, 30.0f, shieldFraction_ * barWidth, shieldBar_.Height());
    if (context.batch != nullptr) {
        context.batch->Flush();
        context.batch->SetBlendMode(kBlendNormal);
    }
    // The pieces run left to right without gaps, using the same widths as UpdateLayout. With the
    // sizes there (d is 80) they start at 0, 60, 140, 240 and 320, and the last ends at 380, the
    // frame's width.
    const float left = pieces->left.Width(), middle = pieces->middle.Width(), height = GetHeight();
    DrawImageAt(context, pieces->left, 0.0f, 0.0f);
    DrawImageTiled(pieces->repeat, context, left, 0.0f, d, height);
    DrawImageAt(context, pieces->middle, left + d, 0.0f);
    DrawImageTiled(pieces->repeat, context, left + d + middle, 0.0f, d, height);
    DrawImageAt(context, pieces->right, left + 2.0f * d + middle, 0.0f);
}

}  // namespace UI
