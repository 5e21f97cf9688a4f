#include "thread_areas.h"

#include <cstring>
#include <new>

namespace kelva::hconv {

namespace {

// Frees the thread's area when the thread ends. It keeps only the table,
// never the area: an area the engine has already freed is simply gone
// from the table.
struct ExitHook {
    ThreadAreas* owner = nullptr;
    ~ExitHook() {
        if (owner) owner->FreeCurrent();
    }
};
thread_local ExitHook tExitHook;

}  // namespace

ThreadAreas::~ThreadAreas() {
    FreeAll();
}

ThreadArea* ThreadAreas::FindOrCreate() {
    const std::thread::id self = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    auto it = table_.find(self);
    if (it != table_.end()) return it->second.get();
    auto area = std::unique_ptr<ThreadArea>(new (std::nothrow) ThreadArea);
    if (!area) return nullptr;
    area->block.reset(new (std::nothrow) uint8_t[areaBytes_]);
    if (!area->block) return nullptr;
    std::memset(area->block.get(), 0, areaBytes_);
    area->size = areaBytes_;
    ThreadArea* p = area.get();
    table_.emplace(self, std::move(area));
    tExitHook.owner = this;
    return p;
}

void ThreadAreas::FreeCurrent() {
    std::unique_ptr<ThreadArea> gone;
    std::lock_guard lock(mutex_);
    auto it = table_.find(std::this_thread::get_id());
    if (it == table_.end()) return;
    gone = std::move(it->second);
    table_.erase(it);
}

void ThreadAreas::FreeAll() {
    std::lock_guard lock(mutex_);
    table_.clear();
}

size_t ThreadAreas::Count() {
    std::lock_guard lock(mutex_);
    return table_.size();
}

int ThreadAreas::LastFlags() {
    std::lock_guard lock(mutex_);
    auto it = table_.find(std::this_thread::get_id());
    return it == table_.end() ? 0 : it->second->lastFlags;
}

}  // namespace kelva::hconv
