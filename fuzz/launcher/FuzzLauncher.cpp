// The one fuzzing program of every target: started as fuzz_<name> (a link to it), it hands
// libFuzzer the entry points of fuzz/<name>.cpp alone. A target's stage is built only when
// that target is chosen (its LLVMFuzzerInitialize, if it has one); the targets keep no
// global objects that cost anything to construct, since every target's objects are made
// at the start of any of them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// Each target's entry points under its own names (fuzz/CMakeLists.txt renames them); a
// target without LLVMFuzzerInitialize leaves its weak name unresolved.
#define DKR_FUZZ_TARGET(name)                                                                    \
    extern "C" int DkrFuzz_##name##_TestOneInput(const uint8_t* data, size_t size);              \
    extern "C" __attribute__((weak)) int DkrFuzz_##name##_Initialize(int* argc, char*** argv);
#include "FuzzTargets.inc"
#undef DKR_FUZZ_TARGET

namespace {

struct Target {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);
};

constexpr Target kTargets[] = {
#define DKR_FUZZ_TARGET(name) {#name, &DkrFuzz_##name##_TestOneInput, &DkrFuzz_##name##_Initialize},
#include "FuzzTargets.inc"
#undef DKR_FUZZ_TARGET
};

const Target* g_chosen = nullptr;

// "fuzz_hud_names" (any folder before it) names the target hud_names.
const Target* Find(std::string_view program)
{
    const size_t slash = program.rfind('/');
    if (slash != std::string_view::npos) program.remove_prefix(slash + 1);
    constexpr std::string_view prefix = "fuzz_";
    if (program.substr(0, prefix.size()) != prefix) return nullptr;
    program.remove_prefix(prefix.size());
    for (const Target& target : kTargets)
        if (program == target.name) return &target;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_chosen = *argc > 0 ? Find((*argv)[0]) : nullptr;
    if (!g_chosen) {
        std::fprintf(stderr, "usage: fuzz_NAME [libFuzzer options] [corpus folders]\n"
                             "  started through the link fuzz_NAME beside this program; the targets:\n");
        for (const Target& target : kTargets) std::fprintf(stderr, "  fuzz_%s\n", target.name);
        std::exit(2);
    }
    return g_chosen->initialize ? g_chosen->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return g_chosen->run(data, size);
}
