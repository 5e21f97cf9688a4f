#include "menu_script.h"

#include <gtk/gtk.h>

namespace kelva::ui::testing {

MenuScript::MenuScript(CMenu& menu, std::vector<std::function<void()>> steps)
    : m_menu(menu), m_steps(std::move(steps)) {}

MenuScript::~MenuScript() {
    if (m_source) g_source_remove(m_source);
}

void MenuScript::Start() {
    if (!m_source && !Done())
        m_source = g_timeout_add(30, reinterpret_cast<GSourceFunc>(Tick), this);
}

int MenuScript::Tick(void* self) {
    auto* s = static_cast<MenuScript*>(self);
    // Keys reach a menu once it is on screen and holds the input.
    if (s->m_menu.IsOpen() && gtk_widget_get_mapped(s->m_menu.GetWidget()))
        s->m_steps[s->m_next++]();
    if (!s->Done()) return G_SOURCE_CONTINUE;
    s->m_source = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace kelva::ui::testing
