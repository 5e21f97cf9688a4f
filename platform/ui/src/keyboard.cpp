/*
 * Translates between GDK keyvals and virtual key codes, makes synthetic key strokes, and decides
 * what happens to a key event before GTK sees it. SendKeyStroke puts its events on the GDK queue,
 * while FilterKeyEvent judges an event and returns true when it should go no further.
 * FilterKeyEvent also fills the table of held keys that IsKeyDown, GetKeyState and WaitKeyReleased
 * read, so key state is only as current as the events passed through it. The swallow flag, menu
 * mode, kana lock and hooks are plain globals without a lock.
 */
#include "ui/keyboard.h"

#include <gtk/gtk.h>

#include <array>
#include <utility>
#include <vector>

#include "ui/message_loop.h"
#include "ui/wnd.h"
#include "ui_internal.h"

namespace kelva::ui {

namespace {

// Indexed by virtual key code; VK_LBUTTON holds the left mouse button.
std::array<bool, 256> gDown{};
bool gMenuMode = false;
bool gSwallowKeys = false;  // while waiting out a held key
KeyHook gKeyHook;
std::vector<std::pair<int, KeyHook>> gWindowHooks;  // in the order added
int gLastHookId = 0;
AppMessageFilter gAppFilter;
// Toggled by sending VK_KANA through SendKeyStroke, and read by KeyvalFromVirtualKey.
bool gKanaLock = false;

struct KeyName {
    unsigned keyval;
    UINT vk;
};

// Searched in both directions, so order matters where several keyvals share a code: the first
// entry is the one sent. VK_RETURN gives GDK_KEY_Return rather than KP_Enter, and VK_SHIFT gives
// Shift_L.
constexpr KeyName kKeys[] = {
    {GDK_KEY_BackSpace, VK_BACK}, {GDK_KEY_Tab, VK_TAB},           {GDK_KEY_ISO_Left_Tab, VK_TAB},
    {GDK_KEY_Return, VK_RETURN},  {GDK_KEY_KP_Enter, VK_RETURN},   {GDK_KEY_Shift_L, VK_SHIFT},
    {GDK_KEY_Shift_R, VK_SHIFT},  {GDK_KEY_Control_L, VK_CONTROL}, {GDK_KEY_Control_R, VK_CONTROL},
    {GDK_KEY_Alt_L, VK_MENU},     {GDK_KEY_Alt_R, VK_MENU},        {GDK_KEY_Escape, VK_ESCAPE},
    {GDK_KEY_space, VK_SPACE},    {GDK_KEY_Page_Up, VK_PRIOR},     {GDK_KEY_Page_Down, VK_NEXT},
    {GDK_KEY_End, VK_END},        {GDK_KEY_Home, VK_HOME},         {GDK_KEY_Left, VK_LEFT},
    {GDK_KEY_Up, VK_UP},          {GDK_KEY_Right, VK_RIGHT},       {GDK_KEY_Down, VK_DOWN},
    {GDK_KEY_Insert, VK_INSERT},  {GDK_KEY_Delete, VK_DELETE},     {GDK_KEY_Print, VK_SNAPSHOT},
    {GDK_KEY_Pause, VK_PAUSE},    {GDK_KEY_Henkan, 0x1C},
};

// The keys of a Japanese keyboard beside the letters and digits: plain and
// with Shift.
struct JisKey {
    UINT vk;
    unsigned plain;
    unsigned shifted;
};

constexpr JisKey kJisKeys[] = {
    {0xBA, GDK_KEY_colon, GDK_KEY_asterisk},        {0xBB, GDK_KEY_semicolon, GDK_KEY_plus},
    {0xBC, GDK_KEY_comma, GDK_KEY_less},            {0xBD, GDK_KEY_minus, GDK_KEY_equal},
    {0xBE, GDK_KEY_period, GDK_KEY_greater},        {0xBF, GDK_KEY_slash, GDK_KEY_question},
    {0xC0, GDK_KEY_at, GDK_KEY_grave},              {0xDB, GDK_KEY_bracketleft, GDK_KEY_braceleft},
    {0xDD, GDK_KEY_bracketright, GDK_KEY_braceright},
};
// The digits with Shift on a Japanese keyboard, from 0.
constexpr unsigned kJisShiftedDigits[] = {
    0,
    GDK_KEY_exclam,
    GDK_KEY_quotedbl,
    GDK_KEY_numbersign,
    GDK_KEY_dollar,
    GDK_KEY_percent,
    GDK_KEY_ampersand,
    GDK_KEY_apostrophe,
    GDK_KEY_parenleft,
    GDK_KEY_parenright,
};

GdkWindow* KeyTarget() {
    CWnd* active = CWnd::GetActiveWindow();
    if (!active || !active->GetWidget()) return nullptr;
    return gtk_widget_get_window(active->GetWidget());
}

// gdk_event_put queues a copy, so the event made here is still ours to free.
void PutKey(GdkWindow* window, unsigned keyval, bool down, GdkModifierType state) {
    GdkEvent* e = detail::NewKeyEvent(window, keyval, down, state);
    gdk_event_put(e);
    gdk_event_free(e);
}

}  // namespace

// Both letter cases give the same code: c and C each become 'A' + 2. A return of 0 means no code,
// and FilterKeyEvent then neither records the key nor asks the hooks.
UINT VirtualKeyFromKeyval(unsigned keyval) {
    for (const auto& k : kKeys)
        if (k.keyval == keyval) return k.vk;
    if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
    if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
    if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
    if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F12) return VK_F1 + (keyval - GDK_KEY_F1);
    return 0;
}

unsigned KeyvalFromVirtualKey(UINT vk, bool shift) {
    if (vk == VK_TAB) return shift ? GDK_KEY_ISO_Left_Tab : GDK_KEY_Tab;
    if (vk >= 'A' && vk <= 'Z') return (shift ? GDK_KEY_A : GDK_KEY_a) + (vk - 'A');
    if (vk >= '0' && vk <= '9') {
        // The 0 entry in the table means no shifted form, so Shift+0 falls through to a plain 0,
        // while Shift+2 gives the double quote.
        if (shift && kJisShiftedDigits[vk - '0']) return kJisShiftedDigits[vk - '0'];
        return GDK_KEY_0 + (vk - '0');
    }
    if (vk >= VK_F1 && vk < VK_F1 + 12) return GDK_KEY_F1 + (vk - VK_F1);
    // With the kana lock on, these two keys give the sound marks that the input method joins to
    // the preceding kana. This must come before the kJisKeys search, which would return the at
    // sign and the left bracket.
    if (gKanaLock && vk == 0xC0 && !shift) return GDK_KEY_voicedsound;
    if (gKanaLock && vk == 0xDB && !shift) return GDK_KEY_semivoicedsound;
    for (const auto& k : kJisKeys)
        if (k.vk == vk) return shift ? k.shifted : k.plain;
    for (const auto& k : kKeys)
        if (k.vk == vk) return k.keyval;
    return 0;
}

// Ctrl is pressed first and released last. A modifier's own press carries the state before it, and
// its release still includes it, as GDK reports real keys. For Ctrl+Shift+A the states are: none,
// Ctrl, Ctrl+Shift for both A events and the Shift release, then Ctrl.
int SendKeyStroke(UINT vk, bool shift, bool ctrl) {
    if (vk == VK_KANA) {
        gKanaLock = !gKanaLock;
        return 0;
    }
    GdkWindow* window = KeyTarget();
    unsigned keyval = KeyvalFromVirtualKey(vk, shift);
    if (!window || keyval == 0) return 0;
    int state = 0;
    if (ctrl) {
        PutKey(window, GDK_KEY_Control_L, true, GdkModifierType(state));
        state |= GDK_CONTROL_MASK;
    }
    if (shift) {
        PutKey(window, GDK_KEY_Shift_L, true, GdkModifierType(state));
        state |= GDK_SHIFT_MASK;
    }
    PutKey(window, keyval, true, GdkModifierType(state));
    PutKey(window, keyval, false, GdkModifierType(state));
    if (shift) {
        state &= ~GDK_SHIFT_MASK;
        PutKey(window, GDK_KEY_Shift_L, false, GdkModifierType(state | GDK_SHIFT_MASK));
    }
    if (ctrl) PutKey(window, GDK_KEY_Control_L, false, GdkModifierType(state | GDK_CONTROL_MASK));
    return 0;
}

void SetKeyHook(KeyHook hook) {
    gKeyHook = std::move(hook);
}

int AddKeyHook(KeyHook hook) {
    // Ids start at 1 and are not reused after removal, so an old id cannot remove a newer hook.
    gWindowHooks.emplace_back(++gLastHookId, std::move(hook));
    return gLastHookId;
}

void RemoveKeyHook(int id) {
    std::erase_if(gWindowHooks, [id](const auto& entry) { return entry.first == id; });
}

void SetAppMessageFilter(AppMessageFilter filter) {
    gAppFilter = std::move(filter);
}

bool RunAppMessageFilter(MSG* msg) {
    return gAppFilter && gAppFilter(msg);
}

void SetMenuMode(bool on) {
    gMenuMode = on;
}

bool GetMenuMode() {
    return gMenuMode;
}

bool IsKanaLocked() {
    return gKanaLock;
}

bool IsKeyDown(UINT vk) {
    return vk < gDown.size() && gDown[vk];
}

short GetKeyState(UINT vk) {
    // The high bit makes the result negative for a held key. The low toggle bit is never set.
    return IsKeyDown(vk) ? static_cast<short>(0x8000) : 0;
}

// The loop can end although keys are swallowed, because FilterKeyEvent records the release before
// it discards the event. Keys still queued are dropped even when vk was not down.
void WaitKeyReleased(UINT vk) {
    if (IsKeyDown(vk)) {
        gSwallowKeys = true;
        RunNestedLoop([vk] { return !IsKeyDown(vk); });
        gSwallowKeys = false;
    }
    RemoveQueuedKeys();
}

void PauseSwallowingKeys(unsigned ms) {
    bool old = gSwallowKeys;
    gSwallowKeys = true;
    // The condition never holds, which leaves the time limit to end the wait.
    PumpUntil([] { return false; }, std::chrono::milliseconds(ms));
    gSwallowKeys = old;
}

void RemoveQueuedKeys() {
    platform::RemoveQueuedMessages(nullptr, WM_KEYFIRST, WM_KEYLAST);
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return;
    // Waits for the display server to catch up, so that keys already on their way are drained
    // below too.
    gdk_display_sync(display);
    // Key events still waiting go; everything else is handled in order.
    bool old = gSwallowKeys;
    // Makes FilterKeyEvent claim each key event, yet gDown still follows the presses and releases
    // thrown away. The old value is put back because the caller may already be swallowing keys.
    gSwallowKeys = true;
    while (GdkEvent* e = gdk_display_get_event(display)) {
        if (!detail::FilterKeyEvent(e)) gtk_main_do_event(e);
        gdk_event_free(e);
    }
    gSwallowKeys = old;
}

namespace detail {

void ForgetKeyState() {
    gDown.fill(false);
}

GdkEvent* NewKeyEvent(GdkWindow* window, unsigned keyval, bool down, int state) {
    GdkEvent* e = gdk_event_new(down ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    // gdk_event_free drops a reference to the window, so the event needs its own.
    e->key.window = GDK_WINDOW(g_object_ref(window));
    e->key.send_event = FALSE;
    e->key.time = GDK_CURRENT_TIME;
    e->key.state = static_cast<guint>(state);
    e->key.keyval = keyval;
    GdkDisplay* display = gdk_window_get_display(window);
    GdkKeymapKey* keys = nullptr;
    gint n = 0;
    // The hardware code lets GTK's key bindings match as for a real key.
    if (keyval != 0 &&
        gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &n) &&
        n > 0)
        e->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
    g_free(keys);
    e->key.is_modifier = keyval == GDK_KEY_Shift_L || keyval == GDK_KEY_Control_L;
    gdk_event_set_device(e, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    return e;
}

// The order of the checks matters: key state is recorded first, then come swallowing, the Tab of
// menu mode, the window hooks and last the general hook.
bool FilterKeyEvent(GdkEvent* event) {
    // The left button's state is kept with the keys' (its key code is
    // VK_LBUTTON); its events go on as they are.
    if ((event->type == GDK_BUTTON_PRESS || event->type == GDK_BUTTON_RELEASE) &&
        event->button.button == 1) {
        gDown[VK_LBUTTON] = event->type == GDK_BUTTON_PRESS;
        return false;
    }
    if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE) return false;
    bool down = event->type == GDK_KEY_PRESS;
    UINT vk = VirtualKeyFromKeyval(event->key.keyval);
    if (vk != 0 && vk < gDown.size()) gDown[vk] = down;
    if (gSwallowKeys) return true;
    if (gMenuMode && down && vk == VK_TAB) {
        // The arrow is queued, not handled here, and as it is not Tab it cannot match this branch
        // again.
        SendKeyStroke((event->key.state & GDK_SHIFT_MASK) ? VK_UP : VK_DOWN, false, false);
        return true;
    }
    // The Tab press was replaced by a whole arrow stroke, so its release must not arrive alone.
    if (gMenuMode && !down && vk == VK_TAB) return true;
    if (vk == 0) return false;
    // Copies: a hook may remove itself or add another.
    const auto windowHooks = gWindowHooks;
    // The newest hook is asked first, and the first to return true keeps the key from older ones
    // and from gKeyHook.
    for (auto it = windowHooks.rbegin(); it != windowHooks.rend(); ++it)
        if (it->second(vk, down)) return true;
    if (gKeyHook) {
        KeyHook hook = gKeyHook;  // the hook may replace itself
        return hook(vk, down);
    }
    return false;
}

}  // namespace detail

}  // namespace kelva::ui
