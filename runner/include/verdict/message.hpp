#pragma once

#include "verdict/cxx20.hpp"
#if VERDICT_CXX20

// A check's message built from pieces: texts are written as they are, other
// values in their printed form (verdict::Debug).
//
//   VERDICT_CHECK_EQ(total, 12, verdict::Message() << "parcels of " << carrier);

#include <string>
#include <string_view>
#include <utility>

#include "verdict/debug.hpp"

namespace verdict {

class Message {
  public:
    template <class T>
    Message& operator<<(const T& value) & {
        append(value);
        return *this;
    }
    template <class T>
    Message&& operator<<(const T& value) && {
        append(value);
        return std::move(*this);
    }

    // What a check's message parameter takes.
    operator std::string_view() const { return text_; }

    [[nodiscard]] const std::string& text() const { return text_; }

  private:
    template <class T>
    void append(const T& value) {
        if constexpr (StringLike<T>) {
            text_ += std::string_view(value);
        } else if constexpr (std::is_same_v<T, char>) {
            text_ += value;
        } else {
            text_ += debug_string(value);
        }
    }

    std::string text_;
};

}  // namespace verdict

#endif  // VERDICT_CXX20
