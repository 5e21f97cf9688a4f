/*
 * Gives each thread that creates windows or sends messages its own queue, and runs a window's
 * procedure only on the thread that created the window. A registry leads from a handle to its
 * window and queue. Posted messages and timers wait there for GetMessage, PeekMessage or a
 * MessagePump, while a message sent from another thread blocks its sender until the owner runs it
 * or the window or thread goes away. Procedures and wake callbacks run with no queue mutex held,
 * so they may call back in.
 */
#include "platform/message_core.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kelva::platform {

using Ms = std::chrono::milliseconds;

// Starts at 0 ms and moves only through Set. It is atomic because threads that post to the queue
// read it while the pump sets it.
class MessagePump::FakeClock : public Clock {
  public:
    Ms Now() const override { return Ms(now_.load()); }
    void Set(Ms t) { now_.store(t.count()); }

  private:
    std::atomic<int64_t> now_{0};
};

namespace {

constexpr UINT kMinTimerPeriod = 10;

class SteadyClock : public Clock {
  public:
    Ms Now() const override {
        return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now().time_since_epoch());
    }
};

const Clock* RealClock() {
    // Never destroyed: queues of late-ending threads may still read it.
    static const Clock* clock = new SteadyClock;
    return clock;
}

struct Queue;

// A caller may still hold this object after DestroyWindow took it out of the registry, so alive is
// checked under the queue's mutex before anything is queued for it.
struct Window {
    HWND hwnd;
    WindowProc proc;
    std::shared_ptr<Queue> queue;
    bool alive = true;  // guarded by queue->mu
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    Ms period;
    Ms due;
    uint64_t seq;  // orders timers due at the same time
};

// A message sent from another thread, waiting for the owning thread.
struct SentItem {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    std::shared_ptr<Queue> sender;  // its mutex guards state and result
    // Waiting changes once, to Done when the procedure ran or to Failed when the window or its
    // thread went first.
    enum State { Waiting, Done, Failed } state = Waiting;
    LRESULT result = 0;
};

// One per thread that owns windows or sends messages.
struct Queue {
    std::mutex mu;
    std::condition_variable cv;  // waited on only by the owning thread
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentItem>> sent;
    std::vector<Timer> timers;
    const Clock* clock = RealClock();
    uint64_t timerSeq = 0;
    bool dead = false;
    std::shared_ptr<const std::function<void()>> wake;  // another loop serving the queue

    Ms Now() const { return clock->Now(); }
    // Wakes whoever serves the queue; lk holds mu and is released.
    void Notify(std::unique_lock<std::mutex>& lk) {
        // Copied under the lock but called without it, so the callback may use the queue and
        // SetQueueWakeup may replace it meanwhile.
        auto w = wake;
        lk.unlock();
        cv.notify_all();
        if (w) (*w)();
    }
};

// Lock order: the registry's mutex before any queue's mutex.
struct Registry {
    std::mutex mu;
    std::unordered_map<uintptr_t, std::shared_ptr<Window>> windows;
    uintptr_t next = 0x10000;  // handle values are never reused
};

Registry& Reg() {
    static Registry* reg = new Registry;
    return *reg;
}

void Shutdown(const std::shared_ptr<Queue>& q);

// The thread-local instance is destroyed at thread exit, which closes the queue and releases
// senders still waiting on this thread.
struct QueueHolder {
    std::shared_ptr<Queue> q;
    ~QueueHolder() {
        if (q) Shutdown(q);
    }
};

thread_local QueueHolder tQueue;

const std::shared_ptr<Queue>& OwnQueue() {
    if (!tQueue.q) tQueue.q = std::make_shared<Queue>();
    return tQueue.q;
}

std::shared_ptr<Window> Lookup(HWND hwnd) {
    if (!hwnd) return nullptr;
    Registry& reg = Reg();
    std::lock_guard lk(reg.mu);
    auto it = reg.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    return it == reg.windows.end() ? nullptr : it->second;
}

void Complete(const std::shared_ptr<SentItem>& item, bool ok, LRESULT result) {
    {
        std::lock_guard lk(item->sender->mu);
        item->state = ok ? SentItem::Done : SentItem::Failed;
        item->result = result;
    }
    item->sender->cv.notify_all();
}

// Runs a sent message on the owning thread q.
void Deliver(const std::shared_ptr<Queue>& q, const std::shared_ptr<SentItem>& item) {
    auto w = Lookup(item->hwnd);
    if (!w || w->queue != q) {
        Complete(item, false, 0);
        return;
    }
    LRESULT r = w->proc(item->hwnd, item->msg, item->wParam, item->lParam);
    Complete(item, true, r);
}

// Handles every sent message waiting for q's thread; lk holds q->mu.
size_t HandleSent(const std::shared_ptr<Queue>& q, std::unique_lock<std::mutex>& lk) {
    size_t n = 0;
    while (!q->sent.empty()) {
        auto item = std::move(q->sent.front());
        q->sent.pop_front();
        // The lock is dropped because the procedure may use this queue. The loop then tests the
        // queue again and so also takes messages that came in meanwhile.
        lk.unlock();
        Deliver(q, item);
        lk.lock();
        ++n;
    }
    return n;
}

// Windows leave the registry first, so new lookups fail; a thread that looked one up earlier finds
// dead or alive changed under the queue's mutex. Pending senders are failed last, outside that
// mutex, since Complete locks the sender's queue.
void Shutdown(const std::shared_ptr<Queue>& q) {
    std::vector<std::shared_ptr<Window>> owned;
    {
        Registry& reg = Reg();
        std::lock_guard lk(reg.mu);
        for (auto it = reg.windows.begin(); it != reg.windows.end();) {
            if (it->second->queue == q) {
                owned.push_back(std::move(it->second));
                it = reg.windows.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::deque<std::shared_ptr<SentItem>> pending;
    {
        std::lock_guard lk(q->mu);
        q->dead = true;
        for (auto& w : owned) w->alive = false;
        q->posted.clear();
        q->timers.clear();
        pending.swap(q->sent);
    }
    for (auto& item : pending) Complete(item, false, 0);
}

bool Matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
    if (hwnd && m.hwnd != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// The earliest timer of hwnd (any when null) due by `by`; lk holds q.mu.
Timer* DueTimer(Queue& q, HWND hwnd, Ms by) {
    // Points into the vector, so it is valid only while mu is held and no timer is added or
    // removed.
    Timer* best = nullptr;
    for (auto& t : q.timers) {
        if (hwnd && t.hwnd != hwnd) continue;
        if (t.due > by) continue;
        if (!best || t.due < best->due || (t.due == best->due && t.seq < best->seq)) best = &t;
    }
    return best;
}

MSG FireTimer(Timer& t, Ms now) {
    MSG m{t.hwnd, WM_TIMER, t.id, 0, static_cast<DWORD>(now.count())};
    // Counted from now and not from the old due time, so missed periods are not made up: a 100 ms
    // timer due at 100 but taken at 350 gives one message and is next due at 450.
    t.due = now + t.period;
    return m;
}

// The two clocks count from unrelated starting points, so old due times mean nothing on the new
// one and each timer begins a full period again.
void Rebase(Queue& q, const Clock* clock) {
    q.clock = clock;
    Ms now = q.Now();
    for (auto& t : q.timers) t.due = now + t.period;
}

}  // namespace

HWND CreateWindow(WindowProc proc) {
    if (!proc) return nullptr;
    auto w = std::make_shared<Window>();
    w->proc = std::move(proc);
    w->queue = OwnQueue();
    Registry& reg = Reg();
    std::lock_guard lk(reg.mu);
    uintptr_t id = reg.next++;
    w->hwnd = reinterpret_cast<HWND>(id);
    reg.windows.emplace(id, w);
    return w->hwnd;
}

bool DestroyWindow(HWND hwnd) {
    std::shared_ptr<Window> w;
    {
        Registry& reg = Reg();
        std::lock_guard lk(reg.mu);
        auto it = reg.windows.find(reinterpret_cast<uintptr_t>(hwnd));
        if (it == reg.windows.end()) return false;
        w = std::move(it->second);
        reg.windows.erase(it);
    }
    std::vector<std::shared_ptr<SentItem>> pending;
    Queue& q = *w->queue;
    {
        std::lock_guard lk(q.mu);
        w->alive = false;
        std::erase_if(q.posted, [&](const MSG& m) { return m.hwnd == hwnd; });
        std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
        std::erase_if(q.sent, [&](const std::shared_ptr<SentItem>& s) {
            if (s->hwnd != hwnd) return false;
            pending.push_back(s);
            return true;
        });
    }
    // Done without q.mu, because Complete locks the sender's queue, and two threads failing each
    // other's messages could otherwise deadlock.
    for (auto& item : pending) Complete(item, false, 0);
    return true;
}

bool IsWindow(HWND hwnd) {
    return Lookup(hwnd) != nullptr;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto w = Lookup(hwnd);
    if (!w) return false;
    Queue& q = *w->queue;
    std::unique_lock lk(q.mu);
    if (!w->alive || q.dead) return false;
    q.posted.push_back(MSG{hwnd, msg, wParam, lParam, static_cast<DWORD>(q.Now().count())});
    q.Notify(lk);
    return true;
}

// On the owning thread this calls the procedure directly, ahead of posted messages. From another
// thread it blocks without a time limit until the message is completed. On failure it returns
// false and leaves result untouched.
bool TrySendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto w = Lookup(hwnd);
    if (!w) return false;
    const auto& self = OwnQueue();
    LRESULT r = 0;
    if (w->queue == self) {
        r = w->proc(hwnd, msg, wParam, lParam);
    } else {
        auto item = std::make_shared<SentItem>(SentItem{hwnd, msg, wParam, lParam, self});
        Queue& target = *w->queue;
        {
            std::unique_lock lk(target.mu);
            if (!w->alive || target.dead) return false;
            target.sent.push_back(item);
            target.Notify(lk);
        }
        std::unique_lock lk(self->mu);
        // While waiting, this thread still runs messages sent to it, so two threads that send to
        // each other at once can both finish. Its posted messages and timers stay queued.
        while (item->state == SentItem::Waiting) {
            if (!self->sent.empty())
                HandleSent(self, lk);
            else
                self->cv.wait(lk);
        }
        if (item->state != SentItem::Done) return false;
        r = item->result;
    }
    if (result) *result = r;
    return true;
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT r = 0;
    // A 0 may be the procedure's own result or a failed send; TrySendMessage tells them apart.
    return TrySendMessage(hwnd, msg, wParam, lParam, &r) ? r : 0;
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT ms) {
    if (id == 0) return 0;
    auto w = Lookup(hwnd);
    if (!w) return 0;
    Queue& q = *w->queue;
    Ms period(std::max(ms, kMinTimerPeriod));
    std::unique_lock lk(q.mu);
    if (!w->alive || q.dead) return 0;
    Ms due = q.Now() + period;
    // Setting an existing id replaces its timer and restarts the period. The new seq puts it
    // behind others due at the same time.
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it != q.timers.end())
        *it = Timer{hwnd, id, period, due, ++q.timerSeq};
    else
        q.timers.push_back(Timer{hwnd, id, period, due, ++q.timerSeq});
    q.Notify(lk);  // a waiting loop recomputes its wake-up
    return id;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
    auto w = Lookup(hwnd);
    if (!w) return false;
    Queue& q = *w->queue;
    std::lock_guard lk(q.mu);
    return std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) >
           0;
}

size_t RemoveQueuedMessages(HWND hwnd, UINT first, UINT last) {
    std::shared_ptr<Queue> q;
    if (hwnd) {
        auto w = Lookup(hwnd);
        if (!w) return 0;
        q = w->queue;
    } else {
        q = OwnQueue();
    }
    std::lock_guard lk(q->mu);
    // A null filter means every window, which leaves WM_QUIT alone.
    return std::erase_if(q->posted,
                         [&](const MSG& m) { return m.hwnd && Matches(m, hwnd, first, last); });
}

// Sent messages run inside the call, then a posted message is returned, and a timer only when none
// is posted. The result is false only for WM_QUIT, which is still stored in msg for its exit code.
bool GetMessage(MSG* msg) {
    const auto& q = OwnQueue();
    std::unique_lock lk(q->mu);
    for (;;) {
        if (HandleSent(q, lk) > 0) continue;
        if (!q->posted.empty()) {
            *msg = q->posted.front();
            q->posted.pop_front();
            return msg->message != WM_QUIT;
        }
        Ms now = q->Now();
        if (Timer* t = DueTimer(*q, nullptr, now)) {
            *msg = FireTimer(*t, now);
            return true;
        }
        Timer* next = DueTimer(*q, nullptr, Ms::max());
        // A fake clock moves only through its pump; wait for messages then.
        if (next && q->clock == RealClock())
            q->cv.wait_for(lk, next->due - now);
        else
            q->cv.wait(lk);
    }
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT flags) {
    const auto& q = OwnQueue();
    std::unique_lock lk(q->mu);
    HandleSent(q, lk);
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it) {
        if (!Matches(*it, hwnd, first, last)) continue;
        *msg = *it;
        if (flags & PM_REMOVE) q->posted.erase(it);
        return true;
    }
    // Timers have no stored message, so a sample is tested against the range. It carries hwnd
    // itself, which leaves the filtering by window to DueTimer.
    MSG probe{hwnd, WM_TIMER, 0, 0, 0};
    if (!Matches(probe, hwnd, first, last)) return false;
    Ms now = q->Now();
    Timer* t = DueTimer(*q, hwnd, now);
    if (!t) return false;
    // Without PM_REMOVE the timer is not moved on, so the next call can report the same tick
    // again.
    if (flags & PM_REMOVE) {
        *msg = FireTimer(*t, now);
    } else {
        *msg = MSG{t->hwnd, WM_TIMER, t->id, 0, static_cast<DWORD>(now.count())};
    }
    return true;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    auto w = Lookup(msg->hwnd);
    // A procedure runs only on its window's thread.
    if (!w || w->queue != OwnQueue()) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    const auto& q = OwnQueue();
    std::unique_lock lk(q->mu);
    // The null window handle keeps this message through DestroyWindow and RemoveQueuedMessages. It
    // joins the end, so messages posted earlier are seen first.
    q->posted.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0,
                            static_cast<DWORD>(q->Now().count())});
    q->Notify(lk);
}

int RunMessageLoop() {
    MSG msg;
    while (GetMessage(&msg)) DispatchMessage(&msg);
    return static_cast<int>(msg.wParam);
}

// The callback runs on whichever thread queues the work or sets the timer. An empty function
// removes it.
void SetQueueWakeup(std::function<void()> wake) {
    const auto& q = OwnQueue();
    std::lock_guard lk(q->mu);
    q->wake = wake ? std::make_shared<const std::function<void()>>(std::move(wake)) : nullptr;
}

std::chrono::milliseconds MessageClockNow() {
    const auto& q = OwnQueue();
    std::lock_guard lk(q->mu);
    return q->Now();
}

// Tells an outside loop how many milliseconds it may sleep: 0 when work waits or a timer is
// overdue, -1 when no timer limits the wait. Under a pump's clock timers do not count, since real
// waiting never makes them due.
int QueueReadyIn() {
    const auto& q = OwnQueue();
    std::lock_guard lk(q->mu);
    if (!q->sent.empty() || !q->posted.empty()) return 0;
    if (q->clock != RealClock()) return -1;
    Timer* next = DueTimer(*q, nullptr, Ms::max());
    if (!next) return -1;
    auto wait = (next->due - q->Now()).count();
    return static_cast<int>(std::clamp<decltype(wait)>(wait, 0, INT32_MAX));
}

// The queue holds only a raw pointer to this clock, so the pump must be destroyed on the thread
// that made it, where the destructor puts the real clock back before clock_ is freed.
MessagePump::MessagePump() : clock_(std::make_unique<FakeClock>()) {
    const auto& q = OwnQueue();
    std::lock_guard lk(q->mu);
    Rebase(*q, clock_.get());
}

MessagePump::~MessagePump() {
    const auto& q = OwnQueue();
    std::lock_guard lk(q->mu);
    Rebase(*q, RealClock());
}

Ms MessagePump::Now() const {
    return clock_->Now();
}

// Runs what is queued and what the procedures post in turn, without firing timers. The count
// includes sent messages. WM_QUIT stops it, is not counted and leaves later messages queued.
size_t MessagePump::Drain() {
    const auto& q = OwnQueue();
    size_t n = 0;
    std::unique_lock lk(q->mu);
    for (;;) {
        n += HandleSent(q, lk);
        if (q->posted.empty()) return n;
        MSG m = q->posted.front();
        q->posted.pop_front();
        if (m.message == WM_QUIT) {
            quitSeen_ = true;
            exitCode_ = static_cast<int>(m.wParam);
            return n;
        }
        lk.unlock();
        DispatchMessage(&m);
        ++n;
        lk.lock();
    }
}

size_t MessagePump::RunPending() {
    return Drain();
}

// Steps the clock from one due time to the next, so handlers see each tick at its own time: from
// 0, Advance(350) with a 100 ms timer fires at 100, 200 and 300 and ends at 350. Timers started by
// a handler also fire if due by the target.
size_t MessagePump::Advance(Ms delta) {
    const auto& q = OwnQueue();
    Ms target = clock_->Now() + delta;
    bool quitBefore = quitSeen_;
    quitSeen_ = false;
    size_t n = Drain();
    while (!quitSeen_) {
        MSG m;
        {
            std::lock_guard lk(q->mu);
            Timer* t = DueTimer(*q, nullptr, target);
            if (!t) break;
            clock_->Set(t->due);
            m = FireTimer(*t, t->due);
        }
        DispatchMessage(&m);
        n += 1 + Drain();
    }
    // After a quit the clock stays where the quit was seen. A quit from before this call is
    // remembered, though it did not stop this one.
    if (!quitSeen_) clock_->Set(target);
    quitSeen_ = quitSeen_ || quitBefore;
    return n;
}

}  // namespace kelva::platform
