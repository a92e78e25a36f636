/*
 * Reads the build engine's settings through an environment lookup and cuts a selection down to one
 * shard. The shard pair is checked first, and the first bad value ends the reading with a message;
 * file settings are just taken or left out. keep_shard picks by position, so the shards cover a
 * selection without overlap only if each starts from the same tests in the same order.
 */
#include "engine/engine_settings.hpp"

#include <limits>
#include <utility>

#include "options/number.hpp"

namespace verdict {
namespace {

std::optional<std::string> file_setting(const EnvLookup& env, std::string_view name) {
    std::optional<std::string> value = env(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

std::string quoted(std::string_view name, std::string_view value) {
    std::string text(name);
    text += " is `";
    text += value;
    text += '`';
    return text;
}

std::optional<std::size_t> parse_count(std::string_view text) {
    const auto parsed = parse_decimal(text, std::numeric_limits<std::size_t>::max());
    if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
        return static_cast<std::size_t>(*value);
    }
    // Any other parse result is dropped, as the callers word their message from the raw text.
    return std::nullopt;
}

std::variant<std::optional<Shard>, BadEngineSetting> read_shard(const EnvLookup& env) {
    // An empty value counts as set here, unlike an empty file setting.
    const std::optional<std::string> total_text = env(total_shards_setting);
    const std::optional<std::string> index_text = env(shard_index_setting);
    // Neither set is a valid answer: a run without shards.
    if (!total_text && !index_text) return std::optional<Shard>{};
    if (!total_text || !index_text) {
        const std::string_view set = total_text ? total_shards_setting : shard_index_setting;
        const std::string_view unset = total_text ? shard_index_setting : total_shards_setting;
        return BadEngineSetting{std::string(set) + " is set but " + std::string(unset) +
                                " is not; a sharded run needs both."};
    }
    const std::optional<std::size_t> total = parse_count(*total_text);
    // Zero must not get through, since keep_shard takes positions modulo the total.
    if (!total || *total == 0) {
        return BadEngineSetting{quoted(total_shards_setting, *total_text) +
                                ", should be a positive integer."};
    }
    const std::optional<std::size_t> index = parse_count(*index_text);
    if (!index) {
        return BadEngineSetting{quoted(shard_index_setting, *index_text) + ", should be a number."};
    }
    // Indexes count from zero: with a total of 3, index 2 passes and 3 is refused, as no position
    // modulo 3 could equal it.
    if (*index >= *total) {
        return BadEngineSetting{quoted(shard_index_setting, *index_text) +
                                ", should be less than " + std::string(total_shards_setting) +
                                " (" + std::to_string(*total) + ")."};
    }
    return std::optional<Shard>{Shard{*index, *total}};
}

}  // namespace

std::variant<EngineSettings, BadEngineSetting> read_engine_settings(const EnvLookup& env) {
    auto shard = read_shard(env);
    if (auto* bad = std::get_if<BadEngineSetting>(&shard)) return std::move(*bad);
    return EngineSettings{
        std::get<std::optional<Shard>>(shard),
        file_setting(env, shard_status_setting),
        file_setting(env, xml_output_setting),
        file_setting(env, premature_exit_setting),
    };
}

void keep_shard(Selection& selection, const Shard& shard) {
    std::vector<TestDescriptor> kept;
    // Room for the largest share: 10 tests in 3 shards reserve 4 places, and shard 0 fills them
    // with positions 0, 3, 6 and 9.
    kept.reserve(selection.tests.size() / shard.total + 1);
    for (std::size_t position = 0; position < selection.tests.size(); ++position) {
        if (position % shard.total == shard.index) kept.push_back(selection.tests[position]);
    }
    // Counted before the move below replaces the full list; in that example it adds 6.
    selection.filtered_out += selection.tests.size() - kept.size();
    selection.tests = std::move(kept);
}

}  // namespace verdict
