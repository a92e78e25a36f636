#include "platform/backtrace.hpp"

#include <cxxabi.h>
#include <dlfcn.h>
#include <dwarf.h>
#include <elfutils/libdwfl.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>

namespace verdict::platform {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

std::string demangled(const char* name) {
    int status = 0;
    const std::unique_ptr<char, FreeDeleter> readable(
        abi::__cxa_demangle(name, nullptr, nullptr, &status));
    return status == 0 ? std::string(readable.get()) : std::string(name);
}

// libdw, loaded only when a backtrace is asked for: linking it would make
// every start of every test executable pay for loading it and the libraries
// it needs.
struct Libdw {
    decltype(&dwfl_begin) begin = nullptr;
    decltype(&dwfl_end) end = nullptr;
    decltype(&dwfl_report_begin) report_begin = nullptr;
    decltype(&dwfl_report_end) report_end = nullptr;
    decltype(&dwfl_linux_proc_report) proc_report = nullptr;
    decltype(&dwfl_linux_proc_find_elf) find_elf = nullptr;
    decltype(&dwfl_standard_find_debuginfo) find_debuginfo = nullptr;
    decltype(&dwfl_addrmodule) addrmodule = nullptr;
    decltype(&dwfl_module_addrname) addrname = nullptr;
    decltype(&dwfl_module_addrdie) addrdie = nullptr;
    decltype(&dwfl_module_nextcu) nextcu = nullptr;
    decltype(&dwarf_haspc) haspc = nullptr;
    decltype(&dwarf_getsrc_die) getsrc_die = nullptr;
    decltype(&dwarf_lineno) lineno = nullptr;
    decltype(&dwarf_linesrc) linesrc = nullptr;
    decltype(&dwarf_getscopes) getscopes = nullptr;
    decltype(&dwarf_tag) tag = nullptr;
    decltype(&dwarf_attr_integrate) attr_integrate = nullptr;
    decltype(&dwarf_formstring) formstring = nullptr;
    decltype(&dwarf_formudata) formudata = nullptr;
    decltype(&dwarf_getsrcfiles) getsrcfiles = nullptr;
    decltype(&dwarf_filesrc) filesrc = nullptr;
    decltype(&dwarf_attr) attr = nullptr;
    decltype(&dwarf_formref_die) formref_die = nullptr;
    decltype(&dwarf_getscopes_die) getscopes_die = nullptr;

    // The library stays loaded for the rest of the process.
    static const Libdw* load() {
        static const std::optional<Libdw> loaded = open();
        return loaded ? &*loaded : nullptr;
    }

  private:
    static std::optional<Libdw> open() {
        void* handle = ::dlopen("libdw.so.1", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) return std::nullopt;
        Libdw api;
        const bool found =
            bind(handle, "dwfl_begin", api.begin) && bind(handle, "dwfl_end", api.end) &&
            bind(handle, "dwfl_report_begin", api.report_begin) &&
            bind(handle, "dwfl_report_end", api.report_end) &&
            bind(handle, "dwfl_linux_proc_report", api.proc_report) &&
            bind(handle, "dwfl_linux_proc_find_elf", api.find_elf) &&
            bind(handle, "dwfl_standard_find_debuginfo", api.find_debuginfo) &&
            bind(handle, "dwfl_addrmodule", api.addrmodule) &&
            bind(handle, "dwfl_module_addrname", api.addrname) &&
            bind(handle, "dwfl_module_addrdie", api.addrdie) &&
            bind(handle, "dwfl_module_nextcu", api.nextcu) &&
            bind(handle, "dwarf_haspc", api.haspc) &&
            bind(handle, "dwarf_getsrc_die", api.getsrc_die) &&
            bind(handle, "dwarf_lineno", api.lineno) &&
            bind(handle, "dwarf_linesrc", api.linesrc) &&
            bind(handle, "dwarf_getscopes", api.getscopes) && bind(handle, "dwarf_tag", api.tag) &&
            bind(handle, "dwarf_attr_integrate", api.attr_integrate) &&
            bind(handle, "dwarf_formstring", api.formstring) &&
            bind(handle, "dwarf_formudata", api.formudata) &&
            bind(handle, "dwarf_getsrcfiles", api.getsrcfiles) &&
            bind(handle, "dwarf_filesrc", api.filesrc) && bind(handle, "dwarf_attr", api.attr) &&
            bind(handle, "dwarf_formref_die", api.formref_die) &&
            bind(handle, "dwarf_getscopes_die", api.getscopes_die);
        if (!found) return std::nullopt;
        return api;
    }

    template <class Function>
    static bool bind(void* handle, const char* name, Function& function) {
        function = reinterpret_cast<Function>(::dlsym(handle, name));
        return function != nullptr;
    }
};

// Names the frames of this process from its symbol tables and debug
// information, static functions included; without libdw, frames stay bare
// addresses.
class Symbolizer {
  public:
    Symbolizer() : api_(Libdw::load()) {
        if (api_ == nullptr) return;
        callbacks_.find_elf = api_->find_elf;
        callbacks_.find_debuginfo = api_->find_debuginfo;
        session_ = api_->begin(&callbacks_);
        if (session_ == nullptr) return;
        api_->report_begin(session_);
        if (api_->proc_report(session_, ::getpid()) != 0 ||
            api_->report_end(session_, nullptr, nullptr) != 0) {
            api_->end(session_);
            session_ = nullptr;
        }
    }

    ~Symbolizer() {
        if (session_ != nullptr) api_->end(session_);
    }

    Symbolizer(const Symbolizer&) = delete;
    Symbolizer& operator=(const Symbolizer&) = delete;

    // The frames at one return address, innermost first: the functions
    // inlined there, each at the line in its caller, then the function
    // that holds the code.
    [[nodiscard]] std::vector<StackFrame> describe(void* return_address) const {
        std::vector<StackFrame> frames(1);
        if (session_ == nullptr) return frames;
        // The call that the return address follows.
        const auto address = reinterpret_cast<Dwarf_Addr>(return_address) - 1;
        Dwfl_Module* module = api_->addrmodule(session_, address);
        if (module == nullptr) return frames;
        Dwarf_Addr bias = 0;
        if (Dwarf_Die* unit = unit_at(module, address, bias)) {
            StackFrame& innermost = frames.front();
            if (Dwarf_Line* line = api_->getsrc_die(unit, address - bias)) {
                if (const char* file = api_->linesrc(line, nullptr, nullptr)) {
                    innermost.file = as_compiled(file, unit);
                    api_->lineno(line, &innermost.line);
                }
            }
            add_inlined(frames, unit, address - bias);
        }
        if (const char* name = api_->addrname(module, address)) {
            frames.back().function = demangled(name);
        }
        return frames;
    }

  private:
    // The unit whose code holds `address`: libdw finds it through
    // .debug_aranges, which clang writes only when asked; otherwise each
    // unit's own address ranges tell.
    [[nodiscard]] Dwarf_Die* unit_at(Dwfl_Module* module, Dwarf_Addr address,
                                     Dwarf_Addr& bias) const {
        if (Dwarf_Die* unit = api_->addrdie(module, address, &bias)) return unit;
        Dwarf_Die* unit = nullptr;
        while ((unit = api_->nextcu(module, unit, &bias)) != nullptr) {
            if (api_->haspc(unit, address - bias) == 1) return unit;
        }
        return nullptr;
    }

    // A file as the compiler named it. Under a path map the compilation
    // directory is relative too, and clang names the unit's own file
    // against it although the map already made that name relative to the
    // source tree: the directory then comes off again.
    [[nodiscard]] std::string as_compiled(std::string_view file, Dwarf_Die* unit) const {
        Dwarf_Attribute attribute;
        const char* directory = nullptr;
        if (api_->attr_integrate(unit, DW_AT_comp_dir, &attribute) != nullptr) {
            directory = api_->formstring(&attribute);
        }
        if (directory == nullptr || *directory == '\0' || *directory == '/')
            return std::string(file);
        const std::string prefix = std::string(directory) + '/';
        return file.starts_with(prefix) ? std::string(file.substr(prefix.size()))
                                        : std::string(file);
    }

    // Each inlined function takes the location found so far, and its caller
    // gets the place of the call.
    void add_inlined(std::vector<StackFrame>& frames, Dwarf_Die* unit, Dwarf_Addr address) const {
        Dwarf_Die* found = nullptr;
        if (api_->getscopes(unit, address, &found) <= 0) return;
        const std::unique_ptr<Dwarf_Die, FreeDeleter> lexical(found);
        // Past an inlined function, the scopes by address follow where it is
        // declared; the scopes around the innermost one follow where it was
        // inlined.
        found = nullptr;
        const int count = api_->getscopes_die(lexical.get(), &found);
        const std::unique_ptr<Dwarf_Die, FreeDeleter> scopes(found);
        Dwarf_Files* files = nullptr;
        if (count <= 0 || api_->getsrcfiles(unit, &files, nullptr) != 0) files = nullptr;
        for (int i = 0; i < count; ++i) {
            Dwarf_Die* scope = &scopes.get()[i];
            if (api_->tag(scope) != DW_TAG_inlined_subroutine) continue;
            frames.back().function = inlined_name(scope);
            StackFrame caller;
            Dwarf_Word file = 0;
            Dwarf_Word line = 0;
            if (files != nullptr && number(scope, DW_AT_call_file, file) &&
                number(scope, DW_AT_call_line, line)) {
                if (const char* name = api_->filesrc(files, file, nullptr, nullptr)) {
                    caller.file = as_compiled(name, unit);
                    caller.line = static_cast<int>(line);
                }
            }
            frames.push_back(std::move(caller));
        }
    }

    [[nodiscard]] bool number(Dwarf_Die* die, unsigned int name, Dwarf_Word& value) const {
        Dwarf_Attribute attribute;
        return api_->attr_integrate(die, name, &attribute) != nullptr &&
               api_->formudata(&attribute, &value) == 0;
    }

    // The symbol's name where the compiler gave it, else the declaration's
    // name inside its namespaces and classes.
    [[nodiscard]] std::string inlined_name(Dwarf_Die* die) const {
        Dwarf_Attribute attribute;
        for (const unsigned int name : {DW_AT_linkage_name, DW_AT_MIPS_linkage_name}) {
            if (api_->attr_integrate(die, name, &attribute) == nullptr) continue;
            if (const char* text = api_->formstring(&attribute)) return demangled(text);
        }
        Dwarf_Die declaration = declaration_of(*die);
        return qualified_name(&declaration);
    }

    // An instance names the declaration it stands for.
    [[nodiscard]] Dwarf_Die declaration_of(Dwarf_Die die) const {
        for (const unsigned int link : {DW_AT_abstract_origin, DW_AT_specification}) {
            Dwarf_Attribute attribute;
            Dwarf_Die target;
            if (api_->attr(&die, link, &attribute) != nullptr &&
                api_->formref_die(&attribute, &target) != nullptr) {
                die = target;
            }
        }
        return die;
    }

    [[nodiscard]] std::string qualified_name(Dwarf_Die* declaration) const {
        std::string name = own_name(declaration);
        Dwarf_Die* found = nullptr;
        const int count = api_->getscopes_die(declaration, &found);
        const std::unique_ptr<Dwarf_Die, FreeDeleter> scopes(found);
        // The first scope is the declaration itself.
        for (int i = 1; i < count; ++i) {
            Dwarf_Die* scope = &scopes.get()[i];
            switch (api_->tag(scope)) {
                case DW_TAG_namespace:
                case DW_TAG_class_type:
                case DW_TAG_structure_type:
                case DW_TAG_union_type:
                    name = own_name(scope) + "::" + name;
                    break;
                case DW_TAG_subprogram: {
                    // A local class: the function's own scopes are where it is declared.
                    Dwarf_Die function = declaration_of(*scope);
                    return qualified_name(&function) + "::" + name;
                }
                default:
                    break;
            }
        }
        return name;
    }

    [[nodiscard]] std::string own_name(Dwarf_Die* die) const {
        Dwarf_Attribute attribute;
        const char* text = nullptr;
        if (api_->attr_integrate(die, DW_AT_name, &attribute) != nullptr) {
            text = api_->formstring(&attribute);
        }
        switch (api_->tag(die)) {
            case DW_TAG_namespace:
                return text != nullptr ? text : "(anonymous namespace)";
            case DW_TAG_subprogram:
                return std::string(text != nullptr ? text : "") + "()";
            default:
                // A class without a name is most likely a lambda's.
                return text != nullptr ? text : "{lambda}";
        }
    }

    const Libdw* api_;
    Dwfl_Callbacks callbacks_{};
    Dwfl* session_ = nullptr;
};

}  // namespace

std::vector<StackFrame> current_stack(std::size_t depth) {
    // Two more: this function's own frame, and the frame that a sanitizer's
    // interceptor of backtrace() puts before it; both are left out.
    std::vector<void*> addresses(depth + 2);
    const int count = ::backtrace(addresses.data(), static_cast<int>(addresses.size()));
    std::vector<StackFrame> frames;
    if (count <= 1) return frames;
    const Symbolizer symbolizer;
    for (void* const address : std::span(addresses).first(static_cast<std::size_t>(count))) {
        for (StackFrame& frame : symbolizer.describe(address)) {
            frame.address = address;
            frames.push_back(std::move(frame));
        }
    }
    // Everything up to this function's own frame goes; when no frame names
    // it (no symbols), the first address is taken for it.
    const auto own = std::ranges::find_if(frames, [](const StackFrame& frame) {
        return frame.function.starts_with("verdict::platform::current_stack");
    });
    const std::size_t drop = own != frames.end() && own - frames.begin() < 3
                                 ? static_cast<std::size_t>(own - frames.begin()) + 1
                                 : static_cast<std::size_t>(std::ranges::count(
                                       frames, addresses[0], &StackFrame::address));
    frames.erase(frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(drop));
    return frames;
}

}  // namespace verdict::platform
