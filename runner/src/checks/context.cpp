/*
 * Keeps a per-thread stack of context texts, linked through the ScopedContext objects themselves,
 * and prints it for failure messages. Constructing an entry pushes it and destroying it pops it,
 * while context_note walks from the innermost outwards and then prints in reverse. The helpers in
 * detail build a trace's `file:line: ` prefix and a capture's `name := value` lines.
 */
#include "verdict/context.hpp"

#include <utility>
#include <vector>

#include "checks/context_note.hpp"
#include "checks/operands.hpp"

namespace verdict {
namespace {

thread_local const ScopedContext* innermost = nullptr;

void append_indented(std::string& out, std::string_view text) {
    for (std::size_t start = 0;;) {
        // Without a further newline `end` is npos and substr stops at the end of the text; an
        // empty text still gives one indented line.
        const std::size_t end = text.find('\n', start);
        out += "\n  ";
        out += text.substr(start, end - start);
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

}  // namespace

ScopedContext::ScopedContext(std::string text) noexcept
    : text_(std::move(text)), outer_(innermost) {
    innermost = this;
}

ScopedContext::~ScopedContext() {
    // Right only if entries die in reverse order of construction, on the thread that made them.
    innermost = outer_;
}

std::string context_note() {
    if (innermost == nullptr) return {};
    std::vector<const ScopedContext*> entries;
    for (const ScopedContext* entry = innermost; entry != nullptr; entry = entry->outer()) {
        entries.push_back(entry);
    }
    std::string note = "\ncontext:";
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        append_indented(note, (*entry)->text());
    }
    return note;
}

namespace detail {

std::string trace_text(SourcePosition where, std::string_view text) {
    std::string out = where.file;
    out += ':' + std::to_string(where.line) + ": ";
    out += text;
    return out;
}

std::string captured_text(const char* names, std::initializer_list<Shown> values) {
    const auto split = split_operands(names, values.size());
    std::string out;
    std::size_t index = 0;
    for (const Shown& value : values) {
        if (index != 0) out += '\n';
        if (split) {
            out += (*split)[index];
        } else {
            // When the names do not split into one per value, the values are numbered from 1: `#1
            // := 5`.
            out += '#' + std::to_string(index + 1);
        }
        out += " := ";
        value.print(out, value.value);
        ++index;
    }
    return out;
}

}  // namespace detail

}  // namespace verdict
