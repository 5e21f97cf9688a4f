// Per-thread result areas: each thread that converts gets its own block
// for its result records, kept until the thread converts again, ends, or
// the engine ends. A thread that ends frees its own area; the engine's end
// frees the rest, so no area is freed twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace kelva::hconv {

inline constexpr size_t kRomeEnvBytes = 33;

struct ThreadArea {
    std::unique_ptr<uint8_t[]> block;
    size_t size = 0;
    int lastGrade = 0;
    uint8_t lastKind = 0;  // 0 plain, 1 marked
    int lastFlags = 0;
    uint8_t romeEnv[kRomeEnvBytes] = {1, 2, 1, 3, 1, 1};
};

class ThreadAreas {
  public:
    explicit ThreadAreas(size_t areaBytes) : areaBytes_(areaBytes) {}
    ~ThreadAreas();
    // The calling thread's area, made on first use (zero-filled); null
    // when memory fails. Registers the thread's end to free it.
    ThreadArea* FindOrCreate();
    // Frees the calling thread's area (at its end).
    void FreeCurrent();
    // Frees every area (at the engine's end).
    void FreeAll();
    size_t Count();
    // The calling thread's last flags; 0 without an area.
    int LastFlags();

  private:
    std::mutex mutex_;
    std::unordered_map<std::thread::id, std::unique_ptr<ThreadArea>> table_;
    size_t areaBytes_;
};

}  // namespace kelva::hconv
