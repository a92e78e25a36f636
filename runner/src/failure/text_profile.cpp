/*
 * Keeps the process-wide choice of failure texts in one atomic, Fixed until set, read and written
 * with relaxed ordering.
 */
#include "failure/text_profile.hpp"

#include <atomic>

namespace verdict {
namespace {

std::atomic<FailureTexts> chosen{FailureTexts::Fixed};

}  // namespace

void set_failure_texts(FailureTexts texts) noexcept {
    chosen.store(texts, std::memory_order_relaxed);
}

FailureTexts failure_texts() noexcept {
    return chosen.load(std::memory_order_relaxed);
}

}  // namespace verdict
