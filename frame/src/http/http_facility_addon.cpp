#include "data_address.hpp"

#include <frame/async_runtime.hpp>
#include <frame/base64.hpp>
#include <frame/http_facility.hpp>
#include <frame/json.hpp>
#include <frame/one_time_bodies.hpp>
#include <frame/user_folders.hpp>

#include <atomic>
#include <map>
#include <mutex>

namespace frame {
namespace {

using json = nlohmann::json;

constexpr std::string_view body_route = "/.frame/http/body/";
// The largest body a page may ask to have with the head (bodyInlineLimit), as base64.
constexpr std::size_t inline_body_ceiling = 1024 * 1024;

// The facility while the program runs.
struct FacilityHolder {
    std::shared_ptr<HttpFacility> facility;
    std::string address_base; // "<scheme>://<host>"
    // Whether the pages are still told of a cookie file that was not saved: not while the program ends.
    std::shared_ptr<std::atomic<bool>> telling_pages = std::make_shared<std::atomic<bool>>(true);

    // The program exits: the jar is written once more, and the exit waits for it.
    ~FacilityHolder() {
        telling_pages->store(false);
        if (facility)
            facility->flush_cookies();
    }
};

// How many documents of each window have gone, so that a body read for a page that has gone meanwhile is
// not kept.
class EndedDocuments {
  public:
    std::uint64_t count(const std::string& window_label) {
        std::lock_guard lock(m_mutex);
        return m_ended[window_label];
    }
    void add(const std::string& window_label) {
        std::lock_guard lock(m_mutex);
        ++m_ended[window_label];
    }
    // Runs keep() while no document of the window ends, if none has ended since `seen` was counted.
    template <typename Keep>
    bool keep_if_unchanged(const std::string& window_label, std::uint64_t seen, Keep keep) {
        std::lock_guard lock(m_mutex);
        if (m_ended[window_label] != seen)
            return false;
        keep();
        return true;
    }

  private:
    std::mutex m_mutex;
    std::map<std::string, std::uint64_t> m_ended;
};

// bodyInlineLimit: the largest body answered with the head; 0 (none given): every body is read apart.
Result<std::size_t> inline_limit_arg(const CommandArgs& args) {
    if (!args.has("bodyInlineLimit"))
        return std::size_t{0};
    const auto limit = args.whole_number("bodyInlineLimit");
    if (limit > inline_body_ceiling)
        return fail("bodyInlineLimit must be a number of bytes up to " + std::to_string(inline_body_ceiling));
    return static_cast<std::size_t>(limit);
}

// What a request is read from: {method, url, headers: [[name, value], ...], body: text, bodyBase64: the body is
// base64}; method and url may be left out only where a request id can stand for them.
std::vector<ArgReader> request_args(bool required) {
    auto needed = [required](ArgReader reader) { return required ? reader : optional(std::move(reader)); };
    return {needed(text_arg("method")), needed(text_arg("url")), optional(array_arg("headers")),
            optional(text_arg("body")), optional(boolean_arg("bodyBase64"))};
}

Result<HttpRequestConfig> request_config(const CommandArgs& args) {
    if (!args.has("method") || !args.has("url"))
        return fail("the request needs the texts method and url");
    HttpRequestConfig config;
    config.method = args.text("method");
    config.url = args.text("url");
    if (args.has("headers")) {
        for (const auto& pair : args.array("headers")) {
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
                return fail("the request's headers must be a list of name and value pairs");
            config.headers.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
        }
    }
    if (args.has("body")) {
        if (args.boolean_or("bodyBase64", false)) {
            auto decoded = decode_base64(args.text("body"));
            if (!decoded)
                return fail("the request's body: " + decoded.error());
            config.data = std::move(*decoded);
        } else {
            config.data = args.text("body");
        }
    }
    return config;
}

// The head; with "body" (base64) when the whole body came with it, else its body is read by "rid".
json head_json(const HttpResponseWithSmallBody& response) {
    const HttpResponseHead& head = response.head;
    json headers = json::array();
    for (const auto& [name, value] : head.headers)
        headers.push_back({name, value});
    json answer = {{"status", head.status},
                   {"statusText", head.status_text},
                   {"url", head.url},
                   {"headers", headers},
                   {"rid", head.response_id}};
    if (response.body)
        answer["body"] = encode_base64(*response.body);
    return answer;
}

// Checks and keeps the request the call gives, for the calling window; answers its id.
Result<std::uint64_t> start_request(HttpFacility& facility, const Invocation& call) {
    auto config = request_config(call.args);
    if (!config)
        return fail(config.error());
    return facility.start(std::move(*config), call.window_label);
}

} // namespace

AddOn http_facility_addon() {
    auto holder = std::make_shared<FacilityHolder>();
    auto bodies = std::make_shared<OneTimeBodies>(std::string(body_route));
    auto ended = std::make_shared<EndedDocuments>();

    AddOn add_on;
    add_on.name = "http";
    add_on.on_build = [holder](App& app) -> Result<StartDecision> {
        const AppContext& context = app.context();
        HttpFacilityOptions options;
        options.cookie_file = program_data_folder(context.identity.identifier) / ".cookies";
        options.origin = app.page_origin();
        options.cookie_file_not_saved = [app, telling = holder->telling_pages](const std::string& error) mutable {
            if (telling->load())
                (void)app.emit(COOKIE_FILE_NOT_SAVED_EVENT, error);
        };
        if (auto scope = context.access_rules.scopes.find("http|fetch");
            scope != context.access_rules.scopes.end())
            options.scope = scope->second;
        auto facility = HttpFacility::open(std::move(options));
        if (!facility)
            return fail(facility.error());
        holder->facility = std::move(*facility);
        holder->address_base = context.scheme + "://" + context.host;
        return StartDecision::Continue;
    };

    const std::vector<ArgReader> by_id = {unsigned_arg("rid")};
    std::vector<ArgReader> send_args = {optional(unsigned_arg("rid")), optional(unsigned_arg("bodyInlineLimit"))};
    for (auto& reader : request_args(false))
        send_args.push_back(std::move(reader));
    add_on.operations = {
        {
            // Checks and keeps a request; answers its id.
            .name = "http|fetch",
            .args = request_args(true),
            .body = [holder](Invocation& call) -> Result<json> {
                auto id = start_request(*holder->facility, call);
                if (!id)
                    return fail(std::move(id.error()));
                return *id;
            },
        },
        {
            // Sends a started request ({rid}), or prepares and sends one in a single step when given the
            // request itself (as "http|fetch" takes it), for callers that need no id to cancel it by before
            // its head has arrived. Answers the head, from the transfer's thread; with bodyInlineLimit, also
            // the body when it is that small.
            .name = "http|fetch_send",
            .args = std::move(send_args),
            .answers_later =
                [holder](Invocation& call, Reply reply) {
                    auto limit = inline_limit_arg(call.args);
                    if (!limit)
                        return reply(fail(std::move(limit.error())));
                    auto id = call.args.has("rid") ? Result<std::uint64_t>(call.args.whole_number("rid"))
                                                   : start_request(*holder->facility, call);
                    if (!id)
                        return reply(fail(std::move(id.error())));
                    holder->facility->send_then(*id, *limit,
                                                [reply = std::move(reply)](Result<HttpResponseWithSmallBody> sent) {
                                                    if (!sent)
                                                        return reply(fail(std::move(sent.error())));
                                                    reply(head_json(*sent));
                                                });
                },
        },
        {
            // Reads the whole body on the pool; answers the one-time address it waits at, unless the page
            // that asked has gone meanwhile.
            .name = "http|fetch_read_body",
            .args = by_id,
            .answers_later =
                [holder, bodies, ended](Invocation& call, Reply reply) {
                    std::weak_ptr<OneTimeBodies> weak = bodies;
                    std::string owner = call.window_label;
                    const std::uint64_t seen = ended->count(owner);
                    spawn_blocking([facility = holder->facility, base = holder->address_base, weak, ended, owner,
                                    seen, id = call.args.whole_number("rid"), reply = std::move(reply)] {
                        auto body = facility->read_body(id);
                        if (!body)
                            return reply(fail(std::move(body.error())));
                        auto store = weak.lock();
                        if (!store)
                            return reply(fail("the program is ending"));
                        std::size_t size = body->size();
                        std::string path;
                        if (!ended->keep_if_unchanged(owner, seen,
                                                      [&] { path = store->put(std::move(*body), owner); }))
                            return reply(fail("the page that asked for the body has gone"));
                        reply(json{{"address", base + path}, {"size", size}});
                    });
                },
        },
        {
            .name = "http|fetch_cancel",
            .args = by_id,
            .body = [holder](Invocation& call) -> Result<json> {
                holder->facility->cancel(call.args.whole_number("rid"));
                return nullptr;
            },
        },
        {
            .name = "http|fetch_cancel_body",
            .args = by_id,
            .body = [holder](Invocation& call) -> Result<json> {
                holder->facility->cancel_body(call.args.whole_number("rid"));
                return nullptr;
            },
        },
    };

    // A body is fetched once by its address, then released.
    add_on.routes.push_back(OneTimeBodies::route(bodies, "application/octet-stream"));
    // What a page started and has not read goes with its document.
    add_on.on_document_ended = [holder, bodies, ended](App&, const std::string& window_label) {
        ended->add(window_label);
        if (holder->facility)
            holder->facility->release_owner(window_label);
        bodies->forget_owner(window_label);
    };
    return add_on;
}

} // namespace frame
