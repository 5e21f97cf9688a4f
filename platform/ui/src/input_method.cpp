#include "ui/input_method.h"

#include <gtk/gtk.h>
#include <ibus.h>

#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "ui/controls.h"
#include "ui_internal.h"

namespace kelva::ui {

namespace {

// The Japanese engines this works with, and whether the engine has a
// typing-method switch (romaji or kana). Both name their input modes
// "InputMode.<mode>".
struct JapaneseEngine {
    const char* name;
    bool typingMethod;
    bool refusesRoot;
};

// In the order of preference.
constexpr JapaneseEngine kEngines[] = {{"mozc-jp", false, true}, {"anthy", true, false}};
constexpr const char* kHiraganaMode = "InputMode.Hiragana";
constexpr const char* kKatakanaMode = "InputMode.Katakana";
constexpr const char* kWideLatinMode = "InputMode.WideLatin";
constexpr const char* kLatinMode = "InputMode.Latin";
constexpr const char* kRomajiTyping = "TypingMode.Romaji";

constexpr auto kEngineStartLimit = std::chrono::seconds(10);

// The engines have no kana lock: with it on, the mark keys of a Japanese
// keyboard give ゛ and ゜ alone. Such a mark after a kana that takes it
// becomes the marked kana: the kana is taken back and the marked one typed
// in romaji (in the engine's hiragana or katakana).
struct MarkedKana {
    char32_t hiragana;
    char32_t katakana;
    const char* voiced;  // romaji
    const char* semiVoiced;
};

constexpr MarkedKana kMarkedKana[] = {
    {U'か', U'カ', "ga", nullptr}, {U'き', U'キ', "gi", nullptr}, {U'く', U'ク', "gu", nullptr},
    {U'け', U'ケ', "ge", nullptr}, {U'こ', U'コ', "go", nullptr}, {U'さ', U'サ', "za", nullptr},
    {U'し', U'シ', "zi", nullptr}, {U'す', U'ス', "zu", nullptr}, {U'せ', U'セ', "ze", nullptr},
    {U'そ', U'ソ', "zo", nullptr}, {U'た', U'タ', "da", nullptr}, {U'ち', U'チ', "di", nullptr},
    {U'つ', U'ツ', "du", nullptr}, {U'て', U'テ', "de", nullptr}, {U'と', U'ト', "do", nullptr},
    {U'は', U'ハ', "ba", "pa"},    {U'ひ', U'ヒ', "bi", "pi"},    {U'ふ', U'フ', "bu", "pu"},
    {U'へ', U'ヘ', "be", "pe"},    {U'ほ', U'ホ', "bo", "po"},    {U'う', U'ウ', "vu", nullptr},
};

const JapaneseEngine* Known(const std::string& engine) {
    for (const JapaneseEngine& e : kEngines)
        if (engine == e.name) return &e;
    return nullptr;
}

// The input method of a text view, in the view's data.
constexpr const char* kImpl = "kelva-input-method";

bool IsJapanese(IBusEngineDesc* desc) {
    const std::string name = ibus_engine_desc_get_name(desc);
    return std::strcmp(ibus_engine_desc_get_language(desc), "ja") == 0 && name.rfind("xkb:", 0) != 0;
}

// The desktop's engine when it is a Japanese one; else the first of the
// engines this knows that can run here; else any Japanese engine.
std::string ChooseEngine(IBusBus* bus) {
    if (IBusEngineDesc* current = ibus_bus_get_global_engine(bus)) {
        std::string name = IsJapanese(current) ? ibus_engine_desc_get_name(current) : "";
        g_object_unref(current);
        if (!name.empty()) return name;
    }
    std::string known, other;
    size_t rank = std::size(kEngines);
    GList* engines = ibus_bus_list_engines(bus);
    for (GList* e = engines; e; e = e->next) {
        auto* desc = IBUS_ENGINE_DESC(e->data);
        if (!IsJapanese(desc)) continue;
        const std::string name = ibus_engine_desc_get_name(desc);
        if (other.empty()) other = name;
        for (size_t i = 0; i < rank; ++i) {
            // The server of the mozc engine refuses to run as root.
            if (name != kEngines[i].name || (kEngines[i].refusesRoot && geteuid() == 0)) continue;
            known = name;
            rank = i;
        }
    }
    g_list_free_full(engines, g_object_unref);
    return known.empty() ? other : known;
}

}  // namespace

struct CInputMethod::Impl {
    IBusBus* bus = nullptr;
    IBusInputContext* context = nullptr;
    GtkWidget* view = nullptr;
    GtkTextBuffer* buffer = nullptr;
    GtkTextTag* tag = nullptr;
    GtkTextMark* start = nullptr;  // the text being converted, when there is one
    GtkTextMark* end = nullptr;
    std::string engine;
    uint32_t mode = IME_CMODE_NATIVE | IME_CMODE_FULLSHAPE | IME_CMODE_ROMAN;
    bool forwarding = false;
    // The modes set on the engine since it was turned on: setting a mode
    // again would drop the text being converted.
    const char* inputMode = nullptr;
    bool romajiSet = false;

    ~Impl() {
        if (view) {
            g_signal_handlers_disconnect_by_data(view, this);
            g_object_set_data(G_OBJECT(view), kImpl, nullptr);
        }
        ClearPreedit();
        if (context) {
            g_signal_handlers_disconnect_by_data(context, this);
            ibus_input_context_focus_out(context);
            ibus_proxy_destroy(IBUS_PROXY(context));
            g_object_unref(context);
        }
        if (bus) g_object_unref(bus);
        if (buffer) g_object_unref(buffer);
        if (view) g_object_unref(view);
    }

    bool HasPreedit() const {
        if (!start) return false;
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_mark(buffer, &a, start);
        gtk_text_buffer_get_iter_at_mark(buffer, &b, end);
        return !gtk_text_iter_equal(&a, &b);
    }

    // Forgets where the text being converted stands; remove takes it out
    // of the box, otherwise it stays as ordinary text.
    void DropMarks(bool remove) {
        if (!start) return;
        GtkTextIter a, b;
        gtk_text_buffer_get_iter_at_mark(buffer, &a, start);
        gtk_text_buffer_get_iter_at_mark(buffer, &b, end);
        if (remove)
            gtk_text_buffer_delete(buffer, &a, &b);
        else
            gtk_text_buffer_remove_tag(buffer, tag, &a, &b);
        gtk_text_buffer_delete_mark(buffer, start);
        gtk_text_buffer_delete_mark(buffer, end);
        start = end = nullptr;
    }
    void ClearPreedit() { DropMarks(true); }

    void ShowPreedit(const char* utf8) {
        ClearPreedit();
        if (!utf8 || !*utf8) return;
        gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
        GtkTextIter at;
        gtk_text_buffer_get_iter_at_mark(buffer, &at, gtk_text_buffer_get_insert(buffer));
        start = gtk_text_buffer_create_mark(buffer, nullptr, &at, TRUE);
        end = gtk_text_buffer_create_mark(buffer, nullptr, &at, FALSE);
        gtk_text_buffer_insert_with_tags(buffer, &at, utf8, -1, tag, nullptr);
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view), end);
    }

    void Commit(const char* utf8) {
        ClearPreedit();
        gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
        gtk_text_buffer_insert_at_cursor(buffer, utf8, -1);
        gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(view),
                                           gtk_text_buffer_get_insert(buffer));
    }

    bool EngineIsOn() const {
        IBusEngineDesc* desc = ibus_input_context_get_engine(context);
        return desc && engine == ibus_engine_desc_get_name(desc);
    }

    // The romaji of the last kana of the text being converted with the
    // mark added; null when it takes no such mark.
    const char* MarkedRomaji(bool semiVoiced) const {
        if (!HasPreedit()) return nullptr;
        GtkTextIter last, end_;
        gtk_text_buffer_get_iter_at_mark(buffer, &end_, end);
        last = end_;
        gtk_text_iter_backward_char(&last);
        const char32_t c = gtk_text_iter_get_char(&last);
        for (const MarkedKana& k : kMarkedKana)
            if (c == k.hiragana || c == k.katakana) return semiVoiced ? k.semiVoiced : k.voiced;
        return nullptr;
    }

    void PressToEngine(guint keyval) {
        ibus_input_context_process_key_event(context, keyval, 0, 0);
        ibus_input_context_process_key_event(context, keyval, 0, IBUS_RELEASE_MASK);
    }

    static gboolean OnKey(GdkEventKey* e, Impl* self) {
        if (self->forwarding || !self->EngineIsOn()) return FALSE;
        if (e->keyval == GDK_KEY_voicedsound || e->keyval == GDK_KEY_semivoicedsound) {
            const char* romaji = self->MarkedRomaji(e->keyval == GDK_KEY_semivoicedsound);
            if (!romaji) return FALSE;
            if (e->type == GDK_KEY_PRESS) {
                self->PressToEngine(GDK_KEY_BackSpace);
                for (const char* r = romaji; *r; ++r) self->PressToEngine(gdk_unicode_to_keyval(*r));
            }
            return TRUE;
        }
        guint state = e->state;
        if (e->type == GDK_KEY_RELEASE) state |= IBUS_RELEASE_MASK;
        const guint keycode = e->hardware_keycode >= 8 ? e->hardware_keycode - 8 : 0;
        return ibus_input_context_process_key_event(self->context, e->keyval, keycode, state);
    }
    static gboolean OnFocusIn(GtkWidget*, GdkEvent*, Impl* self) {
        ibus_input_context_focus_in(self->context);
        return FALSE;
    }
    static gboolean OnFocusOut(GtkWidget*, GdkEvent*, Impl* self) {
        ibus_input_context_focus_out(self->context);
        return FALSE;
    }
    static void OnCommit(IBusInputContext*, IBusText* text, Impl* self) {
        self->Commit(ibus_text_get_text(text));
    }
    static void OnPreedit(IBusInputContext*, IBusText* text, guint, gboolean visible, Impl* self) {
        self->ShowPreedit(visible ? ibus_text_get_text(text) : nullptr);
    }
    static void OnHidePreedit(IBusInputContext*, Impl* self) { self->ClearPreedit(); }
    // A key the engine hands back goes to the box as typed.
    static void OnForwardKey(IBusInputContext*, guint keyval, guint keycode, guint state,
                             Impl* self) {
        GdkWindow* window = gtk_widget_get_window(self->view);
        if (!window) return;
        const bool release = (state & IBUS_RELEASE_MASK) != 0;
        GdkEvent* e = detail::NewKeyEvent(window, keyval, !release, state & ~IBUS_RELEASE_MASK);
        e->key.hardware_keycode = static_cast<guint16>(keycode + 8);
        self->forwarding = true;
        gtk_main_do_event(e);
        self->forwarding = false;
        gdk_event_free(e);
    }
};

std::unique_ptr<CInputMethod> CInputMethod::Attach(CEdit& edit, std::string* why) {
    auto fail = [why](const char* reason) -> std::unique_ptr<CInputMethod> {
        if (why) *why = reason;
        return nullptr;
    };
    GtkWidget* outer = edit.GetWidget();
    if (!outer || !GTK_IS_SCROLLED_WINDOW(outer))
        return fail("かな漢字変換は、複数行の入力欄でだけ使えます。");
    ibus_init();
    auto impl = std::make_unique<Impl>();
    impl->bus = ibus_bus_new();
    if (!impl->bus || !ibus_bus_is_connected(impl->bus))
        return fail("入力メソッド（IBus）が動いていません。");
    impl->engine = ChooseEngine(impl->bus);
    if (impl->engine.empty())
        return fail("入力メソッド（IBus）に日本語の入力エンジンがありません。");
    impl->context = ibus_bus_create_input_context(impl->bus, "kelva-keyboard");
    if (!impl->context) return fail("入力メソッド（IBus）の入力コンテキストを作れません。");
    ibus_input_context_set_capabilities(impl->context,
                                        IBUS_CAP_PREEDIT_TEXT | IBUS_CAP_FOCUS | IBUS_CAP_PROPERTY);

    Impl* self = impl.get();
    g_signal_connect(self->context, "commit-text", G_CALLBACK(Impl::OnCommit), self);
    g_signal_connect(self->context, "update-preedit-text", G_CALLBACK(Impl::OnPreedit), self);
    g_signal_connect(self->context, "hide-preedit-text", G_CALLBACK(Impl::OnHidePreedit), self);
    g_signal_connect(self->context, "forward-key-event", G_CALLBACK(Impl::OnForwardKey), self);

    self->view = GTK_WIDGET(g_object_ref(gtk_bin_get_child(GTK_BIN(outer))));
    // Kept while the marks are: the box may go first.
    self->buffer = GTK_TEXT_BUFFER(g_object_ref(gtk_text_view_get_buffer(GTK_TEXT_VIEW(self->view))));
    self->tag = gtk_text_buffer_create_tag(self->buffer, nullptr, "underline",
                                           PANGO_UNDERLINE_SINGLE, nullptr);
    g_object_set_data(G_OBJECT(self->view), kImpl, self);
    g_signal_connect(self->view, "focus-in-event", G_CALLBACK(Impl::OnFocusIn), self);
    g_signal_connect(self->view, "focus-out-event", G_CALLBACK(Impl::OnFocusOut), self);
    if (gtk_widget_has_focus(self->view)) ibus_input_context_focus_in(self->context);
    return std::unique_ptr<CInputMethod>(new CInputMethod(std::move(impl)));
}

namespace detail {

bool InputMethodTakesKey(GtkWidget* focus, GdkEventKey* event) {
    if (!focus) return false;
    auto* impl = static_cast<CInputMethod::Impl*>(g_object_get_data(G_OBJECT(focus), kImpl));
    return impl && CInputMethod::Impl::OnKey(event, impl);
}

}  // namespace detail

CInputMethod::CInputMethod(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

CInputMethod::~CInputMethod() = default;

bool CInputMethod::IsOpen() const {
    return m_impl->EngineIsOn();
}

bool CInputMethod::Open() {
    if (m_impl->EngineIsOn()) return true;
    // The engine follows the box's focus; it is set after the focus so
    // that the desktop's engine does not replace it.
    ibus_input_context_focus_in(m_impl->context);
    m_impl->inputMode = nullptr;
    m_impl->romajiSet = false;
    ibus_input_context_set_engine(m_impl->context, m_impl->engine.c_str());
    const auto limit = std::chrono::steady_clock::now() + kEngineStartLimit;
    while (!m_impl->EngineIsOn()) {
        if (std::chrono::steady_clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

uint32_t CInputMethod::ConversionMode() const {
    return m_impl->mode;
}

void CInputMethod::SetConversionMode(uint32_t mode) {
    const JapaneseEngine* known = Known(m_impl->engine);
    const uint32_t kana = mode & (IME_CMODE_NATIVE | IME_CMODE_KATAKANA);
    m_impl->mode = mode;
    if (!known || !m_impl->EngineIsOn()) return;
    const char* input = kana == (IME_CMODE_NATIVE | IME_CMODE_KATAKANA) ? kKatakanaMode
                        : (kana & IME_CMODE_NATIVE)                    ? kHiraganaMode
                        : (mode & IME_CMODE_FULLSHAPE)                 ? kWideLatinMode
                                                                       : kLatinMode;
    if (input != m_impl->inputMode) {
        // The engine drops the text being converted when its mode changes:
        // it is kept as it stands first.
        CompleteComposition();
        ibus_input_context_property_activate(m_impl->context, input, PROP_STATE_CHECKED);
        m_impl->inputMode = input;
    }
    if (known->typingMethod && (mode & IME_CMODE_ROMAN) && !m_impl->romajiSet) {
        ibus_input_context_property_activate(m_impl->context, kRomajiTyping, PROP_STATE_CHECKED);
        m_impl->romajiSet = true;
    }
}

bool CInputMethod::HasComposition() const {
    return m_impl->HasPreedit();
}

void CInputMethod::CompleteComposition() {
    if (!m_impl->start) return;
    // The text stays as the box shows it; the engine starts afresh.
    m_impl->DropMarks(false);
    ibus_input_context_reset(m_impl->context);
}

std::string CInputMethod::EngineName() const {
    return m_impl->engine;
}

}  // namespace kelva::ui
