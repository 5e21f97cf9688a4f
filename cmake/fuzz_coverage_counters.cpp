// Coverage for libFuzzer from g++'s trace-pc instrumentation: every
// instrumented block bumps one of libFuzzer's 8-bit counters, chosen by
// the block's address.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t* start, uint8_t* end);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t* start, const uintptr_t* end);

namespace {

constexpr size_t kCounters = size_t(1) << 16;
uint8_t gCounters[kCounters];
uintptr_t gPcs[2 * kCounters];

struct Registration {
    Registration() {
        for (size_t i = 0; i < kCounters; ++i) gPcs[2 * i] = i + 1;
        __sanitizer_cov_8bit_counters_init(gCounters, gCounters + kCounters);
        __sanitizer_cov_pcs_init(gPcs, gPcs + 2 * kCounters);
    }
} gRegistration;

}  // namespace

extern "C" __attribute__((no_sanitize_address)) void __sanitizer_cov_trace_pc() {
    const auto pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    ++gCounters[(pc ^ (pc >> 15)) & (kCounters - 1)];
}

// g++ also traces floating-point comparisons, which libFuzzer has no use
// for and does not define.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
