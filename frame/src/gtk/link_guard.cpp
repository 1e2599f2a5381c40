#include "link_guard.hpp"
#include <frame/json.hpp>

namespace frame {
namespace {

// Runs last among the window's click listeners of the page (registered at document start), so a page that
// handles a link click itself (in-page links, its own menus) keeps it. Only a plain main-button click on a
// link that replaces this document is taken: links for a new window (a target, a modifier, the middle button)
// are the frame's new-window rule, downloads its download rule.
constexpr std::string_view guard_script = R"js((function (handler) {
  const handlers = window.webkit && window.webkit.messageHandlers
  const channel = handlers && handlers[handler]
  if (!channel) return
  const replacesDocument = (link) => {
    const base = document.querySelector('base[target]')
    const target = (link.getAttribute('target') ?? base?.getAttribute('target') ?? '').toLowerCase()
    return target === '' || target === '_self' || target === '_top' || target === '_parent'
  }
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0) return
    if (event.ctrlKey || event.shiftKey || event.altKey || event.metaKey) return
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null
    if (!(link instanceof HTMLAnchorElement || link instanceof HTMLAreaElement)) return
    // a link being edited (contenteditable) is not followed at all
    if (link.isContentEditable || link.hasAttribute('download') || !replacesDocument(link)) return
    if (link.protocol !== 'http:' && link.protocol !== 'https:') return
    event.preventDefault()
    channel.postMessage(link.href)
  })
}))js";

} // namespace

void add_link_guard(WebKitUserContentManager* manager, const std::string& handler, const std::string& world,
                    const char* const* allow_list) {
    webkit_user_content_manager_register_script_message_handler_in_world(manager, handler.c_str(), world.c_str());
    std::string source(guard_script);
    source += "(" + json_text(handler) + ")";
    auto* script = webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(),
                                                    allow_list, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

} // namespace frame
