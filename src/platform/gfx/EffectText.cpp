// The effect-file pre-parser.
#include "platform/gfx/EffectText.h"

#include <cctype>
#include <cstddef>

namespace Platform {

namespace {

// Splits effect source into its plain HLSL and the technique, texture and sampler_state parts that
// HLSL does not take. Lexer cuts the text into tokens that carry byte offsets and a line; Parser
// holds one token of lookahead, recognises top-level statements by their first word, records what
// it needs in the EffectText and overwrites those bytes with spaces. Token offsets index the
// source and the output code alike, because the code starts as a copy and keeps its length. Errors
// are thrown as Failure from any depth and become a false return in ParseEffectText.
struct Token {
    enum Kind { Identifier, Number, Punct, String, End } kind;
    std::string_view text;
    size_t begin;
    size_t end;
    int line;
};

// The character functions are undefined for negative values, hence the casts to unsigned char here
// and below: bytes above 127 may be negative as plain char.
bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Tokens of the text with comments, strings' contents and preprocessor lines skipped.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {}

    Token Next()
    {
        SkipSpace();
        const size_t begin = pos_;
        // At the end pos_ stays put, so every further call returns End again; the parser's loops
        // can test for it repeatedly.
        if (pos_ >= text_.size()) return {Token::End, {}, begin, begin, line_};
        const char c = text_[pos_];
        Token::Kind kind = Token::Punct;
        if (IsIdentifierStart(c)) {
            kind = Token::Identifier;
            while (pos_ < text_.size() && IsIdentifierChar(text_[pos_])) ++pos_;
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && pos_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])))) {
            // Takes suffixes and hexadecimal digits along, but not a sign: "1e-3" comes out as
            // "1e", "-" and "3". Assignment values are unharmed, since their text is cut from the
            // source and not joined from tokens.
            kind = Token::Number;
            while (pos_ < text_.size() && (IsIdentifierChar(text_[pos_]) || text_[pos_] == '.')) ++pos_;
        } else if (c == '"') {
            kind = Token::String;
            ++pos_;
            // A string ends at the line break even when its quote is missing, and an escape never
            // steps over one. No token therefore spans lines, which keeps line_ correct for the
            // token returned below.
            while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\n') {
                if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] != '\n') ++pos_;
                ++pos_;
            }
            if (pos_ < text_.size() && text_[pos_] == '"') ++pos_;
        } else {
            // Any other character is a token of its own, so "==" arrives as two "=" tokens.
            ++pos_;
        }
        return {kind, text_.substr(begin, pos_ - begin), begin, pos_, line_};
    }

private:
    // Moves to the next token's first character, counting lines on the way. atLineStart_ stays
    // true across blanks and comments, so an indented '#' still opens a preprocessor line, while
    // one after a token on the same line is ordinary punctuation.
    void SkipSpace()
    {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
                atLineStart_ = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '#' && atLineStart_) {
                // A preprocessor line, with its continuations, is left to the compiler.
                while (pos_ < text_.size() && text_[pos_] != '\n') {
                    // Steps onto the escaped line break here and past it below, so the loop goes
                    // on into the continuation line and the count stays right.
                    if (text_[pos_] == '\\' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
                        ++line_;
                        ++pos_;
                    }
                    ++pos_;
                }
            } else if (text_.substr(pos_, 2) == "//") {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (text_.substr(pos_, 2) == "/*") {
                pos_ += 2;
                while (pos_ < text_.size() && text_.substr(pos_, 2) != "*/") {
                    if (text_[pos_] == '\n') ++line_;
                    ++pos_;
                }
                // An unclosed comment has already run to the end of the text; adding 2 there would
                // put pos_ beyond it and make substr throw.
                pos_ = pos_ < text_.size() ? pos_ + 2 : pos_;
            } else {
                atLineStart_ = false;
                return;
            }
        }
    }

    std::string_view text_;
    size_t pos_ = 0;
    int line_ = 1;
    bool atLineStart_ = true;
};

bool IsSamplerType(std::string_view word)
{
    return word == "sampler" || word == "sampler1D" || word == "sampler2D" || word == "sampler3D" ||
           word == "samplerCUBE";
}

bool IsTextureType(std::string_view word)
{
    return word == "texture" || word == "Texture" || word == "texture1D" || word == "texture2D" ||
           word == "texture3D" || word == "textureCUBE";
}

// Used for state names and NULL, which match in any case; the keywords technique, pass, compile
// and sampler_state are compared exactly.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Thrown by Parser::Fail and caught in ParseEffectText; it does not leave this unit.
struct Failure {
    std::string text;
};

class Parser {
public:
    Parser(std::string_view source, EffectText& out) : source_(source), lexer_(source), out_(out)
    {
        // Blank relies on this copy having the source's exact length. Tokens keep pointing into
        // the source, so blanking the copy never alters a token already read.
        out_.code.assign(source.begin(), source.end());
        Advance();
    }

    // Each branch consumes at least one token, so the loop always reaches End. The first token is
    // copied because token_ moves on before its start offset is needed for blanking.
    void Run()
    {
        while (token_.kind != Token::End) {
            const Token start = token_;
            if (start.kind == Token::Identifier && (start.text == "uniform" || start.text == "static")) {
                Advance();  // the declaration that follows is looked at as one of its own
            } else if (start.kind == Token::Identifier && start.text == "technique") {
                Technique();
                Blank(start.begin, previousEnd_);
            } else if (start.kind == Token::Identifier && IsTextureType(start.text)) {
                Advance();
                if (token_.kind == Token::Identifier) out_.textures.emplace_back(token_.text);
                SkipStatement();
                Blank(start.begin, previousEnd_);
            } else if (start.kind == Token::Identifier && IsSamplerType(start.text)) {
                SamplerDeclaration();
            } else {
                SkipStatement();
            }
        }
    }

private:
    void Advance()
    {
        // Remembers where the last consumed token ended. Spans that end here leave out the blanks
        // and comments before the next token.
        previousEnd_ = token_.end;
        token_ = lexer_.Next();
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        // The line is that of the token not yet consumed.
        throw Failure{"line " + std::to_string(token_.line) + ": " + what};
    }

    void Expect(std::string_view punct, const char* what)
    {
        if (token_.kind != Token::Punct || token_.text != punct) Fail(std::string("expected ") + what);
        Advance();
    }

    bool At(std::string_view punct) const { return token_.kind == Token::Punct && token_.text == punct; }

    void Blank(size_t begin, size_t end)
    {
        // Line breaks survive, so later lines keep their numbers in the compiler's messages.
        for (size_t i = begin; i < end && i < out_.code.size(); ++i)
            if (out_.code[i] != '\n') out_.code[i] = ' ';
    }

    // Skips to the end of a top-level statement: the ';' outside brackets, or the '}'
    // that closes a body opened in it (a function), whichever comes first.
    void SkipStatement()
    {
        int depth = 0;
        while (token_.kind != Token::End) {
            const bool punct = token_.kind == Token::Punct;
            const std::string_view t = token_.text;
            Advance();
            if (!punct) continue;
            if (t == "{" || t == "(" || t == "[") ++depth;
            // All bracket kinds share one counter, and only a '}' that brings it to zero ends the
            // statement. In "float f(float x) { return x; }" the ')' returns to zero but goes on,
            // the inner ';' is at depth 1, and the '}' ends it. After "struct S { ... };" the ';'
            // is left over, and the next call consumes it as an empty statement.
            if ((t == "}" || t == ")" || t == "]") && depth > 0 && --depth == 0 && t == "}") return;
            if (t == ";" && depth == 0) return;
        }
    }

    // "< ... >" after a name: annotations, skipped.
    void Annotations()
    {
        // Stops at the first '>' token; one inside a string does not count, as the string is a
        // single token.
        if (!At("<")) return;
        while (token_.kind != Token::End && !At(">")) Advance();
        Expect(">", "'>' closing the annotations");
    }

    // The name is empty for an anonymous technique or pass, and annotations are accepted either
    // way.
    std::string OptionalName()
    {
        std::string name;
        if (token_.kind == Token::Identifier) {
            name = token_.text;
            Advance();
        }
        Annotations();
        return name;
    }

    // "Name [ '[' index ']' ] = value ;" up to the block's closing '}'; the value's
    // text is taken from the source as written.
    template <class OnState> void Assignments(OnState onState)
    {
        Expect("{", "'{'");
        // The end of the text is not an identifier, so an unclosed block fails just below and
        // cannot loop forever.
        while (!At("}")) {
            if (token_.kind != Token::Identifier) Fail("expected a state name");
            const std::string name(token_.text);
            Advance();
            // The index is checked for form and then dropped: "Name[0]" and "Name[1]" both reach
            // the callback as "Name".
            if (At("[")) {
                Advance();
                if (token_.kind != Token::Number) Fail("expected an index");
                Advance();
                Expect("]", "']'");
            }
            Expect("=", "'='");
            const size_t valueBegin = token_.begin;
            int depth = 0;
            std::vector<Token> value;
            while (token_.kind != Token::End && !(depth == 0 && At(";"))) {
                // Catches a missing ';' early: in "A = 1 }" the brace would otherwise be swallowed
                // into the value.
                if (At("{") || At("}")) Fail("expected ';' after the value of " + name);
                if (At("(")) ++depth;
                if (At(")") && depth > 0) --depth;
                value.push_back(token_);
                Advance();
            }
            if (value.empty()) Fail("expected a value for " + name);
            // previousEnd_ is the end of the value's last token here, which is what trims the
            // text. It has to be read before Expect consumes the ';' and moves it.
            const std::string text(source_.substr(valueBegin, previousEnd_ - valueBegin));
            Expect(";", "';'");
            // The callback gets the raw text for plain states and the tokens for values whose form
            // it must check, such as shaders and textures.
            onState(name, text, value);
        }
        Advance();
    }

    // A default result, with its empty profile, stands for NULL. Otherwise exactly five tokens are
    // wanted: "compile vs_2_0 Main()" gives compile, vs_2_0, Main, "(" and ")", while an argument
    // would make six and fail.
    EffectShaderText Shader(const std::string& name, const std::vector<Token>& value)
    {
        // "compile PROFILE ENTRY()" or NULL.
        if (value.size() == 1 && EqualsNoCase(value[0].text, "null")) return {};
        if (value.size() != 5 || value[0].text != "compile" || value[1].kind != Token::Identifier ||
            value[2].kind != Token::Identifier || value[3].text != "(" || value[4].text != ")")
            Fail(name + " must be compile PROFILE ENTRY() without arguments");
        return {std::string(value[1].text), std::string(value[2].text)};
    }

    // Entered with token_ on the keyword and left just past the closing '}', so that previousEnd_
    // marks the end of the block for the blanking in Run.
    void Technique()
    {
        Advance();
        EffectTechniqueText technique;
        technique.name = OptionalName();
        Expect("{", "'{' opening the technique");
        while (!At("}")) {
            if (token_.kind != Token::Identifier || token_.text != "pass") Fail("expected a pass");
            Advance();
            EffectPassText pass;
            pass.name = OptionalName();
            // Separate flags are needed because a shader set to NULL leaves its text empty; a
            // second assignment after it still counts as a repeat.
            bool vertexSet = false, pixelSet = false;
            Assignments([&](const std::string& name, const std::string& text, const std::vector<Token>& value) {
                const bool vertex = EqualsNoCase(name, "VertexShader");
                if (vertex || EqualsNoCase(name, "PixelShader")) {
                    bool& set = vertex ? vertexSet : pixelSet;
                    if (set) Fail("the pass sets " + name + " twice");
                    set = true;
                    (vertex ? pass.vertex : pass.pixel) = Shader(name, value);
                } else {
                    pass.states.emplace_back(name, text);
                }
            });
            technique.passes.push_back(std::move(pass));
        }
        Advance();
        // Added only once the whole block has been read, so a failure inside it leaves no
        // half-filled technique in the list.
        out_.techniques.push_back(std::move(technique));
    }

    // "samplerXX NAME [: register(sN)] [= sampler_state { ... }] ;": the block is
    // recorded and blanked; the declaration stays for the compiler.
    void SamplerDeclaration()
    {
        Advance();
        if (token_.kind != Token::Identifier) return SkipStatement();
        EffectSamplerText sampler;
        sampler.name = token_.text;
        Advance();
        if (At("(")) return SkipStatement();  // a function returning a sampler
        // Past ": register(sN)" and the like.
        while (token_.kind != Token::End && !At("=") && !At(";") && !At("{")) Advance();
        // A sampler without an initialiser is passed over unrecorded, as is one initialised with
        // something other than sampler_state below.
        if (!At("=")) return SkipStatement();
        // Blanking starts at the '=', so "sampler2D s : register(s0) = sampler_state { ... };"
        // keeps everything before it and the final ';'.
        const size_t blankFrom = token_.begin;
        Advance();
        if (token_.kind != Token::Identifier || token_.text != "sampler_state") return SkipStatement();
        Advance();
        bool textureSet = false;
        Assignments([&](const std::string& name, const std::string& text, const std::vector<Token>& value) {
            if (!EqualsNoCase(name, "Texture")) {
                sampler.states.emplace_back(name, text);
                return;
            }
            if (textureSet) Fail("the sampler " + sampler.name + " names its texture twice");
            textureSet = true;
            // <name>, (name) or name.
            const bool bracketed = value.size() == 3 && ((value[0].text == "<" && value[2].text == ">") ||
                                                         (value[0].text == "(" && value[2].text == ")"));
            // "<tex>" and "(tex)" are three tokens with the name in the middle, "tex" is one;
            // every other count gives null and fails below.
            const Token* texture = bracketed ? &value[1] : value.size() == 1 ? &value[0] : nullptr;
            if (texture == nullptr || texture->kind != Token::Identifier) Fail("expected a texture name");
            sampler.texture = texture->text;
        });
        // Must come before the ';' is consumed: previousEnd_ is still the end of the '}', and
        // after Expect the span would take in the ';' the declaration needs.
        Blank(blankFrom, previousEnd_);
        Expect(";", "';' after the sampler state");
        out_.samplers.push_back(std::move(sampler));
    }

    std::string_view source_;
    Lexer lexer_;
    EffectText& out_;
    // The placeholder's end of 0 makes the first Advance set previousEnd_ to 0.
    Token token_{Token::End, {}, 0, 0, 1};
    size_t previousEnd_ = 0;
};

}  // namespace

bool ParseEffectText(std::string_view source, EffectText& out, std::string& error)
{
    // Starts from an empty result, whatever the caller passed in. After a failure it keeps what
    // had been recorded up to then, and `error` is written only in that case.
    out = EffectText{};
    try {
        Parser(source, out).Run();
    } catch (const Failure& failure) {
        error = failure.text;
        return false;
    }
    return true;
}

}  // namespace Platform
