/*
 * Reads what a build engine asks for through the environment and carries out the file side of it.
 * read_engine_settings checks the shard pair and collects the file paths; keep_shard then cuts the
 * selection down to one shard. XmlOutput writes a report under a temporary name and moves through
 * construction, begin and finish, with temporary_ telling whether a rename is still owed.
 * refuse_shared_files compares file identities so that one output cannot spoil another, and
 * PrematureExitMarker keeps a file in place until run_ended.
 */
#include "run/sharding.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "console/console.hpp"
#include "failure/crash_report.hpp"
#include "options/number.hpp"

namespace verdict {
namespace {

// An engine may export a setting with no value; that counts as unset, so no later step tries to
// open an empty path.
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

// The largest size_t is passed as the limit so that the cast below loses nothing. Every kind of
// parse failure becomes an empty result, and the caller words the message.
std::optional<std::size_t> parse_count(std::string_view text) {
    const auto parsed = parse_decimal(text, std::numeric_limits<std::size_t>::max());
    if (const auto* value = std::get_if<std::uint64_t>(&parsed)) {
        return static_cast<std::size_t>(*value);
    }
    return std::nullopt;
}

// Unlike the file settings, a shard setting that is present but empty counts as set and goes to
// the parser. The checks run from presence to count to index, as the range check needs both
// numbers.
std::variant<std::optional<Shard>, BadEngineSetting> read_shard(const EnvLookup& env) {
    const std::optional<std::string> total_text = env(total_shards_setting);
    const std::optional<std::string> index_text = env(shard_index_setting);
    // An empty optional is a success that means no sharding, distinct from the error alternative.
    if (!total_text && !index_text) return std::optional<Shard>{};
    if (!total_text || !index_text) {
        const std::string_view set = total_text ? total_shards_setting : shard_index_setting;
        const std::string_view unset = total_text ? shard_index_setting : total_shards_setting;
        return BadEngineSetting{std::string(set) + " is set but " + std::string(unset) +
                                " is not; a sharded run needs both."};
    }
    const std::optional<std::size_t> total = parse_count(*total_text);
    if (!total || *total == 0) {
        return BadEngineSetting{quoted(total_shards_setting, *total_text) +
                                ", should be a positive integer."};
    }
    const std::optional<std::size_t> index = parse_count(*index_text);
    if (!index) {
        return BadEngineSetting{quoted(shard_index_setting, *index_text) + ", should be a number."};
    }
    // Indexes start at zero: with a total of 3, the values 0, 1 and 2 are accepted and 3 is
    // refused.
    if (*index >= *total) {
        return BadEngineSetting{quoted(shard_index_setting, *index_text) +
                                ", should be less than " + std::string(total_shards_setting) +
                                " (" + std::to_string(*total) + ")."};
    }
    return std::optional<Shard>{Shard{*index, *total}};
}

// The default argument reads errno at the call, before the message is built, so call this straight
// after the failed system call. Pass the code explicitly when it comes from elsewhere, as with
// OutputFile::open.
EngineFileError file_error(std::string_view what, const std::string& path, int error = errno) {
    const std::string reason = std::system_category().message(error);
    return EngineFileError("cannot " + std::string(what) + " `" + path + "`: " + reason);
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

// The total must not be zero, which read_shard ensures. With 7 tests, total 3 and index 1,
// positions 1 and 4 are kept and filtered_out grows by 5. Shards of one run are disjoint only if
// each process sees the selection in the same order.
void keep_shard(Selection& selection, const Shard& shard) {
    std::vector<TestDescriptor> kept;
    kept.reserve(selection.tests.size() / shard.total + 1);
    for (std::size_t position = 0; position < selection.tests.size(); ++position) {
        if (position % shard.total == shard.index) kept.push_back(selection.tests[position]);
    }
    selection.filtered_out += selection.tests.size() - kept.size();
    selection.tests = std::move(kept);
}

void touch_file(const std::string& path) {
    const auto file = OutputFile::open(path);
    if (!file) throw file_error("touch the shard status file", path, file.error());
    // Null times mean the current time. Opening an existing file need not change its modification
    // time, so it is set explicitly.
    if (::futimens(file->fd(), nullptr) != 0) {
        throw file_error("touch the shard status file", path);
    }
}

XmlOutput::Placement XmlOutput::place(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {path, path + ".incomplete"};
    // A device or FIFO cannot be replaced by a rename without losing it, so it gets no temporary
    // name.
    if (!S_ISREG(status.st_mode)) return {path, std::nullopt};
    // Through a link, the file it leads to is the one replaced.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr),
                                                           &std::free);
    // Renaming onto the link itself would replace the link and leave its target untouched. If the
    // path cannot be resolved, it is used as given.
    const std::string target = real ? std::string(real.get()) : path;
    return {target, target + ".incomplete"};
}

XmlOutput::XmlOutput(const std::string& path) : XmlOutput(place(path), path) {}

// Members are initialised in declaration order, so path_ and temporary_ are ready when the lambda
// reads them; file_ must stay declared last. Errors name the path the caller gave, not the
// temporary one.
XmlOutput::XmlOutput(Placement placement, const std::string& named)
    : path_(std::move(placement.path)), temporary_(std::move(placement.temporary)), file_([&] {
          auto file = OutputFile::open(temporary_.value_or(path_));
          if (!file) throw file_error("open the XML output file", named, file.error());
          return std::move(*file);
      }()) {}

XmlOutput::~XmlOutput() {
    // Empty after a successful finish, or when the path is written directly: there is nothing to
    // remove then.
    if (!temporary_) return;
    remove_at_crash(nullptr);
    static_cast<void>(::unlink(temporary_->c_str()));
}

// The open file is the temporary one, while a reader of the path finds whatever stands there now.
// The open file's identity serves when the path has none.
FileIdentity XmlOutput::identity() const {
    if (!temporary_) return file_.identity();
    return identity_of(path_).value_or(file_.identity());
}

void XmlOutput::begin() const {
    file_.truncate();
    if (!temporary_) return;
    remove_at_crash(temporary_->c_str());
    // A missing file is fine, since there may be no earlier document.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT) {
        throw OutputError(describe_errno(errno));
    }
}

void XmlOutput::finish() {
    if (!temporary_) return;
    // Withdrawn before the rename, after which the temporary name no longer belongs to this
    // document.
    remove_at_crash(nullptr);
    if (::rename(temporary_->c_str(), path_.c_str()) != 0) {
        throw file_error("write the XML output file", path_);
    }
    // Reset only after the rename succeeds; if it throws, the destructor still removes the
    // temporary file.
    temporary_.reset();
}

void refuse_shared_files(const std::optional<std::string>& log_path,
                         const std::optional<FileIdentity>& log, const EngineSettings& engine,
                         const std::optional<FileIdentity>& xml,
                         const std::optional<FileIdentity>& console) {
    struct Named {
        std::string_view role;
        const std::optional<std::string>& path;
        std::optional<FileIdentity> identity;
    };
    // These two files are looked up by path, while the log, XML and console identities are handed
    // in by the caller.
    const auto stat_of = [](const std::optional<std::string>& path) {
        return path ? identity_of(*path) : std::nullopt;
    };
    const auto describe = [](const Named& file) {
        std::string text(file.role);
        if (file.path) text += " (`" + *file.path + "`)";
        return text;
    };
    // Named holds its path by reference, so standard output, which has no path, needs an empty
    // object to refer to.
    const std::optional<std::string> no_path;
    const Named log_file{"--logfile", log_path, log};
    const Named xml_file{xml_output_setting, engine.xml_output_file, xml};
    const Named marker{premature_exit_setting, engine.premature_exit_file,
                       stat_of(engine.premature_exit_file)};
    const Named status{shard_status_setting, engine.shard_status_file,
                       stat_of(engine.shard_status_file)};
    const Named standard_output{"standard output", no_path, console};
    // Touching the status file spoils nothing; every other pair does.
    for (const auto& [first, second] : {std::pair{&log_file, &xml_file},
                                        {&log_file, &marker},
                                        {&xml_file, &marker},
                                        {&status, &marker},
                                        {&log_file, &standard_output},
                                        {&xml_file, &standard_output}}) {
        // A file without an identity was not asked for or could not be looked up, so there is
        // nothing to compare.
        if (!first->identity || !second->identity) continue;
        if (!first->identity->same_file(*second->identity) || first->identity->shareable) continue;
        throw EngineFileError(describe(*first) + " and " + describe(*second) +
                              " are the same file; each needs a file of its own");
    }
}

PrematureExitMarker::PrematureExitMarker(std::string path) : path_(std::move(path)) {
    const auto file = OutputFile::open(path_);
    if (!file) throw file_error("create the premature exit file", path_, file.error());
    // A file left by an earlier run is reused and emptied.
    file->truncate();
}

// No destructor does this, so leaving the run by an exception also keeps the file; the caller has
// to call it once the run has ended.
void PrematureExitMarker::run_ended() const {
    // Gone already is as good as removed.
    static_cast<void>(std::remove(path_.c_str()));
}

}  // namespace verdict
