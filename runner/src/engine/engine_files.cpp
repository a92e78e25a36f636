/*
 * Creates, compares and removes the files a build engine names for a run. An XmlOutput chooses its
 * place when constructed; begin clears away the old document, finish renames the temporary file to
 * the final name, and the destructor removes a temporary never renamed. refuse_shared_files
 * compares chosen pairs of files by identity, or by path where an identity is missing. The
 * premature exit marker is made by its constructor and deleted by run_ended.
 */
#include "engine/engine_files.hpp"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "failure/crash_report.hpp"
#include "output/sink.hpp"
#include "platform/file.hpp"

namespace verdict {
namespace {

// Whether two paths lead to one place, the file there made or not yet.
bool same_place(const std::string& first, const std::string& second) {
    // weakly_canonical accepts a path whose last part does not exist yet, so /tmp/./log and
    // /tmp/log match before the file is made. An error counts as two different places.
    std::error_code error;
    const auto first_place = std::filesystem::weakly_canonical(first, error);
    if (error) return false;
    const auto second_place = std::filesystem::weakly_canonical(second, error);
    return !error && first_place == second_place;
}

EngineFileError file_error(std::string_view what, const std::string& path, int error) {
    const std::string reason = std::system_category().message(error);
    return EngineFileError("cannot " + std::string(what) + " `" + path + "`: " + reason);
}

}  // namespace

void touch_file(const std::string& path) {
    const auto file = OutputFile::open(path);
    if (!file) throw file_error("touch the shard status file", path, file.error());
    // Opening a file that exists need not change its modification time, so that is done here.
    if (const int error = platform::touch_file(file->handle()); error != 0) {
        throw file_error("touch the shard status file", path, error);
    }
}

XmlOutput::Placement XmlOutput::place(const std::string& path) {
    const auto status = platform::status_of(path);
    // With no status to go by, the path is used as given: report.xml is first written as
    // report.xml.incomplete.
    if (!status) return {path, path + ".incomplete"};
    // Renaming over a device or FIFO would put a plain file in its place, so these get no
    // temporary name.
    if (!status->regular) return {path, std::nullopt};
    // Through a link, the file it leads to is the one replaced.
    const std::string target = platform::real_path(path).value_or(path);
    // Built from the target's own path, the temporary lands in the same directory; a rename across
    // file systems would fail.
    return {target, target + ".incomplete"};
}

XmlOutput::XmlOutput(const std::string& path) : XmlOutput(place(path), path) {}

// `file_` is declared after the two paths, so they are ready when the lambda reads them; keep that
// order. An error names the path as the engine gave it, not the temporary.
XmlOutput::XmlOutput(Placement placement, const std::string& named)
    : path_(std::move(placement.path)), temporary_(std::move(placement.temporary)), file_([&] {
          auto file = OutputFile::open(temporary_.value_or(path_));
          if (!file) throw file_error("open the XML output file", named, file.error());
          return std::move(*file);
      }()) {}

XmlOutput::~XmlOutput() {
    // Empty after a successful finish, and for a device from the start: nothing to remove.
    if (!temporary_) return;
    // begin passed a pointer into temporary_, so it is replaced by null before that string goes
    // away.
    remove_at_crash(nullptr);
    static_cast<void>(platform::remove_file(temporary_->c_str()));
}

FileIdentity XmlOutput::identity() const {
    if (!temporary_) return file_.identity();
    // The file now under the final name counts, not the temporary; the temporary stands in when
    // that name has no identity.
    return identity_of(path_).value_or(file_.identity());
}

void XmlOutput::begin() const {
    // An earlier run that was killed may have left bytes under the temporary name.
    file_.truncate();
    if (!temporary_) return;
    remove_at_crash(temporary_->c_str());
    // ENOENT means there was no earlier document, which is as good as removing it.
    if (const int error = platform::remove_file(path_.c_str()); error != 0 && error != ENOENT) {
        throw OutputError(describe_errno(error));
    }
}

void XmlOutput::finish() {
    if (!temporary_) return;
    remove_at_crash(nullptr);
    if (const int error = platform::rename_file(*temporary_, path_); error != 0) {
        throw file_error("write the XML output file", path_, error);
    }
    // Reached only after a good rename. If the rename fails, the name stays set and the destructor
    // removes the temporary file.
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
    const auto stat_of = [](const std::optional<std::string>& path) {
        return path ? identity_of(*path) : std::nullopt;
    };
    const auto describe = [](const Named& file) {
        std::string text(file.role);
        if (file.path) text += " (`" + *file.path + "`)";
        return text;
    };
    // Named holds its path by reference, so standard output needs an empty one that outlives it.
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
        // Two known identities decide alone, and one file used twice still passes if it is
        // shareable. Otherwise the paths decide: an XML file and a marker both named /tmp/out,
        // with nothing there yet, are refused. Standard output has no path, so it clashes only by
        // identity.
        if (first->identity && second->identity) {
            if (!first->identity->same_file(*second->identity) || first->identity->shareable) {
                continue;
            }
        } else if (!first->path || !second->path || !same_place(*first->path, *second->path)) {
            // One of them is made only later (the marker): its path tells where.
            continue;
        }
        throw EngineFileError(describe(*first) + " and " + describe(*second) +
                              " are the same file; each needs a file of its own");
    }
}

PrematureExitMarker::PrematureExitMarker(std::string path) : path_(std::move(path)) {
    // The handle closes when the constructor ends; the file's presence is the sign, so only its
    // path is kept.
    const auto file = OutputFile::open(path_);
    if (!file) throw file_error("create the premature exit file", path_, file.error());
    file->truncate();
}

void PrematureExitMarker::run_ended() const {
    // Gone already is as good as removed.
    static_cast<void>(std::remove(path_.c_str()));
}

}  // namespace verdict
