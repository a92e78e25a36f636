#pragma once

namespace verdict {

// Which failure texts the process writes: the fixed texts of a program on a
// fixed list of tests (verdict::test_main), or the fuller texts of an
// adopter's program (verdict::run_registered): the operands' source text,
// the condition beside a message, an escaping exception's type.
enum class FailureTexts { Fixed, Adopter };

// Chosen by the entry before any test starts, and read by the checks of
// every test thread after.
void set_failure_texts(FailureTexts texts) noexcept;
[[nodiscard]] FailureTexts failure_texts() noexcept;

}  // namespace verdict
