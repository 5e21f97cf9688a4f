// The events of an options page's preview (a page view showing a sample
// page): only the end of a load matters, which the page hears through
// onLoaded. User-interface thread only.
#pragma once

#include <functional>
#include <string>

#include "web/web_view.h"

namespace kelva::dialogs {

class COptionPreviewEvents : public web::IWebViewEvents {
  public:
    explicit COptionPreviewEvents(std::function<void(const std::string&)> onLoaded)
        : m_onLoaded(std::move(onLoaded)) {}

    void OnLoadFinished(const std::string& uri) override { m_onLoaded(uri); }
    void OnBeforeNavigate(const std::string&) override {}
    void OnLoadStarted() override {}
    void OnNavigateComplete(const std::string&) override {}
    void OnLoadFailed(const std::string&, const std::string&) override {}
    void OnTitleChanged(const std::string&) override {}
    void OnProgress(int) override {}
    void OnCommandState(bool, bool) override {}
    web::CWebView* OnNewWindow(const std::string&) override { return nullptr; }
    void OnPageClose() override {}
    void OnFocusLeave(bool) override {}
    void OnScriptMessage(const std::string&, const web::ScriptValue&) override {}
    void OnSecurityChanged(web::PageSecurity) override {}

  private:
    std::function<void(const std::string&)> m_onLoaded;
};

}  // namespace kelva::dialogs
