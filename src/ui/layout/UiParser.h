// UiParser: reads one layout file's tokens into a target control: includes, constants,
// image regions, templates and trees of controls with their property statements. It
// records every error with its position and carries on; LoadUiFile fails the load at
// the end when any error was recorded.
#pragma once

#include "ui/layout/UiScanner.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace UI {

class Control;

struct UiErrorList {
    int32_t count = 0;
    std::vector<std::wstring> lines;
};

// Templates by id; shared by a load's parsers and destroyed with the last of them.
using UiTemplateTable = std::map<std::wstring, std::unique_ptr<Control>>;

// Where the loader writes the error lines and the scanner its messages as they happen:
// standard error by default; null keeps them quiet (tools, fuzzing, benchmarks).
void SetUiLoadMessageStream(std::ostream* stream);
std::ostream* UiLoadMessageStream();

class UiParser {
public:
    // Definitions nest at most this deep (includes and bracketed or negated factors too).
    static constexpr int32_t kMaxNesting = 256;

    UiParser(Control& target, UiScanner& scanner, UiParser* enclosing);
    ~UiParser();
    UiParser(const UiParser&) = delete;
    UiParser& operator=(const UiParser&) = delete;

    // Parses the file once: a file already being parsed up the include chain is skipped.
    void Parse();
    const UiErrorList& Errors() const { return errors_; }

    // --- what property statements use ---
    const UiTokenRecord& Lookahead() const { return lookahead_; }
    const UiTokenRecord& Last() const { return last_; }
    UiToken Peek() const { return lookahead_.kind; }
    void Next();
    // Consumes the token when it is the lookahead; otherwise "<token> expected". True
    // when it was there.
    bool Expect(UiToken kind);
    // Reported at the lookahead / at the last consumed token, unless another error came
    // fewer than two tokens before.
    void SyntaxError(const std::wstring& text);
    void SemanticError(const std::wstring& text);
    // Consumes tokens up to the next ";" (which stays) or the end of the file.
    void SkipToSemicolon();

    // Value productions.
    float Expression();
    // Expressions separated by ",", one per value.
    void Expressions(std::span<float> values);
    // An expression with an optional "px" or "%"; the flag is set by "%".
    float NumericValue(bool& percent);
    std::wstring StringValue();
    uint32_t Colour();
    bool Boolean();
    int32_t IntegerValue();
    std::wstring ControlPath();
    // True when the lookahead can start an expression.
    bool StartsExpression() const;
    // The lookahead, an integer or float literal, consumed.
    float NumberLiteral();
    // Names the control after checking the id against its siblings (or, at the top,
    // the target's controls and the templates).
    void AssignId(Control& control, Control* reference, const std::wstring& id);

    Control& Target() const { return target_; }
    // A control of the target by path, else a template by id; null when neither.
    Control* FindControlOrTemplate(const std::wstring& path) const;

private:
    void Definitions();
    bool Include(const std::wstring& path);
    void ConstantDefinition();
    std::wstring ConstantName();
    void ImageDefinitions();
    void ImageDefAssignment(const std::wstring& sheet);
    void Definition(Control* parent);
    void PropertyAssignment(Control& control, Control* reference);
    float Term();
    float Factor();
    float NumberValue(const std::wstring& text, bool isFloat) const;
    void Report(const UiTokenRecord& at, const std::wstring& text);
    // Recorded whatever the error distance: the load must fail.
    void ReportAlways(const UiTokenRecord& at, const std::wstring& text);
    static std::wstring ExpectedText(UiToken kind);

    Control& target_;
    UiScanner& scanner_;
    UiParser* enclosing_;
    UiTokenRecord lookahead_;
    UiTokenRecord last_;
    uint32_t errorDistance_ = 2;
    UiErrorList errors_;
    std::set<std::wstring> keys_;
    std::shared_ptr<UiTemplateTable> templates_;
    int32_t nesting_ = 0;
    bool stopped_ = false;
};

}  // namespace UI
