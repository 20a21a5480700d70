// The modal About window: credits, the version, the maker's web sites and the support mail.
#pragma once

#include "containers.h"
#include "controls.h"
#include "tooltips.h"

#include <memory>

namespace ratewise {

extern const wchar_t kSupportAddress[];
extern const wchar_t kFirstWebSite[];
extern const wchar_t kSecondWebSite[];
// The mail form's address: the support address with the subject line.
std::wstring SupportMailTarget();

class AboutWindow : public winui::Form {
  public:
    explicit AboutWindow(winui::Form& owner);
    ~AboutWindow() override;

    winui::LinkLabel *SupportLink = nullptr, *FirstSiteLink = nullptr, *SecondSiteLink = nullptr;
    winui::Button* OkButton = nullptr;
    std::unique_ptr<winui::Tooltips> tooltips;
};

} // namespace ratewise
