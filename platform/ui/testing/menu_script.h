// Steps (key presses, checks) run one at a time while a popup menu is on
// screen and holds the input, as a person, or the auto-scan timer, presses
// keys one after another. Start it before TrackPopupMenu; it stops with
// its last step or when it goes.
#pragma once

#include <functional>
#include <vector>

#include "ui/menu.h"

namespace kelva::ui::testing {

class MenuScript {
  public:
    MenuScript(CMenu& menu, std::vector<std::function<void()>> steps);
    ~MenuScript();
    MenuScript(const MenuScript&) = delete;
    MenuScript& operator=(const MenuScript&) = delete;

    void Start();
    bool Done() const { return m_next == m_steps.size(); }

  private:
    static int Tick(void* self);

    CMenu& m_menu;
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    unsigned m_source = 0;
};

}  // namespace kelva::ui::testing
