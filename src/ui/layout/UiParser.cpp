// The layout parser: one-token lookahead, recursive descent, errors recorded with the
// error distance, and LoadUiFile over it.
#include "ui/layout/UiParser.h"

#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Text.h"
#include "ui/Control.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/layout/UiConstants.h"
#include "ui/layout/UiProperties.h"

#include <charconv>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace UI {

namespace {

// Report tests this before writing, so with a null stream an error is still recorded and counted.
// Include hands the same stream to the scanner of each included file.
std::ostream* g_messages = &std::cerr;

// Builds the narrow text of error lines, each followed by a line end.
std::wstring JoinLines(const UiErrorList& errors)
{
    std::wstring text;
    for (const std::wstring& line : errors.lines) text += line + L"\n";
    return text;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// Counts the nesting of the parser's recursive productions for their lifetime.
class NestingScope {
public:
    // The scope holds a reference to the parser's own counter, so each early return in Definition
    // and Factor gives the level back without further code.
    explicit NestingScope(int32_t& depth) : depth_(depth) { ++depth_; }
    ~NestingScope() { --depth_; }
    NestingScope(const NestingScope&) = delete;
    NestingScope& operator=(const NestingScope&) = delete;

private:
    int32_t& depth_;
};

const wchar_t* const kNestingTooDeep = L"Nesting too deep.";

// The digits of an integer token as a 32-bit integer; beyond it the value saturates.
int32_t IntegerText(const std::wstring& text)
{
    // The sum is 64 bits wide and tested after each digit, so it cannot overflow: the largest
    // value carried on is 2147483647, and ten times that plus nine still fits. The text
    // "2147483648" gives 2147483647, and empty text gives 0.
    int64_t value = 0;
    for (const wchar_t digit : text) {
        value = value * 10 + (digit - L'0');
        if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

}  // namespace

void SetUiLoadMessageStream(std::ostream* stream)
{
    g_messages = stream;
}

std::ostream* UiLoadMessageStream()
{
    return g_messages;
}

// An included file's parser shares the template table of the parser that includes it and starts
// one nesting level deeper. Templates therefore outlive the included parser, and a long include
// chain runs into kMaxNesting like nested controls do.
UiParser::UiParser(Control& target, UiScanner& scanner, UiParser* enclosing)
    : target_(target), scanner_(scanner), enclosing_(enclosing),
      templates_(enclosing ? enclosing->templates_ : std::make_shared<UiTemplateTable>()),
      nesting_(enclosing ? enclosing->nesting_ + 1 : 0)
{
    lookahead_.text = L"Dummy Token";
}

UiParser::~UiParser() = default;

void UiParser::Parse()
{
    // Paths are compared normalised and in lower case, along the chain of enclosing parsers only.
    // A file that includes itself, directly or through others, is skipped, but one included by two
    // sibling files is parsed twice.
    const std::wstring key = Utility::ToLower(File::NormalisePath(scanner_.FileName(), L'/'));
    for (const UiParser* parser = this; parser; parser = parser->enclosing_)
        if (parser->keys_.contains(key)) return;
    keys_.insert(key);
    lookahead_ = UiTokenRecord{};
    lookahead_.text = L"Dummy Token";
    Next();
    // This waits until Next has read the first token, so that the error carries a position in the
    // file. The outermost file is at level 0, so the 257th include level is the first one refused.
    if (nesting_ > kMaxNesting) {
        ReportAlways(lookahead_, kNestingTooDeep);
        return;
    }
    Definitions();
    // After a failed include the rest of the file is left unread, so its end is not expected.
    if (!stopped_) Expect(UiToken::EndOfFile);
}

// --- tokens and errors ---

void UiParser::Next()
{
    // The two records trade places so that their text storage is reused.
    std::swap(last_, lookahead_);
    scanner_.NextToken(lookahead_);
    // Counts the tokens read since the last error. SyntaxError and SemanticError stay quiet while
    // it is below 2, which keeps one mistake from producing a string of messages.
    ++errorDistance_;
}

bool UiParser::Expect(UiToken kind)
{
    if (lookahead_.kind == kind) {
        Next();
        return true;
    }
    // The unexpected token is not consumed, so a loop that relies on Expect has to make progress
    // some other way.
    SyntaxError(ExpectedText(kind));
    return false;
}

std::wstring UiParser::ExpectedText(UiToken kind)
{
    switch (kind) {
    case UiToken::EndOfFile: return L"EOF expected";
    case UiToken::Ident: return L"ident expected";
    case UiToken::Integer: return L"integer expected";
    case UiToken::FloatNumber: return L"float expected";
    case UiToken::String: return L"string expected";
    case UiToken::Char: return L"char expected";
    case UiToken::Invalid: return L"??? expected";
    default: return Quoted(std::wstring(UiTokenSpelling(kind))) + L" expected";
    }
}

void UiParser::SyntaxError(const std::wstring& text)
{
    if (errorDistance_ >= 2) Report(lookahead_, text);
    // The distance restarts even when the error was held back. If a second error comes one token
    // after the first, it is dropped, and two more tokens must be read before a third is recorded.
    errorDistance_ = 0;
}

void UiParser::SemanticError(const std::wstring& text)
{
    if (errorDistance_ >= 2) Report(last_, text);
    errorDistance_ = 0;
}

void UiParser::ReportAlways(const UiTokenRecord& at, const std::wstring& text)
{
    Report(at, text);
    errorDistance_ = 0;
}

void UiParser::Report(const UiTokenRecord& at, const std::wstring& text)
{
    std::wstring line = scanner_.FileName() + L"(" + std::to_wstring(at.line) + L", " + std::to_wstring(at.column) +
                        L"): error: " + text;
    // The stream is written first because the move below gives the line's text away. Each report
    // adds one line and one to the count, so the two stay equal.
    if (g_messages) *g_messages << Platform::Utf8FromWide(line) << std::endl;
    errors_.lines.push_back(std::move(line));
    ++errors_.count;
}

void UiParser::SkipToSemicolon()
{
    while (lookahead_.kind != UiToken::Semicolon && lookahead_.kind != UiToken::EndOfFile) Next();
}

// --- top level ---

void UiParser::Definitions()
{
    // Includes come before the "definitions" keyword and each is parsed to its end at once, so its
    // constants, templates and controls exist before this file's own. As the first definition of a
    // constant wins, an included value beats one of the same name given here.
    while (lookahead_.kind == UiToken::Include) {
        Next();
        const std::wstring path = StringValue();
        if (!Include(path)) {
            stopped_ = true;
            return;
        }
    }
    Expect(UiToken::Definitions);
    while (lookahead_.kind != UiToken::EndOfFile) {
        switch (lookahead_.kind) {
        case UiToken::Const: ConstantDefinition(); break;
        case UiToken::Define: ImageDefinitions(); break;
        case UiToken::Template:
        case UiToken::Begin: Definition(nullptr); break;
        default:
            // Consuming the token first moves the loop on and makes it the last token, which is
            // where SemanticError puts the error.
            Next();
            SemanticError(L"Syntax error.");
            break;
        }
    }
}

bool UiParser::Include(const std::wstring& path)
{
    UiScanner scanner(path, g_messages);
    if (!scanner.IsReady()) {
        SemanticError(L"Failed to initialise scanner.");
        return false;
    }
    UiParser included(target_, scanner, this);
    included.Parse();
    // The included parser has already written its errors to the stream. Here they are joined into
    // one error of this file, so that the failure reaches the outermost parser's count, while
    // parsing goes on after the include.
    if (included.errors_.count > 0) SemanticError(JoinLines(included.errors_));
    return true;
}

// --- constants and images ---

std::wstring UiParser::ConstantName()
{
    // The "$" is part of the stored name: a constant written $gap is defined and looked up as
    // "$gap".
    std::wstring name = L"$";
    Expect(UiToken::Dollar);
    if (Expect(UiToken::Ident)) name += last_.text;
    return name;
}

void UiParser::ConstantDefinition()
{
    Next();
    const std::wstring name = ConstantName();
    Expect(UiToken::Equals);
    switch (lookahead_.kind) {
    case UiToken::Ident:
    case UiToken::Integer:
    case UiToken::FloatNumber:
    case UiToken::LeftParen:
    case UiToken::Minus:
    // A value that starts with another constant is read as a number, so only number constants can
    // be used this way. The expression is worked out now, from constants defined earlier, and a
    // name already taken keeps its first value.
    case UiToken::Dollar: DefineNumberConstant(name, Expression()); break;
    case UiToken::String: DefineTextConstant(name, StringValue()); break;
    case UiToken::Rgb:
    case UiToken::Argb: DefineColourConstant(name, Colour()); break;
    case UiToken::Size:
    case UiToken::Point: {
        const bool size = lookahead_.kind == UiToken::Size;
        Next();
        Expect(UiToken::LeftParen);
        float pair[2] = {};
        Expressions(pair);
        Expect(UiToken::RightParen);
        if (size) DefineSizeConstant(name, pair[0], pair[1]);
        else DefinePointConstant(name, pair[0], pair[1]);
        break;
    }
    case UiToken::True:
    case UiToken::False: DefineBooleanConstant(name, Boolean()); break;
    default: SyntaxError(L"invalid ConstantDefinition"); break;
    }
    // When the value was invalid, the error just recorded keeps this check quiet. Tokens left over
    // from the statement go back to the loop in Definitions.
    Expect(UiToken::Semicolon);
}

void UiParser::ImageDefinitions()
{
    Next();
    Expect(UiToken::Images);
    Expect(UiToken::In);
    const std::wstring sheet = StringValue();
    ImageDefAssignment(sheet);
    while (lookahead_.kind == UiToken::Ident) ImageDefAssignment(sheet);
    Expect(UiToken::End);
}

void UiParser::ImageDefAssignment(const std::wstring& sheet)
{
    const bool named = Expect(UiToken::Ident);
    const std::wstring name = named ? last_.text : std::wstring();
    // x, y, width, height
    float region[4] = {};
    // Without "=" the region stays all zeros and the image is still registered under its name.
    // Without a name the region is parsed but nothing is registered.
    if (lookahead_.kind == UiToken::Equals) {
        Next();
        if (lookahead_.kind == UiToken::BySize) {
            Next();
            Expect(UiToken::LeftParen);
            Expressions(region);
            Expect(UiToken::RightParen);
        } else if (StartsExpression()) {
            // The corners, both inclusive.
            Expressions(region);
            // The corners 10, 20, 41, 51 give a width of 41 - 10 + 1 = 32 and a height of 51 - 20
            // + 1 = 32.
            region[2] = region[2] - region[0] + 1.0f;
            region[3] = region[3] - region[1] + 1.0f;
        } else {
            SyntaxError(L"invalid ImageDefAssignment");
        }
    }
    Expect(UiToken::Semicolon);
    // Each number is truncated to an integer and kept as a 16-bit value.
    const auto sixteen = [](float value) {
        // Going through uint32_t makes the mask well defined for negative numbers: -1 becomes
        // 65535, and 65540 becomes 4.
        return static_cast<uint16_t>(static_cast<uint32_t>(Utility::CheckedFloatToInt<int32_t>(value)) & 0xFFFFu);
    };
    if (named)
        RegisterImageDefinition(name, sheet, sixteen(region[0]), sixteen(region[1]), sixteen(region[2]),
                                sixteen(region[3]));
}

// --- controls ---

void UiParser::Definition(Control* parent)
{
    NestingScope scope(nesting_);
    if (nesting_ > kMaxNesting) {
        // Skip the whole definition, nested ones included.
        ReportAlways(lookahead_, kNestingTooDeep);
        // Both "begin" and "template" open a definition that one "end" closes. For "begin A begin
        // B end end" the count runs 1, 2, 1, 0, and the loop stops after the outer "end"; a file
        // that breaks off stops it too.
        int32_t open = 0;
        do {
            if (lookahead_.kind == UiToken::Begin || lookahead_.kind == UiToken::Template) ++open;
            else if (lookahead_.kind == UiToken::End) --open;
            Next();
        } while (open > 0 && lookahead_.kind != UiToken::EndOfFile);
        return;
    }
    const bool isTemplate = lookahead_.kind == UiToken::Template;
    if (!isTemplate && lookahead_.kind != UiToken::Begin) {
        SyntaxError(L"invalid Definition");
        return;
    }
    Next();
    if (isTemplate && parent) {
        SemanticError(L"\"template\" modifier only valid for top-level definitions.");
        return;
    }
    std::wstring typeName;
    if (Expect(UiToken::Ident)) typeName = last_.text;
    const int32_t typeId = ControlTypeId(typeName);
    if (typeId == kAnyControlType) {
        SemanticError(L"Unrecognised type " + Quoted(typeName));
        return;
    }
    std::unique_ptr<Control> owned;
    if (lookahead_.kind == UiToken::Based) {
        Next();
        Expect(UiToken::On);
        const std::wstring path = ControlPath();
        // The base is looked for among the parent's children, then in the target, then among the
        // templates. Its type name must equal the one written, and the new control is a clone, so
        // the statements that follow don't change the base.
        Control* base = parent ? parent->FindChildByPath(path) : nullptr;
        if (!base) base = FindControlOrTemplate(path);
        if (!base) {
            SemanticError(Quoted(path) + L" is not defined.");
            return;
        }
        const std::wstring baseType = base->GetTypeName();
        if (baseType != typeName) {
            SemanticError(L"Control of type " + Quoted(typeName) + L" cannot be based on control of type " +
                          Quoted(baseType) + L".");
            return;
        }
        owned = base->Clone();
    } else {
        owned = NewControl(typeId);
    }
    if (!owned) {
        SemanticError(L"Unrecognised type " + Quoted(typeName));
        return;
    }
    Control* control = owned.get();
    // Ownership passes to the child list here, and the function goes on through the plain pointer.
    // A template is not attached to anything and stays in owned until it is stored below.
    if (!isTemplate) (parent ? *parent : target_).Children().Append(owned.release());

    // Property statements have to come before nested definitions, since neither loop accepts one
    // after the first nested "begin". A leading "=" is let in so that PropertyAssignment can
    // report it and skip the statement.
    while (lookahead_.kind == UiToken::Ident || lookahead_.kind == UiToken::Equals ||
           IsPropertyKeyword(lookahead_.kind))
        PropertyAssignment(*control, parent);
    while (lookahead_.kind == UiToken::Template || lookahead_.kind == UiToken::Begin) Definition(control);
    Expect(UiToken::End);

    if (isTemplate) {
        // The template enters the table only after its "end", so nothing inside it can be based on
        // it. One without an id is destroyed when owned goes out of scope.
        if (!control->GetName().empty()) (*templates_)[control->GetName()] = std::move(owned);
        else SemanticError(L"A template must have an id.");
    }
}

void UiParser::PropertyAssignment(Control& control, Control* reference)
{
    Control* subject = &control;
    // A prefix such as "Title: width = 50%;" aims the statement at a child and makes this control
    // the reference, so the width is half of this control's. With a dotted path the reference is
    // still this control, not the child's direct parent.
    if (lookahead_.kind == UiToken::Ident) {
        const std::wstring path = ControlPath();
        Expect(UiToken::Colon);
        if (Control* child = control.FindChildByPath(path)) {
            subject = child;
            reference = &control;
        } else {
            SemanticError(L"Child " + Quoted(path) + L" not found.");
        }
    }
    if (lookahead_.kind == UiToken::Equals) {
        SemanticError(L"Unrecognised property " + Quoted(last_.text));
        SkipToSemicolon();
    } else if (IsPropertyKeyword(lookahead_.kind)) {
        RunPropertyStatement(*this, *subject, reference);
    } else {
        SyntaxError(L"invalid PropertyAssignment");
    }
    Expect(UiToken::Semicolon);
}

void UiParser::AssignId(Control& control, Control* reference, const std::wstring& id)
{
    if (!reference) {
        if (target_.FindChildByPath(id)) SemanticError(L"An control with id " + Quoted(id) + L" already exists.");
        else if (templates_->contains(id))
            SemanticError(L"The id " + Quoted(id) + L" is already being used by a template.");
    } else if (reference->FindChildByPath(id)) {
        if (reference->GetName().empty())
            SemanticError(L"An control with id " + Quoted(id) + L" already exists in parent.");
        else
            SemanticError(L"An control with id " + Quoted(id) + L" already exists in parent control " +
                          Quoted(reference->GetFullName()) + L".");
    }
    // The name is set even when the id was taken, because parsing goes on after the error.
    control.SetName(id);
}

Control* UiParser::FindControlOrTemplate(const std::wstring& path) const
{
    if (Control* found = target_.FindChildByPath(path)) return found;
    // Templates are matched by the whole path as one id, so a dotted path does not reach into a
    // template's children. The table keeps ownership of what is returned.
    const auto found = templates_->find(path);
    return found == templates_->end() ? nullptr : found->second.get();
}

std::wstring UiParser::ControlPath()
{
    std::wstring path;
    if (Expect(UiToken::Ident)) path = last_.text;
    while (lookahead_.kind == UiToken::Dot) {
        Next();
        path += L".";
        if (Expect(UiToken::Ident)) path += last_.text;
    }
    return path;
}

// --- values ---

bool UiParser::StartsExpression() const
{
    // These are the kinds Factor has a case for. A kind added there belongs here as well, and
    // among the number cases of ConstantDefinition.
    switch (lookahead_.kind) {
    case UiToken::Ident:
    case UiToken::Integer:
    case UiToken::FloatNumber:
    case UiToken::LeftParen:
    case UiToken::Minus:
    case UiToken::Dollar: return true;
    default: return false;
    }
}

void UiParser::Expressions(std::span<float> values)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) Expect(UiToken::Comma);
        values[i] = Expression();
    }
}

float UiParser::Expression()
{
    // Terms are joined from left to right, so 10 - 4 - 3 is 3, and Term binds tighter, so 2 + 3 *
    // 4 is 14.
    float value = Term();
    while (lookahead_.kind == UiToken::Plus || lookahead_.kind == UiToken::Minus) {
        const bool plus = lookahead_.kind == UiToken::Plus;
        Next();
        const float term = Term();
        value = plus ? value + term : value - term;
    }
    return value;
}

float UiParser::Term()
{
    float value = Factor();
    while (lookahead_.kind == UiToken::Star || lookahead_.kind == UiToken::Slash) {
        const bool times = lookahead_.kind == UiToken::Star;
        Next();
        const float factor = Factor();
        value = times ? value * factor : value / factor;
    }
    return value;
}

float UiParser::Factor()
{
    switch (lookahead_.kind) {
    case UiToken::Ident: {
        const std::wstring path = ControlPath();
        // The value is taken from the control as it is at this point of the file; a later change
        // to that control does not reach back to this expression.
        const Control* control = FindControlOrTemplate(path);
        if (!control) {
            SemanticError(L"Control " + Quoted(path) + L" doesn't exist.");
            return 0.0f;
        }
        Expect(UiToken::Colon);
        switch (lookahead_.kind) {
        case UiToken::X: Next(); return control->GetX();
        case UiToken::Y: Next(); return control->GetY();
        case UiToken::Width: Next(); return control->GetWidth();
        case UiToken::Height: Next(); return control->GetHeight();
        default: SyntaxError(L"invalid NumericPropertyValue"); return 0.0f;
        }
    }
    case UiToken::Integer:
    case UiToken::FloatNumber: {
        const bool isFloat = lookahead_.kind == UiToken::FloatNumber;
        Next();
        return NumberValue(last_.text, isFloat);
    }
    case UiToken::LeftParen:
    case UiToken::Minus: {
        // Each sign or bracket recurses once, so "---5" and "(((5)))" take three levels each. They
        // share the counter with definitions: inside controls nested 100 deep in the outermost
        // file, 156 levels remain.
        NestingScope scope(nesting_);
        if (nesting_ > kMaxNesting) {
            ReportAlways(lookahead_, kNestingTooDeep);
            return 0.0f;
        }
        if (lookahead_.kind == UiToken::Minus) {
            Next();
            return -Factor();
        }
        Next();
        const float value = Expression();
        Expect(UiToken::RightParen);
        return value;
    }
    case UiToken::Dollar: {
        const std::wstring name = ConstantName();
        const float* value = FindNumberConstant(name);
        if (!value) {
            SemanticError(L"Constant " + Quoted(name) + L" does not exist.");
            return 0.0f;
        }
        return *value;
    }
    default: SyntaxError(L"invalid Factor"); return 0.0f;
    }
}

float UiParser::NumberValue(const std::wstring& text, bool isFloat) const
{
    const std::string digits = Utility::NarrowString(text);
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    // Integers saturate first and are then rounded to what a float can hold, so 16777217 becomes
    // 16777216.
    if (!isFloat) return static_cast<float>(IntegerText(text));
    float value = 0.0f;
    const auto result = std::from_chars(begin, end, value, std::chars_format::fixed);
    // from_chars leaves value alone when the number is out of range, so the side is read from the
    // digits. A nonzero digit before the point means too large; in "0.00...1" the first character
    // that is not "0" is the point itself, which means too small.
    if (result.ec == std::errc::result_out_of_range) {
        // Too large gives infinity, too small zero.
        const bool large = digits.find_first_not_of("0") < digits.find('.');
        return large ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    return value;
}

float UiParser::NumberLiteral()
{
    Next();
    return NumberValue(last_.text, last_.kind == UiToken::FloatNumber);
}

float UiParser::NumericValue(bool& percent)
{
    const float value = Expression();
    // The unit applies to the whole expression: "50 + 10%" is 60 percent. The number is returned
    // as written, and "px" changes nothing.
    percent = false;
    if (lookahead_.kind == UiToken::Px) {
        Next();
    } else if (lookahead_.kind == UiToken::PercentSign) {
        Next();
        percent = true;
    }
    return value;
}

std::wstring UiParser::StringValue()
{
    if (!Expect(UiToken::String)) return {};
    const std::wstring& token = last_.text;
    std::wstring inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::wstring();
    // Every backslash-quote pair becomes a quote, searching again from the start each
    // time: the backslashes right before a quote all go.
    std::wstring value;
    value.reserve(inner.size());
    for (const wchar_t c : inner) {
        // Two backslashes before a quote leave just the quote, while a backslash before another
        // character stays.
        if (c == L'"')
            while (!value.empty() && value.back() == L'\\') value.pop_back();
        value.push_back(c);
    }
    return value;
}

uint32_t UiParser::Colour()
{
    // Components keep the low 8 bits of their integer part.
    const auto component = [this] {
        return static_cast<uint32_t>(Utility::CheckedFloatToInt<int32_t>(Expression())) & 0xFFu;
    };
    if (lookahead_.kind == UiToken::Rgb || lookahead_.kind == UiToken::Argb) {
        const bool alpha = lookahead_.kind == UiToken::Argb;
        Next();
        Expect(UiToken::LeftParen);
        uint32_t a = 0xFF;
        if (alpha) {
            a = component();
            Expect(UiToken::Comma);
        }
        // The components are read in separate statements because each call consumes tokens, and
        // the operands of one expression have no fixed order of evaluation.
        const uint32_t r = component();
        Expect(UiToken::Comma);
        const uint32_t g = component();
        Expect(UiToken::Comma);
        const uint32_t b = component();
        Expect(UiToken::RightParen);
        // For example, rgb(255, 128, 0) gives 0xFFFF8000, with alpha 0xFF when none is written.
        return a << 24 | r << 16 | g << 8 | b;
    }
    if (lookahead_.kind == UiToken::Dollar) {
        const uint32_t* colour = FindColourConstant(ConstantName());
        return colour ? *colour : 0u;
    }
    SyntaxError(L"invalid Colour");
    return 0;
}

bool UiParser::Boolean()
{
    if (lookahead_.kind == UiToken::True || lookahead_.kind == UiToken::False) {
        Next();
        return last_.kind == UiToken::True;
    }
    SyntaxError(L"invalid Boolean");
    return false;
}

int32_t UiParser::IntegerValue()
{
    // Takes one literal, without sign, constant or arithmetic. Anything else records an error,
    // stays unconsumed and gives 0.
    return Expect(UiToken::Integer) ? IntegerText(last_.text) : 0;
}

}  // namespace UI
