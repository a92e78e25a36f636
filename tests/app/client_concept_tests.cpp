// The client interface is checked when the program is built: a type missing
// any operation, or offering one only on a mutable object, must be rejected.

#include <optional>
#include <string_view>
#include <type_traits>

#include "app/commands.hpp"
#include "app/dashboard_client.hpp"
#include "spy_client.hpp"

namespace {

using app::DashboardClient;
using app::RecipientSummary;
using app::TextResult;
using app::UnitResult;

// Names the one operation that a PartialClient leaves out or offers only on a mutable object; None
// means no gap.
enum class Gap { None, RecipientSummary, SubmitDetails, SubmitValue, SubmitPair, SaveNote };

// Declarations only: the concept never calls them.
template <Gap Missing, Gap NonConst = Gap::None>
struct PartialClient {
    // Each operation has a const and a non-const overload whose requires clauses never hold
    // together. With both parameters None only the const one exists. Naming the operation in
    // Missing removes both, because NonConst stays None; naming it in NonConst swaps the const
    // overload for the mutable one.
    std::optional<RecipientSummary> recipient_summary(std::string_view) const
        requires(Missing != Gap::RecipientSummary && NonConst != Gap::RecipientSummary);
    std::optional<RecipientSummary> recipient_summary(std::string_view)
        requires(NonConst == Gap::RecipientSummary);

    TextResult submit_details(std::string_view, std::string_view, std::optional<std::string_view>,
                              std::optional<std::string_view>) const
        requires(Missing != Gap::SubmitDetails && NonConst != Gap::SubmitDetails);
    TextResult submit_details(std::string_view, std::string_view, std::optional<std::string_view>,
                              std::optional<std::string_view>)
        requires(NonConst == Gap::SubmitDetails);

    UnitResult submit_value(std::string_view) const
        requires(Missing != Gap::SubmitValue && NonConst != Gap::SubmitValue);
    UnitResult submit_value(std::string_view)
        requires(NonConst == Gap::SubmitValue);

    UnitResult submit_pair(std::string_view, std::string_view) const
        requires(Missing != Gap::SubmitPair && NonConst != Gap::SubmitPair);
    UnitResult submit_pair(std::string_view, std::string_view)
        requires(NonConst == Gap::SubmitPair);

    UnitResult save_note(std::string_view, std::string_view) const
        requires(Missing != Gap::SaveNote && NonConst != Gap::SaveNote);
    UnitResult save_note(std::string_view, std::string_view)
        requires(NonConst == Gap::SaveNote);
};

// These two must be accepted, or the rejections below could hold merely because the concept
// accepts nothing.
static_assert(DashboardClient<PartialClient<Gap::None>>);
static_assert(DashboardClient<app_test::SpyClient>);

// One operation is missing at a time, so a line here stops the build as soon as the concept no
// longer asks for that operation.
static_assert(!DashboardClient<PartialClient<Gap::RecipientSummary>>);
static_assert(!DashboardClient<PartialClient<Gap::SubmitDetails>>);
static_assert(!DashboardClient<PartialClient<Gap::SubmitValue>>);
static_assert(!DashboardClient<PartialClient<Gap::SubmitPair>>);
static_assert(!DashboardClient<PartialClient<Gap::SaveNote>>);

// Here the named operation does exist, but only without const, so these hold only while the
// concept calls it through a const client.
static_assert(!DashboardClient<PartialClient<Gap::None, Gap::RecipientSummary>>);
static_assert(!DashboardClient<PartialClient<Gap::None, Gap::SubmitDetails>>);
static_assert(!DashboardClient<PartialClient<Gap::None, Gap::SubmitValue>>);
static_assert(!DashboardClient<PartialClient<Gap::None, Gap::SubmitPair>>);
static_assert(!DashboardClient<PartialClient<Gap::None, Gap::SaveNote>>);

// A summary handed out by reference would tie the caller to the client's storage.
struct BorrowingClient : PartialClient<Gap::RecipientSummary> {
    // The base leaves this operation out and the argument and const match SpyClient's version, so
    // only the return type differs.
    const std::optional<RecipientSummary>& recipient_summary(std::string_view) const;
};
static_assert(!DashboardClient<BorrowingClient>);

// Binding a dispatcher to a temporary client would leave it dangling.
static_assert(std::is_constructible_v<app::CommandDispatcher<app_test::SpyClient>,
                                      const app_test::SpyClient&>);
// A plain const SpyClient& parameter would also bind to an rvalue, so this holds only while the
// constructor turns rvalues away explicitly.
static_assert(
    !std::is_constructible_v<app::CommandDispatcher<app_test::SpyClient>, app_test::SpyClient&&>);

}  // namespace
