/*
 * Drives the pages of a running vortixa through the remote inspector by evaluating JavaScript in
 * them. `connect` has to come first: it fills the label map in which the other methods look up
 * their page, and a label missing there makes `at` throw. A command call runs in two halves, as
 * the page records its answer under a call number and the C++ side polls for that number later.
 */
#include "harness/vortixa_pages.h"

#include "harness/run_until.h"

namespace vortixa::integration {
namespace {

using nlohmann::json;

// Placed in front of the body in `act`, within the same arrow function, so the helpers leave no
// globals behind in the page.
constexpr const char* kControls = R"JS(
const visible_text = (element) => [...element.childNodes]
  .filter((node) => !(node.nodeType === Node.ELEMENT_NODE && node.getAttribute('aria-hidden') === 'true'))
  .map((node) => node.textContent).join('').trim();
const by_name = (selector, name) =>
  [...document.querySelectorAll(selector)].find((element) => element.getAttribute('aria-label') === name);
const by_text = (root, selector, text) =>
  root ? [...root.querySelectorAll(selector)].find((element) => visible_text(element) === text) : undefined;
const press = (control) => {
  if (!control || control.disabled) return false;
  control.click();
  return true;
};
)JS";

}  // namespace

bool VortixaPages::connect(const std::vector<std::string>& labels) {
    for (const auto& path : inspectable_pages(m_port)) {
        bool known = false;
        for (const auto& [label, page] : m_pages)
            known = known || page->socket_path() == path;
        // Skipping known sockets lets `connect` be called again while windows still appear; a page
        // whose bridge is not up yet is not kept and gets another try on the next call.
        if (known)
            continue;
        auto page = InspectorPage::open(m_port, path, std::chrono::seconds(10));
        if (!page)
            continue;
        const auto label =
            page->evaluate("window.__VORTIXA_IPC__ ? window.__VORTIXA_IPC__.label : null", std::chrono::seconds(10));
        if (label.ok && label.value.is_string())
            m_pages[label.value.get<std::string>()] = std::move(page);
    }
    for (const auto& label : labels) {
        if (!m_pages.count(label))
            return false;
    }
    return true;
}

json VortixaPages::read(const std::string& label, const std::string& expression) {
    const auto result = page(label).evaluate(expression);
    return result.ok ? result.value : json(nullptr);
}

bool VortixaPages::act(const std::string& label, const std::string& body) {
    const auto result = page(label).evaluate(std::string("(() => {") + kControls + body + "})()");
    return result.ok && result.value == true;
}

int VortixaPages::begin_invoke(const std::string& label, const std::string& command, const json& args) {
    const int call = m_next_call++;
    const std::string key = std::to_string(call);
    // Command and arguments are dumped as JSON, so quotes in them stay inside their literals. The
    // script returns true at once instead of the promise; `?\?=` keeps the compiler from seeing
    // the trigraph for #.
    page(label).evaluate(
        "(() => { const answers = (window.__test_answers__ ?\?= {}); "
        "window.__VORTIXA_IPC__.invoke(" +
        json(command).dump() + ", " + args.dump() + ").then((value) => { answers[" + key +
        "] = { ok: true, value }; }, "
        "(error) => { answers[" +
        key + "] = { ok: false, error: String(error) }; }); return true; })()");
    return call;
}

std::optional<json> VortixaPages::answer(const std::string& label, int call) {
    const json value = read(label, "window.__test_answers__?.[" + std::to_string(call) + "] ?? null");
    if (value.is_null())
        return std::nullopt;
    return value;
}

std::optional<json> VortixaPages::invoke(const std::string& label, const std::string& command, const json& args,
                                         std::chrono::milliseconds timeout) {
    const int call = begin_invoke(label, command, args);
    std::optional<json> result;
    run_until(
        [&] {
            result = answer(label, call);
            return result.has_value();
        },
        timeout, std::chrono::milliseconds(20));
    return result;
}

}  // namespace vortixa::integration
