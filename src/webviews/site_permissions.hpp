#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kiv::webviews {

// What a site may ask to use; a request asks for one or more of them at once (a call asks for
// the camera and the microphone together).
enum class Access { Location, Notifications, Camera, Microphone };

// The name the interface knows each by: "location", "notifications", "camera", "microphone".
std::string_view access_name(Access access);

// The site a page belongs to, as its prompt names it: the origin of an http or https address
// ("https://example.com", with a port only when it is not the scheme's own); nothing for any
// other address, whose pages are never asked about.
std::optional<std::string> site_of(std::string_view address);

// The user's answers for the program's run, per site and per thing asked.
class SitePermissions {
  public:
    // The answer a request has already: allowed when everything it asks was allowed, blocked
    // as soon as one thing was blocked; nothing while any of it is still to be asked.
    std::optional<bool> decided(const std::string& site, const std::vector<Access>& asked) const;
    void record(const std::string& site, const std::vector<Access>& asked, bool allow);

  private:
    std::map<std::pair<std::string, Access>, bool> m_answers;
};

} // namespace kiv::webviews
