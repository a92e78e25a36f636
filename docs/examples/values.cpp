#include <ostream>
#include <string>
#include <string_view>

#include "verdict/test.hpp"

namespace shop {

enum class Size { Small, Large };

// An enumeration prints by this name when it has one ("Large"), else as
// "shop::Size(1)".
inline std::string_view debug_name(Size size) {
    return size == Size::Small ? "Small" : "Large";
}

struct Money {
    long cents;
    friend bool operator==(const Money&, const Money&) = default;
};

// A type with an operator<< prints through it...
struct Sku {
    std::string code;
    friend bool operator==(const Sku&, const Sku&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Sku& sku) {
        return out << "SKU-" << sku.code;
    }
};

}  // namespace shop

// ...and any other through its own verdict::Debug.
template <>
struct verdict::Debug<shop::Money> {
    static void format(std::string& out, const shop::Money& money) {
        out += std::to_string(money.cents) + " cents";
    }
};

VERDICT_TEST(own_types_print) {
    VERDICT_CHECK_EQ(shop::Size::Large, shop::Size::Large);
    VERDICT_CHECK_EQ(shop::Money{250}, shop::Money{250});
    VERDICT_CHECK_EQ(shop::Sku{"12"}, shop::Sku{"12"});
}
