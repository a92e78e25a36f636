/*
 * Evaluates the small stack language of terminfo strings, turning a capability and its parameters
 * into the bytes to send. The text is first cut into tokens, then an evaluator steps through them,
 * passing values over a stack and appending to an output string. Errors travel as return values
 * carrying the offset of the operator concerned, and the first one ends the expansion. Padding
 * marks are not part of this language: they pass through as plain text and are removed by a
 * separate function.
 */
#include "terminal/parameters.hpp"

#include <climits>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "text/numbers.hpp"

namespace verdict::terminal {

namespace {

// %[[:]flags][width[.precision]](d|o|x|X|s)
struct Format {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    std::size_t width = 0;
    // Absent and 0 differ: without a precision a text is printed whole, while a precision of 0
    // cuts it to nothing.
    std::optional<std::size_t> precision;
    char conversion = 'd';
};

enum class Kind {
    Text,       // bytes copied as they are
    Print,      // a printf-like conversion of pop()
    Character,  // %c
    Push,       // %p1..%p9
    Set,        // %P
    Get,        // %g
    Constant,   // %{n} and %'c'
    Length,     // %l
    Binary,     // %+ %- %* %/ %m %& %| %^ %= %> %< %A %O
    Unary,      // %! %~
    Increment,  // %i
    If,         // %?
    Then,       // %t
    Else,       // %e
    EndIf,      // %;
};

// `text` is a view into the capability, so the capability must outlive its tokens.
struct Token {
    Kind kind = Kind::Text;
    std::size_t offset = 0;
    std::string_view text;  // Text
    char name = 0;          // the operator of Binary and Unary, the variable of Set and Get
    int value = 0;          // the parameter number of Push, the value of Constant
    Format format;          // Print
};

using Tokens = std::variant<std::vector<Token>, ExpandError>;

[[nodiscard]] bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
[[nodiscard]] bool is_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Reads the digits at `at` into `value`; false when the number exceeds `limit`.
[[nodiscard]] bool read_number(std::string_view text, std::size_t& at, std::size_t limit,
                               std::size_t& value) {
    // Finding no digit is not a failure: `value` is 0 and `at` has not moved. A caller that
    // insists on a digit has to compare positions, as the %{n} case does.
    value = 0;
    while (at < text.size() && is_digit(text[at])) {
        value = value * 10 + static_cast<std::size_t>(text[at] - '0');
        if (value > limit) return false;
        ++at;
    }
    return true;
}

// A '-' or '+' right after '%' is an operator, so those flags need a ':' first.
[[nodiscard]] std::optional<Format> read_format(std::string_view text, std::size_t& at) {
    Format format;
    bool colon = false;
    // Reads text[at] unchecked, so the caller must have made sure that a character follows the
    // '%'.
    if (text[at] == ':') {
        colon = true;
        ++at;
    }
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '#') {
            format.alternate = true;
        } else if (c == ' ') {
            format.space = true;
        } else if (colon && c == '-') {
            format.left = true;
        } else if (colon && c == '+') {
            format.plus = true;
        } else {
            break;
        }
    }
    // Zeros before the width are a flag, not part of the number: "%02d" sets `zero` and then reads
    // width 2.
    for (; at < text.size() && text[at] == '0'; ++at) format.zero = true;
    if (!read_number(text, at, max_field_width, format.width)) return std::nullopt;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t precision = 0;
        // A '.' with no digits after it gives precision 0, as in printf.
        if (!read_number(text, at, max_field_width, precision)) return std::nullopt;
        format.precision = precision;
    }
    if (at >= text.size()) return std::nullopt;
    switch (text[at]) {
        case 'd':
        case 'o':
        case 'x':
        case 'X':
        case 's':
            format.conversion = text[at++];
            return format;
        default:
            return std::nullopt;
    }
}

// '-' and '+' are missing on purpose, since without a ':' they are subtraction and addition.
[[nodiscard]] bool starts_format(char c) {
    switch (c) {
        case ':':
        case '#':
        case ' ':
        case '.':
        case 'd':
        case 'o':
        case 'x':
        case 'X':
        case 's':
            return true;
        default:
            return is_digit(c);
    }
}

[[nodiscard]] std::optional<Kind> simple_kind(char c) {
    switch (c) {
        case 'c':
            return Kind::Character;
        case 'l':
            return Kind::Length;
        case 'i':
            return Kind::Increment;
        case '?':
            return Kind::If;
        case 't':
            return Kind::Then;
        case 'e':
            return Kind::Else;
        case ';':
            return Kind::EndIf;
        case '!':
        case '~':
            return Kind::Unary;
        case '+':
        case '-':
        case '*':
        case '/':
        case 'm':
        case '&':
        case '|':
        case '^':
        case '=':
        case '>':
        case '<':
        case 'A':
        case 'O':
            return Kind::Binary;
        default:
            return std::nullopt;
    }
}

// Reads the operator whose '%' is at `at` and moves `at` past it.
[[nodiscard]] std::variant<Token, ExpandError> read_operator(std::string_view text,
                                                             std::size_t& at) {
    const std::size_t start = at;
    const auto error = [start](std::string message) {
        return ExpandError{start, std::move(message)};
    };
    Token token;
    token.offset = start;
    // Steps over the '%' itself, so `at` is on the operator character from here on.
    if (++at >= text.size()) return error("'%' at the end");
    const char c = text[at];
    if (c == '%') {
        // "%%" becomes a Text token that views its second '%', so one '%' is printed. The kind is
        // already Text by default.
        token.text = text.substr(at++, 1);
        return token;
    }
    if (const auto kind = simple_kind(c)) {
        token.kind = *kind;
        // Stored for every simple operator, but read only for Binary and Unary, where it tells the
        // operators of one kind apart.
        token.name = c;
        ++at;
        return token;
    }
    if (starts_format(c)) {
        const auto format = read_format(text, at);
        if (!format) return error("malformed conversion");
        token.kind = Kind::Print;
        token.format = *format;
        return token;
    }
    ++at;
    if (c == 'p') {
        // The range check keeps the later index, value - 1, between 0 and 8.
        if (at >= text.size() || text[at] < '1' || text[at] > '9') {
            return error("%p needs a parameter number 1-9");
        }
        token.kind = Kind::Push;
        token.value = text[at++] - '0';
        return token;
    }
    if (c == 'P' || c == 'g') {
        // Only letters get through, which is what variable() relies on when it computes an array
        // index from the name.
        if (at >= text.size() || !is_letter(text[at])) return error("variable name expected");
        token.kind = c == 'P' ? Kind::Set : Kind::Get;
        token.name = text[at++];
        return token;
    }
    if (c == '\'') {
        // `at` is on the quoted character and at + 1 on the closing quote. Any byte may be quoted,
        // even a quote or a '%'.
        if (at + 1 >= text.size() || text[at + 1] != '\'') return error("unterminated %'c'");
        token.kind = Kind::Constant;
        // Through unsigned char, bytes from 0x80 up become 128 to 255 and not negative numbers.
        token.value = static_cast<unsigned char>(text[at]);
        at += 2;
        return token;
    }
    if (c == '{') {
        std::size_t value = 0;
        const std::size_t digits = at;
        if (!read_number(text, at, INT_MAX, value)) return error("constant too large");
        // An unmoved `at` means "%{}", which has no digits. A minus sign is refused too, because
        // it is neither a digit nor the closing brace.
        if (at == digits || at >= text.size() || text[at] != '}') return error("malformed %{n}");
        ++at;
        token.kind = Kind::Constant;
        token.value = static_cast<int>(value);
        return token;
    }
    return error(std::string("unknown operator %") + c);
}

// The whole capability is tokenized before anything runs, so a malformed operator fails the
// expansion even inside a branch that would be skipped.
[[nodiscard]] Tokens tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '%') {
            const auto end = text.find('%', at);
            // Plain text up to the next '%' becomes a single token, and the loop moves past it, so
            // each pass consumes at least one byte.
            const auto length = (end == std::string_view::npos ? text.size() : end) - at;
            Token token;
            token.offset = at;
            token.text = text.substr(at, length);
            tokens.push_back(token);
            at += length;
            continue;
        }
        auto token = read_operator(text, at);
        if (auto* error = std::get_if<ExpandError>(&token)) return std::move(*error);
        tokens.push_back(std::get<Token>(token));
    }
    return tokens;
}

// Arithmetic wraps at 32 bits, as the C int of the traditional evaluators does,
// without the undefined behaviour.
[[nodiscard]] int wrap(std::int64_t value) {
    // 2147483647 + 1 arrives as 2147483648, keeps its low 32 bits 0x80000000 and comes back as
    // -2147483648.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// `x` is the operand pushed first: "%{7}%{2}%-" computes 7 - 2 and gives 5.
[[nodiscard]] int apply_binary(char op, int x, int y) {
    const std::int64_t a = x;
    const std::int64_t b = y;
    switch (op) {
        case '+':
            return wrap(a + b);
        case '-':
            return wrap(a - b);
        case '*':
            return wrap(a * b);
        case '/':
            // Division and remainder by zero give 0 instead of stopping the program. In 64 bits
            // the lowest int divided by -1 is representable too, and wraps back to the lowest int.
            return b == 0 ? 0 : wrap(a / b);
        case 'm':
            return b == 0 ? 0 : wrap(a % b);
        case '&':
            return x & y;
        case '|':
            return x | y;
        case '^':
            return x ^ y;
        case '=':
            return x == y ? 1 : 0;
        case '>':
            return x > y ? 1 : 0;
        case '<':
            return x < y ? 1 : 0;
        case 'A':
            return x != 0 && y != 0 ? 1 : 0;
        default:  // 'O'
            return x != 0 || y != 0 ? 1 : 0;
    }
}

[[nodiscard]] std::string digits_of(std::uint32_t magnitude, char conversion) {
    const unsigned base = conversion == 'd' ? 10 : conversion == 'o' ? 8 : 16;
    std::string digits;
    // The loop runs at least once, so 0 gives "0". Digits come out lowest first and are put in
    // front: 26 in hexadecimal gives "a", then "1a".
    do {
        digits.insert(digits.begin(), hex_digit(magnitude % base, conversion == 'X'));
        magnitude /= base;
    } while (magnitude != 0);
    return digits;
}

[[nodiscard]] std::string pad(const Format& format, std::string prefix, std::string body) {
    const std::size_t length = prefix.size() + body.size();
    // The width is only a minimum; longer text is never cut here.
    if (format.width <= length) return prefix + body;
    const std::size_t fill = format.width - length;
    if (format.left) return prefix + body + std::string(fill, ' ');
    // Zeros go between the sign and the digits: -42 with width 5 gives "-0042", while blanks give
    // "  -42". As in printf, left alignment or a precision switches the zero fill off.
    if (format.zero && !format.precision && format.conversion != 's') {
        return prefix + std::string(fill, '0') + body;
    }
    return std::string(fill, ' ') + prefix + body;
}

// As printf formats an int (d) or the same bits as unsigned (o, x, X).
[[nodiscard]] std::string format_number(const Format& format, int value) {
    const bool negative = format.conversion == 'd' && value < 0;
    const auto bits = static_cast<std::uint32_t>(value);
    // Negating as unsigned also works for the lowest int, whose magnitude 2147483648 does not fit
    // an int.
    std::string digits = digits_of(negative ? 0u - bits : bits, format.conversion);
    if (format.precision) {
        // As in printf, zero with precision 0 prints no digits, though a sign or padding may still
        // appear.
        if (*format.precision == 0 && value == 0) digits.clear();
        if (digits.size() < *format.precision) {
            digits.insert(0, *format.precision - digits.size(), '0');
        }
    }
    std::string prefix;
    if (format.conversion == 'd') {
        if (negative) {
            prefix = "-";
        } else if (format.plus) {
            prefix = "+";
        } else if (format.space) {
            prefix = " ";
        }
    } else if (format.alternate) {
        // Runs after the precision has added its zeros, so 8 under "%#.3o" is already "010" and
        // gets no further one. An empty digit string becomes "0".
        if (format.conversion == 'o' && (digits.empty() || digits[0] != '0')) {
            digits.insert(0, 1, '0');
        } else if (format.conversion != 'o' && value != 0) {
            prefix = format.conversion == 'x' ? "0x" : "0X";
        }
    }
    return pad(format, std::move(prefix), std::move(digits));
}

[[nodiscard]] std::string format_text(const Format& format, std::string_view text) {
    // The precision counts bytes: "%.2s" turns "abc" into "ab".
    if (format.precision && text.size() > *format.precision) {
        text = text.substr(0, *format.precision);
    }
    return pad(format, {}, std::string(text));
}

// Runs the tokens once, front to back; a false condition only skips forward,
// so the work is bounded by the length of the capability.
class Evaluator {
  public:
    // Keeps references to the tokens and the static variables, so both must outlive the evaluator.
    Evaluator(const std::vector<Token>& tokens, std::span<const Parameter> parameters,
              StaticVariables& statics)
        : tokens_(tokens), statics_(statics) {
        // The parameters are copied, so %i never changes the caller's values. The count must
        // already be at most max_parameters, which expand() checks.
        for (std::size_t i = 0; i < parameters.size(); ++i) parameters_[i] = parameters[i];
    }

    [[nodiscard]] Expansion run(std::size_t given) {
        if (!pushes_parameters()) {
            // Without any %p, conversions take the parameters in order.
            for (std::size_t i = given; i-- > 0;) {
                if (auto error = push(parameters_[i], 0)) return std::move(*error);
            }
        }
        std::size_t next = 0;
        while (next < tokens_.size()) {
            // `next` already points behind the token when step() gets it, so a branch only has to
            // overwrite it to jump.
            const Token& token = tokens_[next++];
            if (auto error = step(token, next)) return std::move(*error);
            // Tested after each token, so the output may pass the limit by what one token adds
            // before the error is returned.
            if (output_.size() > max_expansion_size) {
                return ExpandError{token.offset, "output too long"};
            }
        }
        // Values left on the stack are ignored. The output is moved out, so an evaluator serves
        // for one run.
        return std::move(output_);
    }

  private:
    using Step = std::optional<ExpandError>;

    [[nodiscard]] bool pushes_parameters() const {
        // A %p anywhere counts, even in a branch that is not taken later.
        for (const auto& token : tokens_) {
            if (token.kind == Kind::Push) return true;
        }
        return false;
    }

    [[nodiscard]] Step push(Parameter value, std::size_t offset) {
        if (stack_.size() == max_stack_depth) return ExpandError{offset, "stack overflow"};
        stack_.push_back(std::move(value));
        return std::nullopt;
    }

    [[nodiscard]] std::variant<Parameter, ExpandError> pop(std::size_t offset) {
        if (stack_.empty()) return ExpandError{offset, "stack underflow"};
        Parameter top = std::move(stack_.back());
        stack_.pop_back();
        return top;
    }

    [[nodiscard]] std::variant<int, ExpandError> pop_number(std::size_t offset) {
        auto top = pop(offset);
        if (auto* error = std::get_if<ExpandError>(&top)) return std::move(*error);
        if (const int* number = std::get_if<int>(&std::get<Parameter>(top))) return *number;
        // Texts are not converted to numbers; a mismatch ends the expansion, as it does the other
        // way round in pop_text().
        return ExpandError{offset, "a number was expected, not a text"};
    }

    [[nodiscard]] std::variant<std::string, ExpandError> pop_text(std::size_t offset) {
        auto top = pop(offset);
        if (auto* error = std::get_if<ExpandError>(&top)) return std::move(*error);
        if (auto* text = std::get_if<std::string>(&std::get<Parameter>(top))) {
            return std::move(*text);
        }
        return ExpandError{offset, "a text was expected, not a number"};
    }

    [[nodiscard]] Parameter& variable(char name) {
        // Lowercase names live as long as this evaluator. Uppercase ones are stored in the
        // caller's StaticVariables, so a later expansion given the same object sees them.
        if (name >= 'a' && name <= 'z') return dynamic_[static_cast<std::size_t>(name - 'a')];
        return statics_.values[static_cast<std::size_t>(name - 'A')];
    }

    // Index just past the matching %; (or, when `at_else`, a matching %e).
    [[nodiscard]] std::size_t skip(std::size_t from, bool at_else) const {
        // Counts the conditionals opened on the way, so that an inner %e or %; is not taken for
        // the outer one. In "%t%?%p2%tA%;B%eC%;" a skip from behind the first %t passes the inner
        // %; at depth 1 and stops at C.
        int depth = 0;
        for (std::size_t i = from; i < tokens_.size(); ++i) {
            const Kind kind = tokens_[i].kind;
            if (kind == Kind::If) {
                ++depth;
            } else if (kind == Kind::EndIf) {
                if (depth == 0) return i + 1;
                --depth;
            } else if (kind == Kind::Else && at_else && depth == 0) {
                return i + 1;
            }
        }
        // Without a closing %; the skip goes to the end of the tokens, which finishes the run.
        return tokens_.size();
    }

    [[nodiscard]] Step print(const Token& token) {
        if (token.format.conversion == 's') {
            auto text = pop_text(token.offset);
            if (auto* error = std::get_if<ExpandError>(&text)) return std::move(*error);
            output_ += format_text(token.format, std::get<std::string>(text));
            return std::nullopt;
        }
        const auto number = pop_number(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&number)) return *error;
        output_ += format_number(token.format, std::get<int>(number));
        return std::nullopt;
    }

    [[nodiscard]] Step character(const Token& token) {
        const auto number = pop_number(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&number)) return *error;
        // A NUL would end the string for a C caller, so it goes out as 0200.
        const auto byte = static_cast<unsigned char>(std::get<int>(number));
        // Only the low byte counts: 321 goes out as 65, 'A', and 256 is treated like 0.
        output_ += static_cast<char>(byte == 0 ? 0200 : byte);
        return std::nullopt;
    }

    [[nodiscard]] Step length(const Token& token) {
        const auto text = pop_text(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&text)) return *error;
        // The length is in bytes and replaces the text on the stack.
        return push(static_cast<int>(std::get<std::string>(text).size()), token.offset);
    }

    [[nodiscard]] Step binary(const Token& token) {
        // The second operand is on top, so it has to be popped first for minus, division and the
        // comparisons to come out right.
        const auto y = pop_number(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&y)) return *error;
        const auto x = pop_number(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&x)) return *error;
        return push(apply_binary(token.name, std::get<int>(x), std::get<int>(y)), token.offset);
    }

    [[nodiscard]] Step unary(const Token& token) {
        const auto x = pop_number(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&x)) return *error;
        const int value = std::get<int>(x);
        // '!' is logical and gives 1 or 0, while '~' flips every bit, so 0 becomes 1 with the
        // first and -1 with the second.
        return push(token.name == '!' ? (value == 0 ? 1 : 0) : ~value, token.offset);
    }

    [[nodiscard]] Step set(const Token& token) {
        auto value = pop(token.offset);
        if (auto* error = std::get_if<ExpandError>(&value)) return std::move(*error);
        // The value leaves the stack; a capability that needs it again has to fetch it with %g.
        // Both numbers and texts can be stored.
        variable(token.name) = std::move(std::get<Parameter>(value));
        return std::nullopt;
    }

    // Adds one to the first two parameters, for terminals that count from 1.
    void increment() {
        // Texts are left alone. Values already on the stack keep their old number, so only a %p
        // that comes later sees the change: "%i%p1%d" prints 1 for parameter 0.
        for (std::size_t i = 0; i < 2; ++i) {
            if (int* number = std::get_if<int>(&parameters_[i])) {
                *number = wrap(std::int64_t{*number} + 1);
            }
        }
    }

    [[nodiscard]] Step then(const Token& token, std::size_t& next) {
        const auto condition = pop_number(token.offset);
        if (const auto* error = std::get_if<ExpandError>(&condition)) return *error;
        // A false condition continues behind the %e of this level, or behind its %; when there is
        // none. The code after %e may hold another condition and %t, which is how else-if chains
        // work without a case of their own.
        if (std::get<int>(condition) == 0) next = skip(next, true);
        return std::nullopt;
    }

    [[nodiscard]] Step step(const Token& token, std::size_t& next) {
        switch (token.kind) {
            case Kind::Text:
                output_ += token.text;
                return std::nullopt;
            case Kind::Print:
                return print(token);
            case Kind::Character:
                return character(token);
            case Kind::Push:
                // Copies the parameter, so it can be pushed as often as needed.
                return push(parameters_[static_cast<std::size_t>(token.value - 1)], token.offset);
            case Kind::Set:
                return set(token);
            case Kind::Get:
                return push(variable(token.name), token.offset);
            case Kind::Constant:
                return push(token.value, token.offset);
            case Kind::Length:
                return length(token);
            case Kind::Binary:
                return binary(token);
            case Kind::Unary:
                return unary(token);
            case Kind::Increment:
                increment();
                return std::nullopt;
            case Kind::Then:
                return then(token, next);
            case Kind::Else:
                // Reached only at the end of a taken branch.
                next = skip(next, false);
                return std::nullopt;
            // These are only marks for skip(); met in normal flow they do nothing.
            case Kind::If:
            case Kind::EndIf:
                return std::nullopt;
        }
        return std::nullopt;
    }

    const std::vector<Token>& tokens_;
    StaticVariables& statics_;
    std::array<Parameter, max_parameters> parameters_{};
    std::array<Parameter, 26> dynamic_{};
    std::vector<Parameter> stack_;
    std::string output_;
};

// "$<" then digits with at most one ".", any "*" and "/" flags, and ">": the
// length of the mark at `at`, or 0 when there is none.
[[nodiscard]] std::size_t padding_mark(std::string_view text, std::size_t at) {
    if (text.substr(at, 2) != "$<") return 0;
    std::size_t i = at + 2;
    if (i >= text.size() || !(is_digit(text[i]) || text[i] == '.')) return 0;
    while (i < text.size() && is_digit(text[i])) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    while (i < text.size() && is_digit(text[i])) ++i;
    while (i < text.size() && (text[i] == '*' || text[i] == '/')) ++i;
    if (i >= text.size() || text[i] != '>') return 0;
    return i + 1 - at;
}

}  // namespace

Expansion expand(std::string_view capability, std::span<const Parameter> parameters,
                 StaticVariables& statics) {
    // Must come before the evaluator is built, since its constructor copies the parameters into a
    // fixed array without a check.
    if (parameters.size() > max_parameters) return ExpandError{0, "more than nine parameters"};
    // Held in a local variable for the whole call, because the evaluator only refers to the
    // tokens.
    const auto tokens = tokenize(capability);
    if (const auto* error = std::get_if<ExpandError>(&tokens)) return *error;
    Evaluator evaluator(std::get<std::vector<Token>>(tokens), parameters, statics);
    return evaluator.run(parameters.size());
}

Expansion expand(std::string_view capability, std::span<const Parameter> parameters) {
    // New variables for each call, so nothing set by %P carries over to the next expansion.
    StaticVariables statics;
    return expand(capability, parameters, statics);
}

std::string without_padding(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        // A length of 0 means no mark starts here, so the byte is kept and the scan moves on by
        // one. Removed marks cause no delay; their timing is simply dropped.
        if (const auto mark = padding_mark(text, at)) {
            at += mark;
        } else {
            kept += text[at++];
        }
    }
    return kept;
}

}  // namespace verdict::terminal
